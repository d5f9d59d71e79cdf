// The EFD file from a small store on every engine: the loader's statements
// and what it makes of the rows, one golden line per register.
#include <gtest/gtest.h>

#include <algorithm>

#include "kal/settings.h"
#include "leitor.h"
#include "tests/srv/store_fixture.h"
#include "tools/efd/efd.h"

namespace {

using srvtest::At;

// Joined from the parts of the 44-digit access key: state, year and month, CNPJ, model, series,
// number, emission type, numeric code and check digit. Model 65, series 001 and number 000000007
// have to agree with the 65, 1 and 7 of the golden C100.
const std::string kChaveNfce =
    std::string("42") + "2503" + "11222333000181" + "65" + "001" + "000000007" + "1" + "00000001" + "5";
// Model 55, number 5. The February note below carries this same key, so the key alone can't tell
// the two notes apart; their dates and numbers do.
const std::string kChaveNfe =
    std::string("42") + "2503" + "11222333000181" + "55" + "001" + "000000005" + "1" + "00000002" + "3";

// Seeds one branch with a March 2025 whose amounts add up across registers: a fiscal printer's
// day, a model 65 sale, a model 55 note and a stock position. Changing an amount here usually
// means changing several golden lines, E110 among them.
class EfdStore : public srvtest::StoreTest {
 protected:
  // Builds the statement from the row's own keys, so a column that a row leaves out is not written
  // at all. Table and column names go into the SQL as text and only the values are bound, so the
  // names must be literals of this test.
  void insert(const std::string& table, const srv::Bindings& row) {
    std::string cols, vals;
    for (const auto& [c, v] : row) {
      cols += (cols.empty() ? "" : ", ") + c;
      // Columns and placeholders grow in the same pass and so keep the same order: keys A and B
      // give "A, B" and ":A, :B".
      vals += (vals.empty() ? ":" : ", :") + c;
    }
    store().exec("INSERT INTO " + table + " (" + cols + ") VALUES (" + vals + ")", row);
  }

