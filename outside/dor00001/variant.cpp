/*
 * Creates arrays of null values and converts single values to text or flags by testing the kind
 * held; VarToBool falls back on VarToStr for kinds it does not test itself.
 */
#include "dor00001/variant.h"

#include <stdexcept>

#include "kal/rtl.h"
#include "kal/text.h"

namespace dor00001 {

VariantArray VarArrayCreate(int low, int high) {
  if (high < low) return {};
  // The lower bound is not kept: bounds 1 to 3 give indices 0 to 2.
  return VariantArray(static_cast<std::size_t>(high - low + 1));
}

bool VarIsEmpty(const Variant& v) { return v.IsNull(); }

std::string VarToStr(const Variant& v) {
  if (v.IsNull()) return {};
  if (v.IsString()) return v.GetString();
  if (v.IsBool()) return v.GetBool() ? "True" : "False";
  if (v.IsInt()) return std::to_string(v.GetInt());
  if (v.IsDouble()) return kal::FloatToStr(v.GetDouble());
  return kal::DateTimeToStr(v.GetDateTime());
}

bool VarToBool(const Variant& v) {
  if (v.IsBool()) return v.GetBool();
  if (v.IsInt()) return v.GetInt() != 0;
  // Null becomes empty text here, matches neither list and so throws.
  const std::string u = kal::UpperCase(kal::Trim(VarToStr(v)));
  if (u == "S" || u == "TRUE" || u == "1" || u == "T") return true;
  if (u == "N" || u == "FALSE" || u == "0" || u == "F") return false;
  throw std::invalid_argument("\"" + VarToStr(v) + "\" is not a yes/no value");
}

}  // namespace dor00001
