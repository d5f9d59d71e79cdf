/*
 * Checks the conversions between numbers, dates and text, mostly as tables of input and expected
 * output. Formatting takes its separators from an argument or, when none is given, from format
 * settings shared by the process. For bad text the Try functions return an empty result, while
 * StrToDate and StrToInt throw EConvertError. The test of two-digit years pins the clock through
 * the environment and releases it at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "kal/rtl.h"

using namespace kal;

namespace {
FormatSettings comma() { return FormatSettings{}; }
FormatSettings point() {
  FormatSettings fs;
  fs.decimalSeparator = '.';
  fs.thousandSeparator = ',';
  return fs;
}
}  // namespace

struct FloatCase {
  const char* pattern;
  double value;
  const char* expected;
};

TEST(FormatFloat, PatternsOfTheLegalFiles) {
  // In a pattern "0" forces a digit and "#" writes one only if needed. The integer part grows past
  // the pattern rather than lose digits: 123.456 with "00.00" gives 123,46. A comma in the pattern
  // turns on grouping by thousands.
  const FloatCase cases[] = {
      {"#.00", 12.5, "12,50"},
      {"#.00", 0.0, ",00"},  // "#" writes no integer digit for zero
      {"#.00", 0.5, ",50"},
      {"#.00", 3.75, "3,75"},
      {"#.00", -12.5, "-12,50"},
      {"#.00", -0.001, ",00"},  // rounds to zero: no minus sign
      {"#.00", 1234567.891, "1234567,89"},
      {"#.000", 2.5, "2,500"},
      {"#.000", 0.0005, ",001"},
      {"#0.000", 0.0, "0,000"},
      {"#0.000", 7.12345, "7,123"},
      {"00.00", 7.0, "07,00"},
      {"00.00", 18.0, "18,00"},
      {"00.00", 123.456, "123,46"},
      {"000000.00", 12.5, "000012,50"},
      {"0000.000", 1.5, "0001,500"},
      {"0000000000.00", 19.9, "0000000019,90"},
      {"00000000000.00", 0.0, "00000000000,00"},
      {"000000000000.00", 1e11, "100000000000,00"},
      {"0", 2.5, "3"},
      {"0", -2.5, "-3"},
      {"#,##0.00", 1234567.5, "1.234.567,50"},
      {"#,##0.00", 12.0, "12,00"},
      {"0.##", 1.5, "1,5"},
      {"0.##", 2.0, "2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + std::to_string(c.value));
    EXPECT_EQ(FormatFloat(c.pattern, c.value, comma()), c.expected);
  }
}

// Half away from zero on the 15-digit decimal form of the double, as the
// class library rounds: these are the values a binary rounding gets wrong.
TEST(FormatFloat, RoundsTheDecimalValue) {
  // The double nearest 2.675 lies just below it, yet its 15-digit form is 2.67500000000000, which
  // rounds up to 2,68. 1.0049999 is below the half in decimal too and stays 1,00.
  const FloatCase cases[] = {
      {"0.00", 2.675, "2,68"},    {"0.00", 1.005, "1,01"},     {"0.00", 1.015, "1,02"},    {"0.00", 0.125, "0,13"},
      {"0.00", -2.675, "-2,68"},  {"0.00", 9.995, "10,00"},    {"0.00", 99.999, "100,00"}, {"0.000", 0.0005, "0,001"},
      {"#.00", 0.1 + 0.2, ",30"}, {"0.00", 1.0049999, "1,00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value));
    EXPECT_EQ(FormatFloat(c.pattern, c.value, comma()), c.expected);
  }
}

TEST(FormatFloat, StationSeparatorAndBadPatterns) {
  EXPECT_EQ(FormatFloat("#.00", 12.5, point()), "12.50");
  // The point and comma in a pattern are fixed signs for the decimal place and the grouping; the
  // separators written come from the settings.
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, point()), "1,234.50");
  EXPECT_THROW(FormatFloat("0.0.0", 1.0, comma()), std::invalid_argument);
  EXPECT_THROW(FormatFloat("R$ 0.00", 1.0, comma()), std::invalid_argument);
}

TEST(FormatFloat, Currency) {
  EXPECT_EQ(FormatCurrency(1234.5), "R$ 1.234,50");
  EXPECT_EQ(FormatCurrency(-0.5), "-R$ 0,50");
  EXPECT_EQ(FormatCurrency(-0.001), "R$ 0,00");
}

// Up to 15 integer digits are written plainly: 123456789012345 is, 1e15 with its 16 digits is not.
// On the small side 0.0001 stays plain and 0.00001 turns into 1E-5.
TEST(FloatToStr, ShortestForm) {
  // clang-format off
  const struct { double v; const char* expected; } cases[] = {
      {0.0, "0"},        {1.0, "1"},           {12.5, "12,5"},         {-12.5, "-12,5"},
      {0.1 + 0.2, "0,3"}, {1.0 / 3, "0,333333333333333"}, {100.0, "100"},
      {0.0001, "0,0001"}, {0.00001, "1E-5"},     {1.5e-7, "1,5E-7"},     {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},    {1e20, "1E20"},        {2.675, "2,675"},
      // Fifteen digits of the value itself, also for a subnormal one.
      {4.8665650620520162e-310, "4,86656506205202E-310"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.v, comma()), c.expected) << c.v;
  EXPECT_EQ(FloatToStr(12.5, point()), "12.5");
}

// "nn" is the minute and "mm" the month. Text in double quotes is copied, so the D of Data is not
// read as a day.
TEST(FormatDateTime, FilePatterns) {
  const TDateTime t = EncodeDateTime(2024, 3, 5, 7, 8, 9, 45);
  // clang-format off
  const struct { const char* pattern; const char* expected; } cases[] = {
      {"yyyymmdd", "20240305"},         {"ddmmyyyy", "05032024"},
      {"hhnnss", "070809"},             {"yyyymmddhhnnss", "20240305070809"},
      {"ddmmyyyyhhnnss", "05032024070809"}, {"dd/mm/yyyy", "05/03/2024"},
      {"hh:nn:ss", "07:08:09"},         {"d/m/yy", "5/3/24"},
      {"hh:nn:ss.zzz", "07:08:09.045"}, {"\"Data:\" dd", "Data: 05"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.pattern, t), c.expected) << c.pattern;
}

TEST(DateTimeToStr, StationFormat) {
  EXPECT_EQ(DateTimeToStr(EncodeDateTime(2024, 3, 5, 14, 0, 1)), "05/03/2024 14:00:01");
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), "05/03/2024");  // midnight: the date alone
  EXPECT_EQ(DateTimeToStr(TDateTime(0)), "30/12/1899");
}

TEST(StrToDate, ShortDateFormat) {
  // Two-digit years fall in the hundred years that begin 50 before the current one. With the clock
  // at 2026 that is 1976 to 2075, so 75 gives 2075 and 76 gives 1976; unpinned, these cases would
  // change with the year.
  setenv("MENUFISCAL_NOW", "2026-12-18 09:00:00", 1);
  const struct {
    const char* text;
    int y, m, d;
  } good[] = {
      {"05/03/2024", 2024, 3, 5}, {"5/3/2024", 2024, 3, 5}, {" 29/02/2024 ", 2024, 2, 29}, {"31/12/0001", 1, 12, 31},
      {"01/01/24", 2024, 1, 1},   {"01/01/75", 2075, 1, 1}, {"01/01/76", 1976, 1, 1},
  };
  for (const auto& c : good) {
    auto d = TryStrToDate(c.text);
    ASSERT_TRUE(d) << c.text;
    EXPECT_EQ(*d, EncodeDate(c.y, c.m, c.d)) << c.text;
  }
  for (const char* bad : {"31/02/2024", "29/02/2023", "00/01/2024", "01/13/2024", "", "  /  /    ", "01-01-2024",
                          "2024/01/01", "1/1", "a1/01/2024", "01/01/2024 10:00", "001/01/2024"}) {
    EXPECT_FALSE(TryStrToDate(bad)) << bad;
  }
  // This line proves that the call throws; the try block after it would pass silently if nothing
  // were thrown.
  EXPECT_THROW(StrToDate("31/02/2024"), EConvertError);
  try {
    StrToDate("31/02/2024");
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'31/02/2024' is not a valid date");
  }
  EXPECT_EQ(StrToDateTime("05/03/2024 14:07"), EncodeDateTime(2024, 3, 5, 14, 7, 0));
  EXPECT_FALSE(TryStrToDateTime("05/03/2024 25:00"));
  unsetenv("MENUFISCAL_NOW");
}

// Leading spaces are accepted and trailing ones refused, leading zeros do not mean octal, and "$"
// or "0x" starts a hexadecimal number. TryStrToInt keeps to the 32-bit range, so 2147483648 is
// refused.
TEST(StrToInt, Forms) {
  // clang-format off
  const struct { const char* text; std::int64_t v; } good[] = {
      {"0", 0}, {"0010", 10}, {" 42", 42}, {"-7", -7}, {"+7", 7}, {"$FF", 255}, {"0x10", 16},
      {"2147483647", 2147483647}, {"-2147483648", -2147483648LL}};
  // clang-format on
  for (const auto& c : good) {
    auto v = TryStrToInt(c.text);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(*v, c.v);
  }
  for (const char* bad : {"", " ", "12 ", "1.5", "A", "ERRO", "2147483648", "-", "$", "1e3"})
    EXPECT_FALSE(TryStrToInt(bad)) << bad;
  EXPECT_EQ(*TryStrToInt64("9223372036854775807"), 9223372036854775807LL);
  EXPECT_FALSE(TryStrToInt64("9223372036854775808"));
  EXPECT_THROW(StrToInt("ERRO"), EConvertError);
}

TEST(StrToFloat, StationSeparatorOnly) {
  // The calls below pass no settings and so read the shared ones, which are reset first in case an
  // earlier test changed them.
  formatSettings() = FormatSettings{};
  EXPECT_EQ(*TryStrToFloat("12,5"), 12.5);
  EXPECT_EQ(*TryStrToFloat(" -0,25 "), -0.25);
  EXPECT_FALSE(TryStrToFloat("12.5"));
  EXPECT_FALSE(TryStrToFloat("1.234,5"));
  EXPECT_FALSE(TryStrToFloat(""));
  EXPECT_FALSE(TryStrToFloat("abc"));
}
