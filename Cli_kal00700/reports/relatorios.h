// The texts of the printed reports as the module composes them: the open
// tables, orders and accounts and the table transfers for the non-fiscal
// printer, the heading of the configuration parameters report for the fiscal
// printer, and the means-of-payment totals per day. Each function only
// builds text; printing is the caller's.
#pragma once

#include <string>
#include <string_view>

#include "dataset/dataset.h"

namespace cli::reports {

// Columns per line and line terminator of a printer.
struct Geometria {
  int colunas = 48;
  std::string nl = "\n";
};

// The non-fiscal printer of the station's type (IDTIPOIMPNF3), from the
// shared package's printer table.
Geometria GeometriaImpNF(std::string_view idTipoImpNf3);

// The fiscal printer's row by type (IDTIPOIMPFIS): 48 columns and LF, 57 and
// LF CR, 46 and LF. A type outside the table takes the 48-column row.
Geometria GeometriaImpFiscal(int idTipoImpFis);

// The group of an open item by the first three characters of DSCOMANDA.
enum class GrupoMesa { Mesa, Pedido, ContaCliente };
GrupoMesa GrupoDe(std::string_view dsComanda);

// The open tables, orders and accounts of cdsMesasAbertas (NRMESA,
// DTHRABERMESA, DSCOMANDA, NRCOMANDA) as the non-fiscal printer receives
// it, two terminators at the end; empty when the dataset has no row. The
// dataset's cursor is left on its last row.
std::string TextoMesasAbertas(ds::Dataset& mesas, const Geometria& g);

// The transferred items of cdsProdTransf (NRMESA, NRMESADSCOMORIT,
// CDPRODUTO, NMPRODUTO, QTPRODCOMVEN, VRPRECCOMVEN) as the non-fiscal
// printer receives them; empty when the dataset has no row.
std::string TextoProdutosTransf(ds::Dataset& produtos, const Geometria& g);

// "Perfil de Requisito: W" (MS, PI), "V" (SC), "T" (TO), "ND" otherwise.
std::string PerfilRequisito(std::string_view sgEstado);

// The heading of the configuration parameters report: the centred title, a
// rule of "=" and the profile line of the branch's state, without a
// terminator after it.
std::string TextoParametrosConfig(int idTipoImpFis, std::string_view sgEstadoFili);

// The means-of-payment totals per day of the A2 packet (IDTIPORECE,
// NMTIPORECE, TOTAL, DATA_MOVIMENTO yyyymmdd, TIPO "1" coupon or NFC-e, "2"
// non-fiscal document, "3" manual document) for the period typed: title,
// period, per day each payment means with its document kind and total, the
// day's total, and the period's total. `nfce` names kind "1" NFC-e. Without
// `comTitulo` the title line is left to the printer (a management report
// prints its own).
std::string TextoMeiosPagamento(ds::Dataset& a2, std::string_view dataIni, std::string_view dataFim, bool nfce,
                                const Geometria& g, bool comTitulo = true);

// The identification of the program from DADOSTAVOLO.CDS (fields
// enciphered with the station's key), as the NFC-e panel's seven labels
// give it: "CNPJ: ", "Razão Social: ", "Endereço: ", "Telefone: ",
// "Contato: ", "Nome Comercial: ", "Versão: ", each with its value (empty
// when the dataset has no row or lacks the field), after a centred title
// and a rule.
std::string TextoIdentificacao(const ds::Dataset& identPaf, std::string_view titulo, const Geometria& g);

}  // namespace cli::reports
