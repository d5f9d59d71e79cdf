// The registers file of the demo station read as a tax auditor reads it:
// dates as the operator types them, both printers of the branch, and the
// coupons whose R04 totals must agree with their R05 items.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>

#include "Cli_kal00700/format/format.h"
#include "Cli_kal00700/registers/registro_r.h"
#include "Cli_kal00700/station/station.h"
#include "Srv_kal00700/services.h"
#include "kal/rtl.h"
#include "kal/text.h"
#include "paf_ecf_fixture.h"

namespace {

std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Characters `pos` (1-based) to pos + n - 1 of a line.
std::string Campo(const std::string& l, std::size_t pos, std::size_t n) { return l.substr(pos - 1, n); }
std::int64_t Numero(const std::string& l, std::size_t pos, std::size_t n) { return std::stoll(Campo(l, pos, n)); }

}  // namespace

// "1/3/2024" and "01/03/2024", "3/3/24" and "03/03/2024" are the same days:
// the same file, byte for byte, with its A2, S2 and S3 lines.
TEST_F(PafEcfTest, DatesAsTheOperatorTypesThemGiveTheSameFile) {
  criaEstacao(3);
  form->Gera_PAF_ECF("01/03/2024", "03/03/2024", "A", "");
  ASSERT_FALSE(form->arquivoPafEcf.empty()) << ::testing::PrintToString(textos());
  const fs::path arquivo = form->arquivoPafEcf;
  const std::string canonico = Bytes(arquivo);
  const ArquivoPaf a = LeArquivo(arquivo);
  for (const char* r : {"A2", "S2", "S3", "R04", "R05"}) EXPECT_GT(a.conta(r), 0) << r;

  for (const auto& [ini, fim] : {std::pair{"1/3/2024", "3/3/2024"}, {"01/3/24", "3/03/24"}}) {
    fs::remove(arquivo);
    form->Gera_PAF_ECF(ini, fim, "A", "");
    ASSERT_EQ(form->arquivoPafEcf, arquivo) << ini << " " << ::testing::PrintToString(textos());
    EXPECT_TRUE(Bytes(arquivo) == canonico) << ini << " - " << fim;
  }
}

// A text that is not a date is refused before anything is written.
TEST_F(PafEcfTest, ATextThatIsNotADateWritesNothing) {
  criaEstacao(3);
  const fs::path pasta = dir / "Dados" / "MenuFiscal";
  for (const auto& [ini, fim] :
       {std::pair{"2024-03-01", "03/03/2024"}, {"01/03/2024", "31/02/2024"}, {"ontem", "hoje"}}) {
    std::string erro;
    try {
      form->Gera_PAF_ECF(ini, fim, "A", "");
    } catch (const std::exception& e) {
      erro = e.what();
    }
    EXPECT_NE(erro.find("is not a date"), std::string::npos) << ini << ": " << erro;
    EXPECT_TRUE(form->arquivoPafEcf.empty()) << ini;
    EXPECT_TRUE(!fs::exists(pasta) || fs::is_empty(pasta)) << ini;
  }
}

// The bar's printer (register 003) has its coupons, items and payments in
// the file beside the hall's; every R05 belongs to a coupon of its printer;
// each coupon's subtotal is the sum of its items as R05 writes them, its
// net total the subtotal less the discount plus the surcharge; a cancelled
// coupon lists each item once, cancelled; item numbers are three digits.
TEST_F(PafEcfTest, BothPrintersCouponsAgreeWithTheirItems) {
  criaEstacao(3);
  form->Gera_PAF_ECF("01/03/2024", "03/03/2024", "A", "");
  ASSERT_FALSE(form->arquivoPafEcf.empty()) << ::testing::PrintToString(textos());
  const ArquivoPaf a = LeArquivo(form->arquivoPafEcf);

  ds::Dataset impressoras = std::get<ds::Dataset>(srv::GetImpfiscal(form->station.CDFILIAL));
  std::set<std::string> series;
  std::map<std::string, std::string> modelos;  // each printer's own model, from its row
  for (impressoras.First(); !impressoras.Eof(); impressoras.Next()) {
    const std::string serie = impressoras.FieldByName("NRSERIEIMPRPERS").AsString();
    const std::string mm = impressoras.FieldByName("DSMODMARCAECF").AsString();
    series.insert(serie);
    modelos[serie] = mm.substr(mm.find('|') + 1);
  }
  ASSERT_GE(series.size(), 2u);
  ASSERT_NE(modelos[*series.begin()], modelos[*series.rbegin()]);

  struct Cupom {
    std::int64_t subtotal = 0, desconto = 0, acrescimo = 0, liquido = 0, itens = 0;
    bool cancelado = false;
  };
  std::map<std::pair<std::string, std::string>, Cupom> cupons;  // (serial, COO)
  std::set<std::string> seriesR04, seriesR07;
  for (const Linha& l : a.linhas) {
    if (l.tipo == "R04") {
      const std::string serie = kal::Trim(Campo(l.texto, 4, 20));
      seriesR04.insert(serie);
      EXPECT_EQ(kal::Trim(Campo(l.texto, 25, 20)), modelos[serie]) << l.texto;
      EXPECT_EQ(static_cast<int>(l.texto.size()),
                cli::registers::TamanhoRegistro("R04", cli::registers::Leiaute::L0206));
      Cupom& c = cupons[{serie, Campo(l.texto, 56, 9)}];
      c.subtotal = Numero(l.texto, 73, 14);
      c.desconto = Numero(l.texto, 87, 13);
      c.acrescimo = Numero(l.texto, 101, 13);
      c.liquido = Numero(l.texto, 115, 14);
      c.cancelado = Campo(l.texto, 129, 1) == "S";
    }
    if (l.tipo == "R07") seriesR07.insert(kal::Trim(Campo(l.texto, 4, 20)));
  }
  EXPECT_EQ(seriesR04, std::set<std::string>(series.begin(), series.end()));
  EXPECT_GE(seriesR07.size(), 2u);

  std::map<std::pair<std::string, std::string>, std::int64_t> somas;
  std::set<std::tuple<std::string, std::string, std::string>> numeros;
  int cancelados = 0;
  for (const Linha& l : a.linhas) {
    if (l.tipo != "R05") continue;
    EXPECT_EQ(static_cast<int>(l.texto.size()), cli::registers::TamanhoRegistro("R05", cli::registers::Leiaute::L0206));
    const std::pair<std::string, std::string> chave{kal::Trim(Campo(l.texto, 4, 20)), Campo(l.texto, 47, 9)};
    auto it = cupons.find(chave);
    ASSERT_NE(it, cupons.end()) << "R05 without its R04: " << l.texto;
    const std::string item = Campo(l.texto, 65, 3);
    EXPECT_TRUE(item.find_first_not_of("0123456789") == std::string::npos) << l.texto;
    EXPECT_TRUE(numeros.insert({chave.first, chave.second, item}).second) << "item listed twice: " << l.texto;
    const bool itemCancelado = Campo(l.texto, 237, 1) == "S";
    if (it->second.cancelado) {
      EXPECT_TRUE(itemCancelado) << l.texto;
      ++cancelados;
    }
    if (it->second.cancelado || !itemCancelado) somas[chave] += Numero(l.texto, 216, 14);
    ++it->second.itens;
  }
  EXPECT_GT(cancelados, 0) << "the demo days hold no cancelled coupon";
  for (const auto& [chave, c] : cupons) {
    if (c.itens == 0) continue;
    EXPECT_EQ(c.subtotal, somas[chave]) << chave.first << " COO " << chave.second;
    EXPECT_EQ(c.liquido, c.subtotal == 0 ? 0 : c.subtotal - c.desconto + c.acrescimo)
        << chave.first << " COO " << chave.second;
  }
}

