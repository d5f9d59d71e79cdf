// NF-e notes of a branch and sales with a manual document, with their
// items, on every engine.
#include <gtest/gtest.h>

#include <algorithm>

#include "Srv_kal00700/services_redz.h"
#include "movto_fixture.h"

namespace {

using redztest::Insert;
using redztest::Ok;
using redztest::Rows;
using srvtest::At;
using Lines = std::vector<std::string>;

const ds::Value N = nullptr;

// Seeds the master rows that the queries join to and leaves each test to add its own notes or
// sales. Product 10 has a barcode, CEST and fiscal class while product 11 has none of them, so the
// expected lines cover those columns both filled and null.
class Notes : public srvtest::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // A skip raised in the base SetUp returns from that function alone, so without this check the
    // inserts below would still run, against a store that may not be there.
    if (IsSkipped()) return;
    auto& s = store();
    Insert(s, "EMPRESA", {{"CDEMPRESA", "01"}, {"NRINSJUREMPR", "11222333000181"}});
    Insert(s, "FILIAL", {{"CDFILIAL", "0001"}, {"CDEMPRESA", "01"}});
    Insert(s, "FILIAL", {{"CDFILIAL", "0002"}, {"CDEMPRESA", "01"}});
    Insert(s, "CLIENTE", {{"CDCLIENTE", "C1"}, {"NMRAZSOCCLIE", "CLIENTE UM"}});
    Insert(s, "SERIENF", {{"CDEMPRESA", "01"}, {"CDSERIE", "1"}, {"CDSERIENFE", "001"}, {"CDMODELONF", "55"}});
    Insert(s, "SERIENF", {{"CDEMPRESA", "01"}, {"CDSERIE", "2"}, {"CDSERIENFE", "002"}, {"CDMODELONF", "65"}});
    // clang-format off
    Insert(s, "PRODUTO", {{"CDPRODUTO", "10"}, {"CDARVPROD", "1.1.10"}, {"NMPRODUTO", "CAFE"}, {"SGUNIDADE", "UN"},
                          {"CDBARPRODUTO", "789"}, {"CDCEST", "03.002.00"}, {"CDCLASFISC", "0901.21.00"}});
    // clang-format on
    Insert(s, "PRODUTO", {{"CDPRODUTO", "11"}, {"CDARVPROD", "1.1.11"}, {"NMPRODUTO", "PAO"}, {"SGUNIDADE", "KG"}});
  }

  // Each note gets the same header amounts, 30.00 and 32.00, whatever its items add up to. The
  // expected TOTALNOTA values of 10.00 and 8.00 can therefore come from the items alone; a query
  // that took the total from the header would fail.
  void note(const char* serie, const char* number, const char* branch, const char* issued) {
    // clang-format off
    Insert(store(), "NOTAFISCAL",
           {{"CDEMPRESA", "01"}, {"CDSERIE", serie}, {"NRNOTAFISC", number}, {"CDFILIAL", branch},
            {"DTEMISSAO", At(issued)}, {"IDSTATUSNFE", "A"}, {"CDCLIENTE", "C1"}, {"NRINSJURNF", "99888777000166"},
            {"NRACESSONFE", std::string("3524") + number}, {"VRPRODUTOS", 30.0}, {"VRNOTAFISC", 32.0}});
    // clang-format on
  }
  void noteItem(const char* table, const char* number, const char* seq, const char* product, double qt, double unit,
                ds::Value discount, ds::Value charge, ds::Value freight, ds::Value insurance, ds::Value other) {
    // clang-format off
    Insert(store(), table,
           {{"CDEMPRESA", "01"}, {"CDSERIE", "1"}, {"NRNOTAFISC", number}, {"NRSEQITPROD", seq},
            {"CDPRODUTO", product}, {"QTITEMPROD", qt}, {"VRUNITITEM", unit}, {"VRDESCITEM", discount},
            {"VRENCARGODESC", charge}, {"VRFRETEITEM", freight}, {"VRSEGURITEM", insurance},
            {"VROUTRASDESPITEM", other}, {"CDFISOPENTF", "5102"}});
    // clang-format on
  }
  // Adds one tax line to an item. Number and sequence have to repeat those given to noteItem,
  // since they tie the two rows together.
  void noteTax(const char* table, const char* number, const char* seq, const char* tax, ds::Value situation,
               double rate) {
    // clang-format off
    Insert(store(), table,
           {{"CDEMPRESA", "01"}, {"CDSERIE", "1"}, {"NRNOTAFISC", number}, {"NRSEQITPROD", seq}, {"CDIMPOSTO", tax},
            {"CDSITUTRIBITNFE", situation}, {"VRALIQITEM", rate}});
    // clang-format on
  }
};

