#include <iostream>
#include <memory>

#include "host/commands.h"
#include "kal/cripto.h"

namespace host {

// For integrators who prepare station files by hand: the key is the
// station's setting, never a command-line argument that would stay in a
// shell history.
void addCriptoCommands(CLI::App& app) {
  auto text = std::make_shared<std::string>();
  auto* c = app.add_subcommand("cripto", "Encipher TEXT as the station files hold it (key from the settings)");
  c->add_option("TEXT", *text, "plain text")->required();
  c->callback([text] { std::cout << kal::Cripto(*text, kal::CriptoKey()) << "\n"; });

  auto ctext = std::make_shared<std::string>();
  auto* u = app.add_subcommand("uncripto", "Decipher TEXT of a station file (key from the settings)");
  u->add_option("TEXT", *ctext, "enciphered text")->required();
  u->callback([ctext] { std::cout << kal::Uncripto(*ctext, kal::CriptoKey()) << "\n"; });
}

}  // namespace host
