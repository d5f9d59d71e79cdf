// The reductions Z and the fiscal printer movement of one printer on every
// engine, in both semantics (the store's main texts and its Oracle texts,
// which run here on SQLite and PostgreSQL too), and getDadosMovtoECF.
#include <gtest/gtest.h>

#include <algorithm>

#include "Srv_kal00700/services_redz.h"
#include "movto_fixture.h"

namespace {

using redztest::kFin;
using redztest::kIni;
using redztest::Ok;
using redztest::Rows;
using redztest::SortedRows;
using srvtest::At;
using Lines = std::vector<std::string>;

Lines sorted(Lines l) {
  std::sort(l.begin(), l.end());
  return l;
}

class Movto : public srvtest::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    if (IsSkipped()) return;
    redztest::FillMovement(store());
  }
  void oracle() { store().conn().SetSemantics(srv::sql::Variant::Oracle); }
};

// The values of a column, in packet order.
Lines column(const ds::Dataset& d, const std::string& name) { return Rows(d, {name}); }

bool nondecreasing(const Lines& l) { return std::is_sorted(l.begin(), l.end()); }

TEST_P(Movto, ReductionsOfThePeriodAndTheirTotalizers) {
  // The period's days, whatever the times given: 25/01 15:00 to 05/02 00:00.
  const ds::Dataset red = Ok(srv::GetDadosRedZ("BE0001", kIni, kFin));
  EXPECT_EQ(Rows(red, {"NRREDREDZ", "DTREDUCAOZ", "NRUSUARIOMFD", "VRVENBRUREDZ", "DTEMISREDZ"}),
            (Lines{"0011|2024-01-25 00:00:00|01|100.50|2024-01-25 23:50:00",
                   "0012|2024-02-05 00:00:00|02|20.00|2024-02-05 23:50:00"}));
  EXPECT_EQ(red.FieldByName("VRVENBRUREDZ").DataType(), ds::FieldType::Float);
  // Every column of REDUCAOZ comes along.
  EXPECT_NE(red.FindField("VRGRANTOTREDZ"), nullptr);
  EXPECT_TRUE(Ok(srv::GetDadosRedZ("BE0002", kIni, At("2024-01-29 23:59:59"))).IsEmpty());

  // Tax totalizers in the order of the reduction, then of their sequence.
  const ds::Dataset tax = Ok(srv::DadosImposRedZ("BE0001", kIni, kFin));
  EXPECT_EQ(
      Rows(tax, {"NRREDREDZ", "CDIMPOSTO", "NRSEQALIQIMPRZ", "VRALIQIMPRZ", "VRBCALCIMPRZ", "NMIMPOSTO", "SGIMPOSTO"}),
      (Lines{"0011|02|01|5.00|10.00|ISS|ISS", "0011|01|02|18.00|50.00|ICMS|ICMS", "0012|01|01|18.00|7.00|ICMS|ICMS"}));

  // The reduction of 05/02 has no non-fiscal totalizer: absent here, listed
  // above. A null accumulator counts 0.
  const ds::Dataset tot = Ok(srv::TotalizadorRedz("BE0001", kIni, kFin));
  EXPECT_EQ(Rows(tot, {"CDFILIAL", "CDCAIXA", "NRECFREDZ", "NRREDREDZ", "NRSERIEREDZ", "DSMODMARCAECF", "NRUSUARIOMFD",
                       "DTREDUCAOZ", "VALOR"}),
            (Lines{"0001|001|001|0011|BE0001|BEMATECH|MP-4000|01|2024-01-25 00:00:00|10.00"}));
  EXPECT_EQ(tot.FieldByName("VALOR").DataType(), ds::FieldType::Float);
}

TEST_P(Movto, EveryKnownSerialWithItsBranch) {
  store().exec("INSERT INTO VENDA (CDFILIAL, CDCAIXA, NRSEQVENDA) VALUES ('0003', '001', '1')");  // no serial
  const ds::Dataset d = Ok(srv::getPequisaECF());
  // A serial known only from the documents is listed with "9999"; equal
  // pairs once; ordered by the serial.
  EXPECT_EQ(SortedRows(d, {"NRSERIEREDZ", "CDFILIAL"}),
            (Lines{"BE0001|0001", "BE0001|9999", "BE0002|0001", "BE0002|0002", "BE0002|9999", "BE0009|9999"}));
  EXPECT_TRUE(nondecreasing(column(d, "NRSERIEREDZ")));
  EXPECT_EQ(d.FieldByName("NRSERIEREDZ").Size(), 30);
}

