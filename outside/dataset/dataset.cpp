/*
 * Keeps a table in memory with typed fields, a cursor, an edit buffer, sorting and search. Rows
 * are packed byte strings in a store that copies share until one changes it, and order_ lists
 * their physical positions in display order, with cur_ pointing into order_. Append or Edit fills
 * buffer_, the Field setters convert values into it, and Post packs it back and places the row.
 * Reads unpack through caches keyed by row and version_, so a change to the rows must raise
 * version_. CreateDataSet must turn the definitions into fields before rows can be added.
 */
#include "dataset/dataset.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "kal/rtl.h"
#include "kal/text.h"

namespace ds {

namespace {

struct TypeName {
  FieldType type;
  std::string_view name;
};
constexpr TypeName kTypeNames[] = {
    {FieldType::String, "string"},     {FieldType::WideString, "widestring"},
    {FieldType::ShortInt, "shortint"}, {FieldType::Byte, "byte"},
    {FieldType::SmallInt, "smallint"}, {FieldType::Word, "word"},
    {FieldType::Integer, "integer"},   {FieldType::LongWord, "longword"},
    {FieldType::LargeInt, "largeint"}, {FieldType::AutoInc, "autoinc"},
    {FieldType::Single, "single"},     {FieldType::Float, "float"},
    {FieldType::Currency, "currency"}, {FieldType::BCD, "bcd"},
    {FieldType::FMTBcd, "fmtbcd"},     {FieldType::Boolean, "boolean"},
    {FieldType::Date, "date"},         {FieldType::Time, "time"},
    {FieldType::DateTime, "datetime"}, {FieldType::TimeStamp, "timestamp"},
    {FieldType::Memo, "memo"},         {FieldType::Blob, "blob"},
};

// CurrentValue returns a reference, so the null it hands out for a closed or empty dataset must
// outlive the call.
const Value& nullValue() {
  static const Value v;
  return v;
}

[[noreturn]] void accessError(const FieldDef& def, std::string_view as) {
  throw EDatabaseError("Cannot access field '" + def.name + "' as type " + std::string(as));
}

// The range of the integer types, checked when a value is stored.
void checkIntRange(const FieldDef& def, std::int64_t v) {
  // LargeInt keeps these full limits, so the check lets every 64-bit value through for it.
  std::int64_t lo = std::numeric_limits<std::int64_t>::min();
  std::int64_t hi = std::numeric_limits<std::int64_t>::max();
  switch (def.type) {
    // clang-format off
    case FieldType::ShortInt: lo = -128; hi = 127; break;
    case FieldType::Byte: lo = 0; hi = 255; break;
    case FieldType::SmallInt: lo = -32768; hi = 32767; break;
    case FieldType::Word: lo = 0; hi = 65535; break;
    // clang-format on
    case FieldType::Integer:
    case FieldType::AutoInc:
      lo = std::numeric_limits<std::int32_t>::min();
      hi = std::numeric_limits<std::int32_t>::max();
      break;
    case FieldType::LongWord:
      lo = 0;
      hi = 4294967295LL;
      break;
    default: break;
  }
  if (v < lo || v > hi)
    throw EDatabaseError(std::to_string(v) + " is not a valid value for field '" + def.name +
                         "'. The allowed range is " + std::to_string(lo) + " to " + std::to_string(hi));
}

// The class library rounds half to even when a float goes into an integer.
std::int64_t roundToInt(double d, const FieldDef& def) {
  // Under the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
  const double r = std::nearbyint(d);
  // The limit sits a little below 2^63 (about 9.22e18), because casting a double outside the
  // 64-bit range is undefined. NaN and infinity are refused here too.
  if (!std::isfinite(r) || r < -9.2e18 || r > 9.2e18)
    throw EDatabaseError(kal::FloatToStr(d) + " is not a valid value for field '" + def.name + "'");
  return static_cast<std::int64_t>(r);
}

// Reads two or three numbers parted by the configured time separator; seconds may be left out, so
// with ':' the text "10:30" is 10:30:00. An empty text, a lone number, a trailing separator, a
// fourth part or a part out of range gives nullopt.
std::optional<kal::TDateTime> tryStrToTime(std::string_view text) {
  const std::string t = kal::Trim(text);
  const char sep = kal::formatSettings().timeSeparator;
  int parts[3] = {0, 0, 0};
  int n = 0;
  std::size_t i = 0;
  while (i < t.size()) {
    if (n == 3) return std::nullopt;
    std::size_t j = i;
    int v = 0;
    while (j < t.size() && t[j] >= '0' && t[j] <= '9' && j - i < 4) v = v * 10 + (t[j++] - '0');
    // No digit was read at this place: a foreign character or two separators in a row.
    if (j == i) return std::nullopt;
    parts[n++] = v;
    if (j < t.size()) {
      if (t[j] != sep || j + 1 == t.size()) return std::nullopt;
      ++j;
    }
    i = j;
  }
  if (n < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
  return kal::EncodeTime(parts[0], parts[1], parts[2]);
}

// A Date field stores no time of day and a Time field no day. Dropping the other part on storing
// keeps equal dates equal when Locate or an index compares them.
kal::TDateTime fitDateTime(FieldType t, kal::TDateTime d) {
  if (t == FieldType::Date) return kal::DateOf(d);
  if (t == FieldType::Time) return kal::TimeOf(d);
  return d;
}

// Cuts a text to the field's size, counted in characters and not in bytes. Only string types with
// a size above 0 are cut; a memo passes whole.
std::string cutText(std::string_view s, const FieldDef& def) {
  // A text has no more characters than bytes: one that fits by its bytes
  // needs no counting.
  const auto size = static_cast<std::size_t>(def.size);
  if (IsStringType(def.type) && def.size > 0 && s.size() > size && kal::Utf8Length(s) > size)
    return kal::Utf8Substr(s, 0, static_cast<std::size_t>(def.size));
  return std::string(s);
}

std::string singleText(double d) {
  char buf[32];
  // A single carried in a double shows its binary tail: 0.1 is held as 0.100000001490116. Rounding
  // to seven significant digits and reading that back gives 0.1 again before the usual formatting.
  std::snprintf(buf, sizeof buf, "%.7g", d);
  return kal::FloatToStr(std::strtod(buf, nullptr));
}

// The typed conversions shared by the setters, ConvertValue and Locate.
Value fromString(const FieldDef& def, std::string_view s) {
  const FieldType t = def.type;
  if (IsStringType(t)) return cutText(s, def);
  if (IsBlobType(t)) return std::string(s);
  // For the types below, an empty text means null. Strings and blobs returned above keep it as an
  // empty text, which is a different value from null.
  if (s.empty()) return Value();
  if (IsIntegerType(t)) {
    // LongWord goes through the 64-bit conversion since its upper half, up to 4294967295, does not
    // fit a signed 32-bit number. The narrower types are read as 32 bits and then checked against
    // their own range.
    const std::int64_t v = t == FieldType::LargeInt || t == FieldType::LongWord ? kal::StrToInt64(s) : kal::StrToInt(s);
    checkIntRange(def, v);
    return v;
  }
  if (IsFloatType(t)) {
    double d = kal::StrToFloat(s);
    // The trip through float drops digits a Single cannot hold, so the stored value equals what
    // fromFloat would store.
    if (t == FieldType::Single) d = static_cast<float>(d);
    return d;
  }
  if (t == FieldType::Boolean) {
    // Any leading part of the words counts, in either case: "t", "Tr" and "TRUE" are true, "f" is
    // false. A longer text such as "TRUEX" matches neither and throws.
    const std::string u = kal::UpperCase(s);
    if (std::string_view("FALSE").substr(0, u.size()) == u) return false;
    if (std::string_view("TRUE").substr(0, u.size()) == u) return true;
    throw kal::EConvertError("'" + std::string(s) + "' is not a valid boolean value for field '" + def.name + "'");
  }
  if (t == FieldType::Date) return kal::StrToDate(s);
  if (t == FieldType::Time) {
    if (auto v = tryStrToTime(s)) return *v;
    throw kal::EConvertError("'" + std::string(s) + "' is not a valid time");
  }
  return kal::StrToDateTime(s);
}

// Accepts integer, float, string and memo fields and throws for the rest. ConvertValue deals with
// date and boolean fields before it calls this, so only SetAsInteger refuses them.
Value fromInt(const FieldDef& def, std::int64_t i) {
  const FieldType t = def.type;
  if (IsIntegerType(t)) {
    checkIntRange(def, i);
    return i;
  }
  if (IsFloatType(t)) return t == FieldType::Single ? double(float(i)) : double(i);
  if (IsStringType(t) || t == FieldType::Memo) return cutText(std::to_string(i), def);
  accessError(def, "Integer");
}

Value fromFloat(const FieldDef& def, double d) {
  const FieldType t = def.type;
  if (IsFloatType(t)) return t == FieldType::Single ? double(float(d)) : d;
  // The value is rounded before the range check: 127.4 fits a ShortInt as 127, while 127.6 becomes
  // 128 and is refused.
  if (IsIntegerType(t)) {
    const std::int64_t i = roundToInt(d, def);
    checkIntRange(def, i);
    return i;
  }
  if (IsDateTimeType(t)) return fitDateTime(t, kal::TDateTime(d));
  if (IsStringType(t) || t == FieldType::Memo) return cutText(kal::FloatToStr(d), def);
  accessError(def, "Float");
}

Value fromDateTime(const FieldDef& def, kal::TDateTime d) {
  const FieldType t = def.type;
  if (IsDateTimeType(t)) return fitDateTime(t, d);
  if (IsStringType(t) || t == FieldType::Memo) return cutText(kal::DateTimeToStr(d), def);
  accessError(def, "DateTime");
}

Value fromBool(const FieldDef& def, bool b) {
  const FieldType t = def.type;
  if (t == FieldType::Boolean) return b;
  // This is the short text form used by SetAsBoolean; ConvertValue writes "True" or "False" into
  // string fields itself.
  if (IsStringType(t) || t == FieldType::Memo) return cutText(b ? "T" : "F", def);
  accessError(def, "Boolean");
}

// Gives -1, 0 or 1 for the index order and for Locate. Null sorts before any value and equals
// another null. Integers, floats, dates and booleans compare with each other as numbers.
int compareValues(const Value& a, const Value& b, bool caseInsensitive) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull() ? 0 : (a.IsNull() ? -1 : 1);
  const auto num = [](const Value& v, double& out) {
    if (v.IsInt()) out = static_cast<double>(v.GetInt());
    else if (v.IsDouble()) out = v.GetDouble();
    else if (v.IsDateTime()) out = v.GetDateTime().value;
    else if (v.IsBool()) out = v.GetBool() ? 1 : 0;
    else return false;
    return true;
  };
  // Two integers are compared as integers because a double holds whole numbers exactly only up to
  // 2^53; larger neighbours could come out equal.
  if (a.IsInt() && b.IsInt()) return a.GetInt() < b.GetInt() ? -1 : a.GetInt() > b.GetInt() ? 1 : 0;
  double x = 0, y = 0;
  if (num(a, x) && num(b, y)) return x < y ? -1 : x > y ? 1 : 0;
  if (a.IsString() && b.IsString()) {
    if (caseInsensitive) {
      const std::string ua = kal::UpperCase(a.GetString()), ub = kal::UpperCase(b.GetString());
      return ua.compare(ub) < 0 ? -1 : ua.compare(ub) > 0 ? 1 : 0;
    }
    const int c = a.GetString().compare(b.GetString());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  // Different kinds: strings after numbers, a stable if arbitrary order.
  return a.IsString() ? 1 : -1;
}

// ---- packed rows ----
// A row is one block of bytes: per field a tag, then the value's bare bytes
// (eight for a number or date, a length and the bytes for a text).
enum Tag : unsigned char { kNull = 0, kFalse, kTrue, kInt, kDouble, kDateTime, kText };

// Appends the tag and bytes of one value. The layout must match unpackValue and skipValue, so a
// new tag or another width has to be added in all three. Numbers are copied in the machine's own
// byte order.
void packValue(std::string& out, const Value& v) {
  const auto put8 = [&](const void* p) { out.append(static_cast<const char*>(p), 8); };
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          out.push_back(static_cast<char>(kNull));
        } else if constexpr (std::is_same_v<T, bool>) {
          out.push_back(static_cast<char>(x ? kTrue : kFalse));
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          out.push_back(static_cast<char>(kInt));
          put8(&x);
        } else if constexpr (std::is_same_v<T, double>) {
          out.push_back(static_cast<char>(kDouble));
          put8(&x);
        } else if constexpr (std::is_same_v<T, kal::TDateTime>) {
          out.push_back(static_cast<char>(kDateTime));
          put8(&x.value);
        } else {
          static_assert(std::is_same_v<T, std::string>);
          out.push_back(static_cast<char>(kText));
          std::size_t n = x.size();
          // The length goes out seven bits at a time, lowest first, with the top bit set on all
          // but the last byte. A text of 300 bytes gets 0xAC 0x02: 300 & 0x7F is 0x2C, plus the
          // mark, then 300 >> 7 is 2.
          while (n >= 0x80) {
            out.push_back(static_cast<char>((n & 0x7F) | 0x80));
            n >>= 7;
          }
          out.push_back(static_cast<char>(n));
          out += x;
        }
      },
      v.storage());
}

