// Product details, tax rows, recipes, the branch's stock list and the
// company data, on every engine.
#include <gtest/gtest.h>

#include <algorithm>

#include "Srv_kal00700/services_produtos.h"
#include "store_fixture.h"

namespace {

using srvtest::At;
using Lines = std::vector<std::string>;

// Fills a small product tree and reads it through the product services and named queries. Tests
// that need a failing statement drop a table, and do so as their last step because nothing can
// read that table afterwards.
class Products : public srvtest::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    if (IsSkipped()) return;
    // Product 10 is the only one with origin "P", made in the store; 11 to 13 have origin "C" and
    // serve as its parts. The level, 3 against 2 for the node, is what the stock list selects by.
    product("10", "1.1.10", "CAFE", "P", 3);
    product("11", "1.1.11", "ACUCAR", "C", 3);
    product("12", "1.1.12", "LEITE", "C", 3);
    product("13", "1.1.13", "COPO", "C", 3);
    product("1", "1.1", "BEBIDAS", "", 2);  // a node of the tree
  }
  // The bar code is built as "789" plus the product code, so product 10 gets 78910, the value the
  // stock test expects back. An empty origin is stored as null.
  void product(const char* code, const char* tree, const char* name, const char* origin, int level) {
    // clang-format off
    store().exec(
        "INSERT INTO PRODUTO (CDPRODUTO, CDARVPROD, CDNVPRODUTO, NMPRODUTO, SGUNIDADE, CDBARPRODUTO, CDCEST, "
        "CDCLASFISC, IDORIGPRODPR) VALUES (:C, :T, :L, :N, 'UN', :B, '03.002.00', '0901.21.00', :O)",
        {{"C", code}, {"T", tree}, {"L", level}, {"N", name}, {"B", std::string("789") + code},
         {"O", *origin ? ds::Value(origin) : ds::Value(nullptr)}});
    // clang-format on
  }
  // One text per row of the named columns, "|" between, floats with two decimals.
  static Lines rows(ds::Dataset d, const Lines& cols) {
    Lines out;
    // The dataset is taken by value because walking it moves its cursor, and callers pass const
    // datasets and temporaries.
    for (d.First(); !d.Eof(); d.Next()) {
      std::string l;
      for (std::size_t i = 0; i < cols.size(); ++i) {
        const auto& f = d.FieldByName(cols[i]);
        std::string v = f.AsString();
        // The null test comes before the float test, so an empty amount reads "-" and cannot be
        // mistaken for 0.00.
        if (f.IsNull()) v = "-";
        else if (ds::IsFloatType(f.DataType())) {
          char b[32];
          // Two decimals are enough for money but hide the third one: 0.015 prints as 0.01.
          std::snprintf(b, sizeof b, "%.2f", f.AsFloat());
          v = b;
        }
        l += (i ? "|" : "") + v;
      }
      out.push_back(l);
    }
    return out;
  }
};

TEST_P(Products, DetailsOfAProduct) {
  // Starting from "x" shows that the service writes each parameter; an untouched one would still
  // read "x".
  std::string arv = "x", nome = "x", cest = "x", ncm = "x";
  srv::getDadosProduto("10", arv, nome, cest, ncm);
  EXPECT_EQ(arv + "|" + nome + "|" + cest + "|" + ncm, "1.1.10|CAFE|03.002.00|0901.21.00");
  srv::getDadosProduto("99", arv, nome, cest, ncm);
  // An unknown product is not an error: it empties the four texts, including those left from
  // product 10.
  EXPECT_EQ(arv + nome + cest + ncm, "");
  // It raises, and leaves the out-parameters as they were.
  store().exec("DROP TABLE PRODUTO");
  arv = "antes";
  EXPECT_THROW(srv::getDadosProduto("10", arv, nome, cest, ncm), srv::StatementError);
  EXPECT_EQ(arv, "antes");
}

