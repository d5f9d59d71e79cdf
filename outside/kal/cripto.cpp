/*
 * Enciphers text to hexadecimal digits and back with a numeric key, and checks that deciphered
 * text is plausible. Cripto() and Uncripto() run the same KeyStream and chain each byte to the
 * cipher byte before it, so both must start from the same key and go through the text from its
 * beginning. UncriptoText() adds the check of IsCodePageText() and turns a failure into an error
 * naming the file and field.
 */
#include "kal/cripto.h"

#include <cstdint>
#include <set>
#include <stdexcept>

#include "kal/files.h"
#include "kal/settings.h"

namespace kal {
namespace {

struct KeyStream {
  std::uint32_t state;
  explicit KeyStream(int key) : state(static_cast<std::uint32_t>(key) * 2654435761u ^ 0x9E3779B9u) {
    // Xorshift never leaves zero: every later byte would be 0, so a zero start is replaced.
    if (state == 0) state = 0x6D2B79F5u;
  }
  std::uint8_t next() {  // xorshift32
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<std::uint8_t>(state >> 24);
  }
};

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// Each input byte gives two upper-case hex digits, so 3 bytes become 6 characters. The low byte of
// the key takes the place of the missing previous cipher byte at the start.
std::string Cripto(std::string_view text, int key) {
  static const char* kHex = "0123456789ABCDEF";
  KeyStream ks(key);
  std::string out;
  out.reserve(text.size() * 2);
  std::uint8_t prev = static_cast<std::uint8_t>(key);
  for (char ch : text) {
    const std::uint8_t c = static_cast<std::uint8_t>(ch) ^ ks.next() ^ prev;
    prev = c;
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  }
  return out;
}

std::string Uncripto(std::string_view text, int key) {
  // An odd length or a character that is not a hex digit gives an empty result, the same as for
  // empty input.
  if (text.size() % 2 != 0) return {};
  KeyStream ks(key);
  std::string out;
  out.reserve(text.size() / 2);
  std::uint8_t prev = static_cast<std::uint8_t>(key);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = hexValue(text[i]), lo = hexValue(text[i + 1]);
    if (hi < 0 || lo < 0) return {};
    const auto c = static_cast<std::uint8_t>(hi << 4 | lo);
    out += static_cast<char>(c ^ ks.next() ^ prev);
    // The chain follows the cipher byte, not the deciphered one, to match Cripto().
    prev = c;
  }
  return out;
}

bool IsCodePageText(std::string_view text) {
  const CodePage cp = StationCodePage();
  // The characters of the code page: each byte decoded once.
  static const auto held = [](CodePage page) {
    std::set<char32_t> r;
    for (int b = 0x20; b <= 0xFF; ++b) {
      // Control characters stay out of the set, so text with a tab or line break is refused.
      if (b == 0x7F || (b >= 0x80 && b <= 0x9F && page == CodePage::Latin1)) continue;
      const std::string u = DecodeCodePage(std::string(1, static_cast<char>(b)), page);
      std::size_t i = 0;
      const char32_t c = NextCodePoint(u, i);
      if (c != 0xFFFD && (c < 0x80 || c > 0x9F)) r.insert(c);
    }
    return r;
  };
  // Both sets are built once, on the first call, so a later change of the station's code page only
  // selects the other set.
  static const std::set<char32_t> w1252 = held(CodePage::Windows1252), latin1 = held(CodePage::Latin1);
  const std::set<char32_t>& chars = cp == CodePage::Latin1 ? latin1 : w1252;
  // NextCodePoint() moves i forward. Empty text passes.
  for (std::size_t i = 0; i < text.size();) {
    // A broken sequence reads as U+FFFD, which no code page holds.
    if (!chars.count(NextCodePoint(text, i))) return false;
  }
  return true;
}

std::string UncriptoText(std::string_view text, int key, std::string_view file, std::string_view field) {
  std::string plain = Uncripto(text, key);
  if (!IsCodePageText(plain))
    throw std::runtime_error(std::string(file) + ": the field " + std::string(field) +
                             " does not decipher to text of the station's code page; the cipher key "
                             "(setting CriptoKey) may not be the one the station files were written with");
  return plain;
}

int CriptoKey() { return settings().intValue("CriptoKey", 7411); }

}  // namespace kal
