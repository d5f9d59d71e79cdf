// Brand and model of the station's fiscal printer type (IDTIPOIMPFIS), as the
// legal files write them when the database gives none. The table itself is
// the fiscal printer layer's (dor00001/printer_types.h): one table of printer
// types for the whole module.
#pragma once

#include <string>

namespace cli {

// Sets model to the model of the code; leaves it unchanged for any other code.
void RetornaModeloImpressora(int code, std::string& model);
// The brand of the code; empty for a code outside the table.
std::string MarcaImpressora(int code);

// Printer types 16, 26 and 30 have no detail tape functions (Espelho MFD,
// Arquivo MFD) and no table reports.
bool ImpressoraSemMfd(int code);

}  // namespace cli
