/*
 * Pins down the text rules behind the register lines (padded counters and amounts, brand and
 * model, totalizer codes, "?" filling, keys joined from a row's columns), then the checks that
 * tell whether a record was altered. A table, a column and a key form one counter text, and an
 * AlteracaoCheck answers whether that text marks an alteration. VerificaGrupo puts a list of such
 * questions to a check, so the tests hand it an in-memory check with planted marks and errors, or
 * one that aborts. AlteracaoPrefetch is tested apart, with lambdas that stand for the database and
 * record or count the fetches.
 */
#include "Cli_kal00700/registers/rules.h"

#include <gtest/gtest.h>

#include "kal/datetime.h"
#include "kal/messages.h"
#include "kal/rtl.h"

namespace {

using namespace cli::registers;
using ds::FieldType;

// Empty and "ERRO" read as zero and still fill the width, so the column keeps its length without a
// usable counter. Leading zeros in the input count towards the width: "0042" at width 6 gains only
// two more.
TEST(RegisterRules, CounterTextZeroForEmptyAndErroThenInteger) {
  struct Case {
    const char* text;
    int width;
    const char* expected;
  } cases[] = {
      {"", 6, "000000"},     {"ERRO", 6, "000000"},   {"0042", 6, "000042"},
      {"7", 9, "000000007"}, {"123456", 6, "123456"}, {"1234567", 6, "1234567"},  // a longer value stays whole
  };
  for (const auto& c : cases) EXPECT_EQ(Contador(c.text, c.width), c.expected) << c.text;
  EXPECT_THROW(Contador("erro", 6), kal::EConvertError);  // only the exact "ERRO" reads as 0
  // Leading digits are not enough: the whole text must convert, or nothing is returned.
  EXPECT_THROW(Contador("12A", 6), kal::EConvertError);
}

// The overload that takes a field has to put the column name in the error, because the bad text
// alone does not tell which column of a row it came from.
TEST(RegisterRules, CounterErrorOfAColumnNamesIt) {
  ds::Dataset d("cdsReducaoZ");
  d.GetFieldDefs().Add("NRREDREDZ", FieldType::String, 10);
  d.CreateDataSet();
  d.AppendRecord({"12X"});
  d.First();
  try {
    Contador(d.FieldByName("NRREDREDZ"), 6);
    // Without this line a Contador that returned normally would skip both checks in the catch
    // block and the test would pass.
    FAIL() << "no error";
  } catch (const kal::EConvertError& e) {
    EXPECT_NE(std::string(e.what()).find("NRREDREDZ"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("12X"), std::string::npos) << e.what();
  }
}

TEST(RegisterRules, AmountDigitsAndUserNumber) {
  // Amounts are written in hundredths without a decimal mark, then padded: 12.5 becomes 1250 and
  // gains nine zeros to reach 13 digits.
  EXPECT_EQ(Valor(12.5, 13), "0000000001250");
  EXPECT_EQ(Valor(0, 4), "0000");
  EXPECT_EQ(Valor(3.75, 6), "000375");
  // Quantities carry three decimals where amounts carry two, so 2.5 becomes 2500 before padding.
  EXPECT_EQ(Quantidade(2.5, 7), "0002500");

  // The cases agree with taking the third and fourth characters: "000301" gives "03", "AB5" has
  // only the 5 and is padded, and a text that ends before the third falls back to "01".
  EXPECT_EQ(NumeroUsuario("000301"), "03");
  EXPECT_EQ(NumeroUsuario("AB5"), "05");
  EXPECT_EQ(NumeroUsuario("AB"), "01");
  EXPECT_EQ(NumeroUsuario(""), "01");
}

// The column holds brand and model around a bar. Each part that is empty is looked up by the type
// on its own, so a text in the row wins over the table: type 34 supplies the brand in the third
// case but leaves the model alone.
TEST(RegisterRules, BrandAndModelOfARowWithTheTypeTableFallback) {
  struct Case {
    const char* column;
    int type;
    const char* brand;
    // In the last case a model of 33 digits comes back with 30, which is the longest model kept.
    const char* model;
  } cases[] = {
      {"EPSON|TM-T81F", 0, "EPSON", "TM-T81F"},
      {"", 31, "EPSON", "TM-T81F"},
      {"|TM-T900F", 34, "BEMATECH", "TM-T900F"},  // only the empty part comes from the table
      {"DARUMA|", 33, "DARUMA", "TM-T900F"},
      {"FS700", 24, "DARUMA", "FS700"},  // no bar: all of it is the model
      {"A|B|C", 0, "A", "B|C"},          // the first bar splits
      {"", 20, "", ""},                  // a type outside the table gives nothing
      {"X|123456789012345678901234567890123", 0, "X", "123456789012345678901234567890"},
  };
  for (const auto& c : cases) {
    MarcaModelo mm = MarcaModeloDaLinha(c.column, c.type);
    EXPECT_EQ(mm.marca, c.brand) << c.column;
    EXPECT_EQ(mm.modelo, c.model) << c.column;
  }
}

TEST(RegisterRules, TypeThirtyFourIsSpelledThreeWays) {
  EXPECT_EQ(ModeloPorTipo(34), "MP-4200 TH FI II");
  // This spelling has a space where the default has a hyphen; the next one keeps the hyphen but
  // has three spaces before TH. They are compared exactly, so the spacing must not be tidied.
  EXPECT_EQ(ModeloPorTipo(34, GrafiaModelo::R02_0206), "MP 4200 TH FI II");
  EXPECT_EQ(ModeloPorTipo(34, GrafiaModelo::R06_0206), "MP-4200   TH FI II");
  // The spelling has to travel through the row lookup as well, or a row with an empty column would
  // get the default one.
  EXPECT_EQ(MarcaModeloDaLinha("", 34, GrafiaModelo::R06_0206).modelo, "MP-4200   TH FI II");
  // The other types are spelled alike everywhere.
  EXPECT_EQ(ModeloPorTipo(32, GrafiaModelo::R02_0206), "MP-4200 TH FI");
  EXPECT_EQ(ModeloPorTipo(32, GrafiaModelo::R06_0206), "MP-4200 TH FI");
}

// With the flag on, a short value is filled to the width, but a value that is too long is replaced
// by question marks altogether instead of being cut. With the flag off it passes unchanged.
TEST(RegisterRules, QuestionMarkFill) {
  EXPECT_EQ(PreencheInterrogacao("MP-4200 TH FI", 20, true), "MP-4200 TH FI???????");
  EXPECT_EQ(PreencheInterrogacao("1234567890123456789012345", 20, true), std::string(20, '?'));
  // Exactly 20 characters at width 20 already counts as too long: no "?" could be added, so the
  // value is replaced.
  EXPECT_EQ(PreencheInterrogacao("12345678901234567890", 20, true), std::string(20, '?'));
  EXPECT_EQ(PreencheInterrogacao("ABC", 6, true), "ABC???");
  EXPECT_EQ(PreencheInterrogacao("", 3, true), "???");
  EXPECT_EQ(PreencheInterrogacao("AÇÃO", 6, true), "AÇÃO??");  // characters, not bytes
  EXPECT_EQ(PreencheInterrogacao("1234567890123456789012345", 20, false), "1234567890123456789012345");
}

TEST(RegisterRules, TotalizerCode) {
  struct Case {
    const char* seq;
    double rate;
    const char* code;
  } cases[] = {
      {"1", 18, "01T1800"},  {"02", 7.5, "02T0750"}, {"3", 12, "03T1200"}, {"FF", 0, "F1     "},
      {"II", 18, "I1     "}, {"NN", 0, "N1     "},   {"XY", 0, "XY     "},  // not a defined code: kept as it stands,
                                                                            // width kept
  };
  // A numeric sequence gives two digits, T and the rate in hundredths, so 7.5 becomes 0750. FF, II
  // and NN give their letter, a 1 and five spaces, and ignore the rate, as II with 18 shows. Both
  // forms are seven characters wide.
  for (const auto& c : cases) EXPECT_EQ(CodigoTotalizador(c.seq, c.rate), c.code) << c.seq;
}

TEST(RegisterRules, KeysConcatenateTheRowsColumns) {
  ds::Dataset d("cdsImpostoRedZ");
  auto& f = d.GetFieldDefs();
  f.Add("CDFILIAL", FieldType::String, 4);
  f.Add("CDCAIXA", FieldType::String, 3);
  f.Add("NRECFREDZ", FieldType::String, 3);
  f.Add("DTREDUCAOZ", FieldType::DateTime);
  f.Add("CDIMPOSTO", FieldType::String, 4);
  f.Add("VRALIQIMPRZ", FieldType::Float);
  f.Add("NRSEQVENDA", FieldType::Integer);
  f.Add("NRSEQUITVEND", FieldType::String, 4);
  f.Add("CDPRODUTO", FieldType::String, 10);
  f.Add("NRSERIEEFCDOCNF", FieldType::String, 20);
  f.Add("NRSEQECFDOCNF", FieldType::String, 6);
  d.CreateDataSet();
  d.AppendRecord({"0001", "001", "002", kal::EncodeDateTime(2024, 3, 5, 23, 59, 0), "ICMS", 7.5, 42, "0003", "P1",
                  "BE0912", "000017"});
  // Same date as the first row but no time and a whole rate, to show that neither a time nor a
  // decimal part is required.
  d.AppendRecord({"0001", "001", "002", kal::EncodeDate(2024, 3, 5), "ICMS", 18.0, 42, "0003", "P1", "", ""});
  d.First();
  // Branch 0001, register 001 and 002 are followed by the date as day, month and year. The 23:59
  // of the row is dropped and must not move the date.
  EXPECT_EQ(ChaveReducao(d), "000100100205032024");
  EXPECT_EQ(ChaveImposto(d), "000100100205032024ICMS7,5");
  // The parts are joined without separators and the integer 42 is not padded, so one sale's key
  // can be the beginning of another's. Lookups therefore have to compare whole keys.
  EXPECT_EQ(ChaveVenda(d), "000100142");
  EXPECT_EQ(ChaveItem(d), "0001001420003");
  EXPECT_EQ(ChaveItemCancelado(d), "0001001420003P1");
  EXPECT_EQ(ChaveDocumento(d), "BE0912000017");
  d.Next();
  EXPECT_EQ(ChaveImposto(d), "000100100205032024ICMS18");
}

TEST(RegisterRules, CounterTextUpperCasesTableAndColumnButNotTheKey) {
  EXPECT_EQ(TextoContadorAlteracao("produto", "cdproduto", "**********"), "HTVLPRODUTOCDPRODUTO**********");
  AlteracaoEmMemoria m;
  m.marca("PRODUTO", "CDPRODUTO", "**********");
  m.marca("PRODUTO", "NMPRODUTO", "abc");
  EXPECT_TRUE(m.alterado("produto", "cdproduto", "**********"));
  EXPECT_TRUE(m.alterado("PRODUTO", "NMPRODUTO", "abc"));
  // The key is compared as stored: "ABC" does not find the mark set with "abc", although table and
  // column match in either case.
  EXPECT_FALSE(m.alterado("PRODUTO", "NMPRODUTO", "ABC"));
  EXPECT_FALSE(m.alterado("PRODUTO", "CDARVPROD", "abc"));
}

// Routes messages into a recording sink for each test. TearDown has to unset it, because the sink
// is a member and dies with the fixture.
class GroupGuard : public ::testing::Test {
 protected:
  void SetUp() override { kal::SetMessageSink(&sink); }
  void TearDown() override { kal::SetMessageSink(nullptr); }
  kal::RecordingMessageSink sink;
};

TEST_F(GroupGuard, StopsAtTheFirstAlteration) {
  AlteracaoEmMemoria m;
  m.marca("VENDA", "NRCUPOMFIS", "K");
  EXPECT_TRUE(
      VerificaGrupo(m, {{"VENDA", "NRSERIEIMPVND", "K"}, {"VENDA", "NRCUPOMFIS", "K"}, {"VENDA", "IDSITUVENDA", "K"}}));
  // The list of questions proves the early stop: the second one is marked, so the third,
  // IDSITUVENDA, was never asked.
  EXPECT_EQ(m.perguntas(), (std::vector<std::string>{"VENDA.NRSERIEIMPVND K", "VENDA.NRCUPOMFIS K"}));
  EXPECT_FALSE(VerificaGrupo(m, {{"VENDA", "NRSERIEIMPVND", "K"}}));
  EXPECT_TRUE(sink.messages.empty());
}

TEST_F(GroupGuard, AnErrorEndsTheGroupIsShownOnceAndCountsAsNoAlteration) {
  AlteracaoEmMemoria m;
  m.falhaEm("VENDA", "NRCUPOMFIS", "connection lost");
  m.marca("VENDA", "IDSITUVENDA", "K");  // never asked: the group ended before it
  EXPECT_FALSE(VerificaGrupo(m, {{"VENDA", "NRSERIEIMPVND", "K"},
                                 {"VENDA", "NRCUPOMFIS", "K"},
                                 {"VENDA", "IDSITUVENDA", "K"},
                                 {"ITEMVENDA", "QTPRODVEND", "K"}}));
  // The failing question is recorded too: one answered "not altered", one that threw, and the last
  // two never reached.
  EXPECT_EQ(m.perguntas().size(), 2u);
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].text, "connection lost");
  EXPECT_EQ(sink.messages[0].kind, kal::TTipoMsg::Erro);
  EXPECT_EQ(sink.messages[0].scheme, "002");
}