TEST_P(Movto, SalesOfThePrinter) {
  const ds::Dataset d = Ok(srv::DadosVenda("BE0001", "0001", "001", kIni, kFin));
  // Sale 7 counts by the day it was entered; 4 (manual series), 5 (another
  // printer), 6 (after the period) and 8 (no serial) are absent. The
  // cancelled sale 2 adds its sold and its cancelled items (same surcharge
  // and discount); sale 9 keeps its items in both tables alike and counts
  // them once; sale 10's two sets differ in the discount: two rows.
  const Lines cols{"NRSEQVENDA",   "NRCONTCUPOMFISC", "NRCUPOMFIS",    "VRPARCIAL",  "VRDESCONTOT",
                   "VRACRESTOTAL", "NRSERIEIMP",      "DSMODMARCAECF", "IDSITUVENDA"};
  EXPECT_EQ(SortedRows(d, cols),
            sorted({"7|000200|000100|7.00|0.00|0.00|BE0001||O", "1|000201|000101|13.50|1.00|0.50|BE0001||O",
                    "2|000202|000102|12.00|0.00|0.00|BE0001||C", "9|000204|000104|5.00|0.00|0.00|BE0001||C",
                    "10|000205|000105|10.00|0.00|0.00|BE0001||C", "10|000205|000105|10.00|1.00|0.00|BE0001||C",
                    "3|000210|000110|5.00|0.50|0.00|BE0001||O"}));
  EXPECT_TRUE(nondecreasing(column(d, "NRCONTCUPOMFISC")));
  ds::Dataset first(d);
  ASSERT_TRUE(first.Locate("NRSEQVENDA", ds::Value("1")));
  EXPECT_EQ(first.FieldByName("NRINSCRCONS").AsString(), "12345678909");
  EXPECT_EQ(first.FieldByName("NMCONSVEND").AsString(), "Ana");
  EXPECT_EQ(first.FieldByName("DTVENDA").AsDateTime(), At("2024-01-25 09:10:00"));
  EXPECT_EQ(first.FieldByName("DTVENDA").DataType(), ds::FieldType::DateTime);
  // Another register of the branch has none of them.
  EXPECT_TRUE(Ok(srv::DadosVenda("BE0001", "0001", "002", kIni, kFin)).IsEmpty());
}

TEST_P(Movto, SalesOfThePrinterByTurnInTheOracleSemantics) {
  oracle();
  const ds::Dataset d = Ok(srv::DadosVenda("BE0001", "0001", "001", kIni, kFin));
  // By the turn: 7 (turn of 24/01) is out; the manual series 4 and the sale
  // 8 without a serial (its turn's reduction is BE0001's) are in; sums of
  // the sold items only; brand, model and user from the turn's reduction.
  EXPECT_EQ(Rows(d, {"NRSEQVENDA", "VRPARCIAL", "VRDESCONTOT", "VRACRESTOTAL", "NRSERIEIMP", "DSMODMARCAECF",
                     "NRUSUARIOMFD"}),
            (Lines{"1|13.50|1.00|0.50|BE0001|BEMATECH|MP-4000|01", "2|5.00|0.00|0.00|BE0001|BEMATECH|MP-4000|01",
                   "8|5.00|0.00|0.00|BE0001|BEMATECH|MP-4000|01", "9|5.00|0.00|0.00|BE0001|BEMATECH|MP-4000|01",
                   "10|10.00|1.00|0.00|BE0001|BEMATECH|MP-4000|01", "4|15.00|0.00|0.00|BE0001|BEMATECH|MP-4000|01",
                   "3|5.00|0.50|0.00|BE0001|BEMATECH|MP-4000|02"}));
  // Every column of VENDA comes along.
  ds::Dataset manual(d);
  ASSERT_TRUE(manual.Locate("NRSEQVENDA", ds::Value("4")));
  EXPECT_EQ(manual.FieldByName("NRSERIEVND").AsString(), "D1");
  EXPECT_EQ(manual.FieldByName("DTABERTUR").AsDateTime(), At("2024-01-25 08:00:00"));
  EXPECT_TRUE(Ok(srv::DadosVenda("BE0002", "0001", "001", kIni, kFin)).FieldByName("NRSEQVENDA").AsString() == "5");
}

