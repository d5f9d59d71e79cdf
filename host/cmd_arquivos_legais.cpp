// menufiscal vendas-cpf-cnpj MM/YYYY [--buyer CPF/CNPJ] and menufiscal
// indice-tecnico: the sales-by-CPF/CNPJ file of a month and the technical
// production index, through the package, the operator's way through the
// Menu Fiscal's buttons. Each prints the full path of the file written; when
// none was, the reason has been said and the status is 1.
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "host/commands.h"
#include "host/package_loader.h"
#include "kal/settings.h"

namespace host {

namespace {

struct Options {
  std::string periodo, comprador, station;
};

void estacao(const std::string& station) {
  if (station.empty()) return;
  kal::SetStationDir(station);
  kal::LoadStationSettings();
}

void imprime(const std::string& arquivo, const std::string& oQue) {
  if (arquivo.empty() || !std::filesystem::exists(arquivo)) {
    std::cerr << "menufiscal: " << oQue << " was not written\n";
    throw CLI::RuntimeError(1);
  }
  std::cout << arquivo << "\n";
}

}  // namespace

void addArquivosLegaisCommands(CLI::App& app) {
  auto o = std::make_shared<Options>();
  auto* v = app.add_subcommand("vendas-cpf-cnpj",
                               "Generate the signed sales-by-CPF/CNPJ file (Z1 to Z9) of a month of the cash register");
  v->add_option("PERIODO", o->periodo, "the month, MM/YYYY")->required();
  v->add_option("--buyer", o->comprador,
                "only this buyer: a CPF or CNPJ (punctuated or not; a new CNPJ may hold letters); default every buyer");
  v->add_option("--station", o->station, "station directory (as the global --station)");
  v->callback([o] {
    estacao(o->station);
    Package pkg;
    const std::string arquivo = pkg.function<const char*(const char*, const char*)>("MenuFiscal_VendasCPFCNPJ")(
        o->periodo.c_str(), o->comprador.c_str());
    imprime(arquivo, "the sales-by-CPF/CNPJ file of " + o->periodo);
  });

  auto s = std::make_shared<std::string>();
  auto* i = app.add_subcommand("indice-tecnico", "Generate the signed technical production index (INDTECNICO) file");
  i->add_option("--station", *s, "station directory (as the global --station)");
  i->callback([s] {
    estacao(*s);
    Package pkg;
    imprime(pkg.function<const char*()>("MenuFiscal_IndiceTecnico")(), "the technical production index");
  });
}

}  // namespace host
