/*
 * Turns the store's packet of unsent XML documents into a list ready for display. The kind is
 * checked first and selects both the service called and the columns of the result. The packet's
 * rows are then copied into a new dataset as text, and a failure comes back as the error half of
 * the result.
 */
#include "Cli_kal00700/legal/verifica_xml.h"

#include "Srv_kal00700/services_docs.h"
#include "kal/rtl.h"
#include "kal/text.h"

namespace cli::legal {

namespace {

void defineCampo(ds::Dataset& d, const char* nome, int tamanho) {
  d.GetFieldDefs().Add(nome, ds::FieldType::String, tamanho);
}

}  // namespace

kal::ServerResult<ds::Dataset> PendenciasXml(std::string_view tipo) {
  // Trimmed and upper-cased, so " ReducaoZ " selects the same branch as "reducaoz".
  const std::string t = kal::UpperCase(kal::Trim(tipo));
  const bool redz = t == "REDUCAOZ";
  if (!redz && t != "ESTOQUE")
    return kal::ErrorText{"tipo de documento XML desconhecido: \"" + std::string(tipo) + "\" (reducaoz ou estoque)"};
  srv::Packet p = redz ? srv::GetPendentesXMLRedz() : srv::GetPendentesXMLEstq();
  if (auto* e = std::get_if<kal::ErrorText>(&p)) return *e;
  ds::Dataset& fonte = std::get<ds::Dataset>(p);

  ds::Dataset lista(redz ? "cdsPendentesXMLRedz" : "cdsPendentesXMLEstq");
  defineCampo(lista, "DATA", 10);
  defineCampo(lista, "NUMERO", 10);
  defineCampo(lista, "SITUACAO", 20);
  defineCampo(lista, "CDFILIAL", 4);
  // These columns come last because rows are filled by position: four values for stock, six for
  // reductions.
  if (redz) {
    defineCampo(lista, "CDCAIXA", 3);
    defineCampo(lista, "NRSERIEREDZ", 30);
  }
  lista.CreateDataSet();
  const std::pair<const char*, const char*> rotulos[] = {{"DATA", "Data"},         {"NUMERO", "Número"},
                                                         {"SITUACAO", "Situação"}, {"CDFILIAL", "Filial"},
                                                         {"CDCAIXA", "Caixa"},     {"NRSERIEREDZ", "ECF"}};
  // The stock list has no CDCAIXA or NRSERIEREDZ, so the null test skips those labels.
  for (const auto& [campo, rotulo] : rotulos)
    if (ds::Field* f = lista.FindField(campo)) f->SetDisplayLabel(rotulo);
  for (fonte.First(); !fonte.Eof(); fonte.Next()) {
    const ds::Field& data = fonte.FieldByName("DATA");
    const ds::Field& situacao = fonte.FieldByName("SITUACAO");
    // The order of the values must follow the field definitions above. A null date stays null
    // instead of being formatted as a day.
    std::vector<ds::Value> linha = {
        data.IsNull() ? ds::Value() : ds::Value(kal::FormatDateTime("dd/mm/yyyy", data.AsDateTime())),
        ds::Value(kal::Trim(fonte.FieldByName("NUMERO").AsString())),
        ds::Value(situacao.IsNull() || kal::Trim(situacao.AsString()).empty() ? std::string("Sem marca de envio")
                                                                              : std::string("Não enviado")),
        ds::Value(fonte.FieldByName("CDFILIAL").AsString())};
    if (redz) {
      linha.emplace_back(fonte.FieldByName("CDCAIXA").AsString());
      linha.emplace_back(fonte.FieldByName("NRSERIEREDZ").AsString());
    }
    lista.AppendRecord(linha);
  }
  lista.First();
  return lista;
}

// Of the four arguments the dialog package passes, only the last, the kind, reaches the query.
dor00002::FontePendenciasXml FontePendenciasXmlDaLoja() {
  return
      [](std::string_view, std::string_view, std::string_view, std::string_view tipo) { return PendenciasXml(tipo); };
}

}  // namespace cli::legal