TEST_P(Movto, ItemsWithTheCancelledBesideTheSold) {
  const ds::Dataset d = Ok(srv::DetalhesVenda("BE0001", "0001", "001", kIni, kFin));
  EXPECT_EQ(SortedRows(d, {"NRSEQVENDA", "NRSEQUITVEND", "CDPRODUTO", "NMPRODUTO", "IDCANCELADO", "QTPRODVEND",
                           "VRUNITVEND", "VRDESITVEND", "VRACRITVEND", "VRLIQUIDO", "NRORDEMCUPOM", "CDORDALIQIMPR",
                           "VRALIQIMPR", "CDPRODIMPFIS", "IDORIGPRODPR", "SGUNIDADE"}),
            sorted({"7|1|11|PAO|N|2.00|3.50|0.00|0.00|7.00|001|01|18.00|-|C|KG",
                    "1|1|10|CAFE|N|2.00|5.00|1.00|0.00|9.00|001|01|18.00|7890000000010|P|UN",
                    "1|2|11|PAO|N|1.00|3.50|0.00|0.50|4.00|002|F1|0.00|-|C|KG",
                    "2|1|10|CAFE|N|1.00|5.00|0.00|0.00|5.00|001|01|18.00|7890000000010|P|UN",
                    "2|2|11|PAO|S|2.00|3.50|0.00|0.00|7.00|002|01|18.00|-|C|KG",
                    // the cancelled coupons 9 and 10 keep their items in
                    // ITEMVENDA and copy them to ITVENDACAN: once each, cancelled
                    "9|1|10|CAFE|S|1.00|5.00|0.00|0.00|5.00|001|01|18.00|7890000000010|P|UN",
                    "10|1|10|CAFE|S|2.00|5.00|0.00|0.00|10.00|001|01|18.00|7890000000010|P|UN",
                    "3|1|10|CAFE|N|1.00|5.00|0.50|0.00|4.50|001|01|18.00|7890000000010|P|UN",
                    "3|2|11|PAO|S|1.00|3.50|0.00|0.00|3.50|002|01|18.00|-|C|KG"}));
  // By the turn's opening, then the coupon, then the item's order.
  EXPECT_EQ(Rows(d, {"NRSEQVENDA", "NRORDEMCUPOM"}),
            (Lines{"7|001", "1|001", "1|002", "2|001", "2|002", "9|001", "10|001", "3|001", "3|002"}));
  // The second row is sale 1's first item.
  EXPECT_EQ(Rows(d, {"NRSERIEIMP", "DSMODMARCAECF", "CDARVPROD", "CDCEST", "CDCLASFISC", "CDFILIAL", "CDCAIXA",
                     "NRCONTCUPOMFISC", "NRCUPOMFIS"})[1],
            "BE0001||1.1.10|03.002.00|0901.21.00|0001|001|000201|000101");
  EXPECT_EQ(d.FindField("DTABERTUR"), nullptr);  // an order column, not returned
}

TEST_P(Movto, ItemsByTurnInTheOracleSemantics) {
  oracle();
  const ds::Dataset d = Ok(srv::DetalhesVenda("BE0001", "0001", "001", kIni, kFin));
  EXPECT_EQ(Rows(d, {"NRSEQVENDA", "NRORDEMCUPOM"}),
            (Lines{"1|001", "1|002", "2|001", "2|002", "8|001", "9|001", "10|001", "4|001", "3|001", "3|002"}));
  // Sale 8 has no serial of its own: its turn's reduction gives it; brand,
  // model and user come from the reduction of each sale's turn.
  const Lines red = Rows(d, {"NRSEQVENDA", "NRSERIEIMP", "DSMODMARCAECF", "NRUSUARIOMFD"});
  EXPECT_EQ(red[4], "8|BE0001|BEMATECH|MP-4000|01");
  ASSERT_EQ(red.size(), 10u);
  EXPECT_EQ(red[9], "3|BE0001|BEMATECH|MP-4000|02");
}

