// Data packets and service values as JSON for the command line: the form of
// `menufiscal cds dump`:
//   {"fields":[{"name":..,"type":..,"size":..}],"rows":[{"FIELD":value,...}]}
// with dates and times in ISO 8601 ("2024-01-16T10:30:05", a date field
// "2024-01-16", a time field "10:30:05"), NULL as null and blobs in Base64.
#pragma once

#include <nlohmann/json.hpp>

#include "dataset/dataset.h"
#include "kal/datetime.h"

namespace host {

nlohmann::ordered_json PacketJson(const ds::Dataset& d);
// A date-time as "yyyy-mm-ddThh:mm:ss" (".mmm" when it has milliseconds).
std::string IsoDateTime(kal::TDateTime d);

}  // namespace host
