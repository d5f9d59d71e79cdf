#include "kal/documento.h"

#include <gtest/gtest.h>

namespace {

using kal::TipoDocumento;

TEST(Documento, TellsCpfNumericAndAlphanumericCnpjApart) {
  const struct {
    const char* documento;
    TipoDocumento tipo;
  } casos[] = {
      {"529.982.247-25", TipoDocumento::CPF},
      {"52998224725", TipoDocumento::CPF},
      {"52998224724", TipoDocumento::Invalido},     // last digit wrong
      {"52998224735", TipoDocumento::Invalido},     // first digit wrong
      {"111.111.111-11", TipoDocumento::Invalido},  // repeated digit: check digits add up
      {"00000000000", TipoDocumento::Invalido},
      {"11.222.333/0001-81", TipoDocumento::CNPJ},
      {"11222333000181", TipoDocumento::CNPJ},
      {"11222333000182", TipoDocumento::Invalido},
      {"00000000000000", TipoDocumento::Invalido},
      {"12.ABC.345/01DE-35", TipoDocumento::CNPJAlfanumerico},  // the revenue's example
      {"12abc34501de35", TipoDocumento::CNPJAlfanumerico},      // typed in lower case
      {"A1B2C3D4E5F668", TipoDocumento::CNPJAlfanumerico},
      {"ZZZZZZZZ000191", TipoDocumento::CNPJAlfanumerico},
      {"00000000000A04", TipoDocumento::CNPJAlfanumerico},
      {"12ABC34501DE36", TipoDocumento::Invalido},  // check digit wrong
      {"12ABC34501DE3A", TipoDocumento::Invalido},  // check digits are never letters
      {"12ABC34501DF35", TipoDocumento::Invalido},  // a letter changed
      {"5299822472A", TipoDocumento::Invalido},     // a CPF has no letters
      {"12ÁBC34501DE35", TipoDocumento::Invalido},  // accented letters are not in the alphabet
      {"", TipoDocumento::Invalido},
      {"123", TipoDocumento::Invalido},
      {"112223330001810", TipoDocumento::Invalido},  // 15 characters
  };
  for (const auto& c : casos) EXPECT_EQ(kal::TipoDoDocumento(c.documento), c.tipo) << c.documento;
  EXPECT_TRUE(kal::DocumentoValido("12.ABC.345/01DE-35"));
  EXPECT_FALSE(kal::DocumentoValido("12.ABC.345/01DE-34"));
  EXPECT_EQ(kal::NomeTipoDocumento(TipoDocumento::CNPJAlfanumerico), "CNPJ alfanumérico");
}

TEST(Documento, CleaningKeepsLettersAndDigits) {
  EXPECT_EQ(kal::LimpaDocumento("12.abc.345/01de-35"), "12ABC34501DE35");
  EXPECT_EQ(kal::LimpaDocumento(" 529.982.247-25 "), "52998224725");
  EXPECT_EQ(kal::LimpaDocumento("a\tb_c"), "ABC");
  EXPECT_EQ(kal::LimpaDocumento(""), "");
}

TEST(Documento, CheckDigitsOfABase) {
  EXPECT_EQ(kal::DigitosCNPJ("12ABC34501DE"), "35");
  EXPECT_EQ(kal::DigitosCNPJ("112223330001"), "81");
  EXPECT_EQ(kal::DigitosCPF("529982247"), "25");
  EXPECT_EQ(kal::DigitosCNPJ("12abc34501de"), "");  // the base is taken as it is
  EXPECT_EQ(kal::DigitosCNPJ("12ABC34501D"), "");
  EXPECT_EQ(kal::DigitosCPF("52998224A"), "");
}

}  // namespace