std::string packRow(const std::vector<Value>& values) {
  // The first pass works out the exact size so that the string is allocated once. A text of 300
  // bytes takes 2 + 300 for tag, first length byte and content, plus 1 for the second length byte,
  // 303 in all.
  std::size_t size = 0;
  for (const Value& v : values) {
    if (v.IsString()) {
      std::size_t n = v.GetString().size();
      size += 2 + n;
      while (n >= 0x80) {
        ++size;
        n >>= 7;
      }
    } else {
      size += v.IsInt() || v.IsDouble() || v.IsDateTime() ? 9 : 1;
    }
  }
  std::string out;
  out.reserve(size);
  for (const Value& v : values) packValue(out, v);
  return out;
}

// Reads the length written by packValue and leaves `at` on the first byte of the text. It trusts
// the data to end the number, so `at` must stand right behind a kText tag.
std::size_t textLength(const std::string& packed, std::size_t& at) {
  std::size_t n = 0;
  int shift = 0;
  for (;;) {
    const auto b = static_cast<unsigned char>(packed[at++]);
    n |= static_cast<std::size_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) return n;
    shift += 7;
  }
}

// The value at `at`, which then points past it.
Value unpackValue(const std::string& packed, std::size_t& at) {
  const auto tag = static_cast<unsigned char>(packed[at++]);
  const auto get8 = [&](void* p) {
    std::memcpy(p, packed.data() + at, 8);
    at += 8;
  };
  switch (tag) {
    case kNull: return Value();
    case kFalse: return Value(false);
    case kTrue: return Value(true);
    case kInt: {
      std::int64_t i = 0;
      get8(&i);
      return Value(i);
    }
    case kDouble: {
      double d = 0;
      get8(&d);
      return Value(d);
    }
    case kDateTime: {
      double d = 0;
      get8(&d);
      return Value(kal::TDateTime(d));
    }
    default: {
      const std::size_t n = textLength(packed, at);
      Value v(std::string_view(packed.data() + at, n));
      at += n;
      return v;
    }
  }
}

