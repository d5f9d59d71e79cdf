// The "Registros do PAF-NFC-e" file end to end on the NFC-e demo station,
// along the operator's way through the form: its name, every line's length
// and order, the J1 and J2 lines of the store's documents, the signature
// (and a station without its signing library), an interval without NFC-e
// documents, a failed generation, and the identification panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "Cli_kal00700/messages/catalogue.h"
#include "Cli_kal00700/registers/gera_paf_nfce.h"
#include "Cli_kal00700/station/station.h"
#include "Srv_kal00700/estoque.h"
#include "Srv_kal00700/services_docs.h"
#include "kal/rtl.h"
#include "kal/settings.h"
#include "kal/text.h"
#include "paf_ecf_fixture.h"
#include "sign/ead.h"

using cli::registers::EtapasPafNfce;

namespace {

std::string msg(const char* key) { return cli::msgPadrao().Msg(key); }

int Tamanho(const std::string& tipo) {
  static const std::map<std::string, int> t = {{"U1", 94}, {"A2", 48},  {"P2", 120}, {"E2", 127},
                                               {"S2", 65}, {"S3", 177}, {"J1", 152}, {"J2", 255}};
  auto it = t.find(tipo);
  return it == t.end() ? -1 : it->second;
}

int Posicao(const std::string& tipo) {
  const auto& e = EtapasPafNfce();
  return static_cast<int>(std::find(e.begin(), e.end(), tipo) - e.begin());
}

// Every line has its register's length, the registers come in the file's
// order, each line ends in CR LF.
ArquivoPaf ConfereLinhas(const fs::path& path) {
  ArquivoPaf a = LeArquivo(path);
  EXPECT_FALSE(a.linhas.empty());
  EXPECT_TRUE(a.crlf);
  int anterior = 0;
  for (const Linha& l : a.linhas) {
    const int pos = Posicao(l.tipo);
    EXPECT_LT(pos, static_cast<int>(EtapasPafNfce().size())) << "not a register of this file: " << l.texto;
    EXPECT_GE(pos, anterior) << l.tipo;
    anterior = std::max(anterior, pos);
    EXPECT_EQ(static_cast<int>(l.texto.size()), Tamanho(l.tipo)) << l.texto;
  }
  EXPECT_EQ(a.conta("U1"), 1);
  if (!a.linhas.empty()) {
    EXPECT_EQ(a.linhas.front().tipo, "U1");
  }
  return a;
}

void ConfereAssinatura(const fs::path& path, const fs::path& chavePublica) {
  const sign::Verification v = sign::VerifyFile(path, sign::PublicKey::FromPemFile(chavePublica));
  EXPECT_TRUE(v.valid) << v.reason;
}

int Linhas(kal::ServerResult<ds::Dataset> pacote) { return std::get<ds::Dataset>(pacote).RecordCount(); }

class PafNfceTest : public PafEcfTest {
 protected:
  // The operator's way: the registers button, the dates, total stock.
  void geraPeloMenu(const std::string& ini, const std::string& fin) {
    ASSERT_TRUE(form->Click("sbtRegpadecf"));
    form->SetText("edtdata1", ini);
    form->SetText("edtdata2", fin);
    ASSERT_TRUE(form->Click("blbPAFECF"));
    ASSERT_EQ(form->ntbMenuFiscal.page, "ESTOQUE");
    ASSERT_TRUE(form->Click("sbtEstoqueTot"));
    tiraAvisoDoProdutoAusente();
  }
  // The demo's product file names one product the store lacks (1999): P2
  // warns of it first, before the outcome's messages.
  void tiraAvisoDoProdutoAusente() {
    ASSERT_FALSE(sink.messages.empty());
    EXPECT_EQ(sink.messages[0].kind, kal::TTipoMsg::Aviso);
    EXPECT_NE(sink.messages[0].text.find("1999"), std::string::npos) << sink.messages[0].text;
    sink.messages.erase(sink.messages.begin());
  }
};

}  // namespace

