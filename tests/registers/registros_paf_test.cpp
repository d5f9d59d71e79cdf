// U1, A2, P2, E2, E3, H2, S2 and S3: a full line of each from a small row,
// and the cases of their fields that a slip in position, pattern or rule
// would break.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Cli_kal00700/registers/registros_paf.h"
#include "Cli_kal00700/registers/valores_paf.h"
#include "kal/datetime.h"
#include "kal/messages.h"
#include "kal/rtl.h"
#include "kal/text.h"

using namespace cli::registers;
using ds::FieldType;

namespace {

// The type defaults to String so that a text column can be listed by its name alone, as in
// {"NRMESA"}.
struct Col {
  const char* name;
  FieldType type = FieldType::String;
};

// Builds a dataset in memory from a column list and rows. The values of a row are matched to the
// columns by position, so both lists must keep the same order. Text columns get size 120, more
// than any text stored in these tests, so that a cut seen in a line comes from the writer and not
// from the dataset.
ds::Dataset Make(const std::vector<Col>& cols, const std::vector<std::vector<ds::Value>>& rows) {
  ds::Dataset d("cds");
  for (const auto& c : cols) d.GetFieldDefs().Add(c.name, c.type, c.type == FieldType::String ? 120 : 0);
  d.CreateDataSet();
  for (const auto& r : rows) d.AppendRecord(r);
  return d;
}

std::string Sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
// The question marks that a writer puts into a field when the data behind the line has changed. As
// with Sp, n must not be negative, since the cast would make it huge.
std::string Q(int n) { return std::string(static_cast<std::size_t>(n), '?'); }

// Counts characters and not bytes, because the positions of a line are characters.
void ExpectLength(const Linhas& lines, std::size_t length) {
  for (const auto& l : lines) EXPECT_EQ(kal::Utf8Length(l), length) << l;
}

// The values common to the lines. The branch 0001 heads the keys of the rate, price and stock
// checks; the serial has the full 20 characters of its field; the stock instant is 14 digits that
// E3 splits into date and time. Printer type 31 gives the EPSON TM-T81F seen in E3 and H2.
ValoresPaf Valores() {
  ValoresPaf v;
  v.estabelecimento = {"12345678000190", "123456789", "98765", "PADARIA BOM GOSTO LTDA"};
  v.cdFilial = "0001";
  v.nrSerieEcf = "BE091234567890123456";
  v.mfAdicional = "S";
  v.instanteEstoque = "20240331221530";
  MarcaModeloEstacao(31, v);
  return v;
}

// Catches the messages that the writers show, so that a test can read them. GoogleTest makes a new
// fixture for each test, so the sink starts empty and messages.size() counts that test's own
// messages.
class WithMessages : public ::testing::Test {
 protected:
  void SetUp() override { kal::SetMessageSink(&sink); }
  // The sink is a member and dies with the fixture; without this reset the library would keep a
  // pointer to a destroyed object.
  void TearDown() override { kal::SetMessageSink(nullptr); }
  kal::RecordingMessageSink sink;
};

// ---- shared values ----------------------------------------------------------

ds::Dataset Empresa(std::vector<ds::Value> row) {
  std::vector<std::vector<ds::Value>> rows;
  // An empty vector gives a dataset without rows, which is a different case from one row of four
  // empty columns.
  if (!row.empty()) rows.push_back(std::move(row));
  return Make({{"NRINSJUREMPR"}, {"NRINSCESTA"}, {"CDINSCMUNI"}, {"NMRAZSOCEMPR"}}, rows);
}

TEST(ValoresPaf, EstablishmentTakesTheCompanyRowElseTheStation) {
  // The station's values are punctuated as well, so the expected results also show that the
  // fallback goes through the same clean-up as the company row.
  const EmpresaEstacao estacao{"98.765.432/0001-10", "111.222.333", "4444-5", "ESTACAO LTDA"};
  struct Case {
    const char* what;
    std::vector<ds::Value> row;
    EmpresaEstacao estacao;
    Estabelecimento expected;
  };
  // The choice is made column by column and not for the row as a whole: the third case keeps its
  // own CNPJ and name but takes both registrations from the station. Empty, null and all-blank
  // columns count as missing. Only the CNPJ is zero-filled, 123/4 becoming 00000000001234; the
  // other values stay as short as they are and are padded when the line is written.
  const std::vector<Case> cases = {
      {"row values, punctuation removed",
       {"12.345.678/0001-90", "123.456.789", "987-65", "PADARIA"},
       estacao,
       {"12345678000190", "123456789", "98765", "PADARIA"}},
      {"empty and blank columns take the station's values",
       {"", "   ", nullptr, ""},
       estacao,
       {"98765432000110", "111222333", "44445", "ESTACAO LTDA"}},
      {"a short CNPJ is zero-filled on the left",
       {"123/4", "", "", "X"},
       estacao,
       {"00000000001234", "111222333", "44445", "X"}},
      {"nothing anywhere: fourteen zeros and blanks", {"", "", "", ""}, {}, {"00000000000000", "", "", ""}},
      {"no company row at all", {}, estacao, {"98765432000110", "111222333", "44445", "ESTACAO LTDA"}},
  };
  for (const auto& c : cases) {
    const Estabelecimento e = PreparaEstabelecimento(Empresa(c.row), c.estacao);
    EXPECT_EQ(e.cnpj, c.expected.cnpj) << c.what;
    EXPECT_EQ(e.ie, c.expected.ie) << c.what;
    EXPECT_EQ(e.im, c.expected.im) << c.what;
    EXPECT_EQ(e.razaoSocial, c.expected.razaoSocial) << c.what;
  }
}

TEST(ValoresPaf, StockInstantAndStationPrinter) {
  // The input is read day first, so 05/03/2024 is 5 March. A date without a time stands for
  // midnight, which keeps the result at 14 digits.
  EXPECT_EQ(InstanteEstoque("05/03/2024 14:07:09"), "20240305140709");
  EXPECT_EQ(InstanteEstoque("05/03/2024"), "20240305000000");
  // a failed getDataHoraEstoque hands its error text instead of a date
  EXPECT_THROW(InstanteEstoque("Erro ao abrir adqMaxDTTurCaixa"), kal::EConvertError);

  ValoresPaf v;
  MarcaModeloEstacao(34, v);
  EXPECT_EQ(v.marca, "BEMATECH");
  EXPECT_EQ(v.modelo, "MP-4200 TH FI II");
  // The same v still holds the brand and model of type 34, so an unknown type has to clear both
  // and not just leave them alone.
  MarcaModeloEstacao(99, v);
  EXPECT_EQ(v.marca, "");
  EXPECT_EQ(v.modelo, "");
}

TEST(ValoresPaf, P2AndE2AreWrittenFromTheFormOrInModeAWithAtMostOneReduction) {
  // The number of reductions is the value in REGISTRO, not the number of rows: reducoes(2) is one
  // row that holds 2. The empty first argument writes the records whatever the count, A only up to
  // 1, and S not even at 0.
  auto reducoes = [](int n) { return Make({{"REGISTRO", FieldType::Integer}}, {{n}}); };
  EXPECT_TRUE(EscreveP2E2("", reducoes(2)));
  EXPECT_TRUE(EscreveP2E2("A", reducoes(0)));
  EXPECT_TRUE(EscreveP2E2("A", reducoes(1)));
  EXPECT_FALSE(EscreveP2E2("A", reducoes(2)));
  EXPECT_FALSE(EscreveP2E2("S", reducoes(0)));
  // A dataset without rows reads as no reduction, so mode A still writes.
  EXPECT_TRUE(EscreveP2E2("A", Make({{"REGISTRO", FieldType::Integer}}, {})));
}

// ---- U1 ---------------------------------------------------------------------

class U1 : public WithMessages {};

TEST_F(U1, FullLine) {
  // AlteracaoEmMemoria answers the change checks from memory. perguntas() lists the questions
  // asked, as table.column and key in order of asking; marca() makes one question answer that the
  // record changed; falhaEm() makes the check of a column fail with the given text. With nothing
  // set, as here, no record has changed.
  AlteracaoEmMemoria nenhuma;
  const std::string line = RegistroU1(Valores(), &nenhuma);
  // clang-format off
  EXPECT_EQ(line, "U1" "12345678000190" "123456789" + Sp(5) + "98765" + Sp(9) + "PADARIA BOM GOSTO LTDA" + Sp(28));
  // clang-format on
  EXPECT_EQ(line.size(), 94u);
  // U1 asks a single question, with ten asterisks in place of a product code. P2 and E2 ask with
  // real codes, so their marks and this one do not mix.
  EXPECT_EQ(nenhuma.perguntas(), std::vector<std::string>{"PRODUTO.CDPRODUTO **********"});
}

TEST_F(U1, CompanyNameTakesTheQuestionMarkFillWhenAProductChanged) {
  AlteracaoEmMemoria alterada;
  alterada.marca("PRODUTO", "CDPRODUTO", "**********");
  ValoresPaf v = Valores();

  v.estabelecimento.razaoSocial = std::string(60, 'N');
  // The company name takes positions 45 to 94. A name that fills all 50 leaves no blank to turn
  // into a question mark, so the whole field is replaced; a shorter one keeps its text and only
  // the padding changes, as ABC does below.
  EXPECT_EQ(RegistroU1(v, &alterada).substr(44), Q(50));

  v.estabelecimento.razaoSocial = "ABC";
  EXPECT_EQ(RegistroU1(v, &alterada).substr(44), "ABC" + Q(47));

  // the NFC-e file makes no check; a long name is cut to 50
  v.estabelecimento.razaoSocial = std::string(49, 'N') + "XYZ";
  EXPECT_EQ(RegistroU1(v, nullptr).substr(44), std::string(49, 'N') + "X");
}

TEST_F(U1, AFailedCheckIsShownAndCountsAsNoAlteration) {
  AlteracaoEmMemoria falha;
  falha.falhaEm("PRODUTO", "CDPRODUTO", "connection lost");
  const std::string line = RegistroU1(Valores(), &falha);
  // The line is still written, with blanks as if nothing had changed; the error reaches the user
  // through the message sink and does not stop the file.
  EXPECT_EQ(line.substr(44), "PADARIA BOM GOSTO LTDA" + Sp(28));
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].text, "connection lost");
}

