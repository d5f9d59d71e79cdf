// Card change, external requisitions, sales by CPF/CNPJ, the stored
// Sintegra lines, the tax books, the printer serials and the XML checks, on
// every engine; and for every service of these datasets: an empty packet
// with all its columns when nothing matches, and its error form.
#include <gtest/gtest.h>

#include <functional>

#include "Srv_kal00700/services_docs.h"
#include "Srv_kal00700/sql/catalogue.h"
#include "docs_fixture.h"

namespace {

using docstest::FieldNames;
using docstest::PacketOf;
using docstest::Row;
using docstest::Rows;
using srvtest::At;
using Lines = std::vector<std::string>;

// Adds builders for sales, their items and their cash movements. Values typed ds::Value accept
// nullptr, which is stored as NULL, so a test can tell a missing amount from a zero one.
class Legal : public docstest::DocsTest {
 protected:
  // The three key columns come first and the caller's columns follow, so "more" must not repeat a
  // key column.
  void sale(const std::string& caixa, const std::string& seq, const Row& more) {
    Row r = {{"CDFILIAL", "0001"}, {"CDCAIXA", caixa}, {"NRSEQVENDA", seq}};
    r.insert(r.end(), more.begin(), more.end());
    put("VENDA", r);
  }
  void item(const std::string& caixa, const std::string& seq, const std::string& nr, double qt, double unit,
            ds::Value complement, ds::Value discount, ds::Value surcharge, const std::string& filial = "0001") {
    // clang-format off
    put("ITEMVENDA", {{"CDFILIAL", filial}, {"CDCAIXA", caixa}, {"NRSEQVENDA", seq}, {"NRSEQUITVEND", nr},
                      {"CDPRODUTO", "P1"}, {"QTPRODVEND", qt}, {"VRUNITVEND", unit}, {"VRUNITVENDCL", complement},
                      {"VRDESITVEND", discount}, {"VRACRITVEND", surcharge}});
    // clang-format on
  }
  // GoogleTest makes a new fixture object for each test, so the numbering starts at 1 again with
  // each new store. It runs on across cash registers and sales, which keeps every movement's key
  // distinct.
  int moves_ = 0;
  // The amount is positive for both kinds, "E" and "S"; only the kind tells them apart.
  void move(const std::string& caixa, const std::string& seq, const char* kind, const char* tipo, double v) {
    // clang-format off
    put("MOVCAIXA", {{"CDFILIAL", "0001"}, {"CDCAIXA", caixa}, {"NRSEQMOVCAIXA", std::to_string(++moves_)},
                     {"IDTIPOMOVIVE", kind}, {"CDTIPORECE", tipo}, {"VRMOVIVEND", v}, {"NRSEQVENDA", seq}});
    // clang-format on
  }
};

// Each sale that must stay out misses a single condition, so a wrong row in the result points at
// the condition that failed.
TEST_P(Legal, CardChangeOfSalesInSantaCatarina) {
  put("TIPORECE", {{"CDTIPORECE", "001"}, {"NMTIPORECE", "DINHEIRO"}, {"IDTIPORECE", "4"}});
  put("TIPORECE",
      {{"CDTIPORECE", "002"}, {"NMTIPORECE", "CREDITO"}, {"IDTIPORECE", "1"}, {"CDADMINCART", "12345678000199"}});
  // No CDADMINCART here: the debit card row must still be listed, with "~" in that column.
  put("TIPORECE", {{"CDTIPORECE", "003"}, {"NMTIPORECE", "DEBITO"}, {"IDTIPORECE", "2"}});
  // The document numbers are built from seq, so an expected line can be traced to its sale: "04"
  // gives coupon 000104, counter 000204 and buyer 11122233304.
  auto scSale = [&](const std::string& caixa, const std::string& seq, const char* state, const std::string& day) {
    // clang-format off
    sale(caixa, seq, {{"SGESTADO", state}, {"DTENTRVENDA", At(day)}, {"NRCUPOMFIS", "0001" + seq},
                      {"NRCONTCUPOMFISC", "0002" + seq}, {"NRINSCRCONS", "111222333" + seq}});
    // clang-format on
  };
  scSale("001", "01", "SC", "2024-01-10");
  // The sale's own card payment, on the same card type as its change; its 55 must not appear in
  // the result.
  move("001", "01", "E", "002", 55.0);
  move("001", "01", "S", "002", 5.0);  // change on the credit card
  scSale("001", "02", "PR", "2024-01-10");
  move("001", "02", "S", "002", 6.0);  // another state
  scSale("001", "03", "SC", "2024-01-10");
  move("001", "03", "S", "001", 7.0);  // change in cash
  // Dated on the end date passed to the service, which shows that the end of the period is
  // included.
  scSale("001", "04", "SC", "2024-01-11");
  move("001", "04", "S", "003", 8.0);  // change on the debit card, the last day
  scSale("001", "05", "SC", "2024-01-12");
  move("001", "05", "S", "002", 9.0);  // after the period
  scSale("002", "06", "SC", "2024-01-10");
  move("002", "06", "S", "002", 10.0);  // another cash register

  // Of the six "S" movements only 5 and 8 remain: 6 is in PR, 7 is in cash, 9 is dated a day late
  // and 10 belongs to register 002.
  const ds::Dataset d = PacketOf(srv::getTrocoCartao("0001", "001", At("2024-01-10"), At("2024-01-11")));
  EXPECT_EQ(Rows(d, {"DTENTRVENDA", "CDADMINCART", "NRCUPOMFIS", "NRCONTCUPOMFISC", "VRMOVIVEND", "NRINSCRCONS",
                     "NRSEQVENDA", "CDCAIXA", "IDTIPOMOVIVE", "IDTIPORECE", "CDTIPORECE"}),
            (Lines{"2024-01-10 00:00:00|12345678000199|000101|000201|5|11122233301|01|001|S|1|002",
                   "2024-01-11 00:00:00|~|000104|000204|8|11122233304|04|001|S|2|003"}));
}

// The service joins two sources, orders still open and sales already made. The rows below check
// that an order found in both is listed once, and that each source applies the same limits of
// branch, period, description and requisition number.
TEST_P(Legal, RequisitionsOpenAndSoldEachListedOnce) {
  // An order has no date column filled here; the opening time of its VENDAREST row is what places
  // it in or out of the period.
  auto rest = [&](const std::string& filial, const std::string& nr, const std::string& at) {
    put("VENDAREST", {{"CDFILIAL", filial}, {"NRVENDAREST", nr}, {"NRMESA", "999"}, {"DTHRABERMESA", At(at)}});
  };
  // clang-format off
  auto order = [&](const std::string& filial, const std::string& nr, const std::string& comanda,
                   const std::string& ds, ds::Value req) {
    put("COMANDAVEN", {{"CDFILIAL", filial}, {"NRVENDAREST", nr}, {"NRCOMANDA", comanda}, {"DSCOMANDA", ds},
                       {"IDORGCMDVENDA", "DLV_TVL"}, {"IDSTCOMANDA", "A"}, {"NRREQEXTCMD", req}});
  };
  // clang-format on
  auto orderItem = [&](const std::string& filial, const std::string& nr, const std::string& comanda,
                       const std::string& item, double qt, double price, ds::Value cl, ds::Value des, ds::Value acr) {
    // clang-format off
    put("ITCOMANDAVEN", {{"CDFILIAL", filial}, {"NRVENDAREST", nr}, {"NRCOMANDA", comanda},
                         {"NRPRODCOMVEN", item}, {"CDPRODUTO", "P1"}, {"QTPRODCOMVEN", qt}, {"VRPRECCOMVEN", price},
                         {"VRPRECCLCOMVEN", cl}, {"VRDESCCOMVEN", des}, {"VRACRCOMVEN", acr}});
    // clang-format on
  };
  // Still an open order: 3 x 4.15 (12.45) less 0.45, and 1 x (2 + 0.5).
  rest("0001", "R1", "2024-01-10 20:00:00");
  // Listed with status R and a total built from its two items, 12 + 2.5 = 14.5; the requisitions
  // that became sales come out with status A.
  order("0001", "R1", "C1", "DLV_0001", "730000101");
  orderItem("0001", "R1", "C1", "001", 3, 4.15, nullptr, 0.45, nullptr);
  orderItem("0001", "R1", "C1", "002", 1, 2.0, 0.5, nullptr, nullptr);
  // An order that became a sale of the period: the sale alone.
  rest("0001", "R2", "2024-01-10 21:00:00");
  order("0001", "R2", "C2", "DLV_0002", "730000102");
  // The order's item comes to 2 x 5 = 10, while the sale's item below adds a surcharge of 0.3. The
  // expected 10.3 therefore proves that the amount is taken from the sale and that the two are not
  // added up.
  orderItem("0001", "R2", "C2", "001", 2, 5.0, nullptr, nullptr, nullptr);
  // clang-format off
  sale("001", "1", {{"DTENTRVENDA", At("2024-01-10")}, {"NRCOMANDAVND", "C2"}, {"DSCOMANDAVND", "DLV_0002"},
                    {"NRREQEXTVND", "730000102"}, {"IDORIGEMVENDA", "DLV_TVL"}});
  // clang-format on
  item("001", "1", "001", 2, 5.0, nullptr, nullptr, 0.3);
  // A sale with a requisition whose order number is not kept.
  sale("002", "1",
       {{"DTENTRVENDA", At("2024-01-11")},
        {"DSCOMANDAVND", "DLV_0009"},
        {"NRREQEXTVND", "730000109"},
        {"IDORIGEMVENDA", "DLV_TVL"}});
  // 1 x (9.99 + 0.01) less 1 gives 9. NRCOMANDAVND was left out of the sale, so PEDIDO comes back
  // as "~".
  item("002", "1", "001", 1, 9.99, 0.01, 1.0, nullptr);
  // Not requisitions of the period: a description that is not "DLV_", an
  // empty and a missing requisition number, another branch, a later day.
  rest("0001", "R3", "2024-01-10 20:30:00");
  // In a LIKE pattern a bare underscore matches any one character, so "DLVX0003" would slip
  // through a filter that does not take the underscore literally.
  order("0001", "R3", "C3", "DLVX0003", "730000103");
  order("0001", "R3", "C4", "DLV_0004", "");
  order("0001", "R3", "C5", "DLV_0005", nullptr);
  for (const char* c : {"C3", "C4", "C5"}) orderItem("0001", "R3", c, "001", 1, 1.0, nullptr, nullptr, nullptr);
  // The same R1 and C1 as the open order above, but in branch 0002. A join that left out the
  // branch would mix this item into the 14.5 of branch 0001.
  rest("0002", "R1", "2024-01-10 20:00:00");
  order("0002", "R1", "C1", "DLV_0001", "730000201");
  orderItem("0002", "R1", "C1", "001", 1, 1.0, nullptr, nullptr, nullptr);
  // One second into the day after the period, the tightest case on the far side of the end date.
  rest("0001", "R6", "2024-01-12 00:00:01");
  order("0001", "R6", "C6", "DLV_0006", "730000106");
  orderItem("0001", "R6", "C6", "001", 1, 1.0, nullptr, nullptr, nullptr);
  // The underscore check again, this time on a sale and not on an order.
  sale("001", "2", {{"DTENTRVENDA", At("2024-01-10")}, {"DSCOMANDAVND", "DLVX0010"}, {"NRREQEXTVND", "730000110"}});
  item("001", "2", "001", 1, 1.0, nullptr, nullptr, nullptr);

  const ds::Dataset d = PacketOf(srv::getReqExterna("0001", At("2024-01-10"), At("2024-01-11")));
  EXPECT_EQ(Rows(d, {"RE", "PEDIDO", "ORIGEM", "STATUS", "VRVENDA"}),
            (Lines{"730000101|C1|DLV_TVL|R|14.5", "730000102|C2|DLV_TVL|A|10.3", "730000109|~|DLV_TVL|A|9"}));
}

// The rows that must not count are priced at 100, so that one let in by mistake shows at once:
// 25.5 would become 125.5.
TEST_P(Legal, SalesPerBuyerOfTheMonth) {
  const std::string cpf = "11111111111", cnpj = "22222222000199";
  // The buyer is a ds::Value so that the same helper can store a number, an empty text or NULL.
  auto buyerSale = [&](const std::string& caixa, const std::string& seq, ds::Value buyer, const char* situ,
                       const std::string& day) {
    sale(caixa, seq, {{"NRINSCRCONS", buyer}, {"IDSITUVENDA", situ}, {"DTENTRVENDA", At(day)}});
  };
  // The first and the last day of January both hold a sale of this buyer, so a month cut short at
  // either end changes the total.
  buyerSale("001", "1", cpf, "O", "2024-01-01");
  // A NULL discount or surcharge has to count as zero; in plain SQL arithmetic it would turn the
  // whole amount into NULL.
  item("001", "1", "001", 2, 10.0, nullptr, nullptr, nullptr);  // no discount nor surcharge: 20
  buyerSale("001", "2", cpf, "O", "2024-01-31");
  // 1 x 5 less 0.5 plus 1 gives 5.5, which with the 20 of the first sale makes 25.5.
  item("001", "2", "001", 1, 5.0, nullptr, 0.5, 1.0);
  buyerSale("001", "3", cnpj, "O", "2024-01-15");
  item("001", "3", "001", 3, 1.0, nullptr, nullptr, nullptr);
  buyerSale("001", "4", cpf, "C", "2024-01-15");  // cancelled
  item("001", "4", "001", 1, 100.0, nullptr, nullptr, nullptr);
  buyerSale("001", "5", nullptr, "O", "2024-01-15");  // no buyer
  item("001", "5", "001", 1, 100.0, nullptr, nullptr, nullptr);
  // An empty buyer text must be left out just as NULL is; a filter on NULL alone would list it as
  // a third buyer on most engines.
  buyerSale("001", "6", "", "O", "2024-01-15");
  item("001", "6", "001", 1, 100.0, nullptr, nullptr, nullptr);
  buyerSale("001", "7", cpf, "O", "2024-02-01");  // next month
  item("001", "7", "001", 1, 100.0, nullptr, nullptr, nullptr);
  buyerSale("002", "8", cpf, "O", "2024-01-15");  // another cash register
  item("002", "8", "001", 1, 100.0, nullptr, nullptr, nullptr);

  // "T" asks for every buyer; any other text used here is the number of the one buyer wanted.
  EXPECT_EQ(Rows(PacketOf(srv::getVendaCPFCNPJ("0001", "001", "01/2024", "T")), {"NRINSCRCONS", "TOTAL"}),
            (Lines{cpf + "|25.5", cnpj + "|3"}));
  EXPECT_EQ(Rows(PacketOf(srv::getVendaCPFCNPJ("0001", "001", "01/2024", cnpj)), {"NRINSCRCONS", "TOTAL"}),
            (Lines{cnpj + "|3"}));
  EXPECT_TRUE(PacketOf(srv::getVendaCPFCNPJ("0001", "001", "03/2024", "T")).IsEmpty());
  // The buyers of the cash register, every month.
  EXPECT_EQ(Rows(PacketOf(srv::getCPFCNPJ("0001", "001")), {"NRINSCRCONS"}), (Lines{cpf, cnpj}));
}

// The lines are inserted out of order, with 10 first. Sorted as numbers they come out as 1, 2, 10,
// while sorting them as text would give 1, 10, 2.
TEST_P(Legal, StoredSintegraLinesInFileOrder) {
  auto line = [&](const char* loja, const char* caixa, int seq, const std::string& text) {
    put("ARQSSINTEGRA",
        {{"CDFILIAL", "0001"}, {"CDLOJA", loja}, {"CDCAIXA", caixa}, {"NRSEQSINTEGRA", seq}, {"DSARQSINTEGRA", text}});
  };
  line("01", "001", 10, "90...");
  line("01", "001", 2, "11...");
  line("01", "001", 1, "10...");
  line("02", "001", 3, "other shop");
  line("01", "002", 4, "other cash register");
  const ds::Dataset d = PacketOf(srv::Verifica_Sintegra("0001", "001", "01"));
  // The text is stored in DSARQSINTEGRA but is delivered under the name DSREGARQMAG.
  EXPECT_EQ(Rows(d, {"NRSEQSINTEGRA", "DSREGARQMAG"}), (Lines{"1|10...", "2|11...", "10|90..."}));
  EXPECT_EQ(d.FieldByName("NRSEQSINTEGRA").DataType(), ds::FieldType::Integer);
}

TEST_P(Legal, TaxBooksAndPrinterSerials) {
  put("LIVROMAGNETICO", {{"CDLIVROMAG", "01"}, {"NMLIVROMAG", "REGISTRO DE SAIDAS"}});
  EXPECT_EQ(Rows(PacketOf(srv::GetLivroMagnetico()), {"CDLIVROMAG", "NMLIVROMAG"}), (Lines{"01|REGISTRO DE SAIDAS"}));
  // Inserted ahead of BE0001 so that the expected order can only come from sorting by serial.
  put("IMPFISPERS", {{"CDFILIAL", "0001"}, {"NRSERIEIMPRPERS", "EP0002"}, {"NRECFIMPRPERS", "002"}});
  put("IMPFISPERS", {{"CDFILIAL", "0001"}, {"NRSERIEIMPRPERS", "BE0001"}, {"NRECFIMPRPERS", "001"}});
  put("IMPFISPERS", {{"CDFILIAL", "0002"}, {"NRSERIEIMPRPERS", "DR0003"}, {"NRECFIMPRPERS", "001"}});
  const ds::Dataset d = PacketOf(srv::getBuscaNrSerieEcf("0001"));
  EXPECT_EQ(Rows(d, {"NRSERIEIMPRPERS"}), (Lines{"BE0001", "EP0002"}));
  // The field list is compared whole: the service must not pass on other columns of the table,
  // such as NRECFIMPRPERS.
  EXPECT_EQ(FieldNames(d), (std::vector<std::string>{"NRSERIEIMPRPERS"}));
}

// Both checks answer true with 9 unsent documents and false with 10. The test steps over that
// limit in both directions for REDUCAOZ, to show that the count is taken again at each call.
TEST_P(Legal, XmlChecksCountTheUnsentDocumentsAnew) {
  // Row n is dated 45300 + n, a different day for each row, so that a single row can later be
  // picked by its date.
  auto redz = [&](int n, ds::Value sent) {
    // clang-format off
    put("REDUCAOZ", {{"CDFILIAL", "0001"}, {"CDCAIXA", "001"}, {"NRECFREDZ", "001"}, {"NRREDREDZ", std::to_string(n)},
                     {"DTREDUCAOZ", kal::TDateTime(45300.0 + n)}, {"IDENVIOXMLREDZ", sent}});
    // clang-format on
  };
  // Eight rows marked "N" and the NULL one below make 9 unsent; the "S" row is not counted.
  for (int n = 0; n < 8; ++n) redz(n, "N");
  redz(8, nullptr);  // never marked: unsent as well
  redz(20, "S");
  EXPECT_TRUE(srv::VerificaXMLREDZ());  // 9 unsent
  redz(9, nullptr);
  EXPECT_FALSE(srv::VerificaXMLREDZ());  // 10
  // std::get throws if the packet holds an error text, which fails the test here.
  const ds::Dataset lista = std::get<ds::Dataset>(srv::GetPendentesXMLRedz());
  EXPECT_EQ(lista.RecordCount(), 10);
  EXPECT_EQ(Rows(lista, {"NUMERO", "SITUACAO"})[0], "0|N");
  EXPECT_EQ(Rows(lista, {"NUMERO", "SITUACAO"})[9], "9|~");  // NULL
  // 45309 is 45300 + 9, so this marks only the row added last and brings the count back from 10 to
  // 9.
  store().exec("UPDATE REDUCAOZ SET IDENVIOXMLREDZ = 'S' WHERE DTREDUCAOZ = :D", {{"D", kal::TDateTime(45309.0)}});
  EXPECT_TRUE(srv::VerificaXMLREDZ());
  EXPECT_EQ(std::get<ds::Dataset>(srv::GetPendentesXMLRedz()).RecordCount(), 9);

  auto estq = [&](int n, ds::Value sent) {
    put("XMLESTOQUE", {{"CDFILIAL", "0001"}, {"NRSEQXMLESTQ", std::to_string(n)}, {"IDENVIOXMLESTQ", sent}});
  };
  // Four rows get "X" and four "N"; with the NULL row that follows, 9 are unsent.
  for (int n = 0; n < 8; ++n) estq(n, n % 2 ? "N" : "X");  // any value but "S" is unsent
  estq(8, nullptr);
  estq(9, "S");
  EXPECT_TRUE(srv::VerificaXMLESTQ());
  EXPECT_EQ(std::get<ds::Dataset>(srv::GetPendentesXMLEstq()).RecordCount(), 9);
  // The tenth unsent row, again with a value that is neither "N" nor "S".
  estq(10, "E");
  EXPECT_FALSE(srv::VerificaXMLESTQ());
}

// Every packet service of these datasets: its dataset, its error form, and
// a call that matches nothing.
struct ServiceCase {
  // Used both as the key into the catalogue and as the name expected in the error text, so it must
  // match the catalogue exactly.
  const char* dataset;
  srv::ErrorForm form;
  // Kept as a function so that the service runs inside the test's loop, after the test has
  // prepared the store.
  std::function<srv::Packet()> call;
  // A count always yields a row, so the check for an empty dataset does not fit it.
  bool count = false;  // a count: one row, 0
};

// One list serves both tests below, so a service added here is checked for its empty packet and
// for its error form alike. Its table must then also be among those dropped in the failure test.
std::vector<ServiceCase> serviceCases() {
  // The lambdas that use these dates capture them by value, because they are called after this
  // function has returned.
  const kal::TDateTime d1 = At("2024-01-10"), d2 = At("2024-01-11");
  using srv::ErrorForm;
  return {
      {"adqRecebimento", ErrorForm::A, [=] { return srv::GetImpRecebimento("0001", "001", d1, d2); }},
      {"adqMesasAbertas", ErrorForm::A, [] { return srv::GetMesasAbertas(); }},
      {"adqLivroMagnetico", ErrorForm::A, [] { return srv::GetLivroMagnetico(); }},
      {"adqProdTransf", ErrorForm::A, [] { return srv::GetProdTrans(); }},
      {"adqBuscaNrSerieEcf", ErrorForm::A, [] { return srv::getBuscaNrSerieEcf("0001"); }},
      {"adqTrocoCartao", ErrorForm::E, [=] { return srv::getTrocoCartao("0001", "001", d1, d2); }},
      {"adqReqExterna", ErrorForm::E, [=] { return srv::getReqExterna("0001", d1, d2); }},
      {"adqA2NFe", ErrorForm::E, [] { return srv::GetA2NFe("0001", "10/01/2024", "11/01/2024"); }},
      {"adqA2", ErrorForm::E, [] { return srv::GetA2("0001", "001", "10/01/2024", "11/01/2024"); }},
      {"adqA2NFCe", ErrorForm::E, [] { return srv::GetA2NFCe("0001", "001", "10/01/2024", "11/01/2024"); }},
      {"adqS2CLOSE", ErrorForm::E, [] { return srv::GetS2CLOSE("0001", "001", "10/01/2024", "11/01/2024"); }},
      {"adqS2CLOSE2", ErrorForm::E, [] { return srv::GetS2CLOSE2("0001", "10/01/2024", "11/01/2024"); }},
      {"adqS2OPEN", ErrorForm::E, [] { return srv::GetS2OPEN("0001", "10/01/2024", "11/01/2024"); }},
      {"adqS3", ErrorForm::E, [] { return srv::GetS3("0001", "10/01/2024", "11/01/2024"); }},
      {"adqS2CAN", ErrorForm::E, [] { return srv::GetS2CAN("0001", "001", "10/01/2024", "11/01/2024"); }},
      {"adqBuscaSintegra", ErrorForm::E, [] { return srv::Verifica_Sintegra("0001", "001", "01"); }},
      {"adqCOO", ErrorForm::E, [] { return srv::GetCOO("R1"); }},
      {"adqVendaCPFCNPJ", ErrorForm::A, [] { return srv::getVendaCPFCNPJ("0001", "001", "01/2024", "T"); }},
      {"adqCPFCNPJ", ErrorForm::A, [] { return srv::getCPFCNPJ("0001", "001"); }},
      {"adqPrimRedz", ErrorForm::A, [] { return srv::getPrimRedz("10/01/2024", "11/01/2024", "BE0001"); }, true},
      {"adqNfceJ1", ErrorForm::E, [] { return srv::GetNFCeJ1("0001", "10/01/2024", "11/01/2024"); }},
      {"adqNfceJ2", ErrorForm::E, [] { return srv::GetNFCeJ2("0001", "10/01/2024", "11/01/2024"); }},
      {"adqPendentesXMLRedz", ErrorForm::A, [] { return srv::GetPendentesXMLRedz(); }},
      {"adqPendentesXMLEstq", ErrorForm::A, [] { return srv::GetPendentesXMLEstq(); }},
  };
}

// The store is new and no rows are put, so each service runs against the bare schema.
TEST_P(Legal, NothingMatchingGivesAnEmptyPacketWithEveryDeclaredColumn) {
  for (const auto& c : serviceCases()) {
    // Adds the dataset's name to every failure in this turn of the loop; without it, the message
    // would not say which service failed.
    SCOPED_TRACE(c.dataset);
    const srv::Packet p = c.call();
    ASSERT_TRUE(std::holds_alternative<ds::Dataset>(p)) << std::get<kal::ErrorText>(p).text;
    const ds::Dataset& d = std::get<ds::Dataset>(p);
    if (c.count) EXPECT_EQ(Rows(d, {"REGISTRO"}), (std::vector<std::string>{"0"}));
    else EXPECT_TRUE(d.IsEmpty());
    // The columns must be there, with their declared types, even without rows. This matters on
    // SQLite, where types belong to values more than to columns, so that an empty result says
    // little about them.
    for (const auto& col : srv::sql::TheCatalogue().at(c.dataset).columns) {
      const ds::Field* f = d.FindField(col.name);
      // Fatal on purpose, since the next line dereferences the pointer.
      ASSERT_NE(f, nullptr) << col.name;
      EXPECT_EQ(f->DataType(), col.type) << col.name;
    }
  }
}

// Dropping the tables makes the statement of each service fail in the engine itself, so the error
// takes the same path as a real one.
TEST_P(Legal, AFailingServiceReturnsTheErrorTextOfItsForm) {
  for (const char* t : {"MOVCAIXA", "COMANDAVEN", "LIVROMAGNETICO", "IMPFISPERS", "VENDA", "NOTAFISCAL", "REGISTROMESA",
                        "ARQSSINTEGRA", "DOCNFISCECF", "REDUCAOZ", "XMLESTOQUE"})
    store().exec(std::string("DROP TABLE ") + t);
  for (const auto& c : serviceCases()) {
    SCOPED_TRACE(c.dataset);
    const srv::Packet p = c.call();
    ASSERT_TRUE(std::holds_alternative<kal::ErrorText>(p));
    const std::string text = std::get<kal::ErrorText>(p).text;
    // A: ADOExceptionMessage, naming the dataset and the database; E: the
    // statement error's own message.
    const std::string prefix = c.form == srv::ErrorForm::A ? std::string("Database error in ") + c.dataset + " ("
                                                           : std::string(c.dataset) + ": ";
    // rfind with position 0 tests only the start of the text. The rest comes from the engine and
    // differs among the four: adqS3 must begin with "adqS3: ", adqCPFCNPJ with "Database error in
    // adqCPFCNPJ (".
    EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
  }
  // This check returns a bool and has no packet to carry an error text, so the failure reaches the
  // caller as an exception.
  EXPECT_THROW(srv::VerificaXMLREDZ(), std::exception);  // raises
}

// Runs each test once per engine; the PostgreSQL ones are skipped in SetUp when no server is
// given.
INSTANTIATE_TEST_SUITE_P(Engines, Legal, ::testing::ValuesIn(srvtest::kEngines), srvtest::EngineParamName);

}  // namespace
