// The query service pattern on every engine: packets with the declared
// columns in their types, names in upper case, the scalar pattern, error
// texts A and E, services that raise, parameters bound by name.
#include <gtest/gtest.h>

#include "Srv_kal00700/services.h"
#include "kal/rtl.h"
#include "kal/text.h"
#include "store_fixture.h"

namespace {

using srvtest::At;
using srvtest::StoreTest;

class Framework : public StoreTest {
 protected:
  void posEstatu(const std::string& produto, const std::string& almox, const std::string& local, ds::Value qt,
                 kal::TDateTime dtMov) {
    store().exec(
        "INSERT INTO POSESTATU (CDFILIAL, CDPRODUTO, CDALMOXARIFE, CDLOCALESTOQ, NRLOTEESTQ, NRSUBLOTE, "
        "QTTOTALESTOQ, VRTOTALESTOQ, DTULTMOVIMEN) VALUES ('0001', :P, :A, :L, '1', '1', :Q, 10, :D)",
        {{"P", produto}, {"A", almox}, {"L", local}, {"Q", qt}, {"D", dtMov}});
  }
};

TEST_P(Framework, EmptyResultCarriesEveryColumnInUpperCase) {
  const ds::Dataset d = std::get<ds::Dataset>(srv::GetImpfiscal("9999"));
  EXPECT_EQ(d.RecordCount(), 0);
  // Declared columns in their types; the rest as the engine gives them.
  ASSERT_NE(d.FindField("NRSERIEIMPRPERS"), nullptr);
  EXPECT_EQ(d.FieldByName("NRSERIEIMPRPERS").DataType(), ds::FieldType::String);
  EXPECT_EQ(d.FieldByName("NRSERIEIMPRPERS").Size(), 30);
  std::vector<std::string> names;
  for (int i = 0; i < d.FieldCount(); ++i) names.push_back(d.Fields(i).FieldName());
  EXPECT_EQ(names,
            (std::vector<std::string>{"CDFILIAL", "NRSERIEIMPRPERS", "NRECFIMPRPERS", "CDCAIXA", "DSMODMARCAECF"}));
}

TEST_P(Framework, DeclaredTypesAndTheScalarPattern) {
  posEstatu("10", "1", "1", 2.5, At("2024-01-10 09:00:00"));
  posEstatu("10", "2", "7", 4.25, At("2024-01-12 18:30:00"));
  posEstatu("11", "1", "1", nullptr, At("2024-01-11 10:00:00"));

  // The sum is text or a decimal in the engines; the packet has the declared types.
  const ds::Dataset total = srv::OpenDataset("adqPosEstAtu", {{"P_CDFILIAL", "0001"}, {"P_CDPRODUTO", "10"}});
  ASSERT_EQ(total.RecordCount(), 1);
  EXPECT_EQ(total.FieldByName("QTESTOQDIA").DataType(), ds::FieldType::Float);
  EXPECT_EQ(total.FieldByName("DTPOSIESTQ").DataType(), ds::FieldType::DateTime);
  EXPECT_DOUBLE_EQ(total.FieldByName("QTESTOQDIA").AsFloat(), 6.75);
  EXPECT_EQ(total.FieldByName("DTPOSIESTQ").AsDateTime(), At("2024-01-12 18:30:00"));

  double qt = -1;
  kal::TDateTime dt;
  // An empty warehouse reads the branch total of every stock place ...
  ASSERT_TRUE(std::holds_alternative<srv::Empty>(srv::getEstoqueProduto("0001", "10", "LJ1", "", "", qt, dt)));
  EXPECT_DOUBLE_EQ(qt, 6.75);
  EXPECT_EQ(dt, At("2024-01-12 18:30:00"));
  // ... a warehouse reads its place alone.
  ASSERT_TRUE(std::holds_alternative<srv::Empty>(srv::getEstoqueProduto("0001", "10", "LJ1", "2", "7", qt, dt)));
  EXPECT_DOUBLE_EQ(qt, 4.25);
  EXPECT_EQ(dt, At("2024-01-12 18:30:00"));
  // A null quantity is 0.
  ASSERT_TRUE(std::holds_alternative<srv::Empty>(srv::getEstoqueProduto("0001", "11", "", " ", "", qt, dt)));
  EXPECT_DOUBLE_EQ(qt, 0);
  // No stock row: no row, so 0 and the zero date.
  ASSERT_TRUE(std::holds_alternative<srv::Empty>(srv::getEstoqueProduto("0001", "12", "", "", "", qt, dt)));
  EXPECT_DOUBLE_EQ(qt, 0);
  EXPECT_EQ(dt, kal::TDateTime(0));
  EXPECT_TRUE(srv::OpenDataset("adqPosEstAtu", {{"P_CDFILIAL", "0001"}, {"P_CDPRODUTO", "12"}}).IsEmpty());
}

TEST_P(Framework, AlmoxarifeOfAShop) {
  store().exec(
      "INSERT INTO LOJA (CDFILIAL, CDLOJA, NMLOJA, CDALMOXARIFE, CDLOCALESTOQ) VALUES "
      "('0001', '01', 'Salao', '3', '9')");
  store().exec(
      "INSERT INTO LOJA (CDFILIAL, CDLOJA, NMLOJA, CDALMOXARIFE, CDLOCALESTOQ) VALUES "
      "('0001', '02', 'Balcao', '4', NULL)");
  struct Case {
    const char* loja;
    const char* almox;
    const char* local;
  };
  for (const Case& c : {Case{"01", "3", "9"}, Case{"02", "4", " "}, Case{"99", "", " "}}) {
    std::string almox = "x", local = "x";
    ASSERT_TRUE(std::holds_alternative<srv::Empty>(srv::getAlmoxarife("0001", c.loja, almox, local)));
    EXPECT_EQ(almox, c.almox) << c.loja;
    EXPECT_EQ(local, c.local) << c.loja;
  }
}

TEST_P(Framework, ErrorTextsAndRaisingServices) {
  store().exec("DROP TABLE EMPRESA");
  store().exec("DROP TABLE IMPFISPERS");
  store().exec("DROP TABLE LOJA");

  // A: the dataset, the engine's message and the database.
  const srv::Packet a = srv::getEmpresa("0001");
  ASSERT_TRUE(std::holds_alternative<kal::ErrorText>(a));
  const std::string textA = std::get<kal::ErrorText>(a).text;
  EXPECT_NE(textA.find("Database error in adqArqEmpresa"), std::string::npos) << textA;
  EXPECT_NE(kal::UpperCase(textA).find("EMPRESA"), std::string::npos) << textA;
  EXPECT_NE(textA.find(store().conn().target()), std::string::npos) << textA;

  // E: the exception's own message.
  const srv::Packet e = srv::GetImpfiscal("0001");
  ASSERT_TRUE(std::holds_alternative<kal::ErrorText>(e));
  const std::string textE = std::get<kal::ErrorText>(e).text;
  EXPECT_EQ(textE.rfind("adqImpfis: ", 0), 0u) << textE;
  EXPECT_EQ(textE.find("Database error"), std::string::npos) << textE;

  // An out-parameter stays as it was when the service fails before the row.
  std::string almox = "antes", local = "antes";
  const srv::EmptyResult r = srv::getAlmoxarife("0001", "01", almox, local);
  ASSERT_TRUE(std::holds_alternative<kal::ErrorText>(r));
  EXPECT_EQ(almox, "antes");
  EXPECT_EQ(local, "antes");

  // A service marked as raising lets the exception through.
  EXPECT_THROW(srv::getCNPJEmpresa("0001"), srv::StatementError);
  // The connection still works after the failures.
  EXPECT_TRUE(srv::VerificaMovCaixa("0001", "001", "1"));
}

TEST_P(Framework, ParametersAreBoundByNameOnly) {
  // Every parameter needs a value; a name the statement does not declare is refused.
  try {
    srv::OpenDataset("adqAlmoxLoja", {{"P_CDFILIAL", "0001"}});
    ADD_FAILURE() << "opened without P_CDLOJA";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "adqAlmoxLoja: parameter P_CDLOJA has no value");
  }
  try {
    srv::OpenDataset("adqAlmoxLoja", {{"P_CDFILIAL", "0001"}, {"P_CDLOJA", "1"}, {"P_OUTRO", "x"}});
    ADD_FAILURE() << "took P_OUTRO";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "adqAlmoxLoja: parameter P_OUTRO not found");
  }
  // A value with quotes and SQL in it is only a value.
  const std::string hostile = "0001' OR '1'='1";
  store().exec("INSERT INTO LOJA (CDFILIAL, CDLOJA, CDALMOXARIFE, CDLOCALESTOQ) VALUES ('0001', '01', '3', '9')");
  std::string almox, local;
  ASSERT_TRUE(std::holds_alternative<srv::Empty>(srv::getAlmoxarife(hostile, "01", almox, local)));
  EXPECT_EQ(almox, "");
  // A date-time parameter given a text that is no date: an error text, not a crash.
  const srv::Packet p =
      srv::PacketService("adqDTReducao", srv::ErrorForm::E, {{"P_NRSERIEECF", "X"}, {"P_DATA", "31/02/2024"}});
  ASSERT_TRUE(std::holds_alternative<kal::ErrorText>(p));
  EXPECT_EQ(std::get<kal::ErrorText>(p).text, "'31/02/2024' is not a valid date and time");
}

