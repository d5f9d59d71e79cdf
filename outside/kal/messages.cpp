/*
 * Routes operator messages to the sink in force and looks texts up in the catalogue. Mensagem
 * packs its arguments into a ShownMessage and hands it to CurrentMessageSink, which gives the sink
 * last set or, with none set, one that writes to standard error. ComposeServerFailure only builds
 * text; MensagemMetodo shows it through Mensagem before throwing Abort.
 */
#include "kal/messages.h"

#include <cstdio>

#include "kal/text.h"

namespace kal {
namespace {
// Holds a bare pointer that is never deleted here, so a sink must be unset before it is destroyed.
MessageSink*& currentSink() {
  static MessageSink* sink = nullptr;
  return sink;
}
const char* kindName(TTipoMsg k) {
  switch (k) {
    case TTipoMsg::Informacao: return "info";
    case TTipoMsg::Pergunta: return "question";
    case TTipoMsg::Aviso: return "warning";
    case TTipoMsg::Erro: return "error";
  }
  // Reached by a number outside the enumeration, which the int overload of Mensagem can cast in.
  return "message";
}
}  // namespace

void StderrMessageSink::show(const ShownMessage& m) {
  std::fprintf(stderr, "menufiscal: %s: %s\n", kindName(m.kind), m.text.c_str());
  std::fflush(stderr);
}

void SetMessageSink(MessageSink* sink) { currentSink() = sink; }

MessageSink& CurrentMessageSink() {
  static StderrMessageSink fallback;
  return currentSink() ? *currentSink() : fallback;
}

void Mensagem(std::string_view text, std::string_view title, std::string_view, std::string_view, TTipoMsg kind,
              std::string_view, std::string_view scheme, int, const void*) {
  CurrentMessageSink().show(ShownMessage{std::string(text), std::string(title), kind, std::string(scheme)});
}

std::string ComposeServerFailure(std::string_view error, std::string_view method, std::string_view unit,
                                 std::string_view extra) {
  std::string r(error);
  // Method "Grava" and unit "uVenda" give "Método: Grava (uVenda)"; with both empty the line is
  // left out.
  if (!method.empty() || !unit.empty()) {
    r += "\nMétodo: ";
    r += method;
    if (!unit.empty()) {
      r += " (";
      r += unit;
      r += ")";
    }
  }
  if (!extra.empty()) {
    r += "\nParâmetros: ";
    r += extra;
  }
  return r;
}

std::string TMessages::Msg(std::string_view key) const {
  for (const auto& line : lines_) {
    // A line without a bar has no key and is passed over; "a|b|c" has key "a" and text "b|c".
    const std::size_t bar = line.find('|');
    if (bar != std::string::npos && SameText(std::string_view(line).substr(0, bar), key)) return line.substr(bar + 1);
  }
  return {};
}

// Tells an absent key from one whose text is empty, which Msg returns alike.
bool TMessages::Contains(std::string_view key) const {
  for (const auto& line : lines_) {
    const std::size_t bar = line.find('|');
    if (bar != std::string::npos && SameText(std::string_view(line).substr(0, bar), key)) return true;
  }
  return false;
}

}  // namespace kal
