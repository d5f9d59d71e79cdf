// The binary data packet: a 24-byte header, one descriptor per column, the
// dataset's parameters, then the rows (status byte, NULL / NOT-CHANGED
// flags, values). All numbers little-endian.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dataset/codec_text.h"
#include "dataset/packet.h"
#include "dataset/packet_internal.h"
#include "kal/text.h"

namespace ds {

using namespace packet_detail;

namespace {

// The reader accepts both signatures and treats what follows alike; the writer puts out this one.
constexpr std::uint32_t kMagic = 0xBDE01996u;
constexpr std::uint32_t kOldMagic = 0x0000ABCDu;
constexpr std::size_t kHeaderSize = 24;

// Bounds-checked reading of the packet bytes: every read names what it was
// reading, so a truncated or lying packet gives a message, never a crash.
class Reader {
 public:
  // Both arguments are kept as views, so the packet bytes and the source name must outlive the
  // reader and any view it hands out.
  Reader(std::string_view bytes, std::string_view source) : b_(bytes), source_(source) {}

  [[noreturn]] void fail(const std::string& what) const { Fail(source_, what); }
  std::size_t pos() const { return pos_; }
  // Relies on pos_ never exceeding b_.size(), else the subtraction would wrap to a huge number.
  // take() checks before it advances; seek() does not check, so its caller must pass an offset
  // within the input.
  std::size_t remaining() const { return b_.size() - pos_; }
  // The bytes from an earlier position up to the current one. readParam uses it to keep a value
  // exactly as stored after stepping over it.
  std::string_view slice(std::size_t from) const { return b_.substr(from, pos_ - from); }
  void seek(std::size_t p) { pos_ = p; }
  // Compares n with what is left instead of adding it to pos_, because a huge n from a damaged
  // packet could overflow the sum. The result points into the input and is not a copy.
  std::string_view take(std::uint64_t n, const std::string& what) {
    if (n > remaining())
      fail("truncated packet: " + what + " needs " + std::to_string(n) + " bytes at offset " + std::to_string(pos_) +
           ", only " + std::to_string(remaining()) + " left");
    std::string_view v = b_.substr(pos_, static_cast<std::size_t>(n));
    pos_ += static_cast<std::size_t>(n);
    return v;
  }
  // Starts at the last byte, the most significant one, and shifts down to the first: the bytes 34
  // 12 give 0x1234. The result holds at most 8 bytes.
  std::uint64_t uint(int size, const std::string& what) {
    std::string_view v = take(static_cast<std::uint64_t>(size), what);
    std::uint64_t r = 0;
    for (int i = size - 1; i >= 0; --i) r = (r << 8) | static_cast<unsigned char>(v[static_cast<std::size_t>(i)]);
    return r;
  }

