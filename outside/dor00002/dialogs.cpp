/*
 * Holds the dialog-independent half of the package: it appends log, request and spool lines to
 * files under the station directory, routes print texts, checks unsent XML documents and asks for
 * prices. Prices and pending documents come from callbacks that must be installed first; without
 * them the calls report an error. File and printer failures travel as exceptions, while callback
 * failures come back as error texts or are shown to the operator. The XML check presents its list
 * through the virtual search, so the derived class decides how it looks.
 */
#include "dor00002/dialogs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "dor00002/impressora_nf.h"
#include "kal/files.h"
#include "kal/rtl.h"
#include "kal/settings.h"
#include "kal/text.h"

namespace dor00002 {

namespace fs = std::filesystem;

namespace {

// One field of a log line: the separator and line breaks cannot come in
// with an operator's name.
std::string campo(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c == ';' || c == '\n' || c == '\r' || c == '\t') c = ' ';
  return r;
}

// Appends in one write, so that lines of two processes never interleave.
void anexa(const fs::path& arquivo, std::string_view bytes) {
  // The folder is made on demand, so the first line on a new station needs no preparation.
  fs::create_directories(arquivo.parent_path());
  // With O_APPEND the system moves to the end of the file at each write, so a line from another
  // process is not overwritten.
  const int fd = ::open(arquivo.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot append to " + arquivo.string() + ": " + std::strerror(errno));
  std::size_t feito = 0;
  while (feito < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + feito, bytes.size() - feito);
    if (n < 0) {
      // An interrupted call wrote nothing, so the same bytes are tried again.
      if (errno == EINTR) continue;
      // Taken before close, which may change errno.
      const std::string why = std::strerror(errno);
      ::close(fd);
      throw std::runtime_error("cannot append to " + arquivo.string() + ": " + why);
    }
    // A write may accept only part of the bytes; the loop goes on with the rest.
    feito += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) throw std::runtime_error("cannot append to " + arquivo.string() + ": " + std::strerror(errno));
}

// Gives the name shown to the operator. Case and outer blanks are ignored, and an unknown kind
// yields an empty string, which VerificaEnvio turns into an error.
std::string nomeTipoXml(std::string_view tipo) {
  const std::string t = kal::UpperCase(kal::Trim(tipo));
  if (t == "REDUCAOZ") return "Redução Z";
  if (t == "ESTOQUE") return "Estoque";
  return {};
}

}  // namespace

Dialogs::Dialogs(fs::path stationDir) : station_(std::move(stationDir)) {}

// The fallback is asked for on each call and not stored.
fs::path Dialogs::StationDir() const { return station_.empty() ? kal::StationDir() : station_; }

fs::path Dialogs::ArquivoLogAcesso() const {
  return kal::ResolveNoCase(kal::ResolveNoCase(kal::ResolveNoCase(StationDir(), "Dados"), "Log"), "ControleAcesso.log");
}

fs::path Dialogs::ArquivoSpool(std::string_view cdPorta) const {
  // A port is a device name ("COM1", "LPT1", "/dev/usb/lp0", "\\srv\fila"):
  // it becomes one file name of safe characters, never a path.
  std::string nome;
  // For example "/dev/usb/lp0" becomes "_dev_usb_lp0", and a leading dot is replaced as well, so
  // ".." becomes "_.".
  for (char c : kal::Trim(cdPorta)) {
    const bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    nome += ok ? c : '_';
  }
  while (!nome.empty() && nome.front() == '.') nome.front() = '_';
  // Blank ports share one spool file.
  if (nome.empty()) nome = "SEM_PORTA";
  return kal::ResolveNoCase(kal::ResolveNoCase(StationDir(), "ImpressoraNF"), nome + ".txt");
}

fs::path Dialogs::ArquivoBaixaDados() const {
  return kal::ResolveNoCase(kal::ResolveNoCase(StationDir(), "Dados"), "BaixaDados.txt");
}

void Dialogs::LogControleAcess(std::string_view cdFilial, std::string_view cdCaixa, std::string_view cdAcesso,
                               std::string_view cdOperador, std::string_view nmOperador, std::string_view p6,
                               std::string_view dsAcesso, std::string_view p8) {
  // In this format mm is the month and nn the minutes. Each line has nine fields: this one and the
  // eight values, empty ones included, so positions stay fixed.
  std::string linha = kal::FormatDateTime("dd/mm/yyyy hh:nn:ss", kal::Now());
  for (std::string_view v : {cdFilial, cdCaixa, cdAcesso, cdOperador, nmOperador, p6, dsAcesso, p8})
    linha += ";" + campo(v);
  anexa(ArquivoLogAcesso(), linha + "\n");
}

void Dialogs::ImprimePadrao(std::string_view cdPorta, std::string_view idTipoImpNf, std::string_view texto) {
  // Resolved on each print, so a changed port setting applies to the next text.
  const DestinoImpNF destino = ResolvePortaImpNF(cdPorta, StationDir());
  // The station's paper spool keeps the text as the operator reads it; a
  // printer gets its own bytes.
  if (destino.tipo == DestinoImpNF::Tipo::Spool) {
    // The text is appended as received, without code page conversion, printer commands or a line
    // break of its own.
    anexa(ArquivoSpool(cdPorta), texto);
    return;
  }
  EnviaImpNF(destino, BytesImpNF(idTipoImpNf, texto));
}

// The result is true whenever it returns; a request that cannot be written surfaces as the
// exception from anexa.
bool Dialogs::CriaBaixaDados(std::string_view cdFilial, std::string_view cdCaixa, std::string_view descricao) {
  anexa(ArquivoBaixaDados(), kal::FormatDateTime("dd/mm/yyyy hh:nn:ss", kal::Now()) + ";" + campo(cdFilial) + ";" +
                                 campo(cdCaixa) + ";" + campo(descricao) + "\n");
  return true;
}

