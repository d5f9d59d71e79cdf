// What the binary and XML packet codecs share (internal to the dataset library).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/dataset.h"
#include "dataset/packet.h"

namespace ds::packet_detail {

constexpr std::uint32_t kTypeVarying = 0x00400000u;
constexpr std::uint32_t kTypeArray = 0x00800000u;
constexpr std::uint32_t kTypeEmbedded = 0x04000000u;
constexpr std::uint32_t kTypeInDelta = 0x80000000u;

inline int TypeCode(std::uint32_t tw) { return static_cast<int>((tw >> 16) & 0x3F); }
inline int TypeSize(std::uint32_t tw) { return static_cast<int>(tw & 0xFFFF); }

// Row status bits; a row is visible when none of kHidden is set.
constexpr std::uint8_t kRowOriginal = 0x01;
constexpr std::uint8_t kRowDeleted = 0x02;
constexpr std::uint8_t kRowInserted = 0x04;
constexpr std::uint8_t kRowModified = 0x08;
constexpr std::uint8_t kRowHidden = 0x23;

// Type codes.
enum : int {
  // clang-format off
  kInt = 1, kUInt = 2, kBool = 3, kFloat = 4, kBcd = 5, kDate = 6, kTime = 7, kTimeStamp = 8,
  kAnsi = 9, kUnicode = 10, kBytes = 11, kAdt = 12, kArray = 13, kNested = 14, kBigDecimal = 16,
  kSqlTimeStamp = 17, kFmtBcd = 18, kSingle = 27, kTimeStampOffset = 36
};
// clang-format on

bool IsKnownTypeCode(int code);
// Codes whose values this reader decodes (nested tables, ADTs, arrays and the
// two undocumented layouts are refused with a clear error).
bool IsSupportedTypeCode(int code);
std::string_view TypeCodeName(int code);

[[noreturn]] void Fail(std::string_view source, const std::string& what);

kal::CodePage CodePageOf(const PacketOptions& options);

// A row as stored, before the change log is resolved.
struct RawRow {
  std::uint8_t status = 0;
  std::vector<Value> values;
  std::vector<bool> notChanged;
};

// Keeps the visible rows, with each NOT-CHANGED field taken from the
// original of its row (the change log's (new, old, 8) triplets; without
// one, the nearest earlier original row); NULL where there is no original.
std::vector<std::vector<Value>> ResolveRows(std::vector<RawRow> rows, const std::vector<std::uint32_t>& changeLog);

// The u32 elements of an array parameter (CHANGE_LOG); empty when absent.
std::vector<std::uint32_t> ArrayParamValues(const PacketParam& p);
const PacketParam* FindParam(const std::vector<PacketParam>& params, std::string_view name);

// Packed decimals: 18 bytes, precision, sign and scale, then BCD digits.
std::optional<double> DecodeBcd(std::string_view bytes18, int* precision = nullptr, int* scale = nullptr);
std::string EncodeBcd(double value, int precision, int scale);

// Type word, attributes and parameters of a column the writer derives from
// the definition (used when the definition carries no packet information or
// carries information that no longer fits its type).
PacketFieldInfo DeriveFieldInfo(const FieldDef& def, kal::CodePage cp);
// The field type a packet type word (and SUBTYPE) maps to; nullopt when none.
std::optional<FieldType> FieldTypeOf(std::uint32_t typeWord, std::string_view subType);
PacketFieldInfo FieldInfoForWrite(const FieldDef& def, kal::CodePage cp);

// Parameter encodings.
PacketParam StringParam(std::string_view name, std::string_view value, kal::CodePage cp);
PacketParam UInt16Param(std::string_view name, std::uint16_t value);
PacketParam Int32Param(std::string_view name, std::int32_t value);
PacketParam UInt16ArrayParam(std::string_view name, const std::vector<std::uint16_t>& values);
PacketParam UInt32ArrayParam(std::string_view name, const std::vector<std::uint32_t>& values);
// A fixed integer parameter's value; nullopt for any other encoding.
std::optional<std::int64_t> IntParamValue(const PacketParam& p);
// A string parameter's text (trailing NUL removed, decoded).
std::optional<std::string> StringParamValue(const PacketParam& p, kal::CodePage cp);

// A field name as the class library keeps it: up to its first NUL.
inline std::string NameText(std::string name) {
  const std::size_t nul = name.find('\0');
  if (nul != std::string::npos) name.resize(nul);
  return name;
}

// Calendar checks shared by the readers.
constexpr std::int64_t kMSecsPerDay = 86400000;
constexpr std::int64_t kMaxDayNumber = 3652059;  // 9999-12-31; 0001-01-01 is day 1

}  // namespace ds::packet_detail