// Moves `at` past one value without building it, which lets fieldOf reach a later field cheaply.
void skipValue(const std::string& packed, std::size_t& at) {
  const auto tag = static_cast<unsigned char>(packed[at++]);
  // In the text branch the right side runs first and moves `at` past the length bytes; the length
  // it returns is then added to that new position. This order is guaranteed from C++17 on.
  if (tag == kInt || tag == kDouble || tag == kDateTime) at += 8;
  else if (tag == kText) at += textLength(packed, at);
}

}  // namespace

std::string PackValues(const std::vector<Value>& values) { return packRow(values); }

void UnpackValues(const std::string& packed, std::vector<Value>& out) {
  out.clear();
  // No count is stored in a packed row; the values end where the bytes end.
  for (std::size_t at = 0; at < packed.size();) out.push_back(unpackValue(packed, at));
}

std::string_view FieldTypeName(FieldType type) {
  for (const auto& t : kTypeNames)
    if (t.type == type) return t.name;
  return "unknown";
}

FieldType ParseFieldType(std::string_view name) {
  for (const auto& t : kTypeNames)
    if (kal::SameText(t.name, name)) return t.type;
  throw EDatabaseError("Unknown field type '" + std::string(name) + "'");
}

// The range tests below rest on the order of the FieldType enumerators. A type added in the wrong
// place would silently join or split a group.
bool IsStringType(FieldType t) { return t == FieldType::String || t == FieldType::WideString; }
bool IsIntegerType(FieldType t) { return t >= FieldType::ShortInt && t <= FieldType::AutoInc; }
bool IsFloatType(FieldType t) { return t >= FieldType::Single && t <= FieldType::FMTBcd; }
bool IsDateTimeType(FieldType t) { return t >= FieldType::Date && t <= FieldType::TimeStamp; }
bool IsBlobType(FieldType t) { return t == FieldType::Memo || t == FieldType::Blob; }

// Converts a value of any kind to the one the field stores, picking the route by the kind it
// holds. Null stays null for every type. It also accepts pairs that the plain setters refuse, such
// as an integer for a date or boolean field.
Value ConvertValue(const Value& v, const FieldDef& def) {
  return std::visit(
      [&](const auto& x) -> Value {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) return Value();
        else if constexpr (std::is_same_v<T, std::string>) return fromString(def, x);
        else if constexpr (std::is_same_v<T, std::int64_t>) {
          // The integer is taken as a day number, and a Time field keeps only the time part of it.
          if (IsDateTimeType(def.type)) return fitDateTime(def.type, kal::TDateTime(double(x)));
          if (def.type == FieldType::Boolean) return x != 0;
          return fromInt(def, x);
        } else if constexpr (std::is_same_v<T, double>) return fromFloat(def, x);
        else if constexpr (std::is_same_v<T, kal::TDateTime>) {
          if (IsFloatType(def.type)) return fromFloat(def, x.value);
          return fromDateTime(def, x);
        } else {
          static_assert(std::is_same_v<T, bool>);
          // A boolean becomes a whole word here, cut to the field's size: a string field of size 1
          // gets "T".
          if (IsStringType(def.type)) return cutText(x ? "True" : "False", def);
          if (IsIntegerType(def.type)) return fromInt(def, x ? 1 : 0);
          return fromBool(def, x);
        }
      },
      v.storage());
}

// ---- FieldDefs ----

FieldDef& FieldDefs::Add(std::string_view name, FieldType type, int size, bool required) {
  FieldDef d;
  d.name = std::string(name);
  d.type = type;
  d.size = size;
  d.required = required;
  if (type == FieldType::Currency) d.subType = "Money";
  if (type == FieldType::AutoInc) d.subType = "Autoinc";
  if (type == FieldType::Memo) d.subType = "Text";
  if (type == FieldType::Blob) d.subType = "Binary";
  defs_.push_back(std::move(d));
  return defs_.back();
}

int FieldDefs::IndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < defs_.size(); ++i)
    if (kal::SameText(defs_[i].name, name)) return static_cast<int>(i);
  return -1;
}

// ---- Field ----

const FieldDef& Field::Def() const { return owner_->fieldDefs_[index_]; }
const std::string& Field::FieldName() const { return Def().name; }
FieldType Field::DataType() const { return Def().type; }
int Field::Size() const { return Def().size; }
std::string Field::DisplayLabel() const { return displayLabel_.empty() ? Def().name : displayLabel_; }

// The reference points into the edit buffer or the row cache, so copy the value before moving the
// cursor, editing or posting.
const Value& Field::AsValue() const { return owner_->CurrentValue(index_); }
bool Field::IsNull() const { return AsValue().IsNull(); }

std::string Field::AsString() const { return ValueText(AsValue(), DataType()); }

// The text form depends on the field type as well as the value: 2.5 reads "2.50" in a Currency
// field. Null gives an empty text, so a caller cannot tell it from a stored empty string by the
// text alone.
std::string ValueText(const Value& v, FieldType t) {
  if (v.IsNull()) return "";
  if (v.IsString()) return v.GetString();
  if (v.IsInt()) return std::to_string(v.GetInt());
  if (v.IsBool()) return v.GetBool() ? "True" : "False";
  if (v.IsDouble()) {
    if (t == FieldType::Currency) return kal::FormatFloat("0.00", v.GetDouble());
    if (t == FieldType::Single) return singleText(v.GetDouble());
    return kal::FloatToStr(v.GetDouble());
  }
  const kal::TDateTime d = v.GetDateTime();
  if (t == FieldType::Date) return kal::DateToStr(d);
  if (t == FieldType::Time) return kal::TimeToStr(d);
  return kal::DateTimeToStr(d);
}

