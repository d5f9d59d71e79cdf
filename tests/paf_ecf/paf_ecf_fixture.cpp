/*
 * Builds the demo station the registers tests run on and reads the files they generate back into
 * typed lines. SetUp empties the process-wide settings and routes messages to the sink;
 * criaEstacao then writes the station, loads its settings and creates the printer and dialogs
 * before novoForm hands their raw pointers to the form. TearDown undoes the global state, so one
 * test's station does not reach the next.
 */
#include "paf_ecf_fixture.h"

#include <cstdlib>

#include "Srv_kal00700/data_module.h"
#include "Srv_kal00700/services.h"
#include "kal/files.h"
#include "kal/settings.h"
#include "tools/demo/demo.h"

int ArquivoPaf::conta(const std::string& tipo) const {
  int n = 0;
  for (const auto& l : linhas) n += l.tipo == tipo;
  return n;
}

// Whatever follows the last LF becomes the EAD text, so a file ending in LF yields an empty one. A
// line without CR is still kept, but clears crlf.
ArquivoPaf LeArquivo(const fs::path& path) {
  const std::string bytes = kal::ReadFileBytes(path);
  ArquivoPaf a;
  std::size_t b = 0;
  for (;;) {
    const std::size_t e = bytes.find('\n', b);
    if (e == std::string::npos) {
      a.ead = bytes.substr(b);
      break;
    }
    std::string linha = bytes.substr(b, e - b);
    if (linha.empty() || linha.back() != '\r') a.crlf = false;
    else linha.pop_back();
    // "R01..." gives type "R01", while "E2..." gives "E2". The cast keeps isdigit defined for code
    // page bytes above 127.
    const bool r = linha.size() >= 3 && linha[0] == 'R' && std::isdigit(static_cast<unsigned char>(linha[1]));
    a.linhas.push_back({linha.substr(0, r ? 3 : 2), linha});
    b = e + 1;
  }
  return a;
}

void PafEcfTest::SetUp() {
  dir = fs::temp_directory_path() / ("paf_ecf_test_" + std::to_string(getpid()) + "_" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(dir);
  setenv("MENUFISCAL_NOW", "2024-04-02 09:07:05", 1);
  kal::settings().clear();
  kal::SetMessageSink(&sink);
}

void PafEcfTest::TearDown() {
  // The form goes first because it holds raw pointers to the printer and dialogs.
  form.reset();
  srv::FreeDataModule();
  kal::SetMessageSink(nullptr);
  kal::SetStationDir({});
  kal::settings().clear();
  unsetenv("MENUFISCAL_NOW");
  fs::remove_all(dir);
}

void PafEcfTest::criaEstacao(int days, bool altered, bool nfce) {
  demo::Options o;
  o.seed = 7;
  o.month = 3;
  o.year = 2024;
  o.days = days;
  o.sales = 150;
  o.altered = altered;
  o.nfceStation = nfce;
  demo::CreateDemoStation(dir, o);
  kal::SetStationDir(dir);
  kal::LoadStationSettings();
  printer = dor00001::CriaImpressoraFiscal();
  dialogs = std::make_unique<dor00002::ScriptedDialogs>(dir);
  // Every product costs 12.50, with 0.50 of surcharge and 0.25 of discount.
  dialogs->SetFontePreco(
      [this](const dor00002::ConsultaPreco& q) -> kal::ServerResult<std::optional<dor00002::LinhaPreco>> {
        horasPreco.push_back(q.hora);
        dor00002::LinhaPreco p;
        p.VRPRECO = 12.5;
        p.VRACRESCIMO = 0.5;
        p.VRDESCONTO = 0.25;
        return std::optional<dor00002::LinhaPreco>(p);
      });
  novoForm();
}

void PafEcfTest::novoForm() {
  form.reset();
  cli::form::Outside outside;
  outside.printer = printer.get();
  outside.dialogs = dialogs.get();
  outside.dataModule = [] { return &srv::CreateDataModule(); };
  form = std::make_unique<cli::form::TfrmRelFiscais>(outside);
  form->InicializaForm();
}

std::vector<std::string> PafEcfTest::textos() const {
  std::vector<std::string> r;
  for (const auto& m : sink.messages) r.push_back(m.text);
  return r;
}

int PafEcfTest::reducoes(const std::string& ini, const std::string& fin) {
  auto p = srv::getPrimRedz(ini, fin, cli::station::StationSerial(dir));
  // An error answer makes std::get throw, so it can't pass for a count of zero.
  ds::Dataset& d = std::get<ds::Dataset>(p);
  d.First();
  return d.FieldByName("REGISTRO").AsInteger();
}
