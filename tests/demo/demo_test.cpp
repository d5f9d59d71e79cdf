// The demo store: the same seed gives the same rows, the month adds up
// (items, payments, reductions, printer counters, orders), and every case
// the month is meant to hold is in it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "kal/datetime.h"
#include "kal/documento.h"
#include "kal/text.h"
#include "store_query.h"
#include "tools/demo/catalogue.h"
#include "tools/demo/demo.h"
#include "tools/schema/schema.h"

namespace {

using demotest::Store;

// Options for a fixed period, March 2024, so the stores do not depend on the clock. The SQL below
// spells out dates of this month and the access keys are checked for "2403", so another month here
// means changing those too. The days are left unset, which Resolve turns into the whole month, 31
// days.
demo::Options march(std::uint64_t seed) {
  demo::Options o;
  o.seed = seed;
  o.month = 3;
  o.year = 2024;
  o.sales = 1200;
  return o;
}

// The stores are written once for the whole suite, and its tests share them: a.db stays open for
// reading through db(), while b.db (same seed) and c.db (another seed) are opened only by the test
// that compares seeds. A test must not change a.db, since the tests after it would see the change.
class DemoStore : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new std::filesystem::path(demotest::TempDir("store"));
    demo::WriteDemoStore(*dir_ / "a.db", march(7));
    demo::WriteDemoStore(*dir_ / "b.db", march(7));
    demo::WriteDemoStore(*dir_ / "c.db", march(8));
    // Opened only after WriteDemoStore has finished a.db, and kept open until TearDownTestSuite.
    store_ = new Store(*dir_ / "a.db");
  }
  static void TearDownTestSuite() {
    // The order matters: the Store goes before the directory that holds its file, and the path
    // object last, because remove_all still reads it.
    delete store_;
    std::filesystem::remove_all(*dir_);
    delete dir_;
  }
  static std::filesystem::path* dir_;
  static Store* store_;
  // Valid only inside the suite: store_ is null until SetUpTestSuite has run and dangles once
  // TearDownTestSuite has deleted it.
  const Store& db() const { return *store_; }
};
std::filesystem::path* DemoStore::dir_ = nullptr;
Store* DemoStore::store_ = nullptr;

// Compares table by table, walking the schema's own list, so a table added to the schema is
// covered without a change here. Stores of the same seed must agree in each table; stores of
// different seeds need not differ in each, as some tables may hold the same rows whatever the
// seed.
TEST_F(DemoStore, SameSeedSameRowsOtherSeedOtherRows) {
  Store b(*dir_ / "b.db"), c(*dir_ / "c.db");
  bool anyDiffers = false;
  for (const schema::Table& t : schema::StoreTables()) {
    const auto rows = db().dump(t.name);
    EXPECT_EQ(rows, b.dump(t.name)) << t.name << " differs between two stores of the same seed";
    // Once one table has differed, the short circuit skips dumping c for the tables that follow.
    // The variable can only go from false to true, so it answers for the whole list.
    anyDiffers = anyDiffers || rows != c.dump(t.name);
  }
  EXPECT_TRUE(anyDiffers) << "another seed gave the same store";
  // Asked for separately, because anyDiffers would also be satisfied by a difference in some minor
  // table while the sales stayed the same.
  EXPECT_NE(db().dump("VENDA"), c.dump("VENDA"));
}

// Exact cents and thousandths of the stored numbers.
std::string C(const std::string& x) { return "CAST(ROUND(IFNULL(" + x + ", 0) * 100) AS INTEGER)"; }
// SQL for quantity times price in whole cents, with the fraction of a cent dropped. A quantity of
// 0.355 at 12.90 becomes 355 * 1290 = 457950, and the integer division by 1000 gives 457, that is
// 4.57. ROUND comes before CAST because CAST truncates: 0.29 * 100 is slightly under 29 in
// floating point and would become 28. Unlike C, a NULL stays NULL here, and SUM then skips the
// row.
std::string value(const std::string& q, const std::string& p) {
  return "(CAST(ROUND(" + q + " * 1000) AS INTEGER) * CAST(ROUND(" + p + " * 100) AS INTEGER) / 1000)";
}
// The aliases are part of these fragments: i must be ITEMVENDA, c ITVENDACAN, m MOVCAIXA, v VENDA
// and z REDUCAOZ in the query that uses them. The constants are initialised from top to bottom, so
// one built from another has to stand below it.
const std::string kItem = value("i.QTPRODVEND", "i.VRUNITVEND");
// Item value less discount plus surcharge, in cents. The sum has no parentheses of its own, so it
// fits inside SUM(...) but would need them after a minus sign or beside a multiplication.
const std::string kItemNet = kItem + " - " + C("i.VRDESITVEND") + " + " + C("i.VRACRITVEND");
// The gross value of a cancelled item, cut to the cent in the same way as kItem, so that a sold
// item and its copy in ITVENDACAN give the same cents.
const std::string kCanc = value("c.QTPRODVENDC", "c.VRUNITVENDC");
// A sale is identified by the three columns together. Joining on fewer could pair an item with a
// sale of another branch or register and inflate the sums.
const std::string kSaleKey = "i.CDFILIAL = v.CDFILIAL AND i.CDCAIXA = v.CDCAIXA AND i.NRSEQVENDA = v.NRSEQVENDA";
const std::string kCancKey = "c.CDFILIAL = v.CDFILIAL AND c.CDCAIXA = v.CDCAIXA AND c.NRSEQVENDA = v.NRSEQVENDA";
const std::string kMoveKey = "m.CDFILIAL = v.CDFILIAL AND m.CDCAIXA = v.CDCAIXA AND m.NRSEQVENDA = v.NRSEQVENDA";
// The coupons of a reduction's printer and day.
const std::string kCoupons =
    "v.NRSERIEIMPVND = z.NRSERIEREDZ AND v.DTENTRVENDA = z.DTREDUCAOZ AND v.NRSERIEVND IS NULL";

// One bookkeeping rule, phrased as a search for its counterexamples.
struct Rule {
  const char* what;
  // The query must return a single number, and 0 means the rule holds. Rows that are absent cannot
  // break a rule, so an empty table gives 0 as well; the EXPECT_GT checks in the other tests show
  // that the rows are there.
  std::string violations;  // a count of the rows that break the rule
};

