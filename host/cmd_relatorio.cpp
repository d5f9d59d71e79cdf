// menufiscal relatorio mesas|transferencias|identificacao|parametros|meios-pagamento
// [DATAINI DATAFIM] [--texto]: a printed report of the Menu Fiscal on the
// station's printer (the fiscal one, or the non-fiscal one in NFC-e mode),
// through the package; --texto writes the report's text to standard output.
// menufiscal xml-pendentes reducaoz|estoque: the XML documents not yet sent
// to the tax authority as JSON; status 1 at or above the limit.
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Cli_kal00700/legal/verifica_xml.h"
#include "Srv_kal00700/data_module.h"
#include "host/commands.h"
#include "host/package_loader.h"
#include "host/packet_json.h"
#include "kal/messages.h"
#include "kal/rtl.h"

namespace host {

namespace {

// Filled by the option parser and read later by the callback; `datas` holds the raw text of the
// dates, which checaDatas only checks and does not convert in place.
struct Relatorio {
  std::string tipo;
  std::vector<std::string> datas;
  bool texto = false;
};

// Only meios-pagamento takes an interval, and it needs exactly two dates; the other reports refuse
// even one, so a date is not silently ignored. The same day given twice passes, because only an
// end before the start is refused.
void checaDatas(const Relatorio& r) {
  if (r.tipo != "meios-pagamento") {
    if (!r.datas.empty()) throw CLI::ValidationError("DATAINI", "the report " + r.tipo + " takes no dates");
    return;
  }
  if (r.datas.size() != 2) throw CLI::ValidationError("DATAINI", "meios-pagamento needs DATAINI and DATAFIM");
  const auto ini = kal::TryStrToDate(r.datas[0]);
  if (!ini) throw CLI::ValidationError("DATAINI", "\"" + r.datas[0] + "\" is not a date (dd/mm/yyyy)");
  const auto fin = kal::TryStrToDate(r.datas[1]);
  if (!fin) throw CLI::ValidationError("DATAFIM", "\"" + r.datas[1] + "\" is not a date (dd/mm/yyyy)");
  if (fin->value < ini->value) throw CLI::ValidationError("DATAFIM", r.datas[1] + " is before DATAINI " + r.datas[0]);
}

}  // namespace

void addRelatorioCommands(CLI::App& app) {
  // The callback runs after this function has returned, so the options write into a shared object
  // that the lambda's copy of the pointer keeps alive.
  auto r = std::make_shared<Relatorio>();
  auto* c = app.add_subcommand("relatorio", "Print a report of the Menu Fiscal on the station's printer");
  c->add_option("RELATORIO", r->tipo, "mesas, transferencias, identificacao, parametros or meios-pagamento")
      ->required()
      ->check(CLI::IsMember({"mesas", "transferencias", "identificacao", "parametros", "meios-pagamento"}));
  // Neither required nor limited in number here, because the right count depends on RELATORIO; one
  // or three dates parse and are then refused by checaDatas.
  c->add_option("DATAS", r->datas, "DATAINI DATAFIM (dd/mm/yyyy) of meios-pagamento");
  c->add_flag("--texto", r->texto, "write the report's text to standard output instead of printing it");
  c->callback([r] {
    // Comes before the package object is created, so a bad interval ends the command without
    // calling the report function.
    checaDatas(*r);
    Package pkg;
    // Named strings, not temporaries, so that the c_str() pointers stay valid during the call.
    // After checaDatas there are either no dates, which gives two empty strings, or two.
    const std::string ini = !r->datas.empty() ? r->datas[0] : "", fin = r->datas.size() > 1 ? r->datas[1] : "";
    const int status = pkg.function<int(const char*, const char*, const char*, int)>("MenuFiscal_Relatorio")(
        r->tipo.c_str(), ini.c_str(), fin.c_str(), r->texto ? 1 : 0);
    if (status != 0) throw CLI::RuntimeError(status);
  });

  auto tipo = std::make_shared<std::string>();
  auto* x = app.add_subcommand("xml-pendentes",
                               "List the XML documents not yet sent to the tax authority (status 1 at the limit)");
  x->add_option("TIPO", *tipo, "reducaoz or estoque")->required()->check(CLI::IsMember({"reducaoz", "estoque"}));
  x->callback([tipo] {
    srv::CreateDataModule();
    // Its destructor frees the data module on the normal path and also when one of the throws
    // below leaves the callback. It is declared before `lista`, so the result is destroyed first
    // and the module afterwards.
    struct Libera {
      ~Libera() { srv::FreeDataModule(); }
    } libera;
    auto lista = cli::legal::PendenciasXml(*tipo);
    // The result holds either an error text or the dataset. Status 2 keeps a failed query apart
    // from status 1, which means the limit was reached.
    if (auto* e = std::get_if<kal::ErrorText>(&lista)) {
      std::cerr << "menufiscal: " << e->text << "\n";
      throw CLI::RuntimeError(2);
    }
    const ds::Dataset& d = std::get<ds::Dataset>(lista);
    const int n = d.RecordCount();
    nlohmann::ordered_json j;
    j["tipo"] = *tipo;
    j["pendentes"] = n;
    j["limite"] = cli::legal::kLimitePendenciasXml;
    j["documentos"] = PacketJson(d);
    std::cout << j.dump(2) << "\n";
    // Tested after the JSON is written, so the caller gets the list even with status 1. A count
    // equal to the limit already gives 1; one less ends normally.
    if (n >= cli::legal::kLimitePendenciasXml) throw CLI::RuntimeError(1);
  });
}

}  // namespace host
