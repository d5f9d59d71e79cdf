// Where each control of the Menu Fiscal sits (the window, a page of a
// notebook, a panel) and what part each button plays come from the form's
// row of the control (cli::form::ControlRow, the table controles.def); the
// view draws a button of each part as the touch button of that kind.
#pragma once

#include "Cli_kal00700/form/controls.h"
#include "dor00002/qt/botao_toque.h"

namespace cli::form::view {

// The touch button drawn for a button of the part `role`.
dor00002::qt::BotaoToque::Papel PapelDe(Role role);

}  // namespace cli::form::view
