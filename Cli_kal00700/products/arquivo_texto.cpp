#include "Cli_kal00700/products/arquivo_texto.h"

#include "Cli_kal00700/station/station.h"
#include "kal/files.h"
#include "kal/rtl.h"
#include "kal/text.h"

namespace cli::products {

std::string TipoArquivoTexto(std::string_view tipo) {
  const std::string t = kal::UpperCase(tipo);
  return t == "SINTEGRA" || t == "INDICETEC" ? t : std::string();
}

std::string LinhaIndiceTecnico(const ds::Dataset& indice) {
  return kal::TamFixo(indice.FieldByName("CDPRODUTO").AsString(), 14) +
         kal::TamFixo(indice.FieldByName("NMPRODUTO").AsString(), 50) +
         kal::TamFixo(indice.FieldByName("PRINCIPAL").AsString(), 1) +
         kal::Ajusta(kal::FormatFloat("#0.000", indice.FieldByName("QUANTIDADE").AsFloat()), 9) +
         kal::TamFixo(indice.FieldByName("UNIDADE").AsString(), 6);
}

std::vector<std::string> LinhasArquivoTexto(std::string_view tipo, ds::Dataset& dados) {
  const std::string t = TipoArquivoTexto(tipo);
  std::vector<std::string> linhas;
  if (t.empty()) return linhas;
  linhas.reserve(static_cast<std::size_t>(dados.RecordCount()));
  for (dados.First(); !dados.Eof(); dados.Next())
    linhas.push_back(t == "SINTEGRA" ? dados.FieldByName("DSREGARQMAG").AsString() : LinhaIndiceTecnico(dados));
  return linhas;
}

std::string NrLaudoArquivoTexto(const std::filesystem::path& stationDir) {
  const station::StationFile dados = station::LoadDadosTavolo(stationDir);
  return dados.Exists() ? dados.Deciphered("NRLAUDO") : "NRLAUDO_NAOENCONTRADO";
}

std::string NomeArquivoTexto(std::string_view tipo, std::string_view nrLaudo, kal::TDateTime agora) {
  std::string prefixo = TipoArquivoTexto(tipo) == "INDICETEC" ? "INDTECNICO" : std::string(nrLaudo);
  // The number comes from a station file: it names a file of the directory
  // and never another directory.
  for (char& c : prefixo)
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  return prefixo + kal::FormatDateTime("ddmmyyyyhhnnss", agora) + ".TXT";
}

std::optional<ArquivoTexto> GravaArquivoTexto(std::string_view tipo, ds::Dataset& dados,
                                              const std::filesystem::path& diretorio,
                                              const std::filesystem::path& stationDir, kal::TDateTime agora,
                                              const kal::SignStep& assina) {
  const std::string t = TipoArquivoTexto(tipo);
  if (t.empty()) return std::nullopt;
  const std::string laudo = t == "SINTEGRA" ? NrLaudoArquivoTexto(stationDir) : std::string();
  ArquivoTexto r;
  r.arquivo = diretorio / NomeArquivoTexto(t, laudo, agora);
  // The lines are built first and the file written in one piece, so a
  // failure on any record leaves no half-written file; a signed file is
  // signed before it takes its name, so a failed signature leaves none.
  const std::vector<std::string> linhas = LinhasArquivoTexto(t, dados);
  if (assina) kal::WriteLegalFile(r.arquivo, linhas, assina);
  else kal::WriteLegalFile(r.arquivo, linhas);
  r.linhas = linhas.size();
  return r;
}

}  // namespace cli::products
