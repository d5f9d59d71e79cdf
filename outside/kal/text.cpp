/*
 * Measures, cuts, pads, trims, splits and compares UTF-8 text. Widths count characters, not bytes:
 * the fixed-width functions take the size from Utf8Length and the cut from Utf8Substr. Both rest
 * on seqLen, which returns at least 1, so invalid bytes pass as single characters and the loops
 * still advance. Case changes cover ASCII and the two-byte Latin-1 letters and keep the byte
 * length, which lets SameText reject texts of different sizes at once.
 */
#include "kal/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kal {
namespace {

// Length in bytes of the UTF-8 sequence that starts at s[i]; 1 for a byte
// that does not start a complete, valid sequence.
std::size_t seqLen(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  if (n == 1 || i + n > s.size()) return 1;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return n;
}

// Bytes below 0x80 from s[i] on, counted eight at a time.
std::size_t asciiRun(std::string_view s, std::size_t i) {
  const std::size_t start = i;
  while (i + 8 <= s.size()) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    // The mask picks the top bit of each of the eight bytes; a set bit means a non-ASCII byte,
    // which the loop below then locates.
    if (w & 0x8080808080808080ULL) break;
    i += 8;
  }
  while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  return i - start;
}

// Byte offset of character number `chars` (or s.size()).
std::size_t byteOffset(std::string_view s, std::size_t chars) {
  // Inside the ASCII run bytes and characters are equal, so only the remainder needs decoding: for
  // 2 characters of "AÇÃO" the run gives 1 and Ç adds 2 bytes, offset 3.
  std::size_t i = std::min(chars, asciiRun(s, 0));
  chars -= i;
  while (chars > 0 && i < s.size()) {
    i += seqLen(s, i);
    --chars;
  }
  return i;
}

}  // namespace

std::size_t Utf8Length(std::string_view s) {
  std::size_t n = asciiRun(s, 0);
  for (std::size_t i = n; i < s.size(); i += seqLen(s, i)) ++n;
  return n;
}

std::string Utf8Substr(std::string_view s, std::size_t first, std::size_t count) {
  const std::size_t b = byteOffset(s, first);
  // The end is counted from b, so the start is not walked twice. A first beyond the end gives an
  // empty text.
  const std::size_t e = count == std::string::npos ? s.size() : b + byteOffset(s.substr(b), count);
  return std::string(s.substr(b, e - b));
}

std::string TamFixo(std::string_view s, int n) {
  if (n <= 0) return {};
  const std::size_t len = Utf8Length(s);
  if (len >= static_cast<std::size_t>(n)) return Utf8Substr(s, 0, n);
  return std::string(s) + std::string(n - len, ' ');
}

std::string TamFixoR(std::string_view s, int n) {
  if (n <= 0) return {};
  const std::size_t len = Utf8Length(s);
  // A text that is too long loses its right end here as well, although the padding goes on the
  // left: "12345" in 3 gives "123".
  if (len >= static_cast<std::size_t>(n)) return Utf8Substr(s, 0, n);
  return std::string(n - len, ' ') + std::string(s);
}

std::string Ajusta(std::string_view s, int n) {
  const std::size_t len = Utf8Length(s);
  // Unlike TamFixo this never cuts: "7" in 3 gives "007", but "12345" in 3 stays whole, as does a
  // text when n is 0 or less.
  if (n <= 0 || len >= static_cast<std::size_t>(n)) return std::string(s);
  return std::string(n - len, '0') + std::string(s);
}

std::string Replicate(std::string_view s, int count) {
  std::string r;
  if (count <= 0) return r;
  r.reserve(s.size() * count);
  for (int i = 0; i < count; ++i) r += s;
  return r;
}

std::string Centraliza(std::string_view s, int n) {
  if (n <= 0) return {};
  const std::size_t len = Utf8Length(s);
  if (len >= static_cast<std::size_t>(n)) return Utf8Substr(s, 0, n);
  // The odd blank goes to the right: "ABC" in 8 gets 2 blanks before and 3 after.
  const std::size_t left = (n - len) / 2;
  return std::string(left, ' ') + std::string(s) + std::string(n - len - left, ' ');
}

bool EmptyString(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

std::string Trim(std::string_view s) {
  // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative, compare
  // below a blank and be cut off.
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  std::size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

std::string TrimRight(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0 && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return std::string(s.substr(0, e));
}

namespace {
// Latin-1 letters encoded in UTF-8 as C3 xx: upper case C3 80..9E (but not
// 97 ×), lower case C3 A0..BE (but not B7 ÷); the two differ by 0x20.
std::string changeCase(std::string_view s, bool upper) {
  std::string r(s);
  for (std::size_t i = 0; i < r.size(); ++i) {
    auto c = static_cast<unsigned char>(r[i]);
    if (c < 0x80) {
      r[i] = static_cast<char>(upper ? std::toupper(c) : std::tolower(c));
    } else if (c == 0xC3 && i + 1 < r.size()) {
      auto d = static_cast<unsigned char>(r[i + 1]);
      if (upper && d >= 0xA0 && d <= 0xBE && d != 0xB7) r[i + 1] = static_cast<char>(d - 0x20);
      if (!upper && d >= 0x80 && d <= 0x9E && d != 0x97) r[i + 1] = static_cast<char>(d + 0x20);
      // Steps over the second byte of the pair, so that it is not taken for the start of another
      // letter.
      ++i;
    }
  }
  return r;
}
}  // namespace

std::string UpperCase(std::string_view s) { return changeCase(s, true); }
std::string LowerCase(std::string_view s) { return changeCase(s, false); }
namespace {
// The byte of UpperCase at this position; `aposC3` follows the two-byte
// Latin-1 letters as changeCase does.
unsigned char maiusculo(unsigned char c, bool& aposC3) {
  if (aposC3) {
    aposC3 = false;
    return c >= 0xA0 && c <= 0xBE && c != 0xB7 ? static_cast<unsigned char>(c - 0x20) : c;
  }
  if (c < 0x80) return static_cast<unsigned char>(std::toupper(c));
  aposC3 = c == 0xC3;
  return c;
}
}  // namespace

// UpperCase(a) == UpperCase(b) without building either: field names are
// compared this way on every column access.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  bool ca = false, cb = false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (maiusculo(static_cast<unsigned char>(a[i]), ca) != maiusculo(static_cast<unsigned char>(b[i]), cb))
      return false;
  return true;
}
bool StartsText(std::string_view prefix, std::string_view s) {
  return s.size() >= prefix.size() && SameText(prefix, s.substr(0, prefix.size()));
}

// There is one more field than separators: with ';', "a;;b" gives "a", "", "b", and an empty text
// gives one empty field.
std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> out;
  std::size_t b = 0;
  for (;;) {
    const std::size_t e = s.find(sep, b);
    out.emplace_back(s.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b));
    if (e == std::string_view::npos) break;
    b = e + 1;
  }
  return out;
}

// The range test subtracts because at + n could wrap. out changes only on success. Nine digits
// always fit an int, so callers must keep n within that.
bool LeDigitos(std::string_view s, std::size_t at, std::size_t n, int& out) {
  if (at > s.size() || n > s.size() - at) return false;
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  return true;
}

}  // namespace kal
