// The XML data packet: <DATAPACKET> with the field list in METADATA and one
// ROW element per row whose attributes are the non-NULL values. The reader
// is written for what the class library emits (raw code page bytes without
// a declaration, a stray </PARAMS>), so it does not insist on well-formed XML.
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "dataset/codec_text.h"
#include "dataset/packet.h"
#include "dataset/packet_internal.h"
#include "kal/files.h"
#include "kal/text.h"

namespace ds {

using namespace packet_detail;

namespace {

// Bounds the number of open elements, the root included. Elements own their children by value, so
// destroying a tree recurses once per level, and this limit bounds that as well.
constexpr int kMaxDepth = 32;

// Attributes stay in document order with duplicates kept; text between tags is not stored.
struct Element {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attrs;
  std::vector<Element> children;

  // An exact spelling anywhere in the list wins over one that matches through SameText, so the
  // list is searched twice. The pointer is valid while the element stays unchanged.
  const std::string* attr(std::string_view n) const {
    for (const auto& a : attrs)
      if (a.first == n) return &a.second;
    for (const auto& a : attrs)
      if (kal::SameText(a.first, n)) return &a.second;
    return nullptr;
  }
  const Element* child(std::string_view n) const {
    for (const auto& c : children)
      if (kal::SameText(c.name, n)) return &c;
    return nullptr;
  }
};

// Keeps views of the text and the source name, so both must outlive the parser. ReadXmlPacket goes
// on using fail after parsing, to report bad content in the same form.
class XmlParser {
 public:
  XmlParser(std::string_view text, std::string_view source) : s_(text), source_(source) {}

  // pos_ is a byte offset into the decoded text, counted from 0. Once parsing is done it stays
  // where parsing ended, so later errors about fields or rows carry that position.
  [[noreturn]] void fail(const std::string& what) const {
    Fail(source_, "XML packet: " + what + " (at character " + std::to_string(pos_) + ")");
  }

  // Jumps from one '<' to the next, which drops any character data between tags, and builds the
  // tree with an explicit stack instead of recursion. Reading stops once the document element is
  // closed.
  Element parseDocument() {
    Element root;
    // The pointers stay valid because children are added only to the innermost open element. Its
    // earlier children are closed by then, so a reallocation of that vector moves nothing the
    // stack points to.
    std::vector<Element*> stack;  // open elements
    bool haveRoot = false;
    while (true) {
      const std::size_t lt = s_.find('<', pos_);
      if (lt == std::string_view::npos) {
        pos_ = s_.size();
        break;
      }
      pos_ = lt;
      if (startsWith("<?")) {
        skipPast("?>", "processing instruction");
      } else if (startsWith("<!--")) {
        skipPast("-->", "comment");
      } else if (startsWith("<![CDATA[")) {
        skipPast("]]>", "CDATA section");
      } else if (startsWith("<!")) {
        // Must come after the comment and CDATA tests, which start with the same two characters
        // but may contain '>' before their real end.
        skipPast(">", "declaration");
      } else if (startsWith("</")) {
        pos_ += 2;
        const std::string name = readName();
        skipBlanks();
        expect('>');
        // Names are compared exactly. In <A><B></A> the end tag names an outer open element and
        // fails, while in <A></B> nothing called B is open and the tag is skipped.
        if (!stack.empty() && stack.back()->name == name) {
          stack.pop_back();
          if (stack.empty()) break;
          continue;
        }
        // An end tag of an element that is not open (the class library's
        // stray </PARAMS> after <PARAMS/>) is passed over.
        for (const Element* open : stack)
          if (open->name == name) fail("end tag </" + name + "> does not match <" + stack.back()->name + ">");
      } else {
        ++pos_;
        Element e;
        e.name = readName();
        if (e.name.empty()) fail("an element without a name");
        bool selfClosed = false;
        while (true) {
          skipBlanks();
          if (pos_ >= s_.size()) fail("the XML ends inside <" + e.name + ">");
          // A slash must be followed directly by '>'; blanks between the two are refused.
          if (s_[pos_] == '/') {
            ++pos_;
            expect('>');
            selfClosed = true;
            break;
          }
          if (s_[pos_] == '>') {
            ++pos_;
            break;
          }
          std::string an = readName();
          if (an.empty()) fail("a bad attribute in <" + e.name + ">");
          skipBlanks();
          expect('=');
          skipBlanks();
          if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\''))
            fail("attribute " + an + " has no quoted value");
          const char q = s_[pos_++];
          // The value ends at the same kind of quote that opened it, so the other kind may appear
          // inside, as may raw '<' and '>'.
          const std::size_t end = s_.find(q, pos_);
          if (end == std::string_view::npos) fail("the value of attribute " + an + " is not closed");
          // Decoded before pos_ moves on, so an error in an entity reports the start of the value.
          std::string value = unescape(s_.substr(pos_, end - pos_), an);
          pos_ = end + 1;
          e.attrs.emplace_back(std::move(an), std::move(value));
        }
        Element* placed;
        if (stack.empty()) {
          if (haveRoot) break;  // content after the document element is ignored
          root = std::move(e);
          haveRoot = true;
          placed = &root;
        } else {
          stack.back()->children.push_back(std::move(e));
          // Taken after push_back, since the element has been moved into the vector and e no
          // longer holds it.
          placed = &stack.back()->children.back();
        }
        if (!selfClosed) {
          if (stack.size() >= kMaxDepth) fail("elements nested too deep");
          stack.push_back(placed);
        } else if (stack.empty()) {
          break;
        }
      }
    }
    if (!haveRoot) fail("no DATAPACKET element");
    // Reached with open elements when the text runs out of '<' too early, as in a truncated
    // packet.
    if (!stack.empty()) fail("the XML ends inside <" + stack.back()->name + ">");
    return root;
  }