TEST_P(Movto, DocumentsOfThePrinter) {
  const Lines cols{"NRSEQECFDOCNF", "NRCOODOCNFIS",  "NRGNFDOCNFIS", "NRGRGDOCNFIS",   "NRCDCDOCNFIS",
                   "NRSERIEREDZ",   "DSMODMARCAECF", "NRUSUARIOMFD", "IDTPDENOMDOCNF", "DTHRFINEMISEFC"};
  const Lines expected{"2|0|0|0|0|BE0001|BEMATECH|MP-4000|02|CN|2024-02-05 08:05:00",
                       "1|000150|000010|000020|000030|BE0001|BEMATECH|MP-4000|01|CN|2024-01-25 08:05:00",
                       "6|9|000012|000020|000030|-|-|-|CN|2024-01-30 08:05:00"};
  // Null counters are "0"; the COO in text order ("9" after "000150"); the
  // reduction of the document's day, when there is one.
  const ds::Dataset d = Ok(srv::DocsEmitidos("BE0001", kIni, kFin));
  EXPECT_EQ(Rows(d, cols), expected);
  // The Oracle text sets no order.
  oracle();
  EXPECT_EQ(SortedRows(Ok(srv::DocsEmitidos("BE0001", kIni, kFin)), cols), sorted(expected));
}

TEST_P(Movto, PaymentsOfSalesAndDocuments) {
  const Lines cols{"NRSEQVENDA",      "IDTIPOMOVIVE", "NMTIPORECE",    "VRMOVIVEND",   "NRCUPOMFIS",
                   "NRCONTCUPOMFISC", "NRSERIEREDZ",  "DSMODMARCAECF", "NRGNFDOCNFIS", "NRSERIEEFCDOCNF",
                   "NRSEQECFDOCNF",   "CDFILIAL",     "CDCAIXA"};
  const ds::Dataset d = Ok(srv::MeiosPagamentos("BE0001", "0001", "001", kIni, kFin));
  // Entries and reversals of the sales (two equal cash payments of sale 1
  // stay two; its change does not count; the manual series 4 is absent),
  // document entries above 0 listed once (the 0 of document 2 is absent),
  // nothing after the period.
  EXPECT_EQ(SortedRows(d, cols), sorted({"1|E|DINHEIRO|10.00|000101|000201|BE0001||0|0|0|0001|001",
                                         "1|E|DINHEIRO|10.00|000101|000201|BE0001||0|0|0|0001|001",
                                         "1|E|CARTAO|5.00|000101|000201|BE0001||0|0|0|0001|001",
                                         "2|E|DINHEIRO|12.00|000102|000202|BE0001||0|0|0|0001|001",
                                         "2|C|DINHEIRO|12.00|000102|000202|BE0001||0|0|0|0001|001",
                                         " |E|DINHEIRO|30.00|000150|0|BE0001||000010|BE0001|1|0001|001"}));
  EXPECT_TRUE(nondecreasing(column(d, "NRCUPOMFIS")));
}

TEST_P(Movto, PaymentsInTheOracleSemantics) {
  oracle();
  const ds::Dataset d = Ok(srv::MeiosPagamentos("BE0001", "0001", "001", kIni, kFin));
  // Sale payments through the turn, change included and equal rows once;
  // fund supplies of documents; the withdrawals of a document summed.
  EXPECT_EQ(SortedRows(d, {"NRSEQVENDA", "IDTIPOMOVIVE", "NMTIPORECE", "VRMOVIVEND", "NRCUPOMFIS", "NRCONTCUPOMFISC",
                           "NRSERIEREDZ", "NRGNFDOCNFIS", "NRSERIEEFCDOCNF", "NRSEQECFDOCNF", "NRECFREDZ", "DTREDUCAOZ",
                           "NRUSUARIOMFD"}),
            sorted({"1|E|DINHEIRO|10.00|000101|000201|BE0001|0|0|0|001|2024-01-25 00:00:00|01",
                    "1|E|CARTAO|5.00|000101|000201|BE0001|0|0|0|001|2024-01-25 00:00:00|01",
                    "1|S|DINHEIRO|1.50|000101|000201|BE0001|0|0|0|001|2024-01-25 00:00:00|01",
                    "2|E|DINHEIRO|12.00|000102|000202|BE0001|0|0|0|001|2024-01-25 00:00:00|01",
                    "2|C|DINHEIRO|12.00|000102|000202|BE0001|0|0|0|001|2024-01-25 00:00:00|01",
                    "4|E|DINHEIRO|20.00|0|000206|BE0001|0|0|0|001|2024-01-25 00:00:00|01",
                    " |U|DINHEIRO|50.00|0|0|BE0001|0|BE0001|2|001|2024-02-05 00:00:00|02",
                    " |G|SANGRIA|25.00|0|0|BE0001|0|BE0001|2|001|2024-02-05 00:00:00|02"}));
  EXPECT_TRUE(nondecreasing(column(d, "NRCUPOMFIS")));
}

