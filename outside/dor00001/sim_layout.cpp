// How the simulated printer lays a document out on its paper.
#include "dor00001/printer_types.h"
#include "dor00001/sim_internal.h"
#include "kal/rtl.h"
#include "kal/text.h"

namespace dor00001::sim {

// The amount becomes a double here for display alone: 123456 centavos turn into 1234.56 before
// formatting.
std::string Valor(std::int64_t centavos) { return kal::FormatFloat("#,##0.00", static_cast<double>(centavos) / 100.0); }

std::string Zeros(long long n, int largura) { return kal::Ajusta(std::to_string(n), largura); }

// Lengths are counted in characters, not bytes, so accented labels still line up. With 48 columns
// and a value of 8 characters, the label is widened to 40 and the value ends in column 48.
std::vector<std::string> Rotulo(std::string_view rotulo, std::string_view valor, int colunas) {
  const int lr = static_cast<int>(kal::Utf8Length(rotulo));
  const int lv = static_cast<int>(kal::Utf8Length(valor));
  // The extra 1 keeps at least one blank between label and value.
  if (lr + 1 + lv <= colunas) return {kal::TamFixo(rotulo, colunas - lv) + std::string(valor)};
  return {kal::TamFixo(rotulo, colunas), kal::TamFixoR(valor, colunas)};
}

std::vector<std::string> Quebra(std::string_view texto, int colunas) {
  std::vector<std::string> out;
  std::vector<std::string> partes = kal::Split(texto, '\n');
  // A terminator at the very end ends the last line; it is no empty line.
  if (partes.size() > 1 && (partes.back().empty() || partes.back() == "\r")) partes.pop_back();
  for (std::string linha : partes) {
    // Printers of the 57-column row end lines with LF CR, so the CR can
    // stand at the start of the next line.
    if (!linha.empty() && linha.front() == '\r') linha.erase(0, 1);
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    const std::size_t n = kal::Utf8Length(linha);
    // An empty line must be kept by hand, because the cutting loop below would run zero times and
    // lose it.
    if (n == 0) {
      out.emplace_back();
      continue;
    }
    // Cuts at the column without regard to words: 100 characters at 48 columns give 48, 48 and 4.
    // A colunas of zero would never end the loop.
    for (std::size_t at = 0; at < n; at += static_cast<std::size_t>(colunas))
      out.push_back(kal::Utf8Substr(linha, at, static_cast<std::size_t>(colunas)));
  }
  return out;
}

// The counters, type and issue time of d must be set before the call, since the heading prints
// them.
std::vector<std::string> Documento(const EstadoEcf& e, const DocumentoMfd& d, std::string_view titulo,
                                   const std::vector<std::string>& corpo) {
  const int w = ColunasImpressora(e.idTipoImpFis);
  std::vector<std::string> l;
  auto centro = [&](std::string_view s) {
    // The text is cut to the width first, so a long name is centred piece by piece.
    for (const auto& q : Quebra(s, w)) l.push_back(kal::TrimRight(kal::Centraliza(q, w)));
  };
  if (!e.razaoSocial.empty()) centro(e.razaoSocial);
  if (!e.endereco.empty()) centro(e.endereco);
  l.push_back("CNPJ:" + e.cnpj);
  l.push_back("IE:" + e.ie);
  if (!e.im.empty()) l.push_back("IM:" + e.im);
  l.push_back(kal::Replicate("-", w));
  const std::string quando = kal::FormatDateTime("dd/mm/yyyy hh:nn:ss", d.emissao);
  // A coupon shows its CCF, a reduction Z the COO alone, and other documents their GNF.
  std::string contadores = d.tipo == "CF"   ? "CCF:" + Zeros(d.ccf, 6)
                           : d.tipo == "RZ" ? std::string()
                                            : "GNF:" + Zeros(d.gnf, 6);
  contadores += (contadores.empty() ? "" : " ") + std::string("COO:") + Zeros(d.coo, 6);
  for (auto& x : Rotulo(quando, contadores, w)) l.push_back(std::move(x));
  centro(titulo);
  // Body rows that already fit pass through unchanged; longer ones are split here.
  for (const auto& c : corpo)
    for (auto& q : Quebra(c, w)) l.push_back(std::move(q));
  l.push_back(kal::Replicate("-", w));
  const auto tipo = TipoImpressoraFiscal(e.idTipoImpFis);
  const std::string marca = tipo ? tipo->marca + " " + tipo->modelo : std::string();
  for (auto& x : Rotulo(marca.empty() ? "ECF-IF" : marca + " ECF-IF", "ECF:" + e.nrEcf, w)) l.push_back(x);
  for (auto& x : Rotulo("FAB:" + e.nrSerie, "BR", w)) l.push_back(x);
  return l;
}

}  // namespace dor00001::sim
