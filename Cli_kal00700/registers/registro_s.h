// S2 and S3, the open tables and accounts and their items, in both PAF
// files.
#pragma once

#include <functional>
#include <string>

#include "Cli_kal00700/registers/valores_paf.h"
#include "dataset/dataset.h"

namespace cli::registers {

// The last printer document of a table's order: GetCOO(NRVENDAREST) as a
// dataset with COO_PARCIAL and ECF_PARCIAL (its first row is written; an
// empty one leaves both fields blank). A failure throws and ends the file.
using BuscaCoo = std::function<ds::Dataset(const std::string& nrVendaRest)>;

// BuscaCoo answered from one GetCOOPeriodo packet (NRVENDAREST, ECF_PARCIAL,
// COO_PARCIAL, by sale and printer; read once, moving its cursor) instead
// of one query per table: each answer holds the sale's rows of the packet in
// its order, as GetCOO would.
BuscaCoo BuscaCooDoPacote(ds::Dataset& cooPeriodo);

// S2, open table or account (85 characters per row of the GetS2OPEN packet:
// NRMESA, DSCOMANDA, DATA_ABER "yyyymmdd", HORA_ABERTURA "hh:mm:ss",
// NRVENDAREST, TOTIT); buscaCoo is asked once per row.
Linhas RegistrosS2(ds::Dataset& cdsA2aux, const ValoresPaf& valores, const BuscaCoo& buscaCoo);

// S2 of the PAF-NFC-e file (65 characters): the COO field blank and no
// printer serial. buscaCoo, when given, is still asked once per row (the
// file's services run in that order; its answer is not written).
Linhas RegistrosS2NFCe(ds::Dataset& cdsA2aux, const ValoresPaf& valores, const BuscaCoo& buscaCoo = {});

// S3, item of a table or account (177 characters per row of the GetS3
// packet: NRMESA, DSCOMANDA, DATA_ABER, HORA_ABERTURA, CDPRODUTO,
// CDBARPRODUTO, DESCRICAO, QUANTIDADE, UNIDADE, VALOR_UNITARIO). The same
// in both files.
Linhas RegistrosS3(ds::Dataset& cdsA2aux, const ValoresPaf& valores);

}  // namespace cli::registers
