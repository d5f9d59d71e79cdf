// Stock position maintenance on every engine: the stock instant, the first
// receipt of the day, the product selection rule, the stock values of a
// product dataset and the deduction of sold quantities.
#include <gtest/gtest.h>

#include <algorithm>

#include "Srv_kal00700/alteracao.h"
#include "Srv_kal00700/estoque.h"
#include "kal/cripto.h"
#include "kal/faults.h"
#include "kal/rtl.h"
#include "store_fixture.h"

namespace {

using srvtest::At;
using srvtest::PinnedNow;
using srvtest::StoreTest;

// These tests drive the stock services from sales, turns and stock rows written directly with SQL,
// then read the tables back. They cover the stock instant with the removal and return of its
// triggers, the first receipt of the day, the choice of products and the deduction of sold items.
// This fixture holds the row builders, two readers that turn tables into short texts, and a
// blocking trigger that makes a chosen update fail. ProductSelection and Baixa extend it with
// their own data. Tests that depend on the present time pin the clock first.
class Estoque : public StoreTest {
 protected:
  // The quantity is a ds::Value so that a test can pass null. The last movement is filled in, so a
  // service that changed it would write a counter of its own, which a change from null would not.
  void posEstatu(const std::string& produto, const std::string& almox, ds::Value qt, ds::Value vr,
                 const std::string& filial = "0001") {
    store().exec(
        "INSERT INTO POSESTATU (CDFILIAL, CDPRODUTO, CDALMOXARIFE, CDLOCALESTOQ, NRLOTEESTQ, NRSUBLOTE, "
        "QTTOTALESTOQ, VRTOTALESTOQ, DTULTMOVIMEN) VALUES (:F, :P, :A, '1', '1', '1', :Q, :V, :D)",
        {{"F", filial}, {"P", produto}, {"A", almox}, {"Q", qt}, {"V", vr}, {"D", At("2024-01-02 10:00:00")}});
  }
  // The turn opens at 07:00 but its movement date is midnight, so a result shows which of the two
  // columns it came from.
  void turno(const std::string& dia) {
    store().exec("INSERT INTO TURCAIXA (CDFILIAL, CDCAIXA, DTABERCAIX, DTMOVTURCAIX) VALUES ('0001', '001', :A, :M)",
                 {{"A", At(dia + " 07:00:00")}, {"M", At(dia + " 00:00:00")}});
  }
  // The moment of sale and the entry date are separate arguments because a sale may be entered on
  // one day and closed on the next.
  void venda(const std::string& caixa, const std::string& seq, const std::string& situacao,
             const std::string& serie = "BE01", kal::TDateTime dtVenda = At("2024-01-16 12:00:00"),
             kal::TDateTime dtEntrada = At("2024-01-16 00:00:00")) {
    store().exec(
        "INSERT INTO VENDA (CDFILIAL, CDCAIXA, NRSEQVENDA, IDSITUVENDA, NRSERIEIMPVND, DTVENDA, DTENTRVENDA) "
        "VALUES ('0001', :C, :S, :I, :N, :V, :E)",
        {{"C", caixa}, {"S", seq}, {"I", situacao}, {"N", serie}, {"V", dtVenda}, {"E", dtEntrada}});
  }
  // The price is per unit, while discount and surcharge apply to the whole item. The last argument
  // is the mark of an item already deducted; null means that it is still waiting.
  void item(const std::string& caixa, const std::string& seq, const std::string& nr, const std::string& produto,
            double qt, double preco, ds::Value desconto, ds::Value acrescimo, ds::Value marca = nullptr) {
    // clang-format off
    store().exec(
        "INSERT INTO ITEMVENDA (CDFILIAL, CDCAIXA, NRSEQVENDA, NRSEQUITVEND, CDPRODUTO, QTPRODVEND, VRUNITVEND, "
        "VRDESITVEND, VRACRITVEND, CDFILIALEST) VALUES ('0001', :C, :S, :N, :P, :Q, :U, :D, :A, :M)",
        {{"C", caixa}, {"S", seq}, {"N", nr}, {"P", produto}, {"Q", qt}, {"U", preco}, {"D", desconto},
         {"A", acrescimo}, {"M", marca}});
    // clang-format on
  }
  // CDPRODUTO:QT:VR of every stock row, ordered.
  std::string stock() {
    // A row reads product/place:quantity:value with a decimal comma, as in 100/1:7:70,5. The
    // branch is not shown, so rows of two branches would look alike.
    ds::Dataset d = store().query(
        "SELECT CDPRODUTO, CDALMOXARIFE, QTTOTALESTOQ, VRTOTALESTOQ FROM POSESTATU ORDER BY CDPRODUTO, CDALMOXARIFE");
    std::string r;
    for (d.First(); !d.Eof(); d.Next())
      r += (r.empty() ? "" : " ") + d.Fields(0).AsString() + "/" + d.Fields(1).AsString() + ":" +
           kal::FloatToStr(d.Fields(2).AsFloat()) + ":" + kal::FloatToStr(d.Fields(3).AsFloat());
    return r;
  }
  // NRSEQVENDA/NRSEQUITVEND of the marked items of a register.
  std::string marked(const std::string& caixa) {
    // Waiting items have a null mark, which the comparison with '0001' leaves out.
    ds::Dataset d = store().query(
        "SELECT NRSEQVENDA, NRSEQUITVEND FROM ITEMVENDA WHERE CDCAIXA = :C AND CDFILIALEST = '0001' "
        "ORDER BY NRSEQVENDA, NRSEQUITVEND",
        {{"C", caixa}});
    std::string r;
    for (d.First(); !d.Eof(); d.Next())
      r += (r.empty() ? "" : " ") + d.Fields(0).AsString() + "/" + d.Fields(1).AsString();
    return r;
  }
  // A trigger that refuses every update of the table, in the engine's own SQL.
  void blockUpdates(const std::string& table) {
    // PostgreSQL takes the trigger's body from a function, which must exist first, while the other
    // branch writes the body inside the trigger. Both raise the same text, so the tests can look
    // for it whatever the engine.
    if (srvtest::IsPostgres(GetParam())) {
      store().conn().ExecDirect(
          "CREATE FUNCTION FN_BLOQUEIO() RETURNS trigger AS $$ BEGIN "
          "RAISE EXCEPTION 'alteracao bloqueada'; END $$ LANGUAGE plpgsql",
          "test");
      store().conn().ExecDirect(
          "CREATE TRIGGER T_BLOQUEIO BEFORE UPDATE ON " + table + " FOR EACH ROW EXECUTE FUNCTION FN_BLOQUEIO()",
          "test");
    } else {
      store().conn().ExecDirect("CREATE TRIGGER T_BLOQUEIO BEFORE UPDATE ON " + table +
                                    " BEGIN SELECT RAISE(ABORT, 'alteracao bloqueada'); END",
                                "test");
    }
  }
  void unblock(const std::string& table) {
    // PostgreSQL needs the table's name to drop a trigger, and the other syntax does not take it.
    store().conn().ExecDirect(srvtest::IsPostgres(GetParam()) ? "DROP TRIGGER T_BLOQUEIO ON " + table
                                                              : std::string("DROP TRIGGER T_BLOQUEIO"),
                              "test");
  }
};

// Unwraps a service result, or throws with the error text so that the test fails with the reason.
// The reference points into the result, so a caller that passes a temporary must copy the value in
// the same statement, as the tests here do.
template <class T>
const T& ok(const kal::ServerResult<T>& r) {
  if (auto* e = std::get_if<kal::ErrorText>(&r)) throw std::runtime_error("error text: " + e->text);
  return std::get<T>(r);
}

TEST_P(Estoque, StockInstantOfTheLastDay) {
  struct Case {
    const char* what;
    std::vector<std::string> docs;   // end of non-fiscal documents of BE01 on the day
    std::vector<std::string> sales;  // DTVENDA of BE01 on the day
    std::vector<std::string> reds;   // DTEMISREDZ of BE01's reductions of the day
    const char* expected;
  };
  // The expected values follow one rule: take the first document, the first sale and the last
  // reduction of the day, and use the earliest of them. With a document at 08:05 and reductions at
  // 06:00 and 23:59, the reduction counts as 23:59 and 08:05 wins. With none of the three, the
  // present time is used.
  const Case cases[] = {
      {"earliest document before the first sale",
       {"08:05:00", "09:00:00"},
       {"08:10:00", "11:00:00"},
       {"23:50:00"},
       "16/01/2024 08:05:00"},
      {"nothing on the day: now", {}, {}, {}, "20/01/2024 10:11:12"},
      {"a reduction earlier than the first sale", {}, {"08:10:00"}, {"07:00:00"}, "16/01/2024 07:00:00"},
      {"sales alone, no reduction", {}, {"08:10:00", "08:09:59"}, {}, "16/01/2024 08:09:59"},
      {"documents alone", {"10:00:00"}, {}, {"23:00:00"}, "16/01/2024 10:00:00"},
      {"a sale before the document", {"08:30:00"}, {"08:20:00"}, {}, "16/01/2024 08:20:00"},
      {"the latest reduction counts", {"08:05:00"}, {}, {"06:00:00", "23:59:00"}, "16/01/2024 08:05:00"},
  };
  // The clock stands on a day without turns, so the case that falls back to it cannot be confused
  // with the others.
  PinnedNow now("2024-01-20 10:11:12");
  turno("2024-01-15");
  turno("2024-01-16");
  posEstatu("100", "1", 1.0, 1.0);
  // A row of another branch, because the instant must reach all branches and not only the one with
  // the printer.
  posEstatu("100", "2", 1.0, 1.0, "0002");
  srv::InstallTriggerHomologa();
  // One running number serves all tables and cases, which keeps the keys distinct.
  int n = 0;
  for (const Case& c : cases) {
    // The rows of the last case would otherwise take part in this one's minimum, and its counters
    // would spoil the check for an empty NOVOCODIGO.
    store().exec("DELETE FROM DOCNFISCECF");
    store().exec("DELETE FROM VENDA");
    store().exec("DELETE FROM REDUCAOZ");
    store().exec("DELETE FROM NOVOCODIGO");
    for (const auto& t : c.docs)
      store().exec(
          "INSERT INTO DOCNFISCECF (NRSERIEEFCDOCNF, NRSEQECFDOCNF, DTHRFINEMISEFC, DTMOVIDOCNFIS) "
          "VALUES ('BE01', :S, :F, :M)",
          {{"S", std::to_string(++n)}, {"F", At("2024-01-16 " + t)}, {"M", At("2024-01-16 00:00:00")}});
    for (const auto& t : c.sales) venda("001", std::to_string(++n), "O", "BE01", At("2024-01-16 " + t));
    for (const auto& t : c.reds)
      store().exec(
          "INSERT INTO REDUCAOZ (CDFILIAL, CDCAIXA, NRECFREDZ, DTREDUCAOZ, NRSERIEREDZ, DTEMISREDZ) "
          "VALUES ('0001', '001', :N, :D, 'BE01', :E)",
          {{"N", std::to_string(++n)}, {"D", At("2024-01-16 00:00:00")}, {"E", At("2024-01-16 " + t)}});
    // What another printer or another day holds changes nothing.
    venda("001", std::to_string(++n), "O", "BE99", At("2024-01-16 00:01:00"));
    // This sale and the reduction after it belong to the 15th and are earlier than every expected
    // instant. If the day were not filtered, they would win and the case would fail.
    venda("001", std::to_string(++n), "O", "BE01", At("2024-01-15 00:01:00"), At("2024-01-15 00:00:00"));
    store().exec(
        "INSERT INTO REDUCAOZ (CDFILIAL, CDCAIXA, NRECFREDZ, DTREDUCAOZ, NRSERIEREDZ, DTEMISREDZ) "
        "VALUES ('0001', '001', :N, :D, 'BE01', :E)",
        {{"N", std::to_string(++n)}, {"D", At("2024-01-15 00:00:00")}, {"E", At("2024-01-15 00:02:00")}});

    const std::string instant = ok(srv::getDataHoraEstoque("BE01", "16/01/2024"));
    EXPECT_EQ(instant, c.expected) << c.what;
    // Every stock row, of every branch, holds it; the module's own change
    // writes no alteration counter.
    ds::Dataset rows = store().query("SELECT DTHOMOLOGATVL FROM POSESTATU");
    for (rows.First(); !rows.Eof(); rows.Next())
      EXPECT_EQ(kal::DateTimeToStr(rows.Fields(0).AsDateTime()), c.expected) << c.what;
    EXPECT_EQ(store().counters(), "") << c.what;
  }
  // The trigger is back afterwards.
  store().exec("UPDATE POSESTATU SET QTTOTALESTOQ = 9 WHERE CDFILIAL = '0001'");
  EXPECT_EQ(store().counters(), "HTVLPOSESTATUQTTOTALESTOQ0001100");
}

TEST_P(Estoque, OracleSemanticsOfTheFirstSaleRunHereToo) {
  turno("2024-01-16");
  // Entered on the 15th, sold (closed) on the 16th.
  venda("001", "1", "O", "BE01", At("2024-01-16 00:30:00"), At("2024-01-15 00:00:00"));
  venda("001", "2", "O", "BE01", At("2024-01-16 09:00:00"), At("2024-01-16 00:00:00"));
  posEstatu("100", "1", 1.0, 1.0);
  PinnedNow now("2024-01-20 10:00:00");
  // Sale 1 counts here because its moment of sale is on the 16th, although it was entered on the
  // 15th.
  EXPECT_EQ(ok(srv::getDataHoraEstoque("BE01", "")), "16/01/2024 00:30:00");
  // Only the rules of the statements change, not the engine, so Oracle's choice can be tested
  // without an Oracle server. It goes by the entry date, which leaves sale 1 out and makes 09:00
  // the first.
  store().conn().SetSemantics(srv::sql::Variant::Oracle);
  EXPECT_EQ(ok(srv::getDataHoraEstoque("BE01", "")), "16/01/2024 09:00:00");
}

TEST_P(Estoque, FailedInstantUpdateKeepsTheTrigger) {
  turno("2024-01-16");
  posEstatu("100", "1", 1.0, 1.0);
  srv::InstallTriggerHomologa();
  // Blocked after the trigger was installed, so that the failure comes in the middle of the
  // service's run.
  blockUpdates("POSESTATU");
  const auto r = srv::getDataHoraEstoque("BE01", "");
  ASSERT_TRUE(std::holds_alternative<kal::ErrorText>(r));
  const std::string text = std::get<kal::ErrorText>(r).text;
  // The text must carry the name of the failed statement as well as the engine's own message.
  EXPECT_NE(text.find("acmDataEstoque"), std::string::npos) << text;
  EXPECT_NE(text.find("alteracao bloqueada"), std::string::npos) << text;
  // The block must go first, or the update that tests the alteration trigger would be refused too.
  unblock("POSESTATU");
  store().exec("DELETE FROM NOVOCODIGO");
  store().exec("UPDATE POSESTATU SET QTTOTALESTOQ = 2");
  EXPECT_EQ(store().counters(), "HTVLPOSESTATUQTTOTALESTOQ0001100");
}

// Every statement of the stock instant failed in turn (the drop, the update,
// the reinstallation, the check): the run fails, the triggers are still in
// place, the instant is as it was, and a later change made outside the
// program is still marked.
TEST_P(Estoque, EveryFailedStepOfTheReinstallKeepsTheTriggers) {
  turno("2024-01-16");
  posEstatu("100", "1", 1.0, 1.0);
  srv::InstallTriggerHomologa();
  ASSERT_TRUE(srv::TriggerHomologaInstalled());
  // Counts the rows without an instant. If a failed run had kept its update, this number would
  // fall.
  const std::string before = store().scalar("SELECT COUNT(*) FROM POSESTATU WHERE DTHOMOLOGATVL IS NULL");
  std::vector<std::string> failed;
  // Each pass fails the n-th statement of the run, and the loop ends with the first n that is
  // beyond the last statement.
  for (int n = 1;; ++n) {
    // Stops the loop if the service never gets through.
    ASSERT_LT(n, 50) << "the stock instant never ran without a fault";
    int count = 0;
    std::string name;
    // Returning true makes the step fail. Steps of other kinds are not counted, since the count is
    // raised only after the first test. With n = 3, two statements pass and the third fails; later
    // ones pass again because the count has moved on, so the service can recover and the checks
    // below can run while the hook is alive.
    kal::faults::ScopedHook hook([&](kal::faults::Step step, std::string_view what) {
      if (step != kal::faults::Step::Statement || ++count != n) return false;
      name = std::string(what);
      return true;
    });
    const auto r = srv::getDataHoraEstoque("BE01", "");
    // No name was stored, so the run had fewer than n statements and no fault was injected. It
    // must therefore succeed.
    if (name.empty()) {
      EXPECT_TRUE(std::holds_alternative<std::string>(r));
      break;
    }
    failed.push_back(name);
    ASSERT_TRUE(std::holds_alternative<kal::ErrorText>(r)) << "statement " << n << " (" << name << ") failed";
    EXPECT_NE(std::get<kal::ErrorText>(r).text.find(name), std::string::npos) << std::get<kal::ErrorText>(r).text;
    EXPECT_TRUE(srv::TriggerHomologaInstalled()) << name;
    EXPECT_EQ(store().scalar("SELECT COUNT(*) FROM POSESTATU WHERE DTHOMOLOGATVL IS NULL"), before) << name;
    store().exec("DELETE FROM NOVOCODIGO");
    // The quantity is raised by one and not set to a fixed number, because writing the same value
    // in a later pass would produce no counter.
    store().exec("UPDATE POSESTATU SET QTTOTALESTOQ = QTTOTALESTOQ + 1");
    EXPECT_EQ(store().counters(), "HTVLPOSESTATUQTTOTALESTOQ0001100") << name;
  }
  // Guards the loop itself: if one of these statements no longer passed through the hook, the test
  // would otherwise succeed without having failed it.
  for (const char* step :
       {"acmRetiraTriggerHomologa", "acmDataEstoque", "acmHomologaPosEstAtuSQL", "adqTriggerHomologa"})
    EXPECT_NE(std::find(failed.begin(), failed.end(), step), failed.end()) << step << " was never failed";
  // A store without its triggers is told apart.
  srv::DropTriggerHomologa();
  EXPECT_FALSE(srv::TriggerHomologaInstalled());
  srv::InstallTriggerHomologa();
  EXPECT_TRUE(srv::TriggerHomologaInstalled());
}

TEST_P(Estoque, NfceInstantIsTheLastTurnAndIsRecorded) {
  // No turn at all: the date cannot be converted, an error text.
  const auto none = srv::getDataEstoqueNfce();
  ASSERT_TRUE(std::holds_alternative<kal::ErrorText>(none));
  EXPECT_NE(std::get<kal::ErrorText>(none).text.find("is not a valid date"), std::string::npos);

  turno("2024-01-15");
  turno("2024-01-16");
  posEstatu("100", "1", 1.0, 1.0);
  // The instant is filled before the trigger is installed, because only a change from one date to
  // another is recorded.
  store().exec("UPDATE POSESTATU SET DTHOMOLOGATVL = :D", {{"D", At("2024-01-14 08:00:00")}});
  srv::InstallTriggerHomologa();
  // The result is the movement date of the later turn. The rows hold its midnight, not the 07:00
  // of the opening.
  EXPECT_EQ(ok(srv::getDataEstoqueNfce()), "16/01/2024");
  EXPECT_EQ(
      store().scalar("SELECT COUNT(*) FROM POSESTATU WHERE DTHOMOLOGATVL = :D", {{"D", At("2024-01-16 00:00:00")}}),
      "1");
  // The trigger stays in place: the change of the instant is recorded.
  std::string data;
  ASSERT_TRUE(srv::getDataAlterada("0001", data));
  EXPECT_EQ(data, "20240116000000");
}

TEST_P(Estoque, FirstReceiptOfTheDayIsWrittenOnce) {
  ok(srv::setGravaCupomInicial("0001", "001", "123", At("2024-01-16 14:00:00")));
  ok(srv::setGravaCupomInicial("0001", "001", "456", At("2024-01-16 18:00:00")));  // a second Leitura X
  ok(srv::setGravaCupomInicial("0001", "002", "77", At("2024-01-16 18:00:00")));
  ok(srv::setGravaCupomInicial("0001", "001", "900", At("2024-01-17 08:00:00")));
  ds::Dataset d = store().query("SELECT CDCONTADOR, NRSEQUENCIAL FROM NOVOCODIGO ORDER BY CDCONTADOR");
  std::vector<std::string> rows;
  for (d.First(); !d.Eof(); d.Next()) rows.push_back(d.Fields(0).AsString() + "=" + d.Fields(1).AsString());
  // The key is built from branch, register and day without the time, so the calls at 14:00 and
  // 18:00 share one and the first number stays. The number is padded to ten digits: 123 becomes
  // 0000000123.
  EXPECT_EQ(rows, (std::vector<std::string>{"CUPINICIAL000100116/01/2024=0000000123",
                                            "CUPINICIAL000100117/01/2024=0000000900",
                                            "CUPINICIAL000100216/01/2024=0000000077"}));
}

TEST_P(Estoque, RecomporCdsEstoque) {
  {
    // The inner block ends this pin before the next one is made.
    PinnedNow now("2024-01-16 10:00:00");
    EXPECT_FALSE(srv::RecomporCdsEstoque());  // no turn at all
    turno("2024-01-16");
    EXPECT_TRUE(srv::RecomporCdsEstoque());
  }
  // One second after midnight the only turn is yesterday's, so the answer turns false.
  PinnedNow later("2024-01-17 00:00:01");
  EXPECT_FALSE(srv::RecomporCdsEstoque());
}

// Adds a small catalogue in which each product passes some of the selection rules and fails
// others, so a wrong rule shows up as a wrong list. The branch's own settings are left to each
// test, through branch().
class ProductSelection : public Estoque {
 protected:
  void SetUp() override {
    Estoque::SetUp();
    // A skip in the base SetUp only returns from that function. Without this check the inserts
    // would go on in a test that is already skipped.
    if (IsSkipped()) return;
    // The tree code is "9" plus the product code, so both sort alike until a test changes one.
    // Null pointers become SQL nulls.
    auto produto = [&](const std::string& cd, int nivel, const char* ativo, const char* nomeFiscal) {
      // clang-format off
      store().exec(
          "INSERT INTO PRODUTO (CDPRODUTO, CDARVPROD, CDNVPRODUTO, NMPRODUTO, NMPRODIMPFIS, SGUNIDADE, "
          "CDBARPRODUTO, CDCEST, CDCLASFISC, IDPESAPROD, IDPRODATIVPR) "
          "VALUES (:C, :A, :N, :M, :F, 'UN', :B, '03.002.00', '2202.10.00', 'N', :T)",
          {{"C", cd}, {"A", "9" + cd}, {"N", nivel}, {"M", "Produto " + cd},
           {"F", nomeFiscal ? ds::Value(nomeFiscal) : ds::Value()}, {"B", "789" + cd},
           {"T", ativo ? ds::Value(ativo) : ds::Value()}});
      // clang-format on
    };
    produto("G1", 1, "S", nullptr);  // a node of the tree, not a product
    produto("P1", 2, "S", "REFRIGERANTE LATA");
    // A null active flag does not exclude a product: P2 still appears in the list of its segment.
    produto("P2", 2, nullptr, nullptr);
    produto("P3", 2, "S", nullptr);
    // P4 is in both the group and the segment, yet only the list of every product shows it,
    // because the other lists leave out products marked 'N'.
    produto("P4", 2, "N", nullptr);
    produto("P5", 2, "S", nullptr);
    store().exec("INSERT INTO PRODMODFILI (CDFILIAL, CDPRODUTO, CDMODFILI) VALUES ('0001', 'P2', 'M1')");
    store().exec("INSERT INTO GRUPPROD (CDGRUPPROD, NMGRUPPROD) VALUES ('GRP', 'PDV')");
    // A group row counts if it is marked 'P' or carries the branch's own code. That lets in P1 and
    // P3, while P5 belongs to branch 0002 and P2 to another group.
    for (const char* row : {"('GRP', 'P', 'P1')", "('GRP', '0001', 'P3')", "('GRP', '0002', 'P5')",
                            "('GRP', 'P', 'P4')", "('OUTRO', 'P', 'P2')"})
      store().exec(std::string("INSERT INTO PRSUBGRPROD (CDGRUPPROD, CDFILISUBGR, CDPRODUTO) VALUES ") + row);
    store().exec("INSERT INTO PRODUTOSEG (CDSEGMER, CDPRODUTO) VALUES ('SEG', 'P1')");
    store().exec("INSERT INTO PRODUTOSEG (CDSEGMER, CDPRODUTO) VALUES ('SEG', 'P2')");
    store().exec("INSERT INTO PRODUTOSEG (CDSEGMER, CDPRODUTO) VALUES ('SEG', 'P4')");
    // Recipes and the stock family add no rows.
    store().exec("INSERT INTO ROTFABRICA (CDPRODUTO, CDSUBPRODUTO, QTSUBPRODROT) VALUES ('P1', 'P2', 1)");
    // A second recipe row for P1: a plain join with the recipes would list the product twice.
    store().exec("INSERT INTO ROTFABRICA (CDPRODUTO, CDSUBPRODUTO, QTSUBPRODROT) VALUES ('P1', 'P3', 2)");
    store().exec(
        "INSERT INTO ROTFABLOCAL (CDFILIAL, CDPRODUTO, CDSUBPRODLOC, QTSUBPRODLOC) VALUES ('0001', 'P1', 'P2', 1)");
    store().exec("INSERT INTO FAMSALDOPROD (CDFILIAL, CDPRODUTO, CDFAMILISALD) VALUES ('0001', 'P1', 'F1')");
  }
  // Replaces the branch's rows in both tables, so nothing of the case before remains. A null group
  // or segment is stored as SQL null.
  void branch(const char* usaModelo, const char* grupo, const char* segmento) {
    store().exec("DELETE FROM FILIAL");
    store().exec("DELETE FROM PARAVEND");
    store().exec("INSERT INTO FILIAL (CDFILIAL, NMFILIAL, CDSEGMER) VALUES ('0001', 'Loja', :S)",
                 {{"S", segmento ? ds::Value(segmento) : ds::Value()}});
    store().exec("INSERT INTO PARAVEND (CDFILIAL, IDUTILMODPROD, CDGRPRODPDV) VALUES ('0001', :M, :G)",
                 {{"M", usaModelo}, {"G", grupo ? ds::Value(grupo) : ds::Value()}});
  }
};

TEST_P(ProductSelection, RuleChoosesTheList) {
  struct Case {
    const char* what;
    const char* usaModelo;
    const char* grupo;
    const char* segmento;
    std::vector<std::string> products;
    bool ordered;
  };
  // The models of the branch come before everything else. Otherwise group and segment narrow the
  // list together: the group gives P1 and P3, the segment P1 and P2, and only P1 is in both. A
  // group unknown to GRUPPROD or made of blanks counts as none.
  const Case cases[] = {
      {"branch models", "S", "GRP", "SEG", {"P2"}, false},
      {"POS group and segment", "N", "GRP", "SEG", {"P1"}, true},
      {"POS group", "N", "GRP", nullptr, {"P1", "P3"}, true},
      {"a group missing from GRUPPROD: the segment", "N", "XXX", "SEG", {"P1", "P2"}, true},
      {"blank group and blank segment: every product", "N", "  ", " ", {"P1", "P2", "P3", "P4", "P5"}, false},
  };
  const std::vector<std::string> columns = {"QTESTOQDIA",  "DTPOSIESTQ",  "QTESTOQDIACR", "DTPOSIESTQCR", "CDPRODUTO",
                                            "CDARVPROD",   "NMPRODUTO",   "IDPESAPROD",   "SGUNIDADE",    "CDPRODUTOCR",
                                            "NMPRODUTOCR", "CDARVPRODCR", "CDBARPRODUTO", "CDCEST",       "CDCLASFISC"};
  for (const Case& c : cases) {
    branch(c.usaModelo, c.grupo, c.segmento);
    ds::Dataset d = ok(srv::getProdEstoque("0001"));
    std::vector<std::string> names;
    for (int i = 0; i < d.FieldCount(); ++i) names.push_back(d.Fields(i).FieldName());
    EXPECT_EQ(names, columns) << c.what;
    std::vector<std::string> got;
    for (d.First(); !d.Eof(); d.Next()) got.push_back(d.FieldByName("CDPRODUTO").AsString());
    // Lists without a promised order are sorted before the comparison, since engines may return
    // their rows differently.
    if (!c.ordered) std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.products) << c.what;
  }
  // The fixed placeholders and the fiscal name.
  branch("N", "GRP", "SEG");
  ds::Dataset d = ok(srv::getProdEstoque("0001"));
  ASSERT_EQ(d.RecordCount(), 1);
  // The fiscal name takes the place of "Produto P1" when there is one.
  EXPECT_EQ(d.FieldByName("NMPRODUTO").AsString(), "REFRIGERANTE LATA");
  EXPECT_EQ(d.FieldByName("QTESTOQDIA").AsFloat(), 0.0);
  EXPECT_FALSE(d.FieldByName("DTPOSIESTQ").IsNull());
  EXPECT_EQ(d.FieldByName("QTESTOQDIACR").AsString() + d.FieldByName("CDPRODUTOCR").AsString() +
                d.FieldByName("NMPRODUTOCR").AsString() + d.FieldByName("CDARVPRODCR").AsString() +
                d.FieldByName("DTPOSIESTQCR").AsString(),
            "A1A1A");
  EXPECT_EQ(d.FieldByName("CDCEST").AsString(), "03.002.00");
  // The column is much wider than its placeholder, because AtualizaProdutoCds later writes
  // encrypted text into it.
  EXPECT_EQ(d.FieldByName("QTESTOQDIACR").Size(), 50);
}