// ---- A2 ---------------------------------------------------------------------

ds::Dataset A2Rows(const std::vector<std::vector<ds::Value>>& rows) {
  // DATA_MOVIMENTO is text that already has the form YYYYMMDD. It is copied into the line, and its
  // order as text is also its order in time.
  return Make({{"IDTIPORECE"}, {"NMTIPORECE"}, {"TOTAL", FieldType::Float}, {"DATA_MOVIMENTO"}, {"TIPO"}}, rows);
}

TEST(A2, FullLinesInDateOrder) {
  ds::Dataset a2 = A2Rows({
      {"1", "CARTAO DE CREDITO", 1234.5, "20240302", "1"},
      {"2", "DINHEIRO", 0.0, "20240301", "2"},
      {"3", "CHEQUE PRE-DATADO DO CLIENTE ESPECIAL", 57.99, "20240302", "3"},
  });
  // The rows come in as 2, 1 and 2 March. The second one moves to the front, and the two of 2
  // March must not swap places, so the sort has to be stable. Totals are cents in 12 digits:
  // 1234.5 gives 000000123450.
  const Linhas lines = RegistrosA2(a2);
  ASSERT_EQ(lines.size(), 3u);
  // clang-format off
  EXPECT_EQ(lines[0], "A2" "20240301" "DINHEIRO" + Sp(17) + "2" "000000000000");
  EXPECT_EQ(lines[1], "A2" "20240302" "CARTAO DE CREDITO" + Sp(8) + "1" "000000123450");
  // clang-format on
  // same date: the packet's order stays; the name is cut to 25
  // clang-format off
  EXPECT_EQ(lines[2], "A2" "20240302" "CHEQUE PRE-DATADO DO CLIE" "3" "000000005799");
  // clang-format on
  ExpectLength(lines, 48);
  // The sorting is done with an index set on the caller's own dataset, so the new order remains
  // after the call.
  EXPECT_EQ(a2.IndexName(), "IndiceNr");
}