TEST_P(Movto, SevenPacketsInOneCall) {
  for (bool oracleSemantics : {false, true}) {
    SCOPED_TRACE(oracleSemantics ? "oracle semantics" : "main semantics");
    if (oracleSemantics) oracle();
    // The first branch and register are not used: the movement's are.
    const srv::MovtoResult r = srv::getDadosMovtoECF("XXXX", "999", "BE0001", "0001", "001", kIni, kFin);
    const srv::MovtoECF& p = Ok(r);
    ASSERT_EQ(p.size(), 7u);
    const std::vector<srv::Packet> one = {srv::GetDadosRedZ("BE0001", kIni, kFin),
                                          srv::DadosImposRedZ("BE0001", kIni, kFin),
                                          srv::DadosVenda("BE0001", "0001", "001", kIni, kFin),
                                          srv::DetalhesVenda("BE0001", "0001", "001", kIni, kFin),
                                          srv::DocsEmitidos("BE0001", kIni, kFin),
                                          srv::MeiosPagamentos("BE0001", "0001", "001", kIni, kFin),
                                          srv::TotalizadorRedz("BE0001", kIni, kFin)};
    const char* names[] = {"adqDadosRedZ",    "adqDadosImposRedZ",  "adqDadosVenda",     "adqDetalhesVenda",
                           "adqDocsEmitidos", "adqMeiosPagamentos", "adqTotalizadorRedz"};
    for (std::size_t i = 0; i < 7; ++i) {
      const ds::Dataset& alone = Ok(one[i]);
      EXPECT_EQ(p[i].Name(), names[i]);
      EXPECT_EQ(redztest::FieldNames(p[i]), redztest::FieldNames(alone)) << names[i];
      EXPECT_EQ(SortedRows(p[i], redztest::FieldNames(alone)), SortedRows(alone, redztest::FieldNames(alone)))
          << names[i];
      EXPECT_FALSE(p[i].IsEmpty()) << names[i];
    }
  }
}

TEST_P(Movto, EmptyPeriodGivesEmptyPacketsWithTheirColumns) {
  const kal::TDateTime a = At("2023-01-01 00:00:00"), b = At("2023-01-31 00:00:00");
  const srv::MovtoResult r = srv::getDadosMovtoECF("0001", "001", "BE0001", "0001", "001", a, b);
  const srv::MovtoECF& p = Ok(r);
  for (const ds::Dataset& d : p) EXPECT_TRUE(d.IsEmpty()) << d.Name();
  EXPECT_NE(p[srv::kMovtoDadosVenda].FindField("VRPARCIAL"), nullptr);
  EXPECT_NE(p[srv::kMovtoDetalhesVenda].FindField("IDCANCELADO"), nullptr);
  EXPECT_NE(p[srv::kMovtoMeiosPagamentos].FindField("NRGNFDOCNFIS"), nullptr);
  EXPECT_NE(p[srv::kMovtoTotalizadorRedz].FindField("VALOR"), nullptr);
  EXPECT_NE(p[srv::kMovtoImpostoRedZ].FindField("NMIMPOSTO"), nullptr);
}

TEST_P(Movto, AFailureGivesTheErrorTextInPlaceOfThePackets) {
  store().exec("DROP TABLE TOTNFISCREDZ");
  const srv::MovtoResult r = srv::getDadosMovtoECF("0001", "001", "BE0001", "0001", "001", kIni, kFin);
  ASSERT_TRUE(std::holds_alternative<kal::ErrorText>(r));
  // E: the exception's own message, which names the dataset.
  EXPECT_EQ(std::get<kal::ErrorText>(r).text.rfind("adqTotalizadorRedz: ", 0), 0u) << std::get<kal::ErrorText>(r).text;
  const srv::Packet t = srv::TotalizadorRedz("BE0001", kIni, kFin);
  ASSERT_TRUE(std::holds_alternative<kal::ErrorText>(t));
  EXPECT_EQ(std::get<kal::ErrorText>(t).text, std::get<kal::ErrorText>(r).text);
  // The other services still answer.
  EXPECT_EQ(Ok(srv::GetDadosRedZ("BE0001", kIni, kFin)).RecordCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, Movto, ::testing::ValuesIn(srvtest::kEngines), srvtest::EngineParamName);

}  // namespace
