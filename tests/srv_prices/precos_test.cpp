// Resolution of the price rules, on every engine.
#include <gtest/gtest.h>

#include "Srv_kal00700/services_precos.h"
#include "dor00002/scripted_dialogs.h"
#include "store_fixture.h"

namespace {

using srvtest::At;

// Keeps one base price, 12.90 for product 10 in branch 0001, and lets each test lay its own rules
// over it. rule() stores them and price() asks the service for the row that results for a client,
// a shop, a time and a day.
class Prices : public srvtest::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // A skip raised in the base SetUp only leaves that function, so this one has to stop by itself
    // before it uses the store.
    if (IsSkipped()) return;
    store().exec(
        "INSERT INTO ITEMPRECO (CDFILIAL, CDPRODUTO, VRPRECITEM, VRPRECITEMCL, IDPRECVARIA) "
        "VALUES ('0001', '10', 12.90, 0, 'N')");
  }
  // Type "D" is a discount, "A" a surcharge and "C" the client's own price; percValor "P" makes
  // the value a percentage and "V" an amount. A parameter left out is stored as null, and the rule
  // is then not limited by that client, shop, time or day.
  void rule(const char* seq, const char* type, const char* percValor, double value, const char* client = nullptr,
            const char* shop = nullptr, const char* from = nullptr, const char* to = nullptr,
            const char* dayFrom = nullptr, const char* dayTo = nullptr) {
    // Turns a null pointer into a null value, not an empty text, which would be a value to match
    // against.
    auto v = [](const char* s) { return s ? ds::Value(s) : ds::Value(nullptr); };
    auto d = [](const char* s) { return s ? ds::Value(At(s)) : ds::Value(nullptr); };
    // clang-format off
    store().exec(
        "INSERT INTO REGRAPRECO (CDFILIAL, CDPRODUTO, NRSEQREGRA, CDCLIENTE, CDLOJA, HRINIREGRA, HRFINREGRA, "
        "DTINIVIGREGRA, DTFINVIGREGRA, IDTIPOREGRA, IDPERCVALOR, VRREGRA) "
        "VALUES ('0001', '10', :S, :C, :L, :HI, :HF, :DI, :DF, :T, :P, :V)",
        {{"S", seq}, {"C", v(client)}, {"L", v(shop)}, {"HI", v(from)}, {"HF", v(to)}, {"DI", d(dayFrom)},
         {"DF", d(dayTo)}, {"T", type}, {"P", percValor}, {"V", value}});
    // clang-format on
  }
  dor00002::LinhaPreco price(const char* client, const char* shop, const char* hhmm,
                             const char* day = "2024-03-15 00:00:00", const char* product = "10") {
    auto r = srv::getRetornaPreco("0001", client, product, shop, hhmm, At(day));
    // ADD_FAILURE records the message but does not leave the function. After an error the std::get
    // below throws, which ends the test with the service's text already reported.
    if (auto* e = std::get_if<kal::ErrorText>(&r)) ADD_FAILURE() << e->text;
    const auto& row = std::get<std::optional<dor00002::LinhaPreco>>(r);
    // A product without a price comes back as a default row, so a caller cannot tell it from a row
    // of zeros.
    return row ? *row : dor00002::LinhaPreco{};
  }
};

TEST_P(Prices, BasePriceWithoutRules) {
  const auto p = price("000001", "01", "1200");
  EXPECT_DOUBLE_EQ(p.VRPRECO, 12.90);
  EXPECT_DOUBLE_EQ(p.VRPRECODIA, 12.90);
  EXPECT_DOUBLE_EQ(p.VRPRECOCLIE, 0);
  EXPECT_EQ(p.IDPRECVARIA, "N");
  EXPECT_EQ(p.IDACREDESC, "");
  // Calls the service directly because price() would hide the empty result checked here.
  auto none = srv::getRetornaPreco("0001", "000001", "99", "01", "1200", At("2024-03-15 00:00:00"));
  ASSERT_TRUE(std::holds_alternative<std::optional<dor00002::LinhaPreco>>(none));
  EXPECT_FALSE(std::get<std::optional<dor00002::LinhaPreco>>(none));  // no price row
}