// The query lists a product's rates in one branch, and getImpostoProduto takes the first of them.
// A tax without a row in IMPOSTO keeps its rate and only loses the columns that come from there.
TEST_P(Products, TaxOfAProductInTheBranch) {
  store().exec("INSERT INTO IMPOSTO (CDIMPOSTO, NMIMPOSTO, CDINTIMPOSTO, IDTRATIMPO) VALUES ('01', 'ICMS', 'I1', 'T')");
  auto rate = [&](const char* branch, const char* product, const char* tax, const char* kind, double value) {
    store().exec(
        "INSERT INTO ALIQIMPFIS (CDFILIAL, CDPRODUTO, CDIMPOSTO, IDTPIMPOSFIS, VRPEALIMPFIS) "
        "VALUES (:F, :P, :I, :T, :V)",
        {{"F", branch}, {"P", product}, {"I", tax}, {"T", kind}, {"V", value}});
  };
  // Written out of order: the first row is the lowest tax code.
  rate("0001", "10", "09", "I", 0);
  rate("0001", "10", "01", "T", 18);
  rate("0002", "10", "01", "F", 7);
  rate("0001", "11", "05", "N", 0);  // a tax missing from IMPOSTO

  const ds::Dataset d = srv::OpenDataset("adqAliqImpFis", {{"P_CDFILIAL", "0001"}, {"P_CDPRODUTO", "10"}});
  EXPECT_EQ(rows(d, {"CDIMPOSTO", "IDTPIMPOSFIS", "VRPEALIMPFIS", "CDINTIMPOSTO", "IDTRATIMPO"}),
            (Lines{"01|T|18.00|I1|T", "09|I|0.00|-|-"}));

  // expected is the tax code, the kind and the rate joined by "|", the rate with two decimals.
  struct Case {
    const char* branch;
    const char* product;
    const char* expected;
  };
  // In order: two taxes, of which the lowest code wins; the same product in another branch; a tax
  // unknown to IMPOSTO; and a product without any rate, which gives empty texts and 0.
  for (const Case& c : {Case{"0001", "10", "01|T|18.00"}, Case{"0002", "10", "01|F|7.00"},
                        Case{"0001", "11", "05|N|0.00"}, Case{"0001", "12", "||0.00"}}) {
    std::string imposto = "x", tipo = "x";
    // No rate stored here is negative, so -1 would reveal a call that leaves the rate unset when
    // there is none.
    double aliquota = -1;
    srv::getImpostoProduto(c.branch, c.product, imposto, tipo, aliquota);
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", aliquota);
    EXPECT_EQ(imposto + "|" + tipo + "|" + b, c.expected) << c.branch << "/" << c.product;
  }
  store().exec("DROP TABLE ALIQIMPFIS");
  std::string imposto = "antes", tipo = "antes";
  double aliquota = -1;
  EXPECT_THROW(srv::getImpostoProduto("0001", "10", imposto, tipo, aliquota), srv::StatementError);
  EXPECT_EQ(imposto, "antes");
  EXPECT_EQ(aliquota, -1);
}

