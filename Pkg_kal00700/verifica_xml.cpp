#include "Pkg_kal00700/verifica_xml.h"

#include <exception>

#include "Cli_kal00700/messages/barreira.h"
#include "Srv_kal00700/data_module.h"
#include "Srv_kal00700/services_docs.h"
#include "kal/messages.h"
#include "kal/settings.h"

#define MF_EXPORT __attribute__((visibility("default")))

namespace {

// The count on the open form's data module, or on one made for this call.
bool verifica(bool (*check)()) {
  const bool proprio = srv::rdmRelFiscais == nullptr;
  bool r = false;
  // The module made for the call goes before a failure is shown.
  struct Libera {
    bool proprio;
    ~Libera() {
      if (proprio) srv::FreeDataModule();
    }
  };
  cli::Barreira([&] {
    const Libera libera{proprio};
    if (proprio) kal::LoadStationSettings();
    srv::CreateDataModule();
    r = check();
  });
  return r;
}

}  // namespace

extern "C" {

MF_EXPORT bool VerificaXMLREDZ(void) { return verifica(srv::VerificaXMLREDZ); }
MF_EXPORT bool VerificaXMLESTQ(void) { return verifica(srv::VerificaXMLESTQ); }
MF_EXPORT bool Srv_kal00700_VerificaXMLREDZ(void) { return VerificaXMLREDZ(); }
MF_EXPORT bool Srv_kal00700_VerificaXMLESTQ(void) { return VerificaXMLESTQ(); }
}