 private:
  std::string_view b_;
  std::string_view source_;
  std::size_t pos_ = 0;
};

// Flipping the sign bit and then subtracting it carries the sign into the upper bits. For one
// byte, 0xFF becomes 0x7F, and 0x7F - 0x80 is -1; 0x7F becomes 0xFF, and 0xFF - 0x80 is 127 again.
std::int64_t signExtend(std::uint64_t v, int size) {
  if (size >= 8) return static_cast<std::int64_t>(v);
  const std::uint64_t sign = 1ull << (8 * size - 1);
  return static_cast<std::int64_t>((v ^ sign) - sign);
}

// Bytes a fixed value of the type takes.
std::size_t fixedSize(int code, int size) {
  // Decimals and SQL timestamps have a set length here whatever size their type word gives; the
  // other types use the size from the type word.
  if (code == kBcd || code == kFmtBcd) return 18;
  if (code == kSqlTimeStamp) return 16;
  return static_cast<std::size_t>(size);
}

// Rejects type words whose sizes the later reads could not use. Varying values need a 1, 2 or 4
// byte length prefix. Array elements are held to 8 bytes, which also keeps the element count times
// the size in readParam far below the 64-bit limit.
void checkTypeWord(const Reader& r, std::uint32_t tw, const std::string& what) {
  const int code = TypeCode(tw);
  const int size = TypeSize(tw);
  if (tw & kTypeEmbedded) r.fail(what + " is a nested table, which is not supported");
  if (!IsKnownTypeCode(code)) r.fail(what + " has an unknown type code " + std::to_string(code));
  if ((tw & kTypeVarying) && size != 1 && size != 2 && size != 4)
    r.fail(what + " has a length prefix of " + std::to_string(size) + " bytes");
  if ((tw & kTypeArray) && (size < 1 || size > 8))
    r.fail(what + " has array elements of " + std::to_string(size) + " bytes");
}

// A parameter: name, type word and the value bytes exactly as stored.
PacketParam readParam(Reader& r, const std::string& owner, kal::CodePage cp) {
  const std::uint64_t nameLen = r.uint(1, "the name length of a parameter of " + owner);
  if (nameLen == 0) r.fail("a parameter of " + owner + " has an empty name (name length 0)");
  PacketParam p;
  p.name = codec::DecodeSingleByte(r.take(nameLen, "a parameter name of " + owner), cp);
  const std::string what = "parameter " + p.name + " of " + owner;
  p.typeWord = static_cast<std::uint32_t>(r.uint(4, "the type of " + what));
  // kTypeInDelta is masked out for checking and sizing but stays in p.typeWord, so putParam writes
  // the same type word back.
  checkTypeWord(r, p.typeWord & ~kTypeInDelta, what);
  const std::uint32_t tw = p.typeWord & ~kTypeInDelta;
  const int size = TypeSize(tw);
  const std::size_t start = r.pos();
  if (tw & kTypeArray) {
    const std::uint64_t count = r.uint(4, "the element count of " + what);
    // The count has 32 bits and the size is at most 8, so the product cannot overflow, and take()
    // refuses a count larger than the remaining input.
    r.take(count * static_cast<std::uint64_t>(size), "the elements of " + what);
  } else if (tw & kTypeVarying) {
    r.take(r.uint(size, "the length of " + what), "the value of " + what);
  } else {
    r.take(fixedSize(TypeCode(tw), size), "the value of " + what);
  }
  // start was taken before the element count or length prefix, so bytes includes it. putParam
  // depends on that and appends bytes without writing a length of its own.
  p.bytes = std::string(r.slice(start));
  return p;
}

// A column as the rows need it.
struct Column {
  std::uint32_t typeWord = 0;
  int code = 0;
  // For a varying column this is the width of the length prefix, not of the value.
  int size = 0;
  bool varying = false;
  bool wideText = false;  // a blob holding UTF-16 text
  FieldType type = FieldType::String;
  std::string name;
  // A decimal without WIDTH / DECIMALS takes them from its values.
  bool precisionFromValues = false;
  bool scaleFromValues = false;
  // Raised by readValue with each decimal it decodes, and copied to the field definition by
  // ReadBinaryPacket once all rows are read.
  int maxPrecision = 0;
  int maxScale = 0;
};

// Reads one descriptor in stored order: name, type word, attributes, parameters. It fills def for
// the dataset and returns what readValue needs to step through the rows. A type that cannot be
// read is refused here, because a value of unknown length would put every later value out of step.
Column readColumn(Reader& r, int index, kal::CodePage cp, FieldDef& def) {
  const std::string pos = "field " + std::to_string(index + 1);
  const std::uint64_t nameLen = r.uint(1, "the name length of " + pos);
  if (nameLen == 0) r.fail(pos + " has an empty name (name length 0)");
  def.name = NameText(codec::DecodeSingleByte(r.take(nameLen, "the name of " + pos), cp));
  if (def.name.empty()) r.fail(pos + " has an empty name");
  const std::string what = "field " + def.name;
  Column c;
  c.typeWord = static_cast<std::uint32_t>(r.uint(4, "the type of " + what));
  checkTypeWord(r, c.typeWord, what);
  c.code = TypeCode(c.typeWord);
  c.size = TypeSize(c.typeWord);
  c.varying = (c.typeWord & kTypeVarying) != 0;
  // Arrays are accepted as parameters, as readParam shows, but not as columns.
  if (!IsSupportedTypeCode(c.code) || (c.typeWord & kTypeArray))
    r.fail(what + " has type code " + std::to_string(c.code) + " (" + std::string(TypeCodeName(c.code)) +
           (c.typeWord & kTypeArray ? " array" : "") + "), which is not supported");
  def.packet.typeWord = c.typeWord;
  def.packet.attributes = static_cast<std::uint16_t>(r.uint(2, "the attributes of " + what));
  const std::uint64_t paramCount = r.uint(2, "the parameter count of " + what);
  for (std::uint64_t i = 0; i < paramCount; ++i) def.packet.params.push_back(readParam(r, what, cp));
  def.hidden = def.packet.attributes & 1;
  def.readOnly = def.packet.attributes & 2;
  def.required = def.packet.attributes & 4;

  // Optional, so that a missing parameter can be told from one that says 0; the fallbacks below
  // depend on the difference.
  std::optional<std::int64_t> width, decimals;
  for (const PacketParam& p : def.packet.params) {
    if (kal::SameText(p.name, "SUBTYPE")) def.subType = StringParamValue(p, cp).value_or("");
    else if (kal::SameText(p.name, "WIDTH")) width = IntParamValue(p);
    else if (kal::SameText(p.name, "DECIMALS")) decimals = IntParamValue(p);
    else if (kal::SameText(p.name, "FIELDNAME")) {
      // A non-empty FIELDNAME replaces the name from the descriptor. Messages from this function
      // go on using the descriptor's name, while readValue reports the final one through c.name.
      if (auto full = StringParamValue(p, cp); full && !full->empty()) def.name = NameText(*full);
    }
  }
  // Has to come after the parameter loop, since the same type word can mean different field types
  // depending on SUBTYPE.
  const auto type = FieldTypeOf(c.typeWord, def.subType);
  if (!type)
    r.fail(what + ": a " + std::string(TypeCodeName(c.code)) + " of " + std::to_string(c.size) +
           " bytes is not a field type");
  if ((c.code == kAnsi || c.code == kUnicode || c.code == kBytes) && !c.varying && c.size == 0)
    r.fail(what + " has a fixed size of 0 bytes");
  def.type = *type;
  c.type = *type;
  c.wideText = c.code == kBytes && kal::SameText(def.subType, "WideText");
  // WIDTH wins over the size in the type word. For UTF-16 columns both count bytes, so a width of
  // 40 gives a size of 20 characters. A varying column without WIDTH gets 0, which
  // ReadBinaryPacket later replaces with the longest value if it is a string type.
  if (c.code == kAnsi) def.size = static_cast<int>(width.value_or(c.varying ? 0 : c.size));
  else if (c.code == kUnicode) def.size = static_cast<int>(width.value_or(c.varying ? 0 : c.size) / 2);
  else if (c.code == kBcd || c.code == kFmtBcd) {
    // Clamping to 0..32 before the cast keeps an absurd or negative parameter value from reaching
    // the int fields.
    def.precision = static_cast<int>(std::clamp<std::int64_t>(width.value_or(0), 0, 32));
    def.size = static_cast<int>(std::clamp<std::int64_t>(decimals.value_or(0), 0, 32));
    c.precisionFromValues = !width;
    c.scaleFromValues = !decimals;
  }
  if (def.size < 0) def.size = 0;
  c.name = def.name;
  return c;
}

// Reads one value and leaves the reader at the next one. It must be called only for columns whose
// flags say that a value is stored, and in column order. The Column is not const because decimals
// update its maxima.
Value readValue(Reader& r, Column& c, kal::CodePage cp, std::size_t row) {
  const std::string what = "field " + c.name + " of row " + std::to_string(row + 1);
  if (c.varying || c.code == kAnsi || c.code == kUnicode || c.code == kBytes) {
    std::string_view data = c.varying ? r.take(r.uint(c.size, "the length of " + what), what)
                                      : r.take(static_cast<std::uint64_t>(c.size), what);
    if (c.code == kAnsi || c.code == kUnicode) {
      std::string text = c.code == kAnsi ? codec::DecodeSingleByte(data, cp) : codec::DecodeUtf16(data);
      const std::size_t nul = text.find('\0');  // the record buffer ends a text at its first NUL
      if (nul != std::string::npos) text.resize(nul);
      return text;
    }
    // Memo text is returned whole; the cut at the first NUL above applies to string columns.
    if (c.type == FieldType::Memo) return c.wideText ? codec::DecodeUtf16(data) : codec::DecodeSingleByte(data, cp);
    return std::string(data);
  }
  std::string_view data = r.take(fixedSize(c.code, c.size), what);
  std::uint64_t raw = 0;
  // Values of up to 8 bytes are gathered into raw, low byte first. The 18-byte decimals and
  // 16-byte SQL timestamps are decoded straight from data instead, and raw stays 0 for them.
  if (data.size() <= 8)
    for (std::size_t i = data.size(); i-- > 0;) raw = (raw << 8) | static_cast<unsigned char>(data[i]);
  switch (c.code) {
    case kInt: return signExtend(raw, c.size);
    case kUInt: return static_cast<std::int64_t>(raw);
    case kBool: return raw != 0;
    case kFloat:
    case kSingle: {
      // memcpy reinterprets the gathered bits as a floating-point number without breaking the
      // aliasing rules.
      if (c.size == 8) {
        double d;
        std::memcpy(&d, &raw, sizeof d);
        return d;
      }
      const std::uint32_t bits = static_cast<std::uint32_t>(raw);
      float f;
      std::memcpy(&f, &bits, sizeof f);
      return static_cast<double>(f);
    }
    case kBcd:
    case kFmtBcd: {
      int precision = 0, scale = 0;
      const auto d = DecodeBcd(data, &precision, &scale);
      if (!d) r.fail(what + " is not a valid packed decimal");
      // The maxima cover every decimal read, including those in rows that ResolveRows may drop
      // afterwards.
      c.maxPrecision = std::max(c.maxPrecision, precision);
      c.maxScale = std::max(c.maxScale, scale);
      return *d;
    }
    case kDate: {
      const std::int64_t day = signExtend(raw, 4);
      if (day < 1 || day > kMaxDayNumber) r.fail(what + ": day number " + std::to_string(day) + " is not a date");
      return kal::FromDayNumberAndMSecs(day, 0);
    }
    case kTime: {
      const std::int64_t ms = signExtend(raw, 4);
      if (ms < 0 || ms >= kMSecsPerDay) r.fail(what + ": " + std::to_string(ms) + " ms is not a time of day");
      // A time carries no date, so each one is placed on the same fixed day.
      return kal::FromDayNumberAndMSecs(693594, ms);
    }
    case kTimeStamp: {
      double t;
      std::memcpy(&t, &raw, sizeof t);
      // The finite test is needed because NaN compares false and would pass both range checks, and
      // converting it to an integer below would be undefined. The lower limit corresponds to day
      // 1.
      if (!std::isfinite(t) || t < double(kMSecsPerDay) || t >= double((kMaxDayNumber + 1) * kMSecsPerDay))
        r.fail(what + ": the timestamp is not a date and time");
      std::int64_t day = static_cast<std::int64_t>(std::floor(t / double(kMSecsPerDay)));
      std::int64_t ms = std::llround(t - double(day) * double(kMSecsPerDay));
      // Rounding can turn the last half millisecond of a day into a full day's worth; that is
      // carried over to the next day at 0 ms.
      if (ms >= kMSecsPerDay) ++day, ms -= kMSecsPerDay;
      return kal::FromDayNumberAndMSecs(day, ms);
    }
    case kSqlTimeStamp: {
      // The layout is seven little-endian parts: year, month, day, hour, minute and second of 2
      // bytes each at offsets 0 to 10, then a 4-byte fraction at 12.
      const auto u16 = [&](std::size_t i) {
        return static_cast<int>(static_cast<unsigned char>(data[i]) | static_cast<unsigned char>(data[i + 1]) << 8);
      };
      const int year = static_cast<std::int16_t>(u16(0));
      const std::uint32_t fraction = static_cast<std::uint32_t>(u16(12)) | static_cast<std::uint32_t>(u16(14)) << 16;
      const int hour = u16(6), minute = u16(8), second = u16(10);
      const auto day = kal::TryEncodeDate(year, u16(2), u16(4));
      // The fraction is taken as milliseconds, hence the limit of 999. TryEncodeDate has already
      // judged the year, month and day.
      if (!day || hour > 23 || minute > 59 || second > 59 || fraction > 999)
        r.fail(what + " is not a valid SQL timestamp");
      // In a TDateTime the time part counts away from zero, so for a negative day it is
      // subtracted: day -2 at 06:00 is -2.25, not -1.75.
      return kal::TDateTime(day->value + (day->value >= 0 ? 1 : -1) *
                                             kal::EncodeTime(hour, minute, second, static_cast<int>(fraction)).value);
    }
    default: r.fail(what + " has an unsupported type");
  }
}

// ---- writing ----

void put(std::string& out, std::uint64_t v, int size) {
  // Appends the low size bytes of v, lowest first: 0x1234 in 2 bytes gives 34 12. Higher bytes are
  // dropped, so a negative number cast to unsigned comes out in two's complement at the width
  // asked for.
  for (int i = 0; i < size; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void putParam(std::string& out, const PacketParam& p, kal::CodePage cp) {
  const std::string name = codec::EncodeSingleByte(p.name, cp);
  // The name length is stored in one byte and readParam rejects 0, so the encoded name must have 1
  // to 255 bytes.
  if (name.empty() || name.size() > 255) throw EPacketError("parameter name '" + p.name + "' cannot be written");
  put(out, name.size(), 1);
  out += name;
  put(out, p.typeWord, 4);
  out += p.bytes;
}

void putVarying(std::string& out, std::string_view bytes, int prefix, const std::string& field) {
  // The largest length the prefix can hold: 255 for one byte, 65535 for two. Writing a longer
  // value would store a cut-off length and make the reader lose its place.
  const std::uint64_t max = prefix >= 4 ? 0xFFFFFFFFull : (1ull << (8 * prefix)) - 1;
  if (bytes.size() > max)
    throw EPacketError("the value of field " + field + " (" + std::to_string(bytes.size()) +
                       " bytes) is longer than its packet type allows");
  put(out, bytes.size(), prefix);
  out += bytes;
}

// The counterpart of readValue: each case must write exactly the number of bytes that readValue
// takes for the same type word. NULLs do not come here; WriteBinaryPacket marks them in the row
// flags.
void putValue(std::string& out, const Value& v, std::uint32_t tw, const FieldDef& def, kal::CodePage cp) {
  const int code = TypeCode(tw);
  const int size = TypeSize(tw);
  const bool varying = (tw & kTypeVarying) != 0;
  if (code == kAnsi || code == kUnicode || code == kBytes) {
    std::string bytes;
    // One branch per type code and memo kind, as the format lists them.
    // NOLINTBEGIN(bugprone-branch-clone)
    if (code == kAnsi) bytes = codec::EncodeSingleByte(v.GetString(), cp);
    else if (code == kUnicode) bytes = codec::EncodeUtf16(v.GetString());
    else if (def.type == FieldType::Memo && kal::SameText(def.subType, "WideText"))
      bytes = codec::EncodeUtf16(v.GetString());
    else if (def.type == FieldType::Memo) bytes = codec::EncodeSingleByte(v.GetString(), cp);
    else bytes = v.GetString();
    // NOLINTEND(bugprone-branch-clone)
    // An empty text that is not NULL is stored as one NUL character.
    if (bytes.empty() && code == kAnsi) bytes.assign(1, '\0');
    // One UTF-16 unit is two bytes. readValue cuts text at the first NUL, so the value comes back
    // as an empty text. Binary values and memos may stay empty.
    if (bytes.empty() && code == kUnicode) bytes.assign(2, '\0');
    if (varying) {
      putVarying(out, bytes, size, def.name);
    } else {
      // A fixed value has no length in the packet, so it must take exactly the declared size. For
      // text, readValue removes the NUL padding again.
      bytes.resize(static_cast<std::size_t>(size), '\0');
      out += bytes;
    }
    return;
  }
  switch (code) {
    case kInt:
    // Signed and unsigned numbers share this line because their low bytes are the same; the reader
    // alone tells them apart, by sign extension.
    case kUInt: put(out, static_cast<std::uint64_t>(v.GetInt()), size); return;
    case kBool: put(out, v.GetBool() ? 1 : 0, size); return;
    case kFloat:
    case kSingle:
      if (size == 8) {
        const double d = v.GetDouble();
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        put(out, bits, 8);
      } else {
        const float f = static_cast<float>(v.GetDouble());
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        put(out, bits, 4);
      }
      return;
    case kBcd:
    case kFmtBcd: try { out += EncodeBcd(v.GetDouble(), def.precision, def.size);
      } catch (const EPacketError& e) {
        // EncodeBcd is not told which field it works on, so its message is given the field name
        // here.
        throw EPacketError("field " + def.name + ": " + e.what());
      }
      return;
    case kDate: put(out, static_cast<std::uint32_t>(kal::DateToDayNumber(v.GetDateTime())), 4); return;
    case kTime: put(out, static_cast<std::uint32_t>(kal::TimeToMSecs(v.GetDateTime())), 4); return;
    case kTimeStamp: {
      // Milliseconds counted over day numbers, stored as a double. readValue splits it again by
      // dividing by kMSecsPerDay, so noon on day 2 is written as 2.5 times that constant.
      const double t = double(kal::DateToDayNumber(v.GetDateTime())) * double(kMSecsPerDay) +
                       double(kal::TimeToMSecs(v.GetDateTime()));
      std::uint64_t bits;
      std::memcpy(&bits, &t, sizeof bits);
      put(out, bits, 8);
      return;
    }
    case kSqlTimeStamp: {
      const kal::DateParts p = kal::DecodeDateTime(v.GetDateTime());
      // The parts follow in the order readValue expects: 2 bytes for the year, five more parts of
      // 2 bytes, and 4 for the milliseconds, 16 in all.
      put(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(p.year)), 2);
      for (int part : {p.month, p.day, p.hour, p.minute, p.second}) put(out, static_cast<std::uint64_t>(part), 2);
      put(out, static_cast<std::uint64_t>(p.msec), 4);
      return;
    }
    default: throw EPacketError("field " + def.name + " has a type that cannot be written");
  }
}

}  // namespace

// Works in stages that depend on each other: the header, the column descriptors, the dataset's
// parameters and then the rows, which can be read only once every column is known. After that the
// change log is resolved, missing sizes are worked out from the values, and the dataset is created
// and filled. A failure at any stage throws, so no half-read dataset is returned.
Dataset ReadBinaryPacket(std::string_view bytes, std::string_view source, const PacketOptions& options) {
  const kal::CodePage cp = CodePageOf(options);
  Reader r(bytes, source);
  if (bytes.size() < kHeaderSize)
    r.fail("truncated packet: " + std::to_string(bytes.size()) + " bytes, the header alone has 24");
  const std::uint64_t magic = r.uint(4, "the header");
  if (magic != kMagic && magic != kOldMagic) r.fail("not a binary data packet (wrong signature)");
  const std::uint64_t major = r.uint(2, "the header");
  r.uint(2, "the header");  // minor version
  if (major > 3) r.fail("packet version " + std::to_string(major) + " is not supported (at most 3)");
  const std::uint64_t headerSize = r.uint(4, "the header");
  const int columns = static_cast<int>(r.uint(2, "the header"));
  const std::uint64_t rowCount = r.uint(4, "the header");
  r.uint(4, "the header");  // property flags
  r.uint(2, "the header");  // offset of the first row: the descriptors tell where rows start
  if (headerSize < kHeaderSize || headerSize > bytes.size())
    r.fail("header size " + std::to_string(headerSize) + " is not valid");
  // Goes by the stored header size, so a header longer than the 24 bytes read here is skipped
  // over. The check above keeps the position within the input, as seek() requires.
  r.seek(static_cast<std::size_t>(headerSize));

  Dataset data(source.empty() ? std::string() : std::string(source));
  std::vector<Column> cols;
  for (int i = 0; i < columns; ++i) {
    FieldDef& def = data.GetFieldDefs().Add("", FieldType::String);
    def.subType.clear();
    cols.push_back(readColumn(r, i, cp, def));
  }
  const std::uint64_t paramCount = r.uint(2, "the dataset parameter count");
  for (std::uint64_t i = 0; i < paramCount; ++i) data.PacketParams().push_back(readParam(r, "the dataset", cp));

  // Each column has two flag bits, so four columns share a byte, rounded up: 5 columns need (5 +
  // 3) / 4 = 2 bytes.
  const std::size_t flagBytes = (static_cast<std::size_t>(columns) + 3) / 4;
  // A row takes at least its status byte and its flags, even if every value is NULL. With 5
  // columns that is 3 bytes, so 300 remaining bytes allow at most 100 rows. This must come before
  // reserve(), which would otherwise allocate whatever the header claims; dividing also avoids an
  // overflowing product.
  if (rowCount > r.remaining() / (1 + flagBytes))
    r.fail("row count " + std::to_string(rowCount) + " is larger than the data holds");
  std::vector<RawRow> rows;
  rows.reserve(static_cast<std::size_t>(rowCount));
  for (std::size_t row = 0; row < rowCount; ++row) {
    RawRow raw;
    const std::string what = "row " + std::to_string(row + 1);
    raw.status = static_cast<std::uint8_t>(r.uint(1, "the status of " + what));
    const std::string_view flags = r.take(flagBytes, "the flags of " + what);
    raw.values.resize(cols.size());
    raw.notChanged.assign(cols.size(), false);
    for (std::size_t k = 0; k < cols.size(); ++k) {
      // Column 5 has its flags in byte 1, shifted by 2. The low bit means NULL and the high bit
      // NOT-CHANGED, which is tested first. In both cases the row stores no bytes for the column,
      // so readValue must not be called.
      const unsigned bits = static_cast<unsigned char>(flags[k / 4]) >> (2 * (k % 4));
      if (bits & 2) raw.notChanged[k] = true;
      else if (!(bits & 1)) raw.values[k] = readValue(r, cols[k], cp, row);
    }
    rows.push_back(std::move(raw));
  }

  std::vector<std::uint32_t> changeLog;
  // Without a CHANGE_LOG parameter the list stays empty, and ResolveRows gets the rows with their
  // status bytes alone.
  if (const PacketParam* p = FindParam(data.PacketParams(), "CHANGE_LOG")) changeLog = ArrayParamValues(*p);
  for (std::size_t k = 0; k < cols.size(); ++k) {
    FieldDef& def = data.GetFieldDefs()[static_cast<int>(k)];
    // Possible only now, as readValue has seen every decimal. An explicit WIDTH or DECIMALS is
    // left as it was.
    if (cols[k].precisionFromValues) def.precision = cols[k].maxPrecision;
    if (cols[k].scaleFromValues) def.size = cols[k].maxScale;
  }
  // Takes over the raw rows, so the rows vector must not be used after this.
  auto visible = ResolveRows(std::move(rows), changeLog);
  // A string without WIDTH is as wide as its longest value.
  for (int k = 0; k < data.GetFieldDefs().Count(); ++k) {
    FieldDef& def = data.GetFieldDefs()[k];
    if (!IsStringType(def.type) || def.size > 0) continue;
    // Starting at 1 gives a column with nothing but NULLs or empty texts a usable size.
    std::size_t longest = 1;
    for (const auto& row : visible)
      if (row[static_cast<std::size_t>(k)].IsString())
        longest = std::max(longest, kal::Utf8Length(row[static_cast<std::size_t>(k)].GetString()));
    def.size = static_cast<int>(longest);
  }
  try {
    // The definitions must be final by now, and the rows can be appended only afterwards. An error
    // from here is rethrown with the source name.
    data.CreateDataSet();
  } catch (const EDatabaseError& e) {
    r.fail(std::string("bad field definitions: ") + e.what());
  }
  for (auto& values : visible) data.AppendRow(std::move(values));
  data.First();
  return data;
}

// Builds the packet in one string, in the order ReadBinaryPacket reads it. The field infos are
// collected before anything is written, because the version in the header depends on the types of
// all columns. A closed dataset is refused.
std::string WriteBinaryPacket(const Dataset& data, const PacketOptions& options) {
  if (!data.Active()) throw EPacketError((data.Name().empty() ? "dataset" : data.Name()) + ": the dataset is closed");
  const kal::CodePage cp = CodePageOf(options);
  const FieldDefs& defs = data.GetFieldDefs();
  std::vector<PacketFieldInfo> infos;
  int major = 1;
  for (const FieldDef& def : defs) {
    infos.push_back(FieldInfoForWrite(def, cp));
    // A single column with a type code above 11 raises the version of the whole packet.
    if (TypeCode(infos.back().typeWord) > 11) major = 2;
  }
  std::string out;
  put(out, kMagic, 4);
  put(out, static_cast<std::uint64_t>(major), 2);
  put(out, 0, 2);
  put(out, kHeaderSize, 4);
  put(out, static_cast<std::uint64_t>(defs.Count()), 2);
  put(out, static_cast<std::uint64_t>(data.RecordCount()), 4);
  put(out, 3, 4);
  // The offset of the first row is not known until the descriptors and parameters are written, so
  // two zero bytes hold its place and are filled in below.
  const std::size_t firstRowAt = out.size();
  put(out, 0, 2);
  for (int i = 0; i < defs.Count(); ++i) {
    const std::string name = codec::EncodeSingleByte(defs[i].name, cp);
    // The length goes into one byte, and it is the encoded name that counts, not the text held in
    // the definition.
    if (name.empty() || name.size() > 255)
      throw EPacketError("field name '" + defs[i].name + "' cannot be written (1 to 255 bytes)");
    put(out, name.size(), 1);
    out += name;
    put(out, infos[static_cast<std::size_t>(i)].typeWord, 4);
    put(out, infos[static_cast<std::size_t>(i)].attributes, 2);
    put(out, infos[static_cast<std::size_t>(i)].params.size(), 2);
    for (const PacketParam& p : infos[static_cast<std::size_t>(i)].params) putParam(out, p, cp);
  }
  // The change log and delta mark describe rows this writer does not keep.
  std::vector<const PacketParam*> params;
  for (const PacketParam& p : data.PacketParams())
    if (!kal::SameText(p.name, "CHANGE_LOG") && !kal::SameText(p.name, "DATASET_DELTA")) params.push_back(&p);
  put(out, params.size(), 2);
  for (const PacketParam* p : params) putParam(out, *p, cp);
  // The offset of the first row has 16 bits, so everything before the rows must end by 0xFFFF. The
  // limit does not apply to the rows, which are added later.
  if (out.size() > 0xFFFF) throw EPacketError("the field descriptions are too large for a data packet");
  // Fills in the placeholder, low byte first: an offset of 0x0123 is stored as 23 01.
  out[firstRowAt] = static_cast<char>(out.size() & 0xFF);
  out[firstRowAt + 1] = static_cast<char>(out.size() >> 8);

  // Must match the calculation in ReadBinaryPacket, or the reader would take flag bytes for
  // values.
  const std::size_t flagBytes = (static_cast<std::size_t>(defs.Count()) + 3) / 4;
  for (int row = 0; row < data.RecordCount(); ++row) {
    const std::vector<Value>& values = data.RowValues(row);
    // Status 0 marks the row as unmodified.
    out += '\0';
    std::string flags(flagBytes, '\0');
    // The flags precede the values, so the row is gone through twice. A NULL in column 5 sets bit
    // 2 of flag byte 1; the NOT-CHANGED bits stay clear.
    for (std::size_t k = 0; k < values.size(); ++k)
      if (values[k].IsNull()) flags[k / 4] = static_cast<char>(flags[k / 4] | (1 << (2 * (k % 4))));
    out += flags;
    // Values follow in column order with nothing between them, and a NULL takes no space, just as
    // the reader expects.
    for (std::size_t k = 0; k < values.size(); ++k)
      if (!values[k].IsNull()) putValue(out, values[k], infos[k].typeWord, defs[static_cast<int>(k)], cp);
  }
  return out;
}

}  // namespace ds
