/*
 * Stands in for the operator by answering dialog calls from three first-in, first-out queues, one
 * each for calendar, keypad and search. Each override first records its call through registra().
 * The interactive ones then take the next answer with proxima(), the waiting window and progress
 * calls end there or update plain fields, and the station helpers go on to the base class. Answers
 * must be queued before the call that uses them, and in the order of the calls to that dialog.
 */
#include "dor00002/scripted_dialogs.h"

#include <stdexcept>

#include "kal/rtl.h"

namespace dor00002 {

namespace {
std::string s(std::string_view v) { return std::string(v); }
std::string n(long long v) { return std::to_string(v); }
// The text form used for recorded arguments and error messages. A null gives an empty text, so in
// a record it looks the same as an empty string; a value of none of the tested types is read as a
// date and time.
std::string valorTexto(const ds::Value& v) {
  if (v.IsNull()) return {};
  if (v.IsString()) return v.GetString();
  if (v.IsInt()) return std::to_string(v.GetInt());
  if (v.IsDouble()) return kal::FloatToStr(v.GetDouble());
  if (v.IsBool()) return v.GetBool() ? "True" : "False";
  return kal::DateTimeToStr(v.GetDateTime());
}
// Takes the oldest answer out of a queue. The result is itself an optional: an empty one is a
// queued cancel, while a queue with nothing in it throws. The answer is moved into a local first
// because pop_front() destroys the element.
template <class Q>
auto proxima(Q& fila, const char* operacao) {
  if (fila.empty()) throw std::logic_error(std::string("ScriptedDialogs: no answer queued for ") + operacao);
  auto r = std::move(fila.front());
  fila.pop_front();
  return r;
}
}  // namespace

void ScriptedDialogs::RespondeCalendario(std::string data) { calendario_.emplace_back(std::move(data)); }
void ScriptedDialogs::CancelaCalendario() { calendario_.emplace_back(std::nullopt); }
void ScriptedDialogs::RespondeTeclado(std::string digitos) { teclado_.emplace_back(std::move(digitos)); }
void ScriptedDialogs::CancelaTeclado() { teclado_.emplace_back(std::nullopt); }
void ScriptedDialogs::RespondePesquisa(int recNo) { pesquisa_.emplace_back(EscolhaPesquisa{recNo, {}, {}}); }
// Position 0 marks a choice by field, which makes Pesquisa() use Locate instead of a row number.
void ScriptedDialogs::RespondePesquisa(std::string campo, ds::Value valor) {
  pesquisa_.emplace_back(EscolhaPesquisa{0, std::move(campo), std::move(valor)});
}
void ScriptedDialogs::CancelaPesquisa() { pesquisa_.emplace_back(std::nullopt); }

// Cancels count as answers too. Zero at the end of a test means that every queued answer was used.
std::size_t ScriptedDialogs::RespostasPendentes() const {
  return calendario_.size() + teclado_.size() + pesquisa_.size();
}

// Returns copies in call order, so the result stays valid when later calls make chamadas grow.
std::vector<ScriptedDialogs::Chamada> ScriptedDialogs::ChamadasDe(const std::string& operacao) const {
  std::vector<Chamada> r;
  for (const auto& c : chamadas)
    if (c.operacao == operacao) r.push_back(c);
  return r;
}

void ScriptedDialogs::registra(std::string operacao, std::vector<std::string> argumentos) {
  chamadas.push_back({std::move(operacao), std::move(argumentos)});
}

void ScriptedDialogs::AtivaProcesso(const void* form, std::string_view texto, int left, int top) {
  // The form is recorded only as present or absent, since its address would differ from run to
  // run.
  registra("AtivaProcesso", {form ? "form" : "", s(texto), n(left), n(top)});
  processoAtivo = true;
  textoProcesso = s(texto);
}

void ScriptedDialogs::DesativaProcesso() {
  registra("DesativaProcesso", {});
  // textoProcesso keeps the last text, so it can still be read after the window has closed.
  processoAtivo = false;
}

void ScriptedDialogs::UpdBarraProgresso(int posicao, int maximo, std::string_view texto) {
  registra("UpdBarraProgresso", {n(posicao), n(maximo), s(texto)});
}

std::string ScriptedDialogs::TouchCalendar(int p1, int p2, int p3) {
  registra("TouchCalendar", {n(p1), n(p2), n(p3)});
  // A queued cancel comes back as an empty text. The call is already recorded if proxima() throws.
  return proxima(calendario_, "TouchCalendar").value_or("");
}

bool ScriptedDialogs::TecladoNumerico(std::string& valor, std::string_view titulo, std::string_view rotulo,
                                      std::string_view textoVazio, int tamanho, int p6, int p7, int p8, int p9,
                                      int p10) {
  // Recorded before valor is overwritten, so the first argument is the value the caller passed in.
  registra("TecladoNumerico",
           {valor, s(titulo), s(rotulo), s(textoVazio), n(tamanho), n(p6), n(p7), n(p8), n(p9), n(p10)});
  auto r = proxima(teclado_, "TecladoNumerico");
  // A cancel leaves valor as it was.
  if (!r) return false;
  // An answer the real keypad could not hold is an error in the test: "1234" with a size of 3
  // throws. A size of zero or less sets no limit.
  if (tamanho > 0 && static_cast<int>(r->size()) > tamanho)
    throw std::logic_error("ScriptedDialogs: the keypad takes at most " + n(tamanho) + " digits, the answer has " +
                           n(static_cast<long long>(r->size())));
  valor = *r;
  return true;
}

bool ScriptedDialogs::Pesquisa(ds::Dataset& dados, std::string_view p2, std::string_view p3, int p4, int p5, int p6,
                               int p7, int p8) {
  // A closed dataset is recorded as 0 rows without asking it for a count.
  registra("Pesquisa", {dados.Name(), n(dados.Active() ? dados.RecordCount() : 0), s(p2), s(p3), n(p4), n(p5), n(p6),
                        n(p7), n(p8)});
  auto r = proxima(pesquisa_, "Pesquisa");
  if (!r) return false;
  // Checked after the cancel, so cancelling a search over an empty or closed dataset is allowed.
  if (!dados.Active() || dados.IsEmpty())
    throw std::logic_error("ScriptedDialogs: a row was chosen in a search over an empty dataset");
  // Rows count from 1 to RecordCount(): with 3 rows, 3 is accepted and 4 throws.
  if (r->recNo > 0) {
    if (r->recNo > dados.RecordCount())
      throw std::logic_error("ScriptedDialogs: row " + n(r->recNo) + " chosen, the search shows " +
                             n(dados.RecordCount()));
    dados.SetRecNo(r->recNo);
    return true;
  }
  // A choice by field that finds no row throws rather than passing for a cancel.
  if (!dados.Locate(r->campo, r->valor))
    throw std::logic_error("ScriptedDialogs: no row with " + r->campo + " = " + valorTexto(r->valor));
  return true;
}

void ScriptedDialogs::LogControleAcess(std::string_view cdFilial, std::string_view cdCaixa, std::string_view cdAcesso,
                                       std::string_view cdOperador, std::string_view nmOperador, std::string_view p6,
                                       std::string_view dsAcesso, std::string_view p8) {
  // The record is made before the base class does its work, so the call shows in chamadas even if
  // that work throws.
  registra("LogControleAcess",
           {s(cdFilial), s(cdCaixa), s(cdAcesso), s(cdOperador), s(nmOperador), s(p6), s(dsAcesso), s(p8)});
  Dialogs::LogControleAcess(cdFilial, cdCaixa, cdAcesso, cdOperador, nmOperador, p6, dsAcesso, p8);
}

void ScriptedDialogs::ImprimePadrao(std::string_view cdPorta, std::string_view idTipoImpNf, std::string_view texto) {
  registra("ImprimePadrao", {s(cdPorta), s(idTipoImpNf), s(texto)});
  Dialogs::ImprimePadrao(cdPorta, idTipoImpNf, texto);
}

bool ScriptedDialogs::VerificaEnvio(std::string_view idEsquema, std::string_view cdFilial, std::string_view cdCaixa,
                                    std::string_view tipo, std::string& resultado) {
  // resultado is an output of the call and is left out of the record.
  registra("VerificaEnvio", {s(idEsquema), s(cdFilial), s(cdCaixa), s(tipo)});
  return Dialogs::VerificaEnvio(idEsquema, cdFilial, cdCaixa, tipo, resultado);
}

bool ScriptedDialogs::CriaBaixaDados(std::string_view cdFilial, std::string_view cdCaixa, std::string_view descricao) {
  registra("CriaBaixaDados", {s(cdFilial), s(cdCaixa), s(descricao)});
  return Dialogs::CriaBaixaDados(cdFilial, cdCaixa, descricao);
}

kal::ServerResult<bool> ScriptedDialogs::ChamaFuncaoGetRetornaPreco(const std::vector<ds::Value>& params,
                                                                    ds::Dataset& retornaPreco) {
  // One recorded argument per parameter, in order; the dataset that receives the prices is not
  // recorded.
  std::vector<std::string> a;
  for (const auto& v : params) a.push_back(valorTexto(v));
  registra("ChamaFuncaoGetRetornaPreco", std::move(a));
  return Dialogs::ChamaFuncaoGetRetornaPreco(params, retornaPreco);
}

}  // namespace dor00002
