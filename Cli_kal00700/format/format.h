// The formatting helpers of the fixed-width legal files. The number and date
// conversions themselves (FormatFloat, FormatDateTime, StrToDate ...) are the
// runtime's, in kal/rtl.h; these are the module's own rules on top of them.
#pragma once

#include <string>
#include <string_view>

#include "kal/rtl.h"

namespace cli {

// The digits-only form of a formatted amount: without its first comma, else
// without its first full stop, else followed by "00". Only one character is
// ever deleted; "1.234,56" gives "1.23456".
std::string RetiraVirgula(std::string_view s);

// The document number without its full stops, slashes and hyphens; every
// other character, blanks included, stays in its order.
std::string FormataCNPJ(std::string_view s);

// Amount digits of the legal files: the value with "#.00" (two decimals, the
// station's separator), the separator removed, zero-filled to width:
// 12.5 gives "1250", 0 gives "00" before the fill.
std::string ValorDigitos(double value, int width);
// The same for quantities, with "#.000".
std::string QuantidadeDigitos(double value, int width);

// A CPF or CNPJ as typed, cleaned: only its letters and digits, in their
// order ("100.907.512-80" gives "10090751280"; a CNPJ may hold letters since
// July 2026, "12.ABC.345/01DE-35" gives "12ABC34501DE35"). Blanks and every
// other character go; nothing is checked here.
std::string SoDigitosELetras(std::string_view s);

}  // namespace cli
