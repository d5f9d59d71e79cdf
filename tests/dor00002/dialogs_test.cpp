/*
 * Tests the operator dialogs in two forms: one that answers from a queue filled by the test and
 * one that reads and writes text streams. Each test runs in its own station directory with the
 * clock fixed at 09:07 and a sink that records messages, so files, times and texts can be compared
 * exactly. Besides the dialogs themselves, the tests cover the access log, the spool of non-fiscal
 * prints, the price query, the check of pending XML documents and the download request. Answers
 * must be queued, or typed into the input, in the order in which the dialogs will ask for them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "dor00002/console_dialogs.h"
#include "dor00002/scripted_dialogs.h"
#include "kal/files.h"
#include "kal/messages.h"
#include "kal/settings.h"
#include "kal/text.h"

namespace fs = std::filesystem;
using namespace dor00002;

namespace {

// Fixture shared by the tests below: it owns the directory and the sink that collects the messages
// meant for the operator.
class Dialogos : public ::testing::Test {
 protected:
  fs::path dir;
  kal::RecordingMessageSink mensagens;

  void SetUp() override {
    dir = fs::temp_directory_path() / ("dor00002_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    kal::SetStationDir(dir);
    ::setenv("MENUFISCAL_NOW", "2024-03-01 09:07:00", 1);
    kal::SetMessageSink(&mensagens);
  }
  void TearDown() override {
    // The sink is a member of the fixture, so it must be unregistered before the fixture is
    // destroyed; otherwise the library would keep a pointer to a dead object.
    kal::SetMessageSink(nullptr);
    ::unsetenv("MENUFISCAL_NOW");
    fs::remove_all(dir);
  }
};

// Three products whose third column is hidden and whose first has a label, so one dataset serves
// both the selection checks and the checks of the printed list. The cursor is left on the first
// record.
ds::Dataset produtos() {
  ds::Dataset d("cdsProdPesq");
  auto& f = d.GetFieldDefs();
  f.Add("CDPRODUTO", ds::FieldType::String, 10);
  f.Add("NMPRODUTO", ds::FieldType::String, 50);
  f.Add("CDPRODUTOCR", ds::FieldType::String, 10);
  d.CreateDataSet();
  d.FieldByName("CDPRODUTOCR").SetVisible(false);
  d.FieldByName("CDPRODUTO").SetDisplayLabel("Código");
  d.AppendRecord({"001", "PRATO DO DIA", "XX1"});
  d.AppendRecord({"002", "REFRIGERANTE LATA", "XX2"});
  d.AppendRecord({"003", "SUCO DE LARANJA", "XX3"});
  d.First();
  return d;
}

}  // namespace

// Works through calendar, keypad and search in turn, then compares the recorded calls with what
// was passed in.
TEST_F(Dialogos, ScriptedAnswersAreGivenInOrderAndEveryCallIsRecorded) {
  ScriptedDialogs d(dir);
  int form = 0;
  d.AtivaProcesso(&form, "Aguarde a geração do Arquivo MFD");
  EXPECT_TRUE(d.processoAtivo);
  EXPECT_EQ(d.textoProcesso, "Aguarde a geração do Arquivo MFD");
  d.UpdBarraProgresso(3, 10, "E2");
  d.DesativaProcesso();
  EXPECT_FALSE(d.processoAtivo);

  // One date and one cancel are queued; the two calls below take them in that order, and the
  // cancel comes back as an empty string.
  d.RespondeCalendario("15/03/2024");
  d.CancelaCalendario();
  EXPECT_EQ(d.TouchCalendar(0, 0, 0), "15/03/2024");
  EXPECT_EQ(d.TouchCalendar(0, 0, 0), "");

  // The third answer has 11 digits on purpose: the keypad below allows 10, so the mistake in the
  // script must surface as an exception.
  d.RespondeTeclado("000123");
  d.CancelaTeclado();
  d.RespondeTeclado("12345678901");
  std::string valor = "9";
  EXPECT_TRUE(d.TecladoNumerico(valor, "COO Inicial", "Informe o COO", "COO não informado", 10));
  EXPECT_EQ(valor, "000123");
  EXPECT_FALSE(d.TecladoNumerico(valor, "COO Final", "Informe o COO", "", 10));
  EXPECT_EQ(valor, "000123") << "a cancelled keypad leaves the value";
  EXPECT_THROW(d.TecladoNumerico(valor, "", "", "", 10), std::logic_error) << "11 digits in a 10-digit keypad";

  ds::Dataset p = produtos();
  // A search can be answered by record number or by the value of a field; both move the cursor of
  // the dataset that was passed in.
  d.RespondePesquisa(3);
  d.RespondePesquisa("NMPRODUTO", "REFRIGERANTE LATA");
  d.CancelaPesquisa();
  EXPECT_TRUE(d.Pesquisa(p, "", "S"));
  EXPECT_EQ(p.FieldByName("CDPRODUTO").AsString(), "003");
  EXPECT_TRUE(d.Pesquisa(p));
  EXPECT_EQ(p.FieldByName("CDPRODUTO").AsString(), "002");
  EXPECT_FALSE(d.Pesquisa(p));
  // Record 2 was chosen by the search before, so an unchanged position shows that the cancel moved
  // nothing.
  EXPECT_EQ(p.RecNo(), 2) << "a cancelled search leaves the cursor";
  EXPECT_EQ(d.RespostasPendentes(), 0u);

  // A dialog the test did not answer is a failure of the test, not a cancel.
  EXPECT_THROW(d.TouchCalendar(), std::logic_error);
  EXPECT_THROW(d.Pesquisa(p), std::logic_error);
  // The dataset has three records, so an answer of 9 cannot be carried out and throws as well.
  d.RespondePesquisa(9);
  EXPECT_THROW(d.Pesquisa(p), std::logic_error);

  const auto calls = d.chamadas;
  ASSERT_GE(calls.size(), 9u);
  EXPECT_EQ(calls[0].operacao, "AtivaProcesso");
  // The record holds every parameter, including those the caller left out: a non-null form is
  // written as "form" and the two omitted numbers as "0".
  EXPECT_EQ(calls[0].argumentos, (std::vector<std::string>{"form", "Aguarde a geração do Arquivo MFD", "0", "0"}));
  EXPECT_EQ(calls[1].argumentos, (std::vector<std::string>{"3", "10", "E2"}));
  const auto teclado = d.ChamadasDe("TecladoNumerico");
  // The call that threw is counted too, so recording happens before the answer is checked.
  ASSERT_EQ(teclado.size(), 3u);
  // The first argument is the value on entry, "9", and not the "000123" that the keypad gave back.
  EXPECT_EQ(teclado[0].argumentos, (std::vector<std::string>{"9", "COO Inicial", "Informe o COO", "COO não informado",
                                                             "10", "0", "0", "0", "0", "0"}));
  const auto pesquisa = d.ChamadasDe("Pesquisa");
  // Three answered searches and two that threw. The second argument of each is the number of
  // records offered.
  ASSERT_EQ(pesquisa.size(), 5u);
  EXPECT_EQ(pesquisa[0].argumentos, (std::vector<std::string>{"cdsProdPesq", "3", "", "S", "0", "0", "0", "0", "0"}));
}

// The clock is moved between two accesses to show that each line takes the time of its own call
// and that the file is appended to.
TEST_F(Dialogos, AccessLogGetsOneLinePerAccess) {
  ScriptedDialogs d(dir);
  d.LogControleAcess("1", "001", "LEI_X", "7", "Ana", "", "LEITURA X", "");
  ::setenv("MENUFISCAL_NOW", "2024-03-01 18:30:00", 1);
  // The separator and the line break inside the name each become a space, giving "José  Silva
  // ADMIN" with two spaces after José. Otherwise one access could be read as an extra column or a
  // second line.
  d.LogControleAcess("1", "001", "LEI_X", "8", "José; Silva\nADMIN", "", "LEITURA X", "");
  const fs::path log = dir / "Dados" / "Log" / "ControleAcesso.log";
  EXPECT_EQ(d.ArquivoLogAcesso(), log);
  EXPECT_EQ(kal::ReadFileBytes(log),
            "01/03/2024 09:07:00;1;001;LEI_X;7;Ana;;LEITURA X;\n"
            "01/03/2024 18:30:00;1;001;LEI_X;8;José  Silva ADMIN;;LEITURA X;\n");
  ASSERT_EQ(d.ChamadasDe("LogControleAcess").size(), 2u);
  EXPECT_EQ(d.ChamadasDe("LogControleAcess")[0].argumentos,
            (std::vector<std::string>{"1", "001", "LEI_X", "7", "Ana", "", "LEITURA X", ""}));
}

// Two prints to the same port end up one after the other in one file, with their line ends
// unchanged and no printer commands added.
TEST_F(Dialogos, NonFiscalPrintsGoToTheSpoolOfTheirPort) {
  ConsoleDialogs d(std::cin, std::cerr, dir);
  d.ImprimePadrao("COM1", "1", "Mesa/Conta Cliente Abertas\n----\n\n");
  d.ImprimePadrao("COM1", "1", "Transferência\r\n");
  d.ImprimePadrao("../../etc/passwd", "2", "x");
  // A device port is the printer itself: one that is not there is an error.
  EXPECT_THROW(d.ImprimePadrao("/dev/usb/mf-sem-impressora9", "2", "outra"), std::runtime_error);
  EXPECT_EQ(kal::ReadFileBytes(dir / "ImpressoraNF" / "COM1.txt"),
            "Mesa/Conta Cliente Abertas\n----\n\nTransferência\r\n");
  // The failed print must not be diverted to a spool file either, or the operator would believe it
  // was printed.
  EXPECT_FALSE(std::filesystem::exists(dir / "ImpressoraNF" / "_dev_usb_mf-sem-impressora9.txt"));
  // A port name never leaves the spool directory.
  EXPECT_EQ(d.ArquivoSpool("../../etc/passwd").parent_path(), dir / "ImpressoraNF");
  EXPECT_EQ(kal::ReadFileBytes(d.ArquivoSpool("../../etc/passwd")), "x");
  // An empty port name still gets a file of its own.
  EXPECT_EQ(d.ArquivoSpool("").filename(), "SEM_PORTA.txt");
}

// Goes through the outcomes of a price query: no source, a price, a product without price, an
// error from the source and a query that is too short.
TEST_F(Dialogos, PriceServiceAnswersFromItsSource) {
  ScriptedDialogs d(dir);
  ds::Dataset preco("cdsRetornaPreco");
  // The query is read by position: branch, customer, product, shop, then the time in the sixth
  // place. The checks on perguntas below confirm that mapping.
  const std::vector<ds::Value> consulta = {"1", "0001", "000123", "01", "", "0907", ""};
  auto r = d.ChamaFuncaoGetRetornaPreco(consulta, preco);
  ASSERT_TRUE(std::holds_alternative<kal::ErrorText>(r)) << "no price source: an error, never a price of 0";
  EXPECT_TRUE(kal::StartsText("the price service is not available", std::get<kal::ErrorText>(r).text));

  std::vector<ConsultaPreco> perguntas;
  // The product code selects the outcome: "999" has no price, "ERR" fails, and anything else costs
  // 12.5. An empty optional is a valid answer and differs from an error.
  d.SetFontePreco([&](const ConsultaPreco& q) -> kal::ServerResult<std::optional<LinhaPreco>> {
    perguntas.push_back(q);
    if (q.cdProduto == "999") return std::optional<LinhaPreco>{};
    if (q.cdProduto == "ERR") return kal::ErrorText{"tabela de preços indisponível"};
    LinhaPreco l;
    l.VRPRECO = 12.5, l.VRDESCONTO = 0.5, l.VRACRESCIMO = 1.25, l.IDPRECVARIA = "N";
    return std::optional<LinhaPreco>{l};
  });
  r = d.ChamaFuncaoGetRetornaPreco(consulta, preco);
  ASSERT_TRUE(std::holds_alternative<bool>(r));
  ASSERT_EQ(perguntas.size(), 1u);
  EXPECT_EQ(perguntas[0].cdFilial, "1");
  EXPECT_EQ(perguntas[0].cdCliente, "0001");
  EXPECT_EQ(perguntas[0].cdProduto, "000123");
  EXPECT_EQ(perguntas[0].cdLoja, "01");
  EXPECT_EQ(perguntas[0].hora, "0907");
  ASSERT_EQ(preco.RecordCount(), 1);
  EXPECT_DOUBLE_EQ(preco.FieldByName("VRPRECO").AsFloat(), 12.5);
  EXPECT_DOUBLE_EQ(preco.FieldByName("VRACRESCIMO").AsFloat(), 1.25);
  EXPECT_DOUBLE_EQ(preco.FieldByName("VRDESCONTO").AsFloat(), 0.5);
  EXPECT_EQ(preco.FieldByName("IDPRECVARIA").AsString(), "N");

  // A product without price leaves the dataset empty (of the last product too).
  auto semPreco = consulta;
  // The same dataset is passed again while it still holds the earlier price, so a count of 0
  // proves that the old record was removed.
  semPreco[2] = "999";
  ASSERT_TRUE(std::holds_alternative<bool>(d.ChamaFuncaoGetRetornaPreco(semPreco, preco)));
  EXPECT_EQ(preco.RecordCount(), 0);
  auto erro = consulta;
  erro[2] = "ERR";
  r = d.ChamaFuncaoGetRetornaPreco(erro, preco);
  // CheckResultServ turns the error into a message for the operator and an Abort, which stops the
  // caller's work.
  EXPECT_THROW(kal::CheckResultServ(r), kal::Abort);
  ASSERT_EQ(mensagens.messages.size(), 1u);
  EXPECT_NE(mensagens.messages[0].text.find("tabela de preços indisponível"), std::string::npos);
  // Two values instead of seven give an error result, not an exception.
  EXPECT_TRUE(std::holds_alternative<kal::ErrorText>(d.ChamaFuncaoGetRetornaPreco({"1", "2"}, preco)));
  EXPECT_EQ(d.ChamadasDe("ChamaFuncaoGetRetornaPreco")[0].argumentos,
            (std::vector<std::string>{"1", "0001", "000123", "01", "", "0907", ""}));
}

// Each check reports through the return value, the count in r and one message, so the test follows
// all three.
TEST_F(Dialogos, XmlSendingCheckTellsTheOperator) {
  ScriptedDialogs d(dir);
  std::string r;
  // With no source set, the check fails and says so, instead of reporting that nothing is pending.
  EXPECT_FALSE(d.VerificaEnvio("01", "1", "001", "reducaoz", r));
  ASSERT_EQ(mensagens.messages.size(), 1u);
  EXPECT_EQ(mensagens.messages[0].kind, kal::TTipoMsg::Erro);
  EXPECT_TRUE(kal::StartsText("A verificação dos XML de Redução Z não está disponível", mensagens.messages[0].text));

  // A list of n pending documents of the kind.
  auto lista = [](int n) {
    ds::Dataset l("pendentes");
    l.GetFieldDefs().Add("DATA", ds::FieldType::String, 10);
    l.GetFieldDefs().Add("NUMERO", ds::FieldType::String, 10);
    l.CreateDataSet();
    for (int i = 0; i < n; ++i) l.AppendRecord({"01/02/2024", std::to_string(i + 1)});
    return l;
  };
  std::vector<std::string> tipos;
  d.SetFontePendenciasXml([&](std::string_view, std::string_view, std::string_view,
                              std::string_view tipo) -> kal::ServerResult<ds::Dataset> {
    tipos.emplace_back(tipo);
    // The case of the kind selects the count: "estoque" has 9, "ESTOQUE" has 0 and the rest 12.
    // Both spellings must be accepted and worded as "Estoque" in the message.
    return lista(tipo == "estoque" ? 9 : tipo == "ESTOQUE" ? 0 : 12);
  });
  // A list that is not empty is shown in a search dialog, which needs an answer, here a cancel.
  // The call with 0 documents opens no dialog, so none is queued for it.
  d.CancelaPesquisa();
  // Returns true although the limit is exceeded: the result says that the check could be made,
  // while the message carries the warning.
  EXPECT_TRUE(d.VerificaEnvio("01", "1", "001", "reducaoz", r));
  EXPECT_EQ(r, "12");
  d.CancelaPesquisa();
  EXPECT_TRUE(d.VerificaEnvio("01", "1", "001", "estoque", r));
  EXPECT_EQ(r, "9");
  EXPECT_TRUE(d.VerificaEnvio("01", "1", "001", "ESTOQUE", r));  // nothing to list
  EXPECT_EQ(r, "0");
  // An unknown kind is rejected before the source is asked, which is why tipos below holds three
  // entries and not four.
  EXPECT_FALSE(d.VerificaEnvio("01", "1", "001", "nfce", r));
  EXPECT_EQ(tipos, (std::vector<std::string>{"reducaoz", "estoque", "ESTOQUE"}));
  // The list was shown twice, with every pending document.
  const auto pesquisas = d.ChamadasDe("Pesquisa");
  ASSERT_EQ(pesquisas.size(), 2u);
  EXPECT_EQ(pesquisas[0].argumentos[1], "12");
  EXPECT_EQ(pesquisas[1].argumentos[1], "9");
  // One message for the call without a source, one for each of the three counts and one for the
  // unknown kind.
  ASSERT_EQ(mensagens.messages.size(), 5u);
  EXPECT_EQ(mensagens.messages[1].text,
            "12 documentos XML de Redução Z pendentes de envio ao fisco. O limite de 10 foi atingido: envie os "
            "documentos ao fisco.");
  EXPECT_EQ(mensagens.messages[1].kind, kal::TTipoMsg::Erro);
  EXPECT_EQ(mensagens.messages[1].scheme, "01");
  // The limit is 10, so 9 leaves 10 - 9 = 1 and is a warning, while the 12 above has passed it and
  // is an error.
  EXPECT_EQ(mensagens.messages[2].text,
            "9 documentos XML de Estoque pendentes de envio ao fisco. Falta 1 para o limite de 10.");
  EXPECT_EQ(mensagens.messages[2].kind, kal::TTipoMsg::Aviso);
  EXPECT_EQ(mensagens.messages[3].text, "Não há documentos XML de Estoque pendentes de envio ao fisco.");
}

TEST_F(Dialogos, ConsoleReadsTheOperatorsAnswers) {
  // One stream feeds all the dialogs, and each consumes the lines up to its accepted answer or
  // cancel. Adding or removing a line shifts the answers of every later dialog.
  std::istringstream in(
      "31/02/2024\n1/3/2024\n"      // calendar: a wrong date is asked again
      "\n"                          // calendar cancelled
      "12a\n12345678901\n000045\n"  // keypad: digits only, at most 10
      "LARANJA\n3\n"                // search: filter, then choose
      "7\n\n");                     // search: a row not listed, then cancel
  std::ostringstream out;
  ConsoleDialogs d(in, out, dir);
  // 31 February is refused and asked again; "1/3/2024" is accepted and comes back padded to two
  // digits.
  EXPECT_EQ(d.TouchCalendar(), "01/03/2024");
  EXPECT_EQ(d.TouchCalendar(), "");
  std::string v = "1";
  EXPECT_TRUE(d.TecladoNumerico(v, "COO Inicial", "COO", "", 10));
  // The first two lines are refused, for a letter and for 11 digits. The leading zeros stay
  // because the value is text.
  EXPECT_EQ(v, "000045");
  ds::Dataset p = produtos();
  EXPECT_TRUE(d.Pesquisa(p));
  // After filtering by LARANJA a single row is left, yet it is chosen as 3: rows keep their record
  // number and are not renumbered.
  EXPECT_EQ(p.FieldByName("CDPRODUTO").AsString(), "003");
  p.First();
  // Row 7 is refused with a message, then the empty line cancels and the cursor stays on record 1.
  EXPECT_FALSE(d.Pesquisa(p));
  EXPECT_EQ(p.RecNo(), 1);
  EXPECT_FALSE(d.TecladoNumerico(v, "", "COO", "", 10)) << "the end of the input cancels";
  EXPECT_EQ(v, "000045");
  d.AtivaProcesso(nullptr, "Aguarde a verificação.");
  d.UpdBarraProgresso(5, 10, "R04");
  d.DesativaProcesso();
  const std::string o = out.str();
  EXPECT_NE(o.find("\"31/02/2024\" não é uma data válida."), std::string::npos) << o;
  EXPECT_NE(o.find("Digite apenas números."), std::string::npos);
  EXPECT_NE(o.find("No máximo 10 dígitos."), std::string::npos);
  // The heading shows the label where one was set and the field name otherwise; the hidden third
  // column is missing from it.
  EXPECT_NE(o.find("   #  Código  NMPRODUTO\n"), std::string::npos) << o;
  EXPECT_EQ(o.find("XX1"), std::string::npos) << "hidden fields are not shown";
  EXPECT_NE(o.find("   3  003  SUCO DE LARANJA\n"), std::string::npos);
  EXPECT_NE(o.find("Registro 7 não está na lista."), std::string::npos);
  EXPECT_NE(o.find("Aguarde a verificação. ..."), std::string::npos);
  // Step 5 of 10 is shown as 50%, followed by the text of the step.
  EXPECT_NE(o.find("] 50% R04"), std::string::npos);
}

// The request is left as a line of text in a file, stamped with the station clock.
TEST_F(Dialogos, DataDownloadRequestIsQueuedForTheHost) {
  ScriptedDialogs d(dir);
  EXPECT_TRUE(d.CriaBaixaDados("1", "001", "PRODUTOS"));
  EXPECT_EQ(kal::ReadFileBytes(dir / "Dados" / "BaixaDados.txt"), "01/03/2024 09:07:00;1;001;PRODUTOS\n");
}
