/*
 * Works out stock dates, product lists and quantities from named datasets, and writes results back
 * through commands of the data module. Lookups go through OpenDataset, which hands back a copy of
 * the rows, so a result stays usable while later queries run; the product list alone drives its
 * query object directly, because its SQL is chosen at run time. Functions with a result type turn
 * a standard exception into error text of form A, while RecomporCdsEstoque lets it through. Only
 * the deduction of sales opens a transaction here.
 */
#include "Srv_kal00700/estoque.h"

#include <optional>

#include "Srv_kal00700/alteracao.h"
#include "Srv_kal00700/data_module.h"
#include "kal/cripto.h"
#include "kal/rtl.h"
#include "kal/text.h"

namespace srv {

namespace {

// No row and a null field both give nullopt, since an SQL aggregate yields one row holding null
// when nothing matches. FirstDateTime would give the zero date for no row, which would then win
// every "earlier of" comparison.
std::optional<kal::TDateTime> firstDateTimeOrNull(const ds::Dataset& d, std::string_view field) {
  if (d.IsEmpty() || d.FieldByName(field).IsNull()) return std::nullopt;
  return d.FieldByName(field).AsDateTime();
}

// The instant as its text gives it back (whole seconds), so that the value
// stored and the text returned are the same instant.
kal::TDateTime wholeSeconds(kal::TDateTime d) {
  kal::DateParts p = kal::DecodeDateTime(d);
  return kal::EncodeDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second);
}

}  // namespace

kal::ServerResult<std::string> getDataHoraEstoque(const std::string& nrSerieEcf, const std::string& /*today*/) {
  try {
    // With no turn row this is the zero date, and the three lookups below still run with it.
    const kal::TDateTime day = FirstDateTime(OpenDataset("adqMaxDTTurCaixa", {}), "DATA");
    const Bindings b = {{"P_NRSERIEECF", nrSerieEcf}, {"P_DATA", day}};
    const auto doc = firstDateTimeOrNull(OpenDataset("adqDTDocNFisc", b), "DTHRFINEMISEFC");
    const auto sale = firstDateTimeOrNull(OpenDataset("adqDTVenda", b), "DTVENDA");
    const auto red = firstDateTimeOrNull(OpenDataset("adqDTReducao", b), "DTREDUCAO");
    // Read once, so both fallbacks below are the same instant and a printer with no document, sale
    // or reduction gets exactly this value.
    const kal::TDateTime now = wholeSeconds(kal::Now());

    std::optional<kal::TDateTime> instant;
    // A missing side gives way to the other, and with both missing the instant stays empty. A
    // document at 09:12:40 and a sale at 09:05:10 give 09:05:10.
    if (!doc) instant = sale;
    else if (!sale) instant = doc;
    else instant = *doc <= *sale ? *doc : *sale;
    kal::TDateTime at = instant ? wholeSeconds(*instant) : now;
    const kal::TDateTime reduction = red ? wholeSeconds(*red) : now;
    // With a first sale at 09:05 and a reduction at 23:50 the instant stays 09:05; a reduction at
    // 08:00 would replace it. A missing reduction counts as now, so it changes nothing unless the
    // instant lies in the future.
    if (reduction <= at) at = reduction;

    // The module's own change of the stock instant writes no alteration
    // counter; the triggers are back whatever fails, so changes made outside
    // the program are never left unrecorded.
    WithoutTriggerHomologa([&] { DataModule().Execute("acmDataEstoque", {{"P_DATAEST", at}}); });
    return kal::DateTimeToStr(at);
  } catch (const std::exception& e) {
    return ErrorTextOf(e, ErrorForm::A);
  }
}

kal::ServerResult<std::string> getDataEstoqueNfce() {
  try {
    const ds::Dataset d = OpenDataset("adqMaxDTTurCaixa", {});
    const std::string text = FirstText(d, "DATA");
    // The value stored is parsed back from the text, so it has just the precision of the text
    // returned.
    DataModule().Execute("acmDataEstoque", {{"P_DATAEST", kal::StrToDateTime(text)}});
    return text;
  } catch (const std::exception& e) {
    return ErrorTextOf(e, ErrorForm::A);
  }
}

EmptyResult setGravaCupomInicial(const std::string& cdFilial, const std::string& cdCaixa, const std::string& coo,
                                 kal::TDateTime dataMovimento) {
  try {
    // The day's text is part of the key, so it must be formed the same way on every call, or the
    // lookup would miss the existing counter and a second one would be inserted.
    const std::string contador = "CUPINICIAL" + cdFilial + cdCaixa + kal::DateToStr(dataMovimento);
    // A repeat call leaves the stored number alone and still returns Empty, so the caller can't
    // tell an insert from a call that changed nothing.
    if (OpenDataset("adqCupomInicial", {{"P_CDCONTADOR", contador}}).IsEmpty())
      DataModule().Execute("acmInsCupomInicial",
                           {{"P_CDCONTADOR", contador}, {"P_NRSEQUENCIAL", kal::Ajusta(coo, 10)}});
    return Empty{};
  } catch (const std::exception& e) {
    return ErrorTextOf(e, ErrorForm::A);
  }
}

