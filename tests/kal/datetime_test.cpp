/*
 * Checks the date arithmetic of kal/datetime.h: a TDateTime counts days from 30/12/1899, with the
 * time of day as a fraction. The tests encode calendar parts, compare the raw values, then decode
 * or split them back. The clock test goes through the environment, which the whole process shares,
 * so it clears its variable at the end.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "kal/datetime.h"

using namespace kal;

TEST(DateTime, EpochAndKnownValues) {
  EXPECT_EQ(EncodeDate(1899, 12, 30).value, 0.0);
  EXPECT_EQ(EncodeDate(1900, 1, 1).value, 2.0);
  EXPECT_EQ(EncodeDate(2024, 2, 29).value, 45351.0);
  // The two scales differ by 693594 days: day number 1 is value -693593, and the epoch, value 0,
  // is day 693594.
  EXPECT_EQ(EncodeDate(1, 1, 1).value, -693593.0);
  EXPECT_EQ(DateToDayNumber(EncodeDate(1, 1, 1)), 1);
  EXPECT_EQ(DateToDayNumber(EncodeDate(1899, 12, 30)), 693594);
  EXPECT_THROW(EncodeDate(2024, 2, 30), std::invalid_argument);
  EXPECT_THROW(EncodeDate(2023, 2, 29), std::invalid_argument);
  EXPECT_THROW(EncodeTime(24, 0, 0), std::invalid_argument);
}

TEST(DateTime, DecodeRoundTripsToTheMillisecond) {
  const struct {
    int y, m, d, h, n, s, ms;
  } cases[] = {{2024, 2, 29, 23, 59, 59, 999}, {1899, 12, 30, 0, 0, 0, 0},      {1899, 12, 29, 6, 0, 0, 0},
               {1, 1, 1, 12, 0, 0, 0},         {9999, 12, 31, 23, 59, 59, 999}, {1988, 4, 12, 0, 0, 0, 1}};
  for (const auto& c : cases) {
    const DateParts p = DecodeDateTime(EncodeDateTime(c.y, c.m, c.d, c.h, c.n, c.s, c.ms));
    EXPECT_EQ((std::array{p.year, p.month, p.day, p.hour, p.minute, p.second, p.msec}),
              (std::array{c.y, c.m, c.d, c.h, c.n, c.s, c.ms}));
  }
  // Before the epoch the time of day still counts forward: -1.25 is 29/12/1899 06:00.
  EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0).value, -1.25);
}

TEST(DateTime, PacketHalvesRoundTrip) {
  const TDateTime t = EncodeDateTime(1988, 5, 3, 12, 0, 0);
  const std::int64_t day = DateToDayNumber(t), ms = TimeToMSecs(t);
  // Noon on this date is day 725860 and 43200000 ms since midnight: 725860 * 86400000 + 43200000 =
  // 62714347200000.
  EXPECT_EQ(day * 86400000 + ms, 62714347200000);
  EXPECT_EQ(FromDayNumberAndMSecs(day, ms), t);
}

TEST(DateTime, MonthBounds) {
  EXPECT_EQ(PriDiaMes(EncodeDateTime(2024, 2, 17, 10, 30, 0)), EncodeDate(2024, 2, 1));
  EXPECT_EQ(UltimoDiaMes(EncodeDate(2024, 2, 17)), EncodeDate(2024, 2, 29));
  EXPECT_EQ(UltimoDiaMes(EncodeDate(2023, 2, 1)), EncodeDate(2023, 2, 28));
  EXPECT_EQ(UltimoDiaMes(EncodeDate(2024, 12, 31)), EncodeDate(2024, 12, 31));
  // 1900 divides by 100 but not by 400, so its February has 28 days.
  EXPECT_EQ(UltimoDiaMes(EncodeDate(1900, 2, 10)), EncodeDate(1900, 2, 28));
}

TEST(DateTime, PinnedClock) {
  setenv("MENUFISCAL_NOW", "2024-03-05 14:07:09", 1);
  EXPECT_EQ(Now(), EncodeDateTime(2024, 3, 5, 14, 7, 9));
  EXPECT_EQ(Date(), EncodeDate(2024, 3, 5));
  // A pinned time that cannot be read is an error, not a silent return to the real clock.
  setenv("MENUFISCAL_NOW", "yesterday", 1);
  EXPECT_THROW(Now(), std::invalid_argument);
  unsetenv("MENUFISCAL_NOW");
  EXPECT_GT(Now().value, EncodeDate(2024, 1, 1).value);
}
