// The technical production index from its button on a demo station (today
// 02/04/2024 09:07:05), and the Sintegra kind of the writer.
#include <sys/stat.h>

#include "Cli_kal00700/messages/catalogue.h"
#include "Srv_kal00700/indice_tecnico.h"
#include "kal/files.h"
#include "kal/text.h"
#include "sign/ead.h"
#include "sign/keys.h"
#include "tests/paf_ecf/paf_ecf_fixture.h"

namespace {

std::string msg(const char* key) { return cli::msgPadrao().Msg(key); }

class IndiceTecnicoDemo : public PafEcfTest {
 protected:
  fs::path menuFiscal() const { return dir / "Dados" / "MenuFiscal"; }
  fs::path arquivo() const { return menuFiscal() / "INDTECNICO02042024090705.TXT"; }
  void verifica(const fs::path& f) {
    const sign::Verification v = sign::VerifyFile(f, sign::PublicKey::FromPemFile(dir / "ead_public.pem"));
    EXPECT_TRUE(v.valid) << v.reason;
  }
  // The lines of the file without the EAD record, in UTF-8.
  std::vector<std::string> linhas(const fs::path& f) {
    std::vector<std::string> r;
    for (const Linha& l : LeArquivo(f).linhas) r.push_back(kal::DecodeCodePage(l.texto, kal::CodePage::Windows1252));
    return r;
  }
};

}  // namespace

TEST_F(IndiceTecnicoDemo, BranchRecipeBeforeStandardOnlyMadeProducts) {
  criaEstacao(3);
  ASSERT_TRUE(form->Click("blbIndiceProd"));
  EXPECT_EQ(textos(), std::vector<std::string>{msg("Diretorio_IndTecnico") + " " + menuFiscal().string() +
                                               " Arquivo: INDTECNICO02042024090705.TXT"});
  EXPECT_EQ(dialogs->ChamadasDe("AtivaProcesso").size(), 1u);
  EXPECT_EQ(dialogs->ChamadasDe("DesativaProcesso").size(), 1u);
  verifica(arquivo());
  const std::vector<std::string> l = linhas(arquivo());
  for (const std::string& s : l) EXPECT_EQ(kal::Utf8Length(s), 80u) << s;

  auto posicao = [&](const std::string& inicio) {
    for (std::size_t i = 0; i < l.size(); ++i)
      if (l[i].rfind(inicio, 0) == 0) return static_cast<int>(i);
    return -1;
  };
  // The feijoada has both recipes: the Centro kitchen's own is the one listed.
  const int feijoada = posicao("1001          Feijoada completa");
  ASSERT_GE(feijoada, 0);
  EXPECT_EQ(l[feijoada].substr(64), "S00001,000UN    ");
  EXPECT_EQ(kal::Utf8Substr(l[feijoada + 1], 0, 18), "3001          Feij");
  EXPECT_EQ(kal::Utf8Substr(l[feijoada + 1], 64), "N00000,180KG    ");
  EXPECT_EQ(kal::Utf8Substr(l[feijoada + 2], 64), "N00000,150KG    ");
  EXPECT_EQ(kal::Utf8Substr(l[feijoada + 3], 64), "N00000,120KG    ");
  EXPECT_TRUE(feijoada + 4 == static_cast<int>(l.size()) || kal::Utf8Substr(l[feijoada + 4], 64, 1) == "S");
  // The chicken dish has only the standard recipe.
  const int frango = posicao("1002          ");
  ASSERT_GE(frango, 0);
  EXPECT_EQ(kal::Utf8Substr(l[frango + 1], 0, 14), "3003          ");
  EXPECT_EQ(kal::Utf8Substr(l[frango + 1], 64), "N00000,120KG    ");
  EXPECT_EQ(kal::Utf8Substr(l[frango + 2], 0, 14), "3004          ");
  // Bought products and made ones without a recipe have no line.
  EXPECT_EQ(posicao("1101          "), -1);  // made, no recipe
  EXPECT_EQ(posicao("2101          "), -1);  // a soft drink, bought for resale
  int cabecalhos = 0;
  for (const std::string& s : l) cabecalhos += kal::Utf8Substr(s, 64, 1) == "S";
  EXPECT_GE(cabecalhos, 3);
}