 private:
  bool startsWith(std::string_view t) const { return s_.substr(pos_, t.size()) == t; }
  void skipPast(std::string_view t, const char* what) {
    const std::size_t e = s_.find(t, pos_);
    if (e == std::string_view::npos) fail(std::string("a ") + what + " is not closed");
    pos_ = e + t.size();
  }
  void skipBlanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r' || s_[pos_] == '\n')) ++pos_;
  }
  void expect(char c) {
    if (pos_ >= s_.size() || s_[pos_] != c) fail(std::string("'") + c + "' expected");
    ++pos_;
  }
  // Takes everything up to a blank or one of the delimiters without checking the characters. The
  // result can be empty, which the start tag and attribute code tests for.
  std::string readName() {
    const std::size_t start = pos_;
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>' || c == '=' || c == '<' || c == '"' ||
          c == '\'')
        break;
      ++pos_;
    }
    return std::string(s_.substr(start, pos_ - start));
  }
  // Replaces the five named entities and the numeric references; anything else after '&' is an
  // error.
  std::string unescape(std::string_view v, const std::string& attr) const {
    std::string out;
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (v[i] != '&') {
        out += v[i];
        continue;
      }
      const std::size_t semi = v.find(';', i);
      // At most 11 characters may stand between '&' and ';'. This keeps a bare '&' from pairing
      // with a distant semicolon, and the longest decimal reference without extra zeros,
      // &#1114111;, still fits.
      if (semi == std::string_view::npos || semi - i > 12) fail("a bare '&' in the value of attribute " + attr);
      const std::string_view ent = v.substr(i + 1, semi - i - 1);
      if (ent == "lt") out += '<';
      else if (ent == "gt") out += '>';
      else if (ent == "amp") out += '&';
      else if (ent == "quot") out += '"';
      else if (ent == "apos") out += '\'';
      else if (ent.size() >= 2 && ent[0] == '#') {
        const bool hex = ent[1] == 'x' || ent[1] == 'X';
        const std::string_view digits = ent.substr(hex ? 2 : 1);
        std::uint32_t cp = 0;
        // The digits must be consumed completely, and surrogates are refused because UTF-8 cannot
        // hold them. Leading zeros are fine: &#092; gives 92, the backslash. A reference to 0
        // yields a NUL, at which names and string values are later cut.
        const auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
        if (digits.empty() || ec != std::errc() || p != digits.data() + digits.size() || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
          fail("a bad character reference &" + std::string(ent) + "; in attribute " + attr);
        kal::AppendUtf8(out, cp);
      } else {
        fail("unknown entity &" + std::string(ent) + "; in attribute " + attr);
      }
      // The loop's own increment then steps past the semicolon.
      i = semi;
    }
    return out;
  }

  std::string_view s_;
  std::string_view source_;
  std::size_t pos_ = 0;
};

// ---- field types ----

struct XmlType {
  std::string_view name;
  FieldType type;
};
// Some field types have two names here, such as i8 and ui8 for LargeInt or r8 and r10 for Float.
// The writer picks one of them, so the other name does not survive a read and write.
constexpr XmlType kXmlTypes[] = {
    {"i1", FieldType::ShortInt},       {"i2", FieldType::SmallInt},
    {"i4", FieldType::Integer},        {"i8", FieldType::LargeInt},
    {"ui1", FieldType::Byte},          {"ui2", FieldType::Word},
    {"ui4", FieldType::LongWord},      {"ui8", FieldType::LargeInt},
    {"r4", FieldType::Single},         {"r8", FieldType::Float},
    {"r10", FieldType::Float},         {"fixed", FieldType::BCD},
    {"fixedFMT", FieldType::FMTBcd},   {"boolean", FieldType::Boolean},
    {"date", FieldType::Date},         {"time", FieldType::Time},
    {"dateTime", FieldType::DateTime}, {"SQLdateTime", FieldType::TimeStamp},
    {"string", FieldType::String},     {"string.uni", FieldType::WideString},
    {"bin.hex", FieldType::Blob},
};

