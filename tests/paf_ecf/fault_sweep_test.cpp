// The registers file under faults, in the manner of a fault-injection sweep:
// the Nth step of the generation (a statement of the store, a write, flush,
// signature or rename of the file) fails, for N = 1, 2, ... until a run goes
// through without a fault. After each failed run the earlier signed file is
// byte for byte as it was, no temporary file is left, one message was shown
// and the run did not report a file (or, where the generation passes over a
// failed query, wrote a complete signed file). A refused key ends the same way.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <set>

#include "Cli_kal00700/messages/catalogue.h"
#include "Cli_kal00700/station/station.h"
#include "dataset/packet.h"
#include "kal/cripto.h"
#include "kal/faults.h"
#include "kal/files.h"
#include "kal/settings.h"
#include "paf_ecf_fixture.h"
#include "sign/ead.h"

namespace {

using kal::faults::Step;

class PafEcfFaults : public PafEcfTest {
 protected:
  std::set<std::string> varre(std::map<Step, int>& falhas, const char* leitura);
  fs::path saida() const { return dir / "Dados" / "MenuFiscal"; }
  std::set<std::string> arquivos() const {
    std::set<std::string> r;
    for (const auto& e : fs::directory_iterator(saida())) r.insert(e.path().filename().string());
    return r;
  }
  // The operator's way up to the stock page; the generation is the stock button.
  void ateEstoque() {
    ASSERT_TRUE(form->Click("sbtRegpadecf"));
    form->SetText("edtdata1", "01/03/2024");
    form->SetText("edtdata2", "02/03/2024");
    ASSERT_TRUE(form->Click("blbPAFECF"));
    ASSERT_EQ(form->ntbMenuFiscal.page, "ESTOQUE") << ::testing::PrintToString(textos());
    sink.messages.clear();
    form->arquivoPafEcf.clear();  // a run that stops before the generation leaves the last one's
  }
  // The demo's product file names one product the store lacks (1999): P2's
  // warning of it (with any product a failed lookup left out) is not one of
  // the failure's messages.
  void tiraAvisoDoProdutoAusente() {
    std::erase_if(sink.messages, [](const auto& m) {
      return m.kind == kal::TTipoMsg::Aviso && m.text.rfind("P2: the products ", 0) == 0 &&
             m.text.find("1999") != std::string::npos;
    });
  }
  bool verifica(const fs::path& f) {
    return sign::VerifyFile(f, sign::PublicKey::FromPemFile(dir / "ead_public.pem")).valid;
  }
};

// The sweep itself: the Nth step fails, N = 1, 2, ... until a run goes
// through. Each failed run leaves the file the run before left, byte for
// byte (a run that went on past a tolerated failure writes a new one), and
// its one message. Returns the tolerated failures ("step what"). With
// `leitura`, the setting ReadingConnections takes it.
std::set<std::string> PafEcfFaults::varre(std::map<Step, int>& falhas, const char* leitura) {
  std::set<std::string> toleradas;
  criaEstacao(3);
  if (leitura) kal::settings().set("ReadingConnections", leitura);
  ateEstoque();
  EXPECT_TRUE(form->Click("sbtEstoqueTot"));
  const fs::path arquivo = form->arquivoPafEcf;
  if (arquivo.empty()) {
    ADD_FAILURE() << ::testing::PrintToString(textos());
    return toleradas;
  }
  EXPECT_TRUE(verifica(arquivo));
  const std::set<std::string> sozinho = {arquivo.filename().string()};
  EXPECT_EQ(arquivos(), sozinho);

  for (int n = 1;; ++n) {
    if (n >= 2000) {
      ADD_FAILURE() << "the generation never ran without a fault";
      break;
    }
    ateEstoque();
    const std::string antes = kal::ReadFileBytes(arquivo);
    int conta = 0;
    std::string qual;
    Step passo = Step::Write;
    {
      kal::faults::ScopedHook hook([&](Step s, std::string_view what) {
        if (++conta != n) return false;
        qual = std::string(kal::faults::StepName(s)) + " " + std::string(what);
        passo = s;
        return true;
      });
      EXPECT_TRUE(form->Click("sbtEstoqueTot"));
    }
    tiraAvisoDoProdutoAusente();
    if (qual.empty()) break;
    ++falhas[passo];
    EXPECT_EQ(arquivos(), sozinho) << qual;
    if (form->arquivoPafEcf.empty()) {
      EXPECT_EQ(kal::ReadFileBytes(arquivo), antes) << qual;
    } else {
      // A query whose failure the generation passes over by the fiscal rules
      // (an alteration check group, the warehouse of the stock list, one
      // product of the product table): the file is written whole and signed.
      EXPECT_EQ(passo, Step::Statement) << qual;
      EXPECT_TRUE(verifica(arquivo)) << qual;
      toleradas.insert(qual);
    }
    // One message: the failure's; a run that went on says where its file is,
    // after the failure's message when the rules show one.
    if (form->arquivoPafEcf.empty())
      EXPECT_EQ(sink.messages.size(), 1u) << qual << ": " << ::testing::PrintToString(textos());
    else
      EXPECT_TRUE(sink.messages.size() == 1u || sink.messages.size() == 2u)
          << qual << ": " << ::testing::PrintToString(textos());
    EXPECT_FALSE(dialogs->processoAtivo) << qual;
    if (::testing::Test::HasFailure()) break;
  }
  // The run without a fault writes the file anew, signed.
  EXPECT_EQ(form->arquivoPafEcf, arquivo);
  EXPECT_TRUE(verifica(arquivo));
  EXPECT_EQ(arquivos(), sozinho);
  for (Step s : {Step::Statement, Step::Write, Step::Flush, Step::Sign, Step::Rename})
    EXPECT_GT(falhas[s], 0) << kal::faults::StepName(s) << " was never failed";
  return toleradas;
}

// Where the rules go on: the warehouse of the stock list (its answer is not
// checked), an alteration check group, and the product table's guard of
// each product (tax, name, stock position).
const std::set<std::string> kToleradas = {"statement adqAlmoxLoja", "statement adqDataAlterada",
                                          "statement adqAliqImpFis", "statement adqNomeProduto",
                                          "statement adqPosEstAtuLoja"};

// Every statement on the form's connection: the steps come in one order, so
// the sweep reaches each of them.
TEST_F(PafEcfFaults, EveryFailedStepLeavesTheEarlierSignedFile) {
  std::map<Step, int> falhas;
  EXPECT_EQ(varre(falhas, "0"), kToleradas);
}

// With the packets fetched ahead on reading connections, the steps of the
// threads interleave differently from run to run; each failure still ends
// as above. One more place where the generation goes on: a reading
// connection whose session settings fail is not used, and its packets are
// fetched on the form's connection.
TEST_F(PafEcfFaults, EveryFailedStepWithPacketsFetchedAhead) {
  std::map<Step, int> falhas;
  const std::set<std::string> toleradas = varre(falhas, nullptr);
  std::set<std::string> aceitas = kToleradas;
  aceitas.insert("statement SetADODBSession");
  for (const auto& q : toleradas) EXPECT_TRUE(aceitas.count(q)) << q;
  EXPECT_TRUE(toleradas.count("statement SetADODBSession"));
}

// A private key that others can read is refused by the signature: the earlier
// signed file stays, and the file is not reported as written.
TEST_F(PafEcfFaults, ARefusedKeyLeavesTheEarlierSignedFile) {
  criaEstacao(3);
  ateEstoque();
  ASSERT_TRUE(form->Click("sbtEstoqueTot"));
  const fs::path arquivo = form->arquivoPafEcf;
  ASSERT_FALSE(arquivo.empty());
  const std::string anterior = kal::ReadFileBytes(arquivo);

  ASSERT_EQ(::chmod((dir / "ead_private.pem").c_str(), 0644), 0);
  ateEstoque();
  ASSERT_TRUE(form->Click("sbtEstoqueTot"));
  tiraAvisoDoProdutoAusente();
  EXPECT_TRUE(form->arquivoPafEcf.empty());
  EXPECT_EQ(kal::ReadFileBytes(arquivo), anterior);
  EXPECT_EQ(arquivos(), std::set<std::string>{arquivo.filename().string()});
  ASSERT_EQ(sink.messages.size(), 1u) << ::testing::PrintToString(textos());
  EXPECT_EQ(sink.messages[0].kind, kal::TTipoMsg::Erro);
  EXPECT_NE(sink.messages[0].text.find("ead_private.pem"), std::string::npos) << sink.messages[0].text;
  EXPECT_TRUE(verifica(arquivo));
}

// A cipher key that is not the one the station files were written with: the
// start-up stops naming the file and field, and a generation begun before
// the key changed writes nothing (no file named from the deciphered bytes).
TEST_F(PafEcfFaults, AWrongCipherKeyStopsBeforeAnyFile) {
  criaEstacao(3);
  kal::settings().set("CriptoKey", "1234");
  try {
    novoForm();
    ADD_FAILURE() << "the form started with the wrong key";
  } catch (const std::runtime_error& e) {
    const std::string m = e.what();
    for (const char* part : {"Tavolo.cds", "NRSERIEECF", "CriptoKey"})
      EXPECT_NE(m.find(part), std::string::npos) << part << " not in: " << m;
  }
  kal::settings().set("CriptoKey", "");
  novoForm();
  kal::settings().set("CriptoKey", "1234");
  EXPECT_THROW(form->Gera_PAF_ECF("01/03/2024", "02/03/2024", "A", ""), std::runtime_error);
  EXPECT_TRUE(form->arquivoPafEcf.empty());
  EXPECT_TRUE(arquivos().empty()) << ::testing::PrintToString(arquivos());
}

// The file name comes from station text: a printer type without a national
// code and a station serial that would lead out of the output directory stop
// the generation, naming what is wrong, and nothing is written anywhere.
TEST_F(PafEcfFaults, NamesFromStationTextStayInTheOutputDirectory) {
  criaEstacao(3);
  form->station.IDTIPOIMPFIS = 999;
  try {
    form->Gera_PAF_ECF("01/03/2024", "02/03/2024", "A", "");
    ADD_FAILURE() << "a printer type without a national code named a file";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("printer type 999"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(arquivos().empty());

  novoForm();
  const fs::path tavolo = cli::station::TavoloPath(dir);
  ds::Dataset t = ds::LoadPacketFile(tavolo);
  const std::string original = kal::ReadFileBytes(tavolo);
  for (const char* serie : {"BE09/../../../../x", "AB../../../tmp/x", "BE09\\..\\evil"}) {
    t.First();
    t.Edit();
    t.FieldByName("NRSERIEECF").SetAsString(kal::Cripto(serie, kal::CriptoKey()));
    t.Post();
    ds::SavePacketFile(t, tavolo);
    try {
      form->Gera_PAF_ECF("01/03/2024", "02/03/2024", "A", "");
      ADD_FAILURE() << "the serial " << serie << " named a file";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("NRSERIEECF"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(arquivos().empty()) << serie;
    EXPECT_TRUE(form->arquivoPafEcf.empty()) << serie;
  }
  kal::WriteFileAtomic(tavolo, original);
  form->Gera_PAF_ECF("01/03/2024", "02/03/2024", "A", "");
  EXPECT_FALSE(form->arquivoPafEcf.empty()) << ::testing::PrintToString(textos());
}

}  // namespace