TEST_P(Framework, TextPeriodSelectsWholeDaysAndPacketsAreCopies) {
  for (const char* day : {"2024-01-24 23:59:00", "2024-01-25 00:00:00", "2024-01-31 12:00:00", "2024-02-05 23:59:59",
                          "2024-02-06 00:00:00"}) {
    store().exec(
        "INSERT INTO REDUCAOZ (CDFILIAL, CDCAIXA, NRECFREDZ, DTREDUCAOZ, NRSERIEREDZ) "
        "VALUES ('0001', '001', '001', :D, 'BE0001')",
        {{"D", At(day)}});
  }
  const srv::Packet first = srv::getPrimRedz("25/01/2024", "05/02/2024", "BE0001");
  ASSERT_TRUE(std::holds_alternative<ds::Dataset>(first)) << std::get<kal::ErrorText>(first).text;
  const ds::Dataset& d = std::get<ds::Dataset>(first);
  EXPECT_EQ(d.FieldByName("REGISTRO").DataType(), ds::FieldType::Integer);
  EXPECT_EQ(d.FieldByName("REGISTRO").AsInteger(), 3);
  // The next call on the dataset leaves the first packet as it was.
  const srv::Packet second = srv::getPrimRedz("06/02/2024", "06/02/2024", "BE0001");
  EXPECT_EQ(std::get<ds::Dataset>(second).FieldByName("REGISTRO").AsInteger(), 1);
  EXPECT_EQ(d.FieldByName("REGISTRO").AsInteger(), 3);
  // The data module's dataset holds the rows of the last call.
  EXPECT_EQ(dm().Query("adqPrimRedz").Data().FieldByName("REGISTRO").AsInteger(), 1);
}

