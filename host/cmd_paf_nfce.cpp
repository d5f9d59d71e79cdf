// menufiscal paf-nfce DATAINI DATAFIM [--station DIR] [--menu]: the
// "Registros do PAF-NFC-e" file of the interval of a station in NFC-e mode,
// through the package's own entry (mode "A") or along the operator's path
// through the menu (total stock). Prints the full path of the file written;
// a file left without its signature gives status 1 and stays in place.
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "Cli_kal00700/station/station.h"
#include "host/commands.h"
#include "kal/settings.h"

namespace host {

void RefuseWrongMode(bool nfce, const char* command) {
  const bool stationNfce = cli::station::ReadStartupValues(kal::StationDir()).SISTEMATVLNFCE;
  if (stationNfce == nfce) return;
  if (stationNfce)
    throw std::runtime_error(std::string(command) +
                             ": this station runs in NFC-e mode (SISTEMATVLNFCE of PARAMETROSTVL.CDS): its registers "
                             "file is the \"Registros do PAF-NFC-e\"; use menufiscal paf-nfce DATAINI DATAFIM");
  throw std::runtime_error(std::string(command) +
                           ": this station runs in fiscal printer (ECF) mode, not NFC-e (SISTEMATVLNFCE of "
                           "PARAMETROSTVL.CDS): its registers file is the \"Registros do PAF-ECF\"; use menufiscal "
                           "paf-ecf DATAINI DATAFIM");
}

void addPafNfceCommands(CLI::App& app) {
  auto o = std::make_shared<RegistersRequest>();
  auto* c = app.add_subcommand(
      "paf-nfce", "Generate the signed \"Registros do PAF-NFC-e\" file of a date interval (NFC-e station)");
  AddRegistersOptions(*c, *o);
  c->callback([o] {
    const RegistersFile f = GenerateRegistersFile(*o, true);
    std::cout << f.path << "\n";
    if (!f.signedFile) {
      std::cerr << "menufiscal: " << f.path << " was written without its EAD signature (setting EadLibrary: "
                << "the signing library); the fiscal rules do not accept it unsigned\n";
      throw CLI::RuntimeError(1);
    }
  });
}

}  // namespace host
