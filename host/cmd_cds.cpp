// menufiscal cds dump | convert | from-json: data packets for integrators,
// so that station files can be read, converted and prepared by hand.
#include <iostream>
#include <memory>

#include <nlohmann/json.hpp>

#include "dataset/codec_text.h"
#include "dataset/packet.h"
#include "host/commands.h"
#include "host/packet_json.h"
#include "kal/datetime.h"
#include "kal/files.h"
#include "kal/text.h"

namespace host {

namespace {

using json = nlohmann::ordered_json;

// ---- ISO 8601, as host::PacketJson writes it ----

// "HH:MM[:SS[.mmm]]" as milliseconds.
std::optional<int> parseIsoTime(std::string_view s) {
  // Seconds and milliseconds start at zero, so "08:30" reads as 08:30:00.000. The parser walks
  // left to right and each optional part must be complete: "08:30:15.250" gives ((8 * 60 + 30) *
  // 60 + 15) * 1000 + 250 = 30615250.
  int h, m, sec = 0, ms = 0;
  if (!kal::LeDigitos(s, 0, 2, h) || s.size() < 5 || s[2] != ':' || !kal::LeDigitos(s, 3, 2, m)) return std::nullopt;
  std::size_t at = 5;
  if (at < s.size()) {
    if (s[at] != ':' || !kal::LeDigitos(s, at + 1, 2, sec)) return std::nullopt;
    at += 3;
    if (at < s.size()) {
      // A fraction must have three digits and end the text, so "12:00:00.5" is refused instead of
      // being read as 5 ms.
      if (s[at] != '.' || !kal::LeDigitos(s, at + 1, 3, ms) || at + 4 != s.size()) return std::nullopt;
      at += 4;
    }
  }
  // Hour 24 and second 60 are refused, which keeps the result below 86400000, within one day.
  if (at != s.size() || h > 23 || m > 59 || sec > 59) return std::nullopt;
  return ((h * 60 + m) * 60 + sec) * 1000 + ms;
}

// "YYYY-MM-DD" with an optional "THH:MM[:SS[.mmm]]" (or a blank for the T).
std::optional<kal::TDateTime> parseIsoDateTime(std::string_view s) {
  int y, mo, d;
  // The length is tested before s[4] and s[7] are read; keep that order, since a string_view does
  // not check its index.
  if (!kal::LeDigitos(s, 0, 4, y) || s.size() < 10 || s[4] != '-' || !kal::LeDigitos(s, 5, 2, mo) || s[7] != '-' ||
      !kal::LeDigitos(s, 8, 2, d))
    return std::nullopt;
  const auto day = kal::TryEncodeDate(y, mo, d);
  if (!day) return std::nullopt;
  if (s.size() == 10) return day;
  // The text is longer than ten characters here, so s[10] exists. With nothing after the
  // separator, substr(11) is an empty view, which parseIsoTime refuses: "2024-05-01T" is no
  // date-time.
  if (s[10] != 'T' && s[10] != ' ') return std::nullopt;
  const auto ms = parseIsoTime(s.substr(11));
  if (!ms) return std::nullopt;
  return kal::FromDayNumberAndMSecs(kal::DateToDayNumber(*day), *ms);
}

// ---- packets from JSON ----

[[noreturn]] void jsonError(const std::string& source, const std::string& what) {
  throw std::runtime_error(source + ": " + what);
}

// Turns the codec's empty result into an error that names the source and the field, so callers get
// usable bytes or an exception.
std::string decodeBase64(const std::string& text, const std::string& where, const std::string& source) {
  std::optional<std::string> bytes = ds::codec::DecodeBase64(text);
  if (!bytes) jsonError(source, where + ": not Base64");
  return std::move(*bytes);
}

// Null is settled first, for whatever type the field has. Each other case demands the matching
// JSON type and does not coerce: the text "5" is refused for an integer field. The value then goes
// through ds::ConvertValue, which fits it to the field definition.
ds::Value valueFromJson(const json& j, const ds::FieldDef& def, const std::string& where, const std::string& source) {
  using ds::FieldType;
  if (j.is_null()) return ds::Value();
  const FieldType t = def.type;
  // Declared to return a Value only so that the branches can write `return expect(...)`; it always
  // throws.
  const auto expect = [&](const char* what) -> ds::Value { jsonError(source, where + ": expected " + what); };
  ds::Value v;
  if (ds::IsStringType(t) || t == FieldType::Memo) {
    if (!j.is_string()) return expect("a text");
    v = j.get<std::string>();
    // The packet would keep only the field's first characters: refused, so
    // that nothing is lost on the way.
    const std::size_t length = kal::Utf8Length(j.get_ref<const std::string&>());
    // The limit counts characters, not UTF-8 bytes: "São" is 3 characters in 4 bytes and fits a
    // field of size 3. Memo fields and fields of size 0 have no limit here.
    if (ds::IsStringType(t) && def.size > 0 && length > static_cast<std::size_t>(def.size))
      jsonError(source, where + ": a text of " + std::to_string(length) + " characters is longer than the field (" +
                            std::to_string(def.size) + ")");
  } else if (t == FieldType::Blob) {
    if (!j.is_string()) return expect("Base64 text");
    v = decodeBase64(j.get<std::string>(), where, source);
  } else if (ds::IsIntegerType(t)) {
    if (!j.is_number_integer()) return expect("an integer");
    v = j.is_number_unsigned() ? static_cast<std::int64_t>(j.get<std::uint64_t>()) : j.get<std::int64_t>();
  } else if (ds::IsFloatType(t)) {
    // Whole numbers pass too: 5 in a float field becomes 5.0.
    if (!j.is_number()) return expect("a number");
    v = j.get<double>();
  } else if (t == FieldType::Boolean) {
    if (!j.is_boolean()) return expect("true or false");
    v = j.get<bool>();
  } else if (t == FieldType::Time) {
    if (!j.is_string()) return expect("a time \"HH:MM:SS\"");
    const auto ms = parseIsoTime(j.get<std::string>());
    if (!ms) return expect("a time \"HH:MM:SS\"");
    // Times of day share one fixed day number, so two of them differ only in their milliseconds.
    v = kal::FromDayNumberAndMSecs(693594, *ms);
  } else {
    if (!j.is_string()) return expect("a date \"YYYY-MM-DD\" or date-time \"YYYY-MM-DDTHH:MM:SS\"");
    const auto d = parseIsoDateTime(j.get<std::string>());
    if (!d) return expect("a date \"YYYY-MM-DD\" or date-time \"YYYY-MM-DDTHH:MM:SS\"");
    v = *d;
  }
  // Conversion failures are thrown again with the source, row and field in front, so that the user
  // can find the value in a long file.
  try {
    return ds::ConvertValue(v, def);
  } catch (const std::exception& e) {
    jsonError(source, where + ": " + e.what());
  }
}

// Works in a fixed order: the field definitions, then CreateDataSet, then the rows, which look
// their fields up in the created dataset. The first error throws, so no partly filled dataset is
// returned.
ds::Dataset datasetFromJson(const json& j, const std::string& source) {
  // contains must come before j["fields"], because operator[] on a const object needs the key to
  // exist. "rows" is optional and is looked at further down.
  if (!j.is_object() || !j.contains("fields") || !j["fields"].is_array())
    jsonError(source, "expected an object with \"fields\" and \"rows\"");
  ds::Dataset d;
  int n = 0;
  for (const json& f : j["fields"]) {
    ++n;
    const std::string where = "field " + std::to_string(n);
    if (!f.is_object() || !f.contains("name") || !f["name"].is_string() || !f.contains("type") ||
        !f["type"].is_string())
      jsonError(source, where + ": expected {\"name\": ..., \"type\": ..., \"size\": ...}");
    ds::FieldType type;
    try {
      type = ds::ParseFieldType(f["type"].get<std::string>());
    } catch (const std::exception& e) {
      jsonError(source, where + ": " + e.what());
    }
    int size = 0;
    if (f.contains("size")) {
      // The range is tested on 64 bits, before the value is narrowed to int.
      if (!f["size"].is_number_integer() || f["size"].get<std::int64_t>() < 0 || f["size"].get<std::int64_t>() > 65535)
        jsonError(source, where + ": size must be an integer from 0 to 65535");
      size = f["size"].get<int>();
    }
    ds::FieldDef& def = d.GetFieldDefs().Add(f["name"].get<std::string>(), type, size);
    // Unlike "size", a "precision" or "required" of the wrong JSON type is ignored, and the
    // definition keeps its default.
    if (f.contains("precision") && f["precision"].is_number_integer()) def.precision = f["precision"].get<int>();
    if (f.contains("required") && f["required"].is_boolean()) def.required = f["required"].get<bool>();
  }
  try {
    d.CreateDataSet();
  } catch (const std::exception& e) {
    jsonError(source, e.what());
  }
  if (!j.contains("rows")) return d;
  if (!j["rows"].is_array()) jsonError(source, "\"rows\" must be an array");
  int r = 0;
  for (const json& row : j["rows"]) {
    ++r;
    if (!row.is_object()) jsonError(source, "row " + std::to_string(r) + ": expected an object");
    // One slot per field, each starting as an empty Value. A field the row leaves out therefore
    // ends like one given as null.
    std::vector<ds::Value> values(static_cast<std::size_t>(d.FieldCount()));
    for (const auto& [key, value] : row.items()) {
      const ds::Field* f = d.FindField(key);
      if (!f) jsonError(source, "row " + std::to_string(r) + ": no field '" + key + "'");
      // Stored by the field's index, so the order of the keys in a JSON row does not matter.
      values[static_cast<std::size_t>(f->Index())] =
          valueFromJson(value, f->Def(), "row " + std::to_string(r) + ", field " + f->FieldName(), source);
    }
    d.AppendRow(std::move(values));
  }
  d.First();
  return d;
}

// Any name other than the first two means UTF-8 XML. The commands let only names of kFormats
// through, so a format added there needs its own case here.
ds::PacketFormat parseFormat(const std::string& to) {
  if (to == "binary") return ds::PacketFormat::Binary;
  if (to == "xml") return ds::PacketFormat::Xml;
  return ds::PacketFormat::XmlUtf8;
}

const std::vector<std::string> kFormats = {"binary", "xml", "xml-utf8"};

}  // namespace

// CLI11 runs the callbacks while parsing, after this function has returned. The option variables
// are therefore shared pointers that the lambdas hold by copy; references to locals would dangle.
void addCdsCommands(CLI::App& app) {
  auto* cds = app.add_subcommand("cds", "Data packets (.cds station files): dump, convert, build from JSON");
  cds->require_subcommand(1);

  auto file = std::make_shared<std::string>();
  auto* dump = cds->add_subcommand("dump", "Print a packet (binary or XML) as JSON: fields and rows");
  dump->add_option("FILE", *file, "the packet file (found without regard to letter case)")->required();
  dump->callback([file] { std::cout << PacketJson(ds::LoadPacketFile(*file)).dump(2) << "\n"; });

  auto in = std::make_shared<std::string>();
  auto out = std::make_shared<std::string>();
  auto to = std::make_shared<std::string>();
  auto* convert = cds->add_subcommand("convert", "Write a packet in the other form (the output replaced whole)");
  convert->add_option("IN", *in, "the packet to read")->required();
  convert->add_option("OUT", *out, "the packet to write")->required();
  convert->add_option("--to", *to, "binary, xml (code page, as the class library writes it) or xml-utf8")
      ->required()
      ->check(CLI::IsMember(kFormats));
  convert->callback([in, out, to] {
    // Loading comes first, so an unreadable input throws before the output is touched.
    const ds::Dataset d = ds::LoadPacketFile(*in);
    ds::SavePacketFile(d, *out, parseFormat(*to));
    std::cout << *out << ": " << d.RecordCount() << " rows written (" << *to << ")\n";
  });

  auto jsonFile = std::make_shared<std::string>();
  auto jsonOut = std::make_shared<std::string>();
  auto jsonTo = std::make_shared<std::string>("binary");
  auto* fromJson = cds->add_subcommand("from-json", "Build a packet from the dump's JSON form");
  fromJson->add_option("JSON", *jsonFile, "the JSON file (\"-\" for standard input)")->required();
  fromJson->add_option("OUT", *jsonOut, "the packet to write")->required();
  fromJson->add_option("--to", *jsonTo, "binary (default), xml or xml-utf8")->check(CLI::IsMember(kFormats));
  fromJson->callback([jsonFile, jsonOut, jsonTo] {
    json j;
    try {
      // Only syntax errors are caught and given the file name; a failure to read the file passes
      // on with its own message.
      j = *jsonFile == "-" ? json::parse(std::cin) : json::parse(kal::ReadFileBytes(*jsonFile));
    } catch (const json::parse_error& e) {
      throw std::runtime_error(*jsonFile + ": not JSON: " + e.what());
    }
    // The whole JSON is checked and built in memory before anything is saved, so refused input
    // leaves an existing output file as it was.
    const ds::Dataset d = datasetFromJson(j, *jsonFile);
    ds::SavePacketFile(d, *jsonOut, parseFormat(*jsonTo));
    std::cout << *jsonOut << ": " << d.RecordCount() << " rows written (" << *jsonTo << ")\n";
  });
}

}  // namespace host
