// A2, the daily totals by means of payment, in both PAF files.
#pragma once

#include "Cli_kal00700/registers/valores_paf.h"
#include "dataset/dataset.h"

namespace cli::registers {

// A2, daily total by means of payment (48 characters per row of cdsA2:
// DATA_MOVIMENTO "yyyymmdd", NMTIPORECE, TIPO, TOTAL). The rows are walked
// in the order of DATA_MOVIMENTO: the dataset's index definitions are
// replaced by the index "IndiceNr" on that field, which stays current.
// The same for the NFC-e file's packet of GetA2NFCe.
Linhas RegistrosA2(ds::Dataset& cdsA2);

}  // namespace cli::registers