// A rule for the client beats one for the shop, which beats one for everyone. Rules of the same
// kind do not add up: client 7 in shop 01 matches three discounts and gets 3.00, not 6.29.
TEST_P(Prices, MostSpecificRuleOfEachKindWins) {
  rule("1", "D", "P", 10);                                           // everyone: 10 %
  rule("2", "D", "V", 2.00, nullptr, "01");                          // shop 01: 2,00
  rule("3", "D", "V", 3.00, "000007");                               // client 7: 3,00
  rule("4", "C", "V", 11.00, "000007");                              // client 7 pays 11,00
  rule("5", "A", "V", 1.00);                                         // surcharge: a discount wins over it
  EXPECT_DOUBLE_EQ(price("000001", "02", "1200").VRDESCONTO, 1.29);  // 10 % of 12,90, cut to the cent
  EXPECT_DOUBLE_EQ(price("000001", "01", "1200").VRDESCONTO, 2.00);
  const auto seven = price("000007", "01", "1200");
  EXPECT_DOUBLE_EQ(seven.VRDESCONTO, 3.00);
  // The "C" rule replaces the price itself, while the discount is only reported beside it: VRPRECO
  // is 11.00, not 8.00.
  EXPECT_DOUBLE_EQ(seven.VRPRECO, 11.00);
  EXPECT_DOUBLE_EQ(seven.VRPRECOCLIE, 11.00);
  EXPECT_EQ(seven.IDACREDESC, "D");
  EXPECT_EQ(seven.IDPERCVALOR, "V");
  EXPECT_DOUBLE_EQ(seven.VRACRESCIMO, 0);
}

// Times are "HHMM" texts. A time window includes its start and not its end, whereas a validity
// period includes its last day.
TEST_P(Prices, TimeWindowsAndValidityDays) {
  rule("1", "A", "V", 1.50, nullptr, nullptr, "1800", "2300");  // evening surcharge
  rule("2", "A", "V", 2.50, nullptr, nullptr, "2000", "2100");  // narrower window wins
  rule("3", "D", "V", 5.00, nullptr, nullptr, nullptr, nullptr, "2024-03-01 00:00:00", "2024-03-10 00:00:00");
  // price() defaults to 15 March, after the discount of rule 3 has ended, so that no discount
  // hides the surcharges checked here.
  EXPECT_DOUBLE_EQ(price("000001", "01", "1759").VRACRESCIMO, 0);
  EXPECT_DOUBLE_EQ(price("000001", "01", "1800").VRACRESCIMO, 1.50);
  // 20:30 lies in both windows; the narrower one replaces the other, so the result is 2.50 and not
  // 4.00.
  EXPECT_DOUBLE_EQ(price("000001", "01", "2030").VRACRESCIMO, 2.50);
  EXPECT_DOUBLE_EQ(price("000001", "01", "2300").VRACRESCIMO, 0);  // the end is outside
  const auto inside = price("000001", "01", "2030", "2024-03-10 00:00:00");
  EXPECT_DOUBLE_EQ(inside.VRDESCONTO, 5.00);  // the discount's last day: it wins over the surcharge
  EXPECT_DOUBLE_EQ(inside.VRACRESCIMO, 0);
  EXPECT_DOUBLE_EQ(price("000001", "01", "1200", "2024-03-11 00:00:00").VRDESCONTO, 0);
}

// The dialog package fills cdsRetornaPreco from this source.
TEST_P(Prices, ReachesThePriceServiceOfTheDialogs) {
  rule("1", "D", "V", 0.90);
  dor00002::ScriptedDialogs d;
  // The price source has to be set before the call below, which gets its row through it.
  d.SetFontePreco(srv::FontePrecoDaLoja);
  ds::Dataset retorno("cdsRetornaPreco");
  // Parameters go by position: branch, client, product and shop first, the time in sixth place.
  auto r = d.ChamaFuncaoGetRetornaPreco({ds::Value("0001"), ds::Value("000001"), ds::Value("10"), ds::Value("01"),
                                         ds::Value(""), ds::Value("0907"), ds::Value("")},
                                        retorno);
  ASSERT_TRUE(std::holds_alternative<bool>(r));
  // Asserted first, since the field checks below need a row to read.
  ASSERT_EQ(retorno.RecordCount(), 1);
  EXPECT_DOUBLE_EQ(retorno.FieldByName("VRPRECO").AsFloat(), 12.90);
  EXPECT_DOUBLE_EQ(retorno.FieldByName("VRDESCONTO").AsFloat(), 0.90);
}

INSTANTIATE_TEST_SUITE_P(Engines, Prices, ::testing::ValuesIn(srvtest::kEngines), srvtest::EngineParamName);

}  // namespace
