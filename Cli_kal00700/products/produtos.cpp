/*
 * Rebuilds the full product table from the station's local file, one output row per local row. For
 * each product it asks in turn for tax, details, price and stock, gathers the answers in a
 * Consulta, then writes them beside the copied local columns and the enciphered texts. Two nested
 * guards keep a failing lookup from ending the load: the inner one covers only the price, the
 * outer one the whole sequence.
 */
#include "Cli_kal00700/products/produtos.h"

#include <string_view>
#include <vector>

#include "Cli_kal00700/station/station.h"
#include "dor00002/dialogs.h"
#include "kal/cripto.h"
#include "kal/messages.h"
#include "kal/rtl.h"

namespace cli::products {

namespace {

using FT = ds::FieldType;

std::string SemPontos(std::string s) {
  std::erase(s, '.');
  return s;
}

// Lets a local file that lacks a column still load, with empty text in its place.
std::string TextoDe(const ds::Dataset& d, std::string_view field) {
  const ds::Field* f = d.FindField(field);
  return f ? f->AsString() : std::string();
}

// The looked-up values of one product.
struct Consulta {
  std::string cdImposto, idTpImposFis, cdArvProd, nmProduto, cdCest, cdClasFisc;
  double vrPeAlImpFis = 0, vrPreco = 0, vrAcrescimo = 0, vrDesconto = 0, qtEstoque = 0;
};

// Callers continue after the message, so showing a failure does not stop the load.
void Mostra(std::string_view text) { kal::Mensagem(text, "", "N", "N", kal::TTipoMsg::Erro, "", "002", 0, nullptr); }

}  // namespace

// Closing and clearing the definitions first lets the same dataset be rebuilt on every load
// without doubling its columns.
void CriaProdutosKal(ds::Dataset& d) {
  d.Close();
  auto& defs = d.GetFieldDefs();
  defs.Clear();
  defs.Add("CDPRODUTO", FT::String, 10);
  defs.Add("NMPRODUTO", FT::String, 50);
  defs.Add("CDARVPROD", FT::String, 20);
  defs.Add("IDPESAPROD", FT::String, 1);
  defs.Add("QTTARAPROD", FT::Float);
  defs.Add("CDFAMILISALD", FT::String, 3);
  defs.Add("SGUNIDADE", FT::String, 10);
  defs.Add("CDBARPRODUTO", FT::String, 30);
  defs.Add("CDPRODINTE", FT::String, 20);
  defs.Add("DTFINVGPROMOC", FT::DateTime);
  defs.Add("DTINIVGPROMOC", FT::DateTime);
  defs.Add("IDIMPPRODUTO", FT::String, 1);
  defs.Add("IDTIPOCOMPPROD", FT::String, 1);
  defs.Add("CDPROTECLADO", FT::String, 20);
  defs.Add("IDORIGPRODPR", FT::String, 1);
  defs.Add("VRPRECITEM", FT::Float);
  defs.Add("VRPRECITEMCL", FT::Float);
  defs.Add("VRACRESCIMO", FT::Float);
  defs.Add("VRDESCONTO", FT::Float);
  defs.Add("CDIMPOSTO", FT::String, 2);
  defs.Add("IDTPIMPOSFIS", FT::String, 1);
  defs.Add("VRPEALIMPFIS", FT::Float);
  defs.Add("QTESTOQDIA", FT::Float);
  defs.Add("DTPOSIESTQ", FT::DateTime);
  // The columns ending in CR are text even for prices, quantities and dates, because they hold the
  // enciphered form of the value's text.
  defs.Add("CDPRODUTOCR", FT::String, 50);
  defs.Add("NMPRODUTOCR", FT::String, 50);
  defs.Add("CDARVPRODCR", FT::String, 50);
  defs.Add("VRPRECITEMCR", FT::String, 50);
  defs.Add("VRPEALIMPFISCR", FT::String, 50);
  defs.Add("CDIMPOSTOCR", FT::String, 50);
  defs.Add("QTESTOQDIACR", FT::String, 50);
  defs.Add("DTPOSIESTQCR", FT::String, 20);
  defs.Add("IDTPIMPOSFISCR", FT::String, 5);
  defs.Add("CDPRODIMPFIS", FT::String, 20);
  defs.Add("CDCEST", FT::String, 9);
  defs.Add("CDCLASFISC", FT::String, 10);
  d.CreateDataSet();
}

std::string HoraPreco(kal::TDateTime agora) {
  std::string t = kal::TimeToStr(agora);
  // Removing one separator is enough, since the cut to four characters drops the seconds:
  // "17:45:30" becomes "1745:30", then "1745". This relies on a time format with two-digit hours.
  if (auto colon = t.find(kal::formatSettings().timeSeparator); colon != std::string::npos) t.erase(colon, 1);
  return t.substr(0, 4);
}

void CarregaProdutos(const ContextoProdutos& ctx, ds::Dataset& cdsProdutosKal, ds::Dataset& cdsRetornaPreco,
                     const ServicosProdutos& servicos) {
  const std::filesystem::path path = station::ProdutosPath(ctx.stationDir);
  if (!station::FileExists(path)) return;
  // Read before the output table is recreated, so an exception while loading leaves the earlier
  // rows in place.
  ds::Dataset cdsProdutosAux("cdsProdutosAux");
  cdsProdutosAux.LoadFromFile(path);

  CriaProdutosKal(cdsProdutosKal);

  // Looked up once, before the loop, since both values depend on the branch and store and not on
  // the product; each stock lookup receives them.
  std::string cdAlmoxarife, cdLocalEstoque;
  (void)servicos.getAlmoxarife(ctx.cdFilial, ctx.cdLoja, cdAlmoxarife, cdLocalEstoque);

  // Taken once, so a load that runs past midnight still gives every row the same date.
  const kal::TDateTime hoje = kal::DateOf(ctx.agora());
  bool precoFalhouMostrado = false;

  for (cdsProdutosAux.First(); !cdsProdutosAux.Eof(); cdsProdutosAux.Next()) {
    const std::string cdProduto = TextoDe(cdsProdutosAux, "CDPRODUTO");
    Consulta c;
    // An exception from the tax or detail lookup skips the remaining ones, price and stock
    // included. The row is still appended below with whatever was gathered: if the details fail
    // after the tax was found, the tax is kept and the price stays 0.
    try {  // guard A
      servicos.getImpostoProduto(ctx.cdFilial, cdProduto, c.cdImposto, c.idTpImposFis, c.vrPeAlImpFis);
      servicos.getDadosProduto(cdProduto, c.cdArvProd, c.nmProduto, c.cdCest, c.cdClasFisc);
      try {  // guard B: the price
        // Thrown inside the inner guard, so a missing price service is reported like any other
        // price failure and the stock lookup still runs.
        if (!ctx.dialogs) throw std::runtime_error("no price service was given to the product table");
        const std::vector<ds::Value> params = {ctx.cdFilial,  ctx.cdCliente,          cdProduto,    ctx.cdLoja,
                                               std::string(), HoraPreco(ctx.agora()), std::string()};
        auto result = ctx.dialogs->ChamaFuncaoGetRetornaPreco(params, cdsRetornaPreco);
        // An error returned as a value becomes an exception here, so both forms of failure reach
        // the same handler.
        if (auto* e = std::get_if<kal::ErrorText>(&result)) throw std::runtime_error(e->text);
        cdsRetornaPreco.First();
        // An empty answer is no failure: the three values keep their initial 0 and no message
        // appears.
        if (!cdsRetornaPreco.Eof()) {
          c.vrPreco = cdsRetornaPreco.FieldByName("VRPRECO").AsFloat();
          c.vrAcrescimo = cdsRetornaPreco.FieldByName("VRACRESCIMO").AsFloat();
          c.vrDesconto = cdsRetornaPreco.FieldByName("VRDESCONTO").AsFloat();
        }
      } catch (const kal::Abort&) {
        // All three are reset together, because the exception may come after the price was read
        // but before the discount, which would leave a mixed row.
        c.vrPreco = c.vrAcrescimo = c.vrDesconto = 0;
      } catch (const std::exception& e) {
        c.vrPreco = c.vrAcrescimo = c.vrDesconto = 0;
        // A price service that cannot answer would otherwise leave every
        // price of the file at zero without a word: say it once.
        if (!precoFalhouMostrado) Mostra(e.what());
        // An Abort does not set this flag, so the first ordinary failure after it is still shown.
        precoFalhouMostrado = true;
      }
      kal::TDateTime dtPosicao;
      (void)servicos.getEstoqueProduto(ctx.cdFilial, cdProduto, ctx.cdLoja, cdAlmoxarife, cdLocalEstoque, c.qtEstoque,
                                       dtPosicao);
    } catch (const kal::Abort&) {
      // already shown
    } catch (const std::exception& e) {
      Mostra(e.what());
    }

    // The enciphered name and tree code are made from these local values, while the plain columns
    // take the store's. When the detail lookup fails, the plain ones are empty but the enciphered
    // ones still carry the local text.
    const std::string nmLocal = TextoDe(cdsProdutosAux, "NMPRODUTO");
    const std::string arvLocal = TextoDe(cdsProdutosAux, "CDARVPROD");
    cdsProdutosKal.Append();
    auto set = [&](std::string_view field, const ds::Value& v) { cdsProdutosKal.FieldByName(field).SetValue(v); };
    auto copia = [&](std::string_view field) {
      // Copies the value itself and not its text, so dates and numbers keep their type; a column
      // the local file lacks is left unset.
      if (const ds::Field* f = cdsProdutosAux.FindField(field)) set(field, f->AsValue());
    };
    set("CDPRODUTO", cdProduto);
    set("NMPRODUTO", c.nmProduto);
    set("CDARVPROD", c.cdArvProd);
    // These columns come straight from the local file and do not depend on the outcome of the
    // lookups.
    for (const char* f :
         {"IDPESAPROD", "QTTARAPROD", "CDFAMILISALD", "SGUNIDADE", "CDBARPRODUTO", "CDPRODINTE", "DTFINVGPROMOC",
          "DTINIVGPROMOC", "IDIMPPRODUTO", "IDTIPOCOMPPROD", "CDPROTECLADO", "IDORIGPRODPR"})
      copia(f);
    set("VRPRECITEM", c.vrPreco);
    set("VRPRECITEMCL", 0.0);
    set("VRACRESCIMO", c.vrAcrescimo);
    set("VRDESCONTO", c.vrDesconto);
    set("CDIMPOSTO", c.cdImposto);
    set("IDTPIMPOSFIS", c.idTpImposFis);
    set("VRPEALIMPFIS", c.vrPeAlImpFis);
    set("QTESTOQDIA", c.qtEstoque);
    set("DTPOSIESTQ", hoje);
    set("CDPRODUTOCR", kal::Cripto(cdProduto, ctx.chave));
    set("NMPRODUTOCR", kal::Cripto(nmLocal, ctx.chave));
    set("CDARVPRODCR", kal::Cripto(arvLocal, ctx.chave));
    set("VRPRECITEMCR", kal::Cripto(kal::FloatToStr(c.vrPreco), ctx.chave));
    set("VRPEALIMPFISCR", kal::Cripto(kal::FloatToStr(c.vrPeAlImpFis), ctx.chave));
    set("CDIMPOSTOCR", kal::Cripto(c.cdImposto, ctx.chave));
    set("QTESTOQDIACR", kal::Cripto(kal::FloatToStr(c.qtEstoque), ctx.chave));
    set("DTPOSIESTQCR", kal::Cripto(kal::DateTimeToStr(hoje), ctx.chave));
    set("IDTPIMPOSFISCR", kal::Cripto(c.idTpImposFis, ctx.chave));
    set("CDPRODIMPFIS", TextoDe(cdsProdutosAux, "CDBARPRODUTO"));
    set("CDCEST", SemPontos(c.cdCest));
    set("CDCLASFISC", SemPontos(c.cdClasFisc));
    cdsProdutosKal.Post();
  }
}

}  // namespace cli::products
