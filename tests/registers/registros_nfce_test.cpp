// J1 and J2 of the PAF-NFC-e file: a full line of each from a small row,
// the totalizer of an item by its tax situation, the buyer field, and the
// values that must not shift a line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Cli_kal00700/registers/registro_j.h"
#include "kal/datetime.h"
#include "kal/rtl.h"
#include "kal/text.h"

using namespace cli::registers;
using ds::FieldType;

namespace {

std::string Sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

ValoresPaf Valores() {
  ValoresPaf v;
  v.estabelecimento = {"12345678000190", "123456789", "98765", "PADARIA BOM GOSTO LTDA"};
  return v;
}

// 44 digits, exactly the width of the key field, so it appears in the expected lines without
// zero-fill.
const std::string kChave = "42240312345678000190650010000045011123456786";

struct J1Row {
  // A ds::Value and not a plain date so that a row can lack its emission date, a case J1 has to
  // refuse.
  ds::Value emissao;
  double total, desconto, acrescimo, liquido;
  const char* tpEmis;
  const char* chave;
  const char* numero;
  const char* serie;
  ds::Value comprador;
};

// AppendRecord takes the values by position, so the list in the loop follows the order of the Add
// calls and not that of J1Row: the net total comes before discount and surcharge here.
ds::Dataset J1Rows(const std::vector<J1Row>& rows) {
  ds::Dataset d("cdsNFCeJ1");
  auto& f = d.GetFieldDefs();
  f.Add("NRACESSONFCE", FieldType::String, 44);
  f.Add("NRNOTAFISCALCE", FieldType::String, 9);
  f.Add("DTEMISSAONFCE", FieldType::DateTime, 0);
  f.Add("NRINSCRCONS", FieldType::String, 20);
  f.Add("SERIE", FieldType::String, 3);
  f.Add("TPEMIS", FieldType::String, 1);
  for (const char* c : {"TOTAL", "TOTALLIQUIDO", "DESCONTO", "ACRESCIMO"}) f.Add(c, FieldType::Float, 0);
  d.CreateDataSet();
  for (const auto& r : rows)
    d.AppendRecord(
        {r.chave, r.numero, r.emissao, r.comprador, r.serie, r.tpEmis, r.total, r.liquido, r.desconto, r.acrescimo});
  return d;
}

struct J2Row {
  const char* item;
  const char* codigo;
  const char* nome;
  double qt;
  const char* unidade;
  double unitario;
  // Values rather than doubles so that a case can leave them null, which the line shows as eight
  // zeros.
  ds::Value desconto, acrescimo;
  double liquido;
  const char* situacao;
  double aliquota;
};

// Emission instant, document number, series and access key are the same for every row; the case
// supplies the rest. A new column needs its value at the same place in AppendRecord.
ds::Dataset J2Rows(const std::vector<J2Row>& rows) {
  ds::Dataset d("cdsNFCeJ2");
  auto& f = d.GetFieldDefs();
  f.Add("DTEMISSAONFCE", FieldType::DateTime, 0);
  f.Add("NRSEQUITVEND", FieldType::String, 4);
  f.Add("CDARVPROD", FieldType::String, 30);
  f.Add("NMPRODUTO", FieldType::String, 50);
  f.Add("QTPRODVEND", FieldType::Float, 0);
  f.Add("SGUNIDADE", FieldType::String, 10);
  for (const char* c : {"VRUNITVEND", "VRDESITVEND", "VRACRITVEND", "TOTALLIQUIDO"}) f.Add(c, FieldType::Float, 0);
  f.Add("NRNOTAFISCALCE", FieldType::String, 9);
  f.Add("SERIE", FieldType::String, 3);
  f.Add("NRACESSONFCE", FieldType::String, 44);
  f.Add("IDTPIMPOSFIS", FieldType::String, 1);
  f.Add("VRPEALPRODIT", FieldType::Float, 0);
  d.CreateDataSet();
  for (const auto& r : rows)
    d.AppendRecord({kal::EncodeDateTime(2024, 3, 5, 12, 30, 0), r.item, r.codigo, r.nome, r.qt, r.unidade, r.unitario,
                    r.desconto, r.acrescimo, r.liquido, "000004501", "001", kChave, r.situacao, r.aliquota});
  return d;
}

}  // namespace