// Each rule recomputes a stored figure from its detail rows, or looks for a row whose partner is
// absent. Amounts are compared as integer cents, since sums of floating point values could differ
// in the last digits although the money agrees.
TEST_F(DemoStore, SalesItemsAndPaymentsAddUp) {
  // In the payment rules the movement kind gives the sign. A valid sale of 18.50 paid with 20.00
  // has E 2000 and S 150, and 2000 - 150 = 1850 matches its total. A cancelled one has E 2000 and
  // C 2000, which cancel out to 0, and must have no S. Sales without movements are set aside by
  // the EXISTS, because the month is meant to hold such coupons. The stock rule compares two truth
  // values with <>, so it catches both an older item still waiting and a last-day item already
  // deducted.
  const std::vector<Rule> rules = {
      {"a sale's total is the sum of its items", "SELECT COUNT(*) FROM VENDA v WHERE " + C("v.VRTOTVENDA") +
                                                     " <> (SELECT IFNULL(SUM(" + kItemNet +
                                                     "), 0) FROM ITEMVENDA i WHERE " + kSaleKey + ")"},
      {"every sale has items",
       "SELECT COUNT(*) FROM VENDA v WHERE NOT EXISTS (SELECT 1 FROM ITEMVENDA i WHERE " + kSaleKey + ")"},
      {"the payments of a valid sale less its change are its total",
       "SELECT COUNT(*) FROM VENDA v WHERE v.IDSITUVENDA = 'O' AND EXISTS (SELECT 1 FROM MOVCAIXA m WHERE " + kMoveKey +
           ") AND " + C("v.VRTOTVENDA") + " <> (SELECT SUM(CASE m.IDTIPOMOVIVE WHEN 'E' THEN " + C("m.VRMOVIVEND") +
           " WHEN 'S' THEN -" + C("m.VRMOVIVEND") + " ELSE 0 END) FROM MOVCAIXA m WHERE " + kMoveKey + ")"},
      {"a cancelled sale's payments are reversed and give no change",
       "SELECT COUNT(*) FROM VENDA v WHERE v.IDSITUVENDA = 'C' AND EXISTS (SELECT 1 FROM MOVCAIXA m WHERE " + kMoveKey +
           ") AND ((SELECT SUM(CASE m.IDTIPOMOVIVE WHEN 'E' THEN 1 WHEN 'C' THEN -1 ELSE 0 END * " + C("m.VRMOVIVEND") +
           ") FROM MOVCAIXA m WHERE " + kMoveKey + ") <> 0 OR EXISTS (SELECT 1 FROM MOVCAIXA m WHERE " + kMoveKey +
           " AND m.IDTIPOMOVIVE = 'S'))"},
      {"a cancelled sale keeps a copy of each item in ITVENDACAN",
       "SELECT COUNT(*) FROM VENDA v JOIN ITEMVENDA i ON " + kSaleKey +
           " WHERE v.IDSITUVENDA = 'C' AND NOT EXISTS (SELECT 1 FROM ITVENDACAN c WHERE " + kCancKey +
           " AND c.NRSEQITVENDC = i.NRSEQUITVEND AND c.CDPRODUTO = i.CDPRODUTO AND c.QTPRODVENDC = i.QTPRODVEND)"},
      {"an item cancelled in a valid sale is not among its items",
       "SELECT COUNT(*) FROM VENDA v JOIN ITVENDACAN c ON " + kCancKey + " JOIN ITEMVENDA i ON " + kSaleKey +
           " AND i.NRSEQUITVEND = c.NRSEQITVENDC WHERE v.IDSITUVENDA = 'O'"},
      {"a sale's movements belong to its cash turn and day",
       "SELECT COUNT(*) FROM MOVCAIXA m JOIN VENDA v ON " + kMoveKey +
           " WHERE m.DTABERCAIX <> v.DTABERTUR OR m.DTMOVIMCAIXA <> v.DTENTRVENDA"},
      {"every sale has its cash turn",
       "SELECT COUNT(*) FROM VENDA v WHERE NOT EXISTS (SELECT 1 FROM TURCAIXA t WHERE t.CDFILIAL = v.CDFILIAL AND "
       "t.CDCAIXA = v.CDCAIXA AND t.DTABERCAIX = v.DTABERTUR AND t.DTMOVTURCAIX = v.DTENTRVENDA)"},
      {"day columns hold midnight and the sale's day",
       "SELECT (SELECT COUNT(*) FROM VENDA WHERE time(DTENTRVENDA) <> '00:00:00' OR date(DTVENDA) <> date(DTENTRVENDA))"
       " + (SELECT COUNT(*) FROM MOVCAIXA WHERE time(DTMOVIMCAIXA) <> '00:00:00')"
       " + (SELECT COUNT(*) FROM REDUCAOZ WHERE time(DTREDUCAOZ) <> '00:00:00')"
       " + (SELECT COUNT(*) FROM DOCNFISCECF WHERE time(DTMOVIDOCNFIS) <> '00:00:00' OR "
       "date(DTHRFINEMISEFC) <> date(DTMOVIDOCNFIS))"
       " + (SELECT COUNT(*) FROM TURCAIXA WHERE time(DTMOVTURCAIX) <> '00:00:00')"},
      {"the sales lie in the month",
       "SELECT COUNT(*) FROM VENDA WHERE date(DTENTRVENDA) < '2024-03-01' OR date(DTENTRVENDA) > '2024-03-31'"},
      {"a coupon has COO, CCF and the printer; an NFC-e its key and number; a manual sale its series",
       "SELECT COUNT(*) FROM VENDA WHERE CASE WHEN IDTPEMISVEND = 'N' THEN NRACESSONFCE IS NULL OR NRNOTAFISCALCE IS NULL "
       "OR DTEMISSAONFCE IS NULL OR NRSERIEIMPVND IS NOT NULL OR NRCUPOMFIS IS NOT NULL "
       "WHEN NRSERIEVND IS NOT NULL THEN NRORDEMVND IS NULL OR NRCUPOMFIS IS NOT NULL OR NRSERIEIMPVND IS NOT NULL "
       "ELSE NRCUPOMFIS IS NULL OR NRCONTCUPOMFISC IS NULL OR NRSERIEIMPVND IS NULL OR NRACESSONFCE IS NOT NULL END"},
      {"only the last day's items still wait for the stock deduction",
       "SELECT COUNT(*) FROM VENDA v JOIN ITEMVENDA i ON " + kSaleKey +
           " WHERE (i.CDFILIALEST IS NULL) <> (v.DTENTRVENDA = (SELECT MAX(DTENTRVENDA) FROM VENDA))"},
      {"a restaurant sale's order holds its items (less the ones cancelled in the kitchen)",
       "SELECT COUNT(*) FROM VENDA v WHERE v.NRVENDAREST IS NOT NULL AND " + C("v.VRTOTVENDA") +
           " <> (SELECT IFNULL(SUM(" + value("k.QTPRODCOMVEN", "k.VRPRECCOMVEN") + " - " + C("k.VRDESCCOMVEN") + " + " +
           C("k.VRACRCOMVEN") +
           "), 0) FROM ITCOMANDAVEN k WHERE k.NRVENDAREST = v.NRVENDAREST AND "
           "k.NRCOMANDA = v.NRCOMANDAVND AND k.IDSTPRCOMVEN <> '6')"},
      {"a restaurant sale names its order as the order is named",
       "SELECT COUNT(*) FROM VENDA v WHERE v.NRVENDAREST IS NOT NULL AND NOT EXISTS (SELECT 1 FROM COMANDAVEN k "
       "JOIN VENDAREST r ON r.CDFILIAL = k.CDFILIAL AND r.NRVENDAREST = k.NRVENDAREST WHERE k.CDFILIAL = v.CDFILIAL AND "
       "k.NRVENDAREST = v.NRVENDAREST AND k.NRCOMANDA = v.NRCOMANDAVND AND k.DSCOMANDA = v.DSCOMANDAVND AND "
       "k.IDORGCMDVENDA = v.IDORIGEMVENDA AND r.NRMESA = v.NRMESA AND r.DTHRABERMESA = v.DTABERVENDA "
       "AND r.DTHRABERMESA < v.DTVENDA)"},
      {"a sold requisition keeps its number on the sale",
       "SELECT COUNT(*) FROM COMANDAVEN k JOIN VENDA v ON v.NRVENDAREST = k.NRVENDAREST AND v.NRCOMANDAVND = k.NRCOMANDA "
       "WHERE IFNULL(k.NRREQEXTCMD, '') <> IFNULL(v.NRREQEXTVND, '')"},
  };
  // EXPECT rather than ASSERT, so one broken rule does not hide the others; the message is the
  // rule in words.
  for (const Rule& r : rules) EXPECT_EQ(db().count(r.violations), 0) << r.what;
}

