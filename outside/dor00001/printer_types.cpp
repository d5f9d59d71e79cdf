#include "dor00001/printer_types.h"

#include <array>
#include <cctype>
#include <stdexcept>

#include "kal/settings.h"
#include "kal/text.h"

namespace dor00001 {

namespace {

struct Linha {
  int tipo;
  const char* marca;
  const char* modelo;
  // Built-in national codes: maker (2 digits, in the order the makers first
  // appear in the type table), kind "01" (ECF-IF), model within the maker.
  // A station whose legal files must carry the codes of the authority's own
  // table lists them as settings CodigoNacionalECF.<type>.
  const char* codigo;
};

constexpr std::array<Linha, 11> kTabela{{
    {17, "SWEDA", "ST100", "010101"},
    {19, "BEMATECH", "MP-2100 TH FI", "020101"},
    {22, "ELGIN", "FIT 1E", "030101"},
    {24, "DARUMA", "FS600", "040101"},
    {25, "SWEDA", "ST200", "010102"},
    {27, "BEMATECH", "MP-4000 TH FI", "020102"},
    {29, "DARUMA", "FS700", "040102"},
    {31, "EPSON", "TM-T81F", "050101"},
    {32, "BEMATECH", "MP-4200 TH FI", "020103"},
    {33, "EPSON", "TM-T900F", "050102"},
    {34, "BEMATECH", "MP-4200 TH FI II", "020104"},
}};

const Linha* procura(int tipo) {
  for (const auto& l : kTabela)
    if (l.tipo == tipo) return &l;
  return nullptr;
}

bool seisDigitos(std::string_view s) {
  if (s.size() != 6) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

std::optional<TipoImpressora> TipoImpressoraFiscal(int idTipoImpFis) {
  if (const Linha* l = procura(idTipoImpFis)) return TipoImpressora{l->marca, l->modelo};
  return std::nullopt;
}

int ColunasImpressora(int t) {
  switch (t) {
    // clang-format off
    case 3: case 4: case 5: case 6: case 17: case 25: return 57;
    // clang-format on
    case 28: return 46;
    default: return 48;
  }
}

std::string FimLinhaImpressora(int t) { return ColunasImpressora(t) == 57 ? std::string("\n\r") : std::string("\n"); }

std::string CodigoNacional(int idTipoImpFis, std::string_view padrao) {
  const std::string key = "CodigoNacionalECF." + std::to_string(idTipoImpFis);
  if (auto v = kal::settings().get(key)) {
    std::string t = kal::Trim(*v);
    if (!seisDigitos(t)) throw std::runtime_error("setting " + key + " must be six digits, got \"" + t + "\"");
    return t;
  }
  if (const Linha* l = procura(idTipoImpFis)) return l->codigo;
  return std::string(padrao);
}

}  // namespace dor00001
