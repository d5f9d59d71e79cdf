// menufiscal: the point-of-sale host's stand-in. It sets up the station and
// runs the command chosen on the command line.
#include <cstdlib>
#include <exception>
#include <iostream>

#include "host/commands.h"
#include "kal/messages.h"
#include "kal/settings.h"

#ifndef MENUFISCAL_VERSION
#define MENUFISCAL_VERSION "0.0.0"
#endif

int main(int argc, char** argv) {
  CLI::App app{"Menu Fiscal: the fiscal functions of the point-of-sale station (PAF-ECF and PAF-NFC-e)", "menufiscal"};
  app.set_version_flag("--version", std::string("menufiscal ") + MENUFISCAL_VERSION);
  std::string station;
  app.add_option("--station", station,
                 "station directory (default: MENUFISCAL_STATION, else the executable's directory)");
  app.require_subcommand(0, 1);
  // Options a subcommand does not know are the parent's: `--station DIR` may
  // follow any subcommand as well as precede it.
  app.fallthrough();
  // The station and its settings are ready before any command runs.
  app.parse_complete_callback([&app, &station] {
    if (!station.empty()) kal::SetStationDir(station);
    try {
      kal::LoadStationSettings();
    } catch (const std::runtime_error& e) {
      if (!app.got_subcommand("check")) throw;
      host::NoteSettingsError(e.what());
    }
  });

  host::addCriptoCommands(app);
  host::addFormCommands(app);
  host::addEadCommands(app);
  host::addSqlCommands(app);
  host::addDemoCommands(app);
  host::addPrinterCommands(app);
  host::addQueryCommands(app);
  host::addCdsCommands(app);
  host::addStationCommands(app);
  host::addWindowCommands(app);
  host::addPafEcfCommands(app);
  host::addPafNfceCommands(app);
  host::addLegalFiltroCommands(app);
  host::addArquivosLegaisCommands(app);
  host::addRelatorioCommands(app);
  host::addCheckCommands(app);
  host::addVendasPeriodoCommands(app);

  try {
    app.parse(argc, argv);
    if (app.get_subcommands().empty()) {
      // The station's own start: the window when there is a display.
      if (host::DisplayAvailable()) return host::OpenWindow();
      std::cout << app.help();
      return 0;
    }
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  } catch (const kal::Abort&) {
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "menufiscal: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