// Rebuilds the figures of a reduction Z from the sales of its printer and day. The helpers below
// return correlated subqueries as text: they refer to z or t of the outer query and work only
// where that alias exists.
TEST_F(DemoStore, ReductionsAddUpTheDaysCoupons) {
  // The day's coupons that were not cancelled. Passing valid or plain kCoupons to the helpers
  // decides whether cancelled coupons take part.
  const std::string valid = kCoupons + " AND v.IDSITUVENDA = 'O'";
  // The IFNULL is needed because SUM over no rows is NULL. A comparison with NULL is not true, so
  // without it a reduction with a wrong figure on a day without matching items would slip out of
  // the count. The extra condition is pasted right after where, so it must begin with " AND ".
  auto itemSum = [&](const std::string& expr, const std::string& where, const std::string& extra = "") {
    return "IFNULL((SELECT SUM(" + expr + ") FROM VENDA v JOIN ITEMVENDA i ON " + kSaleKey + " WHERE " + where + extra +
           "), 0)";
  };
  // A cancelled coupon has its items both in ITEMVENDA and in ITVENDACAN, an item cancelled in a
  // valid coupon only in ITVENDACAN. Take a valid coupon with 15.00 of items and a cancelled item
  // of 3.00, plus a cancelled coupon of 7.00. Gross is 15 + 7 from ITEMVENDA plus cancSum(valid) =
  // 3, so 25.00; cancellations are cancSum(kCoupons) = 10.00, and 15.00 remains. Using kCoupons in
  // the gross as well would count the 7.00 twice.
  auto cancSum = [&](const std::string& where) {
    return "IFNULL((SELECT SUM(" + kCanc + ") FROM VENDA v JOIN ITVENDACAN c ON " + kCancKey + " WHERE " + where +
           "), 0)";
  };
  // Ties a totalizer row t to its reduction z by all four columns. The same text serves both
  // sides: the join that starts from the totalizers and the subquery that sums them for one
  // reduction.
  const std::string zKey =
      "t.CDFILIAL = z.CDFILIAL AND t.CDCAIXA = z.CDCAIXA AND t.NRECFREDZ = z.NRECFREDZ AND "
      "t.DTREDUCAOZ = z.DTREDUCAOZ";
  // Sum in cents of the register's movements of one kind on the day of totalizer row t. It goes by
  // register and day and not by sale, because these movements may belong to no sale. As in
  // itemSum, extra has to begin with " AND ".
  auto moves = [&](const char* kind, const char* extra) {
    return "IFNULL((SELECT SUM(" + C("m.VRMOVIVEND") +
           ") FROM MOVCAIXA m WHERE m.CDFILIAL = t.CDFILIAL AND "
           "m.CDCAIXA = t.CDCAIXA AND m.DTMOVIMCAIXA = t.DTREDUCAOZ AND m.IDTIPOMOVIVE = '" +
           std::string(kind) + "'" + extra + "), 0)";
  };
  // Tax totalizers are matched by both code and rate. The counter rule looks at consecutive
  // reductions of one printer: if the counter goes from 41 to 42 and the grand total from 10000.00
  // to 10450.00, then step is 1 and moved is 45000 cents, which must be the later reduction's own
  // gross. A printer's first reduction has no predecessor, so its step is NULL and it is left out.
  // In the non-fiscal rule the ELSE -1 turns a totalizer name outside the four into a violation,
  // as no sum of zero or more equals -1.
  const std::vector<Rule> rules = {
      {"gross sales: every item registered, the cancelled ones too",
       "SELECT COUNT(*) FROM REDUCAOZ z WHERE " + C("z.VRVENBRUREDZ") + " <> " + itemSum(kItem, kCoupons) + " + " +
           cancSum(valid)},
      {"cancellations: the items of cancelled coupons and the items cancelled in coupons",
       "SELECT COUNT(*) FROM REDUCAOZ z WHERE " + C("z.VRTOTCANREDZ") + " <> " + cancSum(kCoupons)},
      {"discounts and surcharges of the valid coupons",
       "SELECT COUNT(*) FROM REDUCAOZ z WHERE " + C("z.VRTOTDESREDZ") + " <> " + itemSum(C("i.VRDESITVEND"), valid) +
           " OR " + C("z.VRTOTACRREDZ") + " <> " + itemSum(C("i.VRACRITVEND"), valid)},
      {"F, I and N totals", "SELECT COUNT(*) FROM REDUCAOZ z WHERE " + C("z.VRSTRIBREDZ") + " <> " +
                                itemSum(kItemNet, valid, " AND i.CDORDALIQIMPR = 'FF'") + " OR " + C("z.VRISENCREDZ") +
                                " <> " + itemSum(kItemNet, valid, " AND i.CDORDALIQIMPR = 'II'") + " OR " +
                                C("z.VRNINCIDREDZ") + " <> " + itemSum(kItemNet, valid, " AND i.CDORDALIQIMPR = 'NN'")},
      {"each tax totalizer: the net of its rate's items",
       "SELECT COUNT(*) FROM IMPOSTOREDZ t JOIN REDUCAOZ z ON " + zKey + " WHERE " + C("t.VRBCALCIMPRZ") + " <> " +
           itemSum(kItemNet, valid, " AND i.CDORDALIQIMPR = t.NRSEQALIQIMPRZ AND i.VRALIQIMPR = t.VRALIQIMPRZ")},
      {"gross - cancellations - discounts + surcharges = the tax totalizers + F + I + N",
       "SELECT COUNT(*) FROM REDUCAOZ z WHERE " + C("z.VRVENBRUREDZ") + " - " + C("z.VRTOTCANREDZ") + " - " +
           C("z.VRTOTDESREDZ") + " + " + C("z.VRTOTACRREDZ") + " <> (SELECT SUM(" + C("t.VRBCALCIMPRZ") +
           ") FROM IMPOSTOREDZ t WHERE " + zKey + ") + " + C("z.VRSTRIBREDZ") + " + " + C("z.VRISENCREDZ") + " + " +
           C("z.VRNINCIDREDZ")},
      {"every day with coupons has its reduction",
       "SELECT COUNT(*) FROM VENDA v WHERE v.NRSERIEIMPVND IS NOT NULL AND NOT EXISTS (SELECT 1 FROM REDUCAOZ z WHERE " +
           kCoupons + ")"},
      {"the reduction counter and the grand total follow from the previous reduction",
       "SELECT COUNT(*) FROM (SELECT CAST(NRREDREDZ AS INTEGER) - LAG(CAST(NRREDREDZ AS INTEGER)) OVER w AS step, " +
           C("VRGRANTOTREDZ") + " - LAG(" + C("VRGRANTOTREDZ") + ") OVER w AS moved, " + C("VRVENBRUREDZ") +
           " AS gross FROM REDUCAOZ WINDOW w AS (PARTITION BY NRSERIEREDZ ORDER BY DTREDUCAOZ)) "
           "WHERE step IS NOT NULL AND (step <> 1 OR moved <> gross)"},
      {"non-fiscal totalizers: supplies, withdrawals, receipts, tips of the day",
       "SELECT COUNT(*) FROM TOTNFISCREDZ t WHERE " + C("t.VRACUTOTNFIS") +
           " <> CASE t.DSTOTNFISCRZ WHEN 'SUPRIMENTO' THEN " + moves("U", "") + " WHEN 'SANGRIA' THEN " +
           moves("G", "") + " WHEN 'RECEBIMENTO' THEN " + moves("A", "") + " WHEN 'GORJETA' THEN " +
           moves("E", " AND m.NRSEQVENDA IS NULL") + " ELSE -1 END"},
  };
  for (const Rule& r : rules) EXPECT_EQ(db().count(r.violations), 0) << r.what;
  // With no reductions the rules above would count 0 and pass. At one reduction a day a single
  // printer could not pass 40 in a month of 31 days, so the figure also calls for more than one
  // printer.
  EXPECT_GT(db().count("SELECT COUNT(*) FROM REDUCAOZ"), 40);
}