  void SetUp() override {
    srvtest::StoreTest::SetUp();
    // A skip or a fatal failure in the base SetUp returns only from that function, not from this
    // one. Without this check the inserts would still run after it.
    if (IsSkipped() || HasFatalFailure()) return;
    // clang-format off
    insert("EMPRESA", {{"CDEMPRESA", "1"}, {"NMRAZSOCEMPR", "LOJA TESTE LTDA"}, {"NRINSJUREMPR", "11222333000181"},
                       {"NRINSCESTA", "255.123.456"}, {"DSENDEEMPR", "RUA A"}, {"NRLOGRADEMPR", "1"},
                       {"NMBAIREMPR", "CENTRO"}, {"NRCEPEMPR", "88010-000"}, {"CDMUNICIPIO", "4205407"},
                       {"NRTELEFOEMPR", "(48) 3322-4455"}});
    // clang-format on
    insert("FILIAL", {{"CDFILIAL", "0001"},
                      {"NMFILIAL", "LOJA CENTRO"},
                      {"CDEMPRESA", "1"},
                      {"NRINSJURFILI", "11.222.333/0001-81"},
                      {"SGESTADO", "SC"}});
    // Book 20 states both profile B and the inventory; book 21 below leaves both columns out,
    // which is what the tests of the defaults and of the settings depend on.
    insert("LIVROMAGNETICO", {{"CDLIVROMAG", "20"}, {"NMLIVROMAG", "SPED"}, {"IDPERFIL", "B"}, {"IDINVENTARIO", "S"}});
    insert("LIVROMAGNETICO", {{"CDLIVROMAG", "21"}, {"NMLIVROMAG", "SPED A"}});
    insert("IMPOSTO", {{"CDIMPOSTO", "01"}, {"NMIMPOSTO", "ICMS"}, {"SGIMPOSTO", "ICMS"}, {"IDTRATIMPO", "T"}});
    // The codes are stored with their dots and must come out as digits: 0901.21.00 becomes
    // 09012100 in the 0200, with 09 also in a field of its own, and 17.099.00 becomes 1709900.
    insert("PRODUTO", {{"CDPRODUTO", "P1"},
                       {"NMPRODUTO", "CAFE"},
                       {"SGUNIDADE", "UN"},
                       {"CDCLASFISC", "0901.21.00"},
                       {"CDCEST", "17.099.00"}});
    // Has neither CDCLASFISC nor CDCEST, so the golden 0200 of P2 shows those fields empty.
    insert("PRODUTO", {{"CDPRODUTO", "P2"}, {"NMPRODUTO", "BOLO"}, {"SGUNIDADE", "KG"}});
    insert("ALIQIMPFIS", {{"CDFILIAL", "0001"},
                          {"CDPRODUTO", "P1"},
                          {"CDIMPOSTO", "01"},
                          {"IDTPIMPOSFIS", "T"},
                          {"VRPEALIMPFIS", 17.0}});
    // Type F with a rate of 17.0: the 0200 still shows 17,00, while the sale of P2 is expected
    // under 060 and 5405 with rate 0,00 and no tax.
    insert("ALIQIMPFIS", {{"CDFILIAL", "0001"},
                          {"CDPRODUTO", "P2"},
                          {"CDIMPOSTO", "01"},
                          {"IDTPIMPOSFIS", "F"},
                          {"VRPEALIMPFIS", 17.0}});
    // Shared by the reduction Z, its tax row and the coupon, so that all three fall on the same
    // day. The gross 35.00 of the reduction is 20.00 taxed, 10.00 in VRSTRIBREDZ and 5.00
    // cancelled, the three C420 of the golden list.
    const kal::TDateTime dia = At("2025-03-10 00:00:00");
    // clang-format off
    insert("REDUCAOZ", {{"CDFILIAL", "0001"}, {"CDCAIXA", "001"}, {"NRECFREDZ", "001"}, {"DTREDUCAOZ", dia},
                        {"NRSERIEREDZ", "SERIE1"}, {"DSMODMARCAECF", "MARCA MOD"}, {"NRREDREDZ", "0042"},
                        {"NRULTCFREDZ", "000100"}, {"NRREINIREDZ", "001"}, {"VRVENBRUREDZ", 35.0},
                        {"VRGRANTOTREDZ", 1000.0}, {"VRSTRIBREDZ", 10.0}, {"VRTOTCANREDZ", 5.0}});
    // Index 01 and rate 17.0 give the totalizer 01T1700. Its base of 20.00 equals the coupon's 2 x
    // 10.00 of P1, and 17% of it is 3.40.
    insert("IMPOSTOREDZ", {{"CDFILIAL", "0001"}, {"CDCAIXA", "001"}, {"NRECFREDZ", "001"}, {"DTREDUCAOZ", dia},
                           {"CDIMPOSTO", "01"}, {"NRSEQALIQIMPRZ", "01"}, {"VRALIQIMPRZ", 17.0},
                           {"VRBCALCIMPRZ", 20.0}, {"VRIMPOSTORZ", 3.4}});
    insert("VENDA", {{"CDFILIAL", "0001"}, {"CDCAIXA", "001"}, {"NRSEQVENDA", "00000001"}, {"DTENTRVENDA", dia},
                     {"IDSITUVENDA", "O"}, {"NRSERIEIMPVND", "SERIE1"}, {"NRCUPOMFIS", "000099"},
                     {"NRINSCRCONS", "123.456.789-09"}, {"IDTPEMISVEND", "E"}});
    insert("ITEMVENDA", {{"CDFILIAL", "0001"}, {"CDCAIXA", "001"}, {"NRSEQVENDA", "00000001"}, {"NRSEQUITVEND", "001"},
                         {"CDPRODUTO", "P1"}, {"QTPRODVEND", 2.0}, {"VRUNITVEND", 10.0}, {"CDORDALIQIMPR", "01"},
                         {"VRALIQIMPR", 17.0}});
    // 0.5 x 20.00 = 10.00, the same amount as VRSTRIBREDZ; with FF as its index the item is
    // expected under the totalizer F1.
    insert("ITEMVENDA", {{"CDFILIAL", "0001"}, {"CDCAIXA", "001"}, {"NRSEQVENDA", "00000001"}, {"NRSEQUITVEND", "002"},
                         {"CDPRODUTO", "P2"}, {"QTPRODVEND", 0.5}, {"VRUNITVEND", 20.0}, {"CDORDALIQIMPR", "FF"},
                         {"VRALIQIMPR", 0.0}});
    // clang-format on
    // A coupon of a day without its reduction Z, and a sale with a manual document.
    // clang-format off
    insert("VENDA", {{"CDFILIAL", "0001"}, {"CDCAIXA", "001"}, {"NRSEQVENDA", "00000003"},
                     {"DTENTRVENDA", At("2025-03-31 00:00:00")}, {"IDSITUVENDA", "O"}, {"NRSERIEIMPVND", "SERIE1"},
                     {"NRCUPOMFIS", "000101"}, {"IDTPEMISVEND", "E"}});
    // If this item were counted, it would add 10.00 x 17% = 1.70 to the debits; the golden E110
    // stays at 10,03 without it.
    insert("ITEMVENDA", {{"CDFILIAL", "0001"}, {"CDCAIXA", "001"}, {"NRSEQVENDA", "00000003"}, {"NRSEQUITVEND", "001"},
                         {"CDPRODUTO", "P1"}, {"QTPRODVEND", 1.0}, {"VRUNITVEND", 10.0}, {"CDORDALIQIMPR", "01"},
                         {"VRALIQIMPR", 17.0}});
    insert("VENDA", {{"CDFILIAL", "0001"}, {"CDCAIXA", "002"}, {"NRSEQVENDA", "00000002"},
                     {"DTENTRVENDA", At("2025-03-11 00:00:00")}, {"IDSITUVENDA", "O"}, {"IDTPEMISVEND", "N"},
                     {"NRACESSONFCE", kChaveNfce}, {"NRNOTAFISCALCE", "000000007"},
                     {"DTEMISSAONFCE", At("2025-03-11 12:00:00")}});
    // 1 x 10.00 less the discount of 1.00 leaves 9.00, the base in the tax row below, and 17% of
    // that is 1.53. The C100 shows all three: goods 10,00, discount 1,00, total 9,00.
    insert("ITEMVENDA", {{"CDFILIAL", "0001"}, {"CDCAIXA", "002"}, {"NRSEQVENDA", "00000002"}, {"NRSEQUITVEND", "001"},
                         {"CDPRODUTO", "P1"}, {"QTPRODVEND", 1.0}, {"VRUNITVEND", 10.0}, {"VRDESITVEND", 1.0}});
    insert("ITVENDAIMPOS", {{"CDFILIAL", "0001"}, {"CDCAIXA", "002"}, {"NRSEQVENDA", "00000002"},
                            {"NRSEQUITVEND", "001"}, {"CDIMPOSTO", "01"}, {"IDTPIMPOSFIS", "T"}, {"VRPEALPRODIT", 17.0},
                            {"VRBASEPRODIT", 9.0}, {"VRIMPOSPRODIT", 1.53}});
    // clang-format on
    insert("CLIENTE", {{"CDCLIENTE", "C1"}, {"NMRAZSOCCLIE", "CLIENTE UM"}, {"NRINSJURCLIE", "123.456.789-09"}});
    insert("SERIENF", {{"CDEMPRESA", "1"}, {"CDSERIE", "1"}, {"CDSERIENFE", "1"}, {"CDMODELONF", "55"}});
    // clang-format off
    insert("NOTAFISCAL", {{"CDEMPRESA", "1"}, {"CDSERIE", "1"}, {"NRNOTAFISC", "000000005"}, {"CDFILIAL", "0001"},
                          {"DTEMISSAO", At("2025-03-12 10:00:00")}, {"IDENTRSAIDOP", "S"}, {"IDSTATUS", "A"},
                          {"CDCLIENTE", "C1"}, {"NRACESSONFE", kChaveNfe}});
    // 3 x 10.00 = 30.00, taxed below at 17% for 5.10. The dot of 5.102 must be gone in the C190.
    insert("ITEMPRODUTO", {{"CDEMPRESA", "1"}, {"CDSERIE", "1"}, {"NRNOTAFISC", "000000005"}, {"NRSEQITPROD", "0001"},
                           {"CDPRODUTO", "P1"}, {"QTITEMPROD", 3.0}, {"VRUNITITEM", 10.0}, {"CDFISOPENTF", "5.102"}});
    insert("ITEMPROIMPOS", {{"CDEMPRESA", "1"}, {"CDSERIE", "1"}, {"NRNOTAFISC", "000000005"}, {"NRSEQITPROD", "0001"},
                            {"CDIMPOSTO", "01"}, {"CDSITUTRIBITNFE", "000"}, {"VRALIQITEM", 17.0},
                            {"VRBASEITEM", 30.0}, {"VRIMPOSITEM", 5.1}});
    // clang-format on
    // A note of another month stays out.
    // clang-format off
    insert("NOTAFISCAL", {{"CDEMPRESA", "1"}, {"CDSERIE", "1"}, {"NRNOTAFISC", "000000004"}, {"CDFILIAL", "0001"},
                          {"DTEMISSAO", At("2025-02-28 23:00:00")}, {"IDENTRSAIDOP", "S"}, {"IDSTATUS", "A"},
                          {"CDCLIENTE", "C1"}, {"NRACESSONFE", kChaveNfe}});
    // P2 has a negative balance and must stay out of the inventory: H005 totals 25,00, where
    // adding its -20.00 would give 5,00.
    for (const auto& [p, q, v] : {std::tuple{"P1", 5.0, 25.0}, std::tuple{"P2", -1.0, -20.0}})
      insert("POSESTATU", {{"CDFILIAL", "0001"}, {"CDPRODUTO", p}, {"CDALMOXARIFE", "01"}, {"CDLOCALESTOQ", "01"},
                           {"NRLOTEESTQ", "1"}, {"NRSUBLOTE", "1"}, {"QTTOTALESTOQ", q}, {"VRTOTALESTOQ", v}});
    // clang-format on
  }

