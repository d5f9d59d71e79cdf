// `menufiscal query SERVICE [ARG...]`: runs a query service on the station's
// store and prints what it answers as JSON: a data packet in the form of
// `menufiscal cds dump`, a scalar as a JSON value, out-parameters as an
// object {"result": ..., "<out name>": ...}. An error text is printed on
// standard error and the exit status is 1; so is the message of a service
// that raises.
//
//   menufiscal query GetA2 0001 001 01/01/2024 31/01/2024
//   menufiscal query getReqExterna --param cdFilial=0001 --param dataIni=01/01/2024 --param dataFim=31/01/2024
//   menufiscal query --list
//
// Arguments are given in the service's order, or by name with --param
// (names as the table below spells them, any case), or both: named ones
// first, the positional ones fill the others in order. A date, whether the
// service takes it as a date-time or as text, is what the station takes
// from the operator: "dd/mm/yyyy [hh:nn[:ss]]", also without leading zeros
// or with a two-digit year ("1/1/24"); anything else (an ISO date, a
// word) is refused, never answered with an empty packet. A dataset
// argument is the path of a .cds packet (binary or XML). Out-parameters
// take no argument.
//
// Adding a service is one line in services() below: its name, the names of
// all its parameters in order (out-parameters too), and the function:
//   Q("GetA2", {"cdFilial", "cdCaixa", "data", "dataFim"}, srv::GetA2),
// Parameter kinds follow the function's signature: `const std::string&`
// (text), kal::TDateTime (date-time), double, int, bool, `const
// ds::Dataset&` (a .cds file) are arguments; `std::string&`, `double&`,
// `bool&`, kal::TDateTime& are out-parameters; `ds::Dataset&` is both (read
// from a file, printed after the call). Results: Packet and every
// kal::ServerResult<T>, ds::Dataset, std::vector<ds::Dataset>, bool, text,
// numbers, kal::TDateTime, void.
//
// Services that write to the store (setGravaCupomInicial,
// RealizaBaixa_EstoqueVendas) or to station files (RecomporCdsEstoque) are
// left out: a query changes nothing. So is getSintegra, a call to the
// application server, not to the store.
#include <functional>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "Srv_kal00700/alteracao.h"
#include "Srv_kal00700/data_module.h"
#include "Srv_kal00700/estoque.h"
#include "Srv_kal00700/services.h"
#include "Srv_kal00700/services_docs.h"
#include "Srv_kal00700/services_produtos.h"
#include "Srv_kal00700/services_redz.h"
#include "dataset/packet.h"
#include "host/commands.h"
#include "host/packet_json.h"
#include "kal/messages.h"
#include "kal/rtl.h"
#include "kal/text.h"