TEST(A2, ADateThatIsNotEightCharactersIsRefusedNamingTheColumn) {
  ds::Dataset a2 = A2Rows({{"1", "DINHEIRO", 10.0, nullptr, "1"}});
  try {
    // The null date has no characters at all. Written as it is, it would pull the name, type and
    // total 8 places to the left, so the whole call fails and names the column to look at.
    RegistrosA2(a2);
    FAIL() << "no error";
  } catch (const ValorForaDoCampo& e) {
    EXPECT_NE(std::string(e.what()).find("DATA_MOVIMENTO"), std::string::npos) << e.what();
  }
}

// ---- P2 ---------------------------------------------------------------------

ds::Dataset Produtos(const std::vector<std::vector<ds::Value>>& rows) {
  // clang-format off
  return Make({{"CDPRODUTO"}, {"CDIMPOSTO"}, {"CDPRODIMPFIS"}, {"CDARVPROD"}, {"CDCEST"}, {"CDCLASFISC"},
               {"NMPRODUTO"}, {"SGUNIDADE"}, {"IDORIGPRODPR"}, {"IDTPIMPOSFIS"},
               {"VRPEALIMPFIS", FieldType::Float}, {"VRPRECITEM", FieldType::Float}},
              rows);
  // clang-format on
}

class P2 : public WithMessages {};

