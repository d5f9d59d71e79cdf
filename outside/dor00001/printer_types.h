// The fiscal printer types of the station (IDTIPOIMPFIS): brand and model,
// the line geometry of their paper, and the six-digit national code that
// names the printer model in the legal files' names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dor00001 {

struct TipoImpressora {
  std::string marca;
  std::string modelo;
};

// Brand and model of a printer type; nothing for a type outside the table.
std::optional<TipoImpressora> TipoImpressoraFiscal(int idTipoImpFis);

// Characters per line and the line terminator the printer expects:
// 57 columns ended by LF CR for types 3, 4, 5, 6, 17 and 25; 46 columns for
// 28; 48 columns ended by LF for every other type.
int ColunasImpressora(int idTipoImpFis);
std::string FimLinhaImpressora(int idTipoImpFis);

// The national code of the printer model: setting "CodigoNacionalECF.<type>"
// when present, else the built-in table, else `padrao`. A setting whose value
// is not six digits is refused with std::runtime_error naming the key.
std::string CodigoNacional(int idTipoImpFis, std::string_view padrao);

}  // namespace dor00001
