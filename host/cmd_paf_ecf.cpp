// menufiscal paf-ecf DATAINI DATAFIM [--station DIR] [--menu]: the
// "Registros do PAF-ECF" file of the interval, through the package's own
// entry, as the point-of-sale program calls it (mode "A"), or along the
// operator's path through the menu (total stock, interactive). Prints the
// full path of the file written. The registers file's run through the
// package, shared with paf-nfce, is here too.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "host/commands.h"
#include "host/package_loader.h"
#include "kal/rtl.h"
#include "kal/settings.h"

namespace host {

namespace {

void checkDates(const RegistersRequest& o) {
  const auto ini = kal::TryStrToDate(o.dataIni);
  if (!ini) throw std::runtime_error("DATAINI \"" + o.dataIni + "\" is not a date (dd/mm/yyyy)");
  const auto fin = kal::TryStrToDate(o.dataFin);
  if (!fin) throw std::runtime_error("DATAFIM \"" + o.dataFin + "\" is not a date (dd/mm/yyyy)");
  if (fin->value < ini->value) throw std::runtime_error("DATAFIM " + o.dataFin + " is before DATAINI " + o.dataIni);
}

// The operator's clicks: the registers button, the two dates, the
// confirmation, total stock; then the menu is closed.
std::string menuScript(const RegistersRequest& o) {
  return "click sbtRegpadecf\nset edtdata1 " + o.dataIni + "\nset edtdata2 " + o.dataFin +
         "\nclick blbPAFECF\nclick sbtEstoqueTot\nkey Esc\nkey Esc\n";
}

}  // namespace

RegistersFile GenerateRegistersFile(const RegistersRequest& o, bool nfce) {
  if (!o.station.empty()) {
    kal::SetStationDir(o.station);
    kal::LoadStationSettings();
  }
  RefuseWrongMode(nfce, nfce ? "paf-nfce" : "paf-ecf");
  checkDates(o);
  Package pkg;
  if (o.menu) {
    char name[] = "/tmp/menufiscal_registros_XXXXXX";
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
    pkg.function<void(const char*, const char*, const char*, const char*)>(nfce ? "Gera_PAF_NFCE" : "Gera_PAF_ECF")(
        o.dataIni.c_str(), o.dataFin.c_str(), "A", "");
  }
  RegistersFile f;
  f.path = pkg.function<const char*()>(nfce ? "MenuFiscal_ArquivoPAFNFCE" : "MenuFiscal_ArquivoPAFECF")();
  if (f.path.empty() || !std::filesystem::exists(f.path)) {
    std::cerr << "menufiscal: the " << (nfce ? "PAF-NFC-e registers file" : "registers file") << " of " << o.dataIni
              << " to " << o.dataFin << " was not written\n";
    throw CLI::RuntimeError(1);
  }
  if (nfce) f.signedFile = pkg.function<int()>("MenuFiscal_AssinadoPAFNFCE")() == 1;
  return f;
}

void AddRegistersOptions(CLI::App& c, RegistersRequest& o) {
  c.add_option("DATAINI", o.dataIni, "start date, dd/mm/yyyy")->required();
  c.add_option("DATAFIM", o.dataFin, "end date, dd/mm/yyyy")->required();
  c.add_option("--station", o.station, "station directory (as the global --station)");
  c.add_flag("--menu", o.menu,
             "go the operator's way through the Menu Fiscal (total stock, waiting window and final message) "
             "instead of the host's automatic call");
}

void addPafEcfCommands(CLI::App& app) {
  auto o = std::make_shared<RegistersRequest>();
  auto* c = app.add_subcommand("paf-ecf", "Generate the signed \"Registros do PAF-ECF\" file of a date interval");
  AddRegistersOptions(*c, *o);
  c->callback([o] { std::cout << GenerateRegistersFile(*o, false).path << "\n"; });
}

}  // namespace host