TEST_F(P2, FullLine) {
  ds::Dataset p = Produtos({{"0000012", "01", "7891234567895", "01.02.003", "2803800", "21069090", "PAO FRANCES", "KG",
                             "P", "T", 18.0, 12.5}});
  AlteracaoEmMemoria nenhuma;
  // The checks use three kinds of key. PRODUTO is asked with the product code alone, 0000012.
  // ALIQIMPFIS takes branch, product and tax code joined without separators: 0001, 0000012 and 01
  // make 0001000001201. ITEMPRECO takes branch and product, 00010000012. As no check answers yes,
  // the row goes through all seven.
  const Linhas lines = RegistrosP2(p, Valores(), &nenhuma);
  ASSERT_EQ(lines.size(), 1u);
  // clang-format off
  EXPECT_EQ(lines[0], "P2" "12345678000190" "7891234567895 " "2803800" "21069090" "PAO FRANCES" + Sp(39) +
                          "KG" + Sp(4) + "T" "P" "T" "1800" "000000001250");
  // clang-format on
  EXPECT_EQ(lines[0].size(), 120u);
  // every check of the row, with its key, in one group
  EXPECT_EQ(
      nenhuma.perguntas(),
      (std::vector<std::string>{"PRODUTO.CDPRODUTO 0000012", "PRODUTO.CDARVPROD 0000012", "PRODUTO.NMPRODUTO 0000012",
                                "ALIQIMPFIS.CDIMPOSTO 0001000001201", "ALIQIMPFIS.IDTPIMPOSFIS 0001000001201",
                                "ALIQIMPFIS.VRPEALIMPFIS 0001000001201", "ITEMPRECO.VRPRECITEM 00010000012"}));
}

TEST_F(P2, TaxSituationRateAndPrice) {
  struct Case {
    const char* situacao;
    double aliquota;
    double preco;
    const char* expected;  // situation, rate, price: positions 104 to 120
  };
  const std::vector<Case> cases = {
      // clang-format off
      {"F", 18.0, 12.5, "F" "0000" "000000001250"},
      {"I", 18.0, 0.0, "I" "0000" "000000000000"},
      {"N", 12.0, 1.0, "N" "0000" "000000000100"},
      {"", 18.0, 3.75, "N" "0000" "000000000375"},
      {" ", 18.0, 3.75, "N" "0000" "000000000375"},
      {"T", 18.0, 12.5, "T" "1800" "000000001250"},
      {"T", 7.5, 1234567.891, "T" "0750" "000123456789"},
      {"S", 5.0, 99.999, "S" "0500" "000000010000"},
      // clang-format on
  };
  for (const auto& c : cases) {
    ds::Dataset p = Produtos({{"1", "01", "789", "", "", "", "X", "UN", "T", c.situacao, c.aliquota, c.preco}});
    const Linhas lines = RegistrosP2(p, Valores(), nullptr);
    ASSERT_EQ(lines.size(), 1u);
    // Position 104 is index 103. The tail is compared as one string, so a slip in the width of any
    // of the three fields shows up here.
    EXPECT_EQ(lines[0].substr(103), c.expected) << "situation \"" << c.situacao << "\" rate " << c.aliquota;
    EXPECT_EQ(lines[0].size(), 120u);
  }
}

TEST_F(P2, CodeFallsBackToTheTreeCodeAndEmptyCestAndNcmAreBlank) {
  ds::Dataset p = Produtos({{"1", "01", "  ", "01.02.003", "", "", "X", "UN", "T", "T", 18.0, 1.0}});
  const std::string line = RegistrosP2(p, Valores(), nullptr).at(0);
  EXPECT_EQ(line.substr(16, 14), "01.02.003     ");
  // These 15 positions are the 7 of the CEST and the 8 of the NCM. A missing code is left blank
  // and not zero-filled, as zeros would look like a code.
  EXPECT_EQ(line.substr(30, 15), Sp(15));
}

TEST_F(P2, UnitTakesTheFillWhenTheProductItsRateOrItsPriceChanged) {
  struct Case {
    const char* tabela;
    const char* campo;
    const char* chave;
    const char* unidade;
    std::string expected;
  };
  // The row under test is product 77 with tax code 03 in branch 0001, hence the keys 77, 00017703
  // and 000177; the codes are joined as stored, without padding. UN leaves four blanks that become
  // question marks. PACOTE fills all 6 positions and UNIDADES exceeds them, so for both the whole
  // field is replaced.
  const std::vector<Case> cases = {
      {"PRODUTO", "NMPRODUTO", "77", "UN", "UN" + Q(4)},
      {"ALIQIMPFIS", "VRPEALIMPFIS", "00017703", "UN", "UN" + Q(4)},
      {"ITEMPRECO", "VRPRECITEM", "000177", "UN", "UN" + Q(4)},
      {"PRODUTO", "CDPRODUTO", "77", "PACOTE", Q(6)},
      {"PRODUTO", "CDPRODUTO", "77", "UNIDADES", Q(6)},
      {"ITEMPRECO", "VRPRECITEM", "77", "UN", "UN    "},       // a key without the branch is another record
      {"PRODUTO", "CDPRODUTO", "**********", "UN", "UN    "},  // U1's check, not P2's
  };
  for (const auto& c : cases) {
    AlteracaoEmMemoria m;
    m.marca(c.tabela, c.campo, c.chave);
    ds::Dataset p = Produtos({{"77", "03", "789", "", "", "", "X", c.unidade, "T", "T", 18.0, 1.0}});
    // The unit takes positions 96 to 101 of the P2 line.
    EXPECT_EQ(RegistrosP2(p, Valores(), &m).at(0).substr(95, 6), c.expected)
        << c.tabela << "." << c.campo << " " << c.chave;
  }
  // without checks (the NFC-e file) the unit stays as stored, even when changed
  AlteracaoEmMemoria m;
  m.marca("PRODUTO", "CDPRODUTO", "77");
  ds::Dataset p = Produtos({{"77", "03", "789", "", "", "", "X", "UN", "T", "T", 18.0, 1.0}});
  EXPECT_EQ(RegistrosP2(p, Valores(), nullptr).at(0).substr(95, 6), "UN    ");
}

