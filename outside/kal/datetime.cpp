/*
 * Converts between calendar dates, clock times and a double that counts days from 1899-12-30 with
 * the time of day in its fraction. Encoding validates first, turns the date into a day count based
 * on 1970 and shifts it by 25569; decoding undoes the shift and splits the fraction into
 * milliseconds. The month-boundary functions and the clock go through the same encoders, so an
 * impossible date is refused there too. Nothing is kept between calls, and Now alone reads the
 * environment and the system clock.
 */
#include "kal/datetime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>

namespace kal {
namespace {

constexpr double kMSecsPerDay = 86400000.0;

// Days from 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // The year is counted from 1 March, so January and February belong to the year before and a leap
  // day falls last. For 1970-01-01: y = 1969, era = 4, yoe = 369, doy = 306, doe = 135080, and 4 *
  // 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  // Subtracting 146096 first makes the division round down for negative days too, so doe stays
  // within 0 to 146096 and fits an unsigned.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

// 1899-12-30 is day 0; 1970-01-01 is day 25569.
constexpr std::int64_t kUnixEpochDay = 25569;

}  // namespace

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

bool IsValidDate(int y, int m, int d) {
  return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m);
}

std::optional<TDateTime> TryEncodeDate(int y, int m, int d) {
  if (!IsValidDate(y, m, d)) return std::nullopt;
  return TDateTime(static_cast<double>(daysFromCivil(y, m, d) + kUnixEpochDay));
}

TDateTime EncodeDate(int y, int m, int d) {
  auto r = TryEncodeDate(y, m, d);
  if (!r) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "invalid date %04d-%02d-%02d", y, m, d);
    throw std::invalid_argument(buf);
  }
  return *r;
}

TDateTime EncodeTime(int h, int n, int s, int ms) {
  if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59 || ms < 0 || ms > 999) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "invalid time %02d:%02d:%02d.%03d", h, n, s, ms);
    throw std::invalid_argument(buf);
  }
  return TDateTime(((h * 3600.0 + n * 60.0 + s) * 1000.0 + ms) / kMSecsPerDay);
}

TDateTime EncodeDateTime(int y, int m, int d, int h, int n, int s, int ms) {
  // Dates before 1899-12-30 are negative; the time still counts forward.
  const double day = EncodeDate(y, m, d).value;
  const double t = EncodeTime(h, n, s, ms).value;
  // 1899-12-29 at 06:00 is day -1 with t = 0.25 and is stored as -1.25, not -0.75. The readers
  // match this by taking the absolute value of the fraction.
  return TDateTime(day >= 0 ? day + t : day - t);
}

std::int32_t DateToDayNumber(TDateTime d) { return static_cast<std::int32_t>(std::trunc(d.value)) + 693594; }

std::int32_t TimeToMSecs(TDateTime d) {
  const double frac = std::fabs(d.value - std::trunc(d.value));
  auto ms = static_cast<std::int64_t>(std::llround(frac * kMSecsPerDay));
  // A fraction less than half a millisecond short of midnight rounds to 86400000, which is no time
  // of that day. It is held at 86399999 because DateToDayNumber computes the day separately and
  // would not see a carry.
  if (ms >= 86400000) ms = 86399999;
  return static_cast<std::int32_t>(ms);
}

TDateTime FromDayNumberAndMSecs(std::int64_t dayNumber, std::int64_t msecs) {
  const double day = static_cast<double>(dayNumber - 693594);
  const double t = static_cast<double>(msecs) / kMSecsPerDay;
  return TDateTime(day >= 0 ? day + t : day - t);
}

DateParts DecodeDateTime(TDateTime dt) {
  DateParts p;
  const double day = std::trunc(dt.value);
  std::int64_t ms = std::llround(std::fabs(dt.value - day) * kMSecsPerDay);
  std::int64_t dayi = static_cast<std::int64_t>(day);
  if (ms >= 86400000) {  // rounding carried into the next day
    ms -= 86400000;
    dayi += dt.value >= 0 ? 1 : -1;
  }
  civilFromDays(dayi - kUnixEpochDay, p.year, p.month, p.day);
  p.hour = static_cast<int>(ms / 3600000);
  p.minute = static_cast<int>(ms / 60000 % 60);
  p.second = static_cast<int>(ms / 1000 % 60);
  p.msec = static_cast<int>(ms % 1000);
  return p;
}

TDateTime DateOf(TDateTime d) { return TDateTime(std::trunc(d.value)); }
TDateTime TimeOf(TDateTime d) { return TDateTime(std::fabs(d.value - std::trunc(d.value))); }

TDateTime PriDiaMes(TDateTime d) {
  const DateParts p = DecodeDateTime(d);
  return EncodeDate(p.year, p.month, 1);
}

TDateTime UltimoDiaMes(TDateTime d) {
  const DateParts p = DecodeDateTime(d);
  return EncodeDate(p.year, p.month, DaysInMonth(p.year, p.month));
}

TDateTime Now() {
  if (const char* pinned = std::getenv("MENUFISCAL_NOW"); pinned && *pinned) {
    int y, m, d, h = 0, n = 0, s = 0;
    const int got = std::sscanf(pinned, "%d-%d-%d %d:%d:%d", &y, &m, &d, &h, &n, &s);
    // Three values are a date alone, taken at midnight, and six are a full date and time. Four or
    // five, a time cut short, are refused.
    if (got == 3 || got == 6) return EncodeDateTime(y, m, d, h, n, s);
    throw std::invalid_argument("MENUFISCAL_NOW must be \"yyyy-mm-dd hh:nn:ss\", got \"" + std::string(pinned) + "\"");
  }
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm lt{};
  localtime_r(&t, &lt);
  const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  // tm_sec may be 60 in a leap second, which EncodeTime would refuse, so it is held at 59.
  return EncodeDateTime(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, std::min(lt.tm_sec, 59),
                        ms);
}

TDateTime Date() { return DateOf(Now()); }

}  // namespace kal
