// The package's window: the Menu Fiscal shown with Qt when the station has
// a display, and its picture drawn offscreen for documentation and checks.
// Only this part of the package includes Qt.
#pragma once

#include <memory>
#include <string>

namespace cli::form {
class TfrmRelFiscais;
}
namespace dor00002 {
class Dialogs;
}

namespace pkg {

// A display to show a window on: DISPLAY or WAYLAND_DISPLAY set, or a Qt
// platform named by QT_QPA_PLATFORM.
bool DisplayDisponivel();

// What the window needs while the form lives: the application (created
// when the host has none, and closed with the session), the Qt dialogs and
// the message box as the process's message sink.
class SessaoJanela {
 public:
  SessaoJanela();
  ~SessaoJanela();
  SessaoJanela(const SessaoJanela&) = delete;
  SessaoJanela& operator=(const SessaoJanela&) = delete;

  dor00002::Dialogs& dialogs();
  // Shows the form's window modally; returns when the form closes.
  void Mostra(cli::form::TfrmRelFiscais& form);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Draws the window of the station into a PNG file: the start-up values of
// the station's files (no database is opened; the printer answers yes so
// the pages that check it open), NFC-e mode when `nfce`, and the page or
// panel `pagina` when not empty. Throws std::runtime_error naming what went
// wrong; the messages the form showed on the way go to standard error.
void SalvaImagem(const std::string& arquivo, const std::string& pagina, bool nfce);

}  // namespace pkg
