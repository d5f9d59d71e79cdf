// The barrier the actions run behind: what each kind of failure shows, and
// that nothing gets past it.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "Cli_kal00700/messages/barreira.h"

namespace {

struct Caso {
  const char* nome;
  std::function<void()> acao;
  bool terminou;
  // Text the sink must hold, compared in full; the null case also requires that no message of any
  // kind was recorded.
  const char* mostrado;  // nullptr: nothing shown
};

TEST(Barreira, EachFailureIsShownOnceOrNotAtAll) {
  const Caso casos[] = {
      {"ran to its end", [] {}, true, nullptr},
      {"Abort: already shown", [] { throw kal::Abort(); }, false, nullptr},
      {"a failure with its text", [] { throw std::runtime_error("sem conexão com a loja"); }, false,
       "sem conexão com a loja"},
      {"a logic error too", [] { throw std::invalid_argument("campo inexistente"); }, false, "campo inexistente"},
      {"something not an exception", [] { throw 42; }, false, "erro desconhecido"},
  };
  for (const Caso& c : casos) {
    // A new sink for each case, so the count of one below covers this case's messages alone.
    kal::RecordingMessageSink sink;
    kal::SetMessageSink(&sink);
    const bool terminou = cli::Barreira(c.acao);
    // Detached before the checks: a failed ASSERT returns from the test at once, and the global
    // pointer would then outlive this local sink.
    kal::SetMessageSink(nullptr);
    EXPECT_EQ(terminou, c.terminou) << c.nome;
    if (!c.mostrado) {
      EXPECT_TRUE(sink.messages.empty()) << c.nome;
      continue;
    }
    // ASSERT, not EXPECT, because the lines below index messages[0], which does not exist when
    // nothing was shown.
    ASSERT_EQ(sink.messages.size(), 1u) << c.nome;
    EXPECT_EQ(sink.messages[0].text, c.mostrado) << c.nome;
    EXPECT_EQ(sink.messages[0].kind, kal::TTipoMsg::Erro) << c.nome;
    EXPECT_EQ(sink.messages[0].scheme, "002") << c.nome;
  }
}

}  // namespace
