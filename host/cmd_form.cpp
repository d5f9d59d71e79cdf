#include <memory>
#include <stdexcept>

#include "host/commands.h"
#include "host/package_loader.h"

namespace host {

// `menufiscal form [SCRIPT]`: the Menu Fiscal of the station driven headless
// from a script (standard input without one), through the package's own
// entry, as the point-of-sale program calls it.
void addFormCommands(CLI::App& app) {
  auto script = std::make_shared<std::string>("-");
  auto* c = app.add_subcommand("form", "Drive the Menu Fiscal form from a script (a file, or standard input)");
  c->add_option("SCRIPT", *script, "script file; - or nothing for standard input");
  c->callback([script] {
    Package pkg;
    if (pkg.function<int(const char*, const char*)>("MenuFiscal_DefineVisao")("script", script->c_str()) != 0)
      throw std::runtime_error("the package refused the scripted view");
    pkg.function<void()>("RelFiscais")();
    if (pkg.function<int()>("MenuFiscal_ResultadoScript")() != 0) throw CLI::RuntimeError(1);
  });
}

}  // namespace host
