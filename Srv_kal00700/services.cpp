/*
 * Binds arguments to the parameters of a named dataset, opens it and returns the rows, single
 * values or an error text. OpenDataset does the work and lets exceptions out; PacketService wraps
 * it to return them as text, and PacketServicePeriodo checks two date texts before calling that.
 * The First functions read one field of the first row with a default for an empty dataset. Query
 * objects are looked up by name and reused, so each opening replaces the one before.
 */
#include "Srv_kal00700/services.h"

#include "Srv_kal00700/data_module.h"
#include "kal/rtl.h"
#include "kal/text.h"

namespace srv {

kal::ErrorText ErrorTextOf(const std::exception& e, ErrorForm form) {
  // Form A needs the module's connection for its text. While there is no module, the exception's
  // own message is returned, so a failure to obtain one can still be reported.
  if (form == ErrorForm::A && rdmRelFiscais) return {ADOExceptionMessage(e, rdmRelFiscais->adcRelFiscal, "")};
  return {e.what()};
}

ds::Dataset OpenDataset(std::string_view dataset, const Bindings& bindings) {
  TAdoQuery& q = DataModule().Query(dataset);
  // Closed first, so a query left open by an earlier call runs again with the new values.
  q.Close();
  for (const auto& [name, value] : bindings) q.SetParam(name, value);
  q.Open();
  return q.Data();
}

Packet PacketService(std::string_view dataset, ErrorForm form, const Bindings& bindings) {
  try {
    return OpenDataset(dataset, bindings);
  } catch (const std::exception& e) {
    return ErrorTextOf(e, form);
  }
}

std::optional<std::string> TextoData(std::string_view texto) {
  const auto data = kal::TryStrToDate(texto);
  if (!data) return std::nullopt;
  return kal::FormatDateTime("dd/mm/yyyy", *data);
}

Packet PacketServicePeriodo(std::string_view dataset, ErrorForm form, Bindings bindings, const char* paramIni,
                            const std::string& dataIni, const char* paramFim, const std::string& dataFim) {
  const auto ini = TextoData(dataIni);
  const auto fim = TextoData(dataFim);
  // Both texts are read before either is judged. When both are wrong, the message names the start
  // date alone.
  if (!ini || !fim) {
    const bool inicio = !ini;
    // Built but not thrown: a bad date takes the same path through ErrorTextOf as a failed query,
    // and callers handle a single kind of error.
    const kal::EConvertError e(std::string(dataset) + ": " + (inicio ? "the start date \"" : "the end date \"") +
                               (inicio ? dataIni : dataFim) + "\" is not a date (dd/mm/yyyy)");
    return ErrorTextOf(e, form);
  }
  // bindings was taken by value, so the two dates are added to this call's own list.
  bindings.emplace_back(paramIni, *ini);
  bindings.emplace_back(paramFim, *fim);
  return PacketService(dataset, form, bindings);
}

std::string FirstText(const ds::Dataset& data, std::string_view field) {
  if (data.IsEmpty()) return {};
  return data.FieldByName(field).AsString();
}

double FirstFloat(const ds::Dataset& data, std::string_view field) {
  // A missing row and a stored 0 look the same to the caller; where the difference matters, test
  // IsEmpty first.
  if (data.IsEmpty()) return 0;
  return data.FieldByName(field).AsFloat();
}

kal::TDateTime FirstDateTime(const ds::Dataset& data, std::string_view field) {
  if (data.IsEmpty()) return kal::TDateTime(0);
  return data.FieldByName(field).AsDateTime();
}

Packet getEmpresa(const std::string& cdFilial) {
  return PacketService("adqArqEmpresa", ErrorForm::A, {{"P_CDFILIAL", cdFilial}});
}

Packet GetImpfiscal(const std::string& cdFilial) {
  return PacketService("adqImpfis", ErrorForm::E, {{"P_CDFILIAL", cdFilial}});
}

Packet getPrimRedz(const std::string& dataIni, const std::string& dataFin, const std::string& nrSerie) {
  return PacketServicePeriodo("adqPrimRedz", ErrorForm::A, {{"P_NRSERIEREDZ", nrSerie}}, "P_DATAINI", dataIni,
                              "P_DATAFIN", dataFin);
}

EmptyResult getAlmoxarife(const std::string& cdFilial, const std::string& cdLoja, std::string& cdAlmoxarife,
                          std::string& cdLocalEstoque) {
  try {
    // Both outputs come from this one opening, so they belong to the same row, and neither is
    // touched if it fails.
    const ds::Dataset d = OpenDataset("adqAlmoxLoja", {{"P_CDFILIAL", cdFilial}, {"P_CDLOJA", cdLoja}});
    cdAlmoxarife = FirstText(d, "CDALMOXARIFE");
    cdLocalEstoque = FirstText(d, "CDLOCALESTOQ");
    // This also applies when no row matches. cdAlmoxarife stays empty in that case, and that is
    // what getEstoqueProduto and getProdutoBanco test to choose their query.
    if (kal::EmptyString(cdLocalEstoque)) cdLocalEstoque.assign(1, ' ');  // a single blank
    return Empty{};
  } catch (const std::exception& e) {
    return ErrorTextOf(e, ErrorForm::A);
  }
}

EmptyResult getEstoqueProduto(const std::string& cdFilial, const std::string& cdProduto,
                              const std::string& /*cdLoja: accepted, not used*/, const std::string& cdAlmoxarife,
                              const std::string& cdLocalEstoque, double& qtEstoque, kal::TDateTime& dtPosicao) {
  try {
    // An empty cdAlmoxarife selects the query without a stock place, and cdLocalEstoque is then
    // ignored.
    const ds::Dataset d = kal::EmptyString(cdAlmoxarife)
                              ? OpenDataset("adqPosEstAtu", {{"P_CDFILIAL", cdFilial}, {"P_CDPRODUTO", cdProduto}})
                              : OpenDataset("adqPosEstAtuLoja", {{"P_CDFILIAL", cdFilial},
                                                                 {"P_CDPRODUTO", cdProduto},
                                                                 {"P_CDALMOXARIFE", cdAlmoxarife},
                                                                 {"P_CDLOCALESTOQ", cdLocalEstoque}});
    // No stock row is a success with quantity 0 and the zero date, not an error.
    qtEstoque = FirstFloat(d, "QTESTOQDIA");
    dtPosicao = FirstDateTime(d, "DTPOSIESTQ");
    return Empty{};
  } catch (const std::exception& e) {
    return ErrorTextOf(e, ErrorForm::A);
  }
}

bool VerificaMovCaixa(const std::string& cdFilial, const std::string& cdCaixa, const std::string& nrSeqVenda) {
  const ds::Dataset d =
      OpenDataset("adqBuscaMovCaixa", {{"P_CDFILIAL", cdFilial}, {"P_CDCAIXA", cdCaixa}, {"P_NRSEQVENDA", nrSeqVenda}});
  // The sense is inverted: a single matching row gives false.
  return d.IsEmpty();
}

ds::Dataset getProdutoBanco(const std::string& cdFilial, const std::string& cdAlmoxarife,
                            const std::string& cdLocalEstoque) {
  // The same rule as in getEstoqueProduto: without cdAlmoxarife, the stock place passed has no
  // effect.
  if (kal::EmptyString(cdAlmoxarife)) return OpenDataset("adqProdutoBanco", {{"P_CDFILIAL", cdFilial}});
  return OpenDataset("adqProdutoBancoLoja",
                     {{"P_CDFILIAL", cdFilial}, {"P_CDALMOXARIFE", cdAlmoxarife}, {"P_CDLOCALESTOQ", cdLocalEstoque}});
}

std::string getCNPJEmpresa(const std::string& cdFilial) {
  // An unknown branch gives an empty text, while a failed query raises.
  return FirstText(OpenDataset("adqEmpresa", {{"P_CDFILIAL", cdFilial}}), "NRINSJUREMPR");
}

}  // namespace srv