TEST_P(ProductSelection, OracleOrdersTheWholeListByTreeCode) {
  branch("N", nullptr, nullptr);
  // The new tree code sorts after "9P5", so P1 must come last. An order by product code would
  // still put it first.
  store().exec("UPDATE PRODUTO SET CDARVPROD = 'Z' WHERE CDPRODUTO = 'P1'");
  store().conn().SetSemantics(srv::sql::Variant::Oracle);
  ds::Dataset d = ok(srv::getProdEstoque("0001"));
  std::vector<std::string> got;
  for (d.First(); !d.Eof(); d.Next()) got.push_back(d.FieldByName("CDPRODUTO").AsString());
  EXPECT_EQ(got, (std::vector<std::string>{"P2", "P3", "P4", "P5", "P1"}));
}

TEST_P(ProductSelection, AtualizaProdutoCdsFillsTheStockColumns) {
  branch("N", nullptr, nullptr);
  posEstatu("P1", "1", 7.5, 75.0);
  posEstatu("P3", "1", nullptr, 0.0);
  // The 4 units of another branch must not reach the result, where P3 stays at 0 because its own
  // quantity is null.
  posEstatu("P3", "1", 4.0, 0.0, "0002");
  ds::Dataset d = ok(srv::getProdEstoque("0001"));
  // The list of every product has no order of its own, and the index gives the product order that
  // the comparison below expects.
  d.SetIndexFieldNames("CDPRODUTO");
  ok(srv::AtualizaProdutoCds("0001", d));
  std::vector<std::string> got;
  for (d.First(); !d.Eof(); d.Next()) {
    got.push_back(d.FieldByName("CDPRODUTO").AsString() + "=" + kal::FloatToStr(d.FieldByName("QTESTOQDIA").AsFloat()));
    // The encrypted column must decrypt to the same text as the plain quantity, decimal comma
    // included, also for products without a stock row.
    EXPECT_EQ(kal::Uncripto(d.FieldByName("QTESTOQDIACR").AsString(), kal::CriptoKey()),
              kal::FloatToStr(d.FieldByName("QTESTOQDIA").AsFloat()));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"P1=7,5", "P2=0", "P3=0", "P4=0", "P5=0"}));
}

