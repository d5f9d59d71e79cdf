// The values the registers file prepares once, before its first line, and
// hands to every register that needs them: the establishment (U1, and the
// CNPJ of P2, E2, S2, S3), the station's printer (E3, H2) and the stock
// instant (E3).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/dataset.h"

namespace cli::registers {

// A value whose text does not fit its field: the register, the column and
// the text are named, and the file is not written.
struct ValorForaDoCampo : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Linhas = std::vector<std::string>;

// The establishment as the registers write it.
struct Estabelecimento {
  std::string cnpj;         // digits only, zero-filled on the left to 14
  std::string ie;           // digits only
  std::string im;           // digits only
  std::string razaoSocial;  // company name, as stored (U1 adds the question-mark fill)
};

// The station's own copy of the company registrations (station values
// CDINSJUREMPR, CDINSCESTAEMPR, CDINSCMUNIEMPR, NMRAZSOCEMPR): what the
// registers write where the company row has no value.
struct EmpresaEstacao {
  std::string cdInsJurEmpr;
  std::string cdInsCestaEmpr;
  std::string cdInscMuniEmpr;
  std::string nmRazSocEmpr;
};

// From the current row of cdsArqEmpresa (getEmpresa: NRINSJUREMPR,
// NRINSCESTA, CDINSCMUNI, NMRAZSOCEMPR), each empty column (blanks count as
// empty) replaced by the station's value: CNPJ, IE and IM without their
// full stops, slashes and hyphens, the CNPJ zero-filled to 14. An empty
// dataset takes every value from the station.
Estabelecimento PreparaEstabelecimento(const ds::Dataset& cdsArqEmpresa, const EmpresaEstacao& estacao);

// Everything the register functions read besides their own rows.
struct ValoresPaf {
  Estabelecimento estabelecimento;
  std::string cdFilial;         // station branch: part of the P2 and E2 alteration keys
  std::string nrSerieEcf;       // station serial (NRSERIEECF of TAVOLO.CDS, deciphered; empty without the file)
  std::string mfAdicional;      // station value MFADICIONAL
  std::string instanteEstoque;  // "yyyymmddhhnnss" (InstanteEstoque)
  std::string marca;            // by the station's printer type (MarcaModeloEstacao)
  std::string modelo;
};

// The stock instant of E3: the date-time text getDataHoraEstoque returns
// (the station's date-time form) as "yyyymmddhhnnss". A text that is no
// date-time, such as the error text of a failed service, throws
// kal::EConvertError naming it.
std::string InstanteEstoque(std::string_view dataHora);

// Brand and model of the station's printer type IDTIPOIMPFIS from the
// printer type table (E3 and H2 do not read the rows' DSMODMARCAECF); both
// empty for a type outside the table.
void MarcaModeloEstacao(int idTipoImpFis, ValoresPaf& valores);

// Whether the PAF-ECF registers file carries P2 and E2 lines: always from
// the form (empty mode); in the host's automatic mode "A" only when the
// interval holds at most one reduction Z (REGISTRO of cdsPrimRedz, the
// packet of getPrimRedz; an empty packet counts 0); never in any other mode.
bool EscreveP2E2(std::string_view modo, const ds::Dataset& cdsPrimRedz);

}  // namespace cli::registers
