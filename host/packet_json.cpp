/*
 * Turns a dataset into JSON for the command line. PacketJson writes the field definitions first,
 * then walks the rows through RowValues in the dataset's current order, and valueJson turns each
 * cell into a JSON value. The kind of value held picks the JSON type, while the declared field
 * type settles only how dates, times and blobs are written. The ordered JSON type keeps keys as
 * inserted, so columns stay in field order.
 */
#include "host/packet_json.h"

#include <cmath>
#include <cstdio>

#include "dataset/codec_text.h"

namespace host {

namespace {

using json = nlohmann::ordered_json;

std::string isoDate(kal::TDateTime d) {
  const kal::DateParts p = kal::DecodeDateTime(d);
  char b[16];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", p.year, p.month, p.day);
  return b;
}

std::string isoTime(kal::TDateTime d) {
  const kal::DateParts p = kal::DecodeDateTime(d);
  char b[24];
  // Milliseconds appear only when not zero: 500 gives "10:30:05.500", 0 gives "10:30:05".
  if (p.msec) std::snprintf(b, sizeof b, "%02d:%02d:%02d.%03d", p.hour, p.minute, p.second, p.msec);
  else std::snprintf(b, sizeof b, "%02d:%02d:%02d", p.hour, p.minute, p.second);
  return b;
}

json valueJson(const ds::Value& v, ds::FieldType t) {
  if (v.IsNull()) return nullptr;
  if (v.IsBool()) return v.GetBool();
  if (v.IsInt()) return v.GetInt();
  // JSON has no infinity or NaN, so such a number becomes null.
  if (v.IsDouble()) return std::isfinite(v.GetDouble()) ? json(v.GetDouble()) : json(nullptr);
  if (v.IsDateTime()) {
    if (t == ds::FieldType::Date) return isoDate(v.GetDateTime());
    if (t == ds::FieldType::Time) return isoTime(v.GetDateTime());
    return IsoDateTime(v.GetDateTime());
  }
  // A blob's bytes need not be UTF-8, which JSON text must be; a memo is written as plain text.
  if (t == ds::FieldType::Blob) return ds::codec::EncodeBase64(v.GetString());
  return v.GetString();
}

}  // namespace

std::string IsoDateTime(kal::TDateTime d) { return isoDate(d) + "T" + isoTime(d); }

json PacketJson(const ds::Dataset& d) {
  json out;
  out["fields"] = json::array();
  for (const ds::FieldDef& def : d.GetFieldDefs()) {
    json f;
    f["name"] = def.name;
    f["type"] = std::string(ds::FieldTypeName(def.type));
    f["size"] = def.size;
    if (def.type == ds::FieldType::BCD || def.type == ds::FieldType::FMTBcd) f["precision"] = def.precision;
    if (def.required) f["required"] = true;
    out["fields"].push_back(std::move(f));
  }
  out["rows"] = json::array();
  for (int r = 0; r < d.RecordCount(); ++r) {
    json row = json::object();
    const auto& values = d.RowValues(r);
    for (int k = 0; k < d.FieldCount(); ++k)
      row[d.GetFieldDefs()[k].name] = valueJson(values[static_cast<std::size_t>(k)], d.GetFieldDefs()[k].type);
    out["rows"].push_back(std::move(row));
  }
  return out;
}

}  // namespace host
