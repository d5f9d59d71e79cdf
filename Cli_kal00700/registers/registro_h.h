// H2, the change given on payment cards, in the PAF-ECF file.
#pragma once

#include "Cli_kal00700/registers/valores_paf.h"
#include "dataset/dataset.h"

namespace cli::registers {

// H2, change given on a payment card (144 characters per row of
// cdsArqTrocoCart: CDADMINCART, NRCUPOMFIS, NRCONTCUPOMFISC, VRMOVIVEND,
// DTENTRVENDA, NRINSCRCONS).
Linhas RegistrosH2(ds::Dataset& cdsArqTrocoCart, const ValoresPaf& valores);

}  // namespace cli::registers