TEST_F(P2, AFailedCheckEndsTheRowsGroupOnlyAndIsShown) {
  AlteracaoEmMemoria m;
  // The three PRODUTO checks of row 1 come first and answer no, then this one fails and the price
  // check after it is not reached.
  m.falhaEm("ALIQIMPFIS", "CDIMPOSTO", "timeout");
  m.marca("ITEMPRECO", "VRPRECITEM", "00011");  // not asked: the group of row 1 ended
  // This is the first question asked for row 2, ahead of the tax check that fails. The row
  // therefore gets its fill although falhaEm names no key that would tie the failure to row 1.
  m.marca("PRODUTO", "CDPRODUTO", "2");
  ds::Dataset p = Produtos({{"1", "01", "789", "", "", "", "X", "UN", "T", "T", 18.0, 1.0},
                            {"2", "01", "790", "", "", "", "Y", "UN", "T", "T", 18.0, 1.0}});
  const Linhas lines = RegistrosP2(p, Valores(), &m);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(95, 6), "UN    ");
  EXPECT_EQ(lines[1].substr(95, 6), "UN" + Q(4));
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].text, "timeout");
}

TEST_F(P2, ATaxSituationOfMoreThanOneCharacterIsRefused) {
  ds::Dataset p = Produtos({{"1", "01", "789", "", "", "", "X", "UN", "T", "FF", 18.0, 1.0}});
  // The field is one character wide. Cut like a long unit, FF would pass for the valid situation
  // F, and written whole it would shift rate and price, so the call throws.
  EXPECT_THROW(RegistrosP2(p, Valores(), nullptr), ValorForaDoCampo);
}

// ---- E2 ---------------------------------------------------------------------

ds::Dataset Estoque(const std::vector<std::vector<ds::Value>>& rows) {
  // clang-format off
  return Make({{"CDPRODUTO"}, {"CDPRODIMPFIS"}, {"CDARVPROD"}, {"CDCEST"}, {"CDCLASFISC"}, {"NMPRODUTO"},
               {"SGUNIDADE"}, {"QTESTOQDIA", FieldType::Float}},
              rows);
  // clang-format on
}

class E2 : public WithMessages {};

TEST_F(E2, FullLineWithDotsRemovedFromCestAndNcm) {
  // With their dots the two codes are 9 and 10 characters long, too wide for fields of 7 and 8;
  // without them they fit exactly.
  ds::Dataset e =
      Estoque({{"0000012", "7891234567895", "01.02.003", "28.038.00", "2106.90.90", "PAO FRANCES", "KG", 12.345}});
  AlteracaoEmMemoria nenhuma;
  const Linhas lines = RegistrosE2(e, Valores(), &nenhuma);
  ASSERT_EQ(lines.size(), 1u);
  // clang-format off
  EXPECT_EQ(lines[0], "E2" "12345678000190" "7891234567895 " "2803800" "21069090" "PAO FRANCES" + Sp(39) +
                          "KG" + Sp(4) + "+" "000012345");
  // clang-format on
  EXPECT_EQ(lines[0].size(), 111u);
  // A stock line depends on neither rate nor price, so after the three PRODUTO checks E2 asks only
  // for the stock total, with branch and product joined as the key.
  EXPECT_EQ(nenhuma.perguntas(),
            (std::vector<std::string>{"PRODUTO.CDPRODUTO 0000012", "PRODUTO.CDARVPROD 0000012",
                                      "PRODUTO.NMPRODUTO 0000012", "POSESTATU.QTTOTALESTOQ 00010000012"}));
}

