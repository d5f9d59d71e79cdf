// The EFD ICMS/IPI file of the demo month (January 2024, seed 7), composed
// from the demo station's store through the generator's entry and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "Srv_kal00700/data_module.h"
#include "kal/files.h"
#include "kal/settings.h"
#include "leitor.h"
#include "tests/srv/store_fixture.h"
#include "tools/efd/efd.h"

namespace {

// Runs the generator against the demo station's store. Expected counts come from SQL on the same
// connection where the store can give them, and otherwise from fixed values of the demo data.
class EfdDemo : public srvtest::DemoStationTest {
 protected:
  // The request is a list of nine texts taken by position: the kind comes first, the start and end
  // dates third and fourth, the book sixth and the branch seventh. The book and the dates are the
  // parts these tests vary.
  static efd::Pedido pedido(const std::string& livro, const std::string& ini = "01/01/2024",
                            const std::string& fim = "31/01/2024") {
    return efd::PedidoDosCampos({"SPED", "1", ini, fim, "", livro, "0001", "001", "01"});
  }
  std::vector<std::string> gera(const efd::Pedido& p) { return efd::GeraEfd(srv::DataModule().adcRelFiscal, p); }
  // Goes through Latin-1 bytes and CR LF instead of handing the lines to Le, so encoding and line
  // ends are checked on the demo data as well.
  static efdtest::Leitura lido(const std::vector<std::string>& linhas) {
    std::string bytes;
    for (const auto& l : linhas) bytes += kal::EncodeCodePage(l, kal::CodePage::Latin1) + "\r\n";
    return efdtest::LeArquivo(bytes);
  }
  // The query must name its result N, since the declared column and the FieldByName call both look
  // for that name.
  long long conta(const std::string& sql) {
    auto& c = srv::DataModule().adcRelFiscal;
    srv::sql::Statement s;
    s.name = "contagem";
    s.columns = {{"N", ds::FieldType::Integer}};
    s.text = {sql};
    ds::Dataset d = c.OpenQuery(s, s, {});
    d.First();
    return d.FieldByName("N").AsInteger();
  }
};

TEST_F(EfdDemo, TheMonthInProfileAReadsBackWithoutError) {
  const auto linhas = gera(pedido("10"));
  const auto l = lido(linhas);
  ASSERT_TRUE(l.ok()) << efdtest::Erros(l);
  // The generator stores each line in ARQSSINTEGRA.DSARQSINTEGRA, 1000 characters.
  for (const auto& s : linhas) EXPECT_LE(s.size(), 1000u) << s;
  const auto& abertura = l.registros.front();
  // The year 2024 less 2006 gives layout 18.
  EXPECT_EQ(abertura.campo(2), "018");
  EXPECT_EQ(abertura.campo(3), "0");
  EXPECT_EQ(abertura.campo(14), "A");
  EXPECT_EQ(abertura.campo(9), "SC");
  EXPECT_EQ(l.todos("0100").at(0)->campo(2), "Marcos Antunes Contabilidade");
  // Every reduction Z of the branch's printers, every coupon of them, every NFC-e and NF-e.
  EXPECT_EQ(l.porTipo.at("C400"), 2);
  // The upper bound is the first day of the next month, excluded, so a reduction with a time of
  // day on the 31st is still counted.
  EXPECT_EQ(l.porTipo.at("C405"), conta("SELECT COUNT(*) AS N FROM REDUCAOZ WHERE CDFILIAL = '0001' AND "
                                        "DTREDUCAOZ >= '2024-01-01' AND DTREDUCAOZ < '2024-02-01'"));
  // Neither count is limited by date, so the equality relies on the demo store holding documents
  // of this branch for the month of the file only.
  EXPECT_EQ(l.porTipo.at("C100"),
            conta("SELECT COUNT(*) AS N FROM VENDA WHERE CDFILIAL = '0001' AND IDTPEMISVEND = 'N'") +
                conta("SELECT COUNT(*) AS N FROM NOTAFISCAL WHERE CDFILIAL = '0001'"));
  EXPECT_GT(l.porTipo.at("C460"), 100);
  EXPECT_EQ(l.porTipo.count("C425"), 0u);
  EXPECT_EQ(l.porTipo.count("H005"), 0u);
  EXPECT_GT(efdtest::Centavos(l.todos("E110").at(0)->campo(2)), 0);
  EXPECT_EQ(l.todos("E116").at(0)->campo(5), "10005");
  // The NF-e notes name their buyers, who are in 0150.
  EXPECT_EQ(l.porTipo.at("0150"), 2);
}

// The book decides the profile, the purpose and the inventory; the ICMS is
// the same whatever the profile.
TEST_F(EfdDemo, TheBookChoosesProfilePurposeAndInventory) {
  const auto a = lido(gera(pedido("10")));
  const auto b = lido(gera(pedido("11")));
  const auto substituto = lido(gera(pedido("12")));
  ASSERT_TRUE(b.ok()) << efdtest::Erros(b);
  ASSERT_TRUE(substituto.ok()) << efdtest::Erros(substituto);
  EXPECT_EQ(b.registros.front().campo(14), "B");
  EXPECT_GT(b.porTipo.at("C425"), 0);
  EXPECT_EQ(b.porTipo.count("C460"), 0u);
  // C490 is written in both profiles and feeds the debits, so the same number of C490 and an E110
  // equal in every field show that the profile leaves the tax alone.
  EXPECT_EQ(b.porTipo.at("C490"), a.porTipo.at("C490"));
  EXPECT_EQ(b.todos("E110").at(0)->campos, a.todos("E110").at(0)->campos);
  EXPECT_GT(b.porTipo.at("H010"), 10);
  EXPECT_EQ(b.todos("H005").at(0)->campo(2), "31012024");
  // Book 12 is told apart from book 10 by field 3 of 0000, the purpose, while the profile stays A.
  EXPECT_EQ(substituto.registros.front().campo(3), "1");
  EXPECT_EQ(substituto.registros.front().campo(14), "A");
}

// The Federal District's "Arquivo Digital" is the same file.
TEST_F(EfdDemo, DigitalIsTheSameFile) {
  efd::Pedido p = pedido("10");
  const auto sped = gera(p);
  // The kind is written in lower case here and must still be recognised. Comparing the whole
  // vectors leaves no room for a difference, the 0000 line included.
  p = efd::PedidoDosCampos({"digital", "1", "01/01/2024", "31/01/2024", "", "10", "0001", "001", "01"});
  EXPECT_TRUE(p.digital);
  EXPECT_EQ(gera(p), sped);
}

TEST_F(EfdDemo, AMonthWithoutMovementCarriesTheMandatoryRegistersOnly) {
  // The dates come without leading zeros and must still reach 0000 as ddmmyyyy.
  const auto l = lido(gera(pedido("10", "1/3/2024", "31/3/2024")));
  ASSERT_TRUE(l.ok()) << efdtest::Erros(l);
  EXPECT_EQ(l.registros.front().campo(4), "01032024");
  for (const char* reg : {"C100", "C400", "0150", "0200", "E116", "H005"}) EXPECT_EQ(l.porTipo.count(reg), 0u) << reg;
  EXPECT_EQ(l.todos("C001").at(0)->campo(2), "1");
}

TEST_F(EfdDemo, ARequestTheFileCannotBeMadeFromIsNamed) {
  // These requests are built outside the try block, so PedidoDosCampos has to accept them and the
  // refusal has to come from GeraEfd. 29/02/2024 is a real date in a leap year and fails only
  // because the period then covers two months.
  const std::pair<efd::Pedido, const char*> casos[] = {
      {pedido("99"), "no electronic tax book \"99\""},
      {pedido("10", "32/01/2024"), "the start date \"32/01/2024\" is not a date"},
      {pedido("10", "01/01/2024", "amanhã"), "the end date \"amanhã\" is not a date"},
      {pedido("10", "01/01/2024", "29/02/2024"), "one calendar month"},
      {efd::PedidoDosCampos({"SPED", "1", "01/01/2024", "31/01/2024", "", "10", "0009", "001", "01"}),
       "no branch 0009"},
  };
  for (const auto& [p, texto] : casos) {
    try {
      gera(p);
      ADD_FAILURE() << texto;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(texto), std::string::npos) << e.what();
    }
  }
  // The first call has the right number of fields but an unknown kind; the second has a known kind
  // but two fields instead of nine. Both are refused before a request exists.
  EXPECT_THROW(efd::PedidoDosCampos({"SINTEGRA", "1", "a", "b", "c", "d", "e", "f", "g"}), std::invalid_argument);
  EXPECT_THROW(efd::PedidoDosCampos({"SPED", "1"}), std::invalid_argument);
}

}  // namespace
