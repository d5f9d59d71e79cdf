/*
 * Turns numbers and dates into text and back, with separators taken from one process-wide
 * FormatSettings unless a number formatter is handed its own. A double is formatted by way of
 * Decimal: toDecimal takes at most 15 significant digits, roundTo shortens them, and digitAt reads
 * them by place value. Dates are written by FormatDateTime and read by parseDate and parseTime,
 * which split on the same separators. The Try functions report bad text as an empty optional, and
 * the StrTo functions wrap them and throw EConvertError instead.
 */
#include "kal/rtl.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "kal/text.h"

namespace kal {

// Returns the shared object itself, so a change made through the reference affects later
// formatting and parsing across the process.
FormatSettings& formatSettings() {
  static FormatSettings fs;
  return fs;
}

namespace {

// A finite double as decimal digits (no leading or trailing zeros) and the
// position of the decimal point: value = 0.<digits> x 10^exponent. The
// digits live in the object itself: formatting an amount allocates nothing
// but its result.
struct Decimal {
  char buf[40];
  int n = 0;  // 0 for zero
  int exponent = 0;
  bool negative = false;
  // A view into this object's own buffer, which has no terminating zero: it must not outlive the
  // Decimal, and only the first n characters count.
  std::string_view digits() const { return {buf, static_cast<std::size_t>(n)}; }
};

// 1234.5 is printed as 1.2345e+03 and becomes digits "12345" with exponent 4; 0.05 becomes "5"
// with exponent -1. Zero returns early with no digits.
Decimal toDecimal(double v, int precision) {
  Decimal d;
  d.negative = std::signbit(v);
  v = std::fabs(v);
  if (v == 0.0) return d;
  // The correctly rounded scientific form printf's "%.*e" gives
  // (d.ddddde[+-]xx), without printf's machinery.
  // The shortest form that reads back as v is the same digits when it has
  // no more than `precision` of them (it lies nearer v than half a step of
  // that many digits); the costlier rounding runs only when it is longer,
  // and for a subnormal double, whose few bits leave its shortest form
  // farther from v than that.
  char tmp[64];
  auto res = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::scientific);
  int mantissa = 0;
  for (const char* q = tmp; q < res.ptr && *q != 'e'; ++q)
    if (*q != '.') ++mantissa;
  // to_chars counts the digits after the point, hence precision - 1. The sum 0.1 + 0.2 needs 17
  // digits in its shortest form, so it is printed again with 15 and ends as the single digit "3".
  if (mantissa > precision || v < std::numeric_limits<double>::min())
    res = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::scientific, precision - 1);
  const char* p = tmp;
  for (; p < res.ptr && *p != 'e'; ++p)
    if (*p != '.' && d.n < static_cast<int>(sizeof d.buf) - 1) d.buf[d.n++] = *p;
  int e10 = 0;
  if (p < res.ptr) {
    ++p;
    const bool minus = p < res.ptr && *p == '-';
    // from_chars does not accept a plus sign, so the sign is stepped over by hand and applied
    // afterwards.
    if (p < res.ptr && (*p == '-' || *p == '+')) ++p;
    std::from_chars(p, res.ptr, e10);
    if (minus) e10 = -e10;
  }
  // The scientific form has one digit before the point and Decimal has none, so the exponent goes
  // up by one.
  d.exponent = e10 + 1;
  while (d.n > 0 && d.buf[d.n - 1] == '0') --d.n;
  return d;
}

// Rounds d half away from zero to `decimals` places after the point.
void roundTo(Decimal& d, int decimals) {
  // How many stored digits survive. For 1.005 to two places the digits are "1005" and the exponent
  // 1, so three stay and the dropped "5" rounds them up to 1.01. Working on decimal digits is what
  // gives this result, as the binary double lies slightly below 1.005.
  const int keep = d.exponent + decimals;
  // A negative count means the first dropped place is an implied zero left of the stored digits,
  // so the value is below half a unit and becomes zero.
  if (keep < 0 || d.n == 0) {
    d.n = 0;
    return;
  }
  // No stored digit lies beyond the last wanted place, so there is nothing to round.
  if (keep >= d.n) return;
  const bool up = d.buf[keep] >= '5';
  d.n = keep;
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.buf[i] == '9') d.buf[i--] = '0';
    // The carry ran past the first digit. 9.995 to two places turns "999" into "000", then "1000"
    // with exponent 2, which is 10.00. The same branch takes 0.005, where no digit is kept, to
    // 0.01. The extra digit fits because at least one was dropped before.
    if (i < 0) {
      std::memmove(d.buf + 1, d.buf, static_cast<std::size_t>(d.n));
      d.buf[0] = '1';
      ++d.n;
      ++d.exponent;
    } else {
      ++d.buf[i];
    }
  }
  while (d.n > 0 && d.buf[d.n - 1] == '0') --d.n;
  if (d.n == 0) d.exponent = 0;
}