TEST_P(Framework, VerificaMovCaixa) {
  store().exec(
      "INSERT INTO MOVCAIXA (CDFILIAL, CDCAIXA, NRSEQMOVCAIXA, IDTIPOMOVIVE, VRMOVIVEND, NRSEQVENDA) "
      "VALUES ('0001', '001', '1', 'E', 10, '55')");
  EXPECT_FALSE(srv::VerificaMovCaixa("0001", "001", "55"));
  EXPECT_TRUE(srv::VerificaMovCaixa("0001", "001", "56"));
  EXPECT_TRUE(srv::VerificaMovCaixa("0001", "002", "55"));
}

// Every entry of the catalogue runs on the store schema: the tables and
// columns its text names exist, its declared columns come back.
TEST_P(Framework, EveryEntryRunsOnTheStoreSchema) {
  for (const auto* s : srv::sql::TheCatalogue().all()) {
    if (s->textAtRunTime || !s->native.empty()) continue;  // copied texts; trigger DDL has tests of its own
    srv::Bindings b;
    for (const auto& p : s->params) {
      switch (p.type) {
        case srv::sql::ParamType::DateTime: b.emplace_back(p.name, At("2024-01-16 00:00:00")); break;
        case srv::sql::ParamType::Float: b.emplace_back(p.name, 1.5); break;
        case srv::sql::ParamType::Integer: b.emplace_back(p.name, 1); break;
        default: {
          // A text may be a date as typed; codes are short.
          const bool date = p.name.find("DAT") != std::string::npos || p.name.find("DT") != std::string::npos;
          b.emplace_back(p.name, date ? "16/01/2024" : "1");
        }
      }
    }
    try {
      if (s->kind == srv::sql::StatementKind::Query) {
        store().conn().OpenQuery(*s, *s, b);
      } else {
        store().conn().BeginTrans();
        store().conn().Execute(*s, b);
        store().conn().RollbackTrans();
      }
    } catch (const std::exception& e) {
      ADD_FAILURE() << s->name << ": " << e.what();
      if (store().conn().InTransaction()) store().conn().RollbackTrans();
    }
  }
}