TEST(J1, FullLineOfADocumentWithBuyer) {
  ds::Dataset j1 = J1Rows({{kal::EncodeDateTime(2024, 3, 5, 12, 30, 0), 104.4, 1.5, 2.25, 105.15, "1", kChave.c_str(),
                            "000004501", "001", "11111111111"}});
  // Amounts are written in cents without a separator: 104.4 becomes 00000000010440 in 14 digits,
  // while discount and surcharge get 13 digits and a V after each.
  const Linhas lines = RegistrosJ1(j1, Valores());
  ASSERT_EQ(lines.size(), 1u);
  // clang-format off
  EXPECT_EQ(lines[0], "J1" "12345678000190" "20240305" "00000000010440" "0000000000150" "V" "0000000000225" "V"
                      "00000000010515" "1" + kChave + "0000004501" "001" "00011111111111");
  // clang-format on
  EXPECT_EQ(lines[0].size(), 152u);
  // The writer advances the dataset itself and leaves its cursor past the last row.
  EXPECT_TRUE(j1.Eof());
}

TEST(J1, BuyerField) {
  struct Caso {
    ds::Value comprador;
    const char* campo;
  } casos[] = {
      {ds::Value(), "00000000000000"},  // no buyer: fourteen zeros
      {ds::Value(""), "00000000000000"},
      {ds::Value("123.456.789-09"), "00012345678909"},      // punctuated CPF: digits only
      {ds::Value("12.345.678/0001-90"), "12345678000190"},  // punctuated CNPJ
      {ds::Value("12ABC34501DE35"), "12ABC34501DE35"},      // alphanumeric CNPJ keeps its letters
  };
  for (const auto& c : casos) {
    // The buyer is the last field, positions 139 to 152, so substr(138) takes it up to the end of
    // the line. A CPF has 11 digits and gets three zeros on the left.
    ds::Dataset j1 = J1Rows({{kal::EncodeDate(2024, 3, 5), 1, 0, 0, 1, "9", kChave.c_str(), "1", "001", c.comprador}});
    EXPECT_EQ(RegistrosJ1(j1, Valores()).at(0).substr(138), c.campo) << c.campo;
  }
}

TEST(J1, ValuesThatWouldShiftTheLineAreRefused) {
  // A total of a trillion, a document without date.
  ds::Dataset total = J1Rows({{kal::EncodeDate(2024, 3, 5), 1e12, 0, 0, 1, "1", kChave.c_str(), "1", "001", {}}});
  // 1e12 is 100000000000000 cents, 15 digits for a field of 14; writing it would push the later
  // fields one place to the right.
  EXPECT_THROW(RegistrosJ1(total, Valores()), ValorForaDoCampo);
  ds::Dataset semData = J1Rows({{ds::Value(), 1, 0, 0, 1, "1", kChave.c_str(), "4501", "001", {}}});
  try {
    RegistrosJ1(semData, Valores());
    // ADD_FAILURE and not FAIL, which would return from the test and skip the zero-fill checks
    // below.
    ADD_FAILURE() << "a document without emission date was written";
  } catch (const ValorForaDoCampo& e) {
    EXPECT_NE(std::string(e.what()).find("DTEMISSAONFCE"), std::string::npos) << e.what();
  }
  // A short access key and document number are zero-filled.
  ds::Dataset curta = J1Rows({{kal::EncodeDate(2024, 3, 5), 1, 0, 0, 1, "1", "123", "45", "1", {}}});
  const std::string l = RegistrosJ1(curta, Valores()).at(0);
  EXPECT_EQ(l.substr(81, 44), std::string(41, '0') + "123");
  EXPECT_EQ(l.substr(125, 10), "0000000045");
  // The series is text: a short one is padded with blanks on the right, unlike key and number,
  // which get zeros on the left.
  EXPECT_EQ(l.substr(135, 3), "1  ");
}

