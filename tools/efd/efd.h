// The EFD ICMS/IPI ("SPED") file of the generator program. The generator's
// command line carries the kind ("SPED", or "DIGITAL" for a branch in the
// Federal District) and eight fields, each followed by "_":
//
//   CDEMPRESA _ start date _ end date _ CDINSCESTAEMPR _ CDLIVROMAG _ CDFILIAL _ CDCAIXA _ CDLOJA _
//
// GeraEfd reads the period's movement of the branch from the store through
// the statement catalogue (bound parameters only) and composes the file's
// lines; the generator stores them in ARQSSINTEGRA for (CDFILIAL, CDLOJA,
// CDCAIXA), numbered in this order, and the module writes and signs them.
//
// The book CDLIVROMAG (table LIVROMAGNETICO) gives the file's purpose
// (IDFINALIDADE: "0" original, "1" substitute; empty: original), its
// profile (IDPERFIL "A" or "B"; empty: the setting Sped.Perfil, "A" by
// default) and whether it carries the inventory of block H (IDINVENTARIO
// "S", or the setting Sped.Inventario = S): the stock position of the
// branch at the period's last day.
//
// What the store does not hold comes from the station's settings:
//   Sped.ContabilistaNome, Sped.ContabilistaCpf, Sped.ContabilistaCrc,
//   Sped.ContabilistaCnpj, Sped.ContabilistaCep, Sped.ContabilistaEndereco,
//   Sped.ContabilistaNumero, Sped.ContabilistaComplemento,
//   Sped.ContabilistaBairro, Sped.ContabilistaFone, Sped.ContabilistaEmail,
//   Sped.ContabilistaCodMun    the accountant (register 0100)
//   Sped.Email                 the establishment's e-mail (0005)
//   Sped.Atividade             IND_ATIV of 0000 ("1" other than industrial, the default)
//   Sped.CodReceita            the state's revenue code of the ICMS due (E116)
//   Sped.DiaVencimento         its due day in the following month (10)
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kal/settings.h"
#include "tools/efd/model.h"

namespace srv {
class TAdoConnection;
}

namespace efd {

// The generator's request: the command line's fields as they were typed.
struct Pedido {
  bool digital = false;  // first field "DIGITAL" (else "SPED")
  std::string cdEmpresa;
  std::string dataIni;  // the date texts as the operator typed them
  std::string dataFim;
  std::string cdInscEsta;
  std::string cdLivroMag;
  std::string cdFilial;
  std::string cdCaixa;
  std::string cdLoja;
};

// The request from the command line's nine fields ("SPED" or "DIGITAL"
// first, letter case ignored). Throws std::invalid_argument naming what is
// wrong: another count of fields or another first field.
Pedido PedidoDosCampos(const std::vector<std::string>& campos);

// The file's lines (without line ends), composed from the store on
// `connection` with the station's settings. Throws std::invalid_argument
// for a request the file cannot be made from (a date text that is not a
// date in the station's short date format, a period outside one calendar
// month, a book or branch the store does not have), srv::StatementError
// when the store fails; nothing is written anywhere.
std::vector<std::string> GeraEfd(srv::TAdoConnection& connection, const Pedido& pedido);
std::vector<std::string> GeraEfd(srv::TAdoConnection& connection, const Pedido& pedido, const kal::Settings& settings);

// The values of the file as the store and the settings give them (what
// GeraEfd composes).
Arquivo CarregaEfd(srv::TAdoConnection& connection, const Pedido& pedido, const kal::Settings& settings);

}  // namespace efd
