/*
 * Ties each report or document request to one named dataset, its parameter names and its error
 * form. Requests with kal::TDateTime dates, or with no period, go straight to PacketService; those
 * whose period arrives as two texts go through PacketServicePeriodo, which checks and normalises
 * both before the query runs. VerificaXMLREDZ and VerificaXMLESTQ instead compare a count with a
 * limit and return a bare bool, so their exceptions reach the caller. The functions keep no state
 * of their own.
 */
#include "Srv_kal00700/services_docs.h"

namespace srv {

namespace {

// The limit itself is excluded: 9 pending passes, 10 does not.
constexpr int kLimiteXmlPendente = 10;

// True means below the limit, not that nothing is pending.
bool fewerPending(std::string_view dataset) {
  const ds::Dataset d = OpenDataset(dataset, {});
  // The count is read from the first row, and an empty dataset counts as 0, which gives true.
  const int pending = d.IsEmpty() ? 0 : d.FieldByName("REGISTRO").AsInteger();
  return pending < kLimiteXmlPendente;
}

}  // namespace

Packet GetImpRecebimento(const std::string& cdFilial, const std::string& cdCaixa, kal::TDateTime dataInicio,
                         kal::TDateTime dataFim) {
  // The dates are bound as the values they are, with any time of day the caller left in them; no
  // text is parsed on this path.
  return PacketService(
      "adqRecebimento", ErrorForm::A,
      {{"P_CDFILIAL", cdFilial}, {"P_CDCAIXA", cdCaixa}, {"P_DATAINICIO", dataInicio}, {"P_DATAFIM", dataFim}});
}

// With nothing to bind, the statement alone decides the rows; a caller can't narrow them by branch
// or period.
Packet GetMesasAbertas() { return PacketService("adqMesasAbertas", ErrorForm::A, {}); }

Packet GetLivroMagnetico() { return PacketService("adqLivroMagnetico", ErrorForm::A, {}); }

Packet GetProdTrans() { return PacketService("adqProdTransf", ErrorForm::A, {}); }

Packet getBuscaNrSerieEcf(const std::string& cdFilial) {
  return PacketService("adqBuscaNrSerieEcf", ErrorForm::A, {{"P_CDFILIAL", cdFilial}});
}

Packet getTrocoCartao(const std::string& cdFilial, const std::string& cdCaixa, kal::TDateTime dtIni,
                      kal::TDateTime dtFin) {
  // Parameter names belong to each dataset: P_DTINI and P_DTFIN here, P_DATAINI and P_DATAFIM in
  // getReqExterna. A binding list copied from one service to another needs its names checked.
  return PacketService("adqTrocoCartao", ErrorForm::E,
                       {{"P_CDFILIAL", cdFilial}, {"P_CDCAIXA", cdCaixa}, {"P_DTINI", dtIni}, {"P_DTFIN", dtFin}});
}

Packet getReqExterna(const std::string& cdFilial, kal::TDateTime dataIni, kal::TDateTime dataFim) {
  return PacketService("adqReqExterna", ErrorForm::E,
                       {{"P_CDFILIAL", cdFilial}, {"P_DATAINI", dataIni}, {"P_DATAFIM", dataFim}});
}

Packet GetA2NFe(const std::string& cdFilial, const std::string& data, const std::string& dataFim) {
  // The start date goes to P_DATA, not to a name ending in INI. A text such as "1/11/2026" is
  // bound as "01/11/2026"; one that is not a date gives error text E and the query is not opened.
  return PacketServicePeriodo("adqA2NFe", ErrorForm::E, {{"P_CDFILIAL", cdFilial}}, "P_DATA", data, "P_DATAFIM",
                              dataFim);
}

Packet GetA2(const std::string& cdFilial, const std::string& cdCaixa, const std::string& data,
             const std::string& dataFim) {
  // The register is bound beside the branch. Values are matched by name, so their order in the
  // list has no effect.
  return PacketServicePeriodo("adqA2", ErrorForm::E, {{"P_CDFILIAL", cdFilial}, {"P_CDCAIXA", cdCaixa}}, "P_DATA", data,
                              "P_DATAFIM", dataFim);
}

Packet GetA2NFCe(const std::string& cdFilial, const std::string& cdCaixa, const std::string& data,
                 const std::string& dataFim) {
  // Takes the same arguments as GetA2 and differs in the dataset alone, so the compiler can't
  // catch one being called for the other.
  return PacketServicePeriodo("adqA2NFCe", ErrorForm::E, {{"P_CDFILIAL", cdFilial}, {"P_CDCAIXA", cdCaixa}}, "P_DATA",
                              data, "P_DATAFIM", dataFim);
}

Packet GetS2CLOSE(const std::string& cdFilial, const std::string& cdCaixa, const std::string& data,
                  const std::string& dataFim) {
  return PacketServicePeriodo("adqS2CLOSE", ErrorForm::E, {{"P_CDFILIAL", cdFilial}, {"P_CDCAIXA", cdCaixa}}, "P_DATA",
                              data, "P_DATAFIM", dataFim);
}

// Unlike GetS2CLOSE it takes no register, so a caller can't limit it to one.
Packet GetS2CLOSE2(const std::string& cdFilial, const std::string& data, const std::string& dataFim) {
  return PacketServicePeriodo("adqS2CLOSE2", ErrorForm::E, {{"P_CDFILIAL", cdFilial}}, "P_DATA", data, "P_DATAFIM",
                              dataFim);
}

Packet GetS2OPEN(const std::string& cdFilial, const std::string& data, const std::string& dataFim) {
  // All three arguments are strings, so a wrong order compiles. A branch code passed as a date is
  // refused only if it doesn't read as one.
  return PacketServicePeriodo("adqS2OPEN", ErrorForm::E, {{"P_CDFILIAL", cdFilial}}, "P_DATA", data, "P_DATAFIM",
                              dataFim);
}

Packet GetS3(const std::string& cdFilial, const std::string& data, const std::string& dataFim) {
  return PacketServicePeriodo("adqS3", ErrorForm::E, {{"P_CDFILIAL", cdFilial}}, "P_DATA", data, "P_DATAFIM", dataFim);
}

Packet GetS2CAN(const std::string& cdFilial, const std::string& cdCaixa, const std::string& data,
                const std::string& dataFim) {
  return PacketServicePeriodo("adqS2CAN", ErrorForm::E, {{"P_CDFILIAL", cdFilial}, {"P_CDCAIXA", cdCaixa}}, "P_DATA",
                              data, "P_DATAFIM", dataFim);
}

Packet GetCOO(const std::string& nrVendaRest) {
  // Looks up by nrVendaRest alone, with neither branch nor period; GetCOOPeriodo is the request by
  // branch and dates.
  return PacketService("adqCOO", ErrorForm::E, {{"P_NRVENDAREST", nrVendaRest}});
}

Packet GetCOOPeriodo(const std::string& cdFilial, const std::string& data, const std::string& dataFim) {
  return PacketServicePeriodo("adqCOOPeriodo", ErrorForm::E, {{"P_CDFILIAL", cdFilial}}, "P_DATA", data, "P_DATAFIM",
                              dataFim);
}

Packet Verifica_Sintegra(const std::string& cdFilial, const std::string& cdCaixa, const std::string& cdLoja) {
  return PacketService("adqBuscaSintegra", ErrorForm::E,
                       {{"P_CDFILIAL", cdFilial}, {"P_CDCAIXA", cdCaixa}, {"P_CDLOJA", cdLoja}});
}

Packet getVendaCPFCNPJ(const std::string& cdFilial, const std::string& cdCaixa, const std::string& mesAno,
                       const std::string& cpfCnpj) {
  // mesAno is bound as it comes, without the check that period dates get, so the caller must
  // already have it in the form the statement expects. cpfCnpj is bound under two names because
  // each parameter is set by its own name; a change to the value has to reach both.
  return PacketService("adqVendaCPFCNPJ", ErrorForm::A,
                       {{"P_CDFILIAL", cdFilial},
                        {"P_CDCAIXA", cdCaixa},
                        {"P_MESANO", mesAno},
                        {"P_NRINSCRCONS", cpfCnpj},
                        {"P_TNRINSCRCONS", cpfCnpj}});
}

Packet getCPFCNPJ(const std::string& cdFilial, const std::string& cdCaixa) {
  return PacketService("adqCPFCNPJ", ErrorForm::A, {{"P_CDFILIAL", cdFilial}, {"P_CDCAIXA", cdCaixa}});
}

Packet GetNFCeJ1(const std::string& cdFilial, const std::string& dtIni, const std::string& dtFim) {
  // The period is bound to P_DTINI and P_DTFIM here and in GetNFCeJ2, while the other text periods
  // above use P_DATA and P_DATAFIM.
  return PacketServicePeriodo("adqNfceJ1", ErrorForm::E, {{"P_CDFILIAL", cdFilial}}, "P_DTINI", dtIni, "P_DTFIM",
                              dtFim);
}

Packet GetNFCeJ2(const std::string& cdFilial, const std::string& dtIni, const std::string& dtFim) {
  return PacketServicePeriodo("adqNfceJ2", ErrorForm::E, {{"P_CDFILIAL", cdFilial}}, "P_DTINI", dtIni, "P_DTFIM",
                              dtFim);
}

// A failed count raises here, whereas GetPendentesXMLRedz returns its failure as text, so a caller
// using both needs to handle both ways.
bool VerificaXMLREDZ() { return fewerPending("adqVerificaXMLRedz"); }

bool VerificaXMLESTQ() { return fewerPending("adqVerificaXMLEstq"); }

Packet GetPendentesXMLRedz() { return PacketService("adqPendentesXMLRedz", ErrorForm::A, {}); }

// Returns rows where VerificaXMLESTQ reads a count from a separate dataset; a change to what
// counts as pending has to be made in both statements.
Packet GetPendentesXMLEstq() { return PacketService("adqPendentesXMLEstq", ErrorForm::A, {}); }

}  // namespace srv