bool Dialogs::VerificaEnvio(std::string_view idEsquema, std::string_view cdFilial, std::string_view cdCaixa,
                            std::string_view tipo, std::string& resultado) {
  const std::string nome = nomeTipoXml(tipo);
  // Shows the text and yields false, so each failing check can leave in one statement, with
  // resultado still unchanged.
  auto falha = [&](const std::string& texto) {
    kal::Mensagem(texto, "", "N", "N", kal::TTipoMsg::Erro, "", idEsquema);
    return false;
  };
  if (nome.empty()) return falha("Tipo de documento XML desconhecido: \"" + std::string(tipo) + "\"");
  if (!fonteXml_) return falha("A verificação dos XML de " + nome + " não está disponível nesta estação.");
  auto r = fonteXml_(idEsquema, cdFilial, cdCaixa, tipo);
  if (auto* e = std::get_if<kal::ErrorText>(&r)) return falha(e->text);
  ds::Dataset& lista = std::get<ds::Dataset>(r);
  // A dataset that is not open counts as no pending documents.
  const int n = lista.Active() ? lista.RecordCount() : 0;
  resultado = std::to_string(n);
  if (n == 0) {
    kal::Mensagem("Não há documentos XML de " + nome + " pendentes de envio ao fisco.", "", "N", "N",
                  kal::TTipoMsg::Informacao, "", idEsquema);
    return true;
  }
  lista.First();
  // The search serves only to show the list, so its answer is not used.
  Pesquisa(lista, "", "N", 0, 0, 0, 0, 0);
  std::string texto = std::to_string(n) + (n == 1 ? " documento XML de " : " documentos XML de ") + nome +
                      (n == 1 ? " pendente" : " pendentes") + " de envio ao fisco.";
  // With 7 documents 3 remain and a warning is shown; with 9 the singular wording is used; with 10
  // or more the value is zero or negative and the message becomes an error.
  const int restam = kLimiteXmlPendentes - n;
  if (restam > 0)
    texto += restam == 1 ? " Falta 1 para o limite de " + std::to_string(kLimiteXmlPendentes) + "."
                         : " Faltam " + std::to_string(restam) + " para o limite de " +
                               std::to_string(kLimiteXmlPendentes) + ".";
  else texto += " O limite de " + std::to_string(kLimiteXmlPendentes) + " foi atingido: envie os documentos ao fisco.";
  kal::Mensagem(texto, "", "N", "N", restam > 0 ? kal::TTipoMsg::Aviso : kal::TTipoMsg::Erro, "", idEsquema);
  // True means the check was made, even with the limit reached; callers have to read resultado for
  // the number.
  return true;
}

void CriaRetornaPreco(ds::Dataset& d) {
  // Closed first because the field definitions are replaced and the dataset is created anew, which
  // drops earlier rows.
  d.Close();
  auto& defs = d.GetFieldDefs();
  defs.Clear();
  // The order of both lists must match the values AppendRecord gets in ChamaFuncaoGetRetornaPreco,
  // which are matched by position.
  for (const char* f : {"VRPRECO", "VRDESCONTO", "VRACRESCIMO", "VRPRECOCLIE", "VRPRECODIA"})
    defs.Add(f, ds::FieldType::Float);
  for (const char* f : {"IDPRECVARIA", "IDPERCVALOR", "IDACREDESC"}) defs.Add(f, ds::FieldType::String, 1);
  d.CreateDataSet();
}

kal::ServerResult<bool> Dialogs::ChamaFuncaoGetRetornaPreco(const std::vector<ds::Value>& params,
                                                            ds::Dataset& retornaPreco) {
  // Checked first because the values are then read by fixed index.
  if (params.size() != 7)
    return kal::ErrorText{"ChamaFuncaoGetRetornaPreco takes 7 values, got " + std::to_string(params.size())};
  // Turns each value into text whatever type the caller used: null becomes empty, 12 becomes "12",
  // and what is none of the tested types is read as a date and time.
  auto texto = [&](std::size_t i) -> std::string {
    const ds::Value& v = params[i];
    if (v.IsNull()) return {};
    if (v.IsString()) return v.GetString();
    if (v.IsInt()) return std::to_string(v.GetInt());
    if (v.IsDouble()) return kal::FloatToStr(v.GetDouble());
    if (v.IsBool()) return v.GetBool() ? "True" : "False";
    return kal::DateTimeToStr(v.GetDateTime());
  };
  ConsultaPreco q{texto(0), texto(1), texto(2), texto(3), texto(4), texto(5), texto(6)};
  if (!fontePreco_) return kal::ErrorText{"the price service is not available on this station"};
  auto r = fontePreco_(q);
  // Up to here retornaPreco is untouched, so a failed call leaves the caller's previous contents
  // in place.
  if (auto* e = std::get_if<kal::ErrorText>(&r)) return *e;
  CriaRetornaPreco(retornaPreco);
  // No price is not an error: the dataset then stays open with its columns and no row.
  if (const auto& linha = std::get<std::optional<LinhaPreco>>(r)) {
    retornaPreco.AppendRecord({linha->VRPRECO, linha->VRDESCONTO, linha->VRACRESCIMO, linha->VRPRECOCLIE,
                               linha->VRPRECODIA, linha->IDPRECVARIA, linha->IDPERCVALOR, linha->IDACREDESC});
  }
  retornaPreco.First();
  return true;
}

}  // namespace dor00002
