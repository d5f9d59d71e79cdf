// The class library's date-time: days since 1899-12-30 as a double, the time
// of day in the fraction. Day 0 is "the zero date" of empty date columns.
#pragma once

#include <cstdint>
#include <optional>

namespace kal {

struct TDateTime {
  double value = 0.0;
  constexpr TDateTime() = default;
  constexpr explicit TDateTime(double v) : value(v) {}
  friend constexpr bool operator==(TDateTime a, TDateTime b) { return a.value == b.value; }
  friend constexpr auto operator<=>(TDateTime a, TDateTime b) { return a.value <=> b.value; }
};

struct DateParts {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0, msec = 0;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool IsValidDate(int year, int month, int day);

// Throws std::invalid_argument for an impossible date or time.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec = 0);
std::optional<TDateTime> TryEncodeDate(int year, int month, int day);

// Calendar parts of a date-time, the time rounded to the millisecond.
DateParts DecodeDateTime(TDateTime d);

// The calendar day (time removed) and the time of day.
TDateTime DateOf(TDateTime d);
TDateTime TimeOf(TDateTime d);

// Day number with 0001-01-01 = 1 (the class library's date value + 693594)
// and milliseconds since midnight: the two halves a data packet stores.
std::int32_t DateToDayNumber(TDateTime d);
std::int32_t TimeToMSecs(TDateTime d);
TDateTime FromDayNumberAndMSecs(std::int64_t dayNumber, std::int64_t msecs);

TDateTime PriDiaMes(TDateTime d);
TDateTime UltimoDiaMes(TDateTime d);

// The station clock. Tests and demos can pin it with the setting
// MENUFISCAL_NOW ("yyyy-mm-dd hh:nn:ss").
TDateTime Now();
TDateTime Date();

}  // namespace kal