// Sets up sales of which some must be deducted and others left alone: cancelled, of another
// register, or marked before. Product 200 has no stock row, so the deduction has to create one,
// and product 100 has two.
class Baixa : public Estoque {
 protected:
  void SetUp() override {
    Estoque::SetUp();
    if (IsSkipped()) return;
    venda("001", "1", "O");
    // Worth 2 x 10 - 1 = 19.
    item("001", "1", "1", "100", 2, 10, 1.0, 0.0);
    item("001", "1", "2", "200", 1, 5, 0.0, nullptr);  // a null surcharge counts as 0
    venda("001", "2", "O");
    // Worth 1 x 10 + 0.5 = 10.5, which makes 29.5 for product 100 at this register.
    item("001", "2", "1", "100", 1, 10, nullptr, 0.5);  // a null discount counts as 0; the surcharge adds
    venda("001", "3", "C");
    item("001", "3", "1", "100", 5, 10, 0.0, 0.0);  // a cancelled sale
    venda("002", "1", "O");
    item("002", "1", "1", "100", 4, 10, 0.0, 0.0);  // another register
    venda("001", "4", "O");
    item("001", "4", "1", "300", 1, 3, 0.0, 0.0, "0001");  // deducted before
    posEstatu("100", "1", 10.0, 100.0);
    posEstatu("100", "2", 3.0, 30.0);  // the same product in a second place
    posEstatu("300", "1", 1.0, 3.0);
  }
};

