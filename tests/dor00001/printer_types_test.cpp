/*
 * Checks the lookups that turn a printer type number into its national code, brand, model, column
 * count and line ending. The codes can be overridden through the process-wide settings, so the
 * test that uses them clears them at both ends.
 */
#include <gtest/gtest.h>

#include "dor00001/printer_types.h"
#include "dor00001/simulated_printer.h"
#include "kal/settings.h"

using namespace dor00001;

TEST(PrinterTypes, NationalCodeByTypeWithSettingsFirst) {
  kal::settings().clear();
  struct Caso {
    int tipo;
    const char* padrao;
    const char* codigo;
  };
  const Caso casos[] =
      {
          {17, "", "010101"}, {25, "", "010102"},       {19, "", "020101"},
          {34, "", "020104"}, {24, "010001", "040101"}, {33, "", "050102"},
          {20, "", ""},       {16, "010001", "010001"},  // a type outside the table keeps the caller's text
      };
  for (const auto& c : casos) EXPECT_EQ(CodigoNacional(c.tipo, c.padrao), c.codigo) << c.tipo;
  // Codes of the authority's table come from the settings, also for new types.
  kal::settings().set("CodigoNacionalECF.32", "010203");
  // The blanks are trimmed before use. The setting also beats the caller's text, which type 16
  // returned in the table above.
  kal::settings().set("CodigoNacionalECF.16", " 070809 ");
  EXPECT_EQ(CodigoNacional(32, ""), "010203");
  EXPECT_EQ(CodigoNacional(16, "010001"), "070809");
  std::string saida;
  // The directory does not exist: looking up a code needs no installed printer.
  SimulatedFiscalPrinter p("/nonexistent-station");
  EXPECT_EQ(p.Codigo_Nacional_ECF(32, "", saida), "010203");
  EXPECT_EQ(saida, "010203");
  // Five digits where a code has six: a malformed setting throws instead of being passed on.
  kal::settings().set("CodigoNacionalECF.32", "01023");
  EXPECT_THROW(CodigoNacional(32, ""), std::runtime_error);
  kal::settings().clear();
}

TEST(PrinterTypes, BrandModelAndPaperGeometry) {
  auto t = TipoImpressoraFiscal(29);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->marca, "DARUMA");
  EXPECT_EQ(t->modelo, "FS700");
  // An unknown type gives an empty result here, whereas the column count below falls back to 48
  // for type 99.
  EXPECT_FALSE(TipoImpressoraFiscal(20));
  for (int tipo : {17, 25, 3, 6}) {
    EXPECT_EQ(ColunasImpressora(tipo), 57) << tipo;
    EXPECT_EQ(FimLinhaImpressora(tipo), "\n\r") << tipo;
  }
  EXPECT_EQ(ColunasImpressora(28), 46);
  EXPECT_EQ(FimLinhaImpressora(28), "\n");
  EXPECT_EQ(ColunasImpressora(32), 48);
  EXPECT_EQ(ColunasImpressora(99), 48);
}
