// Where each control of the Menu Fiscal sits (the window, a page of a
// notebook, a panel) and what kind of button it is, as the form's design
// places them. Positions and sizes are the form's own, relative to the
// container named here.
#pragma once

#include <string_view>

#include "dor00002/qt/botao_toque.h"

namespace cli::form::view {

struct Lugar {
  std::string_view controle;
  std::string_view pai;     // "" for the window, else a notebook or panel
  std::string_view pagina;  // the notebook's page holding the control
  dor00002::qt::BotaoToque::Papel papel = dor00002::qt::BotaoToque::Papel::Menu;
};

// The place of a control; nullptr when the table does not know it.
const Lugar* LugarDe(std::string_view controle);

}  // namespace cli::form::view
