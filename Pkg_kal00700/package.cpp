/*
 * Runs the Menu Fiscal form on behalf of a host that calls plain C functions. An entry that works
 * with the form does so inside cli::Barreira, on a pkg::SessaoForm made for the call or on the
 * form already open in frmRelFiscais. Results outlive the form: the paths of the generated files
 * are copied into static strings, which the host reads afterwards through the query entries. The
 * display mode works the other way round, since MenuFiscal_DefineVisao stores it and the next
 * RelFiscais reads it.
 */
#include "Pkg_kal00700/package.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "Cli_kal00700/form/frm_rel_fiscais.h"
#include "Cli_kal00700/form/script.h"
#include "Cli_kal00700/messages/barreira.h"
#include "Pkg_kal00700/janela.h"
#include "Pkg_kal00700/sessao.h"
#include "Srv_kal00700/data_module.h"
#include "dor00002/console_dialogs.h"
#include "dor00002/scripted_dialogs.h"
#include "kal/messages.h"
#include "kal/settings.h"

// Keeps an entry visible to the host's loader even when the library is built with hidden symbols
// by default.
#define MF_EXPORT __attribute__((visibility("default")))

extern "C" {
MF_EXPORT MenuFiscalDataModule* rdmRelFiscais = nullptr;
MF_EXPORT MenuFiscalForm* frmRelFiscais = nullptr;
MF_EXPORT const char* stDiretorioMenuFiscal = "";
MF_EXPORT const char* stVrTotGer = "";
MF_EXPORT const char* stNrSerieECF = "";
MF_EXPORT const char* stBuscaTotGer = "";
MF_EXPORT const char* stBuscaNrSerieEcf = "";
}

namespace {

// A function-local static is built on first use, so the load-time function below can count on it
// whatever the initialisation order.
int& referencias() {
  static int n = 0;
  return n;
}
// Owns the characters stDiretorioMenuFiscal points to; changing it after load would leave that
// pointer dangling.
std::string& diretorio() {
  static std::string d;
  return d;
}

// Process-wide and kept between runs: a mode once chosen holds until the next accepted
// MenuFiscal_DefineVisao.
struct Visao {
  std::string mode = "window";
  std::string arg;
  int resultado = 0;
} visao;

// The package's initialisation: the output directory beside the host's
// executable. The platform's short (8.3) form of a path does not exist on
// Linux, so the long form is kept; it may hold blanks, and every file name is
// passed whole.
__attribute__((constructor)) void inicializa() {
  // Only the first call does the work: the count goes from 0 to 1 and the test sees 0; a second
  // call sees 1 and returns.
  if (referencias()++ > 0) return;
  try {
    diretorio() = (kal::StationDir() / "Dados" / "MenuFiscal").string();
  } catch (...) {
    // An exception leaving a load-time function would end the host process, so a failure leaves
    // the directory empty and loading goes on.
    diretorio().clear();
  }
  stDiretorioMenuFiscal = diretorio().c_str();
}

__attribute__((destructor)) void finaliza() {
  // Mirrors the count taken at load: 1 drops to 0 and the globals go back to literals, away from
  // the string's storage.
  if (--referencias() > 0) return;
  stDiretorioMenuFiscal = stVrTotGer = stNrSerieECF = stBuscaTotGer = stBuscaNrSerieEcf = "";
}

// Both pointers name the same object, so it is deleted once and both are cleared. With no module
// the delete does nothing.
void liberaDataModule() {
  delete srv::rdmRelFiscais;
  srv::rdmRelFiscais = nullptr;
  rdmRelFiscais = nullptr;
}

// Reuses the existing module. If connecting throws, the module stays in both pointers and the next
// call tries the connection again on it.
srv::TrdmRelFiscais* criaDataModule() {
  if (!srv::rdmRelFiscais) {
    srv::rdmRelFiscais = new srv::TrdmRelFiscais();
    rdmRelFiscais = srv::rdmRelFiscais;
  }
  // The connection is opened here; a failure ends the start-up.
  srv::rdmRelFiscais->adcRelFiscal.SetConnected(true);
  return srv::rdmRelFiscais;
}

std::string& ultimoArquivoPaf() {
  static std::string a;
  return a;
}

// A form that wrote no file leaves the earlier path in place.
void guardaArquivoPaf(const cli::form::TfrmRelFiscais& form) {
  if (!form.arquivoPafEcf.empty()) ultimoArquivoPaf() = form.arquivoPafEcf.string();
}

struct UltimoPafNfce {
  std::string arquivo;
  bool assinado = false;
};
UltimoPafNfce& ultimoPafNfce() {
  static UltimoPafNfce u;
  return u;
}

// Path and signature flag are replaced together, so the flag describes the file whose path is
// kept.
void guardaArquivoPafNfce(const cli::form::TfrmRelFiscais& form) {
  if (form.arquivoPafNfce.empty()) return;
  ultimoPafNfce() = {form.arquivoPafNfce.string(), form.pafNfceAssinado};
}

// The window wins when there is one. `scripted` is dereferenced only in script mode, where
// RelFiscais has set it; in the other modes it is null.
void mostraModal(cli::form::TfrmRelFiscais& form, dor00002::ScriptedDialogs* scripted,
                 kal::RecordingMessageSink* recorder, pkg::SessaoJanela* janela) {
  if (janela) {
    janela->Mostra(form);
    return;
  }
  if (visao.mode == "script") {
    std::ifstream file;
    std::istream* in = &std::cin;
    if (visao.arg != "-") {
      file.open(visao.arg);
      if (!file) throw std::runtime_error("cannot read the form script " + visao.arg);
      in = &file;
    }
    cli::form::RunFormScript(form, *scripted, *recorder, *in, std::cout);
    return;
  }
  std::fprintf(stderr, "menufiscal: no display available: the Menu Fiscal window is not shown\n");
}

}  // namespace

