// The memory files the simulated printer writes for the module: the MFD data
// file, the Ato Cotepe 17/04 files and the fiscal memory file. Text lines,
// fixed-width records, CR LF, the station's code page; the same memory gives
// the same bytes.
#include <map>

#include "dor00001/printer_types.h"
#include "dor00001/sim_internal.h"
#include "kal/files.h"
#include "kal/rtl.h"
#include "kal/text.h"

namespace dor00001::sim {

namespace fs = std::filesystem;

namespace {

// A printer type that the lookup does not know gives an empty text instead of an error, so header
// lines and fixed-width fields are still written, just without a brand.
std::string marca(const EstadoEcf& e) {
  auto t = TipoImpressoraFiscal(e.idTipoImpFis);
  return t ? t->marca : std::string();
}
std::string modelo(const EstadoEcf& e) {
  auto t = TipoImpressoraFiscal(e.idTipoImpFis);
  return t ? t->modelo : std::string();
}
// Keeps the ASCII digits and drops the rest: 12.345.678/0001-00 becomes 12345678000100, the 14
// characters of the CNPJ field in record E02.
std::string digitos(std::string_view s) {
  std::string d;
  for (char c : s)
    if (c >= '0' && c <= '9') d += c;
  return d;
}
// Amounts go into the records as whole centavos without a separator, so 1.234,56 is the number
// 123456 brought to largura characters.
std::string quantia(std::int64_t centavos, int largura) { return Zeros(centavos, largura); }

}  // namespace

// Collects the lines in memory and hands them over in one call at the end. A ruler as wide as the
// printer's row stands before each document and one more closes the file: two documents give three
// rulers, none gives a single ruler after the header.
void EscreveArquivoMfd(const fs::path& destino, const EstadoEcf& e, const std::vector<DocumentoMfd>& docs,
                       std::string_view intervalo) {
  std::vector<std::string> l;
  l.push_back("MEMORIA DE FITA DETALHE");
  l.push_back("ECF: " + e.nrSerie);
  l.push_back("MARCA: " + marca(e) + "  MODELO: " + modelo(e) + "  ECF: " + e.nrEcf);
  l.push_back("CNPJ: " + e.cnpj + "  IE: " + e.ie);
  l.push_back("INTERVALO: " + std::string(intervalo));
  l.push_back("DOCUMENTOS: " + std::to_string(docs.size()));
  const std::string regua = kal::Replicate("=", ColunasImpressora(e.idTipoImpFis));
  for (const auto& d : docs) {
    l.push_back(regua);
    l.push_back("DOC COO:" + Zeros(d.coo, 6) + " GNF:" + Zeros(d.gnf, 6) + " CCF:" + Zeros(d.ccf, 6) +
                " CRZ:" + Zeros(d.crz, 4) + " TIPO:" + d.tipo +
                " EMISSAO:" + kal::FormatDateTime("dd/mm/yyyy hh:nn:ss", d.emissao));
    // These lines were laid out when the document was issued and are copied as stored, so later
    // changes to the printer's state do not alter them.
    for (const auto& x : d.linhas) l.push_back(x);
  }
  l.push_back(regua);
  kal::WriteLegalFile(destino, l);
}

// With no documents there is no file and the result is empty, so a caller that takes the first
// name must make sure beforehand that docs has an element.
std::vector<std::string> EscreveAtoCotepe(const fs::path& dir, const EstadoEcf& e,
                                          const std::vector<DocumentoMfd>& docs,
                                          const std::vector<ReducaoZ>& reducoes) {
  std::map<std::string, std::vector<const DocumentoMfd*>> porDia;  // yyyymmdd keeps the days in order
  // The key is the movement day, not the day of issue: a reduction Z printed after midnight for
  // the day before goes into that day's file. The pointers refer to elements of docs, which must
  // not change while the map is in use.
  for (const auto& d : docs) porDia[DataCompacta(d.dataMovimento)].push_back(&d);
  const std::string serie = kal::TamFixo(e.nrSerie, 20);
  std::vector<std::string> nomes;
  int volume = 0;
  for (const auto& [dia, lista] : porDia) {
    std::vector<std::string> l;
    int crzIni = 0, crzFim = 0;
    for (const auto* d : lista) {
      // Zero means that no number was found yet. Documents with CRZ 12, 11 and 12 give crzIni 11
      // and crzFim 12.
      if (crzIni == 0 || d->crz < crzIni) crzIni = d->crz;
      if (d->crz > crzFim) crzFim = d->crz;
    }
    // E01: the printer; E02: the establishment using it.
    l.push_back("E01" + serie + "ECF-IF " + kal::TamFixo(marca(e), 20) + kal::TamFixo(modelo(e), 20) +
                kal::Ajusta(e.nrEcf, 3) + Zeros(crzIni, 6) + Zeros(crzFim, 6) + dia + dia);
    l.push_back("E02" + serie + kal::Ajusta(digitos(e.cnpj), 14) + kal::TamFixo(e.ie, 14) +
                kal::TamFixo(e.razaoSocial, 40) + kal::TamFixo(e.endereco, 120) + Zeros(e.cro, 6));
    // E12: the reductions Z of the day; E14: fiscal coupons; E16: other documents.
    for (const auto* d : lista) {
      if (d->tipo != "RZ") continue;
      // The COO alone joins an RZ document to its reduction in the fiscal memory; without a match
      // there, no E12 record is written.
      for (const auto& z : reducoes)
        if (z.coo == d->coo)
          l.push_back("E12" + serie + Zeros(z.crz, 6) + Zeros(z.coo, 6) + Zeros(z.cro, 6) +
                      DataCompacta(z.dataMovimento) + kal::FormatDateTime("yyyymmddhhnnss", z.emissao) +
                      quantia(z.vendaBruta, 14) + quantia(z.grandeTotal, 18));
    }
    for (const auto* d : lista)
      if (d->tipo == "CF")
        l.push_back("E14" + serie + Zeros(d->ccf, 6) + Zeros(d->coo, 6) + DataCompacta(d->emissao) +
                    quantia(d->valor, 14));
    for (const auto* d : lista)
      if (d->tipo != "CF" && d->tipo != "RZ")
        l.push_back("E16" + serie + Zeros(d->coo, 6) + Zeros(d->gnf, 6) + kal::TamFixo(d->tipo, 2) +
                    kal::FormatDateTime("yyyymmddhhnnss", d->emissao));
    // The counter goes up before use, so the first file ends in 001. Days without documents take
    // no number.
    const std::string nome = "BEJ15444." + Zeros(++volume, 3);
    kal::WriteLegalFile(dir / nome, l);
    nomes.push_back(nome);
  }
  return nomes;
}

// Each RZ line has the fields of an E12 record without the serial number. With no reductions the
// file ends at the count line.
void EscreveArquivoMf(const fs::path& destino, const EstadoEcf& e, const std::vector<ReducaoZ>& reducoes) {
  std::vector<std::string> l;
  l.push_back("MEMORIA FISCAL");
  l.push_back("ECF: " + e.nrSerie);
  l.push_back("MARCA: " + marca(e) + "  MODELO: " + modelo(e) + "  ECF: " + e.nrEcf);
  l.push_back("CNPJ: " + e.cnpj + "  IE: " + e.ie);
  // This total is formatted for reading, unlike the plain centavos in the RZ lines.
  l.push_back("CRO: " + Zeros(e.cro, 4) + "  CRZ: " + Zeros(e.crz, 4) + "  GT: " + Valor(e.grandeTotal));
  l.push_back("REDUCOES: " + std::to_string(reducoes.size()));
  for (const auto& z : reducoes)
    l.push_back("RZ" + Zeros(z.crz, 6) + Zeros(z.coo, 6) + Zeros(z.cro, 6) + DataCompacta(z.dataMovimento) +
                kal::FormatDateTime("yyyymmddhhnnss", z.emissao) + quantia(z.vendaBruta, 14) +
                quantia(z.grandeTotal, 18));
  kal::WriteLegalFile(destino, l);
}

}  // namespace dor00001::sim
