/*
 * Checks how messages and server errors are reported, and how a printer's properties are looked
 * up. Messages go to one sink set for the whole process; the tests put a recording sink there and
 * read what arrives. A server result either yields its value or ends in Abort, reported first
 * unless the caller asks for silence. The printer test uses the shared settings and clears them
 * before and after.
 */
#include <gtest/gtest.h>

#include "kal/messages.h"
#include "kal/printer_nf.h"
#include "kal/settings.h"

using namespace kal;

namespace {
// Installs its sink on construction and takes it out in the destructor, whose body runs before the
// member is destroyed, so no pointer to a dead sink stays behind.
struct Recorder {
  RecordingMessageSink sink;
  Recorder() { SetMessageSink(&sink); }
  ~Recorder() { SetMessageSink(nullptr); }
};
}  // namespace

TEST(Mensagem, ReachesTheSinkWithKindAndScheme) {
  Recorder r;
  Mensagem("Arquivo gerado.", "", "N", "N", TTipoMsg::Informacao, "", "001", 0, nullptr);
  Mensagem("Falhou", "", "N", "N", 3, "", "002");
  ASSERT_EQ(r.sink.messages.size(), 2u);
  EXPECT_EQ(r.sink.messages[0].text, "Arquivo gerado.");
  EXPECT_EQ(r.sink.messages[0].kind, TTipoMsg::Informacao);
  EXPECT_EQ(r.sink.messages[0].scheme, "001");
  EXPECT_EQ(r.sink.messages[1].kind, TTipoMsg::Erro);
}

TEST(MensagemMetodo, PassesTheValueOrReportsOnceAndAborts) {
  Recorder r;
  ServerResult<int> ok = 42;
  EXPECT_EQ(MensagemMetodo(ok, true, 0, "getDadosEmpresa", "Cli_Kal00700", "", "001"), 42);
  EXPECT_TRUE(r.sink.messages.empty());

  ServerResult<int> bad = ErrorText{"Tabela inexistente"};
  EXPECT_THROW(MensagemMetodo(bad, true, 0, "getDadosEmpresa", "Cli_Kal00700", "0001 - 001", "001"), Abort);
  ASSERT_EQ(r.sink.messages.size(), 1u);
  const auto& m = r.sink.messages[0];
  EXPECT_EQ(m.kind, TTipoMsg::Erro);
  EXPECT_EQ(m.scheme, "001");
  for (const char* part : {"Tabela inexistente", "getDadosEmpresa", "Cli_Kal00700", "0001 - 001"})
    EXPECT_NE(m.text.find(part), std::string::npos) << part;

  EXPECT_THROW(CheckResultServ(bad), Abort);
  EXPECT_EQ(r.sink.messages.size(), 2u);
  EXPECT_EQ(r.sink.messages[1].text, "Tabela inexistente");
  EXPECT_THROW(CheckResultServ(bad, false), Abort);  // silent
  EXPECT_EQ(r.sink.messages.size(), 2u);
}

TEST(TMessages, KeyBeforeTheFirstBar) {
  // Keys ignore letter case and the first of two equal ones wins: "a|segunda" does not replace
  // "texto a". The text keeps its spaces and any later bars.
  TMessages m({"A|texto a", "B| com | barras ", "a|segunda"});
  EXPECT_EQ(m.Msg("A"), "texto a");
  EXPECT_EQ(m.Msg("b"), " com | barras ");
  EXPECT_EQ(m.Msg("C"), "");
  EXPECT_TRUE(m.Contains("B"));
  EXPECT_FALSE(m.Contains("C"));
}

TEST(PropriedadesImpNF, TableAndSettings) {
  settings().clear();
  int found = -1, cols = 0;
  std::string end, desc;
  PropriedadesImpNF("1", found, cols, end, desc);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(cols, 48);
  EXPECT_EQ(end, "\r\n");
  PropriedadesImpNF("77", found, cols, end, desc);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(cols, 40);
  // The setting reads as columns, line end and description, and turns an unknown code into a found
  // one.
  settings().set("ImpNF.77", "56,LF,Impressora da cozinha");
  PropriedadesImpNF("77", found, cols, end, desc);
  EXPECT_EQ((std::tuple{found, cols, end, desc}),
            (std::tuple{1, 56, std::string("\n"), std::string("Impressora da cozinha")}));
  settings().set("ImpNF.77", "x,LF");
  EXPECT_THROW(PropriedadesImpNF("77", found, cols, end, desc), std::runtime_error);
  settings().clear();
}