Packet getProdEstoque(const std::string& cdFilial) {
  try {
    const Bindings branch = {{"P_CDFILIAL", cdFilial}};
    const std::string grupo = FirstText(OpenDataset("adqParamVend", branch), "CDGRPRODPDV");
    const std::string modelo = FirstText(OpenDataset("adqParaVend", branch), "IDUTILMODPROD");
    const std::string segmento = FirstText(OpenDataset("adqFilial", branch), "CDSEGMER");
    // The tests run in order of precedence: modelo "S" wins whatever the other two hold, then
    // grupo, then segmento. For example, modelo "N" with a grupo and an empty segmento gives
    // adqProdutoFam.
    const char* chosen = modelo == "S" ? "adqProdutoModFili"
                         : !kal::EmptyString(grupo)
                             ? (!kal::EmptyString(segmento) ? "adqProdutoFamSeg" : "adqProdutoFam")
                         : !kal::EmptyString(segmento) ? "adqProdutoSeg"
                                                       : "adqTodosProdutos";
    TAdoQuery& q = DataModule().Query("adqProduto");
    // One query object serves all five statements, so the text is replaced before the parameters
    // are set. Both parameters are set for each choice, segmento even when it is empty.
    q.SetSqlFrom(sql::TheCatalogue().at(chosen));
    q.SetParam("P_CDFILIAL", cdFilial);
    q.SetParam("P_CDSEGMER", segmento);
    q.Open();
    return q.Data();
  } catch (const std::exception& e) {
    return ErrorTextOf(e, ErrorForm::A);
  }
}

// Runs one stock query per record and leaves the cursor at the end. A failure midway keeps the
// records already posted.
EmptyResult AtualizaProdutoCds(const std::string& cdFilial, ds::Dataset& dataset) {
  try {
    dataset.First();
    while (!dataset.Eof()) {
      // A product with no stock row gets 0, which overwrites whatever the record held.
      const double q = FirstFloat(
          OpenDataset("adqBuscaPosicaoEstoque",
                      {{"P_CDFILIAL", cdFilial}, {"P_CDPRODUTO", dataset.FieldByName("CDPRODUTO").AsString()}}),
          "QTTOTALESTOQ");
      dataset.Edit();
      dataset.FieldByName("QTESTOQDIA").SetAsFloat(q);
      // Made from the same q as the plain field, so the two agree; a change to one has to be made
      // to both.
      dataset.FieldByName("QTESTOQDIACR").SetAsString(kal::Cripto(kal::FloatToStr(q), kal::CriptoKey()));
      dataset.Post();
      dataset.Next();
    }
    return Empty{};
  } catch (const std::exception& e) {
    return ErrorTextOf(e, ErrorForm::A);
  }
}

EmptyResult RealizaBaixa_EstoqueVendas(const std::string& cdFilial, const std::string& cdCaixa) {
  // Taken outside the try so that the handler can test it for null before rolling back.
  TrdmRelFiscais* dm = rdmRelFiscais;
  try {
    TrdmRelFiscais& m = DataModule();
    // Begun before the sales are read, so the selection, the stock updates and the final marking
    // belong to one transaction.
    m.StartTrans();
    m.cdsBuscaVendas = OpenDataset("adqBuscaVendas", {{"P_CDFILIAL", cdFilial}, {"P_CDCAIXA", cdCaixa}});
    ds::Dataset& vendas = m.cdsBuscaVendas;
    for (vendas.First(); !vendas.Eof(); vendas.Next()) {
      const std::string produto = vendas.FieldByName("CDPRODUTO").AsString();
      const Bindings key = {{"P_CDFILIAL", cdFilial}, {"P_CDPRODUTO", produto}};
      // A product without a stock row first gets one with zero totals, so that the update below
      // has a row to act on. If the product comes up again, the row is already there.
      if (OpenDataset("adqVerificaPosEstAtu", key).IsEmpty())
        m.Execute("acmInserePosEstAtu", {{"CDFILIAL", cdFilial},
                                         {"CDPRODUTO", produto},
                                         {"CDALMOXARIFE", "1"},
                                         {"CDLOCALESTOQ", "1"},
                                         {"NRLOTEESTQ", "1"},
                                         {"NRSUBLOTE", "1"},
                                         {"QTTOTALESTOQ", 0.0},
                                         {"VRTOTALESTOQ", 0.0},
                                         {"DTULTMOVIMEN", kal::Now()}});
      m.Execute("acmAlteraPosEstAtu", {{"P_CDFILIAL", cdFilial},
                                       {"P_CDPRODUTO", produto},
                                       {"P_QTTOTALESTOQ", vendas.FieldByName("QTTOTAL").AsFloat()},
                                       {"P_VRTOTALESTOQ", vendas.FieldByName("VRTOTAL").AsFloat()}});
    }
    // Marking comes after every product has been applied. With no sales it is skipped, and the
    // commit closes a transaction that changed nothing.
    if (vendas.RecordCount() > 0) m.Execute("acmAlteraItemVenda", {{"P_CDFILIAL", cdFilial}, {"P_CDCAIXA", cdCaixa}});
    m.CommitTrans();
    return Empty{};
  } catch (const std::exception& e) {
    if (dm) {
      // An error from the rollback is swallowed, so the caller gets the text of the failure that
      // caused it.
      try {
        dm->RollbackTrans();
      } catch (...) {}
    }
    return ErrorTextOf(e, ErrorForm::A);
  }
}

bool RecomporCdsEstoque() {
  const auto day = firstDateTimeOrNull(OpenDataset("adqMaxDTTurCaixa", {}), "DATA");
  // No turn date gives false. A turn dated yesterday gives false as well, and one dated today or
  // later gives true.
  return day && kal::Date() <= *day;
}

}  // namespace srv
