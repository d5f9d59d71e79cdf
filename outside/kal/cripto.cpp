#include "kal/cripto.h"

#include <cstdint>

#include "kal/settings.h"

namespace kal {
namespace {

struct KeyStream {
  std::uint32_t state;
  explicit KeyStream(int key)
      : state(static_cast<std::uint32_t>(key) * 2654435761u ^ 0x9E3779B9u) {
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
    prev = c;
  }
  return out;
}

int CriptoKey() { return settings().intValue("CriptoKey", 7411); }

}  // namespace kal
