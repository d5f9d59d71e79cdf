// Vendas do Período: the page "SINTEGRA" with its inner pages "Sintegra"
// (Convênio 57/95) and "Sped" (Ato Cotepe ICMS 09/08), the start of the
// generator program and the wait for it, and the page "SINTEGRA NOVO",
// whose "Gerar Arquivo " writes the lines the generator stored as a signed
// text file.
//
// The generator is started as a child process, its command line one
// argument (no shell reads it). The wait ends when it has ended, or at the
// time limit of the setting TvlTabTempoLimite (seconds, 30 minutes by
// default), and a generator that did not start, that failed or that was
// stopped at the limit is reported instead of "SINTEGRA NOVO".
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "Cli_kal00700/form/frm_rel_fiscais.h"
#include "Cli_kal00700/form/processos.h"
#include "Cli_kal00700/messages/catalogue.h"
#include "Srv_kal00700/services_docs.h"
#include "Srv_kal00700/services_produtos.h"
#include "dor00002/dialogs.h"
#include "kal/files.h"
#include "kal/rtl.h"
#include "kal/settings.h"
#include "kal/text.h"

extern char** environ;

namespace cli::form {

namespace fs = std::filesystem;

namespace {

constexpr const char* kGerador = "TvlTab";

// The generator's log, where it says why it failed (its last line).
std::string UltimaLinhaLog() {
  std::ifstream in(kal::StationDir() / "Dados" / "Log" / "TvlTab.log");
  std::string l, ultima;
  while (std::getline(in, l))
    if (!kal::Trim(l).empty()) ultima = l;
  return kal::Trim(ultima);
}

// Starts the program with one argument, the station directory in its
// environment. The error text when it could not be started.
std::string Inicia(const fs::path& programa, const std::string& argumento, pid_t& pid) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, "MENUFISCAL_STATION=", 19) != 0) env.emplace_back(*e);
  env.push_back("MENUFISCAL_STATION=" + kal::StationDir().string());
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string prog = programa.string(), arg = argumento;
  char* argv[] = {prog.data(), arg.data(), nullptr};
  const int r = posix_spawn(&pid, prog.c_str(), nullptr, nullptr, argv, envp.data());
  return r == 0 ? std::string() : std::string(std::strerror(r));
}

}  // namespace

void TfrmRelFiscais::registraVendasPeriodo() {
  auto on = [this](const char* name, void (TfrmRelFiscais::*handler)()) {
    actions_[name] = [this, handler] { (this->*handler)(); };
  };
  on("blbVendaPeriodo", &TfrmRelFiscais::blbVendaPeriodoClick);
  on("sbtMudaSintegra", &TfrmRelFiscais::sbtMudaSintegraClick);
  on("sbtMudaSped", &TfrmRelFiscais::sbtMudaSpedClick);
  on("sbtGeraSintegra", &TfrmRelFiscais::sbtGeraSintegraClick);
  on("sbtGeraSped", &TfrmRelFiscais::sbtGeraSpedClick);
  on("sbtGerarSintegra", &TfrmRelFiscais::sbtGerarSintegraClick);
  processoRodando = ProcessoRodando;
}

void TfrmRelFiscais::blbVendaPeriodoClick() {
  if (!station::TavoloExists(diretorioExecutavel())) {
    Mostra("Arq_NConfig", kal::TTipoMsg::Erro, station.IDESQUEMA);
    return;
  }
  ControleBotoes(false);
  abrePagina("SINTEGRA");
  sbtGeraSped.caption = station.SGESTADOFILI == "DF" ? "Arquivo Digital" : "Gerar &SPED";
  sbtMudaSintegra.down = true;
  sbtMudaSped.down = false;
  ntbGeracao.page = "Sintegra";
}

void TfrmRelFiscais::sbtMudaSintegraClick() {
  sbtMudaSintegra.down = true;
  sbtMudaSped.down = false;
  ntbGeracao.page = "Sintegra";
}

void TfrmRelFiscais::sbtMudaSpedClick() {
  sbtMudaSped.down = true;
  sbtMudaSintegra.down = false;
  ntbGeracao.page = "Sped";
}

fs::path TfrmRelFiscais::GeradorVendasPeriodo() const {
  if (!geradorVendasPeriodo.empty()) return geradorVendasPeriodo;
  // Beside the host's executable, else in the station directory; the name
  // without regard to letter case.
  for (const fs::path& dir : {kal::ExecutableDir(), diretorioExecutavel()}) {
    for (const char* nome : {"TvlTab", "TvlTab.exe"}) {
      fs::path p = kal::ResolveNoCase(dir, nome);
      std::error_code ec;
      if (fs::is_regular_file(p, ec)) return p;
    }
  }
  return kal::ExecutableDir() / kGerador;
}

