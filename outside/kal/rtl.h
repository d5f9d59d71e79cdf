// The class library's number and date conversions that the module relies on,
// with the station's separators. These stand where the runtime library of the
// host's platform stood: the dataset, the generators and the form all share them.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "kal/datetime.h"

namespace kal {

struct FormatSettings {
  char decimalSeparator = ',';
  char thousandSeparator = '.';
  char dateSeparator = '/';
  char timeSeparator = ':';
  std::string currencyString = "R$";
};

// The station's settings (the settings reader fills them at start-up).
FormatSettings& formatSettings();

// FormatFloat for the patterns of the legal files and reports: '0' a digit
// always written, '#' a digit written when significant, one '.' for the
// decimal separator, ',' anywhere in the integer part for thousands groups.
// The value is first taken to 15 significant digits, as the class library
// does, and then rounded half away from zero on that decimal form: 2.675 is
// 2.67499999999999982 as a double, 2.67500000000000 in 15 digits, and gives
// "2,68" with "0.00". A result that rounds to zero carries no minus sign.
// Throws std::invalid_argument for a pattern outside that subset.
std::string FormatFloat(std::string_view pattern, double value);
std::string FormatFloat(std::string_view pattern, double value, const FormatSettings& fs);

// The currency format with two decimals: "R$ 1.234,56", "-R$ 0,50".
std::string FormatCurrency(double value);

// The shortest text of a float: up to 15 significant digits, trailing zeros
// dropped, scientific ("1E20", "1,5E-5") above 15 integer digits or below 0.0001.
std::string FloatToStr(double value);
std::string FloatToStr(double value, const FormatSettings& fs);

// Tokens: yyyy yy mm m dd d hh h nn n ss s zzz, '/' and ':' as the station's
// separators, text in quotes copied; any other character is copied.
std::string FormatDateTime(std::string_view pattern, TDateTime value);

// The station's date-time text: "dd/mm/yyyy hh:nn:ss", the date alone at midnight.
std::string DateTimeToStr(TDateTime value);
std::string DateToStr(TDateTime value);
std::string TimeToStr(TDateTime value);

// Text to date in the station's short date format: day/month/year, leading
// zeros optional, a two-digit year inside the fifty-year window around today.
// Blanks around the text are ignored. "31/02/2024" is not a date.
std::optional<TDateTime> TryStrToDate(std::string_view text);
// The same with an optional time "hh:nn[:ss]" after a blank.
std::optional<TDateTime> TryStrToDateTime(std::string_view text);
// Throw EConvertError naming the text.
TDateTime StrToDate(std::string_view text);
TDateTime StrToDateTime(std::string_view text);

// Text to integer: blanks before the number, an optional sign, decimal digits
// (or '$' / "0x" and hexadecimal digits), nothing after; inside 32 or 64 bits.
std::optional<std::int32_t> TryStrToInt(std::string_view text);
std::optional<std::int64_t> TryStrToInt64(std::string_view text);
std::int32_t StrToInt(std::string_view text);
std::int64_t StrToInt64(std::string_view text);

// Text to float with the station's decimal separator (no thousands groups).
std::optional<double> TryStrToFloat(std::string_view text);
double StrToFloat(std::string_view text);

// The class library's conversion error: "'<text>' is not a valid date" and the like.
struct EConvertError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace kal
