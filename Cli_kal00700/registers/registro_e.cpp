/*
 * Builds the stock lines in two passes: the first notes the record number of each product's first
 * row, the second goes back to those rows and writes them. Both E2 variants share CamposE2 for
 * characters 1 to 111; the NFC-e one adds two dates and tests no alteration. E3 reads no dataset
 * and comes from the prepared values alone.
 */
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Cli_kal00700/registers/campos_paf.h"
#include "Cli_kal00700/registers/record.h"
#include "Cli_kal00700/registers/registro_e.h"
#include "kal/rtl.h"
#include "kal/text.h"

namespace cli::registers {

using detail::Cabe;
using detail::ChecksProduto;
using detail::CodigoProduto;
using detail::Texto;

namespace {

std::string SemPontos(std::string s) {
  // "12.345.67" becomes "1234567", which fits the seven characters of the CEST field.
  std::erase(s, '.');
  return s;
}

// Fields 01 to 09 of E2, shared by both files.
FixedRecord& CamposE2(FixedRecord& r, const ds::Dataset& row, const ValoresPaf& valores, bool alterado,
                      std::string_view registro) {
  // The sign has its own character at 102, so the nine after it take the absolute value; zero gets
  // "+".
  const double quantidade = row.FieldByName("QTESTOQDIA").AsFloat();
  r.put(1, 2, "E2")
      .put(3, 14, kal::TamFixoR(valores.estabelecimento.cnpj, 14))
      .put(17, 14, kal::TamFixo(CodigoProduto(row), 14))
      .put(31, 7, kal::TamFixo(SemPontos(Texto(row, "CDCEST")), 7))
      .put(38, 8, kal::TamFixo(SemPontos(Texto(row, "CDCLASFISC")), 8))
      .put(46, 50, kal::TamFixo(Texto(row, "NMPRODUTO"), 50))
      .put(96, 6, kal::TamFixo(PreencheInterrogacao(Texto(row, "SGUNIDADE"), 6, alterado), 6))
      .put(102, 1, quantidade < 0 ? "-" : "+")
      .put(103, 9, Cabe(Quantidade(std::fabs(quantidade), 9), 9, registro, "QTESTOQDIA"));
  return r;
}

// E2 gives each product once: its first row. The store's stock list holds
// a product once with its whole stock; the partial stock's picks may hold
// the same product more than once.
std::vector<int> PrimeiraLinhaDeCadaProduto(ds::Dataset& cdsProdutoEstoque) {
  // insert().second is true only for a code not seen before: rows 1 to 3 with products 7, 9, 7
  // give 1 and 2. The numbers hold only while the dataset keeps its rows and order.
  std::vector<int> linhas;
  std::set<std::string> vistos;
  for (cdsProdutoEstoque.First(); !cdsProdutoEstoque.Eof(); cdsProdutoEstoque.Next())
    if (vistos.insert(Texto(cdsProdutoEstoque, "CDPRODUTO")).second) linhas.push_back(cdsProdutoEstoque.RecNo());
  return linhas;
}

}  // namespace

Linhas RegistrosE2(ds::Dataset& cdsProdutoEstoque, const ValoresPaf& valores, AlteracaoCheck* check) {
  Linhas linhas;
  for (const int linha : PrimeiraLinhaDeCadaProduto(cdsProdutoEstoque)) {
    cdsProdutoEstoque.SetRecNo(linha);
    const std::string cdProduto = Texto(cdsProdutoEstoque, "CDPRODUTO");
    bool alterado = false;
    if (check) {
      auto grupo = ChecksProduto(cdProduto);
      // The stock quantity joins the product's own checks, so one verdict covers both. Its key is
      // branch, then product: "01" and "123" give "01123".
      grupo.push_back({"POSESTATU", "QTTOTALESTOQ", valores.cdFilial + cdProduto});
      alterado = VerificaGrupo(*check, grupo);
    }
    FixedRecord r("E2", 111);
    linhas.push_back(CamposE2(r, cdsProdutoEstoque, valores, alterado, "E2").str());
  }
  return linhas;
}

Linhas RegistrosE2NFCe(ds::Dataset& cdsProdutoEstoque, const ValoresPaf& valores, kal::TDateTime hoje,
                       kal::TDateTime dataEstoque) {
  const std::string geracao = DataAAAAMMDD(hoje);
  const std::string estoque = DataAAAAMMDD(dataEstoque);
  Linhas linhas;
  for (const int linha : PrimeiraLinhaDeCadaProduto(cdsProdutoEstoque)) {
    cdsProdutoEstoque.SetRecNo(linha);
    FixedRecord r("E2", 127);
    // The shared fields end at 111, so the dates start at 112 and 120 and close the line at 127.
    CamposE2(r, cdsProdutoEstoque, valores, false, "E2").put(112, 8, geracao).put(120, 8, estoque);
    linhas.push_back(r.str());
  }
  return linhas;
}

std::string RegistroE3(const ValoresPaf& valores) {
  FixedRecord r("E3", 84);
  // The stock instant is cut by position, characters 1 to 8 and 9 to 14, so a separator inside it
  // would shift the second part.
  r.put(1, 2, "E3")
      .put(3, 20, kal::TamFixo(valores.nrSerieEcf, 20))
      .put(23, 1, kal::TamFixo(valores.mfAdicional, 1))
      .put(24, 7, kal::TamFixo("ECF-IF", 7))
      .put(31, 20, kal::TamFixo(valores.marca, 20))
      .put(51, 20, kal::TamFixo(valores.modelo, 20))
      .put(71, 8, kal::TamFixo(kal::Utf8Substr(valores.instanteEstoque, 0, 8), 8))
      .put(79, 6, kal::TamFixo(kal::Utf8Substr(valores.instanteEstoque, 8, 6), 6));
  return r.str();
}

}  // namespace cli::registers