TEST_F(GroupGuard, AnAlterationAnsweredBeforeTheErrorStillCounts) {
  AlteracaoEmMemoria m;
  m.marca("VENDA", "NRSERIEIMPVND", "K");
  m.falhaEm("VENDA", "NRCUPOMFIS", "connection lost");
  // The first question already settles the group, so the planted failure is not reached and no
  // message appears.
  EXPECT_TRUE(VerificaGrupo(m, {{"VENDA", "NRSERIEIMPVND", "K"}, {"VENDA", "NRCUPOMFIS", "K"}}));
  EXPECT_TRUE(sink.messages.empty());
}

// Throws kal::Abort at the first question, to set it apart from the ordinary errors that
// VerificaGrupo shows.
class ThrowsAbort : public AlteracaoCheck {
 public:
  bool alterado(std::string_view, std::string_view, std::string_view) override { throw kal::Abort(); }
};

TEST_F(GroupGuard, AnAbortWasShownByTheServiceLayerAndIsNotShownAgain) {
  ThrowsAbort check;
  EXPECT_FALSE(VerificaGrupo(check, {{"VENDA", "NRCUPOMFIS", "K"}}));
  EXPECT_TRUE(sink.messages.empty());
}

TEST(AlteracaoPrefetch, OneFetchPerTableAndColumnWithTheAnswersOfSingleQueries) {
  // What the database holds: counter text and column.
  const std::vector<std::pair<std::string, std::string>> counters = {
      {"HTVLVENDANRCUPOMFIS000100142", "NRCUPOMFIS"},
      {"HTVLVENDANRCUPOMFIS00010014", "OTHER"},         // same text start, another column
      {"HTVLVENDANRCUPOMFIS0001001420", "NRCUPOMFIS"},  // a longer key is another record
  };
  std::vector<std::string> fetched;
  // Imitates the database query: the text must start with the prefix and the column must match,
  // since the prefix alone would also let in the row stored under OTHER.
  AlteracaoPrefetch p([&](std::string_view prefix, std::string_view column) {
    fetched.push_back(std::string(prefix) + "/" + std::string(column));
    std::vector<std::string> out;
    for (const auto& [text, col] : counters)
      if (text.starts_with(prefix) && col == column) out.push_back(text);
    return out;
  });
  EXPECT_TRUE(p.alterado("venda", "nrcupomfis", "000100142"));
  EXPECT_FALSE(p.alterado("VENDA", "NRCUPOMFIS", "00010014"));
  EXPECT_FALSE(p.alterado("VENDA", "NRCUPOMFIS", "000100143"));
  // Both this key and the shorter one asked first are held after a single fetch, and each must
  // match in full.
  EXPECT_TRUE(p.alterado("VENDA", "NRCUPOMFIS", "0001001420"));
  EXPECT_FALSE(p.alterado("VENDA", "IDSITUVENDA", "000100142"));
  // Five questions cost two fetches. The lower-case and upper-case forms of the first pair share
  // one, and a pair with no rows is fetched once as well.
  EXPECT_EQ(fetched, (std::vector<std::string>{"HTVLVENDANRCUPOMFIS/NRCUPOMFIS", "HTVLVENDAIDSITUVENDA/IDSITUVENDA"}));
  EXPECT_EQ(p.buscas(), 2);
}

// A failed fetch must not be remembered as an empty result, or the second question would answer
// "not altered" for a record that is marked.
TEST(AlteracaoPrefetch, AFailedFetchThrowsAndIsTriedAgain) {
  int calls = 0;
  AlteracaoPrefetch p([&](std::string_view, std::string_view) -> std::vector<std::string> {
    if (++calls == 1) throw std::runtime_error("timeout");
    return {"HTVLREDUCAOZNRREDREDZK"};
  });
  EXPECT_THROW(p.alterado("REDUCAOZ", "NRREDREDZ", "K"), std::runtime_error);
  EXPECT_TRUE(p.alterado("REDUCAOZ", "NRREDREDZ", "K"));
  EXPECT_EQ(calls, 2);
}

}  // namespace