// AutoInc, Currency and Memo share their names with Integer, Float and Blob. The SUBTYPE attribute
// written next to the name lets the reader tell them apart.
std::string_view xmlTypeName(FieldType t) {
  switch (t) {
    case FieldType::String: return "string";
    case FieldType::WideString: return "string.uni";
    case FieldType::ShortInt: return "i1";
    case FieldType::Byte: return "ui1";
    case FieldType::SmallInt: return "i2";
    case FieldType::Word: return "ui2";
    case FieldType::Integer:
    case FieldType::AutoInc: return "i4";
    case FieldType::LongWord: return "ui4";
    case FieldType::LargeInt: return "i8";
    case FieldType::Single: return "r4";
    case FieldType::Float:
    case FieldType::Currency: return "r8";
    case FieldType::BCD: return "fixed";
    case FieldType::FMTBcd: return "fixedFMT";
    case FieldType::Boolean: return "boolean";
    case FieldType::Date: return "date";
    case FieldType::Time: return "time";
    case FieldType::DateTime: return "dateTime";
    case FieldType::TimeStamp: return "SQLdateTime";
    case FieldType::Memo:
    case FieldType::Blob: return "bin.hex";
  }
  return "string";
}

// ---- values ----

template <class T>
bool parseNumber(std::string_view s, T& out) {
  // from_chars does not accept a leading plus, so it is removed first. The whole text must be a
  // number in the range of T: "12a" and an overflowing value both fail.
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

std::optional<kal::TDateTime> parseDate(std::string_view s) {
  int y, m, d;
  if (s.size() != 8 || !kal::LeDigitos(s, 0, 4, y) || !kal::LeDigitos(s, 4, 2, m) || !kal::LeDigitos(s, 6, 2, d))
    return std::nullopt;
  return kal::TryEncodeDate(y, m, d);
}

// "HH:MM:SSmmm" (seconds x 1000 + milliseconds in five digits) or "HH:MM:SS".
std::optional<std::int64_t> parseTimeMs(std::string_view s) {
  // "13:45:07250" gives h 13, m 45 and x 7250, so 825 minutes times 60000 plus 7250 is 49507250
  // milliseconds.
  int h, m, x;
  if (s.size() < 8 || !kal::LeDigitos(s, 0, 2, h) || s[2] != ':' || !kal::LeDigitos(s, 3, 2, m) || s[5] != ':')
    return std::nullopt;
  std::int64_t ms;
  if (s.size() == 11 && kal::LeDigitos(s, 6, 5, x)) ms = x;
  else if (s.size() == 8 && kal::LeDigitos(s, 6, 2, x)) ms = x * 1000;
  else return std::nullopt;
  if (h > 23 || m > 59 || ms >= 60000) return std::nullopt;
  return (h * 60 + m) * 60000LL + ms;
}

// Eight characters are a date alone and mean midnight, which is how valueText writes it. Text that
// is too short fails in parseDate, so index 8 exists when it is read.
std::optional<kal::TDateTime> parseDateTime(std::string_view s) {
  const auto day = parseDate(s.substr(0, 8));
  if (!day) return std::nullopt;
  if (s.size() == 8) return day;
  if (s[8] != 'T' && s[8] != 't') return std::nullopt;
  const auto ms = parseTimeMs(s.substr(9));
  if (!ms) return std::nullopt;
  return kal::FromDayNumberAndMSecs(kal::DateToDayNumber(*day), *ms);
}

// attrName is the key that rows use and def.name the name the dataset shows; the two can differ.
// attrName stays exactly as read, since columnOf looks it up unchanged.
struct XmlColumn {
  FieldDef def;
  std::string attrName;
  bool scaleFromValues = false;  // a decimal without DECIMALS: as many as its values show
};

Value parseValue(const std::string& text, const XmlColumn& c, XmlParser& p, std::size_t row) {
  const FieldType t = c.def.type;
  // Does not return, as fail throws; the Value return type just lets callers write return bad().
  // Rows count from 0 inside and from 1 in the message.
  const auto bad = [&]() -> Value {
    p.fail("row " + std::to_string(row + 1) + ", field " + c.def.name + ": '" + kal::Utf8Substr(text, 0, 40) +
           "' is not a valid " + std::string(FieldTypeName(t)) + " value");
  };
  if (IsStringType(t)) {
    const std::size_t nul = text.find('\0');
    return nul == std::string::npos ? text : text.substr(0, nul);
  }
  // Memo text is stored as it stands, while Blob content is Base64 despite the type name bin.hex.
  // valueText makes the same distinction.
  if (t == FieldType::Memo) return text;
  if (t == FieldType::Blob) {
    auto bytes = codec::DecodeBase64(text);
    if (!bytes) return bad();
    return std::move(*bytes);
  }
  if (IsIntegerType(t)) {
    std::int64_t v = 0;
    // Text without a minus sign is read as unsigned, so 18446744073709551615 is accepted and
    // becomes -1 in the signed value.
    if (t == FieldType::LargeInt && !text.empty() && text[0] != '-') {
      std::uint64_t u = 0;  // ui8 values above the signed range keep their bits
      if (!parseNumber(text, u)) return bad();
      v = static_cast<std::int64_t>(u);
    } else if (!parseNumber(text, v)) {
      return bad();
    }
    // A refusal by ConvertValue is turned into the parser's own error, which names the row and the
    // field.
    try {
      Value converted = ConvertValue(v, c.def);
      return converted;
    } catch (const EDatabaseError&) {
      return bad();
    }
  }
  if (IsFloatType(t)) {
    double d = 0;
    // from_chars ignores the locale and also takes "INF", "-INF" and "NAN", the forms floatText
    // writes.
    if (!parseNumber(text, d)) return bad();
    return t == FieldType::Single ? double(float(d)) : d;
  }
  if (t == FieldType::Boolean) {
    if (text.empty()) return bad();
    // The first character alone decides, so "TRUE", "yes" and "1" all give true.
    const char f = text[0];
    if (f == 'T' || f == 't' || f == 'Y' || f == 'y' || f == '1') return true;
    if (f == 'F' || f == 'f' || f == 'N' || f == 'n' || f == '0') return false;
    return bad();
  }
  if (t == FieldType::Date) {
    if (auto d = parseDateTime(text)) return kal::DateOf(*d);
    return bad();
  }
  if (t == FieldType::Time) {
    // Times share one fixed day number, so two of them differ by their time of day alone.
    if (auto ms = parseTimeMs(text)) return kal::FromDayNumberAndMSecs(693594, *ms);
    return bad();
  }
  if (auto d = parseDateTime(text)) return *d;
  return bad();
}

// Repeated, leading and trailing blanks give empty parts, which are skipped. An empty text gives
// an empty list.
std::vector<std::int64_t> parseIntList(const std::string& text, XmlParser& p, const std::string& name) {
  std::vector<std::int64_t> out;
  for (const std::string& part : kal::Split(text, ' ')) {
    if (part.empty()) continue;
    std::int64_t v = 0;
    if (!parseNumber(std::string_view(part), v)) p.fail("parameter " + name + " is not a list of numbers");
    out.push_back(v);
  }
  return out;
}

// ---- writing ----

void putEscaped(std::string& out, std::string_view text, bool asciiOnly) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::uint32_t c = kal::NextCodePoint(text, i);
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      case '\\': out += "&#092;"; break;
      default:
        // Control characters go out as references because XML parsers turn raw line breaks and
        // tabs in attribute values into blanks. A line feed becomes &#010;. With asciiOnly the
        // same is done for code points from 0x80 up.
        if (c < 0x20 || (asciiOnly && c >= 0x80)) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "&#%03u;", static_cast<unsigned>(c));
          out += buf;
        } else {
          kal::AppendUtf8(out, c);
        }
    }
  }
}