// Digit at position k of the integer-and-fraction expansion (k = 0 is the
// first digit after the point; k < 0 moves left).
char digitAt(const Decimal& d, int posFromPoint) {
  // posFromPoint: 1 = units, 2 = tens ... for integer part; 0, -1 ... for fraction.
  const int idx = d.exponent - posFromPoint;
  // Places outside the stored digits are zeros, which pads both sides. For 123.4 (exponent 3),
  // position 1 reads "3" and position 0 reads "4"; position -1 falls past the end.
  if (idx < 0 || idx >= d.n) return '0';
  return d.buf[idx];
}

void groupThousands(std::string& intPart, char sep) {
  // Works from the right, so an insertion does not shift the places still to be done: 1234567 gets
  // a separator at 4, then at 1. Stopping above 0 keeps "123" from starting with one.
  for (int i = static_cast<int>(intPart.size()) - 3; i > 0; i -= 3) intPart.insert(i, 1, sep);
}

}  // namespace

std::string FormatFloat(std::string_view pattern, double value) {
  return FormatFloat(pattern, value, formatSettings());
}

// Scans the pattern into counts, rounds to its number of decimals, then trims the optional places.
// A "0" forces a digit and a "#" after the point allows one; a "#" before the point changes
// nothing, since the whole integer part is written anyway. The scan comes first, so a bad pattern
// throws even for NAN or INF.
std::string FormatFloat(std::string_view pattern, double value, const FormatSettings& fs) {
  int minInt = 0, decimals = 0, minDec = 0;
  bool thousands = false, point = false;
  for (char c : pattern) {
    if (c == '.') {
      if (point) throw std::invalid_argument("FormatFloat: two decimal points in \"" + std::string(pattern) + "\"");
      point = true;
    } else if (c == ',' && !point) {
      thousands = true;
    } else if (c == '0' || c == '#') {
      if (point) {
        ++decimals;
        // Holds the position of the last "0" after the point, so a "#" standing before it is
        // forced too.
        if (c == '0') minDec = decimals;
      } else if (c == '0') {
        ++minInt;
      }
    } else {
      throw std::invalid_argument("FormatFloat: unsupported pattern \"" + std::string(pattern) + "\"");
    }
  }
  if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : value > 0 ? "INF" : "-INF";

  Decimal d = toDecimal(value, 15);
  roundTo(d, decimals);

  // '#' positions drop leading zeros down to the '0' positions.
  int top = std::max(d.exponent, minInt);
  while (top > minInt && digitAt(d, top) == '0') --top;
  // Drops trailing zeros only down to the forced places: with "0.0#", 2.5 gives one decimal and
  // 2.25 gives two.
  int fracLen = decimals;
  while (fracLen > minDec && digitAt(d, -(fracLen - 1)) == '0') --fracLen;

  std::string r;
  r.reserve(static_cast<std::size_t>(std::max(top, 0)) + static_cast<std::size_t>(fracLen) + 2);
  // A negative value that rounded to zero has no digits left, so -0.001 with "0.00" shows no
  // minus.
  if (d.negative && d.n > 0) r += '-';
  if (thousands) {
    std::string intPart;
    for (int pos = top; pos >= 1; --pos) intPart += digitAt(d, pos);
    groupThousands(intPart, fs.thousandSeparator);
    r += intPart;
  } else {
    for (int pos = top; pos >= 1; --pos) r += digitAt(d, pos);
  }
  if (fracLen > 0) {
    r += fs.decimalSeparator;
    for (int k = 0; k < fracLen; ++k) r += digitAt(d, -k);
  }
  return r;
}

std::string FormatCurrency(double value) {
  const FormatSettings& fs = formatSettings();
  std::string body = FormatFloat("#,##0.00", std::fabs(value), fs);
  // The amount is formatted without its sign, so that the minus can stand before the currency
  // text. Comparing with the text of zero keeps the minus off amounts such as -0.001.
  const bool negative = value < 0 && body != FormatFloat("#,##0.00", 0.0, fs);
  return (negative ? "-" : "") + fs.currencyString + " " + body;
}

std::string FloatToStr(double value) { return FloatToStr(value, formatSettings()); }

