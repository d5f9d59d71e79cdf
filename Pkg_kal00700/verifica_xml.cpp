#include "Pkg_kal00700/verifica_xml.h"

#include <exception>

#include "Srv_kal00700/data_module.h"
#include "Srv_kal00700/services_docs.h"
#include "kal/messages.h"
#include "kal/settings.h"

#define MF_EXPORT __attribute__((visibility("default")))

namespace {

// The count on the open form's data module, or on one made for this call.
bool verifica(bool (*check)()) {
  const bool proprio = srv::rdmRelFiscais == nullptr;
  try {
    if (proprio) kal::LoadStationSettings();
    srv::CreateDataModule();
    const bool r = check();
    if (proprio) srv::FreeDataModule();
    return r;
  } catch (const std::exception& e) {
    if (proprio) srv::FreeDataModule();
    kal::Mensagem(e.what(), "", "N", "N", kal::TTipoMsg::Erro, "", "002", 0, nullptr);
  }
  return false;
}

}  // namespace

extern "C" {

MF_EXPORT bool VerificaXMLREDZ(void) { return verifica(srv::VerificaXMLREDZ); }
MF_EXPORT bool VerificaXMLESTQ(void) { return verifica(srv::VerificaXMLESTQ); }
MF_EXPORT bool Srv_kal00700_VerificaXMLREDZ(void) { return VerificaXMLREDZ(); }
MF_EXPORT bool Srv_kal00700_VerificaXMLESTQ(void) { return VerificaXMLESTQ(); }
}