// A float as the packet writes it: up to `digits` significant digits, '.'
// as separator, an exponent as "E20" / "E-5".
std::string floatText(double d, int digits) {
  if (!std::isfinite(d)) return std::isnan(d) ? "NAN" : (d > 0 ? "INF" : "-INF");
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*g", digits, d);
  std::string s = buf;
  // printf writes "1e+20" and "1e-05"; passing the exponent through atoi drops the plus and the
  // leading zeros, giving "1E20" and "1E-5".
  const std::size_t e = s.find('e');
  if (e == std::string::npos) return s;
  std::string mant = s.substr(0, e);
  int exp = std::atoi(s.c_str() + e + 1);
  return mant + "E" + std::to_string(exp);
}

std::string dateText(kal::TDateTime d) {
  const kal::DateParts p = kal::DecodeDateTime(d);
  char b[16];
  std::snprintf(b, sizeof b, "%04d%02d%02d", p.year, p.month, p.day);
  return b;
}

// The inverse of parseTimeMs: 49507250 gives hour 13, minute 45 and a remainder of 7250, written
// as "13:45:07250".
std::string timeText(kal::TDateTime d) {
  const std::int64_t ms = kal::TimeToMSecs(d);
  char b[24];
  std::snprintf(b, sizeof b, "%02d:%02d:%05d", static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60),
                static_cast<int>(ms % 60000));
  return b;
}

