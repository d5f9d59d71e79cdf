// U1, the establishment register, in both PAF files.
#pragma once

#include <string>

#include "Cli_kal00700/registers/rules.h"
#include "Cli_kal00700/registers/valores_paf.h"
#include "dataset/dataset.h"

namespace cli::registers {

// U1, establishment (94 characters). With a check, the company name takes
// the question-mark fill to 50 when PRODUTO.CDPRODUTO reports a change of
// any product (key "**********").
std::string RegistroU1(const ValoresPaf& valores, AlteracaoCheck* check);

}  // namespace cli::registers
