/*
 * Works out the price row of one product: it reads the base price and the price rules of the
 * branch, filters the rules by client, shop, time and day, and keeps the best rule of each kind in
 * a single pass. A client price then replaces the base price, and a discount or surcharge is
 * calculated from that result. FontePrecoDaLoja sends the dialog package's query down the same
 * path with today's date.
 */
#include "Srv_kal00700/services_precos.h"

#include <cmath>

#include "Srv_kal00700/services.h"
#include "kal/text.h"

namespace srv {
namespace {

struct Regra {
  int especificidade = 0;  // 2 client named, 1 shop named, 0 neither
  int janela = 2400;       // minutes of the time window
  std::string seq;
  std::string tipo, percValor;
  double valor = 0;
};

// Turns "0830" into 510; -1 marks a text that is not exactly four digits, and the caller tests for
// it.
int minutos(const std::string& hhmm) {
  if (hhmm.size() != 4) return -1;
  for (char c : hhmm)
    if (c < '0' || c > '9') return -1;
  return std::stoi(hhmm.substr(0, 2)) * 60 + std::stoi(hhmm.substr(2, 2));
}

// True when `a` is the more specific of two matching rules.
bool maisEspecifica(const Regra& a, const Regra& b) {
  // A client rule for the whole day beats a shop rule for one hour, since the window counts only
  // between equals.
  if (a.especificidade != b.especificidade) return a.especificidade > b.especificidade;
  if (a.janela != b.janela) return a.janela < b.janela;
  return a.seq < b.seq;
}

// Cuts instead of rounding: 0.925 gives 0.92. The 1e-6 makes up for binary fractions, as 0.29 *
// 100 falls just below 29 and would be cut to 0.28.
double centavosCortados(double v) { return std::floor(v * 100.0 + 1e-6) / 100.0; }

}  // namespace

kal::ServerResult<std::optional<dor00002::LinhaPreco>> getRetornaPreco(const std::string& cdFilial,
                                                                       const std::string& cdCliente,
                                                                       const std::string& cdProduto,
                                                                       const std::string& cdLoja,
                                                                       const std::string& hora, kal::TDateTime dia) {
  try {
    const Bindings chave = {{"P_CDFILIAL", cdFilial}, {"P_CDPRODUTO", cdProduto}};
    const ds::Dataset item = OpenDataset("adqItemPreco", chave);
    if (item.IsEmpty()) return std::optional<dor00002::LinhaPreco>{};
    ds::Dataset regras = OpenDataset("adqRegraPreco", chave);

    // A malformed hour gives -1, which rules out only the rules with a time window.
    const int agora = minutos(hora);
    const double hoje = kal::DateOf(dia).value;
    std::optional<Regra> cliente, desconto, acrescimo;
    for (regras.First(); !regras.Eof(); regras.Next()) {
      auto text = [&](const char* f) { return kal::Trim(regras.FieldByName(f).AsString()); };
      const std::string cli = text("CDCLIENTE"), loja = text("CDLOJA");
      const std::string ini = text("HRINIREGRA"), fim = text("HRFINREGRA");
      if (!cli.empty() && cli != kal::Trim(cdCliente)) continue;
      if (!loja.empty() && loja != kal::Trim(cdLoja)) continue;
      Regra r;
      if (!ini.empty() || !fim.empty()) {
        // "0800" to "1200" is 480 to 720, a window of 240 that excludes 12:00 itself. A missing
        // end becomes 2400, above the 1439 of "2359", so it stays open until midnight.
        const int a = ini.empty() ? 0 : minutos(ini), b = fim.empty() ? 2400 : minutos(fim);
        if (a < 0 || b < 0 || agora < 0 || agora < a || agora >= b) continue;
        r.janela = b - a;
      }
      const auto& dtIni = regras.FieldByName("DTINIVIGREGRA");
      const auto& dtFim = regras.FieldByName("DTFINVIGREGRA");
      if (!dtIni.IsNull() && hoje < kal::DateOf(dtIni.AsDateTime()).value) continue;
      if (!dtFim.IsNull() && hoje > kal::DateOf(dtFim.AsDateTime()).value) continue;
      r.especificidade = !cli.empty() ? 2 : !loja.empty() ? 1 : 0;
      r.seq = text("NRSEQREGRA");
      r.tipo = kal::UpperCase(text("IDTIPOREGRA"));
      r.percValor = kal::UpperCase(text("IDPERCVALOR"));
      r.valor = regras.FieldByName("VRREGRA").AsFloat();
      std::optional<Regra>* slot = r.tipo == "C"   ? &cliente
                                   : r.tipo == "D" ? &desconto
                                   : r.tipo == "A" ? &acrescimo
                                                   : nullptr;
      // Rules of another kind have no slot and are ignored; on a full tie the row read first
      // stays.
      if (slot && (!*slot || maisEspecifica(r, **slot))) *slot = r;
    }

    dor00002::LinhaPreco l;
    l.IDPRECVARIA = FirstText(item, "IDPRECVARIA");
    l.VRPRECOCLIE = cliente ? cliente->valor : 0;
    l.VRPRECO = cliente ? cliente->valor : FirstFloat(item, "VRPRECITEM");
    l.VRPRECODIA = l.VRPRECO;
    // Reads VRPRECO, so the price must be set first: a client price of 18.50 with 5 percent gives
    // 0.92.
    auto valorDa = [&](const Regra& r) {
      return r.percValor == "P" ? centavosCortados(l.VRPRECO * r.valor / 100.0) : r.valor;
    };
    // A matching discount shuts out any surcharge. The amount is returned beside VRPRECO, which is
    // not changed by it.
    if (desconto) {
      l.VRDESCONTO = valorDa(*desconto);
      l.IDACREDESC = "D";
      l.IDPERCVALOR = desconto->percValor;
    } else if (acrescimo) {
      l.VRACRESCIMO = valorDa(*acrescimo);
      l.IDACREDESC = "A";
      l.IDPERCVALOR = acrescimo->percValor;
    }
    return std::optional<dor00002::LinhaPreco>(l);
  } catch (const std::exception& e) {
    return ErrorTextOf(e, ErrorForm::A);
  }
}

kal::ServerResult<std::optional<dor00002::LinhaPreco>> FontePrecoDaLoja(const dor00002::ConsultaPreco& q) {
  return getRetornaPreco(q.cdFilial, q.cdCliente, q.cdProduto, q.cdLoja, q.hora, kal::Date());
}

}  // namespace srv