// Expects a value that is not NULL; WriteXmlPacket leaves NULLs out beforehand. The text is not
// escaped yet.
std::string valueText(const Value& v, const FieldDef& def) {
  switch (def.type) {
    case FieldType::Boolean: return v.GetBool() ? "TRUE" : "FALSE";
    case FieldType::Date: return dateText(v.GetDateTime());
    case FieldType::Time: return timeText(v.GetDateTime());
    case FieldType::DateTime:
    case FieldType::TimeStamp: {
      const std::string day = dateText(v.GetDateTime());
      // A time of exactly midnight is left out, and parseDateTime reads the bare date back as the
      // same moment.
      return kal::TimeToMSecs(v.GetDateTime()) == 0 ? day : day + "T" + timeText(v.GetDateTime());
    }
    case FieldType::Single: return floatText(v.GetDouble(), 7);
    case FieldType::Blob: return codec::EncodeBase64(v.GetString());
    default: break;
  }
  if (IsIntegerType(def.type)) return std::to_string(v.GetInt());
  if (IsFloatType(def.type)) return floatText(v.GetDouble(), 16);
  return v.GetString();
}

// attrname: the field name with every character an XML name cannot hold as '_'.
std::string attrNameOf(std::string_view name) {
  std::string out;
  std::size_t i = 0;
  bool first = true;
  while (i < name.size()) {
    const std::uint32_t c = kal::NextCodePoint(name, i);
    // Digits, '-' and '.' are allowed except in first place. "Order No" becomes "Order_No" and
    // "2nd" becomes "_nd". Different names can thus end up equal, which WriteXmlPacket has to sort
    // out.
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    const bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';
    out += (letter || (!first && other)) ? static_cast<char>(c) : '_';
    first = false;
  }
  return out;
}

// Tries the encodings in turn. IntParamValue refuses arrays, so a number array reaches the last
// branch and becomes a list separated by blanks.
std::string paramText(const PacketParam& p, kal::CodePage cp) {
  if (auto i = IntParamValue(p)) return std::to_string(*i);
  if (auto s = StringParamValue(p, cp)) return *s;
  if (p.typeWord & kTypeArray) {
    std::string out;
    for (std::uint32_t v : ArrayParamValues(p)) out += (out.empty() ? "" : " ") + std::to_string(v);
    return out;
  }
  return "";
}

}  // namespace

