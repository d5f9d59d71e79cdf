// The host's command line entry of Vendas do Período: the operator's way
// through the Menu Fiscal's own buttons, on a form made for the call. The
// generator program runs and is waited for (a line of progress on a
// terminal), then "Gerar Arquivo " writes and signs the file.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "Cli_kal00700/form/frm_rel_fiscais.h"
#include "Pkg_kal00700/package.h"
#include "Pkg_kal00700/sessao.h"
#include "Srv_kal00700/services_precos.h"
#include "dor00001/fiscal_printer.h"
#include "dor00002/scripted_dialogs.h"
#include "kal/messages.h"
#include "kal/settings.h"

#define MF_EXPORT __attribute__((visibility("default")))

namespace {

std::string& ultimoArquivo() {
  static std::string a;
  return a;
}

}  // namespace

extern "C" {

// `tipo` "sintegra" or "sped"; the dates as the operator types them; the
// electronic tax book's code for SPED. Returns the full path of the file
// written, "" when none was (the reason was shown).
MF_EXPORT const char* MenuFiscal_VendasPeriodo(const char* tipo, const char* dataIni, const char* dataFim,
                                               const char* livro) {
  ultimoArquivo().clear();
  MenuFiscalForm* menuAberto = frmRelFiscais;
  try {
    kal::LoadStationSettings();
    dor00002::ScriptedDialogs dialogs(kal::StationDir());
    dialogs.SetFontePreco(srv::FontePrecoDaLoja);
    std::unique_ptr<dor00001::FiscalPrinter> printer = dor00001::CriaImpressoraFiscal();
    cli::form::Outside outside;
    outside.printer = printer.get();
    outside.dialogs = &dialogs;
    outside.dataModule = pkg::CriaDataModule;
    auto form = std::make_unique<cli::form::TfrmRelFiscais>(outside);
    frmRelFiscais = form.get();
    struct Restaura {
      MenuFiscalForm* m;
      ~Restaura() { frmRelFiscais = m; }
    } restaura{menuAberto};
    form->InicializaForm();
    if (isatty(STDERR_FILENO))
      form->progressoGerador = [](int passou, int limite) {
        std::fprintf(stderr, "\rmenufiscal: waiting for the generator TvlTab: %d s (limit %d s)", passou, limite);
        std::fflush(stderr);
      };
    const std::string t = tipo ? tipo : "";
    const bool sped = t == "sped";
    if (!form->blbVendaPeriodo.enabled) {
      std::fprintf(stderr,
                   "menufiscal: Vendas do Período is not offered on this station (NFC-e mode, or a printer of type "
                   "16, 26 or 30)\n");
      return ultimoArquivo().c_str();
    }
    form->Click("blbMaisOpcoes");
    form->Click("blbVendaPeriodo");
    if (form->ntbMenuFiscal.page != "SINTEGRA") return ultimoArquivo().c_str();
    if (sped) {
      form->Click("sbtMudaSped");
      form->SetText("edtDataIniVenda", dataIni ? dataIni : "");
      form->SetText("edtDataFinVenda", dataFim ? dataFim : "");
      form->SetText("edtLivroMag", livro ? livro : "");
      form->Click("sbtGeraSped");
    } else {
      form->SetText("edtDataIniSint", dataIni ? dataIni : "");
      form->SetText("edtDataFinSint", dataFim ? dataFim : "");
      form->Click("sbtGeraSintegra");
    }
    if (form->progressoGerador) std::fprintf(stderr, "\n");
    if (form->ntbMenuFiscal.page != "SINTEGRA NOVO") return ultimoArquivo().c_str();
    form->Click("sbtGerarSintegra");
    ultimoArquivo() = form->arquivoGerado.string();
  } catch (const kal::Abort&) {
    // already shown
  } catch (const std::exception& e) {
    kal::Mensagem(e.what(), "", "N", "N", kal::TTipoMsg::Erro, "", "002", 0, nullptr);
  }
  return ultimoArquivo().c_str();
}

}  // extern "C"