// The host's call after the day's reduction Z of its own printer: a trading
// day of a branch with two printers has two reductions, one of them the
// station's, so P2 and E2 are written.
TEST_F(PafEcfTest, AutomaticModeCountsTheStationPrintersReductions) {
  criaEstacao(3);
  const std::string dia = "02/03/2024";
  ASSERT_EQ(reducoes(dia, dia), 1);
  const ds::Dataset todas = std::get<ds::Dataset>(srv::getPrimRedz(dia, dia, "EP081310000000123456"));
  ASSERT_EQ(todas.FieldByName("REGISTRO").AsInteger(), 1) << "the bar's printer made its reduction too";
  form->Gera_PAF_ECF(dia, dia, "A", "");
  ASSERT_FALSE(form->arquivoPafEcf.empty()) << ::testing::PrintToString(textos());
  const ArquivoPaf a = LeArquivo(form->arquivoPafEcf);
  EXPECT_GT(a.conta("P2"), 0);
  EXPECT_GT(a.conta("E2"), 0);
  EXPECT_GT(a.conta("R04"), 0);

  // P2 leaves out the product of the station's file that the store lacks
  // (1999) and names it; no line with an empty code and name.
  for (const Linha& l : a.linhas) {
    if (l.tipo == "P2") {
      EXPECT_FALSE(kal::Trim(Campo(l.texto, 17, 14)).empty() && kal::Trim(Campo(l.texto, 46, 50)).empty()) << l.texto;
    }
  }
  ASSERT_EQ(sink.messages.size(), 1u) << ::testing::PrintToString(textos());
  EXPECT_EQ(sink.messages[0].kind, kal::TTipoMsg::Aviso);
  EXPECT_NE(sink.messages[0].text.find("1999"), std::string::npos) << sink.messages[0].text;

  // E2: one line per product; 2101, kept in two stock places, with the
  // branch's whole stock of it.
  std::map<std::string, std::string> e2;
  for (const Linha& l : a.linhas) {
    if (l.tipo == "E2") {
      EXPECT_TRUE(e2.emplace(kal::Trim(Campo(l.texto, 17, 14)), Campo(l.texto, 102, 10)).second) << l.texto;
    }
  }
  const ds::Dataset total = srv::OpenDataset("adqPosEstAtu", {{"P_CDFILIAL", "0001"}, {"P_CDPRODUTO", "2101"}});
  ds::Dataset lista = srv::getProdutoBanco("0001", "", "");
  ASSERT_TRUE(lista.Locate("CDPRODUTO", ds::Value("2101")));
  std::string codigo = lista.FieldByName("CDPRODIMPFIS").AsString();
  if (kal::EmptyString(codigo)) codigo = lista.FieldByName("CDARVPROD").AsString();
  ASSERT_TRUE(e2.count(codigo)) << codigo;
  const double qt = total.FieldByName("QTESTOQDIA").AsFloat();
  EXPECT_EQ(e2[codigo], (qt < 0 ? "-" : "+") + cli::QuantidadeDigitos(qt < 0 ? -qt : qt, 9));
}