// Puts the documents of three tables on one time line per printer: s is the printer, coo the
// counter and t the instant. The counters are stored as text and cast to integers, because as text
// "99" would sort after "100".
TEST_F(DemoStore, PrinterCountersRunWithTime) {
  // Every document of a printer (coupon, non-fiscal document, reduction Z)
  // has its own COO, and the COO grows with the instant of the document.
  const std::string docs =
      "SELECT NRSERIEIMPVND AS s, CAST(NRCUPOMFIS AS INTEGER) AS coo, DTVENDA AS t FROM VENDA WHERE NRCUPOMFIS IS NOT NULL "
      "UNION ALL SELECT NRSERIEEFCDOCNF, CAST(NRCOODOCNFIS AS INTEGER), DTHRFINEMISEFC FROM DOCNFISCECF "
      "UNION ALL SELECT NRSERIEREDZ, CAST(NRULTCFREDZ AS INTEGER), DTEMISREDZ FROM REDUCAOZ";
  // UNION ALL matters in docs: a plain UNION would merge two identical rows and so hide a repeated
  // counter from this check.
  EXPECT_EQ(db().count("SELECT COUNT(*) FROM (SELECT s, coo FROM (" + docs + ") GROUP BY s, coo HAVING COUNT(*) > 1)"),
            0);
  // Walks each printer's documents by counter and compares the instant with that of the one
  // before. Document 101 at 11:59 after document 100 at 12:00 is counted; equal instants are
  // allowed. The first document of a printer has a NULL before and is never counted.
  EXPECT_EQ(db().count("SELECT COUNT(*) FROM (SELECT t, LAG(t) OVER (PARTITION BY s ORDER BY coo) AS before FROM (" +
                       docs + ")) WHERE before > t"),
            0);
  // The CCF counts the coupons only, one after the other.
  EXPECT_EQ(db().count("SELECT COUNT(*) FROM (SELECT CAST(NRCONTCUPOMFISC AS INTEGER) - LAG(CAST(NRCONTCUPOMFISC AS "
                       "INTEGER)) OVER (PARTITION BY NRSERIEIMPVND ORDER BY DTVENDA) AS step FROM VENDA WHERE "
                       "NRCONTCUPOMFISC IS NOT NULL) WHERE step <> 1"),
            0);
  // The day's first receipt counter is the Leitura X before the day's first coupon.
  EXPECT_EQ(db().count("SELECT COUNT(*) FROM NOVOCODIGO n JOIN VENDA v ON n.CDCONTADOR = 'CUPINICIAL' || v.CDFILIAL || "
                       "v.CDCAIXA || strftime('%d/%m/%Y', v.DTENTRVENDA) WHERE v.NRCUPOMFIS IS NOT NULL AND "
                       "CAST(v.NRCUPOMFIS AS INTEGER) <= CAST(n.NRSEQUENCIAL AS INTEGER)"),
            0);
  // Shows that the counters joined above exist: more than 20 for branch 0001 and register 001,
  // each with its number stored in ten characters. Without this, a change in how the counter name
  // is built would leave that join empty and its check would pass.
  EXPECT_GT(db().count("SELECT COUNT(*) FROM NOVOCODIGO WHERE CDCONTADOR LIKE 'CUPINICIAL0001001%' AND "
                       "length(NRSEQUENCIAL) = 10"),
            20);
}

// A CPF, a numeric CNPJ or an alphanumeric one, punctuated or not.
bool validCpfCnpj(const std::string& raw) { return kal::DocumentoValido(raw); }

// Access keys are taken apart digit by digit, and the check digit is worked out here again instead
// of being left to the code that made the key. CPF and CNPJ numbers go through the library's own
// validator.
TEST_F(DemoStore, DocumentsAreWellFormed) {
  // NFC-e access keys: 44 digits, state 42, model 65, the series at 23-25,
  // the number at 26-34, the emission type at 35 and a valid check digit.
  const auto keys = db().rows("SELECT NRACESSONFCE, NRNOTAFISCALCE FROM VENDA WHERE IDTPEMISVEND = 'N'");
  // Stops the test when there are too few keys, since the loop below would pass without checking
  // anything on an empty list.
  ASSERT_GT(keys.size(), 100u);
  for (const std::string& row : keys) {
    // Each row comes back as one string with its columns joined by '|', so parts[0] is the key and
    // parts[1] the note number.
    const auto parts = kal::Split(row, '|');
    const std::string& k = parts[0];
    // The length and the digits are ASSERTs because the lines below rely on them: substr and k[43]
    // need the full 44 characters, and the sum takes each character as a digit.
    ASSERT_EQ(k.size(), 44u) << k;
    ASSERT_EQ(k.find_first_not_of("0123456789"), std::string::npos) << k;
    EXPECT_EQ(k.substr(0, 2), "42");
    // Year and month of emission, two digits each: the March 2024 that march() sets.
    EXPECT_EQ(k.substr(2, 4), "2403");
    EXPECT_EQ(k.substr(20, 2), "65");
    EXPECT_EQ(k.substr(22, 3), "001") << k;
    // Compared as text, so the number on the sale must carry the same leading zeros, nine digits
    // in all.
    EXPECT_EQ(k.substr(25, 9), parts[1]) << k;
    // Index 34 is position 35 counted from one. The value 9 is the one the contingency cases
    // further down look for.
    EXPECT_TRUE(k[34] == '1' || k[34] == '9') << k;
    // Modulo 11 check digit, with weights 2 to 9 running from the right and starting again at 2.
    int sum = 0, w = 2;
    // Starts at 42 to leave out the check digit itself at 43. Index 42 has weight 2, index 35 has
    // weight 9, and index 34 is back at 2.
    for (int i = 42; i >= 0; --i) {
      sum += (k[i] - '0') * w;
      w = w == 9 ? 2 : w + 1;
    }
    // A remainder of 0 or 1 gives the digit 0, since 11 minus it would not fit in one digit.
    // Otherwise a sum of 40 leaves 7, and the digit is 11 - 7 = 4.
    EXPECT_EQ(k[43] - '0', sum % 11 < 2 ? 0 : 11 - sum % 11) << k;
  }
  // The stored text goes to the validator as it is, because some buyers are kept with punctuation
  // and some have letters in the CNPJ.
  for (const std::string& doc : db().rows("SELECT DISTINCT NRINSCRCONS FROM VENDA WHERE NRINSCRCONS IS NOT NULL"))
    EXPECT_TRUE(validCpfCnpj(doc)) << doc;
  for (const std::string& doc : db().rows("SELECT CDADMINCART FROM TIPORECE WHERE CDADMINCART IS NOT NULL"))
    EXPECT_TRUE(validCpfCnpj(doc)) << doc;
  EXPECT_TRUE(validCpfCnpj(db().rows("SELECT NRINSJUREMPR FROM EMPRESA")[0]));
  // The stored Sintegra lines all have the file's 126 characters.
  EXPECT_EQ(db().count("SELECT COUNT(*) FROM ARQSSINTEGRA WHERE length(DSARQSINTEGRA) <> 126"), 0);
}

