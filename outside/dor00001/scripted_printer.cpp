/*
 * Stands in for a printer by recording calls and playing back queued answers. A test first queues
 * results, texts or dates, then runs the code under test and inspects chamadas. A command records
 * its arguments before looking for an answer, so refused calls are listed too. Answers are used up
 * in the order they were queued, with results and texts in separate queues keyed by operation name
 * and dates in one of their own. As with a real driver, the latest result taken sets the text that
 * UltimoErro returns.
 */
#include "dor00001/scripted_printer.h"

#include <optional>

#include "dataset/dataset.h"
#include "dor00001/printer_types.h"
#include "kal/files.h"

namespace dor00001 {

namespace {

std::vector<std::string> textos(const VariantArray& a) {
  std::vector<std::string> r;
  for (const auto& v : a) r.push_back(VarToStr(v));
  return r;
}

// Datasets are recorded by size, not content: an active one with three records gives "3 rows", a
// null or inactive one gives "closed".
std::string linhas(const ds::Dataset* d) {
  return d && d->Active() ? std::to_string(d->RecordCount()) + " rows" : std::string("closed");
}

// Short so that the argument lists below can mix views with ready strings.
std::string s(std::string_view v) { return std::string(v); }

}  // namespace

// The name must be spelled exactly as the operation records it: an answer queued for
// "ImprimeDadosPaf" is not found by "ImprimeDadosPaf_Dor00000". Results queued for Nr_Cupom,
// DataMoviFiscal or Codigo_Nacional_ECF are not consulted, since those do not call resultado.
void ScriptedFiscalPrinter::Responde(const std::string& operacao, bool r, std::string motivo) {
  resultados_[operacao].emplace_back(r, std::move(motivo));
}

void ScriptedFiscalPrinter::RespondeTexto(const std::string& operacao, std::string t) {
  textos_[operacao].push_back(std::move(t));
}

// Takes no operation name because DataMoviFiscal is the sole reader of this queue.
void ScriptedFiscalPrinter::RespondeData(kal::TDateTime d) { datas_.push_back(d); }

// Returns copies, so the list does not change when more calls are recorded.
std::vector<ScriptedFiscalPrinter::Chamada> ScriptedFiscalPrinter::ChamadasDe(const std::string& operacao) const {
  std::vector<Chamada> r;
  for (const auto& c : chamadas)
    if (c.operacao == operacao) r.push_back(c);
  return r;
}

void ScriptedFiscalPrinter::registra(std::string operacao, std::vector<std::string> argumentos) {
  chamadas.push_back({std::move(operacao), std::move(argumentos)});
}

// Takes the next queued result and sets erro_ from it. After Responde("GERA_MF", false, "x"), the
// first GERA_MF answers false with erro_ "x"; the second finds the queue empty, answers true and
// clears erro_.
bool ScriptedFiscalPrinter::resultado(const std::string& operacao) {
  auto& q = resultados_[operacao];
  if (q.empty()) {
    erro_.clear();
    return true;
  }
  // Copied out before pop_front, which destroys the queued element.
  auto [r, motivo] = q.front();
  q.pop_front();
  // The reason of a queued success is dropped, so erro_ is not empty only after a refusal.
  erro_ = r ? std::string() : motivo;
  return r;
}

// nullopt means nothing was queued, which differs from a queued empty text: the empty text is
// given as the answer and the caller's default is not used.
std::optional<std::string> ScriptedFiscalPrinter::texto(const std::string& operacao) {
  auto& q = textos_[operacao];
  if (q.empty()) return std::nullopt;
  std::string t = q.front();
  q.pop_front();
  return t;
}

bool ScriptedFiscalPrinter::Estado_Imp(std::string_view esquema, int p2, int p3) {
  registra("Estado_Imp", {s(esquema), std::to_string(p2), std::to_string(p3)});
  return resultado("Estado_Imp");
}

bool ScriptedFiscalPrinter::Leitura_X_Imp(std::string_view serie, std::string_view porta, std::string_view esquema,
                                          int p4) {
  registra("Leitura_X_Imp", {s(serie), s(porta), s(esquema), std::to_string(p4)});
  return resultado("Leitura_X_Imp");
}

std::string ScriptedFiscalPrinter::Nr_Cupom(std::string_view porta, std::string_view esquema) {
  registra("Nr_Cupom", {s(porta), s(esquema)});
  // No result is taken here, so erro_ keeps the value of an earlier call.
  return texto("Nr_Cupom").value_or("000001");
}

kal::TDateTime ScriptedFiscalPrinter::DataMoviFiscal(std::string_view esquema) {
  registra("DataMoviFiscal", {s(esquema)});
  if (datas_.empty()) return kal::Date();
  const auto d = datas_.front();
  datas_.pop_front();
  return d;
}

bool ScriptedFiscalPrinter::EmiteLeituraMemoriaFiscal(std::string_view esquema, std::string_view inicio,
                                                      std::string_view fim, std::string_view serie,
                                                      std::string_view tipo, std::string_view kind) {
  registra("EmiteLeituraMemoriaFiscal", {s(esquema), s(inicio), s(fim), s(serie), s(tipo), s(kind)});
  return resultado("EmiteLeituraMemoriaFiscal");
}

bool ScriptedFiscalPrinter::geraEspelhoMfd(const VariantArray& params, VariantArray& estado) {
  registra("geraEspelhoMfd", textos(params));
  // Grown before the hook runs, so that it can assign slots 0 to 9 without checking the size.
  if (estado.size() < 10) estado.resize(10);
  // The hook runs even when the queued answer is a refusal, so a test can leave files behind and
  // still have the command fail.
  if (aoGerarMfd) aoGerarMfd(params, estado);
  return resultado("geraEspelhoMfd");
}

bool ScriptedFiscalPrinter::Gera_ArquivoMFD(const VariantArray& params, VariantArray& estado) {
  registra("Gera_ArquivoMFD", textos(params));
  if (estado.size() < 10) estado.resize(10);
  if (aoGerarMfd) aoGerarMfd(params, estado);
  return resultado("Gera_ArquivoMFD");
}

bool ScriptedFiscalPrinter::GERA_MF(std::string_view esquema, const std::filesystem::path& caminho) {
  registra("GERA_MF", {s(esquema), caminho.string()});
  return resultado("GERA_MF");
}

std::string ScriptedFiscalPrinter::geraEad(const std::filesystem::path& arquivo, std::string_view modo,
                                           std::string& saida) {
  registra("geraEad", {arquivo.string(), s(modo)});
  // A refusal is taken first and throws, leaving saida, the file and any queued text as they were;
  // that text then serves the next accepted call.
  if (!resultado("geraEad")) throw std::runtime_error("EAD of " + arquivo.string() + ": " + erro_);
  // The default record is 256 '0' characters, so with mode "1" the file grows by 3 + 256 = 259
  // bytes, counting the "EAD" mark.
  saida = texto("geraEad").value_or(std::string(256, '0'));
  // Mode "1" appends the record as a real signer does, so a signed write
  // through this printer ends as the station's would.
  if (modo == "1") kal::WriteFileAtomic(arquivo, kal::ReadFileBytes(arquivo) + "EAD" + saida);
  return saida;
}

ParamsVerificaSerial ScriptedFiscalPrinter::Params_VerificaSerialImp_Dor00000(bool verifica, std::string_view dsDirCad,
                                                                              std::string_view esquema,
                                                                              std::string_view serie) {
  registra("Params_VerificaSerialImp_Dor00000", {verifica ? "True" : "False", s(dsDirCad), s(esquema), s(serie)});
  // The qualified name calls the base version, which builds the value; an unqualified call would
  // come back to this override without end. No queued answer is used.
  return FiscalPrinter::Params_VerificaSerialImp_Dor00000(verifica, dsDirCad, esquema, serie);
}

bool ScriptedFiscalPrinter::VerificaSerialImp(const ParamsVerificaSerial& p) {
  registra("VerificaSerialImp", {p.verifica ? "True" : "False", p.dsDirCad, p.idEsquema, p.nrSerieEcf});
  return resultado("VerificaSerialImp");
}

std::string ScriptedFiscalPrinter::Codigo_Nacional_ECF(int tipo, std::string_view padrao, std::string& saida) {
  registra("Codigo_Nacional_ECF", {std::to_string(tipo), s(padrao)});
  // The argument of value_or is evaluated even when a text is queued, so a malformed code setting
  // throws in both cases. With no text and no setting, type 27 gives "020102".
  saida = texto("Codigo_Nacional_ECF").value_or(CodigoNacional(tipo, padrao));
  return saida;
}

bool ScriptedFiscalPrinter::imprimeMesasAbertas(ds::Dataset& params, std::string_view filial, std::string_view caixa,
                                                std::string_view esquema, std::string_view serie, std::string_view st,
                                                const ds::Dataset& mesas) {
  // The parameter dataset is recorded first, so the list has seven entries and filial is at index
  // 1, whereas imprimeProdutosTransf has it at index 0.
  registra("imprimeMesasAbertas", {linhas(&params), s(filial), s(caixa), s(esquema), s(serie), s(st), linhas(&mesas)});
  return resultado("imprimeMesasAbertas");
}

bool ScriptedFiscalPrinter::imprimeProdutosTransf(std::string_view filial, std::string_view caixa,
                                                  std::string_view esquema, std::string_view serie, std::string_view st,
                                                  const ds::Dataset& produtos) {
  registra("imprimeProdutosTransf", {s(filial), s(caixa), s(esquema), s(serie), s(st), linhas(&produtos)});
  return resultado("imprimeProdutosTransf");
}

bool ScriptedFiscalPrinter::ImprimeDadosPaf_Dor00000(const DadosPaf& d, std::string& r) {
  registra("ImprimeDadosPaf_Dor00000", {d.cdFilial, d.cdCaixa, d.idEsquema, linhas(d.identPaf), linhas(d.seriesEcf),
                                        d.nrSerieEcf, std::to_string(d.idTipoImpFis), d.stIdentPaf});
  // The text and the result come from separate queues, so a refused call can still return a text.
  // With none queued, r is emptied and holds nothing from an earlier call.
  r = texto("ImprimeDadosPaf_Dor00000").value_or("");
  return resultado("ImprimeDadosPaf_Dor00000");
}

bool ScriptedFiscalPrinter::Conferencia_Formatada(std::string_view esquema, std::string_view filial,
                                                  std::string_view caixa, std::string_view serie, std::string_view st,
                                                  int p6, std::string& r, std::string_view t) {
  // The text t is recorded last, after p6; the out text is not an argument and is left out of the
  // record.
  registra("Conferencia_Formatada", {s(esquema), s(filial), s(caixa), s(serie), s(st), std::to_string(p6), s(t)});
  r = texto("Conferencia_Formatada").value_or("");
  return resultado("Conferencia_Formatada");
}

bool ScriptedFiscalPrinter::RelatorioGerencial(std::string_view esquema, std::string_view serie, std::string_view st,
                                               std::string_view titulo, std::string_view t) {
  // Needs no optional function, so unlike the loaded driver it does not throw when the operation
  // is lacking; queue a false result to have it fail.
  registra("RelatorioGerencial", {s(esquema), s(serie), s(st), s(titulo), s(t)});
  return resultado("RelatorioGerencial");
}

}  // namespace dor00001
