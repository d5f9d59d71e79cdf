/*
 * Translates a button's role in the form into the kind of touch button drawn, with the menu kind
 * for unlisted values.
 */
#include "Cli_kal00700/form/view/disposicao.h"

namespace cli::form::view {

dor00002::qt::BotaoToque::Papel PapelDe(Role role) {
  using P = dor00002::qt::BotaoToque::Papel;
  switch (role) {
    case Role::Menu: return P::Menu;
    case Role::Action: return P::Acao;
    case Role::Choice: return P::Opcao;
    case Role::Auxiliary: return P::Auxiliar;
    case Role::Close: return P::Fechar;
  }
  return P::Menu;
}

}  // namespace cli::form::view
