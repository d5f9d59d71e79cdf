// What the package's entries share inside the package: the one data module,
// made and connected on first use, and the form an entry makes for its call.
#pragma once

#include <memory>

#include "Pkg_kal00700/package.h"

namespace dor00001 {
class FiscalPrinter;
}
namespace dor00002 {
class Dialogs;
}
namespace srv {
class TrdmRelFiscais;
}

namespace pkg {

// The data module of the package (rdmRelFiscais), created when there is
// none, and its connection opened; a failure raises.
srv::TrdmRelFiscais* CriaDataModule();

// A form made for one call, as the menu makes its own: the station's
// settings loaded, the station's fiscal printer, the dialogs given (the
// store's prices for the price check), the package's data module, and the
// form initialised. While it lives it is the package's frmRelFiscais; the
// form that was open before comes back when it goes. A failure while it is
// made raises, and leaves frmRelFiscais as it was.
class SessaoForm {
 public:
  struct Opcoes {
    // The registers file's progress on standard error, on a terminal.
    bool progresso = false;
    // The store's documents not yet sent, for the XML checks of the menu.
    bool pendenciasXml = false;
  };
  SessaoForm(dor00002::Dialogs& dialogs, Opcoes opcoes);
  ~SessaoForm();
  SessaoForm(const SessaoForm&) = delete;
  SessaoForm& operator=(const SessaoForm&) = delete;

  cli::form::TfrmRelFiscais& form() { return *form_; }

 private:
  MenuFiscalForm* anterior_;
  std::unique_ptr<dor00001::FiscalPrinter> printer_;
  std::unique_ptr<cli::form::TfrmRelFiscais> form_;
};

}  // namespace pkg