TEST_F(PafNfceTest, TheFormsWayWritesTheSignedNfceFile) {
  criaEstacao(5, false, true);
  ASSERT_TRUE(form->station.SISTEMATVLNFCE);
  ASSERT_TRUE(form->Click("sbtRegpadecf"));
  EXPECT_EQ(form->lblTipoPaf.caption, "Registros do PAF-NFC-e");
  form->SetText("edtdata1", "01/03/2024");
  form->SetText("edtdata2", "05/03/2024");
  ASSERT_TRUE(form->Click("blbPAFECF"));
  ASSERT_TRUE(form->Click("sbtEstoqueTot"));
  tiraAvisoDoProdutoAusente();

  const fs::path arquivo = form->arquivoPafNfce;
  ASSERT_EQ(arquivo, dir / "Dados" / "MenuFiscal" / "RegistroPAFNFCE02042024.txt")
      << ::testing::PrintToString(textos());
  EXPECT_TRUE(form->pafNfceAssinado);
  EXPECT_TRUE(form->arquivoPafEcf.empty());
  const ArquivoPaf a = ConfereLinhas(arquivo);
  ConfereAssinatura(arquivo, dir / "ead_public.pem");

  // Each document and item of the interval, the stock and the open tables.
  EXPECT_EQ(a.conta("J1"), Linhas(srv::GetNFCeJ1("0001", "01/03/2024", "05/03/2024")));
  EXPECT_EQ(a.conta("J2"), Linhas(srv::GetNFCeJ2("0001", "01/03/2024", "05/03/2024")));
  EXPECT_GT(a.conta("J1"), 10);
  EXPECT_GT(a.conta("J2"), 0);
  EXPECT_GT(a.conta("P2"), 0);
  EXPECT_GT(a.conta("E2"), 0);
  EXPECT_GT(a.conta("S3"), 0);
  bool comprador = false, semComprador = false;
  std::set<char> situacoes;  // of the J2 items
  for (const Linha& l : a.linhas) {
    if (l.tipo == "J2") situacoes.insert(l.texto[189]);
    if (l.tipo == "J1") {
      (l.texto.substr(138) == "00000000000000" ? semComprador : comprador) = true;
      EXPECT_EQ(l.texto.substr(2, 14), "12345678000195") << l.texto;
    }
    if (l.tipo == "E2") {
      EXPECT_EQ(l.texto.substr(111, 8), "20240402") << l.texto;
    }
  }
  EXPECT_TRUE(comprador);
  EXPECT_TRUE(semComprador);
  EXPECT_TRUE(situacoes.count('T') && situacoes.size() > 1) << ::testing::PrintToString(situacoes);

  ASSERT_EQ(textos(), (std::vector<std::string>{msg("Diretorio_RegistrosPAFECF") + " " + arquivo.string()}));
  EXPECT_EQ(sink.messages[0].kind, kal::TTipoMsg::Informacao);
  const auto ativa = dialogs->ChamadasDe("AtivaProcesso");
  ASSERT_EQ(ativa.size(), 1u);
  EXPECT_EQ(ativa[0].argumentos[1], "Aguarde! Gerando o arquivo.");
  EXPECT_FALSE(dialogs->processoAtivo);
  EXPECT_EQ(dialogs->ChamadasDe("UpdBarraProgresso").size(), EtapasPafNfce().size());
  EXPECT_TRUE(form->edtdata1.text.empty());
  EXPECT_TRUE(form->cdsProdutoEstoque.IsEmpty());
  EXPECT_TRUE(form->sbtRegpadecf.enabled);

  // Generating again on the same day replaces the file.
  sink.messages.clear();
  geraPeloMenu("04/03/2024", "05/03/2024");
  EXPECT_EQ(form->arquivoPafNfce, arquivo);
  const ArquivoPaf b = ConfereLinhas(arquivo);
  EXPECT_LT(b.conta("J1"), a.conta("J1"));
  ConfereAssinatura(arquivo, dir / "ead_public.pem");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "Dados" / "MenuFiscal"), fs::directory_iterator()), 1);
}

