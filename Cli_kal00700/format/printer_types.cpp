/*
 * Looks each code up in the fiscal printer layer's table, testing the result before use because a
 * code may have no entry.
 */
#include "Cli_kal00700/format/printer_types.h"

#include "dor00001/printer_types.h"

namespace cli {

void RetornaModeloImpressora(int code, std::string& model) {
  if (auto t = dor00001::TipoImpressoraFiscal(code)) model = t->modelo;
}

std::string MarcaImpressora(int code) {
  auto t = dor00001::TipoImpressoraFiscal(code);
  return t ? t->marca : "";
}

bool ImpressoraSemMfd(int code) { return code == 16 || code == 26 || code == 30; }

}  // namespace cli