TEST_P(Notes, NfeNotesOfTheBranchAndTheirItems) {
  note("1", "000000010", "0001", "2024-01-25 14:00:00");
  // Worked totals for this note: 2 x 10 plus 1 x 10 gives TOTALNOTA 30.00. DESCONTO is the
  // discount of 1.00 less the 0.50 in VRENCARGODESC, so 0.50. ACRESCIMO is freight 1.00 and other
  // 0.50 here plus insurance 1.00 on the second item, so 2.50.
  noteItem("ITEMPRODUTO", "000000010", "1", "10", 2, 10, 1.0, 0.5, 1.0, N, 0.5);
  noteItem("ITEMPRODUTO", "000000010", "2", "11", 1, 10, N, N, N, 1.0, N);
  noteTax("ITEMPROIMPOS", "000000010", "1", "01", "00", 18);
  noteTax("ITEMPROIMPOS", "000000010", "1", "50", "01", 1.65);  // PIS: left out
  noteTax("ITEMPROIMPOS", "000000010", "2", "01", "99", 0);     // situation 99: left out
  // The one tax line of item 2 that survives, so the item appears once, with a dash for the null
  // situation and the rate 5.00. Null must not be dropped along with 99, which a plain SQL
  // inequality would do.
  noteTax("ITEMPROIMPOS", "000000010", "2", "02", N, 5);
  // Items only in the imported tables.
  note("1", "000000011", "0001", "2024-02-05 23:00:00");
  noteItem("ITEMPRODUTOAUX", "000000011", "1", "10", 1, 8, 2.0, 3.0, 4.0, N, N);
  noteTax("ITEMPROIMPOSAUX", "000000011", "1", "01", "40", 0);
  // Items in both: only the note's own table counts.
  note("1", "000000009", "0001", "2024-01-30 10:00:00");
  noteItem("ITEMPRODUTO", "000000009", "1", "10", 1, 10, N, N, N, N, N);
  // Quantity 5 makes a mix-up visible: the note's own item gives 1 x 10 = 10.00, the imported one
  // would give 50.00 and both together 60.00.
  noteItem("ITEMPRODUTOAUX", "000000009", "1", "10", 5, 10, N, N, N, N, N);
  noteTax("ITEMPROIMPOS", "000000009", "1", "01", "00", 18);
  noteTax("ITEMPROIMPOSAUX", "000000009", "1", "01", "00", 18);
  // Model 65, another branch, after the period: absent.
  note("2", "000000012", "0001", "2024-01-26 10:00:00");
  noteItem("ITEMPRODUTO", "000000012", "1", "10", 1, 10, N, N, N, N, N);
  note("1", "000000013", "0002", "2024-01-26 10:00:00");
  noteItem("ITEMPRODUTO", "000000013", "1", "10", 1, 10, N, N, N, N, N);
  note("1", "000000014", "0001", "2024-02-06 00:00:00");
  noteItem("ITEMPRODUTO", "000000014", "1", "10", 1, 10, N, N, N, N, N);

  // The times of day in the period do not count. Note 000000010 was issued at 14:00 on the first
  // day, before the 18:00 given here, and 000000011 at 23:00 on the last day, after the 00:00
  // given, yet both are expected; 000000014, at midnight of the following day, is not.
  const kal::TDateTime ini = At("2024-01-25 18:00:00"), fin = At("2024-02-05 00:00:00");
  const ds::Dataset d = Ok(srv::DadosNotaFiscal("0001", ini, fin));
  // A missing freight, insurance or other expense adds nothing, the others
  // still count; imported notes carry no discount or surcharge.
  EXPECT_EQ(Rows(d, {"NRNOTAFISC", "NRINSJUREMPR", "TOTALNOTA", "VRPRODUTOS", "VRNOTAFISC", "DESCONTO", "ACRESCIMO",
                     "TIPO", "CDSERIENFE", "NMRAZSOCCLIE", "NRINSJURNF", "IDSTATUSNFE"}),
            (Lines{"000000009|11222333000181|10.00|30.00|32.00|0.00|0.00|55|001|CLIENTE UM|99888777000166|A",
                   "000000010|11222333000181|30.00|30.00|32.00|0.50|2.50|55|001|CLIENTE UM|99888777000166|A",
                   "000000011|11222333000181|8.00|30.00|32.00|0.00|0.00|55|001|CLIENTE UM|99888777000166|A"}));

  // In the item rows DESCONTO is the item's own discount, 1.00 for the first item of note
  // 000000010, with no charge taken off, and ACRESCIMO is 0.00 even where freight was entered.
  const ds::Dataset items = Ok(srv::DetalhesNotaFiscal("0001", ini, fin));
  Lines got = Rows(items, {"NRNOTAFISC", "NRSEQITPROD", "CDBARPRODUTO", "QTITEMPROD", "CDSITUTRIBITNFE", "VRALIQITEM",
                           "DESCONTO", "ACRESCIMO", "TIPO", "CDFISOPENTF"});
  // Ordered by the note; within one note the order is open.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got,
            (Lines{"000000009|1|789|1.00|00|18.00|0.00|0.00|55|5102", "000000010|1|789|2.00|00|18.00|1.00|0.00|55|5102",
                   "000000010|2|-|1.00|-|5.00|0.00|0.00|55|5102", "000000011|1|789|1.00|40|0.00|0.00|0.00|55|5102"}));
  // Reads the order from the dataset itself, since got has been sorted by now. Comparing as text
  // works because the note numbers are zero-padded to one width.
  const Lines order = Rows(items, {"NRNOTAFISC"});
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

