// P2, the product register, in both PAF files.
#pragma once

#include "Cli_kal00700/registers/rules.h"
#include "Cli_kal00700/registers/valores_paf.h"
#include "dataset/dataset.h"

namespace cli::registers {

// P2, product (120 characters per row of cdsProdutosKal, the product table
// of CarregaProdutos: CDPRODUTO, CDIMPOSTO, CDPRODIMPFIS, CDARVPROD, CDCEST,
// CDCLASFISC, NMPRODUTO, SGUNIDADE, IDORIGPRODPR, IDTPIMPOSFIS,
// VRPEALIMPFIS, VRPRECITEM). CEST and NCM are written as the table holds
// them (already without dots). With a check, the unit takes the
// question-mark fill to 6 when the product, its tax rate or its price was
// changed (PRODUTO by CDPRODUTO; ALIQIMPFIS by branch + CDPRODUTO +
// CDIMPOSTO; ITEMPRECO by branch + CDPRODUTO).
// A product of the station's file that the store does not hold (no name,
// no tree code) is left out, and the products left out are named in one
// warning (kind 2).
Linhas RegistrosP2(ds::Dataset& cdsProdutosKal, const ValoresPaf& valores, AlteracaoCheck* check);

}  // namespace cli::registers
