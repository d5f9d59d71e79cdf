// menufiscal vendas-periodo sintegra|sped DATAINI DATAFIM [LIVRO]: the
// Vendas do Período file through the package, the operator's way: the
// generator program TvlTab stores the lines, the Menu Fiscal writes and signs
// them. Prints the full path of the file; when none was written the reason
// has been said and the status is 1.
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "host/commands.h"
#include "host/package_loader.h"
#include "kal/settings.h"

namespace host {

void addVendasPeriodoCommands(CLI::App& app) {
  struct Options {
    std::string tipo, ini, fim, livro, station;
  };
  auto o = std::make_shared<Options>();
  auto* v = app.add_subcommand("vendas-periodo",
                               "Generate the signed Vendas do Período file (Sintegra, or SPED with its book) through "
                               "the generator program TvlTab");
  v->add_option("TIPO", o->tipo, "sintegra or sped")->required()->check(CLI::IsMember({"sintegra", "sped"}));
  v->add_option("DATAINI", o->ini, "start date as the station reads it (dd/mm/yyyy)")->required();
  v->add_option("DATAFIM", o->fim, "end date")->required();
  v->add_option("LIVRO", o->livro, "the electronic tax book's code (CDLIVROMAG), for sped");
  v->add_option("--station", o->station, "station directory (as the global --station)");
  v->callback([o] {
    if (!o->station.empty()) {
      kal::SetStationDir(o->station);
      kal::LoadStationSettings();
    }
    Package pkg;
    const std::string arquivo = pkg.function<const char*(const char*, const char*, const char*, const char*)>(
        "MenuFiscal_VendasPeriodo")(o->tipo.c_str(), o->ini.c_str(), o->fim.c_str(), o->livro.c_str());
    if (arquivo.empty() || !std::filesystem::exists(arquivo)) {
      std::cerr << "menufiscal: the Vendas do Período file (" << o->tipo << ") was not written\n";
      throw CLI::RuntimeError(1);
    }
    std::cout << arquivo << "\n";
  });
}

}  // namespace host