std::int64_t Field::AsLargeInt() const {
  const FieldType t = DataType();
  // A text field converts its text, empty or not, as the class library does.
  if (IsStringType(t)) return kal::StrToInt64(AsString());
  const Value& v = AsValue();
  // Null reads as 0 for number fields; use IsNull to tell the two apart.
  if (IsIntegerType(t)) return v.IsNull() ? 0 : v.GetInt();
  if (IsFloatType(t)) return v.IsNull() ? 0 : roundToInt(v.GetDouble(), Def());
  accessError(Def(), "Integer");
}

std::int32_t Field::AsInteger() const {
  if (IsStringType(DataType())) return kal::StrToInt(AsString());
  return static_cast<std::int32_t>(AsLargeInt());
}

double Field::AsFloat() const {
  const FieldType t = DataType();
  if (IsStringType(t)) return kal::StrToFloat(AsString());
  const Value& v = AsValue();
  if (IsIntegerType(t)) return v.IsNull() ? 0.0 : static_cast<double>(v.GetInt());
  if (IsFloatType(t)) return v.IsNull() ? 0.0 : v.GetDouble();
  if (IsDateTimeType(t)) return v.IsNull() ? 0.0 : v.GetDateTime().value;
  accessError(Def(), "Float");
}

kal::TDateTime Field::AsDateTime() const {
  const FieldType t = DataType();
  if (IsStringType(t)) return kal::StrToDateTime(AsString());
  if (IsDateTimeType(t)) {
    const Value& v = AsValue();
    return v.IsNull() ? kal::TDateTime() : v.GetDateTime();
  }
  accessError(Def(), "DateTime");
}

bool Field::AsBoolean() const {
  const FieldType t = DataType();
  if (t == FieldType::Boolean) {
    const Value& v = AsValue();
    return !v.IsNull() && v.GetBool();
  }
  if (IsStringType(t)) {
    const std::string s = AsString();
    // Only the first letter decides, so "Yes", "true" and "T" are true and an empty or null text
    // is false.
    return !s.empty() && (s[0] == 'T' || s[0] == 't' || s[0] == 'Y' || s[0] == 'y');
  }
  accessError(Def(), "Boolean");
}

void Field::Clear() { owner_->EditValue(index_) = Value(); }
void Field::SetValue(const Value& v) {
  // The setters convert before they touch the buffer. A value that does not convert throws and
  // leaves the field as it was, and EditValue then refuses the store outside edit and insert mode.
  Value converted = ConvertValue(v, Def());
  owner_->EditValue(index_) = std::move(converted);
}
void Field::SetAsString(std::string_view s) {
  Value converted = fromString(Def(), s);
  owner_->EditValue(index_) = std::move(converted);
}
void Field::SetAsInteger(std::int64_t i) {
  Value converted = fromInt(Def(), i);
  owner_->EditValue(index_) = std::move(converted);
}
void Field::SetAsFloat(double d) {
  Value converted = fromFloat(Def(), d);
  owner_->EditValue(index_) = std::move(converted);
}
void Field::SetAsDateTime(kal::TDateTime d) {
  Value converted = fromDateTime(Def(), d);
  owner_->EditValue(index_) = std::move(converted);
}
void Field::SetAsBoolean(bool b) {
  Value converted = fromBool(Def(), b);
  owner_->EditValue(index_) = std::move(converted);
}

// ---- Dataset: copying ----

Dataset::Dataset(const Dataset& other) { CopyFrom(other); }

// Self-assignment must be caught, as CopyFrom clears fields_ before it reads the other's.
Dataset& Dataset::operator=(const Dataset& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

Dataset::Dataset(Dataset&& other) noexcept { *this = std::move(other); }

Dataset& Dataset::operator=(Dataset&& other) noexcept {
  if (this == &other) return *this;
  name_ = std::move(other.name_);
  fieldDefs_ = std::move(other.fieldDefs_);
  fields_ = std::move(other.fields_);
  // The Field objects move with their addresses unchanged, so references to them stay good, but
  // each must learn its new owner or it would read from the emptied dataset.
  for (auto& f : fields_) f->owner_ = this;
  rows_ = std::move(other.rows_);
  version_ = ++other.version_;
  order_ = std::move(other.order_);
  cur_ = other.cur_;
  bof_ = other.bof_;
  eof_ = other.eof_;
  state_ = other.state_;
  buffer_ = std::move(other.buffer_);
  nextId_ = other.nextId_;
  autoInc_ = other.autoInc_;
  indexFieldNames_ = std::move(other.indexFieldNames_);
  indexName_ = std::move(other.indexName_);
  indexDefs_ = std::move(other.indexDefs_);
  index_ = std::move(other.index_);
  packetParams_ = std::move(other.packetParams_);
  savedCur_ = other.savedCur_;
  fieldNamesAtBuild_ = std::move(other.fieldNamesAtBuild_);
  indexCaseInsensitive_ = other.indexCaseInsensitive_;
  other.fields_.clear();
  other.rows_.reset();
  other.order_.clear();
  // Both sides drop their caches, because the cached rows belong to stores they held before the
  // move. The source ends up inactive and without rows or fields.
  resetCaches();
  other.resetCaches();
  other.state_ = DataSetState::Inactive;
  other.bof_ = other.eof_ = true;
  return *this;
}

// Copies everything, including an edit in progress, its buffer and the cursor. Only the row store
// is shared. Field objects are made anew for this owner, so references to this dataset's earlier
// fields end here.
void Dataset::CopyFrom(const Dataset& other) {
  name_ = other.name_;
  fieldDefs_ = other.fieldDefs_;
  fields_.clear();
  for (const auto& f : other.fields_) {
    fields_.push_back(std::unique_ptr<Field>(new Field(this, f->index_)));
    fields_.back()->displayLabel_ = f->displayLabel_;
    fields_.back()->visible_ = f->visible_;
  }
  rows_ = other.rows_;  // shared until one of the two changes them
  version_ = other.version_;
  // The version taken over may equal the one the caches were filled under while the rows differ,
  // so the caches must be emptied and not left to the version test.
  resetCaches();
  order_ = other.order_;
  cur_ = other.cur_;
  bof_ = other.bof_;
  eof_ = other.eof_;
  state_ = other.state_;
  buffer_ = other.buffer_;
  nextId_ = other.nextId_;
  autoInc_ = other.autoInc_;
  indexFieldNames_ = other.indexFieldNames_;
  indexName_ = other.indexName_;
  indexDefs_ = other.indexDefs_;
  index_ = other.index_;
  packetParams_ = other.packetParams_;
  savedCur_ = other.savedCur_;
  fieldNamesAtBuild_ = other.fieldNamesAtBuild_;
  indexCaseInsensitive_ = other.indexCaseInsensitive_;
}

// ---- Dataset: structure ----

void Dataset::Fail(const std::string& message) const {
  throw EDatabaseError(name_.empty() ? message : name_ + ": " + message);
}

void Dataset::FieldNotFound(std::string_view name) const { Fail("Field '" + std::string(name) + "' not found"); }

void Dataset::CheckActive() const {
  if (state_ == DataSetState::Inactive) Fail("Cannot perform this operation on a closed dataset");
}

// Builds the fields from the definitions and opens the dataset with no rows. The definitions are
// checked first, so a bad one throws before the existing fields and rows are dropped, though a
// pending edit is already cancelled by then. Labels and visibility carry over to new fields of the
// same name.
void Dataset::CreateDataSet() {
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) Cancel();
  for (int i = 0; i < fieldDefs_.Count(); ++i) {
    const FieldDef& d = fieldDefs_[i];
    if (d.name.empty()) Fail("Field definition " + std::to_string(i + 1) + " has no name");
    // IndexOf returns the first match regardless of case, so a repeat shows up as a smaller index:
    // with "Id" and "ID", the second finds 0 and not 1.
    if (fieldDefs_.IndexOf(d.name) != i) Fail("Duplicate field name '" + d.name + "'");
    if (IsStringType(d.type) && d.size <= 0) Fail("Invalid field size for field '" + d.name + "'");
  }
  // The old labels are looked up through fieldNamesAtBuild_, since fieldDefs_ may have been
  // changed after the fields were built.
  std::vector<std::pair<std::string, std::pair<std::string, bool>>> display;
  for (const auto& f : fields_)
    if (f->index_ < static_cast<int>(fieldNamesAtBuild_.size()))
      display.push_back({fieldNamesAtBuild_[f->index_], {f->displayLabel_, f->visible_}});
  fields_.clear();
  fieldNamesAtBuild_.clear();
  for (int i = 0; i < fieldDefs_.Count(); ++i) {
    fields_.push_back(std::unique_ptr<Field>(new Field(this, i)));
    fieldNamesAtBuild_.push_back(fieldDefs_[i].name);
    for (const auto& [n, dv] : display)
      if (kal::SameText(n, fieldDefs_[i].name)) {
        fields_.back()->displayLabel_ = dv.first;
        fields_.back()->visible_ = dv.second;
      }
  }
  rows_.reset();
  ++version_;
  order_.clear();
  buffer_.clear();
  cur_ = 0;
  bof_ = eof_ = true;
  nextId_ = 1;
  autoInc_ = 1;
  // The state must be Browse before the index is set again below: the setters resolve and apply an
  // index only on an active dataset.
  state_ = DataSetState::Browse;
  // The active index holds field positions of the old layout, so it is dropped and resolved again
  // by name.
  index_.reset();
  // An index whose fields are gone is dropped; one that still fits stays.
  try {
    if (!indexName_.empty()) SetIndexName(indexName_);
    else if (!indexFieldNames_.empty()) SetIndexFieldNames(indexFieldNames_, indexCaseInsensitive_);
  } catch (const EDatabaseError&) {
    indexName_.clear();
    indexFieldNames_.clear();
    index_.reset();
  }
}

