// The one barrier every action of the Menu Fiscal runs behind: the form's
// handlers, the window's events and the package's entries the host calls.
// Nothing thrown below it goes past: an Abort (its message was shown where it
// was raised) ends the action silently; any other failure is shown to the
// operator with its own text as an error message (kind 3) of the scheme "002".
#pragma once

#include <exception>
#include <string_view>
#include <utility>

#include "kal/messages.h"

namespace cli {

// Shows a failure that reached the barrier: `texto` as an error message
// (kind 3) of the scheme "002".
void MostraFalha(std::string_view texto);

// Runs `acao` behind the barrier. True when it ran to its end; false when an
// exception stopped it (shown unless it was an Abort).
template <class F>
bool Barreira(F&& acao) {
  try {
    std::forward<F>(acao)();
    return true;
  } catch (const kal::Abort&) {
    // already shown
  } catch (const std::exception& e) {
    MostraFalha(e.what());
  } catch (...) {
    MostraFalha("erro desconhecido");
  }
  return false;
}

}  // namespace cli
