// Builds binary data packets byte by byte, the way the class library lays
// them out, so the tests state every byte they expect.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pkt {

inline std::string le(std::uint64_t v, int size) {
  std::string out;
  for (int i = 0; i < size; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}
inline std::string u8(std::uint64_t v) { return le(v, 1); }
inline std::string u16(std::uint64_t v) { return le(v, 2); }
inline std::string u32(std::uint64_t v) { return le(v, 4); }
inline std::string i32(std::int32_t v) { return le(static_cast<std::uint32_t>(v), 4); }
inline std::string i64(std::int64_t v) { return le(static_cast<std::uint64_t>(v), 8); }
inline std::string f64(double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, 8);
  return le(bits, 8);
}
inline std::string f32(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return le(bits, 4);
}

inline std::string param(const std::string& name, std::uint32_t typeWord, const std::string& value) {
  return u8(name.size()) + name + u32(typeWord) + value;
}
inline std::string width(int w) { return param("WIDTH", 0x00020002, u16(w)); }
inline std::string decimals(int d) { return param("DECIMALS", 0x00020002, u16(d)); }
// A string parameter: its length counts the trailing NUL.
inline std::string subtype(const std::string& s) {
  return param("SUBTYPE", 0x00490002, u16(s.size() + 1) + s + std::string(1, '\0'));
}

struct Field {
  std::string name;
  std::uint32_t typeWord;
  std::uint16_t attributes = 0;
  std::vector<std::string> params = {};
};

inline std::string descriptor(const Field& f) {
  std::string out = u8(f.name.size()) + f.name + u32(f.typeWord) + u16(f.attributes) + u16(f.params.size());
  for (const auto& p : f.params) out += p;
  return out;
}

// Header, descriptors, dataset parameters, then the encoded rows.
inline std::string packet(const std::vector<Field>& fields, const std::vector<std::string>& rows,
                          const std::vector<std::string>& datasetParams = {}, int major = 1) {
  std::string meta;
  for (const auto& f : fields) meta += descriptor(f);
  meta += u16(datasetParams.size());
  for (const auto& p : datasetParams) meta += p;
  std::string out = u32(0xBDE01996) + u16(major) + u16(0) + u32(24) + u16(fields.size()) + u32(rows.size()) + u32(3) +
                    u16(24 + meta.size());
  out += meta;
  for (const auto& r : rows) out += r;
  return out;
}

// A string value: 1- or 2-byte length prefix.
inline std::string str1(const std::string& s) { return u8(s.size()) + s; }
inline std::string str2(const std::string& s) { return u16(s.size()) + s; }
inline std::string blob(const std::string& s) { return u32(s.size()) + s; }

// Flag bytes for `columns` fields: NULL and NOT-CHANGED field numbers (0-based).
inline std::string flags(int columns, const std::vector<int>& nulls, const std::vector<int>& notChanged = {}) {
  std::string out(static_cast<std::size_t>((columns + 3) / 4), '\0');
  auto set = [&out](int k, int bit) {
    char& c = out[static_cast<std::size_t>(k / 4)];
    c = static_cast<char>(c | (bit << (2 * (k % 4))));
  };
  for (int k : nulls) set(k, 1);
  for (int k : notChanged) set(k, 2);
  return out;
}

}  // namespace pkt
