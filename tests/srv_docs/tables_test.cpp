// Registers S2 and S3, the last printer document of an order, the closed
// and cancelled table sales, the open orders and the transferred items, on
// every engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <utility>

#include "Srv_kal00700/services_docs.h"
#include "docs_fixture.h"

namespace {

using docstest::PacketOf;
using docstest::Row;
using docstest::Rows;
using srvtest::At;
using Lines = std::vector<std::string>;

// The helpers write one row each, with defaults for the usual case, so that a test spells out only
// what matters to it. The suite runs once per engine, and the expected lines are the same for all
// of them.
class Tables : public docstest::DocsTest {
 protected:
  // P2 has no bar code on purpose: the registers must still list it, with ~ in the expected lines
  // for the field without a value.
  void products() {
    put("PRODUTO",
        {{"CDPRODUTO", "P1"}, {"NMPRODUTO", "FILE AO MOLHO"}, {"SGUNIDADE", "UN"}, {"CDBARPRODUTO", "7890000000017"}});
    put("PRODUTO", {{"CDPRODUTO", "P2"}, {"NMPRODUTO", "SUCO"}, {"SGUNIDADE", "UN"}});
  }
  // The state O is the table's own, in MESA; the state of a restaurant sale is kept apart, in
  // IDSTMESAAUX.
  void table(const std::string& filial, const std::string& mesa) {
    put("MESA", {{"CDFILIAL", filial}, {"NRMESA", mesa}, {"NMMESA", "MESA " + mesa}, {"IDSTMESA", "O"}});
  }
  // The time given is the opening of the table, which decides whether the sale falls in a period.
  // The state is what S2OPEN gives back as SITUACAO_MESA.
  void restSale(const std::string& filial, const std::string& rest, const std::string& mesa, const std::string& at,
                const std::string& state = "A") {
    put("VENDAREST", {{"CDFILIAL", filial},
                      {"NRVENDAREST", rest},
                      {"NRMESA", mesa},
                      {"DTHRABERMESA", At(at)},
                      {"IDSTMESAAUX", state}});
  }
  // Several orders may share one restaurant sale, told apart by NRCOMANDA. The origin separates
  // table, account and delivery orders, and the last kind is left out of the open table registers.
  void order(const std::string& filial, const std::string& rest, const std::string& comanda, const std::string& ds,
             const std::string& origin = "MES_TVL", const std::string& state = "A") {
    // clang-format off
    put("COMANDAVEN", {{"CDFILIAL", filial}, {"NRVENDAREST", rest}, {"NRCOMANDA", comanda}, {"DSCOMANDA", ds},
                       {"IDORGCMDVENDA", origin}, {"IDSTCOMANDA", state}});
    // clang-format on
  }
  // clang-format off
  void orderItem(const std::string& filial, const std::string& rest, const std::string& comanda,
                 const std::string& nr, const std::string& produto, double qt, double price,
                 const std::string& state = "1", ds::Value from = nullptr) {
    // The last column holds where a transferred item came from; left null, the item was ordered at
    // this table and GetProdTrans does not list it.
    put("ITCOMANDAVEN", {{"CDFILIAL", filial}, {"NRVENDAREST", rest}, {"NRCOMANDA", comanda},
                         {"NRPRODCOMVEN", nr}, {"CDPRODUTO", produto}, {"QTPRODCOMVEN", qt},
                         {"VRPRECCOMVEN", price}, {"IDSTPRCOMVEN", state}, {"NRMESADSCOMORIT", from}});
  }
  // clang-format on
  void doc(const std::string& serial, const std::string& seq, const std::string& coo, const std::string& rest) {
    // clang-format off
    put("DOCNFISCECF", {{"NRSERIEEFCDOCNF", serial}, {"NRSEQECFDOCNF", seq}, {"CDFILIAL", "0001"},
                        {"CDCAIXA", "001"}, {"NRCOODOCNFIS", coo}, {"NRVENDAREST", rest}});
    // clang-format on
  }

