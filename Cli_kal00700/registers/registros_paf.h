// The establishment, product, stock and table registers of the PAF files:
// U1, A2, P2, E2, E3, H2, S2 and S3. Each function turns the rows of one
// dataset (the packet of its service, loaded as the form loads it) and the
// prepared values into the register's lines, in the dataset's order; none
// fetches anything itself. A walk leaves the dataset's cursor at its end.
//
// Where the fiscal rules mark records changed outside the program, the
// function takes the alteration check; nullptr makes no check (the PAF-NFC-e
// file writes every value as stored). A check that fails ends its row's
// group and counts as no alteration (VerificaGrupo).
//
// A value whose text does not fit its field where the layout gives no cut
// (dates, digits of amounts and quantities) throws ValorForaDoCampo naming
// the register, the column and the text: the file is not written with a
// shifted line.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Cli_kal00700/registers/rules.h"
#include "Cli_kal00700/registers/valores_paf.h"
#include "dataset/dataset.h"
#include "kal/datetime.h"

namespace cli::registers {

struct ValorForaDoCampo : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Linhas = std::vector<std::string>;

// U1, establishment (94 characters). With a check, the company name takes
// the question-mark fill to 50 when PRODUTO.CDPRODUTO reports a change of
// any product (key "**********").
std::string RegistroU1(const ValoresPaf& valores, AlteracaoCheck* check);

// A2, daily total by means of payment (48 characters per row of cdsA2:
// DATA_MOVIMENTO "yyyymmdd", NMTIPORECE, TIPO, TOTAL). The rows are walked
// in the order of DATA_MOVIMENTO: the dataset's index definitions are
// replaced by the index "IndiceNr" on that field, which stays current.
// The same for the NFC-e file's packet of GetA2NFCe.
Linhas RegistrosA2(ds::Dataset& cdsA2);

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

// H2, change given on a payment card (144 characters per row of
// cdsArqTrocoCart: CDADMINCART, NRCUPOMFIS, NRCONTCUPOMFISC, VRMOVIVEND,
// DTENTRVENDA, NRINSCRCONS).
Linhas RegistrosH2(ds::Dataset& cdsArqTrocoCart, const ValoresPaf& valores);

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
