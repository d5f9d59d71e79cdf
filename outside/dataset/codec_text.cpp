/*
 * Converts text between UTF-8 and single-byte or UTF-16LE bytes, and bytes to and from Base64. The
 * functions share no state but two constant tables, so they can be called in any order. Text goes
 * one code point at a time through kal::NextCodePoint and kal::AppendUtf8. Encoding to a code page
 * replaces what does not fit with '?', while Base64 decoding refuses a foreign character with
 * nullopt.
 */
#include "dataset/codec_text.h"

namespace ds::codec {

namespace {

// Windows-1252 0x80..0x9F; the unassigned bytes keep their own value.
constexpr std::uint16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                           0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t at = i;
    const std::uint32_t cp = kal::NextCodePoint(s, i);
    // 0xFFFD marks a decoding error but is also a real character. Only its proper three-byte
    // spelling, EF BF BD, is let through.
    if (cp == 0xFFFD && !(i - at == 3 && s.substr(at, 3) == "\xEF\xBF\xBD")) return false;
  }
  return true;
}

// From 0xA0 up a byte equals its code point in both code pages, so the table is needed only for
// 0x80 to 0x9F of Windows-1252.
std::string DecodeSingleByte(std::string_view bytes, kal::CodePage cp) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) out += ch;
    else if (c < 0xA0 && cp == kal::CodePage::Windows1252) kal::AppendUtf8(out, kCp1252High[c - 0x80]);
    else kal::AppendUtf8(out, c);
  }
  return out;
}

std::string EncodeSingleByte(std::string_view utf8, kal::CodePage cp) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::uint32_t c = kal::NextCodePoint(utf8, i);
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(c);
      continue;
    }
    // What gets here is 0x80 to 0x9F or above 0xFF. Latin-1 keeps the first group as bytes, since
    // DecodeSingleByte maps them to themselves.
    if (cp == kal::CodePage::Latin1) {
      out += c <= 0xFF ? static_cast<char>(c) : '?';
      continue;
    }
    char mapped = '?';
    // The table is searched backwards from code point to byte: U+20AC is entry 0 and becomes 0x80.
    for (int k = 0; k < 32; ++k)
      if (kCp1252High[k] == c) mapped = static_cast<char>(0x80 + k);
    out += mapped;
  }
  return out;
}

std::string DecodeUtf16(std::string_view bytes) {
  std::string out;
  const std::size_t n = bytes.size() / 2;
  const auto unit = [&](std::size_t k) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2 * k])) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2 * k + 1])) << 8);
  };
  for (std::size_t k = 0; k < n; ++k) {
    std::uint32_t u = unit(k);
    // A high surrogate counts only with a low one right after it. D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600, and the extra ++k skips the second half.
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < n && unit(k + 1) >= 0xDC00 && unit(k + 1) <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (unit(k + 1) - 0xDC00);
      ++k;
    }
    kal::AppendUtf8(out, u);
  }
  return out;
}

std::string EncodeUtf16(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  const auto put = [&](std::uint32_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  };
  while (i < utf8.size()) {
    std::uint32_t c = kal::NextCodePoint(utf8, i);
    if (c >= 0x10000) {
      // The reverse of the joining in DecodeUtf16: 0x1F600 less 0x10000 is 0xF600, which splits
      // into D83D and DE00.
      c -= 0x10000;
      put(0xD800 + (c >> 10));
      put(0xDC00 + (c & 0x3FF));
    } else {
      put(c);
    }
  }
  return out;
}

std::string EncodeBase64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  const auto b = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])); };
  for (; i + 2 < bytes.size(); i += 3) {
    const std::uint32_t v = (b(i) << 16) | (b(i + 1) << 8) | b(i + 2);
    for (int s = 18; s >= 0; s -= 6) out += kBase64[(v >> s) & 0x3F];
  }
  // One byte left over gives two characters and "==" ("A" is "QQ=="); two give three and "=" ("AB"
  // is "QUI=").
  if (i + 1 == bytes.size()) {
    const std::uint32_t v = b(i) << 16;
    out += kBase64[(v >> 18) & 0x3F];
    out += kBase64[(v >> 12) & 0x3F];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const std::uint32_t v = (b(i) << 16) | (b(i + 1) << 8);
    out += kBase64[(v >> 18) & 0x3F];
    out += kBase64[(v >> 12) & 0x3F];
    out += kBase64[(v >> 6) & 0x3F];
    out += '=';
  }
  return out;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
  std::string out;
  std::uint32_t acc = 0;
  int bits = 0;
  bool padding = false;
  for (char c : text) {
    if (c == ' ' || c == '\r' || c == '\n' || c == '\t') continue;
    if (c == '=') {
      padding = true;
      continue;
    }
    if (padding) return std::nullopt;  // data after the padding
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else return std::nullopt;
    // Old bits fall off the top of acc; they have already been written out, as fewer than 8 bits
    // are pending between characters.
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  // Bits short of a full byte are dropped and the amount of padding is not checked, so "QQ"
  // decodes like "QQ==".
  return out;
}

}  // namespace ds::codec
