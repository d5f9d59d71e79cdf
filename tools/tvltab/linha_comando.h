// The generator's command line, as the Menu Fiscal starts it: one text of
// nine fields, each followed by "_" (the last one too):
//
//   SINTEGRA_<company>_<start>_<end>_<state registration>_A_<branch>_<register>_<store>_
//   SPED_ or DIGITAL_ ... with the electronic tax book's code instead of "A"
//
// The dates are the texts the operator typed; the generator reads them as
// the station's short date format reads them.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "kal/datetime.h"

namespace tvltab {

// A command line that is not the one above: what is wrong with it.
struct LinhaComandoInvalida : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct LinhaComando {
  std::string tipo;  // "SINTEGRA", "SPED" or "DIGITAL", in upper case
  std::string cdEmpresa;
  std::string dataIniTexto, dataFimTexto;  // as typed
  std::string inscEstadual;
  std::string livro;  // "A" for Sintegra; the book's code (CDLIVROMAG) for SPED
  std::string cdFilial, cdCaixa, cdLoja;
  kal::TDateTime dataIni, dataFim;  // the dates those texts are
};

// The text the Menu Fiscal passes (each field followed by "_").
std::string MontaLinhaComando(const std::vector<std::string>& campos);

// Reads the text. Throws LinhaComandoInvalida naming the field: a count of
// fields other than nine, a text not ended by "_", an unknown first field,
// an empty code, a date the station does not read, an end before the start.
LinhaComando LeLinhaComando(std::string_view texto);

}  // namespace tvltab