  // Takes the settings by value, so a test can pass its own and the accountant's data is added to
  // a copy. The CPF is punctuated on purpose, as the 0100 must hold digits only.
  std::vector<std::string> gera(const std::string& livro, kal::Settings s = {}) {
    s.set("Sped.ContabilistaNome", "ANA CONTADORA");
    s.set("Sped.ContabilistaCpf", "529.982.247-25");
    // The fields of the request go by position. Just the book varies between the tests; the period
    // is the whole of March 2025.
    return efd::GeraEfd(store().conn(),
                        efd::PedidoDosCampos({"SPED", "1", "01/03/2025", "31/03/2025", "", livro, "0001", "001", "01"}),
                        s);
  }
};

// Compares whole lines, so a missing or extra empty field at the end fails too.
bool tem(const std::vector<std::string>& linhas, const std::string& l) {
  return std::find(linhas.begin(), linhas.end(), l) != linhas.end();
}

TEST_P(EfdStore, OneGoldenLinePerRegisterFromTheStore) {
  const auto linhas = gera("20");
  const auto l = efdtest::Le(linhas);
  // Stops here if the independent reader finds an error, since missing golden lines would say
  // little about a file whose structure is already wrong.
  ASSERT_TRUE(l.ok()) << efdtest::Erros(l);
  // The E110 ties the sources together: 1,53 of the model 65 sale, 5,10 of the note and 3,40 of
  // the reduction Z make 10,03.
  const std::string golden[] = {
      "|0000|019|0|01032025|31032025|LOJA TESTE LTDA|11222333000181||SC|255123456|4205407|||B|1|",
      "|0005|LOJA CENTRO|88010000|RUA A|1||CENTRO|4833224455|||",
      "|0100|ANA CONTADORA|52998224725||||||||||||",
      "|0150|C1|CLIENTE UM|01058||12345678909||||||||",
      "|0190|KG|QUILOGRAMA|",
      "|0190|UN|UNIDADE|",
      "|0200|P1|CAFE|||UN|00|09012100||09||17,00|1709900|",
      "|0200|P2|BOLO|||KG|00|||||17,00||",
      "|C100|1|0|C1|55|00|1|5|" + kChaveNfe +
          "|12032025|12032025|30,00|0|0,00|0,00|30,00|9|0,00|0,00|0,00|30,00|5,10|0,00|0,00|0,00|0,00|0,00|0,00|0,00|",
      "|C190|000|5102|17,00|30,00|30,00|5,10|0,00|0,00|0,00|0,00||",
      "|C100|1|0||65|00|1|7|" + kChaveNfce +
          "|11032025|11032025|9,00|0|1,00|0,00|10,00|9|0,00|0,00|0,00|9,00|1,53||||||||",
      "|C190|000|5102|17,00|9,00|9,00|1,53|0,00|0,00|0,00|0,00||",
      "|C400|2D|MARCA MOD|SERIE1|001|",
      "|C405|10032025|1|42|100|1000,00|35,00|",
      "|C420|01T1700|20,00|01||",
      "|C425|P1|2,000|UN|20,00|||",
      "|C420|F1|10,00|||",
      "|C425|P2|0,500|KG|10,00|||",
      "|C420|Can-T|5,00|||",
      "|C490|000|5102|17,00|20,00|20,00|3,40||",
      "|C490|060|5405|0,00|10,00|0,00|0,00||",
      "|E110|10,03|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|10,03|0,00|10,03|0,00|0,00|",
      "|H005|31032025|25,00|01|",
      "|H010|P1|UN|5,000|5,000000|25,00|0||||0,00|",
  };
  // Looks for each line anywhere in the file and goes on after a miss, so one run reports every
  // line that is absent.
  for (const auto& g : golden) EXPECT_TRUE(tem(linhas, g)) << g;
  // The C425 follow their totalizer.
  const auto at = [&](const std::string& s) { return std::find(linhas.begin(), linhas.end(), s) - linhas.begin(); };
  // A line that is not found gives the index linhas.size(), so the comparison also fails when both
  // are missing.
  EXPECT_EQ(at("|C425|P1|2,000|UN|20,00|||"), at("|C420|01T1700|20,00|01||") + 1);
  EXPECT_EQ(l.porTipo.at("C100"), 2);  // February's note stays out
}

TEST_P(EfdStore, ProfileAFromABookWithoutProfile) {
  const auto linhas = gera("21");
  const auto l = efdtest::Le(linhas);
  ASSERT_TRUE(l.ok()) << efdtest::Erros(l);
  EXPECT_EQ(l.registros.front().campo(14), "A");
  // The coupon itself is listed under profile A: 20,00 of P1 plus 10,00 of P2 make 30,00, and
  // number 000099 is written as 99.
  EXPECT_TRUE(tem(linhas, "|C460|2D|00|99|10032025|30,00|||12345678909||"));
  EXPECT_TRUE(tem(linhas, "|C470|P1|2,000|0,000|UN|20,00|000|5102|17,00|||"));
  EXPECT_TRUE(tem(linhas, "|C470|P2|0,500|0,000|KG|10,00|060|5405|0,00|||"));
  // Indicator 1 marks a block H without data, as book 21 asks for no inventory. The count comes
  // first so that a missing H001 compares as empty and fails, instead of throwing from at(0).
  EXPECT_EQ(l.porTipo.count("H001") ? l.todos("H001").at(0)->campo(2) : "", "1");
  // The coupon of the 31st has no reduction Z in the store, so no C405 to go under.
  EXPECT_EQ(l.porTipo.at("C460"), 1);
}

// A book that names no profile nor inventory takes the settings'.
TEST_P(EfdStore, TheSettingsStandInForWhatTheBookLeavesOpen) {
  kal::Settings s;
  // In lower case on purpose: the 0000 must show B.
  s.set("Sped.Perfil", "b");
  s.set("Sped.Inventario", "S");
  s.set("Sped.CodReceita", "10005");
  // March's tax falls due in April, which has 30 days, so 31 has to become 30042025.
  s.set("Sped.DiaVencimento", "31");
  const auto linhas = gera("21", s);
  const auto l = efdtest::Le(linhas);
  ASSERT_TRUE(l.ok()) << efdtest::Erros(l);
  EXPECT_EQ(l.registros.front().campo(14), "B");
  EXPECT_TRUE(tem(linhas, "|H010|P1|UN|5,000|5,000000|25,00|0||||0,00|"));
  // Due on the last day of April when the day asked for does not exist there.
  EXPECT_TRUE(tem(linhas, "|E116|000|10,03|30042025|10005|||||032025|"));
}

// Runs each test above once for every engine in kEngines, so the golden lines must hold whatever
// the engine returns for dates, numbers and empty columns.
INSTANTIATE_TEST_SUITE_P(Engines, EfdStore, ::testing::ValuesIn(srvtest::kEngines), srvtest::EngineParamName);

}  // namespace