// Drops the rows and any unposted edit. Definitions, fields and the index stay.
void Dataset::Close() {
  rows_.reset();
  ++version_;
  resetCaches();
  order_.clear();
  buffer_.clear();
  cur_ = 0;
  bof_ = eof_ = true;
  state_ = DataSetState::Inactive;
}

Field& Dataset::Fields(int i) {
  CheckActive();
  if (i < 0 || i >= FieldCount()) Fail("List index out of bounds (" + std::to_string(i) + ")");
  return *fields_[static_cast<std::size_t>(i)];
}
const Field& Dataset::Fields(int i) const { return const_cast<Dataset*>(this)->Fields(i); }

// Finds a field by name without regard to case and remembers the answer by the address and length
// of the name, which suits callers that pass the same literal again and again. It returns nullptr
// when there is none. A closed dataset still answers, since Close keeps the fields.
Field* Dataset::FindField(std::string_view name) {
  // Two slots per place: two names asked in turn whose places coincide are
  // both kept (the one answered last in the first slot).
  const std::uint64_t key = (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(name.data())) ^
                             (static_cast<std::uint64_t>(name.size()) << 48)) *
                            0x9E3779B97F4A7C15ULL;
  // The top six bits of the product choose a pair, and the doubling makes place the even slot of
  // it. With 16 slots, for instance, 13 gives 13 % 8 * 2 = 10, the pair 10 and 11.
  const std::size_t place = static_cast<std::size_t>(key >> 58) % (nameSlots_.size() / 2) * 2;
  auto hit = [&](const NameSlot& slot) {
    if (slot.data != name.data() || slot.size != name.size() || slot.index < 0 || slot.index >= FieldCount())
      return false;
    // The same address may hold another text later, or the fields may have been rebuilt, so a
    // remembered slot counts only if the field's present name still matches.
    const std::string& known = fieldDefs_[fields_[static_cast<std::size_t>(slot.index)]->index_].name;
    return known == name || kal::SameText(known, name);
  };
  if (hit(nameSlots_[place])) return fields_[static_cast<std::size_t>(nameSlots_[place].index)].get();
  if (hit(nameSlots_[place + 1])) {
    std::swap(nameSlots_[place], nameSlots_[place + 1]);
    return fields_[static_cast<std::size_t>(nameSlots_[place].index)].get();
  }
  // Names are unique without regard to case (CreateDataSet refuses a
  // repeated one), so the name spelt as defined, the usual question, is
  // looked for first at the cost of a comparison of bytes.
  auto found = [&](std::size_t i) {
    // The former first entry moves to the second slot and pushes out the one there.
    nameSlots_[place + 1] = nameSlots_[place];
    nameSlots_[place] = {name.data(), name.size(), static_cast<int>(i)};
    return fields_[i].get();
  };
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (fieldDefs_[fields_[i]->index_].name == name) return found(i);
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (kal::SameText(fieldDefs_[fields_[i]->index_].name, name)) return found(i);
  return nullptr;
}
const Field* Dataset::FindField(std::string_view name) const { return const_cast<Dataset*>(this)->FindField(name); }

Field& Dataset::FieldByName(std::string_view name) {
  if (Field* f = FindField(name)) return *f;
  FieldNotFound(name);
}
const Field& Dataset::FieldByName(std::string_view name) const { return const_cast<Dataset*>(this)->FieldByName(name); }

// ---- Dataset: values ----

const Value& Dataset::CurrentValue(int field) const {
  // During an edit the reads come from the buffer, so a field shows what was just set, before
  // Post.
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return buffer_[static_cast<std::size_t>(field)];
  if (state_ == DataSetState::Inactive || order_.empty()) return nullValue();
  return unpacked(order_[cur_], current_, currentRow_, currentVersion_)[static_cast<std::size_t>(field)];
}

// Stands in an empty store when none is allocated, so readers need no null test.
const Dataset::RowStore& Dataset::rows() const {
  static const RowStore none;
  return rows_ ? *rows_ : none;
}