TEST_F(E2, SignAndQuantity) {
  // The sign has its own position, 102, and the 9 digits after it hold the absolute quantity in
  // thousandths: -2.5 gives a minus and 000002500. Zero carries a plus. 0.0004 is 0.4 thousandths
  // and rounds to zero, and 999999.999 is the largest quantity that fits.
  const std::vector<std::pair<double, std::string>> cases = {{-2.5, "-000002500"},
                                                             {0.0, "+000000000"},
                                                             {1.0, "+000001000"},
                                                             {999999.999, "+999999999"},
                                                             {0.0004, "+000000000"}};
  for (const auto& [quantidade, expected] : cases) {
    ds::Dataset e = Estoque({{"1", "789", "", "", "", "X", "UN", quantidade}});
    const std::string line = RegistrosE2(e, Valores(), nullptr).at(0);
    EXPECT_EQ(line.substr(101), expected) << quantidade;
  }
  // a million units no longer fit the nine digits
  ds::Dataset e = Estoque({{"1", "789", "", "", "", "X", "UN", 1000000.0}});
  // 1000000 is 1000000000 thousandths, 10 digits for a field of 9.
  EXPECT_THROW(RegistrosE2(e, Valores(), nullptr), ValorForaDoCampo);
}

TEST_F(E2, UnitTakesTheFillWhenTheProductOrItsStockChanged) {
  AlteracaoEmMemoria m;
  // The stock mark needs the branch before the product code, 0001B, while the PRODUTO mark below
  // uses the bare code C. Row A has no mark and shows that a change in one row does not spread to
  // its neighbours.
  m.marca("POSESTATU", "QTTOTALESTOQ", "0001B");
  m.marca("PRODUTO", "CDARVPROD", "C");
  ds::Dataset e = Estoque({{"A", "1", "", "", "", "X", "UN", 1.0},
                           {"B", "2", "", "", "", "X", "UN", 1.0},
                           {"C", "3", "", "", "", "X", "LITROS", 1.0}});
  const Linhas lines = RegistrosE2(e, Valores(), &m);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(95, 6), "UN    ");
  EXPECT_EQ(lines[1].substr(95, 6), "UN" + Q(4));
  // LITROS has exactly 6 letters, so there is no blank to fill and the whole unit is replaced.
  EXPECT_EQ(lines[2].substr(95, 6), Q(6));
  ExpectLength(lines, 111);
}

TEST_F(E2, NfceLayoutAddsTheGenerationAndStockDates) {
  AlteracaoEmMemoria m;
  m.marca("PRODUTO", "CDPRODUTO", "1");
  ds::Dataset e = Estoque({{"1", "", "01.9", "28.038.00", "", "X", "UN", -2.5}});
  // The two dates are arguments and not taken from the rows. The first comes with a time of 09:30
  // that is dropped; each adds 8 digits, so the line grows from 111 to 127. As the row has no tax
  // code for the product, the tree code 01.9 takes its place.
  const Linhas lines =
      RegistrosE2NFCe(e, Valores(), kal::EncodeDateTime(2024, 4, 2, 9, 30, 0), kal::EncodeDate(2024, 3, 31));
  ASSERT_EQ(lines.size(), 1u);
  // clang-format off
  EXPECT_EQ(lines[0], "E2" "12345678000190" "01.9" + Sp(10) + "2803800" + Sp(8) + "X" + Sp(49) + "UN" + Sp(4) +
                          "-" "000002500" "20240402" "20240331");
  // clang-format on
  EXPECT_EQ(lines[0].size(), 127u);
}

// ---- E3 ---------------------------------------------------------------------

TEST(E3, FullLine) {
  // The stock instant 20240331221530 is split after the eighth digit into date and time. Brand and
  // model have 20 positions each and the serial 20.
  const std::string line = RegistroE3(Valores());
  // clang-format off
  EXPECT_EQ(line, "E3" "BE091234567890123456" "S" "ECF-IF " "EPSON" + Sp(15) + "TM-T81F" + Sp(13) +
                      "20240331" "221530");
  // clang-format on
  EXPECT_EQ(line.size(), 84u);

  // without TAVOLO.CDS and with a printer type outside the table
  ValoresPaf v = Valores();
  v.nrSerieEcf.clear();
  // Valores() had already set brand and model for type 31, so type 0 has to empty them. Missing
  // values leave their positions blank, which keeps the line at its full width.
  MarcaModeloEstacao(0, v);
  // clang-format off
  EXPECT_EQ(RegistroE3(v), "E3" + Sp(20) + "S" "ECF-IF " + Sp(40) + "20240331" "221530");
  // clang-format on
}

// ---- H2 ---------------------------------------------------------------------

ds::Dataset Troco(const std::vector<std::vector<ds::Value>>& rows) {
  // clang-format off
  return Make({{"DTENTRVENDA", FieldType::DateTime}, {"CDADMINCART"}, {"NRCUPOMFIS"}, {"NRCONTCUPOMFISC"},
               {"VRMOVIVEND", FieldType::Float}, {"NRINSCRCONS"}},
              rows);
  // clang-format on
}

