/*
 * Checks amount, document-number and printer-code helpers against fixed inputs and expected
 * results. The amount test also changes the shared kal::formatSettings(), so it resets them at
 * both ends to keep the tests independent of their order.
 */
#include <gtest/gtest.h>

#include "Cli_kal00700/format/format.h"
#include "Cli_kal00700/format/printer_types.h"
#include "kal/rtl.h"

using namespace cli;

// A comma is taken before a full stop, and only the first one goes: "1.234,56" gives "1.23456" and
// "1,2,3" gives "12,3". With neither present "00" is appended, so the empty text becomes "00".
TEST(RetiraVirgula, DeletesOneSeparatorOrAppendsCents) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"1234,56", "123456"},   {"1234.56", "123456"}, {"1234", "123400"},  {",00", "00"},     {"", "00"},
      {"1.234,56", "1.23456"}, {"1,2,3", "12,3"},     {"-12,50", "-1250"}, {"1.2.3", "12.3"},
  };
  for (const auto& c : cases) EXPECT_EQ(RetiraVirgula(c.in), c.out) << c.in;
}

TEST(FormataCNPJ, StripsPunctuationOnly) {
  // clang-format off
  const struct { const char* in; const char* out; } cases[] = {
      {"12.345.678/0001-90", "12345678000190"}, {"123.456.789-09", "12345678909"}, {"", ""},
      {" 12.3 4-5 ", " 123 45 "}, {"ISENTO", "ISENTO"}, {"./-", ""},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(FormataCNPJ(c.in), c.out) << c.in;
}

TEST(AmountDigits, ValuesAndQuantities) {
  kal::formatSettings() = kal::FormatSettings{};
  EXPECT_EQ(ValorDigitos(12.5, 14), "00000000001250");
  EXPECT_EQ(ValorDigitos(0, 14), "00000000000000");
  EXPECT_EQ(ValorDigitos(3.75, 4), "0375");
  // 2.675 is stored in binary slightly below its decimal value, yet the half cent must still round
  // up to 268.
  EXPECT_EQ(ValorDigitos(2.675, 6), "000268");
  // Quantities carry three decimals, so 1.5 becomes 1500, padded with zeros to seven digits.
  EXPECT_EQ(QuantidadeDigitos(1.5, 7), "0001500");
  // With a full stop as the station's separator the digits are the same.
  kal::formatSettings().decimalSeparator = '.';
  EXPECT_EQ(ValorDigitos(12.5, 6), "001250");
  kal::formatSettings() = kal::FormatSettings{};
}

TEST(PrinterTypes, BrandAndModelTable) {
  // Code 20 has no model: the caller's text must stay as it was, whether filled or empty.
  std::string model = "keep";
  RetornaModeloImpressora(20, model);
  EXPECT_EQ(model, "keep");
  std::string empty;
  RetornaModeloImpressora(20, empty);
  EXPECT_EQ(empty, "");
  EXPECT_EQ(MarcaImpressora(20), "");
  RetornaModeloImpressora(34, model);
  EXPECT_EQ(model, "MP-4200 TH FI II");
  EXPECT_EQ(MarcaImpressora(34), "BEMATECH");
  RetornaModeloImpressora(31, model);
  EXPECT_EQ(model, "TM-T81F");
  EXPECT_EQ(MarcaImpressora(22), "ELGIN");
  for (int code : {16, 26, 30}) EXPECT_TRUE(ImpressoraSemMfd(code));
  for (int code : {0, 17, 34}) EXPECT_FALSE(ImpressoraSemMfd(code));
}