// Two sales are kept, one with series and order number and one with an order number alone. Each of
// the other three breaks a single condition: no document number, another register, or a date past
// the period.
TEST_P(Notes, SalesWithAManualDocument) {
  auto& s = store();
  auto sale = [&](const char* reg, const char* seq, ds::Value series, ds::Value order, const char* entered) {
    // clang-format off
    Insert(s, "VENDA", {{"CDFILIAL", "0001"}, {"CDCAIXA", reg}, {"NRSEQVENDA", seq}, {"DTENTRVENDA", At(entered)},
                        {"IDSITUVENDA", "O"}, {"NRSERIEVND", series}, {"NRORDEMVND", order}, {"CDCLIENTE", "C1"},
                        {"NMCONSVEND", "Ana"}, {"NRINSCRCONS", "12345678909"}, {"IDORIGEMVENDA", "BAL_TVL"}});
    // clang-format on
  };
  auto item = [&](const char* reg, const char* seq, const char* nr, const char* product, double qt, double unit,
                  ds::Value discount, ds::Value surcharge) {
    // clang-format off
    Insert(s, "ITEMVENDA", {{"CDFILIAL", "0001"}, {"CDCAIXA", reg}, {"NRSEQVENDA", seq}, {"NRSEQUITVEND", nr},
                            {"CDPRODUTO", product}, {"QTPRODVEND", qt}, {"VRUNITVEND", unit},
                            {"VRDESITVEND", discount}, {"VRACRITVEND", surcharge}});
    // clang-format on
  };
  // Item lines take their tax kind and rate from these rows by product: T and 18.00 for product
  // 10, F and 0.00 for product 11.
  Insert(
      s, "ALIQIMPFIS",
      {{"CDFILIAL", "0001"}, {"CDPRODUTO", "10"}, {"CDIMPOSTO", "01"}, {"IDTPIMPOSFIS", "T"}, {"VRPEALIMPFIS", 18.0}});
  Insert(
      s, "ALIQIMPFIS",
      {{"CDFILIAL", "0001"}, {"CDPRODUTO", "11"}, {"CDIMPOSTO", "01"}, {"IDTPIMPOSFIS", "F"}, {"VRPEALIMPFIS", 0.0}});
  sale("001", "1", "D1", "000001", "2024-01-26 10:00:00");
  item("001", "1", "1", "10", 2, 5, 1.0, N);
  // With the line above this makes 2 x 5.00 + 1 x 3.50 = 13.50 for VRTOTVENDA. The discount of
  // 1.00 and the surcharge of 0.50 are reported beside that total and not worked into it.
  item("001", "1", "2", "11", 1, 3.5, N, 0.5);
  sale("001", "2", N, "000002", "2024-02-05 20:00:00");  // an order number alone
  item("001", "2", "1", "10", 1, 5, N, N);
  sale("001", "3", N, N, "2024-01-27 10:00:00");  // a fiscal coupon: absent
  item("001", "3", "1", "10", 1, 5, N, N);
  sale("002", "4", "D1", "000003", "2024-01-27 10:00:00");  // another register
  item("002", "4", "1", "10", 1, 5, N, N);
  sale("001", "5", "D1", "000004", "2024-02-06 00:00:00");  // after the period
  item("001", "5", "1", "10", 1, 5, N, N);

  const kal::TDateTime ini = At("2024-01-25 00:00:00"), fin = At("2024-02-05 00:00:00");
  EXPECT_EQ(Rows(Ok(srv::DadosVendaManual("0001", "001", ini, fin)),
                 {"NRORDEMVND", "NRSERIEVND", "VRTOTVENDA", "DESCONTO", "ACRESCIMO", "NRINSJUREMPR", "IDSITUVENDA",
                  "NMCONSVEND", "NRINSCRCONS", "IDORIGEMVENDA", "DTENTRVENDA"}),
            (Lines{"000001|D1|13.50|1.00|0.50|11222333000181|O|Ana|12345678909|BAL_TVL|2024-01-26 10:00:00",
                   "000002|-|5.00|0.00|0.00|11222333000181|O|Ana|12345678909|BAL_TVL|2024-02-05 20:00:00"}));
  // CDPRODIMPFIS comes out as the product's barcode, 789 for product 10, and stays null for
  // product 11, which has none; it does not fall back to the product code.
  EXPECT_EQ(Rows(Ok(srv::DetalhesVendaManual("0001", "001", ini, fin)),
                 {"NRORDEMVND", "NRSEQUITVEND", "CDPRODIMPFIS", "CDARVPROD", "NMPRODUTO", "QTPRODVEND", "SGUNIDADE",
                  "VRUNITVEND", "IDTPIMPOSFIS", "VRPEALIMPFIS", "CDCEST", "CDCLASFISC", "DESCONTO", "ACRESCIMO"}),
            (Lines{"000001|1|789|1.1.10|CAFE|2.00|UN|5.00|T|18.00|03.002.00|0901.21.00|1.00|0.00",
                   "000001|2|-|1.1.11|PAO|1.00|KG|3.50|F|0.00|-|-|0.00|0.50",
                   "000002|1|789|1.1.10|CAFE|1.00|UN|5.00|T|18.00|03.002.00|0901.21.00|0.00|0.00"}));
}

INSTANTIATE_TEST_SUITE_P(Engines, Notes, ::testing::ValuesIn(srvtest::kEngines), srvtest::EngineParamName);

}  // namespace