TEST(H2, FullLines) {
  ds::Dataset h = Troco({
      {kal::EncodeDateTime(2024, 3, 5, 10, 20, 0), "01.027.058/0001-91", "4521", "000387", 12.5, "123.456.789-09"},
      {kal::EncodeDateTime(2024, 3, 6, 11, 0, 0), "", "4522", "388", 0.3, nullptr},
  });
  // Fields without data are filled with zeros: the empty administrator and the null buyer each
  // give 14 of them. The buyer loses its punctuation before it is zero-filled, which the
  // administrator's CNPJ does not. Both document numbers are brought to 9 digits whether or not
  // they are stored with leading zeros, 000387 and 388 giving 000000387 and 000000388. The amount
  // is cents in 13 digits.
  const Linhas lines = RegistrosH2(h, Valores());
  ASSERT_EQ(lines.size(), 2u);
  // clang-format off
  const std::string printer = "BE091234567890123456" "S" "ECF-IF " "EPSON" + Sp(15) + "TM-T81F" + Sp(13);
  // clang-format on
  // the administrator's CNPJ is written as stored, cut to 14
  // clang-format off
  EXPECT_EQ(lines[0], "H2" "01.027.058/000" + printer + "000004521" "000000387" "0000000001250" "20240305"
                      "00012345678909" "0000000");
  EXPECT_EQ(lines[1], "H2" "00000000000000" + printer + "000004522" "000000388" "0000000000030" "20240306"
                      "00000000000000" "0000000");
  // clang-format on
  ExpectLength(lines, 144);
}

// ---- S2 ---------------------------------------------------------------------

ds::Dataset S2Rows(const std::vector<std::vector<ds::Value>>& rows) {
  // clang-format off
  return Make({{"NRMESA"}, {"DSCOMANDA"}, {"DATA_ABER"}, {"HORA_ABERTURA"}, {"SITUACAO_MESA"}, {"NRVENDAREST"},
               {"TOTIT", FieldType::Float}},
              rows);
  // clang-format on
}

// Makes the answer of a BuscaCoo: the printer's serial and the document number, or no row for a
// sale without a document. The line writes them the other way round, number first.
ds::Dataset Coo(const std::vector<std::vector<ds::Value>>& rows) {
  return Make({{"ECF_PARCIAL"}, {"COO_PARCIAL"}}, rows);
}

TEST(S2, FullLinesWithTheTableOrAccountAndTheLastDocument) {
  ds::Dataset s2 = S2Rows({
      {"12", "RES-FAMILIA SILVA", "20240305", "14:05:09", "A", "900001", 57.9},
      {"0", "COMANDA DO BALCAO 1", "20240305", "19:30:00", "A", "900002", 0.0},
      {"3", "MESA 3", "20240306", "08:00:01", "A", "900003", 1234.56},
  });
  std::vector<std::string> asked;
  // The lookup gets the NRVENDAREST of the row. It returns nothing for the second sale, whose
  // number and serial must then stay blank, 9 and 20 positions, and not repeat those of the sale
  // before it.
  BuscaCoo coo = [&](const std::string& nrVendaRest) {
    asked.push_back(nrVendaRest);
    if (nrVendaRest == "900002") return Coo({});
    return Coo({{"BE091234567890123456", "4521"}});
  };
  const Linhas lines = RegistrosS2(s2, Valores(), coo);
  ASSERT_EQ(lines.size(), 3u);
  // clang-format off
  EXPECT_EQ(lines[0], "S2" "12345678000190" "20240305" "140509" "12" + Sp(11) + "0000000005790" "4521" + Sp(5) +
                          "BE091234567890123456");
  EXPECT_EQ(lines[1], "S2" "12345678000190" "20240305" "193000" "COMANDA DO BA" "0000000000000" + Sp(29));
  EXPECT_EQ(lines[2].substr(24), "080001" "MESA 3" + Sp(7) + "0000000123456" "4521" + Sp(5) +
                                     "BE091234567890123456");
  // clang-format on
  ExpectLength(lines, 85);
  // One lookup per row, in the order of the rows, also when a total is zero.
  EXPECT_EQ(asked, (std::vector<std::string>{"900001", "900002", "900003"}));
}

TEST(S2, OnlyAnUpperCaseResPrefixMeansTheTableNumber) {
  // The prefix alone decides and no dash is needed: RESERVA is replaced by table 8, while the
  // lower-case res 7 is kept as an account name.
  ds::Dataset s2 = S2Rows(
      {{"7", "res 7", "20240305", "14:05:09", "A", "1", 1.0}, {"8", "RESERVA", "20240305", "14:05:09", "A", "2", 1.0}});
  const Linhas lines = RegistrosS2(s2, Valores(), [](const std::string&) { return Coo({}); });
  EXPECT_EQ(lines.at(0).substr(30, 13), "res 7" + Sp(8));
  EXPECT_EQ(lines.at(1).substr(30, 13), "8" + Sp(12));
}