// Every change to the rows must go through here. It gives this dataset its own copy of a shared
// store, or the change would show in the other dataset, and raises version_ so that cached rows
// are read afresh.
Dataset::RowStore& Dataset::mutableRows() {
  if (!rows_) rows_ = std::make_shared<RowStore>();
  else if (rows_.use_count() > 1) rows_ = std::make_shared<RowStore>(*rows_);
  ++version_;
  return *rows_;
}

// Returns the row's values from the given cache, unpacking only when the row or the version
// differs. CurrentValue and RowValues each bring their own cache, so walking the rows does not
// disturb the values of the current record.
const std::vector<Value>& Dataset::unpacked(std::size_t physical, std::vector<Value>& cache, std::size_t& cachedRow,
                                            std::uint64_t& cachedVersion) const {
  if (cachedRow == physical && cachedVersion == version_) return cache;
  const std::string& packed = rows()[physical].packed;
  // A packed row has one value per field. This holds because CreateDataSet drops the rows whenever
  // it rebuilds the fields.
  cache.resize(fields_.size());
  std::size_t at = 0;
  for (auto& v : cache) v = unpackValue(packed, at);
  cachedRow = physical;
  cachedVersion = version_;
  return cache;
}

// Reads a single field straight from the packed bytes and leaves both caches alone. The cost grows
// with the fields before it.
Value Dataset::fieldOf(std::size_t physical, int field) const {
  const std::string& packed = rows()[physical].packed;
  std::size_t at = 0;
  for (int i = 0; i < field; ++i) skipValue(packed, at);
  return unpackValue(packed, at);
}

void Dataset::resetCaches() const {
  current_.clear();
  // No row has this position, so the next read unpacks whatever the version says.
  currentRow_ = static_cast<std::size_t>(-1);
  rowValues_.clear();
  rowValuesRow_ = static_cast<std::size_t>(-1);
}

Value& Dataset::EditValue(int field) {
  if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) Fail("Dataset not in edit or insert mode");
  return buffer_[static_cast<std::size_t>(field)];
}

// The position counts in display order from 0. The values are those last posted, without a pending
// edit, and the reference holds until another row is asked for or the rows change.
const std::vector<Value>& Dataset::RowValues(int position) const {
  if (position < 0 || position >= RecordCount()) Fail("Row " + std::to_string(position) + " out of range");
  return unpacked(order_[static_cast<std::size_t>(position)], rowValues_, rowValuesRow_, rowValuesVersion_);
}

// ---- Dataset: cursor ----

void Dataset::CheckBrowseMode() {
  CheckActive();
  // Moving away saves a pending edit. If Post throws, the caller's move does not happen and the
  // edit stays open.
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) Post();
}

void Dataset::First() {
  CheckBrowseMode();
  cur_ = 0;
  bof_ = true;
  // Only an empty dataset is at its end right after First, so a loop that tests for the end before
  // its body also handles no rows.
  eof_ = order_.empty();
}

void Dataset::Last() {
  CheckBrowseMode();
  cur_ = order_.empty() ? 0 : order_.size() - 1;
  eof_ = true;
  bof_ = order_.empty();
}

void Dataset::Next() {
  CheckBrowseMode();
  if (order_.empty()) {
    bof_ = eof_ = true;
    return;
  }
  if (cur_ + 1 < order_.size()) {
    ++cur_;
    bof_ = eof_ = false;
  } else {
    // The end is reported only by a step beyond the last row, and cur_ stays on that row. With 3
    // rows, after First, two calls move to rows 2 and 3 and the third sets eof_.
    eof_ = true;
    bof_ = false;
  }
}

void Dataset::Prior() {
  CheckBrowseMode();
  if (order_.empty()) {
    bof_ = eof_ = true;
    return;
  }
  if (cur_ > 0) {
    --cur_;
    bof_ = eof_ = false;
  } else {
    // The mirror of Next: a step before the first row sets bof_ and leaves the cursor there.
    bof_ = true;
    eof_ = false;
  }
}

// Counts from 1, with 0 for no rows. A record being inserted counts as one past the last, whatever
// place an index gives it on Post.
int Dataset::RecNo() const {
  if (state_ == DataSetState::Insert) return RecordCount() + 1;
  return order_.empty() ? 0 : static_cast<int>(cur_) + 1;
}

void Dataset::SetRecNo(int recNo) {
  CheckBrowseMode();
  // std::clamp needs its lower bound not above the upper, which would fail with no rows.
  if (order_.empty()) return;
  // Numbers out of range go to the nearest end: with 5 rows, 99 gives row 5 and 0 gives row 1.
  cur_ = static_cast<std::size_t>(std::clamp(recNo, 1, RecordCount()) - 1);
  bof_ = eof_ = false;
}

// The row's id stays the same when sorting or deletions shift its position. 0 means no row, as
// CreateDataSet starts the ids at 1.
std::uint64_t Dataset::GetBookmark() const {
  if (state_ == DataSetState::Inactive || order_.empty()) return 0;
  return rows()[order_[cur_]].id;
}

// Searches the rows in display order, since an id says nothing about the position. When the row is
// gone it returns false and the cursor stays, though a pending edit has been posted.
bool Dataset::GotoBookmark(std::uint64_t bookmark) {
  CheckBrowseMode();
  for (std::size_t i = 0; i < order_.size(); ++i)
    if (rows()[order_[i]].id == bookmark) {
      cur_ = i;
      bof_ = eof_ = false;
      return true;
    }
  return false;
}

// ---- Dataset: editing ----

void Dataset::Append() {
  CheckBrowseMode();
  // The cursor itself does not move while inserting; the saved place is where Cancel returns to.
  savedCur_ = cur_;
  buffer_.assign(fields_.size(), Value());
  state_ = DataSetState::Insert;
}

void Dataset::Edit() {
  CheckActive();
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return;
  // With no row to edit, an insertion is started instead, so Post then adds a row.
  if (order_.empty()) {
    Append();
    return;
  }
  buffer_ = unpacked(order_[cur_], current_, currentRow_, currentVersion_);
  state_ = DataSetState::Edit;
}

// Checks the buffer, writes it to the store and puts the cursor on the row at its place in the
// order. Outside edit and insert mode it does nothing. If a required field is null it throws with
// the mode and buffer kept, so the caller can fill the field and post again.
void Dataset::Post() {
  CheckActive();
  if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
  for (int i = 0; i < FieldCount(); ++i) {
    const FieldDef& d = fieldDefs_[i];
    // Numbers are given out before the required test, so a required AutoInc field may be left
    // empty on insert. A number set by hand moves the counter past it: 9 with the counter at 5
    // makes the next one 10.
    if (d.type == FieldType::AutoInc && state_ == DataSetState::Insert && buffer_[i].IsNull()) buffer_[i] = autoInc_++;
    else if (d.type == FieldType::AutoInc && buffer_[i].IsInt() && buffer_[i].GetInt() >= autoInc_)
      autoInc_ = buffer_[i].GetInt() + 1;
    if (d.required && buffer_[i].IsNull()) Fail("Field '" + d.name + "' must have a value");
  }
  std::size_t at;
  if (state_ == DataSetState::Insert) {
    RowStore& store = mutableRows();
    store.push_back(Row{nextId_++, packRow(buffer_)});
    at = InsertOrdered(store.size() - 1);
  } else {
    const std::size_t physical = order_[cur_];
    mutableRows()[physical].packed = packRow(buffer_);
    at = cur_;
    // The changed value may belong to the index key. The row is taken out of order_ first, because
    // the binary search in InsertOrdered needs the remaining entries sorted.
    if (index_) {
      order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(cur_));
      at = InsertOrdered(physical);
    }
  }
  buffer_.clear();
  state_ = DataSetState::Browse;
  cur_ = at;
  bof_ = eof_ = false;
}

