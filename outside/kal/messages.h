// Operator messages: the catalogue component, the shared message box and the
// checks that stop an operation after a failed server call.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kal {

// The kinds of the shared message box; the module shows 0, 2 and 3.
enum class TTipoMsg : int { Informacao = 0, Pergunta = 1, Aviso = 2, Erro = 3 };

struct ShownMessage {
  std::string text;
  std::string title;
  TTipoMsg kind = TTipoMsg::Informacao;
  std::string scheme;
};

// Where Mensagem shows its text: a message box in the window, standard error
// on the command line, a recorder in tests.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // Returns when the operator has closed the message.
  virtual void show(const ShownMessage& message) = 0;
};

class StderrMessageSink : public MessageSink {
 public:
  void show(const ShownMessage& message) override;
};

class RecordingMessageSink : public MessageSink {
 public:
  void show(const ShownMessage& message) override { messages.push_back(message); }
  std::vector<ShownMessage> messages;
};

// The sink of this process (standard error until one is set). Setting
// nullptr restores the standard error sink.
void SetMessageSink(MessageSink* sink);
MessageSink& CurrentMessageSink();

// Mensagem(text, "", "N", "N", kind, "", scheme, 0, no dataset): shows the
// text and returns when the operator has closed it.
void Mensagem(std::string_view text, std::string_view title = "", std::string_view p3 = "N", std::string_view p4 = "N",
              TTipoMsg kind = TTipoMsg::Informacao, std::string_view p6 = "", std::string_view scheme = "", int p8 = 0,
              const void* dataset = nullptr);
inline void Mensagem(std::string_view text, std::string_view title, std::string_view p3, std::string_view p4, int kind,
                     std::string_view p6 = "", std::string_view scheme = "", int p8 = 0,
                     const void* dataset = nullptr) {
  Mensagem(text, title, p3, p4, static_cast<TTipoMsg>(kind), p6, scheme, p8, dataset);
}

// The silent exception: the failure was already shown; handlers catch it
// and end without a second message.
struct Abort : std::exception {
  const char* what() const noexcept override { return "operation aborted"; }
};

// The text a failing server function returns instead of its result.
struct ErrorText {
  std::string text;
};
template <class T>
using ServerResult = std::variant<T, ErrorText>;

// The text shown for a failed server call.
std::string ComposeServerFailure(std::string_view error, std::string_view method, std::string_view unit,
                                 std::string_view extra);

// MensagemMetodo(result, true, 0, method, unit, extra, scheme): the result's
// value, or (for an error text) a kind-3 message naming method, unit and
// extra text and then Abort. With show == false the failure aborts silently.
template <class T>
T MensagemMetodo(ServerResult<T> result, bool show, int /*flags*/, std::string_view method, std::string_view unit,
                 std::string_view extra, std::string_view scheme) {
  if (auto* error = std::get_if<ErrorText>(&result)) {
    if (show)
      Mensagem(ComposeServerFailure(error->text, method, unit, extra), "", "N", "N", TTipoMsg::Erro, "", scheme);
    throw Abort();
  }
  return std::move(std::get<T>(result));
}

// CheckResultServ(result, true, 0): the same without names.
template <class T>
T CheckResultServ(ServerResult<T> result, bool show = true, int flags = 0) {
  return MensagemMetodo<T>(std::move(result), show, flags, "", "", "", "");
}

// The catalogue component: lines "key|text". The key is what stands before
// the first bar; the text is the rest of the line, kept exactly.
class TMessages {
 public:
  TMessages() = default;
  explicit TMessages(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  // The text of the first line with that key (compared without regard to
  // letter case, as the class library compares names); empty when absent.
  std::string Msg(std::string_view key) const;
  bool Contains(std::string_view key) const;
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace kal