// A product may have a recipe of its branch in ROTFABLOCAL and a standard one in ROTFABRICA. Each
// has its own query, and both give parts only for a product of origin "P".
TEST_P(Products, RecipesOfAProductMadeInTheStore) {
  auto local = [&](const char* branch, const char* product, const char* part, double qt) {
    store().exec("INSERT INTO ROTFABLOCAL (CDFILIAL, CDPRODUTO, CDSUBPRODLOC, QTSUBPRODLOC) VALUES (:F, :P, :S, :Q)",
                 {{"F", branch}, {"P", product}, {"S", part}, {"Q", qt}});
  };
  auto standard = [&](const char* product, const char* part, double qt) {
    store().exec("INSERT INTO ROTFABRICA (CDPRODUTO, CDSUBPRODUTO, QTSUBPRODROT) VALUES (:P, :S, :Q)",
                 {{"P", product}, {"S", part}, {"Q", qt}});
  };
  // Part 12 is written before part 11, while the expected lines run by product code.
  local("0001", "10", "12", 0.2);
  local("0001", "10", "11", 0.015);
  local("0002", "10", "13", 1);  // another branch's recipe
  standard("10", "11", 0.01);
  local("0001", "11", "13", 1);  // origin "C": no composition
  standard("11", "13", 1);

  // CDPRODUTO, the name and the unit are those of the part, not of the product being made: the
  // first line is 11|ACUCAR.
  EXPECT_EQ(rows(srv::OpenDataset("adqComposicaoLocal", {{"P_CDFILIAL", "0001"}, {"P_CDPRODUTO", "10"}}),
                 {"CDPRODUTO", "NMPRODUTO", "SGUNIDADE", "CDSUBPRODLOC", "QTSUBPRODLOC"}),
            (Lines{"11|ACUCAR|UN|11|0.01", "12|LEITE|UN|12|0.20"}));
  EXPECT_EQ(rows(srv::OpenDataset("adqComposicaoPadrao", {{"P_CDPRODUTO", "10"}}),
                 {"CDPRODUTO", "NMPRODUTO", "SGUNIDADE", "CDSUBPRODUTO", "QTSUBPRODROT"}),
            (Lines{"11|ACUCAR|UN|11|0.01"}));
  // Product 11 has a row in each recipe table, so only its origin "C" can make these results
  // empty.
  EXPECT_TRUE(srv::OpenDataset("adqComposicaoLocal", {{"P_CDFILIAL", "0001"}, {"P_CDPRODUTO", "11"}}).IsEmpty());
  EXPECT_TRUE(srv::OpenDataset("adqComposicaoPadrao", {{"P_CDPRODUTO", "11"}}).IsEmpty());
  // The quantity keeps its third decimal.
  const ds::Dataset d = srv::OpenDataset("adqComposicaoLocal", {{"P_CDFILIAL", "0001"}, {"P_CDPRODUTO", "10"}});
  EXPECT_DOUBLE_EQ(d.FieldByName("QTSUBPRODLOC").AsFloat(), 0.015);
}

// The list starts from the products and not from the stock rows, so one without stock still gets a
// line. The total per product starts from the stock rows and gives no line then.
TEST_P(Products, StockListOfTheBranch) {
  // The quantity is a ds::Value so that a null can be stored. Location and lot are fixed, so two
  // rows of one product in a branch must differ in the stock place.
  auto stock = [&](const char* branch, const char* product, const char* place, ds::Value qt) {
    store().exec(
        "INSERT INTO POSESTATU (CDFILIAL, CDPRODUTO, CDALMOXARIFE, CDLOCALESTOQ, NRLOTEESTQ, NRSUBLOTE, "
        "QTTOTALESTOQ, DTULTMOVIMEN) VALUES (:F, :P, :A, '1', '1', '1', :Q, :D)",
        {{"F", branch}, {"P", product}, {"A", place}, {"Q", qt}, {"D", At("2024-01-10 10:00:00")}});
  };
  stock("0001", "10", "1", 4.5);
  stock("0001", "10", "2", 1.25);  // two stock places
  // A row with a null quantity must be listed as 0.00, not as "-".
  stock("0001", "11", "1", nullptr);
  stock("0002", "12", "1", 9);  // another branch only
  // Every product of the last level, once, with its whole stock (two places
  // summed), in product order; none is 0; the tree's node is not listed.
  Lines got = rows(srv::getProdutoBanco("0001", "", ""), {"CDPRODUTO", "QTESTOQDIA", "CDPRODIMPFIS", "CDARVPROD"});
  EXPECT_EQ(got,
            (Lines{"10|5.75|78910|1.1.10", "11|0.00|78911|1.1.11", "12|0.00|78912|1.1.12", "13|0.00|78913|1.1.13"}));
  // One stock place.
  got = rows(srv::getProdutoBanco("0001", "2", "1"), {"CDPRODUTO", "QTESTOQDIA"});
  // Sorted first, so this check does not depend on the order of the rows. The codes have two
  // digits each, so text order equals number order.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (Lines{"10|1.25", "11|0.00", "12|0.00", "13|0.00"}));
  // The branch total of a product is one row with the sum; none without a stock row.
  EXPECT_EQ(rows(srv::OpenDataset("adqPosEstAtu", {{"P_CDFILIAL", "0001"}, {"P_CDPRODUTO", "10"}}), {"QTESTOQDIA"}),
            (Lines{"5.75"}));
  // Product 12 does have a stock row, but in branch 0002, so this also checks that the total keeps
  // to its branch.
  EXPECT_TRUE(srv::OpenDataset("adqPosEstAtu", {{"P_CDFILIAL", "0001"}, {"P_CDPRODUTO", "12"}}).IsEmpty());
}