// Days without NFC-e documents: no J1 or J2, the rest written and signed.
TEST_F(PafNfceTest, AnIntervalWithoutDocuments) {
  criaEstacao(5, false, true);
  // The file is signed once, after the waiting window has closed.
  std::vector<bool> janelaAberta;
  form->assinaPafNfce = [&](const fs::path& arquivo) {
    janelaAberta.push_back(dialogs->processoAtivo);
    return cli::registers::AssinaRotaB(arquivo);
  };
  geraPeloMenu("10/04/2024", "11/04/2024");
  EXPECT_EQ(janelaAberta, std::vector<bool>{false});
  ASSERT_FALSE(form->arquivoPafNfce.empty()) << ::testing::PrintToString(textos());
  const ArquivoPaf a = ConfereLinhas(form->arquivoPafNfce);
  EXPECT_EQ(a.conta("J1"), 0);
  EXPECT_EQ(a.conta("J2"), 0);
  EXPECT_EQ(a.conta("U1"), 1);
  EXPECT_GT(a.conta("P2"), 0);
  EXPECT_GT(a.conta("E2"), 0);
  ConfereAssinatura(form->arquivoPafNfce, dir / "ead_public.pem");
}

// Without its signing library the station still gets its file, told that
// it is unsigned; a library that fails says why.
TEST_F(PafNfceTest, AStationWithoutItsSigningLibrary) {
  criaEstacao(3, false, true);
  kal::settings().set("EadLibrary", (dir / "nenhuma" / "libsign_bema.so").string());
  geraPeloMenu("01/03/2024", "03/03/2024");
  const fs::path arquivo = form->arquivoPafNfce;
  ASSERT_TRUE(fs::exists(arquivo)) << ::testing::PrintToString(textos());
  EXPECT_FALSE(form->pafNfceAssinado);
  const ArquivoPaf a = ConfereLinhas(arquivo);
  EXPECT_EQ(a.ead, "") << "the file ends with its last register line, without an EAD record";
  ASSERT_EQ(sink.messages.size(), 2u) << ::testing::PrintToString(textos());
  EXPECT_EQ(sink.messages[0].text, msg("Diretorio_RegistrosPAFECF") + " " + arquivo.string());
  EXPECT_EQ(sink.messages[1].kind, kal::TTipoMsg::Erro);
  EXPECT_NE(sink.messages[1].text.find("sem a assinatura digital"), std::string::npos) << sink.messages[1].text;

  // The library is there but the key settings are not.
  kal::settings().set("EadLibrary", "");
  kal::settings().set("EadKeyFile", "");
  sink.messages.clear();
  geraPeloMenu("01/03/2024", "03/03/2024");
  EXPECT_FALSE(form->pafNfceAssinado);
  EXPECT_TRUE(fs::exists(form->arquivoPafNfce));
  ASSERT_EQ(sink.messages.size(), 2u) << ::testing::PrintToString(textos());
  EXPECT_NE(sink.messages[1].text.find("EAD"), std::string::npos) << sink.messages[1].text;
}

// A failed save ends the generation: one error, the waiting window closed,
// the menu enabled again, nothing written.
TEST_F(PafNfceTest, AFailedGenerationWritesNothing) {
  criaEstacao(3, false, true);
  fs::remove_all(dir / "Dados" / "MenuFiscal");
  geraPeloMenu("01/03/2024", "03/03/2024");
  EXPECT_TRUE(form->arquivoPafNfce.empty());
  ASSERT_EQ(sink.messages.size(), 1u) << ::testing::PrintToString(textos());
  EXPECT_EQ(sink.messages[0].kind, kal::TTipoMsg::Erro);
  EXPECT_NE(sink.messages[0].text.find("MenuFiscal"), std::string::npos) << sink.messages[0].text;
  EXPECT_FALSE(dialogs->processoAtivo);
  EXPECT_TRUE(form->sbtRegpadecf.enabled);
  EXPECT_FALSE(fs::exists(dir / "Dados" / "MenuFiscal"));
}

