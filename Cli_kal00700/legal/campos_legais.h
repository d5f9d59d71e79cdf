// Field text shared by the other legal files.
#pragma once

#include <string>
#include <string_view>

#include "Cli_kal00700/format/format.h"
#include "Cli_kal00700/registers/registros_paf.h"
#include "Cli_kal00700/registers/valores_paf.h"
#include "Cli_kal00700/station/station.h"
#include "kal/text.h"

namespace cli::legal {

// A number the layout writes in a field of `largura` characters must fit
// it: cutting it would write another number. The error names the register
// and the column.
inline const std::string& CabeNoCampo(const std::string& texto, int largura, std::string_view registro,
                                      std::string_view coluna) {
  if (static_cast<int>(kal::Utf8Length(texto)) > largura)
    throw registers::ValorForaDoCampo(std::string(registro) + ": " + std::string(coluna) + " gives \"" + texto +
                                      "\", which does not fit the field of " + std::to_string(largura) + " characters");
  return texto;
}

// The ASCII letters a to z in upper case; every other character as it is.
inline std::string MaiusculasAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The establishment as the card-change and requisitions files write it:
// the station's registrations without ".", "/" and "-", the CNPJ
// zero-filled on the left to 14; the company name as stored.
inline registers::Estabelecimento EstabelecimentoDaEstacao(const station::StationValues& st) {
  registers::Estabelecimento e;
  e.cnpj = cli::FormataCNPJ(st.CDINSJUREMPR);
  e.cnpj = kal::Replicate("0", 14 - static_cast<int>(kal::Utf8Length(e.cnpj))) + e.cnpj;
  e.ie = cli::FormataCNPJ(st.CDINSCESTAEMPR);
  e.im = cli::FormataCNPJ(st.CDINSCMUNIEMPR);
  e.razaoSocial = st.NMRAZSOCEMPR;
  return e;
}

}  // namespace cli::legal