std::string FloatToStr(double value, const FormatSettings& fs) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : value > 0 ? "INF" : "-INF";
  const Decimal d = toDecimal(value, 15);
  const std::string_view digits = d.digits();
  if (digits.empty()) return "0";
  std::string r = d.negative ? "-" : "";
  const int n = static_cast<int>(digits.size());
  // 123456789012345 has exponent 15 and stays in plain form, while 1e15 has 16 and gives "1E15".
  // At the small end 0.0001 (exponent -3) stays plain and 0.00001 gives "1E-5".
  if (d.exponent > 15 || d.exponent < -3) {
    r += digits[0];
    if (n > 1) {
      r += fs.decimalSeparator;
      r += digits.substr(1);
    }
    r += 'E';
    r += std::to_string(d.exponent - 1);
    return r;
  }
  // Three plain forms by where the point falls: before the digits (0.05 is "5" with exponent -1,
  // so one zero is put in), after them (1200 is "12" with two zeros added), or among them.
  if (d.exponent <= 0) {
    r += '0';
    r += fs.decimalSeparator;
    r += std::string(-d.exponent, '0');
    r += digits;
  } else if (d.exponent >= n) {
    r += std::string(digits) + std::string(d.exponent - n, '0');
  } else {
    r += digits.substr(0, static_cast<std::size_t>(d.exponent));
    r += fs.decimalSeparator;
    r += digits.substr(static_cast<std::size_t>(d.exponent));
  }
  return r;
}

// Reads the pattern as runs of one letter, ignoring case, and writes the matching part of the date
// for each run. "m" is the month and "n" the minute. Characters with no meaning here are copied as
// they stand.
std::string FormatDateTime(std::string_view pat, TDateTime value) {
  const DateParts p = DecodeDateTime(value);
  const FormatSettings& fs = formatSettings();
  std::string r;
  auto num = [&r](int v, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, v);
    r += buf;
  };
  for (std::size_t i = 0; i < pat.size();) {
    const char c = pat[i];
    const char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t run = 1;
    while (i + run < pat.size() && std::tolower(static_cast<unsigned char>(pat[i + run])) == lc) ++run;
    // Quoted text is copied without its quotes and not interpreted; when the closing quote is
    // absent it reaches to the end of the pattern.
    if (c == '"' || c == '\'') {
      const std::size_t end = pat.find(c, i + 1);
      r += pat.substr(i + 1, (end == std::string_view::npos ? pat.size() : end) - i - 1);
      i = end == std::string_view::npos ? pat.size() : end + 1;
      continue;
    }
    switch (lc) {
      case 'y':
        if (run >= 3) num(p.year, 4);
        else num(p.year % 100, 2);
        break;
      // clang-format off
      case 'm': num(p.month, run >= 2 ? 2 : 1); run = std::min<std::size_t>(run, 2); break;
      // At most two letters are used at a time and the rest start a new run, so "ddd" on day 5
      // gives "05" and then "5".
      case 'd': num(p.day, run >= 2 ? 2 : 1); run = std::min<std::size_t>(run, 2); break;
      case 'h': num(p.hour, run >= 2 ? 2 : 1); run = std::min<std::size_t>(run, 2); break;
      case 'n': num(p.minute, run >= 2 ? 2 : 1); run = std::min<std::size_t>(run, 2); break;
      case 's': num(p.second, run >= 2 ? 2 : 1); run = std::min<std::size_t>(run, 2); break;
      case 'z': num(p.msec, run >= 3 ? 3 : 1); run = std::min<std::size_t>(run, 3); break;
      // clang-format on
      case '/': r += std::string(run, fs.dateSeparator); break;
      case ':': r += std::string(run, fs.timeSeparator); break;
      default: r += pat.substr(i, run); break;
    }
    i += run;
  }
  return r;
}

std::string DateToStr(TDateTime v) { return FormatDateTime("dd/mm/yyyy", v); }
std::string TimeToStr(TDateTime v) { return FormatDateTime("hh:nn:ss", v); }

std::string DateTimeToStr(TDateTime v) {
  // Midnight is left out, and TryStrToDateTime accepts a date alone, so the text still reads back.
  if (TimeToMSecs(v) == 0) return DateToStr(v);
  return FormatDateTime("dd/mm/yyyy hh:nn:ss", v);
}