// The counterpart of the rule tests: there a count must be 0, here it must be above 0, which
// proves that the month holds an instance of each case for the rest of the program to meet.
TEST_F(DemoStore, HoldsEveryCaseOfTheMonth) {
  // Since the test is always "more than 0", a query that needs more is shifted: COUNT(*) - 1 asks
  // for at least two rows, COUNT(DISTINCT ...) - 2 for three kinds, and 31 less the days with a
  // turn for at least one idle day. A product of two counts is positive only if both cases exist.
  // IFNULL(..., '-') makes NULL a value of its own, as COUNT(DISTINCT) skips NULLs. In LIKE an
  // underscore matches one character, so '__.___.__' fixes where the dots stand.
  const std::vector<std::pair<const char*, std::string>> cases = {
      // clang-format off
      {"CEST stored with dots", "SELECT COUNT(*) FROM PRODUTO WHERE CDCEST LIKE '__.___.__'"},
      {"NCM stored with dots", "SELECT COUNT(*) FROM PRODUTO WHERE CDCLASFISC LIKE '____.__.__'"},
      {"product without CEST", "SELECT COUNT(*) FROM PRODUTO WHERE CDNVPRODUTO = 3 AND CDCEST IS NULL"},
      {"tax situation T (sold)", "SELECT COUNT(DISTINCT a.CDPRODUTO) FROM ALIQIMPFIS a JOIN ITEMVENDA i ON i.CDPRODUTO = a.CDPRODUTO WHERE a.IDTPIMPOSFIS = 'T'"},
      {"tax situation F (sold)", "SELECT COUNT(DISTINCT a.CDPRODUTO) FROM ALIQIMPFIS a JOIN ITEMVENDA i ON i.CDPRODUTO = a.CDPRODUTO WHERE a.IDTPIMPOSFIS = 'F'"},
      {"tax situation I (sold)", "SELECT COUNT(DISTINCT a.CDPRODUTO) FROM ALIQIMPFIS a JOIN ITEMVENDA i ON i.CDPRODUTO = a.CDPRODUTO WHERE a.IDTPIMPOSFIS = 'I'"},
      {"tax situation N (sold)", "SELECT COUNT(DISTINCT a.CDPRODUTO) FROM ALIQIMPFIS a JOIN ITEMVENDA i ON i.CDPRODUTO = a.CDPRODUTO WHERE a.IDTPIMPOSFIS = 'N'"},
      {"substituted product with a stored rate", "SELECT COUNT(*) FROM ALIQIMPFIS WHERE IDTPIMPOSFIS = 'F' AND VRPEALIMPFIS > 0"},
      {"product without a tax row", "SELECT COUNT(*) FROM PRODUTO p WHERE CDNVPRODUTO = 3 AND NOT EXISTS (SELECT 1 FROM ALIQIMPFIS a WHERE a.CDPRODUTO = p.CDPRODUTO)"},
      {"standard recipe", "SELECT COUNT(*) FROM ROTFABRICA"},
      {"branch recipe", "SELECT COUNT(*) FROM ROTFABLOCAL"},
      {"product with both recipes", "SELECT COUNT(DISTINCT r.CDPRODUTO) FROM ROTFABRICA r JOIN ROTFABLOCAL l ON l.CDPRODUTO = r.CDPRODUTO"},
      {"product with only the branch recipe", "SELECT COUNT(*) FROM ROTFABLOCAL l WHERE NOT EXISTS (SELECT 1 FROM ROTFABRICA r WHERE r.CDPRODUTO = l.CDPRODUTO)"},
      {"sold product without a stock row", "SELECT COUNT(DISTINCT i.CDPRODUTO) FROM ITEMVENDA i WHERE NOT EXISTS (SELECT 1 FROM POSESTATU s WHERE s.CDFILIAL = i.CDFILIAL AND s.CDPRODUTO = i.CDPRODUTO)"},
      {"product in two stock places", "SELECT COUNT(*) FROM (SELECT CDPRODUTO FROM POSESTATU WHERE CDFILIAL = '0001' GROUP BY CDPRODUTO HAVING COUNT(*) > 1)"},
      {"negative stock", "SELECT COUNT(*) FROM POSESTATU WHERE QTTOTALESTOQ < 0"},
      {"nodes of the product tree", "SELECT COUNT(*) FROM PRODUTO WHERE CDNVPRODUTO < 3"},
      {"inactive product", "SELECT COUNT(*) FROM PRODUTO WHERE IDPRODATIVPR = 'N'"},
      {"product without the active flag", "SELECT COUNT(*) FROM PRODUTO WHERE CDNVPRODUTO = 3 AND IDPRODATIVPR IS NULL"},
      {"weighed product sold", "SELECT COUNT(*) FROM ITEMVENDA i JOIN PRODUTO p ON p.CDPRODUTO = i.CDPRODUTO WHERE p.IDPESAPROD = 'S' AND i.QTPRODVEND < 1"},
      {"unit of six characters", "SELECT COUNT(*) FROM PRODUTO WHERE length(SGUNIDADE) = 6"},
      {"prices of both branches", "SELECT COUNT(DISTINCT CDFILIAL) FROM ITEMPRECO"},
      {"price rules of every kind", "SELECT COUNT(DISTINCT IDTIPOREGRA) - 2 FROM REGRAPRECO"},
      {"POS group missing from GRUPPROD", "SELECT COUNT(*) FROM PARAVEND p WHERE NOT EXISTS (SELECT 1 FROM GRUPPROD g WHERE g.CDGRUPPROD = p.CDGRPRODPDV)"},
      {"cash turns", "SELECT COUNT(*) FROM TURCAIXA"},
      {"cancelled coupon", "SELECT COUNT(*) FROM VENDA WHERE IDSITUVENDA = 'C' AND NRCUPOMFIS IS NOT NULL"},
      {"item cancelled in a valid coupon", "SELECT COUNT(*) FROM ITVENDACAN c JOIN VENDA v ON " + kCancKey + " WHERE v.IDSITUVENDA = 'O' AND v.NRCUPOMFIS IS NOT NULL"},
      {"sale with a manual series", "SELECT COUNT(*) - 1 FROM VENDA WHERE NRSERIEVND IS NOT NULL"},
      {"coupon without cash movement", "SELECT COUNT(*) FROM VENDA v WHERE v.NRCUPOMFIS IS NOT NULL AND NOT EXISTS (SELECT 1 FROM MOVCAIXA m WHERE " + kMoveKey + ")"},
      {"movement E", "SELECT COUNT(*) FROM MOVCAIXA WHERE IDTIPOMOVIVE = 'E'"},
      {"movement C", "SELECT COUNT(*) FROM MOVCAIXA WHERE IDTIPOMOVIVE = 'C'"},
      {"movement S", "SELECT COUNT(*) FROM MOVCAIXA WHERE IDTIPOMOVIVE = 'S'"},
      {"movement G", "SELECT COUNT(*) FROM MOVCAIXA WHERE IDTIPOMOVIVE = 'G'"},
      {"movement U", "SELECT COUNT(*) FROM MOVCAIXA WHERE IDTIPOMOVIVE = 'U'"},
      {"movement A", "SELECT COUNT(*) FROM MOVCAIXA WHERE IDTIPOMOVIVE = 'A'"},
      {"entry without a sale, paid on a document", "SELECT COUNT(*) FROM MOVCAIXA WHERE IDTIPOMOVIVE = 'E' AND NRSEQVENDA IS NULL AND NRSEQCAIXADOCNF IS NOT NULL"},
      {"document payment of 0", "SELECT COUNT(*) FROM MOVCAIXA WHERE NRSEQCAIXADOCNF IS NOT NULL AND VRMOVIVEND = 0"},
      {"reduction with tax totalizers", "SELECT COUNT(*) FROM IMPOSTOREDZ WHERE VRBCALCIMPRZ > 0"},
      {"reduction with non-fiscal totalizers", "SELECT COUNT(*) FROM TOTNFISCREDZ WHERE VRACUTOTNFIS > 0"},
      {"reduction without non-fiscal totalizers", "SELECT COUNT(*) FROM REDUCAOZ z WHERE NOT EXISTS (SELECT 1 FROM TOTNFISCREDZ t WHERE t.CDFILIAL = z.CDFILIAL AND t.CDCAIXA = z.CDCAIXA AND t.NRECFREDZ = z.NRECFREDZ AND t.DTREDUCAOZ = z.DTREDUCAOZ)"},
      {"reduction issued the next morning, before the day's first coupon", "SELECT COUNT(*) FROM REDUCAOZ z WHERE date(z.DTEMISREDZ) > date(z.DTREDUCAOZ) AND z.DTEMISREDZ < (SELECT MIN(DTVENDA) FROM VENDA v WHERE v.NRSERIEIMPVND = z.NRSERIEREDZ AND date(v.DTVENDA) = date(z.DTEMISREDZ))"},
      {"a day without any movement", "SELECT 31 - COUNT(DISTINCT DTMOVTURCAIX) FROM TURCAIXA"},
      {"two printers of the branch with reductions", "SELECT COUNT(DISTINCT NRSERIEREDZ) - 1 FROM REDUCAOZ"},
      {"printer known only by its documents", "SELECT COUNT(DISTINCT d.NRSERIEEFCDOCNF) FROM DOCNFISCECF d WHERE NOT EXISTS (SELECT 1 FROM IMPFISPERS p WHERE p.NRSERIEIMPRPERS = d.NRSERIEEFCDOCNF) AND NOT EXISTS (SELECT 1 FROM REDUCAOZ z WHERE z.NRSERIEREDZ = d.NRSERIEEFCDOCNF)"},
      {"non-fiscal documents CN", "SELECT COUNT(*) FROM DOCNFISCECF WHERE IDTPDENOMDOCNF = 'CN'"},
      {"non-fiscal documents RG", "SELECT COUNT(*) FROM DOCNFISCECF WHERE IDTPDENOMDOCNF = 'RG' AND NRVENDAREST IS NOT NULL"},
      {"non-fiscal documents CC", "SELECT COUNT(*) FROM DOCNFISCECF WHERE IDTPDENOMDOCNF = 'CC'"},
      {"non-fiscal documents NC", "SELECT COUNT(*) FROM DOCNFISCECF WHERE IDTPDENOMDOCNF = 'NC'"},
      {"open table", "SELECT COUNT(*) FROM VENDAREST WHERE IDSTMESAAUX = 'A' AND NRMESA <> '999'"},
      {"table in conference with its bill", "SELECT COUNT(*) FROM VENDAREST r JOIN DOCNFISCECF d ON d.NRVENDAREST = r.NRVENDAREST WHERE r.IDSTMESAAUX = 'C'"},
      {"closed tables", "SELECT COUNT(*) FROM REGISTROMESA WHERE IDSITUACAO = 'F'"},
      {"open table with two orders", "SELECT COUNT(*) FROM (SELECT k.NRVENDAREST FROM COMANDAVEN k JOIN VENDAREST r ON r.CDFILIAL = k.CDFILIAL AND r.NRVENDAREST = k.NRVENDAREST WHERE r.IDSTMESAAUX = 'A' GROUP BY k.NRVENDAREST HAVING COUNT(*) = 2)"},
      {"cancelled item on an open table", "SELECT COUNT(*) FROM ITCOMANDAVEN k JOIN COMANDAVEN c ON c.NRVENDAREST = k.NRVENDAREST AND c.NRCOMANDA = k.NRCOMANDA WHERE c.IDSTCOMANDA = 'A' AND k.IDSTPRCOMVEN = '6'"},
      {"orders RES", "SELECT COUNT(*) FROM COMANDAVEN WHERE DSCOMANDA LIKE 'RES%' AND IDORGCMDVENDA = 'MES_TVL'"},
      {"orders PKR", "SELECT COUNT(*) FROM COMANDAVEN WHERE DSCOMANDA LIKE 'PKR%' AND IDORGCMDVENDA = 'MES_TVL'"},
      {"orders DLV_", "SELECT COUNT(*) FROM COMANDAVEN WHERE DSCOMANDA LIKE 'DLV\\_%' ESCAPE '\\'"},
      {"plain accounts", "SELECT COUNT(*) FROM COMANDAVEN WHERE IDORGCMDVENDA = 'CMD_TVL' AND DSCOMANDA NOT LIKE 'RES%' AND DSCOMANDA NOT LIKE 'PKR%' AND DSCOMANDA NOT LIKE 'DLV%'"},
      {"open account opened days before", "SELECT COUNT(*) FROM VENDAREST r JOIN COMANDAVEN k ON k.NRVENDAREST = r.NRVENDAREST WHERE k.IDSTCOMANDA = 'A' AND k.IDORGCMDVENDA = 'CMD_TVL' AND date(r.DTHRABERMESA) < (SELECT MAX(DTENTRVENDA) FROM VENDA)"},
      {"open orders of the other branch", "SELECT COUNT(*) FROM VENDAREST WHERE CDFILIAL = '0002' AND IDSTMESAAUX = 'A'"},
      {"transferred items", "SELECT COUNT(*) FROM ITCOMANDAVEN WHERE NRMESADSCOMORIT IS NOT NULL"},
      {"NFC-e sales", "SELECT COUNT(*) FROM VENDA WHERE IDTPEMISVEND = 'N'"},
      {"NFC-e in contingency", "SELECT COUNT(*) - 1 FROM VENDA WHERE IDTPEMISVEND = 'N' AND substr(NRACESSONFCE, 35, 1) = '9'"},
      {"NFC-e in contingency with a buyer", "SELECT COUNT(*) FROM VENDA WHERE IDTPEMISVEND = 'N' AND substr(NRACESSONFCE, 35, 1) = '9' AND NRINSCRCONS IS NOT NULL"},
      {"cancelled NFC-e", "SELECT COUNT(*) FROM VENDA WHERE IDTPEMISVEND = 'N' AND IDSITUVENDA = 'C' AND NRACESSOCANC IS NOT NULL"},
      {"NFC-e item tax rows", "SELECT COUNT(*) FROM ITVENDAIMPOS"},
      {"external requisition still an open order", "SELECT COUNT(*) FROM COMANDAVEN k WHERE k.NRREQEXTCMD <> '' AND k.DSCOMANDA LIKE 'DLV_%' AND k.IDSTCOMANDA = 'A'"},
      {"external requisition that became a sale", "SELECT COUNT(*) FROM VENDA WHERE NRREQEXTVND <> '' AND DSCOMANDAVND LIKE 'DLV_%'"},
      {"delivery order without requisition", "SELECT COUNT(*) FROM COMANDAVEN WHERE DSCOMANDA LIKE 'DLV_%' AND NRREQEXTCMD IS NULL"},
      {"buyer with CPF", "SELECT COUNT(*) FROM VENDA WHERE length(NRINSCRCONS) = 11"},
      {"buyer with CNPJ", "SELECT COUNT(*) FROM VENDA WHERE length(NRINSCRCONS) = 14"},
      {"buyer stored with punctuation", "SELECT COUNT(*) FROM VENDA WHERE NRINSCRCONS LIKE '%.%'"},
      {"repeat buyer in the month", "SELECT COUNT(*) FROM (SELECT NRINSCRCONS FROM VENDA WHERE IDSITUVENDA = 'O' AND NRINSCRCONS IS NOT NULL GROUP BY NRINSCRCONS HAVING COUNT(*) > 1)"},
      {"card change in SC with a buyer", "SELECT COUNT(*) FROM MOVCAIXA m JOIN TIPORECE t ON t.CDTIPORECE = m.CDTIPORECE JOIN VENDA v ON " + kMoveKey + " WHERE m.IDTIPOMOVIVE = 'S' AND t.IDTIPORECE IN ('1', '2') AND v.SGESTADO = 'SC' AND v.NRINSCRCONS IS NOT NULL"},
      {"card change in SC without a buyer", "SELECT COUNT(*) FROM MOVCAIXA m JOIN TIPORECE t ON t.CDTIPORECE = m.CDTIPORECE JOIN VENDA v ON " + kMoveKey + " WHERE m.IDTIPOMOVIVE = 'S' AND t.IDTIPORECE IN ('1', '2') AND v.SGESTADO = 'SC' AND v.NRINSCRCONS IS NULL"},
      {"card change in another state", "SELECT COUNT(*) FROM MOVCAIXA m JOIN TIPORECE t ON t.CDTIPORECE = m.CDTIPORECE JOIN VENDA v ON " + kMoveKey + " WHERE m.IDTIPOMOVIVE = 'S' AND t.IDTIPORECE IN ('1', '2') AND v.SGESTADO <> 'SC'"},
      {"card type without administrator CNPJ", "SELECT COUNT(*) FROM TIPORECE WHERE IDTIPORECE = '1' AND CDADMINCART IS NULL"},
      {"discount and surcharge items", "SELECT (SELECT COUNT(*) FROM ITEMVENDA WHERE VRDESITVEND > 0) * (SELECT COUNT(*) FROM ITEMVENDA WHERE VRACRITVEND > 0)"},
      {"items with empty and with zero discount", "SELECT (SELECT COUNT(*) FROM ITEMVENDA WHERE VRDESITVEND IS NULL) * (SELECT COUNT(*) FROM ITEMVENDA WHERE VRDESITVEND = 0)"},
      {"stored Sintegra lines", "SELECT COUNT(*) FROM ARQSSINTEGRA WHERE CDFILIAL = '0001' AND CDLOJA = '01' AND CDCAIXA = '001'"},
      {"Sintegra lines stored out of sequence", "SELECT COUNT(*) FROM (SELECT NRSEQSINTEGRA, LAG(NRSEQSINTEGRA) OVER (ORDER BY rowid) AS before FROM ARQSSINTEGRA) WHERE before > NRSEQSINTEGRA"},
      {"reduction XML sent", "SELECT COUNT(*) FROM REDUCAOZ WHERE IDENVIOXMLREDZ = 'S'"},
      {"reduction XML not sent", "SELECT COUNT(*) FROM REDUCAOZ WHERE IDENVIOXMLREDZ = 'N'"},
      {"reduction XML never marked", "SELECT COUNT(*) FROM REDUCAOZ WHERE IDENVIOXMLREDZ IS NULL"},
      {"stock XML sent, unsent and never marked", "SELECT COUNT(DISTINCT IFNULL(IDENVIOXMLESTQ, '-')) - 2 FROM XMLESTOQUE"},
      {"NF-e notes, one cancelled, one with its items only in AUX", "SELECT (SELECT COUNT(*) FROM NOTAFISCAL WHERE IDSTATUS = 'C') * (SELECT COUNT(*) FROM ITEMPRODUTOAUX)"},
      {"magnetic books", "SELECT COUNT(*) FROM LIVROMAGNETICO"},
      {"buyer with an alphanumeric CNPJ at the hall", "SELECT COUNT(*) FROM VENDA WHERE CDCAIXA = '001' AND NRINSCRCONS GLOB '*[A-Z]*'"},
      {"buyer with an alphanumeric CNPJ at the NFC-e counter", "SELECT COUNT(*) FROM VENDA WHERE CDCAIXA = '002' AND NRINSCRCONS GLOB '*[A-Z]*'"},
      {"product made in the store with both recipes", "SELECT COUNT(*) FROM PRODUTO p WHERE IDORIGPRODPR = 'P' AND EXISTS (SELECT 1 FROM ROTFABLOCAL l WHERE l.CDPRODUTO = p.CDPRODUTO) AND EXISTS (SELECT 1 FROM ROTFABRICA r WHERE r.CDPRODUTO = p.CDPRODUTO)"},
      {"product made in the store without a recipe", "SELECT COUNT(*) FROM PRODUTO p WHERE IDORIGPRODPR = 'P' AND NOT EXISTS (SELECT 1 FROM ROTFABLOCAL l WHERE l.CDPRODUTO = p.CDPRODUTO) AND NOT EXISTS (SELECT 1 FROM ROTFABRICA r WHERE r.CDPRODUTO = p.CDPRODUTO)"},
      // clang-format on
  };
  // Goes on after a failure, so one run lists all the cases that are absent.
  for (const auto& [what, sql] : cases) EXPECT_GT(db().count(sql), 0) << what;
  // Without --altered the store records no change made outside the program.
  EXPECT_EQ(db().count("SELECT COUNT(*) FROM NOVOCODIGO WHERE CDCONTADOR LIKE 'HTVL%'"), 0);
}