TEST_P(Baixa, DeductsOnceAndMarksWhatItDeducted) {
  // The row created for product 200 takes its date from the clock, and that date is checked below.
  PinnedNow now("2024-01-16 22:00:00");
  srv::InstallTriggerHomologa();
  store().exec("DELETE FROM NOVOCODIGO");

  ok(srv::RealizaBaixa_EstoqueVendas("0001", "001"));
  EXPECT_FALSE(dm().adcRelFiscal.InTransaction());
  // Both places of 100 lowered by the full 3 units and 29.5 of value (19,
  // and 10 + 0.5 of the item whose discount is null); 200 got the default
  // row and went negative; 300 was already deducted.
  const std::string afterFirst = "100/1:7:70,5 100/2:0:0,5 200/1:-1:-5 300/1:1:3";
  // First place: 10 - 3 = 7 and 100 - 29.5 = 70.5. Second place: 3 - 3 = 0 and 30 - 29.5 = 0.5.
  // The new row of 200 starts at zero and ends at -1 and -5.
  EXPECT_EQ(stock(), afterFirst);
  // Place, lot and sublot of the created row are each '1'.
  EXPECT_EQ(store().scalar("SELECT CDLOCALESTOQ || NRLOTEESTQ || NRSUBLOTE FROM POSESTATU WHERE CDPRODUTO = '200'"),
            "111");
  EXPECT_EQ(
      kal::DateTimeToStr(std::get<ds::Dataset>(srv::PacketService("adqPosEstAtu", srv::ErrorForm::E,
                                                                  {{"P_CDFILIAL", "0001"}, {"P_CDPRODUTO", "200"}}))
                             .FieldByName("DTPOSIESTQ")
                             .AsDateTime()),
      "16/01/2024 22:00:00");
  // Item 3/1 is absent because its sale was cancelled, and 4/1 had its mark from the start.
  EXPECT_EQ(marked("001"), "1/1 1/2 2/1 4/1");
  EXPECT_EQ(marked("002"), "");
  // Each deduction is recorded by the trigger, the new row too.
  EXPECT_EQ(store().counters(),
            "HTVLPOSESTATUCDPRODUTO**********|HTVLPOSESTATUQTTOTALESTOQ0001100|HTVLPOSESTATUQTTOTALESTOQ0001200");

  // A second run finds only marked items.
  ok(srv::RealizaBaixa_EstoqueVendas("0001", "001"));
  EXPECT_EQ(stock(), afterFirst);

  // The other register's items were left for its own deduction.
  ok(srv::RealizaBaixa_EstoqueVendas("0001", "002"));
  // The 4 units at 10 lower both places of 100 by 4 and 40: 7 to 3 and 70.5 to 30.5, then 0 to -4
  // and 0.5 to -39.5.
  EXPECT_EQ(stock(), "100/1:3:30,5 100/2:-4:-39,5 200/1:-1:-5 300/1:1:3");
  EXPECT_EQ(marked("002"), "1/1");
}

