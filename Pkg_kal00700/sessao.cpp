/*
 * Makes a form wired to the station's printer, dialogs and data module for one call and publishes
 * it in the global frmRelFiscais, whose earlier value returns when the session ends or
 * initialisation fails.
 */
#include "Pkg_kal00700/sessao.h"

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string_view>

#include "Cli_kal00700/form/frm_rel_fiscais.h"
#include "Cli_kal00700/legal/verifica_xml.h"
#include "Srv_kal00700/services_precos.h"
#include "dor00001/fiscal_printer.h"
#include "dor00002/dialogs.h"
#include "kal/settings.h"

namespace pkg {

namespace {

// On a terminal, a line per register of the registers file on standard error.
std::function<void(int, int, std::string_view)> progressoTerminal() {
  if (!isatty(STDERR_FILENO)) return {};
  return [](int posicao, int total, std::string_view registro) {
    // A string_view need not end in a NUL, so its length is passed as the precision.
    std::fprintf(stderr, "Registros do PAF-ECF: %.*s (%d/%d)\n", static_cast<int>(registro.size()), registro.data(),
                 posicao, total);
  };
}

}  // namespace

SessaoForm::SessaoForm(dor00002::Dialogs& dialogs, Opcoes opcoes) : anterior_(frmRelFiscais) {
  kal::LoadStationSettings();
  printer_ = dor00001::CriaImpressoraFiscal();
  cli::form::Outside outside;
  // Only a bare pointer is lent: printer_ keeps ownership and, declared before form_, is destroyed
  // after it.
  outside.printer = printer_.get();
  outside.dialogs = &dialogs;
  outside.dialogs->SetFontePreco(srv::FontePrecoDaLoja);
  if (opcoes.pendenciasXml) outside.dialogs->SetFontePendenciasXml(cli::legal::FontePendenciasXmlDaLoja());
  outside.dataModule = CriaDataModule;
  form_ = std::make_unique<cli::form::TfrmRelFiscais>(outside);
  frmRelFiscais = form_.get();
  if (opcoes.progresso) form_->progressoPaf = progressoTerminal();
  try {
    form_->InicializaForm();
  } catch (...) {
    // A constructor that throws gets no destructor call, so the global is put back here or it
    // would point at a freed form.
    form_.reset();
    frmRelFiscais = anterior_;
    throw;
  }
}

SessaoForm::~SessaoForm() {
  // Nested sessions must end in reverse order of creation, or anterior_ could bring back a form
  // already destroyed.
  form_.reset();
  frmRelFiscais = anterior_;
}

}  // namespace pkg