// Works in a fixed order: decode the bytes, parse the whole tree, read the fields, the parameters
// and the rows, resolve the rows, then create and fill the dataset. The fields must come first
// because values are parsed by column type, and missing sizes are taken from the values.
Dataset ReadXmlPacket(std::string_view bytes, std::string_view source, const PacketOptions& options) {
  // The encoding: UTF-8 with a BOM or an encoding="UTF-8" declaration when
  // the bytes are valid UTF-8, the code page otherwise.
  bool bom = false;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    bom = true;
    bytes.remove_prefix(3);
  }
  bool declaredUtf8 = false;
  {
    std::size_t s = 0;
    while (s < bytes.size() && (bytes[s] == ' ' || bytes[s] == '\t' || bytes[s] == '\r' || bytes[s] == '\n')) ++s;
    if (bytes.substr(s, 5) == "<?xml") {
      const std::size_t end = bytes.find("?>", s);
      // A declaration without its closing "?>" gives an empty string here and so counts as not
      // naming UTF-8.
      const std::string decl = kal::UpperCase(bytes.substr(s, end == std::string_view::npos ? 0 : end - s));
      declaredUtf8 = decl.find("ENCODING=\"UTF-8\"") != std::string::npos ||
                     decl.find("ENCODING='UTF-8'") != std::string::npos ||
                     decl.find("ENCODING=\"UTF8\"") != std::string::npos;
    }
  }
  const std::string text = (bom || declaredUtf8) && codec::IsValidUtf8(bytes)
                               ? std::string(bytes)
                               : codec::DecodeSingleByte(bytes, CodePageOf(options));
  // The parser keeps a view of text, so text has to stay alive and unchanged while the parser is
  // in use.
  XmlParser parser(text, source);
  const Element root = parser.parseDocument();
  if (!kal::SameText(root.name, "DATAPACKET"))
    parser.fail("the document element is <" + root.name + ">, not <DATAPACKET>");
  const Element* meta = root.child("METADATA");
  const Element* fields = meta ? meta->child("FIELDS") : nullptr;
  // Past this check meta is not null either, since fields could not have been found without it.
  // The PARAMS lookup below relies on that.
  if (!fields) parser.fail("no METADATA/FIELDS element");

  Dataset data(source.empty() ? std::string() : std::string(source));
  std::vector<XmlColumn> cols;
  for (const Element& f : fields->children) {
    if (!kal::SameText(f.name, "FIELD")) continue;
    XmlColumn c;
    const std::string pos = "FIELD " + std::to_string(cols.size() + 1);
    const std::string* attrname = f.attr("attrname");
    const std::string* fieldname = f.attr("fieldname");
    const std::string* fieldtype = f.attr("fieldtype");
    if (!attrname || NameText(*attrname).empty()) parser.fail(pos + " has no attrname");
    c.attrName = *attrname;
    // The writer adds fieldname when the real name differs from the attribute name, so it is
    // preferred; attrname serves when fieldname is missing or empty.
    c.def.name = NameText(fieldname && !NameText(*fieldname).empty() ? *fieldname : *attrname);
    if (!fieldtype) parser.fail("field " + c.def.name + " has no fieldtype");
    std::optional<FieldType> type;
    for (const auto& t : kXmlTypes)
      if (kal::SameText(t.name, *fieldtype)) type = t.type;
    // Tested before the unknown type error so that a nested table gets its own message.
    if (kal::SameText(*fieldtype, "nested"))
      parser.fail("field " + c.def.name + " is a nested table, which is not supported");
    if (!type) parser.fail("field " + c.def.name + " has an unknown fieldtype '" + *fieldtype + "'");
    const auto flag = [&](const char* n) {
      const std::string* v = f.attr(n);
      return v && kal::SameText(*v, "true");
    };
    c.def.readOnly = flag("readonly");
    c.def.required = flag("required");
    c.def.hidden = flag("hidden");
    if (const std::string* st = f.attr("SUBTYPE")) c.def.subType = NameText(*st);
    std::int64_t width = 0, decimals = 0;
    if (const std::string* w = f.attr("WIDTH"); w && !parseNumber(std::string_view(*w), width))
      parser.fail("field " + c.def.name + " has a bad WIDTH '" + *w + "'");
    if (const std::string* d = f.attr("DECIMALS"); d && !parseNumber(std::string_view(*d), decimals))
      parser.fail("field " + c.def.name + " has a bad DECIMALS '" + *d + "'");
    // Keeps the later conversions to int from losing bits.
    if (width < 0 || width > 0x7FFFFFFF || decimals < 0 || decimals > 0xFFFF)
      parser.fail("field " + c.def.name + " has a bad WIDTH or DECIMALS");
    c.def.type = *type;
    // SUBTYPE refines the base type, undoing the sharing of names in xmlTypeName.
    if (*type == FieldType::Integer && kal::SameText(c.def.subType, "Autoinc")) c.def.type = FieldType::AutoInc;
    if (*type == FieldType::Float && kal::SameText(c.def.subType, "Money")) c.def.type = FieldType::Currency;
    if (*type == FieldType::Blob && (kal::SameText(c.def.subType, "Text") || kal::SameText(c.def.subType, "WideText")))
      c.def.type = FieldType::Memo;
    if (c.def.type == FieldType::String) c.def.size = static_cast<int>(width);
    // WIDTH counts bytes for wide strings, so 40 means 20 characters, the reverse of what
    // DeriveFieldInfo writes.
    if (c.def.type == FieldType::WideString) c.def.size = static_cast<int>(width / 2);
    if (c.def.type == FieldType::BCD || c.def.type == FieldType::FMTBcd) {
      c.def.precision = static_cast<int>(width);
      c.def.size = static_cast<int>(decimals);
      c.scaleFromValues = !f.attr("DECIMALS");
    }
    cols.push_back(std::move(c));
  }

  // Used for resolving rows and then dropped; it is not added to the dataset's parameters.
  std::vector<std::uint32_t> changeLog;
  if (const Element* params = meta->child("PARAMS")) {
    // Parameters with names other than the ones tested here are ignored. The accepted ones are
    // stored in their binary encoding, which WriteXmlPacket decodes again.
    for (const auto& [name, value] : params->attrs) {
      if (kal::SameText(name, "CHANGE_LOG")) {
        for (std::int64_t v : parseIntList(value, parser, name)) changeLog.push_back(static_cast<std::uint32_t>(v));
      } else if (kal::SameText(name, "LCID") || kal::SameText(name, "AUTOINCVALUE")) {
        std::int32_t v = 0;
        if (!parseNumber(std::string_view(value), v)) parser.fail("parameter " + name + " is not a number");
        data.PacketParams().push_back(Int32Param(name, v));
      } else if (kal::SameText(name, "DEFAULT_ORDER") || kal::SameText(name, "PRIMARY_KEY") ||
                 kal::SameText(name, "UNIQUE_KEY")) {
        std::vector<std::uint16_t> fieldsOf;
        for (std::int64_t v : parseIntList(value, parser, name)) fieldsOf.push_back(static_cast<std::uint16_t>(v));
        data.PacketParams().push_back(UInt16ArrayParam(name, fieldsOf));
      }
    }
  }

  // Each row's attributes are matched to the fields through one table, so a
  // row costs its attributes, not its attributes times the fields.
  std::unordered_map<std::string_view, std::size_t> columnOf;
  // The keys are views into cols, so cols must not grow or have its attrName strings changed from
  // here on. When two fields share an attrname, emplace keeps the first. Lookups are exact,
  // without SameText.
  for (std::size_t k = 0; k < cols.size(); ++k) columnOf.emplace(cols[k].attrName, k);

  std::vector<RawRow> rows;
  if (const Element* rowData = root.child("ROWDATA")) {
    for (const Element& r : rowData->children) {
      if (!kal::SameText(r.name, "ROW")) continue;
      RawRow raw;
      const std::size_t index = rows.size();
      // A row without RowState keeps status 0 and is visible.
      if (const std::string* st = r.attr("RowState")) {
        unsigned v = 0;
        if (!parseNumber(std::string_view(*st), v) || v > 255)
          parser.fail("row " + std::to_string(index + 1) + " has a bad RowState '" + *st + "'");
        raw.status = static_cast<std::uint8_t>(v);
      }
      raw.values.resize(cols.size());
      raw.notChanged.assign(cols.size(), false);
      std::vector<const std::string*> given(cols.size(), nullptr);
      for (const auto& a : r.attrs) {
        const auto it = columnOf.find(a.first);
        if (it != columnOf.end() && !given[it->second]) given[it->second] = &a.second;  // the first one counts
      }
      for (std::size_t k = 0; k < cols.size(); ++k) {
        const std::string* v = given[k];
        // A missing attribute means NULL in an ordinary row, but an unchanged field in a modified
        // one. ResolveRows fills the latter from the row's original.
        if (v) {
          raw.values[k] = parseValue(*v, cols[k], parser, index);
          if (cols[k].scaleFromValues) {
            // "12.345" has its point at index 2 and 6 characters, so 6 - 2 - 1 gives 3 decimals.
            // The column keeps the largest count found, capped at 32; values with an exponent are
            // left out. Hidden rows count too.
            const std::size_t dot = v->find('.');
            const std::size_t exp = v->find_first_of("eE");
            if (exp == std::string::npos && dot != std::string::npos)
              cols[k].def.size =
                  std::max(cols[k].def.size, static_cast<int>(std::min<std::size_t>(v->size() - dot - 1, 32)));
          }
        } else if (raw.status & kRowModified) raw.notChanged[k] = true;  // a modified row lists what changed
      }
      rows.push_back(std::move(raw));
    }
  }
  auto visible = ResolveRows(std::move(rows), changeLog);
  for (std::size_t k = 0; k < cols.size(); ++k) {
    FieldDef& def = cols[k].def;
    // A string field without a usable WIDTH gets the length of its longest visible value, counted
    // by Utf8Length and at least 1. This has to wait for ResolveRows, since copied values count as
    // well.
    if (IsStringType(def.type) && def.size <= 0) {
      std::size_t longest = 1;
      for (const auto& row : visible)
        if (row[k].IsString()) longest = std::max(longest, kal::Utf8Length(row[k].GetString()));
      def.size = static_cast<int>(longest);
    }
    // The name and type given to Add are placeholders that the assignment overwrites at once.
    data.GetFieldDefs().Add("", FieldType::String) = def;
  }
  try {
    data.CreateDataSet();
  } catch (const EDatabaseError& e) {
    // Rethrown as a packet error, so callers see the source name and one kind of exception for a
    // bad definition.
    Fail(source, std::string("XML packet: bad field definitions: ") + e.what());
  }
  for (auto& values : visible) data.AppendRow(std::move(values));
  // Puts the cursor on the first row after the appends.
  data.First();
  return data;
}