// Builds a store of its own, because the shared ones are written without the altered option. The
// joins rebuild each counter name from a record's real key, so a count of 1 shows both that the
// name is formed as expected and that it points to an existing record.
TEST(DemoOptions, AlteredRecordsAreCountedInTheCounterForm) {
  auto dir = demotest::TempDir("altered");
  demo::Options o = march(3);
  // A small store is enough here, and 150 sales over 5 days are still within what Resolve accepts.
  o.sales = 150;
  o.days = 5;
  o.altered = true;
  demo::WriteDemoStore(dir / "x.db", o);
  Store s(dir / "x.db");
  // Counters name the table, the column and the record's key.
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM NOVOCODIGO WHERE CDCONTADOR = 'HTVLPRODUTOCDPRODUTO**********' AND "
                    "NRSEQUENCIAL = 'CDPRODUTO'"),
            1);
  // Prefix, table, column and key follow one another without separators; the key is the same three
  // columns as in kSaleKey.
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM NOVOCODIGO n JOIN VENDA v ON n.CDCONTADOR = 'HTVLVENDANRCUPOMFIS' || "
                    "v.CDFILIAL || v.CDCAIXA || v.NRSEQVENDA"),
            1);
  // The date in this key is written as day, month and year without slashes, unlike the CUPINICIAL
  // counters, which keep them.
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM NOVOCODIGO n JOIN REDUCAOZ z ON n.CDCONTADOR = 'HTVLREDUCAOZVRVENBRUREDZ' || "
                    "z.CDFILIAL || z.CDCAIXA || z.NRECFREDZ || strftime('%d%m%Y', z.DTREDUCAOZ)"),
            1);
  EXPECT_EQ(
      s.count("SELECT COUNT(*) FROM NOVOCODIGO n JOIN ALIQIMPFIS a ON n.CDCONTADOR = 'HTVLALIQIMPFISVRPEALIMPFIS' || "
              "a.CDFILIAL || a.CDPRODUTO || a.CDIMPOSTO"),
      1);
  std::filesystem::remove_all(dir);
}