TEST_P(Products, CompanyData) {
  store().exec("INSERT INTO MUNICIPIO (CDMUNICIPIO, NMMUNICIPIO, SGESTADO) VALUES ('4205407', 'FLORIANOPOLIS', 'SC')");
  store().exec(
      "INSERT INTO EMPRESA (CDEMPRESA, NMRAZSOCEMPR, DSENDEEMPR, NMBAIREMPR, NRCEPEMPR, NRINSJUREMPR, NMCONTEMPR, "
      "CDINSCESTA, CDINSCMUNI, DSCOMPENDEMP, NRLOGRADEMPR, NRTELEFOEMPR, CDMUNICIPIO) VALUES ('01', 'RESTAURANTE "
      "LTDA', 'RUA A', 'CENTRO', '88000-000', '11222333000181', 'JOAO', '255123456', '12345', 'SALA 2', '100', "
      "'4833330000', '4205407')");
  // Its municipality code has no row in MUNICIPIO, for the check of company 02 below.
  store().exec("INSERT INTO EMPRESA (CDEMPRESA, NMRAZSOCEMPR, CDMUNICIPIO) VALUES ('02', 'SEM CIDADE', '9999999')");
  const srv::Packet p = srv::BuscaDadosEmpresa("01");
  // gtest evaluates the streamed message only when the assertion fails, which is when the packet
  // holds the error text; on success this std::get would throw.
  ASSERT_TRUE(std::holds_alternative<ds::Dataset>(p)) << std::get<kal::ErrorText>(p).text;
  EXPECT_EQ(rows(std::get<ds::Dataset>(p),
                 {"NMRAZSOCEMPR", "DSENDEEMPR", "NMBAIREMPR", "NRCEPEMPR", "NRINSJUREMPR", "NMCONTEMPR", "CDINSCESTA",
                  "CDINSCMUNI", "DSCOMPENDEMP", "NRLOGRADEMPR", "NRTELEFOEMPR", "NMMUNICIPIO"}),
            (Lines{"RESTAURANTE LTDA|RUA A|CENTRO|88000-000|11222333000181|JOAO|255123456|12345|SALA 2|100|"
                   "4833330000|FLORIANOPOLIS"}));
  // A municipality missing from MUNICIPIO leaves its name empty, not the company out.
  EXPECT_EQ(rows(std::get<ds::Dataset>(srv::BuscaDadosEmpresa("02")), {"NMRAZSOCEMPR", "NMMUNICIPIO"}),
            (Lines{"SEM CIDADE|-"}));
  // A company that does not exist gives an empty dataset, not an error text.
  EXPECT_TRUE(std::get<ds::Dataset>(srv::BuscaDadosEmpresa("03")).IsEmpty());
  store().exec("DROP TABLE MUNICIPIO");
  const srv::Packet e = srv::BuscaDadosEmpresa("01");
  ASSERT_TRUE(std::holds_alternative<kal::ErrorText>(e));
  // rfind from position 0 matches only at the start of the text. The rest is left unchecked, so
  // the test fixes the query's name in front and not the wording after it.
  EXPECT_EQ(std::get<kal::ErrorText>(e).text.rfind("adqBuscaDadosEmp: ", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Engines, Products, ::testing::ValuesIn(srvtest::kEngines), srvtest::EngineParamName);

}  // namespace