namespace {

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

std::optional<TDateTime> parseDate(std::string_view s) {
  const FormatSettings& fs = formatSettings();
  const auto parts = Split(s, fs.dateSeparator);
  if (parts.size() != 3) return std::nullopt;
  // Digits only, four at most: this shuts out signs and blanks and keeps atoi within range.
  for (const auto& part : parts)
    if (!allDigits(part) || part.size() > 4) return std::nullopt;
  if (parts[0].size() > 2 || parts[1].size() > 2) return std::nullopt;
  const int d = std::atoi(parts[0].c_str());
  const int m = std::atoi(parts[1].c_str());
  int y = std::atoi(parts[2].c_str());
  if (parts[2].size() <= 2) {
    // The fifty-year window: the two digits name the year nearest after
    // (today's year - 50).
    const int threshold = DecodeDateTime(Date()).year - 50;
    // Puts the two digits in the threshold's century, then moves on a hundred years if that is too
    // early. With a threshold of 1980, "85" gives 1985, and "30" gives 1930 and so 2030.
    y += threshold / 100 * 100;
    if (y < threshold) y += 100;
  }
  return TryEncodeDate(y, m, d);
}

std::optional<TDateTime> parseTime(std::string_view s) {
  const auto parts = Split(s, formatSettings().timeSeparator);
  if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
  // Seconds may be left out and then count as zero.
  int v[3] = {0, 0, 0};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!allDigits(parts[i]) || parts[i].size() > 2) return std::nullopt;
    v[i] = std::atoi(parts[i].c_str());
  }
  if (v[0] > 23 || v[1] > 59 || v[2] > 59) return std::nullopt;
  return EncodeTime(v[0], v[1], v[2]);
}

}  // namespace

std::optional<TDateTime> TryStrToDate(std::string_view text) { return parseDate(Trim(text)); }

std::optional<TDateTime> TryStrToDateTime(std::string_view text) {
  const std::string t = Trim(text);
  const std::size_t blank = t.find(' ');
  if (blank == std::string::npos) return parseDate(t);
  auto d = parseDate(std::string_view(t).substr(0, blank));
  auto tm = parseTime(Trim(std::string_view(t).substr(blank + 1)));
  if (!d || !tm) return std::nullopt;
  // In a date before day zero the fraction still counts away from zero, so the time is subtracted:
  // day -2 at 06:00 is -2.25.
  return TDateTime(d->value >= 0 ? d->value + tm->value : d->value - tm->value);
}

TDateTime StrToDate(std::string_view text) {
  if (auto d = TryStrToDate(text)) return *d;
  throw EConvertError("'" + std::string(text) + "' is not a valid date");
}

TDateTime StrToDateTime(std::string_view text) {
  if (auto d = TryStrToDateTime(text)) return *d;
  throw EConvertError("'" + std::string(text) + "' is not a valid date and time");
}

// Takes leading blanks, one sign, then decimal digits or hexadecimal ones after "$" or "0x".
// Unlike the date and float parsers it does not trim the end, so "12 " is refused.
std::optional<std::int64_t> TryStrToInt64(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool neg = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Nothing follows the sign or prefix, as in "", "-" or "$".
  if (i >= text.size()) return std::nullopt;
  unsigned long long acc = 0;
  // The negative side reaches one further, since the smallest 64-bit value has no positive
  // counterpart.
  const unsigned long long limit = neg ? 9223372036854775808ULL : 9223372036854775807ULL;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int dgt;
    if (c >= '0' && c <= '9') dgt = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') dgt = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') dgt = c - 'A' + 10;
    else return std::nullopt;
    // Tested before the multiplication, so acc never passes the limit. Sixteen hexadecimal F
    // digits are therefore refused, not read as -1.
    if (acc > (limit - dgt) / base) return std::nullopt;
    acc = acc * base + dgt;
  }
  // The smallest value is returned by name, because its magnitude does not fit the signed type and
  // could not be negated there.
  if (neg) return acc == limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(acc);
  return static_cast<std::int64_t>(acc);
}

std::optional<std::int32_t> TryStrToInt(std::string_view text) {
  auto v = TryStrToInt64(text);
  // "$FFFFFFFF" is 4294967295, past the 32-bit range, and so gives nothing instead of -1.
  if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(*v);
}

std::int32_t StrToInt(std::string_view text) {
  if (auto v = TryStrToInt(text)) return *v;
  throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

std::int64_t StrToInt64(std::string_view text) {
  if (auto v = TryStrToInt64(text)) return *v;
  throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

std::optional<double> TryStrToFloat(std::string_view text) {
  std::string t = Trim(text);
  if (t.empty()) return std::nullopt;
  const char sep = formatSettings().decimalSeparator;
  // Puts the station's separator in the form strtod reads and refuses a point when the separator
  // is something else, so "1.234" is not taken for a fraction on a station using commas. The
  // character check also keeps out "nan", "inf" and hexadecimal forms, which strtod would accept.
  for (char& c : t) {
    if (c == sep) c = '.';
    else if ((c == '.' && sep != '.') ||
             !(std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == 'e' || c == 'E'))
      return std::nullopt;
  }
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  // strtod must have used the whole text, which refuses "1-2" and "1e"; a value too large, such as
  // "1e999", comes back infinite and is refused too.
  if (end != t.c_str() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

double StrToFloat(std::string_view text) {
  if (auto v = TryStrToFloat(text)) return *v;
  throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

}  // namespace kal