// Builds the whole packet as UTF-8 and converts it once at the end if a code page is wanted.
// Column information comes from the definitions by way of DeriveFieldInfo and not from stored
// packet information.
std::string WriteXmlPacket(const Dataset& data, bool utf8, const PacketOptions& options) {
  if (!data.Active()) throw EPacketError((data.Name().empty() ? "dataset" : data.Name()) + ": the dataset is closed");
  const kal::CodePage cp = CodePageOf(options);
  const FieldDefs& defs = data.GetFieldDefs();
  std::string out = utf8 ? "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                         : "<?xml version=\"1.0\" standalone=\"yes\"?>";
  out += "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
  std::vector<std::string> attrNames;
  for (const FieldDef& def : defs) {
    // Each field needs an attribute of its own, and RowState is the row's.
    std::string attr = attrNameOf(def.name);
    const auto taken = [&](const std::string& a) {
      if (a == "RowState") return true;
      for (const auto& n : attrNames)
        if (n == a) return true;
      return false;
    };
    // Fields "A B" and "A_B" both map to A_B; the first keeps it and the second becomes A_B_2. A
    // field called RowState becomes RowState_2. The original name then goes into fieldname.
    for (int k = 2; taken(attr); ++k) attr = attrNameOf(def.name) + "_" + std::to_string(k);
    attrNames.push_back(attr);
    out += "<FIELD";
    if (attr != def.name) {
      out += " fieldname=\"";
      putEscaped(out, def.name, false);
      out += "\"";
    }
    // attr needs no escaping, as attrNameOf and the suffix produce only ASCII letters, digits,
    // '_', '-' and '.'.
    out += " attrname=\"" + attr + "\" fieldtype=\"" + std::string(xmlTypeName(def.type)) + "\"";
    if (def.readOnly || def.type == FieldType::AutoInc) out += " readonly=\"true\"";
    if (def.required) out += " required=\"true\"";
    if (def.hidden) out += " hidden=\"true\"";
    // The parameters the XML reader knows, derived from the definition, so
    // that what is written reads back to the same definition.
    for (const PacketParam& p : DeriveFieldInfo(def, cp).params) {
      // The name is already carried by attrname or fieldname.
      if (kal::SameText(p.name, "FIELDNAME")) continue;
      out += " " + p.name + "=\"";
      putEscaped(out, paramText(p, cp), false);
      out += "\"";
    }
    out += "/>";
  }
  out += "</FIELDS><PARAMS";
  for (const PacketParam& p : data.PacketParams()) {
    std::string text;
    if (kal::SameText(p.name, "LCID") || kal::SameText(p.name, "AUTOINCVALUE")) {
      const auto v = IntParamValue(p);
      // The reader parses these as signed 32-bit numbers and would reject the packet for a larger
      // one, so such a value is left out.
      if (!v || *v < INT32_MIN || *v > INT32_MAX) continue;
      text = std::to_string(*v);
    } else if (kal::SameText(p.name, "DEFAULT_ORDER") || kal::SameText(p.name, "PRIMARY_KEY") ||
               kal::SameText(p.name, "UNIQUE_KEY")) {
      if (!(p.typeWord & kTypeArray)) continue;
      bool fits = true;
      for (std::uint32_t v : ArrayParamValues(p)) {
        // The reader stores these lists as 16-bit numbers. One larger entry drops the whole
        // parameter, since a partial key or order would mean something else.
        fits = fits && v <= 0xFFFF;
        text += (text.empty() ? "" : " ") + std::to_string(v);
      }
      if (!fits) continue;
    } else {
      continue;  // the change log, the delta mark and parameters the XML form does not carry
    }
    out += " " + kal::UpperCase(p.name) + "=\"" + text + "\"";
  }
  out += "/></METADATA><ROWDATA>";
  for (int row = 0; row < data.RecordCount(); ++row) {
    const std::vector<Value>& values = data.RowValues(row);
    out += "<ROW";
    for (std::size_t k = 0; k < values.size(); ++k) {
      // Leaving the attribute out is how NULL is written. These rows carry no RowState, so the
      // reader takes the gap as NULL and not as unchanged.
      if (values[k].IsNull()) continue;
      const FieldDef& def = defs[static_cast<int>(k)];
      out += " " + attrNames[k] + "=\"";
      // Wide strings go out in pure ASCII, so characters missing from the code page survive the
      // conversion at the end.
      putEscaped(out, valueText(values[k], def), def.type == FieldType::WideString);
      out += "\"";
    }
    out += "/>";
  }
  out += "</ROWDATA></DATAPACKET>";
  return utf8 ? out : codec::EncodeSingleByte(out, cp);
}

}  // namespace ds
