// The filter panel's legal files from the command line, for integrators and
// scripts: each command runs the generator the panel's "Gerar Arquivo"
// calls, on the station's store, fiscal printer and signing library, prints
// the full path of the file written and exits 0; when no file was written
// it says why on standard error and exits 1.
//
//   menufiscal movimento-ecf SERIAL DATAINI DATAFIM [--station DIR]
//   menufiscal troco-cartao DATAINI DATAFIM [--station DIR]
//   menufiscal req-externa DATAINI DATAFIM [--station DIR]
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "Cli_kal00700/legal/req_externa.h"
#include "Cli_kal00700/legal/troco_cartao.h"
#include "Cli_kal00700/messages/catalogue.h"
#include "Cli_kal00700/registers/movimento_ecf.h"
#include "Cli_kal00700/station/station.h"
#include "Srv_kal00700/data_module.h"
#include "dor00001/fiscal_printer.h"
#include "host/commands.h"
#include "kal/messages.h"
#include "kal/rtl.h"
#include "kal/settings.h"

namespace host {

namespace {

struct Options {
  std::string serie, dataIni, dataFin, station;
};

kal::TDateTime date(const std::string& name, const std::string& text) {
  if (auto d = kal::TryStrToDate(text)) return *d;
  throw std::runtime_error(name + " \"" + text + "\" is not a date (dd/mm/yyyy)");
}

// The station, its store and its printer for one generation.
struct Station {
  explicit Station(const Options& o) {
    if (!o.station.empty()) {
      kal::SetStationDir(o.station);
      kal::LoadStationSettings();
    }
    values = cli::station::ReadStartupValues(kal::StationDir());
    printer = dor00001::CriaImpressoraFiscal();
    srv::CreateDataModule();
  }
  ~Station() { srv::FreeDataModule(); }
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  std::filesystem::path dir() const { return kal::StationDir(); }
  std::filesystem::path menuFiscal() const { return kal::StationDir() / "Dados" / "MenuFiscal"; }

  cli::station::StationValues values;
  std::unique_ptr<dor00001::FiscalPrinter> printer;
};

// The outcome as the panel gives it: the path, or the refusal and its reason.
void finish(bool ok, const std::string& path, const char* refusalKey, const std::string& motivo) {
  if (ok) {
    std::cout << path << "\n";
    return;
  }
  std::cerr << "menufiscal: " << cli::msgPadrao().Msg(refusalKey);
  if (!motivo.empty()) std::cerr << "\n" << motivo;
  std::cerr << "\n";
  throw CLI::RuntimeError(1);
}

void movimentoEcf(const Options& o) {
  if (kal::EmptyString(o.serie)) throw std::runtime_error("SERIAL: the serial of the fiscal printer is empty");
  const kal::TDateTime ini = date("DATAINI", o.dataIni), fin = date("DATAFIM", o.dataFin);
  if (fin.value < ini.value) throw std::runtime_error("DATAFIM " + o.dataFin + " is before DATAINI " + o.dataIni);
  Station s(o);
  cli::registers::AmbienteMovimentoEcf amb;
  amb.station = &s.values;
  amb.stationDir = s.dir();
  amb.diretorio = s.menuFiscal();
  amb.printer = s.printer.get();
  std::string nome, motivo;
  const bool ok = cli::registers::geraArqvVendasDigital(o.serie, o.serie, ini, fin, nome, amb, motivo);
  finish(ok, (s.menuFiscal() / nome).string(), "Mvto_Ecf_N_Ger", motivo);
}

void trocoCartao(const Options& o) {
  const kal::TDateTime ini = date("DATAINI", o.dataIni), fin = date("DATAFIM", o.dataFin);
  Station s(o);
  cli::legal::AmbienteTroco amb;
  amb.station = &s.values;
  amb.stationDir = s.dir();
  amb.diretorio = s.menuFiscal();
  amb.printer = s.printer.get();
  std::string arquivo, motivo;
  const bool ok = cli::legal::geraArqvTrocoCartao(s.values.CDFILIAL, s.values.CDCAIXA, ini, fin, arquivo, amb, motivo);
  finish(ok, arquivo, "Arq_Troco_Cart_N", motivo);
}

void reqExterna(const Options& o) {
  const kal::TDateTime ini = date("DATAINI", o.dataIni), fin = date("DATAFIM", o.dataFin);
  Station s(o);
  cli::legal::AmbienteReqExterna amb;
  amb.station = &s.values;
  amb.stationDir = s.dir();
  amb.diretorio = s.menuFiscal();
  std::string arquivo, motivo;
  const bool ok = cli::legal::geraArqReqExterna(s.values.CDFILIAL, ini, fin, arquivo, amb, motivo);
  finish(ok, arquivo, "Arq_RE_N", motivo);
}

CLI::App* command(CLI::App& app, const char* name, const char* about, Options& o, bool serial) {
  auto* c = app.add_subcommand(name, about);
  if (serial) c->add_option("SERIAL", o.serie, "serial of the fiscal printer (the panel's ECF field)")->required();
  c->add_option("DATAINI", o.dataIni, "start date, dd/mm/yyyy")->required();
  c->add_option("DATAFIM", o.dataFin, "end date, dd/mm/yyyy")->required();
  c->add_option("--station", o.station, "station directory (as the global --station)");
  return c;
}

}  // namespace

void addLegalFiltroCommands(CLI::App& app) {
  auto m = std::make_shared<Options>();
  command(app, "movimento-ecf", "Generate the signed \"Movimento por ECF\" file of one fiscal printer (R01 to R07)", *m,
          true)
      ->callback([m] { movimentoEcf(*m); });
  auto t = std::make_shared<Options>();
  command(app, "troco-cartao", "Generate the signed card-change file (H1, H2, H9) of the station", *t, false)
      ->callback([t] { trocoCartao(*t); });
  auto r = std::make_shared<Options>();
  command(app, "req-externa", "Generate the signed external requisitions file (W1 to W5) of the branch", *r, false)
      ->callback([r] { reqExterna(*r); });
}

}  // namespace host
