/*
 * Builds the P2 lines in one pass over the product table and collects, on the way, the codes of
 * rows the store does not know, which get no line. After the walk those codes go out in a single
 * warning, and the lines of the other products are returned all the same. A check, when given,
 * affects only how the unit is filled.
 */
#include <string>
#include <vector>

#include "Cli_kal00700/registers/campos_paf.h"
#include "Cli_kal00700/registers/record.h"
#include "Cli_kal00700/registers/registro_p.h"
#include "kal/messages.h"
#include "kal/rtl.h"
#include "kal/text.h"

namespace cli::registers {

using detail::Cabe;
using detail::ChecksProduto;
using detail::CodigoProduto;
using detail::Texto;

namespace {

// The pattern's text with its character at `posicao` (1-based, the decimal
// separator of these patterns) taken out.
std::string SemCaractere(std::string s, std::size_t posicao) {
  // Taken out by position, whatever the separator is: "18.00" with 3 gives "1800". A text shorter
  // than the position comes back unchanged.
  if (s.size() >= posicao) s.erase(posicao - 1, 1);
  return s;
}

// A product of the station's product file that the store does not hold
// (no name and no tree code came back) has nothing true to say in P2.
bool ForaDaLoja(const ds::Dataset& row) {
  // Both columns must be empty; a product that lacks only its name or only its tree code is still
  // written.
  return kal::EmptyString(Texto(row, "NMPRODUTO")) && kal::EmptyString(Texto(row, "CDARVPROD"));
}

}  // namespace

Linhas RegistrosP2(ds::Dataset& cdsProdutosKal, const ValoresPaf& valores, AlteracaoCheck* check) {
  Linhas linhas;
  std::vector<std::string> foraDaLoja;
  for (cdsProdutosKal.First(); !cdsProdutosKal.Eof(); cdsProdutosKal.Next()) {
    const ds::Dataset& row = cdsProdutosKal;
    const std::string cdProduto = Texto(row, "CDPRODUTO");
    if (ForaDaLoja(row)) {
      foraDaLoja.push_back(cdProduto);
      // Left before the alteration check, so no check runs for a product that gets no line.
      continue;
    }
    bool alterado = false;
    if (check) {
      // Three columns of the tax rate share this key; the price key below leaves out the tax code.
      const std::string chaveAliquota = valores.cdFilial + cdProduto + Texto(row, "CDIMPOSTO");
      auto grupo = ChecksProduto(cdProduto);
      grupo.insert(grupo.end(), {{"ALIQIMPFIS", "CDIMPOSTO", chaveAliquota},
                                 {"ALIQIMPFIS", "IDTPIMPOSFIS", chaveAliquota},
                                 {"ALIQIMPFIS", "VRPEALIMPFIS", chaveAliquota},
                                 {"ITEMPRECO", "VRPRECITEM", valores.cdFilial + cdProduto}});
      alterado = VerificaGrupo(*check, grupo);
    }

    std::string situacao = Texto(row, "IDTPIMPOSFIS");
    // Set before the test below, so a product without a tax situation also gets the zero rate.
    if (kal::EmptyString(situacao)) situacao = "N";
    const bool semAliquota = situacao == "N" || situacao == "F" || situacao == "I";
    // An "F" product whose row holds a rate of 18 is still written with 0000.
    const double aliquota = semAliquota ? 0.0 : row.FieldByName("VRPEALIMPFIS").AsFloat();
    const double preco = row.FieldByName("VRPRECITEM").AsFloat();

    // The positions given to SemCaractere follow the patterns: a price of 1234.5 is 0000001234.50,
    // its separator is character 11, and 000000123450 remains.
    FixedRecord r("P2", 120);
    r.put(1, 2, "P2")
        .put(3, 14, kal::TamFixoR(valores.estabelecimento.cnpj, 14))
        .put(17, 14, kal::TamFixo(CodigoProduto(row), 14))
        .put(31, 7, kal::TamFixo(Texto(row, "CDCEST"), 7))
        .put(38, 8, kal::TamFixo(Texto(row, "CDCLASFISC"), 8))
        .put(46, 50, kal::TamFixo(Texto(row, "NMPRODUTO"), 50))
        .put(96, 6, kal::TamFixo(PreencheInterrogacao(Texto(row, "SGUNIDADE"), 6, alterado), 6))
        .put(102, 1, "T")
        .put(103, 1, kal::TamFixo(Texto(row, "IDORIGPRODPR"), 1))
        .put(104, 1, Cabe(situacao, 1, "P2", "IDTPIMPOSFIS"))
        .put(105, 4, kal::TamFixoR(SemCaractere(kal::FormatFloat("00.00", aliquota), 3), 4))
        .put(109, 12, kal::TamFixoR(SemCaractere(kal::FormatFloat("0000000000.00", preco), 11), 12));
    linhas.push_back(r.str());
  }
  if (!foraDaLoja.empty()) {
    std::string codigos;
    for (const auto& c : foraDaLoja) codigos += (codigos.empty() ? "" : ", ") + c;
    kal::Mensagem("P2: the products " + codigos +
                      " of the station's product file are not in the store; they "
                      "were left out of the file.",
                  "", "N", "N", kal::TTipoMsg::Aviso, "", "002", 0, nullptr);
  }
  return linhas;
}

}  // namespace cli::registers