TEST(J2, FullLineOfATaxedItem) {
  ds::Dataset j2 =
      J2Rows({{"001", "0203001", "Suco de laranja natural", 1.5, "UN", 9.9, 0.5, ds::Value(), 14.35, "T", 18}});
  // Quantity has three implied decimals in 7 digits, 1.5 giving 0001500, and money two, 9.9 giving
  // 00000990. The rate 18 becomes 1800 after the T, and two blanks fill the totalizer's 7
  // positions.
  const Linhas lines = RegistrosJ2(j2, Valores());
  ASSERT_EQ(lines.size(), 1u);
  // clang-format off
  EXPECT_EQ(lines[0], "J2" "12345678000190" "20240305" "001" "0203001" + Sp(7) + "Suco de laranja natural" + Sp(77) +
                          "0001500" "UN " "00000990" "00000050" "00000000" "00000000001435" "T1800  " "3" "2"
                          "0000004501" "001" + kChave);
  // clang-format on
  EXPECT_EQ(kal::Utf8Length(lines[0]), 255u);
}

TEST(J2, TotalizerBySituation) {
  struct Caso {
    const char* situacao;
    double aliquota;
    const char* campo;
  } casos[] = {
      {"T", 18, "T1800  "},   {"T", 7, "T0700  "},
      {"T", 12.5, "T1250  "}, {"F", 18, "F      "},  // the rate of a substituted item is not written
      {"I", 0, "I      "},    {"N", 0, "N      "},
  };
  // Each case goes through TotalizadorJ2 alone and then through a whole J2 line, where the
  // totalizer must stand at positions 190 to 196.
  for (const auto& c : casos) {
    EXPECT_EQ(TotalizadorJ2(c.situacao, c.aliquota), c.campo) << c.situacao << c.aliquota;
    ds::Dataset j2 = J2Rows({{"2", "X", "Y", 1, "KG", 1, ds::Value(), ds::Value(), 1, c.situacao, c.aliquota}});
    EXPECT_EQ(RegistrosJ2(j2, Valores()).at(0).substr(189, 7), c.campo);
  }
}

TEST(J2, AQuantityOfTenThousandIsRefused) {
  // With three decimals 10000 is 10000000, 8 digits for a field of 7, so 9999.999 is the largest
  // quantity that fits.
  ds::Dataset j2 = J2Rows({{"1", "X", "Y", 10000, "UN", 1, ds::Value(), ds::Value(), 1, "N", 0}});
  EXPECT_THROW(RegistrosJ2(j2, Valores()), ValorForaDoCampo);
}

TEST(J1J2, TheStationsDecimalSeparatorLeavesTheLinesAlone) {
  auto linhas = [] {
    ds::Dataset j1 =
        J1Rows({{kal::EncodeDate(2024, 3, 5), 1234.5, 0.75, 0.1, 1233.85, "1", kChave.c_str(), "7", "001", {}}});
    ds::Dataset j2 = J2Rows({{"1", "X", "Y", 0.125, "KG", 49.9, 0.01, 0.02, 6.25, "T", 17.5}});
    return RegistrosJ1(j1, Valores()).at(0) + RegistrosJ2(j2, Valores()).at(0);
  };
  const std::string virgula = linhas();
  const char antes = kal::formatSettings().decimalSeparator;
  kal::formatSettings().decimalSeparator = '.';
  const std::string ponto = linhas();
  // The setting is shared by the whole program; it is put back before the expectations so that
  // later tests do not run with the changed one.
  kal::formatSettings().decimalSeparator = antes;
  EXPECT_EQ(ponto, virgula);
  EXPECT_EQ(virgula.substr(24, 14), "00000000123450");
  // The J2 line follows the 152 characters of J1, hence the offset. 0.125 is written as 0000125.
  EXPECT_EQ(virgula.substr(152 + 141, 7), "0000125");
  EXPECT_EQ(virgula.substr(152 + 189, 7), "T1750  ");
}
