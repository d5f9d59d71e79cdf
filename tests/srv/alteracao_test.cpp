// Alteration counters and the trigger HOMOLOGA_POSESTATU on every engine.
#include <gtest/gtest.h>

#include "Srv_kal00700/alteracao.h"
#include "Srv_kal00700/services.h"
#include "store_fixture.h"

namespace {

using srvtest::At;
using srvtest::StoreTest;

// These tests run the trigger on POSESTATU against each engine and compare what it leaves in
// NOVOCODIGO with an exact text, then read the same counters through the lookup functions. The
// usual path is to insert stock rows, install the trigger, change the rows with plain SQL and
// compare the joined counter names. Counters stay in the table until they are deleted, so a test
// that wants the effect of a single statement empties it first. The constant is the counter of an
// inserted or deleted row, with ten asterisks where other counters carry branch and product.
const char* const kTableLevel = "HTVLPOSESTATUCDPRODUTO**********";

class Alteracao : public StoreTest {
 protected:
  // The quantity starts as null, which the first step of TriggerCounterRules depends on.
  void insertRow(const std::string& filial, const std::string& produto, const std::string& almox) {
    store().exec(
        "INSERT INTO POSESTATU (CDFILIAL, CDPRODUTO, CDALMOXARIFE, CDLOCALESTOQ, NRLOTEESTQ, NRSUBLOTE, "
        "QTTOTALESTOQ, VRTOTALESTOQ) VALUES (:F, :P, :A, '1', '1', '1', NULL, 0)",
        {{"F", filial}, {"P", produto}, {"A", almox}});
  }
  // With no condition the statement reaches all rows, so one call can write one counter for each
  // product.
  void update(const std::string& set, const srv::Bindings& values, const std::string& where = "") {
    store().exec("UPDATE POSESTATU SET " + set + (where.empty() ? "" : " WHERE " + where), values);
  }
  void clearCounters() { store().exec("DELETE FROM NOVOCODIGO"); }
};

TEST_P(Alteracao, TriggerCounterRules) {
  srv::InstallTriggerHomologa();

  // Inserting a stock row writes the table-level counter and no product counter.
  insertRow("0001", "10", "1");
  // The second insert adds no second name, because the table-level counter carries no product.
  insertRow("0001", "11", "1");
  EXPECT_EQ(store().counters(), kTableLevel);
  clearCounters();

  struct Step {
    const char* what;
    std::string set;
    srv::Bindings values;
    std::string counters;  // after the step, NOVOCODIGO emptied before it
  };
  // The steps build on each other: the change to 5 starts from the 0 the first step wrote. A key
  // is branch plus product, so 0001 and 10 give 000110, and several counters are joined with a
  // bar.
  const std::vector<Step> steps = {
      {"null quantity to 0 is no change", "QTTOTALESTOQ = 0", {}, ""},
      {"a quantity change", "QTTOTALESTOQ = 5", {}, "HTVLPOSESTATUQTTOTALESTOQ000110|HTVLPOSESTATUQTTOTALESTOQ000111"},
      {"last movement from null", "DTULTMOVIMEN = :D", {{"D", At("2024-01-10 10:00:00")}}, ""},
      {"last movement changed",
       "DTULTMOVIMEN = :D",
       {{"D", At("2024-01-11 10:00:00")}},
       "HTVLPOSESTATUDTULTMOVIMEN000110|HTVLPOSESTATUDTULTMOVIMEN000111"},
      {"last movement to null", "DTULTMOVIMEN = NULL", {}, ""},
      {"stock instant from null", "DTHOMOLOGATVL = :D", {{"D", At("2024-01-15 08:05:00")}}, ""},
      {"stock instant changed",
       "DTHOMOLOGATVL = :D",
       {{"D", At("2024-01-16 23:50:07")}},
       "HTVLPOSESTATUDTHOMOLOGATVL000120240116235007"},
      {"same values again", "QTTOTALESTOQ = 5, DTHOMOLOGATVL = :D", {{"D", At("2024-01-16 23:50:07")}}, ""},
  };
  for (const Step& s : steps) {
    clearCounters();
    update(s.set, s.values);
    EXPECT_EQ(store().counters(), s.counters) << s.what;
  }

  // Deleting a row writes the table-level counter.
  clearCounters();
  store().exec("DELETE FROM POSESTATU WHERE CDPRODUTO = '11'");
  EXPECT_EQ(store().counters(), kTableLevel);
}

TEST_P(Alteracao, StockInstantCounterIsReplacedPerBranch) {
  insertRow("0001", "10", "1");
  insertRow("0001", "10", "2");
  insertRow("0002", "10", "1");
  // Written before the trigger exists, so nothing is recorded. The column must hold a date
  // already, because a change from null writes no counter.
  update("DTHOMOLOGATVL = :D", {{"D", At("2024-01-01 00:00:00")}});
  srv::InstallTriggerHomologa();

  // The text starts filled, to prove that a lookup without a counter empties it.
  std::string data = "x";
  EXPECT_FALSE(srv::getDataAlterada("0001", data));
  EXPECT_EQ(data, "");

  update("DTHOMOLOGATVL = :D", {{"D", At("2024-01-15 08:05:00")}}, "CDFILIAL = '0001'");
  // Branch 0001 has two rows and this is its second change, yet one counter must remain, with
  // 20240116091011 in place of 20240115080500.
  update("DTHOMOLOGATVL = :D", {{"D", At("2024-01-16 09:10:11")}}, "CDFILIAL = '0001'");
  // One counter of the branch, with the last value; the other branch untouched.
  EXPECT_EQ(store().counters(), "HTVLPOSESTATUDTHOMOLOGATVL000120240116091011");
  ASSERT_TRUE(srv::getDataAlterada("0001", data));
  EXPECT_EQ(data, "20240116091011");
  EXPECT_FALSE(srv::getDataAlterada("0002", data));

  // Every branch of a statement that changes them all gets its own counter.
  update("DTHOMOLOGATVL = :D", {{"D", At("2024-01-17 07:00:00")}});
  EXPECT_EQ(store().counters(),
            "HTVLPOSESTATUDTHOMOLOGATVL000120240117070000|HTVLPOSESTATUDTHOMOLOGATVL000220240117070000");
  ASSERT_TRUE(srv::getDataAlterada("0002", data));
  EXPECT_EQ(data, "20240117070000");
}

TEST_P(Alteracao, CountersAreMatchedInUpperCaseAndTheKeyExactly) {
  store().exec(
      "INSERT INTO NOVOCODIGO (CDCONTADOR, NRSEQUENCIAL) VALUES ('HTVLPRODUTOCDPRODUTO**********', 'CDPRODUTO')");
  store().exec(
      "INSERT INTO NOVOCODIGO (CDCONTADOR, NRSEQUENCIAL) VALUES ('HTVLITEMVENDAQTPRODVEND0001001abc', 'QTPRODVEND')");
  struct Case {
    const char* tabela;
    const char* campo;
    const char* chave;
    bool found;
  };
  // The last case joins to the same text as a stored counter: QTPRODVEN with D0001001abc reads
  // like QTPRODVEND with 0001001abc. Only the separate column check tells them apart.
  const Case cases[] = {
      {"produto", "cdproduto", "**********", true},
      {"PRODUTO", "CDPRODUTO", "**********", true},
      {"PRODUTO", "CDPRODUTO", "*********", false},
      {"itemvenda", "qtprodvend", "0001001abc", true},
      {"itemvenda", "qtprodvend", "0001001ABC", false},
      // The column must be the counter's NRSEQUENCIAL too.
      {"ITEMVENDA", "QTPRODVEN", "D0001001abc", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(srv::getVerificaAlteracao(c.tabela, c.campo, c.chave), c.found)
        << c.tabela << "." << c.campo << " " << c.chave;
  // A counter answers on every later call: nothing here deletes it.
  EXPECT_TRUE(srv::getVerificaAlteracao("produto", "cdproduto", "**********"));
}

TEST_P(Alteracao, InstallAndDropAreRepeatableAndQuiet) {
  insertRow("0001", "10", "1");
  srv::DropTriggerHomologa();  // not there: ignored
  srv::InstallTriggerHomologa();
  srv::InstallTriggerHomologa();  // already there: ignored, still one trigger
  // Null to 3 is recorded while null to 0 is not, so a null quantity is compared as 0.
  update("QTTOTALESTOQ = 3", {});
  EXPECT_EQ(store().counters(), "HTVLPOSESTATUQTTOTALESTOQ000110");
  clearCounters();
  srv::DropTriggerHomologa();
  srv::DropTriggerHomologa();
  // With the trigger in place, this update and the insert after it would each write a counter, so
  // an empty table proves that it is gone.
  update("QTTOTALESTOQ = 4", {});
  insertRow("0001", "11", "1");
  EXPECT_EQ(store().counters(), "");
}

TEST_P(Alteracao, LookupsRaiseOnDatabaseErrors) {
  store().exec("DROP TABLE NOVOCODIGO");
  std::string data;
  // A failing statement must raise, since a plain false would read as "nothing changed".
  EXPECT_THROW(srv::getVerificaAlteracao("PRODUTO", "CDPRODUTO", "**********"), srv::StatementError);
  EXPECT_THROW(srv::getDataAlterada("0001", data), srv::StatementError);
}

INSTANTIATE_TEST_SUITE_P(Engines, Alteracao, ::testing::ValuesIn(srvtest::kEngines), srvtest::EngineParamName);

}  // namespace
