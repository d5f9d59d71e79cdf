/*
 * Passes a caught failure's text to the operator's message box.
 */
#include "Cli_kal00700/messages/barreira.h"

namespace cli {

void MostraFalha(std::string_view texto) {
  kal::Mensagem(texto, "", "N", "N", kal::TTipoMsg::Erro, "", "002", 0, nullptr);
}

}  // namespace cli