// MENUFISCAL_NOW stands in for the clock, so the default month can be tested on chosen days. The
// variable belongs to the whole process and has to be put back for the tests that follow.
TEST(DemoOptions, TheMonthIsTheLastFullOneUnlessGiven) {
  const char* old = std::getenv("MENUFISCAL_NOW");
  // Copied at once, because setenv may invalidate the text that getenv returned. After this only
  // whether old is null is used: it tells a variable that was unset from one set to an empty text.
  const std::string saved = old ? old : "";
  struct Case {
    const char* now;
    int month, year;
  };
  // The edges of the rule: January goes back to December of the year before, the last second of 31
  // March still gives February, and so does the first second of March. The month in progress is
  // not taken even when it is almost over.
  for (const Case& c : {Case{"2024-01-15 10:00:00", 12, 2023}, Case{"2024-03-31 23:59:59", 2, 2024},
                        Case{"2024-03-01 00:00:00", 2, 2024}}) {
    setenv("MENUFISCAL_NOW", c.now, 1);
    const demo::Options r = demo::Resolve(demo::Options{});
    EXPECT_EQ(r.month, c.month) << c.now;
    EXPECT_EQ(r.year, c.year) << c.now;
    // With no days given the period is the full month: 31 for December 2023 and 29 for February
    // 2024.
    EXPECT_EQ(r.days, kal::DaysInMonth(c.year, c.month)) << c.now;
  }
  // A variable that was not set is removed again, not left as an empty text.
  if (old) setenv("MENUFISCAL_NOW", saved.c_str(), 1);
  else unsetenv("MENUFISCAL_NOW");

  int m = 0, y = 0;
  demo::ParseMonth("02/2024", m, y);
  EXPECT_EQ(m, 2);
  EXPECT_EQ(y, 2024);
  // The month is given and the days are not, so Resolve fills in 29, the leap year's February. The
  // real clock is back by now, which is fine as long as that month is already over.
  demo::Options given;
  given.month = m;
  given.year = y;
  EXPECT_EQ(demo::Resolve(given).days, 29);
}