namespace host {

namespace {

using json = nlohmann::ordered_json;

// ---- arguments ----

[[noreturn]] void badArgument(const std::string& name, const std::string& value, const std::string& what) {
  throw CLI::ValidationError(name, "\"" + value + "\" is not " + what);
}

kal::TDateTime dateTimeArg(const std::string& name, const std::string& v) {
  if (auto d = kal::TryStrToDateTime(v)) return *d;
  badArgument(name, v, "a date (dd/mm/yyyy [hh:nn[:ss]])");
}

// How each kind of parameter is held, read from its argument and printed.
template <class P>
struct Param;

template <>
struct Param<const std::string&> {
  using Hold = std::string;
  static constexpr bool in = true, out = false;
  static Hold read(const std::string&, const std::string& v) { return v; }
};
template <>
struct Param<std::string> : Param<const std::string&> {};
template <>
struct Param<std::string_view> : Param<const std::string&> {};

template <>
struct Param<kal::TDateTime> {
  using Hold = kal::TDateTime;
  static constexpr bool in = true, out = false;
  static Hold read(const std::string& n, const std::string& v) { return dateTimeArg(n, v); }
};

template <>
struct Param<double> {
  using Hold = double;
  static constexpr bool in = true, out = false;
  static Hold read(const std::string& n, const std::string& v) {
    if (auto d = kal::TryStrToFloat(v)) return *d;
    badArgument(n, v, "a number");
  }
};

template <>
struct Param<int> {
  using Hold = int;
  static constexpr bool in = true, out = false;
  static Hold read(const std::string& n, const std::string& v) {
    if (auto i = kal::TryStrToInt(v)) return *i;
    badArgument(n, v, "an integer");
  }
};

template <>
struct Param<bool> {
  using Hold = bool;
  static constexpr bool in = true, out = false;
  static Hold read(const std::string& n, const std::string& v) {
    const std::string l = kal::LowerCase(v);
    if (l == "true" || l == "1" || l == "s") return true;
    if (l == "false" || l == "0" || l == "n") return false;
    badArgument(n, v, "true or false");
  }
};

template <>
struct Param<const ds::Dataset&> {
  using Hold = ds::Dataset;
  static constexpr bool in = true, out = false;
  static Hold read(const std::string&, const std::string& v) { return ds::LoadPacketFile(v); }
};

template <class T>
struct OutParam {
  using Hold = T;
  static constexpr bool in = false, out = true;
};
template <>
struct Param<std::string&> : OutParam<std::string> {};
template <>
struct Param<double&> : OutParam<double> {};
template <>
struct Param<bool&> : OutParam<bool> {};
template <>
struct Param<kal::TDateTime&> : OutParam<kal::TDateTime> {};

// Read from a .cds file, printed after the call.
template <>
struct Param<ds::Dataset&> {
  using Hold = ds::Dataset;
  static constexpr bool in = true, out = true;
  static Hold read(const std::string&, const std::string& v) { return ds::LoadPacketFile(v); }
};

// ---- results ----

// A service's answer: the JSON of its value, or its error text.
struct Answer {
  std::optional<std::string> error;
  json value;  // null for a service whose success carries nothing
  bool hasValue = true;
};

// Every kind a service returns or hands out.
json toJson(const ds::Dataset& d) { return PacketJson(d); }
json toJson(const std::vector<ds::Dataset>& v) {
  json a = json::array();
  for (const auto& d : v) a.push_back(PacketJson(d));
  return a;
}
json toJson(kal::TDateTime d) { return IsoDateTime(d); }
json toJson(const std::string& s) { return s; }
json toJson(bool b) { return b; }
json toJson(double d) { return d; }

template <class T>
Answer answerOf(T&& r) {
  using R = std::decay_t<T>;
  Answer a;
  if constexpr (std::is_same_v<R, srv::Empty>) {
    a.hasValue = false;
  } else {
    a.value = toJson(r);
  }
  return a;
}

template <class T>
Answer answerOf(kal::ServerResult<T>&& r) {
  if (auto* e = std::get_if<kal::ErrorText>(&r)) {
    Answer a;
    a.error = e->text;
    return a;
  }
  return answerOf(std::move(std::get<T>(r)));
}

// ---- the table ----

struct QueryService {
  std::string name;
  std::vector<std::string> params;  // every parameter, in order
  std::vector<bool> isInput;        // takes an argument
  std::vector<bool> isOutput;       // printed after the call
  // Values of the input parameters (the others are ignored), in order.
  std::function<json(const std::vector<std::string>&)> run;
};

// Thrown by run() for an error text: printed on standard error.
struct ServiceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

template <class P>
void readArg(typename Param<P>::Hold& h, const std::string& name, const std::string& value) {
  if constexpr (Param<P>::in) h = Param<P>::read(name, value);
}

template <class P>
void printOut(json& out, const std::string& name, const typename Param<P>::Hold& h) {
  if constexpr (Param<P>::out) out[name] = toJson(h);
}

template <class R, class... A, std::size_t... I>
json call(R (*fn)(A...), const std::vector<std::string>& names, const std::vector<std::string>& values,
          std::index_sequence<I...>) {
  std::tuple<typename Param<A>::Hold...> hold;
  (readArg<A>(std::get<I>(hold), names[I], values[I]), ...);
  Answer a;
  if constexpr (std::is_void_v<R>) {
    fn(static_cast<A>(std::get<I>(hold))...);
    a.hasValue = false;
  } else {
    a = answerOf(fn(static_cast<A>(std::get<I>(hold))...));
  }
  if (a.error) throw ServiceError(*a.error);
  constexpr bool anyOut = (Param<A>::out || ...);
  if (!anyOut) return a.hasValue ? a.value : json(nullptr);
  json out = json::object();
  if (a.hasValue) out["result"] = a.value;
  (printOut<A>(out, names[I], std::get<I>(hold)), ...);
  return out;
}

template <class R, class... A>
QueryService Q(std::string name, std::vector<std::string> params, R (*fn)(A...)) {
  if (params.size() != sizeof...(A))
    throw std::logic_error("query table: " + name + " names " + std::to_string(params.size()) +
                           " parameters, the function has " + std::to_string(sizeof...(A)));
  QueryService s;
  s.name = std::move(name);
  s.params = params;
  s.isInput = {Param<A>::in...};
  s.isOutput = {Param<A>::out...};
  s.run = [fn, params](const std::vector<std::string>& values) {
    return call(fn, params, values, std::index_sequence_for<A...>{});
  };
  return s;
}

const std::vector<QueryService>& services() {
  static const std::vector<QueryService> table = {
      // Packet services.
      Q("GetImpRecebimento", {"cdFilial", "cdCaixa", "dataInicio", "dataFim"}, srv::GetImpRecebimento),
      Q("GetMesasAbertas", {}, srv::GetMesasAbertas),
      Q("GetLivroMagnetico", {}, srv::GetLivroMagnetico),
      Q("GetProdTrans", {}, srv::GetProdTrans),
      Q("getBuscaNrSerieEcf", {"cdFilial"}, srv::getBuscaNrSerieEcf),
      Q("getTrocoCartao", {"cdFilial", "cdCaixa", "dtIni", "dtFin"}, srv::getTrocoCartao),
      Q("getReqExterna", {"cdFilial", "dataIni", "dataFim"}, srv::getReqExterna),
      Q("GetA2NFe", {"cdFilial", "data", "dataFim"}, srv::GetA2NFe),
      Q("GetA2", {"cdFilial", "cdCaixa", "data", "dataFim"}, srv::GetA2),
      Q("GetA2NFCe", {"cdFilial", "cdCaixa", "data", "dataFim"}, srv::GetA2NFCe),
      Q("GetS2CLOSE", {"cdFilial", "cdCaixa", "data", "dataFim"}, srv::GetS2CLOSE),
      Q("GetS2CLOSE2", {"cdFilial", "data", "dataFim"}, srv::GetS2CLOSE2),
      Q("GetS2OPEN", {"cdFilial", "data", "dataFim"}, srv::GetS2OPEN),
      Q("GetS3", {"cdFilial", "data", "dataFim"}, srv::GetS3),
      Q("GetS2CAN", {"cdFilial", "cdCaixa", "data", "dataFim"}, srv::GetS2CAN),
      Q("GetImpfiscal", {"cdFilial"}, srv::GetImpfiscal),
      Q("Verifica_Sintegra", {"cdFilial", "cdCaixa", "cdLoja"}, srv::Verifica_Sintegra),
      Q("GetCOO", {"nrVendaRest"}, srv::GetCOO),
      Q("getEmpresa", {"cdFilial"}, srv::getEmpresa),
      Q("getVendaCPFCNPJ", {"cdFilial", "cdCaixa", "mesAno", "cpfCnpj"}, srv::getVendaCPFCNPJ),
      Q("getCPFCNPJ", {"cdFilial", "cdCaixa"}, srv::getCPFCNPJ),
      Q("getPrimRedz", {"dataIni", "dataFin", "nrSerie"}, srv::getPrimRedz),
      Q("GetNFCeJ1", {"cdFilial", "dtIni", "dtFim"}, srv::GetNFCeJ1),
      Q("GetNFCeJ2", {"cdFilial", "dtIni", "dtFim"}, srv::GetNFCeJ2),
      Q("GetDadosRedZ", {"nrSerie", "dtIni", "dtFin"}, srv::GetDadosRedZ),
      Q("DadosImposRedZ", {"nrSerie", "dtIni", "dtFin"}, srv::DadosImposRedZ),
      Q("DadosVenda", {"nrSerie", "cdFilial", "cdCaixa", "dtIni", "dtFin"}, srv::DadosVenda),
      Q("DetalhesVenda", {"nrSerie", "cdFilial", "cdCaixa", "dtIni", "dtFin"}, srv::DetalhesVenda),
      Q("DocsEmitidos", {"nrSerie", "dtIni", "dtFin"}, srv::DocsEmitidos),
      Q("MeiosPagamentos", {"nrSerie", "cdFilial", "cdCaixa", "dtIni", "dtFin"}, srv::MeiosPagamentos),
      Q("TotalizadorRedz", {"nrSerie", "dtIni", "dtFin"}, srv::TotalizadorRedz),
      Q("getPequisaECF", {}, srv::getPequisaECF),
      Q("DadosNotaFiscal", {"cdFilial", "dataIni", "dataFin"}, srv::DadosNotaFiscal),
      Q("DetalhesNotaFiscal", {"cdFilial", "dataIni", "dataFin"}, srv::DetalhesNotaFiscal),
      Q("DadosVendaManual", {"cdFilial", "cdCaixa", "dataIni", "dataFin"}, srv::DadosVendaManual),
      Q("DetalhesVendaManual", {"cdFilial", "cdCaixa", "dataIni", "dataFin"}, srv::DetalhesVendaManual),
      Q("BuscaDadosEmpresa", {"cdEmpresa"}, srv::BuscaDadosEmpresa),
      Q("getDadosMovtoECF", {"cdFilial", "cdCaixa", "nrSerie", "cdFilialMov", "cdCaixaMov", "dtIni", "dtFin"},
        srv::getDadosMovtoECF),
      // Scalar services and out-parameters.
      Q("getAlmoxarife", {"cdFilial", "cdLoja", "cdAlmoxarife", "cdLocalEstoque"}, srv::getAlmoxarife),
      Q("VerificaMovCaixa", {"cdFilial", "cdCaixa", "nrSeqVenda"}, srv::VerificaMovCaixa),
      Q("getEstoqueProduto",
        {"cdFilial", "cdProduto", "cdLoja", "cdAlmoxarife", "cdLocalEstoque", "qtEstoque", "dtPosicao"},
        srv::getEstoqueProduto),
      Q("getProdutoBanco", {"cdFilial", "cdAlmoxarife", "cdLocalEstoque"}, srv::getProdutoBanco),
      Q("getCNPJEmpresa", {"cdFilial"}, srv::getCNPJEmpresa),
      Q("getImpostoProduto", {"cdFilial", "cdProduto", "cdImposto", "idTpImposFis", "vrPeAlImpFis"},
        srv::getImpostoProduto),
      Q("getDadosProduto", {"cdProduto", "cdArvProd", "nmProduto", "cdCest", "cdClasFisc"}, srv::getDadosProduto),
      // Services of the alteration check and the stock position.
      Q("getVerificaAlteracao", {"tabela", "campo", "chave"}, srv::getVerificaAlteracao),
      Q("getDataAlterada", {"cdFilial", "data"}, srv::getDataAlterada),
      Q("getDataHoraEstoque", {"nrSerieEcf", "today"}, srv::getDataHoraEstoque),
      Q("getDataEstoqueNfce", {}, srv::getDataEstoqueNfce),
      Q("getProdEstoque", {"cdFilial"}, srv::getProdEstoque),
      Q("AtualizaProdutoCds", {"cdFilial", "dataset"}, srv::AtualizaProdutoCds),
      Q("VerificaXMLREDZ", {}, srv::VerificaXMLREDZ),
      Q("VerificaXMLESTQ", {}, srv::VerificaXMLESTQ),
      Q("GetPendentesXMLRedz", {}, srv::GetPendentesXMLRedz),
      Q("GetPendentesXMLEstq", {}, srv::GetPendentesXMLEstq),
  };
  static const bool unique = [] {
    for (std::size_t i = 0; i < table.size(); ++i)
      for (std::size_t j = i + 1; j < table.size(); ++j)
        if (kal::SameText(table[i].name, table[j].name))
          throw std::logic_error("query table: " + table[i].name + " is listed twice");
    return true;
  }();
  (void)unique;
  return table;
}

const QueryService& findService(const std::string& name) {
  for (const auto& s : services())
    if (s.name == name) return s;
  for (const auto& s : services())
    if (kal::SameText(s.name, name)) return s;
  throw CLI::ValidationError("SERVICE", "no query service \"" + name + "\" (menufiscal query --list names them)");
}

std::string usage(const QueryService& s) {
  std::string r = s.name;
  for (std::size_t i = 0; i < s.params.size(); ++i) {
    if (!s.isInput[i]) continue;
    r += " " + s.params[i];
  }
  std::string outs;
  for (std::size_t i = 0; i < s.params.size(); ++i)
    if (s.isOutput[i]) outs += (outs.empty() ? "" : ", ") + s.params[i];
  if (!outs.empty()) r += "  -> " + outs;
  return r;
}

// The values of the input parameters: named ones first, positional ones in
// the remaining order. Every input must get exactly one.
std::vector<std::string> argumentValues(const QueryService& s, const std::vector<std::string>& positional,
                                        const std::vector<std::string>& named) {
  std::vector<std::optional<std::string>> v(s.params.size());
  for (const auto& p : named) {
    const std::size_t eq = p.find('=');
    if (eq == std::string::npos || eq == 0)
      throw CLI::ValidationError("--param", "expected NAME=VALUE, got \"" + p + "\"");
    const std::string key = p.substr(0, eq);
    std::size_t i = 0;
    while (i < s.params.size() && !kal::SameText(s.params[i], key)) ++i;
    if (i == s.params.size() || !s.isInput[i])
      throw CLI::ValidationError("--param", s.name + " has no argument \"" + key + "\" (" + usage(s) + ")");
    if (v[i]) throw CLI::ValidationError("--param", s.params[i] + " given twice");
    v[i] = p.substr(eq + 1);
  }
  std::size_t next = 0;
  for (std::size_t i = 0; i < s.params.size(); ++i) {
    if (!s.isInput[i] || v[i]) continue;
    if (next == positional.size())
      throw CLI::ValidationError("ARG", s.name + " needs " + s.params[i] + " (" + usage(s) + ")");
    v[i] = positional[next++];
  }
  if (next < positional.size())
    throw CLI::ValidationError("ARG", "too many arguments for " + s.name + " (" + usage(s) + ")");
  std::vector<std::string> values;
  for (auto& x : v) values.push_back(x.value_or(""));
  return values;
}

}  // namespace

void addQueryCommands(CLI::App& app) {
  struct Args {
    std::string service;
    std::vector<std::string> positional, named;
    bool list = false;
  };
  auto a = std::make_shared<Args>();
  auto* q = app.add_subcommand("query", "Run a query service on the station's store and print its answer as JSON");
  q->add_option("SERVICE", a->service, "the service (GetA2, getReqExterna ...; --list names them all)");
  q->add_option("ARG", a->positional, "its arguments in order (dates dd/mm/yyyy [hh:nn:ss] or ISO 8601)");
  q->add_option("-p,--param", a->named, "NAME=VALUE for one argument by name; repeat for each")
      ->allow_extra_args(false);
  q->add_flag("--list", a->list, "list every service with its arguments (and out-parameters after ->)");
  q->callback([a] {
    if (a->list) {
      for (const auto& s : services()) std::cout << usage(s) << "\n";
      return;
    }
    if (a->service.empty()) throw CLI::ValidationError("SERVICE", "name a service (menufiscal query --list)");
    const QueryService& s = findService(a->service);
    const std::vector<std::string> values = argumentValues(s, a->positional, a->named);
    srv::CreateDataModule();
    struct Free {
      ~Free() { srv::FreeDataModule(); }
    } freeOnExit;
    try {
      std::cout << s.run(values).dump(2) << "\n";
    } catch (const ServiceError& e) {
      std::cerr << e.what() << "\n";
      throw kal::Abort();
    }
  });
}

}  // namespace host
