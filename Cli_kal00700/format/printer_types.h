// The one table of fiscal printer types (IDTIPOIMPFIS): the brand and model
// the legal files write when the database gives none.
#pragma once

#include <optional>
#include <string>

namespace cli {

struct PrinterType {
  int code;
  const char* brand;
  const char* model;
};

// The entry of a printer type code, or nothing for a code outside the table.
std::optional<PrinterType> FindPrinterType(int code);

// Sets model to the model of the code; leaves it unchanged for any other code.
void RetornaModeloImpressora(int code, std::string& model);
// The brand of the code; empty for a code outside the table.
std::string MarcaImpressora(int code);

// Printer types 16, 26 and 30 have no detail tape functions (Espelho MFD,
// Arquivo MFD) and no table reports.
bool ImpressoraSemMfd(int code);

}  // namespace cli