TEST(S2, NfceLayoutHasABlankCooAndNoSerial) {
  ds::Dataset s2 = S2Rows({{"12", "RES-1", "20240305", "14:05:09", "A", "900001", 57.9}});
  int asked = 0;
  // The lookup returns a row with data so that the blanks in the line prove that its answer is not
  // written.
  const Linhas lines = RegistrosS2NFCe(s2, Valores(), [&](const std::string&) {
    ++asked;
    return Coo({{"X", "1"}});
  });
  ASSERT_EQ(lines.size(), 1u);
  // clang-format off
  EXPECT_EQ(lines[0], "S2" "12345678000190" "20240305" "140509" "12" + Sp(11) + "0000000005790" + Sp(9));
  // clang-format on
  EXPECT_EQ(lines[0].size(), 65u);
  // The lookup is still called once for the row when it is given, even though the line leaves the
  // number blank. The call without a lookup, below, must produce the same line.
  EXPECT_EQ(asked, 1);
  // Puts the dataset back on its first row, so that the second call does not depend on where the
  // first one left the cursor.
  s2.First();
  EXPECT_EQ(RegistrosS2NFCe(s2, Valores()).at(0), lines[0]);
}

TEST(S2, AnOpeningTimeThatIsNotHhMmSsIsRefused) {
  ds::Dataset s2 = S2Rows({{"1", "MESA", "20240305", "", "A", "1", 1.0}});
  // The time field takes 6 digits, 14:05:09 losing its colons to become 140509. An empty time
  // would leave the account, total and document 6 places too far left.
  EXPECT_THROW(RegistrosS2(s2, Valores(), [](const std::string&) { return Coo({}); }), ValorForaDoCampo);
}

// ---- S3 ---------------------------------------------------------------------

ds::Dataset S3Rows(const std::vector<std::vector<ds::Value>>& rows) {
  // clang-format off
  return Make({{"NRMESA"}, {"DSCOMANDA"}, {"DATA_ABER"}, {"HORA_ABERTURA"}, {"CDPRODUTO"}, {"CDBARPRODUTO"},
               {"DESCRICAO"}, {"QUANTIDADE", FieldType::Float}, {"UNIDADE"}, {"VALOR_UNITARIO", FieldType::Float},
               {"NRPRODCOMVEN"}},
              rows);
  // clang-format on
}

TEST(S3, FullLinesAndQuantities) {
  ds::Dataset s3 = S3Rows({
      {"12", "RES-FAMILIA", "20240305", "14:05:09", "0000012", "7891234567895", "CERVEJA LATA", 1.5, "UN", 12.0, "1"},
      {"3", "COMANDA 44", "20240305", "14:10:00", "0000013", "", "PORCAO DE FRITAS", 0.25, "KG", 39.9, "2"},
      {"3", "COMANDA 44", "20240305", "14:10:00", "0000014", "", "AGUA", 3.0, "GARRAFA", 0.0, "3"},
  });
  // The product code falls back to CDPRODUTO when CDBARPRODUTO is empty, as in the second and
  // third rows, and the table or account follows the same RES rule as S2. Quantity is thousandths
  // in 7 digits, 0.25 giving 0000250, and the unit price cents in 8, 39.9 giving 00003990.
  const Linhas lines = RegistrosS3(s3, Valores());
  ASSERT_EQ(lines.size(), 3u);
  // clang-format off
  EXPECT_EQ(lines[0], "S3" "12345678000190" "20240305" "140509" "12" + Sp(11) + "7891234567895 " "CERVEJA LATA" +
                          Sp(88) + "0001500" "UN " "00001200" "3" "2");
  EXPECT_EQ(lines[1].substr(30), "COMANDA 44" + Sp(3) + "0000013" + Sp(7) + "PORCAO DE FRITAS" + Sp(84) +
                                     "0000250" "KG " "00003990" "32");
  // The quantity starts at position 158, right after the 100 of the description. GARRAFA is cut to
  // the 3 positions of the unit, where a number that is too wide would be refused.
  EXPECT_EQ(lines[2].substr(157), "0003000" "GAR" "00000000" "32");
  // clang-format on
  ExpectLength(lines, 177);
}

TEST(S3, TenThousandUnitsNoLongerFitTheQuantity) {
  // 10000 units are 10000000 thousandths, 8 digits for a field of 7. The other values fit their
  // fields, so the error can only be about the quantity.
  ds::Dataset s3 = S3Rows({{"1", "MESA", "20240305", "14:05:09", "1", "", "X", 10000.0, "UN", 1.0, "1"}});
  try {
    RegistrosS3(s3, Valores());
    FAIL() << "no error";
  } catch (const ValorForaDoCampo& e) {
    EXPECT_NE(std::string(e.what()).find("QUANTIDADE"), std::string::npos) << e.what();
  }
}

}  // namespace
