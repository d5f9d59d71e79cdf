// Registers A2 (and its NFC-e and NF-e siblings), J1 and J2, and the
// receipts by payment type, on every engine.
#include <gtest/gtest.h>

#include "Srv_kal00700/services_docs.h"
#include "docs_fixture.h"

namespace {

using docstest::AccessKey;
using docstest::PacketOf;
using docstest::Row;
using docstest::Rows;
using srvtest::At;
using Lines = std::vector<std::string>;

// Writes rows straight into the store's tables and reads them back through the srv::Get functions.
// Each test compares the packet with whole expected lines, so a missing row, an extra row or a
// wrong order fails. In those lines "|" parts the columns and "~" stands for a null.
class Sales : public docstest::DocsTest {
 protected:
  // The code, the name and IDTIPORECE all differ, so a query that returns the wrong one shows up:
  // type 001 must come out of A2 as 4|DINHEIRO.
  void paymentTypes() {
    put("TIPORECE", {{"CDTIPORECE", "001"}, {"NMTIPORECE", "DINHEIRO"}, {"IDTIPORECE", "4"}});
    put("TIPORECE", {{"CDTIPORECE", "002"},
                     {"NMTIPORECE", "CARTAO CREDITO"},
                     {"IDTIPORECE", "1"},
                     {"CDADMINCART", "12345678000199"}});
    put("TIPORECE", {{"CDTIPORECE", "003"}, {"NMTIPORECE", "CARTAO DEBITO"}, {"IDTIPORECE", "2"}});
  }
  // The three columns that identify a sale come first and the extra ones are appended as they are,
  // so a caller must not pass CDFILIAL, CDCAIXA or NRSEQVENDA again in more.
  void sale(const std::string& filial, const std::string& caixa, const std::string& seq, const Row& more = {}) {
    Row r = {{"CDFILIAL", filial}, {"CDCAIXA", caixa}, {"NRSEQVENDA", seq}};
    r.insert(r.end(), more.begin(), more.end());
    put("VENDA", r);
  }
  // Counts on across cash registers and branches, so no two movements of a test share a
  // NRSEQMOVCAIXA. gtest builds a new fixture object for each test, so it starts from 0 again.
  int moves_ = 0;
  // The sale number is a ds::Value so that nullptr can be stored as a null, a movement that
  // belongs to no sale. The branch comes last because only one test needs another one than 0001.
  void move(const std::string& caixa, const std::string& day, const std::string& kind, const std::string& tipo,
            double value, ds::Value seq, const std::string& filial = "0001") {
    // clang-format off
    put("MOVCAIXA", {{"CDFILIAL", filial}, {"CDCAIXA", caixa}, {"NRSEQMOVCAIXA", std::to_string(++moves_)},
                     {"DTMOVIMCAIXA", At(day)}, {"IDTIPOMOVIVE", kind}, {"CDTIPORECE", tipo},
                     {"VRMOVIVEND", value}, {"NRSEQVENDA", seq}});
    // clang-format on
  }
  // Branch 0001 and cash register 001 are fixed, so an item joins only a sale written with those
  // two. The complement is added to the unit price before the quantity is applied; it, the
  // discount and the surcharge may be null.
  void item(const std::string& seq, const std::string& nr, const std::string& produto, double qt, double unit,
            ds::Value complement, ds::Value discount, ds::Value surcharge) {
    // clang-format off
    put("ITEMVENDA", {{"CDFILIAL", "0001"}, {"CDCAIXA", "001"}, {"NRSEQVENDA", seq}, {"NRSEQUITVEND", nr},
                      {"CDPRODUTO", produto}, {"QTPRODVEND", qt}, {"VRUNITVEND", unit},
                      {"VRUNITVENDCL", complement}, {"VRDESITVEND", discount}, {"VRACRITVEND", surcharge}});
    // clang-format on
  }
};

// TIPO comes from the sale behind an entry: 1 for a coupon sale, 2 for an entry without a sale, 3
// for a sale with series D1. The rows that must stay out carry amounts from 96 to 99, so one that
// slipped in would change a total plainly.
TEST_P(Sales, A2SplitsTheDaysEntriesByKindOfSale) {
  paymentTypes();
  sale("0001", "001", "1");                          // fiscal coupon
  sale("0001", "001", "2", {{"NRSERIEVND", "D1"}});  // manual document
  sale("0001", "002", "1");
  move("001", "2024-01-10", "E", "001", 10.0, "1");
  move("001", "2024-01-10", "E", "001", 5.5, "1");
  move("001", "2024-01-10", "E", "001", 7.0, nullptr);  // no sale: a receipt on account
  move("001", "2024-01-10", "E", "001", 3.0, "2");
  move("001", "2024-01-10", "S", "001", 2.0, "1");  // change given: not an entry
  move("001", "2024-01-11", "E", "002", 20.0, "1");
  move("002", "2024-01-10", "E", "001", 99.0, "1");          // another cash register
  move("001", "2024-01-10", "E", "001", 98.0, "1", "0002");  // another branch
  move("001", "2024-01-12", "E", "001", 97.0, "1");          // after the period
  move("001", "2024-01-09", "E", "001", 96.0, "1");          // before it

  // The period goes in as day/month/year text and the days come back as yyyymmdd. Both ends count:
  // the entry of 11 January is in, the one of 12 January is out.
  const ds::Dataset a2 = PacketOf(srv::GetA2("0001", "001", "10/01/2024", "11/01/2024"));
  const std::vector<std::string> cols = {"DATA_MOVIMENTO", "TIPO", "IDTIPORECE", "NMTIPORECE", "TOTAL"};
  // Lines run by day and then by TIPO. The first is 10.0 + 5.5 = 15.5; the 2.0 of change is not
  // taken off, because A2 adds up entries only.
  EXPECT_EQ(Rows(a2, cols), (Lines{"20240110|1|4|DINHEIRO|15.5", "20240110|2|4|DINHEIRO|7", "20240110|3|4|DINHEIRO|3",
                                   "20240111|1|1|CARTAO CREDITO|20"}));
  // A total of 20 or 7 reads the same from an integer column, so the text above cannot prove the
  // type.
  EXPECT_EQ(a2.FieldByName("TOTAL").DataType(), ds::FieldType::Float);
  EXPECT_EQ(a2.FieldByName("DATA_MOVIMENTO").Size(), 30);

  // The NFC-e file takes the coupon sales alone.
  const ds::Dataset nfce = PacketOf(srv::GetA2NFCe("0001", "001", "10/01/2024", "11/01/2024"));
  // The 7 without a sale and the 3 of the manual document are gone, while the coupon totals stay
  // as in A2.
  EXPECT_EQ(Rows(nfce, cols), (Lines{"20240110|1|4|DINHEIRO|15.5", "20240111|1|1|CARTAO CREDITO|20"}));
}

// Notes are grouped by calendar day whatever their hour, and count only when they are outgoing
// ("S"), have status "A" and belong to the branch. There is no cash register in this call.
TEST_P(Sales, A2NFeSumsTheIssuedNotesPerDay) {
  int nr = 0;
  // Captures nr by reference so that each call numbers a new note; company and series are the same
  // for all of them, so the number alone tells them apart.
  auto note = [&](const std::string& filial, const std::string& at, const char* io, const char* status, double v) {
    // clang-format off
    put("NOTAFISCAL", {{"CDEMPRESA", "01"}, {"CDSERIE", "1"}, {"NRNOTAFISC", std::to_string(++nr)},
                       {"CDFILIAL", filial}, {"DTEMISSAO", At(at)}, {"IDENTRSAIDOP", io}, {"IDSTATUS", status},
                       {"VRNOTAFISC", v}});
    // clang-format on
  };
  note("0001", "2024-01-10 09:15:00", "S", "A", 100.0);
  note("0001", "2024-01-10 16:40:00", "S", "A", 50.25);  // same day, another instant
  note("0001", "2024-01-11 10:00:00", "S", "C", 70.0);   // cancelled
  note("0001", "2024-01-11 11:00:00", "E", "A", 80.0);   // received, not issued
  note("0002", "2024-01-11 12:00:00", "S", "A", 90.0);   // another branch
  note("0001", "2024-01-11 23:59:59", "S", "A", 30.0);   // the last moment of the period
  note("0001", "2024-01-12 00:00:00", "S", "A", 40.0);   // after it

  const ds::Dataset d = PacketOf(srv::GetA2NFe("0001", "10/01/2024", "11/01/2024"));
  // 10 January is 100 + 50.25. Of the four notes of 11 January only the 30 is left, which also
  // shows that the end date covers its whole day, up to 23:59:59.
  EXPECT_EQ(Rows(d, {"DATA_MOVIMENTO", "TOTAL"}), (Lines{"20240110|150.25", "20240111|30"}));
}

// One line per document, with its items summed. Both NFC-e sales are stored with IDTPEMISVEND "N"
// and no series column, so the SERIE and TPEMIS expected below have to be read out of the access
// key.
TEST_P(Sales, J1TotalsEachNFCeDocumentWithTruncatedItems) {
  // The arguments are series, document number and emission type; these keys must come back as 001
  // with 1 and 002 with 9.
  const std::string normal = AccessKey("001", "000004501", '1');
  const std::string contingency = AccessKey("002", "000004502", '9');
  // clang-format off
  sale("0001", "001", "1",
       {{"IDTPEMISVEND", "N"}, {"DTENTRVENDA", At("2024-01-10")}, {"NRACESSONFCE", normal},
        {"NRNOTAFISCALCE", "000004501"}, {"DTEMISSAONFCE", At("2024-01-10 12:30:00")}, {"NRINSCRCONS", "11111111111"}});
  // clang-format on
  sale("0001", "001", "2",
       {{"IDTPEMISVEND", "N"},
        {"DTENTRVENDA", At("2024-01-11")},
        {"NRACESSONFCE", contingency},
        {"NRNOTAFISCALCE", "000004502"},
        {"DTEMISSAONFCE", At("2024-01-11 19:05:00")},
        {"NRACESSOCANC", "14220000000001"}});
  // Its date lies inside the period and it has an item of 50, so only IDTPEMISVEND keeps it out.
  sale("0001", "001", "3", {{"IDTPEMISVEND", "E"}, {"DTENTRVENDA", At("2024-01-10")}});  // a fiscal coupon
  // An NFC-e like the first two, left out only because 12 January is past the period.
  sale(
      "0001", "001", "4",
      {{"IDTPEMISVEND", "N"}, {"DTENTRVENDA", At("2024-01-12")}, {"NRACESSONFCE", AccessKey("001", "000004503", '1')}});
  // 3 x 4.15 is 12.45 (not 12.44 in binary floating point); 0.333 x (10 + 0.05)
  // is 3.34665, cut to 3.34 where rounding would give 3.35.
  item("1", "001", "P1", 3, 4.15, nullptr, 0.45, nullptr);
  item("1", "002", "P2", 0.333, 10.0, 0.05, nullptr, 1.0);
  // Complement, discount and surcharge are all null here and must count as 0, giving 8|0|0|8.
  // Adding a null in SQL would make the whole total null.
  item("2", "001", "P1", 1, 8.0, nullptr, nullptr, nullptr);
  item("3", "001", "P1", 1, 50.0, nullptr, nullptr, nullptr);
  item("4", "001", "P1", 1, 60.0, nullptr, nullptr, nullptr);

  const ds::Dataset j1 = PacketOf(srv::GetNFCeJ1("0001", "10/01/2024", "11/01/2024"));
  // For document 4501 the total is 12.45 + 3.34 = 15.79, and the net is 15.79 - 0.45 + 1 = 16.34.
  // Document 4502 has a cancellation key and is still listed with its amounts.
  EXPECT_EQ(Rows(j1, {"NRNOTAFISCALCE", "SERIE", "TPEMIS", "TOTAL", "DESCONTO", "ACRESCIMO", "TOTALLIQUIDO",
                      "NRINSCRCONS", "DTEMISSAONFCE", "NRACESSOCANC"}),
            (Lines{"000004501|001|1|15.79|0.45|1|16.34|11111111111|2024-01-10 12:30:00|~",
                   "000004502|002|9|8|0|0|8|~|2024-01-11 19:05:00|14220000000001"}));
  EXPECT_EQ(Rows(j1, {"NRACESSONFCE"}), (Lines{normal, contingency}));
}

// The two products are set up as opposites: P1 has a bar code and an external code, P2 has
// neither. Each setting of the branch is thus tried once with the code it asks for and once with
// the fallback to the tree code.
TEST_P(Sales, J2ListsContingencyItemsWithTheCodeTheBranchSends) {
  put("PRODUTO", {{"CDPRODUTO", "P1"},
                  {"CDARVPROD", "0101"},
                  {"NMPRODUTO", "CAFE"},
                  {"SGUNIDADE", "UN"},
                  {"CDBARPRODUTO", "7890000000017"}});
  put("PRODUTO", {{"CDPRODUTO", "P2"}, {"CDARVPROD", "0102"}, {"NMPRODUTO", "BOLO"}, {"SGUNIDADE", "KG"}});
  put("PRODEXTERNO", {{"CDPRODUTO", "P1"}, {"CDPRODUTOEXT", "EXT-CAFE"}});
  put("IMPOSTO", {{"CDIMPOSTO", "01"}, {"NMIMPOSTO", "ICMS"}});
  // This one column decides which code J2 sends; the test changes it twice further down.
  put("PARAVEND", {{"CDFILIAL", "0001"}, {"IDENVIACDBARXML", "S"}});
  const std::string contingency = AccessKey("002", "000004502", '9');
  sale("0001", "001", "1",
       {{"IDTPEMISVEND", "N"},
        {"DTENTRVENDA", At("2024-01-10")},
        {"NRACESSONFCE", AccessKey("001", "000004501", '1')},
        {"NRNOTAFISCALCE", "000004501"},
        {"DTEMISSAONFCE", At("2024-01-10 12:30:00")}});
  sale("0001", "001", "2",
       {{"IDTPEMISVEND", "N"},
        {"DTENTRVENDA", At("2024-01-11")},
        {"NRACESSONFCE", contingency},
        {"NRNOTAFISCALCE", "000004502"},
        {"DTEMISSAONFCE", At("2024-01-11 19:05:00")}});
  item("1", "001", "P1", 1, 5.0, nullptr, nullptr, nullptr);  // not in contingency
  item("2", "001", "P1", 3, 4.15, nullptr, 0.45, nullptr);
  item("2", "002", "P2", 0.5, 20.0, nullptr, nullptr, 0.1);
  // Stores the rate of one item, found by sale number and item number, so an item's numbers here
  // must match those given to item().
  auto tax = [&](const std::string& seq, const std::string& nr, const char* kind, double rate) {
    // clang-format off
    put("ITVENDAIMPOS", {{"CDFILIAL", "0001"}, {"CDCAIXA", "001"}, {"NRSEQVENDA", seq}, {"NRSEQUITVEND", nr},
                         {"CDIMPOSTO", "01"}, {"IDTPIMPOSFIS", kind}, {"VRPEALPRODIT", rate}});
    // clang-format on
  };
  // The item outside contingency gets a tax row too, so its absence from the list cannot be put
  // down to a missing rate.
  tax("1", "001", "T", 18.0);
  tax("2", "001", "T", 18.0);
  tax("2", "002", "F", 0.0);

  // TOTALLIQUIDO is 3 x 4.15 - 0.45 = 12 for the first item and 0.5 x 20 + 0.1 = 10.1 for the
  // second. Unlike J1, which shows 0, this list leaves a missing discount or surcharge null.
  const std::vector<std::string> cols = {
      "NRSEQUITVEND", "CDARVPROD",    "NMPRODUTO",      "QTPRODVEND", "SGUNIDADE",    "VRUNITVEND",  "VRDESITVEND",
      "VRACRITVEND",  "TOTALLIQUIDO", "NRNOTAFISCALCE", "SERIE",      "IDTPIMPOSFIS", "VRPEALPRODIT"};
  // "S": the bar code; a product without one sends its tree code.
  EXPECT_EQ(Rows(PacketOf(srv::GetNFCeJ2("0001", "10/01/2024", "11/01/2024")), cols),
            (Lines{"001|7890000000017|CAFE|3|UN|4.15|0.45|~|12|000004502|002|T|18",
                   "002|0102|BOLO|0.5|KG|20|~|0.1|10.1|000004502|002|F|0"}));
  const ds::Dataset d = PacketOf(srv::GetNFCeJ2("0001", "10/01/2024", "11/01/2024"));
  EXPECT_EQ(Rows(d, {"NRACESSONFCE", "DTEMISSAONFCE"}),
            (Lines{contingency + "|2024-01-11 19:05:00", contingency + "|2024-01-11 19:05:00"}));

  // "X": the external code, or the tree code without one; anything else: the tree code.
  store().exec("UPDATE PARAVEND SET IDENVIACDBARXML = 'X'");
  // Only the branch's setting has changed since the first reading, so the new codes come from it.
  // P1 gives EXT-CAFE; P2 has no PRODEXTERNO row and gives 0102.
  EXPECT_EQ(Rows(PacketOf(srv::GetNFCeJ2("0001", "10/01/2024", "11/01/2024")), {"CDARVPROD"}),
            (Lines{"EXT-CAFE", "0102"}));
  store().exec("UPDATE PARAVEND SET IDENVIACDBARXML = 'N'");
  EXPECT_EQ(Rows(PacketOf(srv::GetNFCeJ2("0001", "10/01/2024", "11/01/2024")), {"CDARVPROD"}), (Lines{"0101", "0102"}));
}

// Type 001 has two entries and two exits on one day to catch a join that pairs them row by row:
// that would count each twice and give 60 - 10 = 50 instead of 30 - 5 = 25.
TEST_P(Sales, ReceiptsSetEachDaysExitsAgainstItsEntriesOnce) {
  paymentTypes();
  move("001", "2024-01-10", "E", "001", 10.0, "1");
  move("001", "2024-01-10", "E", "001", 20.0, "2");
  move("001", "2024-01-10", "S", "001", 3.0, "1");
  move("001", "2024-01-10", "S", "001", 2.0, "2");
  move("001", "2024-01-10", "E", "002", 15.0, "3");  // no exit of its own
  move("001", "2024-01-10", "S", "003", 4.0, "3");   // an exit without entries of its type
  // Kinds "U" and "A" are added together under CNF, 50 + 7 = 57, apart from the CF lines that net
  // "E" against "S".
  move("001", "2024-01-10", "U", "001", 50.0, nullptr);
  move("001", "2024-01-10", "A", "001", 7.0, nullptr);
  move("001", "2024-01-10", "G", "001", 30.0, nullptr);  // a withdrawal: neither set
  move("001", "2024-01-11", "E", "001", 5.0, "4");
  move("001", "2024-01-12", "E", "001", 99.0, "5");  // after the period
  move("002", "2024-01-10", "E", "001", 98.0, "6");  // another cash register

  // This call takes the period as date values, not as the day/month/year text of the A2 and J
  // functions.
  const ds::Dataset d = PacketOf(srv::GetImpRecebimento("0001", "001", At("2024-01-10"), At("2024-01-11")));
  // Type 002 keeps its full 15, as a missing exit counts as 0. Type 003 has only an exit and
  // yields no line at all, not a line of -4.
  EXPECT_EQ(Rows(d, {"DTMOVIMCAIXA", "TIPO", "CDTIPORECE", "NMTIPORECE", "VALOR"}),
            (Lines{"2024-01-10 00:00:00|CF|001|DINHEIRO|25", "2024-01-10 00:00:00|CF|002|CARTAO CREDITO|15",
                   "2024-01-10 00:00:00|CNF|001|DINHEIRO|57", "2024-01-11 00:00:00|CF|001|DINHEIRO|5"}));
  EXPECT_EQ(d.FieldByName("DTMOVIMCAIXA").DataType(), ds::FieldType::DateTime);
}

// Runs each test above once per engine in kEngines; without it gtest would have no parameter to
// run them with.
INSTANTIATE_TEST_SUITE_P(Engines, Sales, ::testing::ValuesIn(srvtest::kEngines), srvtest::EngineParamName);

}  // namespace
