// E2 and E3, the stock registers: E2 in both PAF files, E3 in the PAF-ECF
// file.
#pragma once

#include <string>

#include "Cli_kal00700/registers/rules.h"
#include "Cli_kal00700/registers/valores_paf.h"
#include "dataset/dataset.h"
#include "kal/datetime.h"

namespace cli::registers {

// E2, stock (111 characters per row of cdsProdutoEstoque: CDPRODUTO,
// CDPRODIMPFIS, CDARVPROD, CDCEST, CDCLASFISC, NMPRODUTO, SGUNIDADE,
// QTESTOQDIA). CEST and NCM lose their dots here. With a check, the unit
// takes the question-mark fill to 6 when the product (by CDPRODUTO) or its
// stock quantity (POSESTATU by branch + CDPRODUTO) was changed.
// One line per product: a product listed twice (the partial stock's picks)
// is written once, from its first row (both files' E2).
Linhas RegistrosE2(ds::Dataset& cdsProdutoEstoque, const ValoresPaf& valores, AlteracaoCheck* check);

// E2 of the PAF-NFC-e file (127 characters): the 111 of E2 without any
// check, then the generation date and the stock date (getDataEstoqueNfce),
// both "yyyymmdd".
Linhas RegistrosE2NFCe(ds::Dataset& cdsProdutoEstoque, const ValoresPaf& valores, kal::TDateTime hoje,
                       kal::TDateTime dataEstoque);

// E3, stock position (84 characters, exactly one line): station serial,
// MFADICIONAL, "ECF-IF", brand and model by printer type, stock instant.
std::string RegistroE3(const ValoresPaf& valores);

}  // namespace cli::registers
