/*
 * Prepares the values that the registers share before any line is built: the establishment's data,
 * the stock instant, the station's printer brand and model, and whether P2 and E2 are written.
 * Company data takes precedence column by column over the station's.
 */
#include "Cli_kal00700/registers/valores_paf.h"

#include "Cli_kal00700/format/format.h"
#include "Cli_kal00700/registers/rules.h"
#include "kal/rtl.h"
#include "kal/text.h"

namespace cli::registers {

namespace {
// The company column's text, or the station's when the column holds none.
std::string ComFallback(const ds::Dataset& empresa, std::string_view coluna, const std::string& estacao) {
  // An empty dataset has no row to read, so it counts as a blank column.
  std::string valor = empresa.IsEmpty() ? std::string() : empresa.FieldByName(coluna).AsString();
  return kal::EmptyString(valor) ? estacao : valor;
}
}  // namespace

Estabelecimento PreparaEstabelecimento(const ds::Dataset& cdsArqEmpresa, const EmpresaEstacao& estacao) {
  Estabelecimento e;
  // Only this number is filled to 14 here; the other two keep their own length.
  e.cnpj = kal::Ajusta(cli::FormataCNPJ(ComFallback(cdsArqEmpresa, "NRINSJUREMPR", estacao.cdInsJurEmpr)), 14);
  e.ie = cli::FormataCNPJ(ComFallback(cdsArqEmpresa, "NRINSCESTA", estacao.cdInsCestaEmpr));
  e.im = cli::FormataCNPJ(ComFallback(cdsArqEmpresa, "CDINSCMUNI", estacao.cdInscMuniEmpr));
  e.razaoSocial = ComFallback(cdsArqEmpresa, "NMRAZSOCEMPR", estacao.nmRazSocEmpr);
  return e;
}

std::string InstanteEstoque(std::string_view dataHora) {
  return kal::FormatDateTime("yyyymmddhhnnss", kal::StrToDateTime(dataHora));
}

void MarcaModeloEstacao(int idTipoImpFis, ValoresPaf& valores) {
  valores.marca = MarcaPorTipo(idTipoImpFis);
  valores.modelo = ModeloPorTipo(idTipoImpFis);
}

bool EscreveP2E2(std::string_view modo, const ds::Dataset& cdsPrimRedz) {
  if (modo.empty()) return true;
  if (modo != "A") return false;
  // In mode "A" an empty dataset counts as zero, so the registers are written for 0 or 1 and
  // omitted from 2 on.
  const int reducoes = cdsPrimRedz.IsEmpty() ? 0 : cdsPrimRedz.FieldByName("REGISTRO").AsInteger();
  return reducoes <= 1;
}

}  // namespace cli::registers