TEST_P(Baixa, AllOrNothing) {
  const std::string before = stock();
  // The statement refused is the one that marks the items. Stock lowered without the marks would
  // be lowered again by the next run, so the two must stand or fall together.
  blockUpdates("ITEMVENDA");
  const auto r = srv::RealizaBaixa_EstoqueVendas("0001", "001");
  ASSERT_TRUE(std::holds_alternative<kal::ErrorText>(r));
  const std::string text = std::get<kal::ErrorText>(r).text;
  EXPECT_NE(text.find("Database error in acmAlteraItemVenda"), std::string::npos) << text;
  EXPECT_NE(text.find("alteracao bloqueada"), std::string::npos) << text;
  // The failed run must also close its transaction, or its changes would stay pending on the
  // connection.
  EXPECT_FALSE(dm().adcRelFiscal.InTransaction());
  // No stock row lowered, no default row left, no item marked.
  EXPECT_EQ(stock(), before);
  // Only the mark written by SetUp is left.
  EXPECT_EQ(marked("001"), "4/1");
  unblock("ITEMVENDA");
  ok(srv::RealizaBaixa_EstoqueVendas("0001", "001"));
  // The same figures as a first run without a fault, so the failed attempt had no lasting effect.
  EXPECT_EQ(stock(), "100/1:7:70,5 100/2:0:0,5 200/1:-1:-5 300/1:1:3");
}

// Parameters belong to one test suite, so the derived fixtures need their own lines. They do not
// repeat the tests of Estoque.
INSTANTIATE_TEST_SUITE_P(Engines, Estoque, ::testing::ValuesIn(srvtest::kEngines), srvtest::EngineParamName);
INSTANTIATE_TEST_SUITE_P(Engines, ProductSelection, ::testing::ValuesIn(srvtest::kEngines), srvtest::EngineParamName);
INSTANTIATE_TEST_SUITE_P(Engines, Baixa, ::testing::ValuesIn(srvtest::kEngines), srvtest::EngineParamName);

}  // namespace
