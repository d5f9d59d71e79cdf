// The variant values the printer package takes in its parameter arrays: the
// form builds an array of texts and flags, and the package answers through a
// state array of ten elements (bounds 0 to 9) created empty before the call.
// A value is the dataset's null-aware Value, so one kind of value goes from
// the station files and queries to the printer.
#pragma once

#include <string>
#include <vector>

#include "dataset/dataset.h"

namespace dor00001 {

using Variant = ds::Value;
using VariantArray = std::vector<ds::Value>;

// The class library's VarArrayCreate([low, high]) of unassigned values.
VariantArray VarArrayCreate(int low, int high);

bool VarIsEmpty(const Variant& v);
// The value as text: empty for unassigned, "True"/"False" for a flag,
// numbers in the station's shortest form, date-times as the station writes them.
std::string VarToStr(const Variant& v);
// A flag, an integer (0 is false), or a text "S"/"N", "True"/"False",
// "1"/"0". Throws std::invalid_argument naming the value otherwise.
bool VarToBool(const Variant& v);

}  // namespace dor00001