void Dataset::Cancel() {
  CheckActive();
  // Insertion returns to the row that was current before it, held within the rows that exist.
  if (state_ == DataSetState::Insert) cur_ = std::min(savedCur_, order_.empty() ? 0 : order_.size() - 1);
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
    buffer_.clear();
    state_ = DataSetState::Browse;
  }
}

void Dataset::Delete() {
  CheckActive();
  // While inserting, there is no stored row yet, so deleting only gives up the new record.
  if (state_ == DataSetState::Insert) {
    Cancel();
    return;
  }
  if (state_ == DataSetState::Edit) Cancel();
  if (order_.empty()) Fail("Cannot perform this operation on an empty dataset");
  const std::size_t physical = order_[cur_];
  RowStore& store = mutableRows();
  store.erase(store.begin() + static_cast<std::ptrdiff_t>(physical));
  order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(cur_));
  // Erasing closes the gap in the store, so higher positions drop by one. Deleting row 2 from the
  // order 4, 2, 0, 3, 1 leaves 3, 0, 2, 1.
  for (auto& p : order_)
    if (p > physical) --p;
  // The next row slides under the cursor; only after deleting the last one does the cursor step
  // back.
  if (cur_ >= order_.size() && cur_ > 0) --cur_;
  bof_ = eof_ = order_.empty();
}

// Adds one row with conversion. Missing values stay null and surplus ones are ignored. On an error
// the insertion is cancelled, so the dataset is back in browse mode before the exception goes on.
void Dataset::AppendRecord(const std::vector<Value>& values) {
  Append();
  try {
    for (std::size_t i = 0; i < values.size() && i < fields_.size(); ++i) fields_[i]->SetValue(values[i]);
    Post();
  } catch (...) {
    Cancel();
    throw;
  }
}

// Does the same but takes the texts out of the caller's vector where it can. After an error some
// of those values may already have been moved away.
void Dataset::AppendRecord(std::vector<Value>&& values) {
  Append();
  try {
    for (std::size_t i = 0; i < values.size() && i < fields_.size(); ++i) {
      Value& v = values[i];
      const FieldDef& d = fieldDefs_[static_cast<int>(i)];
      // A text for a text field that needs no cutting is what SetValue
      // would store: it moves over as it stands.
      const bool asIs =
          v.IsString() &&
          (IsBlobType(d.type) ||
           (IsStringType(d.type) && (d.size <= 0 || v.GetString().size() <= static_cast<std::size_t>(d.size) ||
                                     kal::Utf8Length(v.GetString()) <= static_cast<std::size_t>(d.size))));
      buffer_[i] = asIs ? std::move(v) : ConvertValue(v, d);
    }
    Post();
  } catch (...) {
    Cancel();
    throw;
  }
}

namespace {
// Tells whether a value already has the kind that ConvertValue would produce for the type. Null
// fits any type.
bool kindFits(const Value& v, FieldType t) {
  if (v.IsNull()) return true;
  if (IsStringType(t) || IsBlobType(t)) return v.IsString();
  if (IsIntegerType(t)) return v.IsInt();
  if (IsFloatType(t)) return v.IsDouble();
  if (IsDateTimeType(t)) return v.IsDateTime();
  return v.IsBool();
}
}  // namespace

// The quick way in for values that already have the right kind: nothing is converted or cut, a
// null AutoInc gets no number and required fields are not checked. The cursor stays on the same
// record.
void Dataset::AppendRow(std::vector<Value> values) {
  CheckBrowseMode();
  if (values.size() != fields_.size())
    Fail("A row of " + std::to_string(values.size()) + " values for " + std::to_string(fields_.size()) + " fields");
  for (std::size_t i = 0; i < values.size(); ++i) {
    const FieldDef& d = fieldDefs_[static_cast<int>(i)];
    if (!kindFits(values[i], d.type))
      Fail("Value of another type for field '" + d.name + "' (" + std::string(FieldTypeName(d.type)) + ")");
    if (d.type == FieldType::AutoInc && values[i].IsInt() && values[i].GetInt() >= autoInc_)
      autoInc_ = values[i].GetInt() + 1;
  }
  const bool wasEmpty = order_.empty();
  RowStore& store = mutableRows();
  store.push_back(Row{nextId_++, packRow(values)});
  const std::size_t at = InsertOrdered(store.size() - 1);
  // A row placed at or before the cursor pushes the current record one place on: with cur_ at 2
  // and the new row at 1, the record is now at 3.
  if (!wasEmpty && at <= cur_) ++cur_;
  if (wasEmpty) {
    cur_ = 0;
    bof_ = true;
    eof_ = false;
  }
}

// Removes the rows but lets nextId_ and autoInc_ run on, so neither ids nor numbers are used
// twice; CreateDataSet restarts both.
void Dataset::EmptyDataSet() {
  CheckActive();
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) Cancel();
  rows_.reset();
  ++version_;
  order_.clear();
  cur_ = 0;
  bof_ = eof_ = true;
}

// Takes over the source's definitions, packet parameters and posted rows, in the order the source
// shows them. The packed rows need no conversion as their definitions come along. This dataset's
// own index is kept if its fields still exist.
void Dataset::CopyDataFrom(const Dataset& source) {
  if (&source == this) return;
  source.CheckActive();
  RowStore copied;
  copied.reserve(source.order_.size());
  for (std::size_t p : source.order_) copied.push_back(source.rows()[p]);
  fieldDefs_ = source.fieldDefs_;
  packetParams_ = source.packetParams_;
  CreateDataSet();
  {
    RowStore& mine = mutableRows();
    mine = std::move(copied);
    for (auto& r : mine) {
      // Rows get fresh ids here, so a bookmark taken in the source does not apply to the copy.
      r.id = nextId_++;
      order_.push_back(order_.size());
    }
  }
  // The counter must pass the highest number copied: with 3 and 7 present, the next one is 8.
  for (int i = 0; i < fieldDefs_.Count(); ++i)
    if (fieldDefs_[i].type == FieldType::AutoInc)
      for (std::size_t r = 0; r < rows().size(); ++r) {
        const Value v = fieldOf(r, i);
        if (v.IsInt() && v.GetInt() >= autoInc_) autoInc_ = v.GetInt() + 1;
      }
  if (index_) RebuildOrder();
  First();
}

