/*
 * Turns packet columns, parameters and rows between their stored bytes and the dataset's types,
 * apart from how a whole packet is laid out. A 32-bit type word steers most of it: flags at the
 * top, a type code in the middle, a byte size in the low half. On reading, FieldTypeOf maps such a
 * word and its SUBTYPE to a field type, the parameter readers unpack values, and ResolveRows
 * reduces stored rows to visible ones. On writing, FieldInfoForWrite reuses stored column
 * information or falls back to DeriveFieldInfo, which builds parameters with the little-endian
 * helpers. No state is kept between calls.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dataset/codec_text.h"
#include "dataset/packet_internal.h"
#include "kal/files.h"
#include "kal/text.h"

namespace ds::packet_detail {

bool IsKnownTypeCode(int code) {
  return (code >= 1 && code <= 14) || code == 16 || code == 17 || code == 18 || code == 27 || code == 36;
}

// Narrower than IsKnownTypeCode: codes 12, 13, 14, 16 and 36 are recognised there but refused
// here, so a caller can name an undecodable type instead of calling it unknown.
bool IsSupportedTypeCode(int code) { return (code >= 1 && code <= 11) || code == 17 || code == 18 || code == 27; }

std::string_view TypeCodeName(int code) {
  switch (code) {
    case kInt: return "signed integer";
    case kUInt: return "unsigned integer";
    case kBool: return "boolean";
    case kFloat: return "float";
    case kBcd: return "BCD";
    case kDate: return "date";
    case kTime: return "time";
    case kTimeStamp: return "timestamp";
    case kAnsi: return "string";
    case kUnicode: return "wide string";
    case kBytes: return "bytes";
    case kAdt: return "ADT";
    case kArray: return "array";
    case kNested: return "nested table";
    case kBigDecimal: return "big decimal";
    case kSqlTimeStamp: return "SQL timestamp";
    case kFmtBcd: return "FMTBcd";
    case kSingle: return "single";
    case kTimeStampOffset: return "timestamp with offset";
    default: return "unknown";
  }
}

void Fail(std::string_view source, const std::string& what) {
  throw EPacketError((source.empty() ? std::string("data packet") : std::string(source)) + ": " + what);
}

kal::CodePage CodePageOf(const PacketOptions& options) {
  return options.codePage ? *options.codePage : kal::StationCodePage();
}

// Row numbers in the change log count from 1, while the vectors here count from 0. The work runs
// in three passes: find the original of each modified row, fill in the unchanged fields along
// those links, then drop the hidden rows.
std::vector<std::vector<Value>> ResolveRows(std::vector<RawRow> rows, const std::vector<std::uint32_t>& changeLog) {
  const std::size_t n = rows.size();
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> original(n, kNone);
  // An incomplete triplet at the end is left out by the t + 2 test. When a row occurs in several
  // triplets, the last usable one wins. Numbers outside 1..n and a row naming itself are skipped.
  for (std::size_t t = 0; t + 2 < changeLog.size(); t += 3) {
    const std::uint32_t row = changeLog[t], old = changeLog[t + 1], action = changeLog[t + 2];
    if ((action & kRowModified) && row >= 1 && row <= n && old >= 1 && old <= n && row != old)
      original[row - 1] = old - 1;
  }
  std::size_t lastOriginal = kNone;
  for (std::size_t i = 0; i < n; ++i) {
    // This test comes before lastOriginal is updated, so a row flagged both modified and original
    // links to an earlier row and not to itself.
    if ((rows[i].status & kRowModified) && original[i] == kNone) original[i] = lastOriginal;
    if (rows[i].status & kRowOriginal) lastOriginal = i;
  }
  // Each row is resolved once: follow its chain of originals to a resolved
  // row (or the chain's end, or a loop), then fill the chain back to front.
  std::vector<std::uint8_t> state(n, 0);  // 0 open, 1 on the current chain, 2 resolved
  std::vector<std::size_t> chain;
  // Fills the unchanged fields of row r from row from, which must be resolved already or be kNone.
  // A source row with fewer values gives an empty Value for the fields it lacks.
  const auto fill = [&](std::size_t r, std::size_t from) {
    for (std::size_t k = 0; k < rows[r].values.size(); ++k)
      if (k < rows[r].notChanged.size() && rows[r].notChanged[k])
        rows[r].values[k] = (from == kNone || k >= rows[from].values.size()) ? Value() : rows[from].values[k];
    state[r] = 2;
  };
  for (std::size_t i = 0; i < n; ++i) {
    if (state[i] == 2) continue;
    chain.clear();
    std::size_t c = i;
    while (c != kNone && state[c] == 0) {
      // Marking the row before following its link is what ends the walk on a loop: coming back to
      // a row in state 1 stops it.
      state[c] = 1;
      chain.push_back(c);
      c = original[c];
    }
    // c is resolved (2), kNone, or on this chain (a loop): a loop has no source.
    std::size_t source = (c != kNone && state[c] == 2) ? c : kNone;
    // With rows 0, 1 and 2 where 2 links to 1 and 1 to 0, starting from 2 gives the chain 2, 1, 0.
    // Row 0 is filled first from no source, then 1 from 0, then 2 from 1, so values carry through
    // several modifications.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      fill(*it, source);
      source = *it;
    }
  }
  // Values are moved out after every row is resolved, because hidden originals serve as sources
  // until then. The row order is kept.
  std::vector<std::vector<Value>> visible;
  for (auto& r : rows)
    if ((r.status & kRowHidden) == 0) visible.push_back(std::move(r.values));
  return visible;
}

// The first match wins. The pointer refers into params and is valid until that vector changes or
// goes away.
const PacketParam* FindParam(const std::vector<PacketParam>& params, std::string_view name) {
  for (const auto& p : params)
    if (kal::SameText(p.name, name)) return &p;
  return nullptr;
}

// The layout is a 4-byte little-endian count followed by elements of the type word's size. With
// size 2, the bytes 02 00 00 00 05 00 07 00 give 5 and 7.
std::vector<std::uint32_t> ArrayParamValues(const PacketParam& p) {
  std::vector<std::uint32_t> out;
  if (!(p.typeWord & kTypeArray) || p.bytes.size() < 4) return out;
  const int size = TypeSize(p.typeWord);
  if (size < 1 || size > 4) return out;
  const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(p.bytes[i])); };
  const std::uint32_t count = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
  for (std::uint32_t e = 0; e < count; ++e) {
    const std::size_t at = 4 + static_cast<std::size_t>(e) * static_cast<std::size_t>(size);
    // A count larger than the data ends the loop at the first element that is not wholly present;
    // the elements before it are still returned.
    if (at + static_cast<std::size_t>(size) > p.bytes.size()) break;
    std::uint32_t v = 0;
    for (int b = size - 1; b >= 0; --b) v = (v << 8) | byte(at + static_cast<std::size_t>(b));
    out.push_back(v);
  }
  return out;
}

// Digits are packed two to a byte, high half first, from byte 2 on. Precision 5, scale 2 and the
// bytes 12 34 50 give the digits 12345 and the value 123.45. The out parameters are written only
// on success.
std::optional<double> DecodeBcd(std::string_view b, int* precision, int* scale) {
  if (b.size() != 18) return std::nullopt;
  const int prec = static_cast<unsigned char>(b[0]);
  const int sign = static_cast<unsigned char>(b[1]);
  const int sc = sign & 0x3F;
  // 32 digits fill the 16 bytes after the header exactly, so this bound also keeps the digit loop
  // inside the 18 bytes.
  if (prec > 32 || sc > prec) return std::nullopt;
  std::string digits;
  for (int i = 0; i < prec; ++i) {
    const unsigned char byte = static_cast<unsigned char>(b[2 + static_cast<std::size_t>(i / 2)]);
    const int d = (i % 2 == 0) ? byte >> 4 : byte & 0x0F;
    if (d > 9) return std::nullopt;
    digits += static_cast<char>('0' + d);
  }
  if (digits.empty()) digits = "0";
  std::string text = (sign & 0x80) ? "-" : "";
  // Precision 0 forces scale 0 and the single digit "0", so one integer digit results. When scale
  // equals precision there are none, and the text starts with "0.".
  const int intDigits = static_cast<int>(digits.size()) - sc;
  text += intDigits > 0 ? digits.substr(0, static_cast<std::size_t>(intDigits)) : "0";
  if (sc > 0)
    text += "." + std::string(static_cast<std::size_t>(std::max(0, -intDigits)), '0') +
            digits.substr(static_cast<std::size_t>(std::max(0, intDigits)));
  if (precision) *precision = prec;
  if (scale) *scale = sc;
  return std::strtod(text.c_str(), nullptr);
}

std::string EncodeBcd(double value, int precision, int scale) {
  // The scale is settled first, since the precision is then raised to hold at least that many
  // digits. A precision outside 1..32 becomes 32.
  scale = std::clamp(scale, 0, 32);
  if (precision <= 0 || precision > 32) precision = 32;
  precision = std::max(precision, scale);
  // A large double can have over 300 integer digits. The text is then cut at 95 characters, which
  // still holds far more than 32 digits and so ends in the exception below.
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.*f", scale, std::fabs(value));
  // Digits are brought to exactly the precision by adding or removing leading zeros. At precision
  // 2 and scale 2, 0.5 prints as "0.50", gives "050" and shrinks to "50".
  std::string digits;
  for (const char* p = buf; *p; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  while (static_cast<int>(digits.size()) < precision) digits.insert(digits.begin(), '0');
  while (static_cast<int>(digits.size()) > precision && digits.front() == '0') digits.erase(digits.begin());
  // Infinity and NaN print without digits and would have been padded to a plain zero, hence the
  // separate finiteness test.
  if (static_cast<int>(digits.size()) > precision || !std::isfinite(value))
    throw EPacketError("the value " + std::string(buf) + " does not fit a decimal of precision " +
                       std::to_string(precision));
  std::string out(18, '\0');
  out[0] = static_cast<char>(precision);
  // A value that rounds to zero gets no sign bit: -0.001 at scale 2 is stored as zero. By
  // contrast, -123.45 at precision 5 and scale 2 becomes 05 82 12 34 50.
  const bool negative = value < 0 && digits.find_first_not_of('0') != std::string::npos;
  out[1] = static_cast<char>((negative ? 0x80 : 0) | scale);
  for (int i = 0; i < precision; ++i) {
    const int d = digits[static_cast<std::size_t>(i)] - '0';
    char& byte = out[2 + static_cast<std::size_t>(i / 2)];
    byte = static_cast<char>(static_cast<unsigned char>(byte) | (i % 2 == 0 ? d << 4 : d));
  }
  return out;
}

namespace {

// Writes the low size bytes of v, lowest first; higher bytes are dropped. The size must not exceed
// 8, or the shift would pass the width of v.
std::string le(std::uint64_t v, int size) {
  std::string out;
  for (int i = 0; i < size; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

}  // namespace

// The type word means varying, code 9, with a 2-byte length. That length counts the trailing NUL,
// so "AB" in an ASCII-based code page becomes 03 00 41 42 00.
PacketParam StringParam(std::string_view name, std::string_view value, kal::CodePage cp) {
  const std::string bytes = codec::EncodeSingleByte(value, cp) + std::string(1, '\0');
  return {std::string(name), 0x00490002u, le(bytes.size(), 2) + bytes};
}
PacketParam UInt16Param(std::string_view name, std::uint16_t value) {
  return {std::string(name), 0x00020002u, le(value, 2)};
}
PacketParam Int32Param(std::string_view name, std::int32_t value) {
  return {std::string(name), 0x00010004u, le(static_cast<std::uint32_t>(value), 4)};
}
// The array flag with code 2 and size 2; the element count takes four bytes regardless of the
// element size, as ArrayParamValues expects.
PacketParam UInt16ArrayParam(std::string_view name, const std::vector<std::uint16_t>& values) {
  std::string bytes = le(values.size(), 4);
  for (auto v : values) bytes += le(v, 2);
  return {std::string(name), 0x00820002u, bytes};
}
PacketParam UInt32ArrayParam(std::string_view name, const std::vector<std::uint32_t>& values) {
  std::string bytes = le(values.size(), 4);
  for (auto v : values) bytes += le(v, 4);
  return {std::string(name), 0x00820004u, bytes};
}

std::optional<std::int64_t> IntParamValue(const PacketParam& p) {
  const int code = TypeCode(p.typeWord);
  const int size = TypeSize(p.typeWord);
  if ((code != kInt && code != kUInt) || (p.typeWord & (kTypeVarying | kTypeArray)) || size < 1 || size > 8 ||
      p.bytes.size() != static_cast<std::size_t>(size))
    return std::nullopt;
  std::uint64_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p.bytes[static_cast<std::size_t>(i)]);
  if (code == kInt && size < 8) {
    // Sign extension by flipping and subtracting the sign bit. For the single byte FE, 254 xor 128
    // is 126, and 126 minus 128 is -2.
    const std::uint64_t sign = 1ull << (8 * size - 1);
    return static_cast<std::int64_t>((v ^ sign) - sign);
  }
  return static_cast<std::int64_t>(v);
}

// The length prefix is stepped over and its value not used: the text runs to the first NUL or to
// the end of the bytes.
std::optional<std::string> StringParamValue(const PacketParam& p, kal::CodePage cp) {
  const int code = TypeCode(p.typeWord);
  if (code != kAnsi && code != kUnicode && code != kBytes) return std::nullopt;
  std::string_view data = p.bytes;
  if (p.typeWord & kTypeVarying) {
    const std::size_t prefix = static_cast<std::size_t>(TypeSize(p.typeWord));
    if (data.size() < prefix) return std::nullopt;
    data.remove_prefix(prefix);
  }
  std::string text = code == kUnicode ? codec::DecodeUtf16(data) : codec::DecodeSingleByte(data, cp);
  const std::size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}

// For the plain numeric and date codes the size must match too, otherwise the result is nullopt.
// SUBTYPE separates types that share one type word, such as Integer and AutoInc.
std::optional<FieldType> FieldTypeOf(std::uint32_t tw, std::string_view subType) {
  const int size = TypeSize(tw);
  switch (TypeCode(tw)) {
    case kInt:
      if (size == 1) return FieldType::ShortInt;
      if (size == 2) return FieldType::SmallInt;
      if (size == 4) return kal::SameText(subType, "Autoinc") ? FieldType::AutoInc : FieldType::Integer;
      if (size == 8) return FieldType::LargeInt;
      return std::nullopt;
    case kUInt:
      if (size == 1) return FieldType::Byte;
      if (size == 2) return FieldType::Word;
      if (size == 4) return FieldType::LongWord;
      if (size == 8) return FieldType::LargeInt;
      return std::nullopt;
    case kBool:
      if (size >= 1 && size <= 8) return FieldType::Boolean;
      return std::nullopt;
    case kFloat:
      if (size == 8) return kal::SameText(subType, "Money") ? FieldType::Currency : FieldType::Float;
      if (size == 4) return FieldType::Single;
      return std::nullopt;
    case kSingle:
      if (size == 4) return FieldType::Single;
      return std::nullopt;
    case kBcd: return FieldType::BCD;
    case kFmtBcd: return FieldType::FMTBcd;
    case kDate:
      if (size == 4) return FieldType::Date;
      return std::nullopt;
    case kTime:
      if (size == 4) return FieldType::Time;
      return std::nullopt;
    case kTimeStamp:
      if (size == 8) return FieldType::DateTime;
      return std::nullopt;
    case kSqlTimeStamp: return FieldType::TimeStamp;
    case kAnsi: return FieldType::String;
    case kUnicode: return FieldType::WideString;
    case kBytes:
      if (kal::SameText(subType, "Text") || kal::SameText(subType, "WideText")) return FieldType::Memo;
      return FieldType::Blob;
    default: return std::nullopt;
  }
}

PacketFieldInfo DeriveFieldInfo(const FieldDef& def, kal::CodePage cp) {
  PacketFieldInfo info;
  if (def.hidden) info.attributes |= 1;
  if (def.readOnly || def.type == FieldType::AutoInc) info.attributes |= 2;
  if (def.required) info.attributes |= 4;
  // A subtype held by the definition takes precedence over the fallback for its type.
  const auto subType = [&](std::string_view fallback) {
    info.params.push_back(StringParam("SUBTYPE", def.subType.empty() ? fallback : def.subType, cp));
  };
  switch (def.type) {
    case FieldType::String: {
      // The low half of the type word is the size of the length prefix: one byte up to a width of
      // 253, two above it.
      const int width = std::max(def.size, 1);
      info.typeWord = width > 253 ? 0x00490002u : 0x00490001u;
      info.params.push_back(UInt16Param("WIDTH", static_cast<std::uint16_t>(std::min(width, 65535))));
      break;
    }
    case FieldType::WideString: {
      // WIDTH counts bytes here, two per character, so a size of 200 gives 400 and a 2-byte
      // prefix. The cap of 65534 is even and fits 16 bits.
      const int width = std::min(std::max(def.size, 1) * 2, 65534);
      info.typeWord = width > 253 ? 0x004A0002u : 0x004A0001u;
      info.params.push_back(UInt16Param("WIDTH", static_cast<std::uint16_t>(width)));
      break;
    }
    case FieldType::ShortInt: info.typeWord = 0x00010001u; break;
    case FieldType::Byte: info.typeWord = 0x00020001u; break;
    case FieldType::SmallInt: info.typeWord = 0x00010002u; break;
    case FieldType::Word: info.typeWord = 0x00020002u; break;
    case FieldType::Integer: info.typeWord = 0x00010004u; break;
    case FieldType::LongWord: info.typeWord = 0x00020004u; break;
    case FieldType::LargeInt: info.typeWord = 0x00010008u; break;
    case FieldType::AutoInc:
      info.typeWord = 0x00010004u;
      // Without this SUBTYPE the type word alone would read back as Integer. Currency and Memo
      // depend on theirs in the same way.
      subType("Autoinc");
      break;
    case FieldType::Single: info.typeWord = 0x001B0004u; break;
    case FieldType::Float: info.typeWord = 0x00040008u; break;
    case FieldType::Currency:
      info.typeWord = 0x00040008u;
      subType("Money");
      break;
    case FieldType::BCD:
    case FieldType::FMTBcd:
      info.typeWord = def.type == FieldType::BCD ? 0x00050012u : 0x00120012u;
      info.params.push_back(UInt16Param("WIDTH", static_cast<std::uint16_t>(def.precision > 0 ? def.precision : 32)));
      info.params.push_back(UInt16Param("DECIMALS", static_cast<std::uint16_t>(std::max(def.size, 0))));
      break;
    case FieldType::Boolean: info.typeWord = 0x00030002u; break;
    case FieldType::Date: info.typeWord = 0x00060004u; break;
    case FieldType::Time: info.typeWord = 0x00070004u; break;
    case FieldType::DateTime: info.typeWord = 0x00080008u; break;
    case FieldType::TimeStamp: info.typeWord = 0x00110010u; break;
    case FieldType::Memo:
      info.typeWord = 0x004B0004u;
      subType("Text");
      break;
    case FieldType::Blob:
      info.typeWord = 0x004B0004u;
      subType("Binary");
      break;
  }
  if (codec::EncodeSingleByte(def.name, cp).size() >= 31) info.params.push_back(StringParam("FIELDNAME", def.name, cp));
  return info;
}

// Stored packet information is returned whole as long as its type word still maps to the
// definition's type; a type word of 0 counts as none. A column read as Integer and since changed
// to String no longer matches and is derived afresh.
PacketFieldInfo FieldInfoForWrite(const FieldDef& def, kal::CodePage cp) {
  if (def.packet.typeWord != 0) {
    std::string subType;
    if (const PacketParam* p = FindParam(def.packet.params, "SUBTYPE")) subType = StringParamValue(*p, cp).value_or("");
    const auto t = FieldTypeOf(def.packet.typeWord, subType);
    if (t && *t == def.type) return def.packet;
  }
  return DeriveFieldInfo(def, cp);
}

}  // namespace ds::packet_detail