bool TfrmRelFiscais::executaGerador(const std::vector<std::string>& campos, const char* chaveAguarde) {
  // The company of the station, as the generator will read it.
  cdsEmpresa = kal::MensagemMetodo(srv::BuscaDadosEmpresa(station.CDEMPRESA), true, 0, "BuscaDadosEmpresa",
                                   "Cli_Kal00700", "", station.IDESQUEMA);
  cdsEmpresa.SetName("cdsEmpresa");
  std::string linha;
  for (const std::string& c : campos) linha += c + "_";
  const fs::path programa = GeradorVendasPeriodo();
  const int limite = kal::settings().intValue("TvlTabTempoLimite", 30 * 60);

  dialogs().AtivaProcesso(this, msgPadrao().Msg(chaveAguarde), posicao[0], posicao[1]);
  struct Fecha {
    dor00002::Dialogs& d;
    ~Fecha() { d.DesativaProcesso(); }
  } fecha{dialogs()};

  pid_t pid = 0;
  const std::string erro = Inicia(programa, linha, pid);
  if (!erro.empty()) {
    MostraTexto("Não foi possível iniciar o gerador " + programa.string() + ": " + erro, kal::TTipoMsg::Erro,
                station.IDESQUEMA);
    return false;
  }
  const std::string nome = programa.filename().string();
  const auto inicio = std::chrono::steady_clock::now();
  int status = 0;
  bool terminou = false;
  for (;;) {
    if (!terminou && waitpid(pid, &status, WNOHANG) == pid) terminou = true;
    // While a process of the generator's name runs, the work may still be
    // going on (as the platform's wait looks for it).
    if (terminou && !(processoRodando && processoRodando(nome))) break;
    const auto passou = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - inicio);
    if (passou.count() >= limite) {
      if (!terminou) {
        kill(pid, SIGTERM);
        waitpid(pid, &status, 0);
      }
      MostraTexto("O gerador " + nome + " não terminou em " + std::to_string(limite) +
                      " segundos (TvlTabTempoLimite) e foi interrompido; o arquivo não foi gerado.",
                  kal::TTipoMsg::Erro, station.IDESQUEMA);
      return false;
    }
    // The waiting window shows the time against the limit (and paints).
    dialogs().UpdBarraProgresso(static_cast<int>(passou.count()), limite,
                                std::to_string(passou.count()) + " s / " + std::to_string(limite) + " s");
    if (progressoGerador) progressoGerador(static_cast<int>(passou.count()), limite);
    std::this_thread::sleep_for(std::chrono::milliseconds(intervaloEspera));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    const std::string como = WIFEXITED(status) ? "terminou com o código " + std::to_string(WEXITSTATUS(status))
                                               : "foi interrompido pelo sinal " + std::to_string(WTERMSIG(status));
    const std::string log = UltimaLinhaLog();
    MostraTexto("O gerador " + nome + " " + como + (log.empty() ? std::string(".") : ": " + log), kal::TTipoMsg::Erro,
                station.IDESQUEMA);
    return false;
  }
  abrePagina("SINTEGRA NOVO");
  return true;
}

void TfrmRelFiscais::sbtGeraSintegraClick() {
  if (!kal::TryStrToDate(edtDataIniSint.text)) {
    Mostra("DataIni_Invalida", kal::TTipoMsg::Aviso, station.IDESQUEMA);
    focus = "edtDataIniSint";
    return;
  }
  if (!kal::TryStrToDate(edtDataFinSint.text)) {
    Mostra("DataFin_Invalida", kal::TTipoMsg::Aviso, station.IDESQUEMA);
    focus = "edtDataFinSint";
    return;
  }
  executaGerador({"SINTEGRA", station.CDEMPRESA, edtDataIniSint.text, edtDataFinSint.text, station.CDINSCESTAEMPR, "A",
                  station.CDFILIAL, station.CDCAIXA, station.CDLOJA},
                 "Aguarde_Gerando_Sintegra");
}

void TfrmRelFiscais::sbtGeraSpedClick() {
  if (!kal::TryStrToDate(edtDataIniVenda.text)) {
    Mostra("DataIni_Invalida", kal::TTipoMsg::Aviso, station.IDESQUEMA);
    focus = "edtDataIniVenda";
    return;
  }
  if (!kal::TryStrToDate(edtDataFinVenda.text)) {
    Mostra("DataFin_Invalida", kal::TTipoMsg::Aviso, station.IDESQUEMA);
    focus = "edtDataFinVenda";
    return;
  }
  if (kal::Trim(edtLivroMag.text).empty()) {
    Mostra("LivroMag_Inf", kal::TTipoMsg::Aviso, station.IDESQUEMA);
    focus = "edtLivroMag";
    return;
  }
  executaGerador(
      {station.SGESTADOFILI == "DF" ? "DIGITAL" : "SPED", station.CDEMPRESA, edtDataIniVenda.text, edtDataFinVenda.text,
       station.CDINSCESTAEMPR, edtLivroMag.text, station.CDFILIAL, station.CDCAIXA, station.CDLOJA},
      "Aguarde_Gerando_Sped");
}

void TfrmRelFiscais::sbtGerarSintegraClick() {
  srv::Packet p = srv::Verifica_Sintegra(station.CDFILIAL, station.CDCAIXA, station.CDLOJA);
  if (auto* e = std::get_if<kal::ErrorText>(&p)) throw std::runtime_error(e->text);
  cdsSintegra = std::move(std::get<ds::Dataset>(p));
  cdsSintegra.SetName("cdsSintegra");
  if (cdsSintegra.RecordCount() == 0) {
    Mostra("NOTFOUD_SINTEGRA", kal::TTipoMsg::Informacao, station.IDESQUEMA);
    return;
  }
  cdsSintegra.SetIndexName("");
  cdsSintegra.ClearIndexDefs();
  cdsSintegra.AddIndex({"Indice", "NRSEQSINTEGRA", true, false});
  cdsSintegra.SetIndexName("Indice");
  cdsSintegra.First();
  GravaArquivoTexto("SINTEGRA", cdsSintegra);
}

}  // namespace cli::form