// SQLite keeps whatever text a date column was given: the packet reads it
// as the access layer always has, rolling impossible days over and taking a
// date alone when the time does not follow a blank.
TEST_P(Framework, DateTextsOfADateColumn) {
  if (GetParam() != srvtest::Engine::SQLite) GTEST_SKIP() << "only SQLite stores free text in a date column";
  store().exec("CREATE TABLE DATASLIVRES (N INTEGER, D DATETIME)");
  const std::vector<std::pair<std::string, kal::TDateTime>> cases = {
      {"2024-03-01 10:11:12", At("2024-03-01 10:11:12")},        {"2024-03-01", At("2024-03-01 00:00:00")},
      {"2024-02-30 10:00:00", At("2024-03-01 10:00:00")},        {"2024-03-01 10:11:12.750", At("2024-03-01 10:11:12")},
      {"2024-03-01T10:11:12", At("2024-03-01 00:00:00")},        {"2024-12-31 23:59:60", At("2025-01-01 00:00:00")},
      {"10:11:12", kal::EncodeDateTime(1900, 1, 1, 10, 11, 12)},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    store().exec("INSERT INTO DATASLIVRES (N, D) VALUES (:N, :D)",
                 {{"N", static_cast<std::int64_t>(i)}, {"D", cases[i].first}});
  store().exec("INSERT INTO DATASLIVRES (N, D) VALUES (99, NULL)");
  ds::Dataset d = store().query("SELECT N, D FROM DATASLIVRES ORDER BY N");
  ASSERT_EQ(d.RecordCount(), static_cast<int>(cases.size()) + 1);
  EXPECT_EQ(d.FieldByName("D").DataType(), ds::FieldType::DateTime);
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(d.FieldByName("D").AsDateTime(), expected) << text;
    d.Next();
  }
  EXPECT_TRUE(d.FieldByName("D").IsNull());

  store().exec("INSERT INTO DATASLIVRES (N, D) VALUES (100, 'ontem')");
  EXPECT_THROW(store().query("SELECT D FROM DATASLIVRES WHERE N = 100"), srv::StatementError);
}

INSTANTIATE_TEST_SUITE_P(Engines, Framework, ::testing::ValuesIn(srvtest::kEngines), srvtest::EngineParamName);

}  // namespace