TEST_F(PafNfceTest, TheIdentificationPanelShowsTheStationsValues) {
  criaEstacao(3, false, true);
  ASSERT_TRUE(form->blbPafNfce.visible);
  ASSERT_TRUE(form->Click("blbPafNfce"));
  EXPECT_TRUE(form->pnlPafNfceIdent.visible);
  EXPECT_EQ(form->pnlPafNfceIdent.geometry.top, 48);
  EXPECT_EQ(form->pnlPafNfceIdent.geometry.left, 38);
  EXPECT_EQ(form->pnlPafNfceIdent.geometry.height, 271);
  EXPECT_FALSE(form->sbtRegpadecf.enabled);

  const cli::station::StationFile f = cli::station::LoadDadosTavolo(dir);
  ASSERT_TRUE(f.Exists());
  const std::pair<const cli::form::Label*, std::string> esperados[] = {
      {&form->lblCnpjNfce, "CNPJ: " + f.Deciphered("NRCNPJZELMORA")},
      {&form->lblRazSocNfce, "Razão Social: " + f.Deciphered("DSRAZAOSOCIZEL")},
      {&form->lblEndNfce, "Endereço: " + f.Deciphered("DSENDEZELMORA")},
      {&form->lblTelNfce, "Telefone: " + f.Deciphered("DSTELEFONEZEL")},
      {&form->lblContNfce, "Contato: " + f.Deciphered("NMRESPONSIST")},
      {&form->lblAppNfce, "Nome Comercial: " + f.Deciphered("DSNOMECOMERCIAL")},
      {&form->lblVerNfce, "Versão: " + f.Deciphered("DSVERSAOTAVOLO")},
  };
  for (const auto& [label, texto] : esperados) {
    EXPECT_EQ(label->caption, texto);
    EXPECT_GT(label->caption.size(), texto.find(": ") + 2) << label->name << " shows no value";
  }

  ASSERT_TRUE(form->Click("btnSairIdentPafNfce"));
  EXPECT_FALSE(form->pnlPafNfceIdent.visible);
  EXPECT_TRUE(form->sbtRegpadecf.enabled);
}

// The partial stock in NFC-e mode: one E2 line per pick, in the NFC-e width.
TEST_F(PafNfceTest, PartialStockWritesThePicks) {
  criaEstacao(3, false, true);
  ASSERT_TRUE(form->Click("sbtRegpadecf"));
  form->SetText("edtdata1", "01/03/2024");
  form->SetText("edtdata2", "03/03/2024");
  ASSERT_TRUE(form->Click("blbPAFECF"));
  ASSERT_TRUE(form->Click("sbtEstoqueParc"));
  dialogs->RespondePesquisa("CDPRODUTO", ds::Value("2001"));
  form->FormKeyDown(cli::form::Key::F6);
  dialogs->RespondePesquisa("CDPRODUTO", ds::Value("1001"));
  form->FormKeyDown(cli::form::Key::F6);
  form->FormKeyDown(cli::form::Key::F8);
  ASSERT_FALSE(form->arquivoPafNfce.empty()) << ::testing::PrintToString(textos());
  const ArquivoPaf a = ConfereLinhas(form->arquivoPafNfce);
  ASSERT_EQ(a.conta("E2"), 2);
  std::vector<std::string> codigos;
  for (const Linha& l : a.linhas)
    if (l.tipo == "E2") codigos.push_back(kal::Trim(l.texto.substr(16, 14)));
  EXPECT_EQ(codigos, (std::vector<std::string>{"7891000001011", "0101001"}));  // barcode, else tree code
  ConfereAssinatura(form->arquivoPafNfce, dir / "ead_public.pem");
  EXPECT_EQ(form->cdsProdutoAux.RecordCount(), 2);  // the picks stay for another file
}
