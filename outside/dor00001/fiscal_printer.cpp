/*
 * Chooses the station's printer from a setting, gives the interface its default operations and
 * adapts geraEad to the signature step of file writes.
 */
#include "dor00001/fiscal_printer.h"

#include <stdexcept>

#include "dor00001/plugin_printer.h"
#include "dor00001/simulated_printer.h"
#include "kal/settings.h"
#include "kal/text.h"

namespace dor00001 {

ParamsVerificaSerial FiscalPrinter::Params_VerificaSerialImp_Dor00000(bool verifica, std::string_view dsDirCad,
                                                                      std::string_view idEsquema,
                                                                      std::string_view nrSerieEcf) {
  return ParamsVerificaSerial{verifica, std::string(dsDirCad), std::string(idEsquema), std::string(nrSerieEcf)};
}

bool FiscalPrinter::RelatorioGerencial(std::string_view, std::string_view, std::string_view, std::string_view,
                                       std::string_view) {
  throw std::runtime_error("a impressora fiscal desta estação não imprime relatórios gerenciais livres");
}

std::unique_ptr<FiscalPrinter> CriaImpressoraFiscal() {
  // Trimming makes a setting of only blanks count as unset, which selects the simulated printer.
  const std::string driver = kal::Trim(kal::settings().value("ImpFiscalDriver"));
  if (!driver.empty()) return std::make_unique<PluginFiscalPrinter>(driver);
  return std::make_unique<SimulatedFiscalPrinter>(kal::StationDir());
}

kal::SignStep AssinaturaEad(FiscalPrinter& printer) {
  // The step keeps a reference, so the printer must outlive it.
  return [&printer](const std::filesystem::path& temporario) {
    std::string assinatura;
    // The text is taken from the out argument and the returned copy is dropped, so every
    // implementation must fill saida.
    printer.geraEad(temporario, "1", assinatura);
    return assinatura;
  };
}

}  // namespace dor00001