  // The hall of the period from 25/01 to 05/02: table 5 with two orders,
  // table 7 opened on the last evening, one before and one after the
  // period, a delivery order, and a table of the other branch that has the
  // same restaurant sale number as table 5.
  void hall() {
    products();
    // 999 is the table that carries the delivery order, so the order is kept out by its origin and
    // not for want of a table row.
    for (const char* m : {"5", "7", "8", "9", "999"}) table("0001", m);
    table("0002", "5");
    restSale("0001", "R1", "5", "2024-01-25 20:10:00");
    order("0001", "R1", "C1", "RES005");
    orderItem("0001", "R1", "C1", "001", "P1", 2, 10.0);
    // State 6 leaves the item out of the total in S2OPEN but not out of the item list in S3; the
    // two tests below depend on this one row.
    orderItem("0001", "R1", "C1", "002", "P2", 1, 7.5, "6");  // cancelled in the kitchen
    order("0001", "R1", "C2", "RES005/2");
    // The item number 001 occurs in C1 too: numbers are unique only within an order, so a join
    // without NRCOMANDA would mix the items of both.
    orderItem("0001", "R1", "C2", "001", "P2", 1, 4.0);
    // Late on the last day, so an end date taken as midnight would lose this sale.
    restSale("0001", "R2", "7", "2024-02-05 23:30:00", "F");
    order("0001", "R2", "C3", "CONTA 0012", "CMD_TVL");
    orderItem("0001", "R2", "C3", "001", "P1", 1, 30.0);
    // One second before the period begins; together with the sale at 2024-02-06 00:00:00 it pins
    // both edges.
    restSale("0001", "R3", "8", "2024-01-24 23:59:59");
    order("0001", "R3", "C4", "RES008");
    orderItem("0001", "R3", "C4", "001", "P1", 1, 1.0);
    restSale("0001", "R4", "9", "2024-02-06 00:00:00");
    order("0001", "R4", "C5", "RES009");
    orderItem("0001", "R4", "C5", "001", "P1", 1, 2.0);
    // Opened well inside the period, so that only the delivery origin can keep it out.
    restSale("0001", "R5", "999", "2024-01-26 21:00:00");
    order("0001", "R5", "C6", "DLV_0006", "DLV_TVL");
    orderItem("0001", "R5", "C6", "001", "P1", 1, 3.0);
    // Sale, order and item numbers repeat those of branch 0001. A join that forgot CDFILIAL would
    // add 5 x 100 = 500 to the total of RES005.
    restSale("0002", "R1", "5", "2024-01-25 20:10:00");
    order("0002", "R1", "C1", "RES005");
    orderItem("0002", "R1", "C1", "001", "P2", 5, 100.0);
  }
};

// C1 gives 2 x 10 = 20, as the cancelled item of 7.50 does not count, C2 gives 4 and C3 gives 30.
// Two orders of one sale stay two lines, each with its own total.
TEST_P(Tables, S2OpenListsEachOrderOfTheTwelveDaysWithItsTotal) {
  hall();
  const ds::Dataset d = PacketOf(srv::GetS2OPEN("0001", "25/01/2024", "05/02/2024"));
  // The lines are compared in sequence, so the order of the rows is part of what is tested: by
  // table, then by order.
  EXPECT_EQ(Rows(d, {"NRMESA", "DSCOMANDA", "DATA_ABER", "HORA_ABERTURA", "SITUACAO_MESA", "NRVENDAREST", "TOTIT"}),
            (Lines{"5|RES005|20240125|20:10:00|A|R1|20", "5|RES005/2|20240125|20:10:00|A|R1|4",
                   "7|CONTA 0012|20240205|23:30:00|F|R2|30"}));
}

// The same hall as for S2OPEN, with one line per item. P2 is seen in two orders of one sale and P1
// at two tables, so an item repeated or put under the wrong order would show.
TEST_P(Tables, S3ListsEveryItemOnceUnderItsOwnOrder) {
  hall();
  const ds::Dataset d = PacketOf(srv::GetS3("0001", "25/01/2024", "05/02/2024"));
  EXPECT_EQ(
      Rows(d, {"NRMESA", "DSCOMANDA", "DATA_ABER", "HORA_ABERTURA", "CDPRODUTO", "CDBARPRODUTO", "DESCRICAO",
               "QUANTIDADE", "UNIDADE", "VALOR_UNITARIO", "NRPRODCOMVEN"}),
      (Lines{"5|RES005|20240125|20:10:00|P1|7890000000017|FILE AO MOLHO|2|UN|10|001",
             // the kitchen's cancelled item is still an item of the order
             "5|RES005|20240125|20:10:00|P2|~|SUCO|1|UN|7.5|002", "5|RES005/2|20240125|20:10:00|P2|~|SUCO|1|UN|4|001",
             "7|CONTA 0012|20240205|23:30:00|P1|7890000000017|FILE AO MOLHO|1|UN|30|001"}));
}

// A branch with two printers makes two reductions a day: the count is the
// one printer's; the dates are read as the station reads a typed date.
TEST_P(Tables, PrimRedzCountsTheReductionsOfOnePrinterInTheTwelveDays) {
  // One counter numbers the reductions of both printers, so those of BE0001 in the period are 3, 5
  // and 7. The service has to count rows; the span of the numbers would give 5.
  int n = 0;
  for (const char* day : {"2024-01-24", "2024-01-25", "2024-01-31", "2024-02-05", "2024-02-06"}) {
    // clang-format off
    put("REDUCAOZ", {{"CDFILIAL", "0001"}, {"CDCAIXA", "001"}, {"NRECFREDZ", std::to_string(++n)},
                     {"DTREDUCAOZ", At(day)}, {"NRSERIEREDZ", "BE0001"}});
    // The second printer reduces on the same days in the same branch; without the condition on the
    // serial number the answer would be 6 instead of 3.
    put("REDUCAOZ", {{"CDFILIAL", "0001"}, {"CDCAIXA", "003"}, {"NRECFREDZ", std::to_string(++n)},
                     {"DTREDUCAOZ", At(day)}, {"NRSERIEREDZ", "EP0002"}});
    // clang-format on
  }
  // The days 25/01, 31/01 and 05/02 count, the day before and the day after do not. Missing zeros,
  // short years and blanks around the text must all lead to the same period.
  for (const auto& [ini, fim] : {std::pair{"25/01/2024", "05/02/2024"},
                                 {"25/1/2024", "5/2/2024"},
                                 {"25/01/24", "05/02/24"},
                                 {" 25/01/2024", "5/02/2024 "}})
    EXPECT_EQ(Rows(PacketOf(srv::getPrimRedz(ini, fim, "BE0001")), {"REGISTRO"}), (Lines{"3"})) << ini;
  // A period of a single day includes that day, and the other printer is counted on its own.
  EXPECT_EQ(Rows(PacketOf(srv::getPrimRedz("31/01/2024", "31/01/2024", "EP0002")), {"REGISTRO"}), (Lines{"1"}));
}

// A text that is not a date never reaches a statement that cuts it at fixed
// places: the service refuses it, naming it.
TEST_P(Tables, TextDatesThatAreNotDatesAreRefused) {
  using Service = std::function<srv::Packet(const std::string&, const std::string&)>;
  // The first member is the query name that the refusal must contain, beside the refused text. The
  // fixed arguments are well formed, so only the dates can cause an error.
  const std::vector<std::pair<const char*, Service>> services = {
      {"adqPrimRedz", [](auto& i, auto& f) { return srv::getPrimRedz(i, f, "BE0001"); }},
      {"adqA2", [](auto& i, auto& f) { return srv::GetA2("0001", "001", i, f); }},
      {"adqS2OPEN", [](auto& i, auto& f) { return srv::GetS2OPEN("0001", i, f); }},
      {"adqS3", [](auto& i, auto& f) { return srv::GetS3("0001", i, f); }},
      {"adqNfceJ1", [](auto& i, auto& f) { return srv::GetNFCeJ1("0001", i, f); }},
  };
  for (const auto& [name, call] : services) {
    // The third member is the text to be named. The other date of the pair is valid, which shows
    // that each end is checked by itself; an empty text is refused too, and is named as "".
    for (const auto& [ini, fim, bad] : {std::tuple{"2024-01-25", "05/02/2024", "2024-01-25"},
                                        {"25/01/2024", "31/02/2024", "31/02/2024"},
                                        {"ontem", "05/02/2024", "ontem"},
                                        {"25/01/2024", "", ""}}) {
      const srv::Packet p = call(ini, fim);
      // Stops at the first service that answers with a packet, because reading the error text of
      // such a variant would throw.
      ASSERT_TRUE(std::holds_alternative<kal::ErrorText>(p)) << name << " " << ini << " " << fim;
      const std::string& text = std::get<kal::ErrorText>(p).text;
      EXPECT_NE(text.find(name), std::string::npos) << text;
      EXPECT_NE(text.find("\"" + std::string(bad) + "\" is not a date"), std::string::npos) << text;
    }
  }
}

// The last document is the one with the highest sequence number for the printer within the sale:
// for BE0001 number 2 with 000125, while number 3 belongs to R2. Each printer that wrote for the
// sale gets its own line.
TEST_P(Tables, COOGivesTheLastDocumentOfEachPrinter) {
  doc("BE0001", "1", "000120", "R1");
  doc("BE0001", "2", "000125", "R1");
  doc("EP0002", "1", "000130", "R1");
  doc("BE0001", "3", "000140", "R2");  // another restaurant sale
  EXPECT_EQ(Rows(PacketOf(srv::GetCOO("R1")), {"ECF_PARCIAL", "COO_PARCIAL"}),
            (Lines{"BE0001|000125", "EP0002|000130"}));
  // A sale without documents gives a packet without rows, not an error.
  EXPECT_TRUE(PacketOf(srv::GetCOO("R9")).IsEmpty());
}

// The one statement for every open table of S2 answers what GetCOO answers
// for each of them: the sales opened in the period at the branch, edges of
// the period included, their documents whatever branch wrote them.
TEST_P(Tables, COOOfThePeriodIsGetCOOOfEachSale) {
  // Midnight of the first day and the last second of the last day both belong to the period.
  restSale("0001", "R1", "5", "2024-01-25 00:00:00");
  restSale("0001", "R2", "7", "2024-02-05 23:59:59");
  restSale("0001", "R3", "8", "2024-01-24 23:59:59");  // the day before
  // Its document is written under branch 0001 like the others, so it is the branch of the sale,
  // not that of the document, that keeps R4 out.
  restSale("0002", "R4", "9", "2024-01-30 12:00:00");  // another branch
  // Gives no line at all, just as GetCOO gives an empty packet for such a sale.
  restSale("0001", "R5", "6", "2024-01-30 12:00:00");  // no document
  doc("BE0001", "1", "000120", "R1");
  doc("BE0001", "2", "000125", "R1");
  doc("EP0002", "1", "000130", "R1");
  doc("BE0001", "3", "000140", "R2");
  // The printer's highest number overall is not what counts: these later documents of R3 and R4
  // must not displace 000125 for R1 or 000140 for R2.
  doc("BE0001", "4", "000150", "R3");
  doc("BE0001", "5", "000160", "R4");
  EXPECT_EQ(Rows(PacketOf(srv::GetCOOPeriodo("0001", "25/01/2024", "05/02/2024")),
                 {"NRVENDAREST", "ECF_PARCIAL", "COO_PARCIAL"}),
            (Lines{"R1|BE0001|000125", "R1|EP0002|000130", "R2|BE0001|000140"}));
  // A period without sales is answered with an empty packet.
  EXPECT_TRUE(PacketOf(srv::GetCOOPeriodo("0001", "01/03/2024", "31/03/2024")).IsEmpty());
}

TEST_P(Tables, ClosedAndCancelledTableSales) {
  table("0001", "5");
  // Table 6 has the state L while its sale has the state C: the L in the expected lines shows that
  // SITUACAO_MESA comes from the table.
  put("MESA", {{"CDFILIAL", "0001"}, {"NRMESA", "6"}, {"IDSTMESA", "L"}});
  // Opening and closing time are given apart, since the registers print the opening. The
  // restaurant sale number is derived from the sequence, so sale 1 is R1 in the expected lines.
  auto sale = [&](const std::string& seq, const std::string& caixa, const char* origin, const char* situ,
                  const std::string& mesa, const std::string& opened, const std::string& at, const std::string& coo) {
    // clang-format off
    put("VENDA", {{"CDFILIAL", "0001"}, {"CDCAIXA", caixa}, {"NRSEQVENDA", seq}, {"IDORIGEMVENDA", origin},
                  {"IDSITUVENDA", situ}, {"NRMESA", mesa}, {"DTVENDA", At(at)},
                  {"DTABERVENDA", At(opened)}, {"NRCUPOMFIS", coo},
                  {"NRSERIEIMPVND", "BE0001"}, {"NRVENDAREST", "R" + seq}});
    // clang-format on
  };
  // Discount and surcharge are values that may be null, which is not the same as zero in SQL: an
  // amount calculated with a null is null, and a sum passes over it.
  auto item = [&](const std::string& seq, const std::string& caixa, const std::string& nr, double qt, double unit,
                  ds::Value des, ds::Value acr) {
    // clang-format off
    put("ITEMVENDA", {{"CDFILIAL", "0001"}, {"CDCAIXA", caixa}, {"NRSEQVENDA", seq}, {"NRSEQUITVEND", nr},
                      {"CDPRODUTO", "P1"}, {"QTPRODVEND", qt}, {"VRUNITVEND", unit}, {"VRDESITVEND", des},
                      {"VRACRITVEND", acr}});
    // clang-format on
  };
  sale("1", "001", "MES_TVL", "O", "5", "2024-01-10 20:00:00", "2024-01-10 21:00:00", "000201");
  // Sale 1 comes to 25.5: 2 x 10 + 1 = 21 from this item and 5 - 0.5 = 4.5 from the next. If the
  // nulls were not taken as zero, both items would drop out.
  item("1", "001", "001", 2, 10.0, nullptr, 1.0);  // no discount: still counted
  item("1", "001", "002", 1, 5.0, 0.5, nullptr);
  sale("2", "001", "CMD_TVL", "C", "6", "2024-01-11 12:00:00", "2024-01-11 13:00:00", "000202");
  item("2", "001", "001", 1, 8.0, nullptr, nullptr);
  // The sales 3 to 5 each miss one condition, in turn the origin, the cash register and the
  // period, so an extra line points to the condition that was lost.
  sale("3", "001", "BAL_TVL", "O", "5", "2024-01-10 11:00:00", "2024-01-10 12:00:00", "000203");  // a counter sale
  item("3", "001", "001", 1, 9.0, nullptr, nullptr);
  sale("4", "002", "MES_TVL", "O", "5", "2024-01-10 19:00:00", "2024-01-10 20:00:00",
       "000204");  // another cash register
  item("4", "002", "001", 1, 9.0, nullptr, nullptr);
  sale("5", "001", "MES_TVL", "O", "5", "2024-01-12 19:00:00", "2024-01-12 20:00:00", "000205");  // after the period
  item("5", "001", "001", 1, 9.0, nullptr, nullptr);

  const std::vector<std::string> cols = {"NRMESA", "DATA_ABER",  "HORA_ABERTURA", "SITUACAO_MESA",
                                         "TOTAL",  "COO_FISCAL", "ECF_CUPOM",     "NRVENDAREST"};
  // The cancelled sale is listed among the closed ones as well, with its full total of 8.
  EXPECT_EQ(Rows(PacketOf(srv::GetS2CLOSE("0001", "001", "10/01/2024", "11/01/2024")), cols),
            (Lines{"5|20240110|20:00:00|O|25.5|000201|BE0001|R1", "6|20240111|12:00:00|L|8|000202|BE0001|R2"}));
  // The cancellation register takes the same sale 2 but gives it a total of 0, and leaves out sale
  // 1, which is not cancelled.
  EXPECT_EQ(Rows(PacketOf(srv::GetS2CAN("0001", "001", "10/01/2024", "11/01/2024")), cols),
            (Lines{"6|20240111|12:00:00|L|0|000202|BE0001|R2"}));
}

TEST_P(Tables, ClosedTableRecordsWithThePrintersLastDocuments) {
  // The total is stored in the record itself, so no items are needed here, unlike in S2CLOSE,
  // which adds them up.
  auto record = [&](const std::string& rest, const char* situ, const std::string& at, double total) {
    // clang-format off
    put("REGISTROMESA", {{"CDFILIAL", "0001"}, {"NRVENDAREST", rest}, {"NRMESA", "5"}, {"IDSITUACAO", situ},
                         {"DTHRABERTURA", At(at)}, {"VRTOTAL", total}});
    // clang-format on
  };
  // R1 has documents from two printers and so gives two lines, each with the whole total of 55.
  // Adding VRTOTAL over the lines would count it twice.
  record("R1", "F", "2024-01-10 20:00:00", 55.0);
  // Must still be listed, with both document fields empty: an inner join to the documents would
  // lose it.
  record("R2", "F", "2024-01-11 21:30:15", 12.5);  // no printer document
  record("R3", "C", "2024-01-10 19:00:00", 9.0);   // cancelled
  record("R4", "F", "2024-01-12 19:00:00", 9.0);   // after the period
  doc("BE0001", "1", "000120", "R1");
  doc("BE0001", "2", "000125", "R1");
  doc("EP0002", "1", "000130", "R1");
  // For BE0001 only 000125 appears, the later of its two documents, by the same rule as in GetCOO.
  EXPECT_EQ(Rows(PacketOf(srv::GetS2CLOSE2("0001", "10/01/2024", "11/01/2024")),
                 {"DATA_ABER", "HORA_ABERTURA", "IDSITUACAO", "VRTOTAL", "COO_PARCIAL", "ECF_PARCIAL"}),
            (Lines{"20240110|20:00:00|F|55|000125|BE0001", "20240110|20:00:00|F|55|000130|EP0002",
                   "20240111|21:30:15|F|12.5|~|~"}));
}

// No MESA row is written in this test, so the answer has to come from the sales and orders alone.
// The service takes no branch and no period.
TEST_P(Tables, OpenOrdersOfEveryBranchWithoutDeliveries) {
  restSale("0001", "R1", "5", "2024-01-25 20:10:00");
  order("0001", "R1", "C1", "RES005");
  // Its sister order C1 in the same sale is still open: the state is judged by order, not by sale.
  order("0001", "R1", "C2", "RES005/2", "MES_TVL", "P");  // paid
  restSale("0001", "R2", "7", "2024-01-25 19:00:00");
  order("0001", "R2", "C3", "CONTA 0001", "CMD_TVL");
  order("0001", "R2", "C4", "CONTA 0002", "CMD_TVL", "5");  // cancelled
  restSale("0001", "R3", "999", "2024-01-25 21:00:00");
  order("0001", "R3", "C5", "DLV_0005", "DLV_TVL");
  // The other branch uses the same order name, CONTA 0001. Both are listed, the one opened earlier
  // first.
  restSale("0002", "R4", "3", "2024-01-24 18:00:00");
  order("0002", "R4", "C6", "CONTA 0001", "CMD_TVL");
  const ds::Dataset d = PacketOf(srv::GetMesasAbertas());
  EXPECT_EQ(Rows(d, {"DSCOMANDA", "DTHRABERMESA", "NRMESA", "NRCOMANDA", "NRVENDAREST"}),
            (Lines{"CONTA 0001|2024-01-24 18:00:00|3|C6|R4", "CONTA 0001|2024-01-25 19:00:00|7|C3|R2",
                   "RES005|2024-01-25 20:10:00|5|C1|R1"}));
  // The column must stay a date and time on every engine; one that handed it over as text could
  // still print the same lines above.
  EXPECT_EQ(d.FieldByName("DTHRABERMESA").DataType(), ds::FieldType::DateTime);
}

TEST_P(Tables, TransferredItemsWithTheirTableNow) {
  products();
  restSale("0001", "R1", "5", "2024-01-25 20:10:00");
  order("0001", "R1", "C1", "RES005");
  // The sale is at table 5 now, and 12 is where the item came from; the answer shows both.
  orderItem("0001", "R1", "C1", "001", "P1", 2, 10.0, "1", "12");
  orderItem("0001", "R1", "C1", "002", "P2", 1, 4.5, "1", "12");
  // Same product and price as the item before it, so only the missing origin can keep it out.
  orderItem("0001", "R1", "C1", "003", "P2", 1, 4.5);  // ordered here
  restSale("0001", "R2", "8", "2024-01-25 20:30:00");
  order("0001", "R2", "C2", "RES008");
  // The origin may also be the name of an account, so the column has to be treated as text, not as
  // a table number.
  orderItem("0001", "R2", "C2", "001", "P2", 3, 4.5, "1", "CONTA 0040");
  ds::Dataset d = PacketOf(srv::GetProdTrans());
  // The statement sets no order.
  Lines rows =
      Rows(d, {"NRMESA", "NRMESADSCOMORIT", "CDPRODUTO", "NMPRODUTO", "QTPRODCOMVEN", "VRPRECCOMVEN", "NRPRODCOMVEN"});
  // Sorted as text, which puts the lines in one sequence whatever order an engine returns them in;
  // the expected lines below must be written in that sequence.
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows,
            (Lines{"5|12|P1|FILE AO MOLHO|2|10|001", "5|12|P2|SUCO|1|4.5|002", "8|CONTA 0040|P2|SUCO|3|4.5|001"}));
}

// Each test above becomes one test per engine, with the engine in its name, so a failure shows
// which one differs.
INSTANTIATE_TEST_SUITE_P(Engines, Tables, ::testing::ValuesIn(srvtest::kEngines), srvtest::EngineParamName);

}  // namespace