srv::TrdmRelFiscais* pkg::CriaDataModule() { return criaDataModule(); }

extern "C" {

// An unknown or null mode returns before anything is stored, so the previous mode and argument
// stay in force.
MF_EXPORT int MenuFiscal_DefineVisao(const char* mode, const char* arg) {
  const std::string m = mode ? mode : "";
  if (m != "headless" && m != "script" && m != "window") return -1;
  visao.mode = m;
  visao.arg = arg ? arg : "";
  return 0;
}

// RelFiscais zeroes this at its start in every mode and sets it to 1 when the barrier reports a
// failure.
MF_EXPORT int MenuFiscal_ResultadoScript(void) { return visao.resultado; }

MF_EXPORT void RelFiscais(void) {
  visao.resultado = 0;
  const bool scripted = visao.mode == "script";
  // In a scripted run the answers of the dialogs come from the script, and
  // the messages are kept for its `messages` command as well as shown.
  kal::RecordingMessageSink recorder;
  // Installed before the form exists, so that messages from its start-up are recorded too.
  if (scripted) kal::SetMessageSink(&recorder);
  std::unique_ptr<dor00002::Dialogs> dialogs;
  dor00002::ScriptedDialogs* scriptedDialogs = nullptr;
  // The window when the station has a display; without one the lifecycle
  // runs headless.
  std::unique_ptr<pkg::SessaoJanela> janela;
  if (scripted) {
    auto d = std::make_unique<dor00002::ScriptedDialogs>(kal::StationDir());
    scriptedDialogs = d.get();
    dialogs = std::move(d);
  } else if (visao.mode != "window" || !pkg::DisplayDisponivel()) {
    dialogs = std::make_unique<dor00002::ConsoleDialogs>(std::cin, std::cerr, kal::StationDir());
  }
  std::optional<pkg::SessaoForm> sessao;
  const bool ok = cli::Barreira([&] {
    if (!dialogs) janela = std::make_unique<pkg::SessaoJanela>();
    sessao.emplace(janela ? janela->dialogs() : *dialogs,
                   pkg::SessaoForm::Opcoes{.progresso = true, .pendenciasXml = true});
    cli::form::TfrmRelFiscais& form = sessao->form();
    mostraModal(form, scriptedDialogs, &recorder, janela.get());
    form.FormClose();
  });
  if (!ok) visao.resultado = 1;
  // Empty when the session could not be created. Standing outside the barrier, this also keeps the
  // path of a file written before a later failure.
  if (sessao) {
    guardaArquivoPaf(sessao->form());
    guardaArquivoPafNfce(sessao->form());
  }
  // The form goes first because it uses dialogs that may belong to `janela`; the window session is
  // closed last.
  sessao.reset();
  liberaDataModule();
  janela.reset();
  if (scripted) {
    // The recorder must be unhooked before the loop, or showing a message could append to the list
    // being walked; it is also a local about to disappear.
    kal::SetMessageSink(nullptr);
    // What the script did not collect with `messages` still reaches the operator.
    for (const auto& m : recorder.messages) kal::CurrentMessageSink().show(m);
  }
}

MF_EXPORT void Cli_kal00700_RelFiscais(void) { RelFiscais(); }

MF_EXPORT int MenuFiscal_Imagem(const char* arquivo, const char* pagina, int nfce) {
  try {
    kal::LoadStationSettings();
    pkg::SalvaImagem(arquivo ? arquivo : "", pagina ? pagina : "", nfce != 0);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "menufiscal: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "menufiscal: the picture of the window failed\n");
  }
  return 1;
}

MF_EXPORT void Gera_PAF_ECF(const char* dataIni, const char* dataFin, const char* modo, const char* interativo) {
  const std::string ini = dataIni ? dataIni : "", fin = dataFin ? dataFin : "", m = modo ? modo : "",
                    i = interativo ? interativo : "";
  // Cleared on entry, so after a failed call the host reads "" and not the path of an earlier
  // file.
  ultimoArquivoPaf().clear();
  // Only an exact "A" counts; "a" or a null mode goes to the open menu's form.
  const bool automatico = m == "A";
  std::unique_ptr<dor00002::Dialogs> dialogs;
  std::optional<pkg::SessaoForm> sessao;
  cli::Barreira([&] {
    if (automatico) {
      // The host's call without the menu: a form of its own for this call.
      dialogs = std::make_unique<dor00002::ConsoleDialogs>(std::cin, std::cerr, kal::StationDir());
      sessao.emplace(*dialogs, pkg::SessaoForm::Opcoes{.progresso = true});
      sessao->form().Gera_PAF_ECF(ini, fin, m, i);
    } else {
      if (!frmRelFiscais) throw std::runtime_error("the Menu Fiscal is not open: the registers file needs mode \"A\"");
      frmRelFiscais->Gera_PAF_ECF(ini, fin, m, i);
      guardaArquivoPaf(*frmRelFiscais);
    }
  });
  if (sessao) guardaArquivoPaf(sessao->form());
}

MF_EXPORT void Cli_kal00700_Gera_PAF_ECF(const char* dataIni, const char* dataFin, const char* modo,
                                         const char* interativo) {
  Gera_PAF_ECF(dataIni, dataFin, modo, interativo);
}

MF_EXPORT const char* MenuFiscal_ArquivoPAFECF(void) { return ultimoArquivoPaf().c_str(); }

MF_EXPORT void Gera_PAF_NFCE(const char* dataIni, const char* dataFin, const char* modo, const char* interativo) {
  const std::string ini = dataIni ? dataIni : "", fin = dataFin ? dataFin : "", m = modo ? modo : "",
                    i = interativo ? interativo : "";
  ultimoPafNfce() = {};
  // Here the open menu decides, not the mode: even "A" runs on the menu's form when there is one.
  MenuFiscalForm* const menuAberto = frmRelFiscais;
  std::unique_ptr<dor00002::Dialogs> dialogs;
  std::optional<pkg::SessaoForm> sessao;
  cli::Barreira([&] {
    if (menuAberto) {
      menuAberto->Gera_PAF_NFCE(ini, fin, m, i);
      guardaArquivoPafNfce(*menuAberto);
    } else {
      // Without the menu the generation needs a form of its own, whatever
      // the mode: it holds the station values and shows the messages.
      dialogs = std::make_unique<dor00002::ConsoleDialogs>(std::cin, std::cerr, kal::StationDir());
      sessao.emplace(*dialogs, pkg::SessaoForm::Opcoes{});
      sessao->form().Gera_PAF_NFCE(ini, fin, m, i);
    }
  });
  if (sessao) guardaArquivoPafNfce(sessao->form());
}

MF_EXPORT void Cli_kal00700_Gera_PAF_NFCE(const char* dataIni, const char* dataFin, const char* modo,
                                          const char* interativo) {
  Gera_PAF_NFCE(dataIni, dataFin, modo, interativo);
}

// The pointer refers to static storage that a later generation or menu run may replace, so a
// caller that needs the path longer must copy it.
MF_EXPORT const char* MenuFiscal_ArquivoPAFNFCE(void) { return ultimoPafNfce().arquivo.c_str(); }

// Also 0 when no file was written; check the path first to tell the two apart.
MF_EXPORT int MenuFiscal_AssinadoPAFNFCE(void) { return ultimoPafNfce().assinado ? 1 : 0; }

}  // extern "C"
