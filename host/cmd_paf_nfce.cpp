// menufiscal paf-nfce DATAINI DATAFIM [--station DIR] [--menu]: the
// "Registros do PAF-NFC-e" file of the interval of a station in NFC-e mode,
// through the package's own entry (mode "A") or along the operator's path
// through the menu (total stock). Prints the full path of the file written;
// a file left without its signature gives status 1 and stays in place.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "Cli_kal00700/station/station.h"
#include "host/commands.h"
#include "host/package_loader.h"
#include "kal/rtl.h"
#include "kal/settings.h"

namespace host {

namespace {

struct Options {
  std::string dataIni, dataFin, station;
  bool menu = false;
};

void checkDates(const Options& o) {
  const auto ini = kal::TryStrToDate(o.dataIni);
  if (!ini) throw std::runtime_error("DATAINI \"" + o.dataIni + "\" is not a date (dd/mm/yyyy)");
  const auto fin = kal::TryStrToDate(o.dataFin);
  if (!fin) throw std::runtime_error("DATAFIM \"" + o.dataFin + "\" is not a date (dd/mm/yyyy)");
  if (fin->value < ini->value)
    throw std::runtime_error("DATAFIM " + o.dataFin + " is before DATAINI " + o.dataIni);
}

std::string menuScript(const Options& o) {
  return "click sbtRegpadecf\nset edtdata1 " + o.dataIni + "\nset edtdata2 " + o.dataFin +
         "\nclick blbPAFECF\nclick sbtEstoqueTot\nkey Esc\nkey Esc\n";
}

void run(const Options& o) {
  if (!o.station.empty()) {
    kal::SetStationDir(o.station);
    kal::LoadStationSettings();
  }
  RefuseWrongMode(true, "paf-nfce");
  checkDates(o);
  Package pkg;
  if (o.menu) {
    char name[] = "/tmp/menufiscal_paf_nfce_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) throw std::runtime_error("cannot create the menu's script file in /tmp");
    close(fd);
    struct Remove {
      std::string path;
      ~Remove() { std::filesystem::remove(path); }
    } remove{name};
    std::ofstream(name) << menuScript(o);
    if (pkg.function<int(const char*, const char*)>("MenuFiscal_DefineVisao")("script", name) != 0)
      throw std::runtime_error("the package refused the scripted view");
    pkg.function<void()>("RelFiscais")();
  } else {
    pkg.function<void(const char*, const char*, const char*, const char*)>("Gera_PAF_NFCE")(
        o.dataIni.c_str(), o.dataFin.c_str(), "A", "");
  }
  const std::string arquivo = pkg.function<const char*()>("MenuFiscal_ArquivoPAFNFCE")();
  if (arquivo.empty() || !std::filesystem::exists(arquivo)) {
    std::cerr << "menufiscal: the PAF-NFC-e registers file of " << o.dataIni << " to " << o.dataFin
              << " was not written\n";
    throw CLI::RuntimeError(1);
  }
  std::cout << arquivo << "\n";
  if (pkg.function<int()>("MenuFiscal_AssinadoPAFNFCE")() != 1) {
    std::cerr << "menufiscal: " << arquivo << " was written without its EAD signature (setting EadLibrary: "
              << "the signing library); the fiscal rules do not accept it unsigned\n";
    throw CLI::RuntimeError(1);
  }
}

}  // namespace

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
  auto o = std::make_shared<Options>();
  auto* c = app.add_subcommand("paf-nfce",
                               "Generate the signed \"Registros do PAF-NFC-e\" file of a date interval (NFC-e station)");
  c->add_option("DATAINI", o->dataIni, "start date, dd/mm/yyyy")->required();
  c->add_option("DATAFIM", o->dataFin, "end date, dd/mm/yyyy")->required();
  c->add_option("--station", o->station, "station directory (as the global --station)");
  c->add_flag("--menu", o->menu,
              "go the operator's way through the Menu Fiscal (total stock, waiting window and final message) "
              "instead of the host's automatic call");
  c->callback([o] { run(*o); });
}

}  // namespace host
