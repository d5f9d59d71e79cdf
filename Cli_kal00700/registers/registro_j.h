// The registers only the PAF-NFC-e file carries: J1, one line per NFC-e
// document of the interval, and J2, one line per item. Like the other
// register functions they turn the rows of one packet (GetNFCeJ1,
// GetNFCeJ2) and the prepared establishment into lines, in the packet's
// order, and leave the cursor at the end; no alteration check applies.
//
// A value whose digits do not fit its field (amounts, quantities, the
// access key) or a document without its emission date throws
// ValorForaDoCampo naming the register and the column.
#pragma once

#include <string>
#include <string_view>

#include "Cli_kal00700/registers/valores_paf.h"
#include "dataset/dataset.h"

namespace cli::registers {

// J1, NFC-e document (152 characters per row of cdsNFCeJ1: DTEMISSAONFCE,
// TOTAL, DESCONTO, ACRESCIMO, TOTALLIQUIDO, TPEMIS, NRACESSONFCE,
// NRNOTAFISCALCE, SERIE, NRINSCRCONS). The buyer's CPF/CNPJ is written
// without its punctuation, zero-filled to 14; fourteen zeros without buyer.
Linhas RegistrosJ1(ds::Dataset& cdsNFCeJ1, const ValoresPaf& valores);

// J2, NFC-e item (255 characters per row of cdsNFCeJ2: DTEMISSAONFCE,
// NRSEQUITVEND, CDARVPROD, NMPRODUTO, QTPRODVEND, SGUNIDADE, VRUNITVEND,
// VRDESITVEND, VRACRITVEND, TOTALLIQUIDO, IDTPIMPOSFIS, VRPEALPRODIT,
// NRNOTAFISCALCE, SERIE, NRACESSONFCE).
Linhas RegistrosJ2(ds::Dataset& cdsNFCeJ2, const ValoresPaf& valores);

// The totalizer of a J2 item: "T" and the rate's amount digits in four
// (18 gives T1800) for a taxed item, else the tax situation itself
// ("F", "I", "N"); blank-filled to 7.
std::string TotalizadorJ2(std::string_view situacao, double aliquota);

}  // namespace cli::registers
