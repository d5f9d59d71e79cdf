/*
 * Adds the `window` command, which either opens the Menu Fiscal on a display or has the package
 * draw it into a PNG file. The presence of a --screenshot path decides between the two. The
 * display route first checks the environment and then goes through OpenWindow, while the picture
 * route calls the package directly and skips that check. Both report a package failure as status
 * 1.
 */
#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "host/commands.h"
#include "host/package_loader.h"

namespace host {

namespace {
// A variable that is set but empty counts as not defined, so "DISPLAY=" does not pass for a
// display.
bool definida(const char* nome) {
  const char* v = std::getenv(nome);
  return v && *v;
}
}  // namespace

bool DisplayAvailable() { return definida("DISPLAY") || definida("WAYLAND_DISPLAY") || definida("QT_QPA_PLATFORM"); }

// The three calls share one package object and their order matters: the view is chosen before the
// window is opened, and the result is read after RelFiscais returns.
int OpenWindow() {
  Package pkg;
  if (pkg.function<int(const char*, const char*)>("MenuFiscal_DefineVisao")("window", "") != 0)
    throw std::runtime_error("the package refused the window");
  pkg.function<void()>("RelFiscais")();
  return pkg.function<int()>("MenuFiscal_ResultadoScript")();
}

// `menufiscal window`: the Menu Fiscal window on the station's display, as
// the point-of-sale program opens it; with --screenshot, its picture drawn
// offscreen into a PNG file instead (no display needed).
void addWindowCommands(CLI::App& app) {
  struct Args {
    std::string arquivo, pagina;
    bool nfce = false;
  };
  auto a = std::make_shared<Args>();
  auto* c = app.add_subcommand("window",
                               "Open the Menu Fiscal window on the station (needs a display), or draw it "
                               "offscreen into a PNG file with --screenshot");
  auto* shot = c->add_option("--screenshot", a->arquivo, "draw the window into this PNG file, without a display");
  c->add_option("--page", a->pagina,
                "with --screenshot: the page (LMF, OUTROS, \"REGISTROS PAF - ECF\", VENDACPFCNPJ, SINTEGRA, ESTOQUE, "
                "ESTOQUEPARC, \"SINTEGRA NOVO\") or panel (pnlPafNfceIdent, pnlMesaAber) to show open")
      ->needs(shot);
  // `needs` makes the parser refuse this flag without --screenshot, as it does for --page, so
  // neither can be given and then ignored on the display route.
  c->add_flag("--nfce", a->nfce, "with --screenshot: the station in NFC-e mode")->needs(shot);
  c->callback([a] {
    if (a->arquivo.empty()) {
      if (!DisplayAvailable())
        throw std::runtime_error(
            "no display to show the window on (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM); "
            "--screenshot draws it without one");
      // Any non-zero result of the window ends as status 1; the number itself is not passed on.
      if (OpenWindow() != 0) throw CLI::RuntimeError(1);
      return;
    }
    Package pkg;
    if (pkg.function<int(const char*, const char*, int)>("MenuFiscal_Imagem")(a->arquivo.c_str(), a->pagina.c_str(),
                                                                              a->nfce ? 1 : 0) != 0)
      throw CLI::RuntimeError(1);
    std::cout << a->arquivo << ": the window drawn" << (a->pagina.empty() ? "" : " with " + a->pagina + " open")
              << "\n";
  });
}

}  // namespace host