// ---- Dataset: order and search ----

std::vector<int> Dataset::ParseFieldList(std::string_view names) const {
  std::vector<int> out;
  for (const std::string& part : kal::Split(names, ';')) {
    const std::string n = kal::Trim(part);
    if (n.empty()) continue;
    const int i = fieldDefs_.IndexOf(n);
    // A definition added after the last CreateDataSet has no field yet and counts as not found.
    if (i < 0 || i >= FieldCount()) FieldNotFound(n);
    out.push_back(i);
  }
  return out;
}

// The order InsertOrdered searches by. It must agree with the comparison in RebuildOrder, or
// binary search would put rows in the wrong place.
bool Dataset::RowLess(std::size_t a, std::size_t b) const {
  for (int f : index_->fields) {
    int c = compareValues(fieldOf(a, f), fieldOf(b, f), index_->caseInsensitive);
    if (index_->descending) c = -c;
    if (c != 0) return c < 0;
  }
  // Equal keys fall back to the position in the store, also for a descending index, so no two rows
  // tie and the result does not depend on the sort being stable.
  return a < b;
}

void Dataset::RebuildOrder() {
  const std::size_t n = rows().size();
  order_.resize(n);
  for (std::size_t i = 0; i < n; ++i) order_[i] = i;
  if (!index_) return;
  // The keys are unpacked once for the sort, not at every comparison.
  const std::size_t k = index_->fields.size();
  std::vector<Value> keys(n * k);
  // The keys lie row by row in one vector: with 2 key fields, the second key of row 3 is at 3 * 2
  // + 1 = 7.
  for (std::size_t r = 0; r < n; ++r)
    for (std::size_t j = 0; j < k; ++j) keys[r * k + j] = fieldOf(r, index_->fields[j]);
  std::sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
    for (std::size_t j = 0; j < k; ++j) {
      int c = compareValues(keys[a * k + j], keys[b * k + j], index_->caseInsensitive);
      if (index_->descending) c = -c;
      if (c != 0) return c < 0;
    }
    return a < b;
  });
}

// Adds a store position to order_ and returns its place there. Without an index that is the end;
// with one, a new row lands after those with equal keys, having the highest position. The position
// must not be in order_ already.
std::size_t Dataset::InsertOrdered(std::size_t physical) {
  if (!index_) {
    order_.push_back(physical);
    return order_.size() - 1;
  }
  const auto it = std::upper_bound(order_.begin(), order_.end(), physical,
                                   [this](std::size_t a, std::size_t b) { return RowLess(a, b); });
  return static_cast<std::size_t>(order_.insert(it, physical) - order_.begin());
}

// Puts an order into force and goes to the first row. A pending edit is posted first, while the
// old index still matches order_. An empty field list returns to the order of the store.
void Dataset::ApplyIndex(std::vector<int> fields, bool caseInsensitive, bool descending) {
  CheckBrowseMode();
  if (fields.empty()) index_.reset();
  else index_ = ActiveIndex{std::move(fields), caseInsensitive, descending};
  RebuildOrder();
  First();
}

void Dataset::SetIndexFieldNames(std::string_view names, bool caseInsensitive) {
  std::vector<int> fields;
  // The names are resolved before any member changes, so an unknown field throws and leaves the
  // present index in force. On a closed dataset they are only noted, and CreateDataSet resolves
  // them.
  if (Active()) fields = ParseFieldList(names);
  indexFieldNames_ = std::string(names);
  indexCaseInsensitive_ = caseInsensitive;
  indexName_.clear();
  if (Active()) ApplyIndex(std::move(fields), caseInsensitive, false);
}

// A definition of the same name is replaced. An order already in force stays as built until the
// index is set again.
void Dataset::AddIndex(const IndexDef& def) {
  for (auto& d : indexDefs_)
    if (kal::SameText(d.name, def.name)) {
      d = def;
      return;
    }
  indexDefs_.push_back(def);
}

void Dataset::ClearIndexDefs() {
  indexDefs_.clear();
  // Only an order that came from a named index is undone; one set by field names stays.
  if (!indexName_.empty()) {
    indexName_.clear();
    if (Active()) ApplyIndex({}, false, false);
  }
}

void Dataset::SetIndexName(std::string_view name) {
  // An empty name also clears an order set by field names.
  if (name.empty()) {
    indexName_.clear();
    indexFieldNames_.clear();
    if (Active()) ApplyIndex({}, false, false);
    return;
  }
  for (const auto& d : indexDefs_)
    if (kal::SameText(d.name, name)) {
      std::vector<int> fields;
      if (Active()) fields = ParseFieldList(d.fields);
      indexName_ = d.name;
      indexFieldNames_.clear();
      if (Active()) ApplyIndex(std::move(fields), d.caseInsensitive, d.descending);
      return;
    }
  Fail("Index '" + std::string(name) + "' not found");
}

// Goes to the first row, in display order, whose fields equal the values, reading from the top
// whatever the cursor or index. Without a match it returns false and the cursor stays, but a
// pending edit has been posted by then.
bool Dataset::Locate(std::string_view fields, const std::vector<Value>& values, LocateOptions options) {
  CheckBrowseMode();
  const std::vector<int> idx = ParseFieldList(fields);
  if (idx.size() != values.size())
    Fail("Locate on '" + std::string(fields) + "' needs " + std::to_string(idx.size()) + " values");
  std::vector<Value> keys;
  // Keys are converted once to the kind the fields store, so the text "12" finds the integer 12.
  // An empty text finds nulls in a number field but only empty texts in a string field.
  for (std::size_t k = 0; k < idx.size(); ++k) {
    const FieldDef& d = fieldDefs_[idx[k]];
    if (options.partialKey && IsStringType(d.type) && values[k].IsString())
      keys.push_back(values[k]);  // a prefix is not cut to the field's size
    else keys.push_back(ConvertValue(values[k], d));
  }
  for (std::size_t i = 0; i < order_.size(); ++i) {
    bool match = true;
    for (std::size_t k = 0; k < idx.size() && match; ++k) {
      const Value v = fieldOf(order_[i], idx[k]);
      if (v.IsString() && keys[k].IsString()) {
        std::string a = v.GetString(), b = keys[k].GetString();
        if (options.caseInsensitive) {
          a = kal::UpperCase(a);
          b = kal::UpperCase(b);
        }
        // A partial key compares as many bytes as the key has: "Ma" finds "Maria", and an empty
        // key matches any text that is not null.
        match = options.partialKey ? a.compare(0, b.size(), b) == 0 : a == b;
      } else {
        match = compareValues(v, keys[k], false) == 0;
      }
    }
    if (match) {
      cur_ = i;
      bof_ = eof_ = false;
      return true;
    }
  }
  return false;
}

bool Dataset::Locate(std::string_view field, const Value& value, LocateOptions options) {
  return Locate(field, std::vector<Value>{value}, options);
}

}  // namespace ds