TEST_F(IndiceTecnicoDemo, EmptyProductListStillSignedAndUnconfiguredStation) {
  criaEstacao(3);
  ds::Dataset produtos;
  produtos.LoadFromFile(dir / "Dados" / "Cadastros" / "PRODUTOS.CDS");
  produtos.EmptyDataSet();
  produtos.SaveToFile(dir / "Dados" / "Cadastros" / "PRODUTOS.CDS");
  ASSERT_TRUE(form->Click("blbIndiceProd"));
  EXPECT_TRUE(linhas(arquivo()).empty());
  EXPECT_EQ(LeArquivo(arquivo()).ead.substr(0, 3), "EAD");
  verifica(arquivo());

  // Without Tavolo.cds the station is not configured: nothing is generated.
  sink.messages.clear();
  fs::remove(arquivo());
  fs::remove(dir / "Tavolo.cds");
  ASSERT_TRUE(form->Click("blbIndiceProd"));
  EXPECT_EQ(textos(), std::vector<std::string>{msg("Arq_NConfig")});
  EXPECT_EQ(sink.messages[0].kind, kal::TTipoMsg::Erro);
  EXPECT_TRUE(fs::is_empty(menuFiscal()));
}

TEST_F(IndiceTecnicoDemo, ServerSideWithoutAProductList) {
  criaEstacao(3);
  ds::Dataset fechado("cdsProduto");
  const srv::Packet p = srv::getIndiceTecProducao("0001", fechado);
  ASSERT_TRUE(std::holds_alternative<kal::ErrorText>(p));
  EXPECT_NE(std::get<kal::ErrorText>(p).text.find("PRODUTOS.CDS"), std::string::npos);
}

TEST_F(IndiceTecnicoDemo, SintegraKindNamedAfterTheReportNumber) {
  criaEstacao(3);
  ds::Dataset s("cdsSintegra");
  s.GetFieldDefs().Add("DSREGARQMAG", ds::FieldType::String, 200);
  s.CreateDataSet();
  s.AppendRecord({"10 cabeçalho"});
  s.AppendRecord({"90 trailer"});
  form->GravaArquivoTexto("sintegra", s);
  ASSERT_EQ(sink.messages.size(), 1u);
  const std::string nome = form->arquivoGerado.filename().string();
  EXPECT_EQ(nome.substr(nome.size() - 18), "02042024090705.TXT");
  EXPECT_NE(nome.rfind("NRLAUDO_NAOENCONTRADO", 0), 0u);
  EXPECT_GT(nome.size(), 18u);
  EXPECT_EQ(sink.messages[0].text, msg("Diretorio_Sintegra") + " " + menuFiscal().string() + " Arquivo: " + nome);
  EXPECT_EQ(linhas(form->arquivoGerado), (std::vector<std::string>{"10 cabeçalho", "90 trailer"}));
  verifica(form->arquivoGerado);

  fs::remove(dir / "Dados" / "Cadastros" / "DADOSTAVOLO.CDS");
  form->GravaArquivoTexto("SINTEGRA", s);
  EXPECT_EQ(form->arquivoGerado, menuFiscal() / "NRLAUDO_NAOENCONTRADO02042024090705.TXT");
  verifica(form->arquivoGerado);

  // Any other kind writes nothing and says nothing.
  sink.messages.clear();
  form->arquivoGerado.clear();
  form->GravaArquivoTexto("SPED", s);
  EXPECT_TRUE(sink.messages.empty());
  EXPECT_TRUE(form->arquivoGerado.empty());
}

// A signature the printer layer refuses (a private key others can read)
// leaves no index file under its name, signed or not, and says why.
TEST_F(IndiceTecnicoDemo, ARefusedSignatureLeavesNoFile) {
  criaEstacao(3);
  ASSERT_EQ(::chmod((dir / "ead_private.pem").c_str(), 0644), 0);
  ASSERT_TRUE(form->Click("blbIndiceProd"));
  EXPECT_FALSE(fs::exists(arquivo()));
  for (const auto& e : fs::directory_iterator(menuFiscal()))
    EXPECT_EQ(e.path().filename().string().rfind("INDTECNICO", 0), std::string::npos) << e.path();
  ASSERT_EQ(sink.messages.size(), 1u) << ::testing::PrintToString(textos());
  EXPECT_EQ(sink.messages[0].kind, kal::TTipoMsg::Erro);
  EXPECT_NE(sink.messages[0].text.find("ead_private.pem"), std::string::npos) << sink.messages[0].text;
}