// Refusals are tested by their message as well as by their type: it must name the option, so that
// the user knows which one to correct.
TEST(DemoOptions, BadOptionsNameTheOption) {
  struct Case {
    const char* text;
    const char* option;
  };
  // The form is strictly two digits, a slash and four digits: "3/2024" lacks the leading zero and
  // "03-2024" has the wrong separator. 13 and 00 have the right form but are no months.
  for (const Case& c : {Case{"13/2024", "--month"}, Case{"3/2024", "--month"}, Case{"ab/2024", "--month"},
                        Case{"00/2024", "--month"}, Case{"03-2024", "--month"}}) {
    int m = 0, y = 0;
    try {
      demo::ParseMonth(c.text, m, y);
      // Reached only when nothing was thrown. An exception of another type is not caught here, and
      // the test framework reports it as a failure.
      ADD_FAILURE() << c.text << " was taken as a month";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.option), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
    }
  }
  // clang-format off
  struct Bad { int days; std::int64_t sales; const char* option; };
  // clang-format on
  for (const Bad& b : {Bad{2, 500, "--days"}, Bad{32, 500, "--days"}, Bad{10, 99, "--sales"}, Bad{10, -1, "--sales"}}) {
    // Starts from valid options, so the value under test is the only thing wrong. Two days are too
    // few and 32 are more than March has; 99 sales are under the minimum, and -1 shows that a
    // negative number is refused and not taken as a huge one.
    demo::Options o = march(1);
    o.days = b.days;
    o.sales = b.sales;
    try {
      demo::Resolve(o);
      ADD_FAILURE() << "days " << b.days << " sales " << b.sales << " accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(b.option), std::string::npos) << e.what();
    }
  }
}

// A movement cannot end after today: a later month is refused, and the
// current month only up to today.
TEST(DemoOptions, APeriodEndingAfterTodayIsRefused) {
  // The old value is saved and later restored as in TheMonthIsTheLastFullOneUnlessGiven.
  const char* old = std::getenv("MENUFISCAL_NOW");
  const std::string saved = old ? old : "";
  // Today is 10 March 2024 for the whole test, so the 10th is the last day allowed and the 11th
  // the first one refused.
  setenv("MENUFISCAL_NOW", "2024-03-10 12:00:00", 1);
  struct Case {
    int month, year, days;
    const char* option;
  };
  // The option named depends on what is wrong. April 2024 and January 2025 begin after today, so
  // the month is at fault; January also shows that the year counts, since 1 alone is below 3. In
  // March the month is acceptable but the days are not: 0 stands for the full 31, and 11 ends one
  // day late.
  for (const Case& c : {Case{4, 2024, 0, "--month"}, Case{1, 2025, 10, "--month"}, Case{3, 2024, 0, "--days"},
                        Case{3, 2024, 11, "--days"}}) {
    demo::Options o;
    o.month = c.month;
    o.year = c.year;
    o.days = c.days;
    try {
      demo::Resolve(o);
      ADD_FAILURE() << c.month << "/" << c.year << " days " << c.days << " accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.option), std::string::npos) << e.what();
      // The message must also give today's date, as day/month/year, so the user can see the limit
      // that was applied.
      EXPECT_NE(std::string(e.what()).find("10/03/2024"), std::string::npos) << e.what();
    }
  }
  // The other side of the limit: ten days end exactly today and are accepted unchanged.
  demo::Options today;
  today.month = 3;
  today.year = 2024;
  today.days = 10;
  EXPECT_EQ(demo::Resolve(today).days, 10);
  if (old) setenv("MENUFISCAL_NOW", saved.c_str(), 1);
  else unsetenv("MENUFISCAL_NOW");
}

// The lower limits of both options at once, where the special cases have the fewest sales and days
// to fit into.
TEST(DemoOptions, AShortPeriodStillHoldsItsCases) {
  // Three days and the fewest sales: the cases spread over what there is.
  auto dir = demotest::TempDir("short");
  demo::Options o = march(5);
  o.days = 3;
  // Replaces the 1200 sales that march() sets. Taking the constant keeps the test on the limit if
  // the limit is changed.
  o.sales = demo::kMinSales;
  const demo::Summary s = demo::WriteDemoStore(dir / "x.db", o);
  EXPECT_EQ(s.lastDay, 3);
  Store db(dir / "x.db");
  // The number of sales is exact: cancelled, manual and contingency sales are part of the number
  // asked for and do not come on top of it.
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM VENDA"), demo::kMinSales);
  // This column holds midnight of the sale's day, so anything greater than midnight of the 3rd is
  // a sale of the 4th or later.
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM VENDA WHERE DTENTRVENDA > '2024-03-03 00:00:00'"), 0);
  // Cases that must survive even in the smallest store: a cancelled sale, a manual series, an
  // NFC-e in contingency, change given and a reduction. Sales without an access key drop out of
  // the third query, because substr of NULL is NULL.
  for (const char* sql :
       {"SELECT COUNT(*) FROM VENDA WHERE IDSITUVENDA = 'C'", "SELECT COUNT(*) FROM VENDA WHERE NRSERIEVND IS NOT NULL",
        "SELECT COUNT(*) FROM VENDA WHERE substr(NRACESSONFCE, 35, 1) = '9'",
        "SELECT COUNT(*) FROM MOVCAIXA WHERE IDTIPOMOVIVE = 'S'", "SELECT COUNT(*) FROM REDUCAOZ"})
    EXPECT_GT(db.count(sql), 0) << sql;
  std::filesystem::remove_all(dir);
}

}  // namespace
