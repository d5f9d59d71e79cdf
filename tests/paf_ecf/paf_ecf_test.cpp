// The "Registros do PAF-ECF" file end to end on a demo station: the file's
// name, every line's length and order, the P2/E2 rule, the signature, the
// operator's way through the form with total and partial stock, the
// guarded save, and the product table of P2.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "Cli_kal00700/messages/catalogue.h"
#include "Cli_kal00700/registers/gera_paf_ecf.h"
#include "Cli_kal00700/registers/registro_r.h"
#include "Cli_kal00700/station/station.h"
#include "Srv_kal00700/services.h"
#include "kal/cripto.h"
#include "kal/files.h"
#include "kal/rtl.h"
#include "kal/text.h"
#include "paf_ecf_fixture.h"
#include "sign/ead.h"

using cli::registers::EtapasPafEcf;
using cli::registers::NomeArquivoPafEcf;

namespace {

std::string msg(const char* key) { return cli::msgPadrao().Msg(key); }

// Characters of each register's line in the PAF-ECF file.
int Tamanho(const std::string& tipo) {
  static const std::map<std::string, int> t = {{"U1", 94}, {"A2", 48},  {"P2", 120}, {"E2", 111},
                                               {"E3", 84}, {"H2", 144}, {"S2", 85},  {"S3", 177}};
  if (auto it = t.find(tipo); it != t.end()) return it->second;
  return cli::registers::TamanhoRegistro(tipo, cli::registers::Leiaute::L0206);
}

int Posicao(const std::string& tipo) {
  const auto& e = EtapasPafEcf();
  return static_cast<int>(std::find(e.begin(), e.end(), tipo) - e.begin());
}

// Every line has its register's length, the registers come in the file's
// order, each line ends in CR LF, and the EAD record verifies.
void ConfereArquivo(const fs::path& path, const fs::path& chavePublica) {
  const ArquivoPaf a = LeArquivo(path);
  ASSERT_FALSE(a.linhas.empty());
  EXPECT_TRUE(a.crlf);
  int anterior = 0;
  for (const Linha& l : a.linhas) {
    const int pos = Posicao(l.tipo);
    ASSERT_LT(pos, static_cast<int>(EtapasPafEcf().size())) << "unknown register: " << l.texto;
    EXPECT_GE(pos, anterior) << l.tipo << " after " << EtapasPafEcf()[static_cast<std::size_t>(anterior)];
    anterior = pos;
    EXPECT_EQ(static_cast<int>(l.texto.size()), Tamanho(l.tipo)) << l.texto;
  }
  EXPECT_EQ(a.conta("U1"), 1);
  EXPECT_EQ(a.conta("E3"), 1);
  EXPECT_EQ(a.linhas.front().tipo, "U1");
  EXPECT_EQ(a.ead.substr(0, 3), "EAD");
  const sign::Verification v = sign::VerifyFile(path, sign::PublicKey::FromPemFile(chavePublica));
  EXPECT_TRUE(v.valid) << v.reason;
}

std::string Campo(const std::string& linha, int pos, int largura) {
  return linha.substr(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(largura));
}

}  // namespace

TEST(NomeArquivoPafEcf, NationalCodeSerialPartAndStartDate) {
  struct Caso {
    const char* serie;
    const char* nome;
  } casos[] = {
      {"BE091234567890123456", "0102033456789012345601032024.txt"},  // the last 14 of 20
      {"ABC123456", "01020300000ABC12345601032024.txt"},             // zero-filled to 14
      {"12345678901234", "0102031234567890123401032024.txt"},        // exactly 14
      {"", "0102030000000000000001032024.txt"},                      // no TAVOLO.CDS
  };
  for (const auto& c : casos)
    EXPECT_EQ(NomeArquivoPafEcf("010203", c.serie, kal::EncodeDate(2024, 3, 1)), c.nome) << c.serie;
}

// The host's call for two days with two reductions Z of the station's
// printer: no P2 and no E2, one R01 (the station's printer), every line in
// its place, signed.
TEST_F(PafEcfTest, AutomaticModeWithTwoReductionsLeavesOutP2AndE2) {
  criaEstacao();
  std::string dia, fim;
  for (int d = 1; d < 5 && dia.empty(); ++d) {
    const std::string t = kal::FormatDateTime("dd/mm/yyyy", kal::EncodeDate(2024, 3, d));
    const std::string u = kal::FormatDateTime("dd/mm/yyyy", kal::EncodeDate(2024, 3, d + 1));
    if (reducoes(t, u) == 2) dia = t, fim = u;
  }
  ASSERT_FALSE(dia.empty()) << "the demo month has no two days with two reductions Z";

  form->Gera_PAF_ECF(dia, fim, "A", "");
  ASSERT_FALSE(form->arquivoPafEcf.empty()) << ::testing::PrintToString(textos());
  std::string codigo;
  printer->Codigo_Nacional_ECF(form->station.IDTIPOIMPFIS, "", codigo);
  const std::string serie = cli::station::StationSerial(dir);
  EXPECT_EQ(form->arquivoPafEcf,
            dir / "Dados" / "MenuFiscal" / NomeArquivoPafEcf(codigo, serie, *kal::TryStrToDate(dia)));
  ConfereArquivo(form->arquivoPafEcf, dir / "ead_public.pem");
  const ArquivoPaf a = LeArquivo(form->arquivoPafEcf);
  EXPECT_EQ(a.conta("P2"), 0);
  EXPECT_EQ(a.conta("E2"), 0);
  EXPECT_EQ(a.conta("R01"), 1);
  EXPECT_EQ(Campo(a.linhas[static_cast<std::size_t>(a.linhas.size() - 1)].texto, 1, 3), "R07");
  // Nothing is shown in the automatic mode when all goes well.
  EXPECT_TRUE(sink.messages.empty()) << ::testing::PrintToString(textos());
  EXPECT_TRUE(dialogs->ChamadasDe("AtivaProcesso").empty());

  // A day without any movement still has its U1 and its E3.
  form->Gera_PAF_ECF("01/01/2024", "01/01/2024", "A", "");
  ASSERT_FALSE(form->arquivoPafEcf.empty()) << ::testing::PrintToString(textos());
  ConfereArquivo(form->arquivoPafEcf, dir / "ead_public.pem");
  const ArquivoPaf vazio = LeArquivo(form->arquivoPafEcf);
  for (const char* r : {"A2", "H2", "S2", "S3", "R02", "R03", "R04", "R05", "R06", "R07"})
    EXPECT_EQ(vazio.conta(r), 0) << r;
}

// The same day from the form writes P2 and E2; an automatic call for an
// interval of at most one reduction writes them too.
TEST_F(PafEcfTest, P2AndE2FromTheFormAndForAnIntervalOfOneReduction) {
  criaEstacao(7);
  std::string dois, umOuNenhum;
  std::string doisFim;
  for (int d = 1; d < 7; ++d) {
    const std::string t = kal::FormatDateTime("dd/mm/yyyy", kal::EncodeDate(2024, 3, d));
    const std::string u = kal::FormatDateTime("dd/mm/yyyy", kal::EncodeDate(2024, 3, d + 1));
    if (reducoes(t, u) == 2 && dois.empty()) dois = t, doisFim = u;
    if (reducoes(t, t) <= 1 && umOuNenhum.empty()) umOuNenhum = t;
  }
  ASSERT_FALSE(dois.empty());
  ASSERT_FALSE(umOuNenhum.empty()) << "the demo week has no day with at most one reduction Z";
  // P2 lists the station's products that the store holds; the demo's
  // product file also names one the store lacks (1999).
  const auto produtos = cli::station::StationFile::Load(cli::station::ProdutosPath(dir)).Data().RecordCount() - 1;
  const auto estoque = srv::getProdutoBanco(form->station.CDFILIAL, "", "").RecordCount();

  form->Gera_PAF_ECF(umOuNenhum, umOuNenhum, "A", "");
  ASSERT_FALSE(form->arquivoPafEcf.empty()) << ::testing::PrintToString(textos());
  ConfereArquivo(form->arquivoPafEcf, dir / "ead_public.pem");
  const ArquivoPaf automatico = LeArquivo(form->arquivoPafEcf);
  EXPECT_EQ(automatico.conta("P2"), produtos);
  EXPECT_EQ(automatico.conta("E2"), estoque);

  ASSERT_TRUE(form->Click("sbtRegpadecf"));
  form->SetText("edtdata1", dois);
  form->SetText("edtdata2", doisFim);
  ASSERT_TRUE(form->Click("blbPAFECF"));
  ASSERT_TRUE(form->Click("sbtEstoqueTot"));
  ASSERT_FALSE(form->arquivoPafEcf.empty()) << ::testing::PrintToString(textos());
  ConfereArquivo(form->arquivoPafEcf, dir / "ead_public.pem");
  const ArquivoPaf doForm = LeArquivo(form->arquivoPafEcf);
  EXPECT_EQ(doForm.conta("P2"), produtos);
  EXPECT_EQ(doForm.conta("E2"), estoque);
}

// The operator's way: the registers button saves ESTOQUE.CDS, the dates are
// asked for, total stock writes the file under the waiting window, and the
// form returns to the registers page with empty dates.
TEST_F(PafEcfTest, TheFormsWayWithTotalStock) {
  criaEstacao();
  ASSERT_TRUE(form->Click("sbtRegpadecf"));
  EXPECT_EQ(form->ntbMenuFiscal.page, "REGISTROS PAF - ECF");
  EXPECT_EQ(form->ntbMenuFiscal.geometry.height, 177);
  EXPECT_EQ(form->lblTipoPaf.caption, "Registros do PAF - ECF");
  EXPECT_FALSE(form->sbtRegpadecf.enabled);
  // The stock list is saved with the quantities of the stock rows.
  const auto salvo = cli::station::LoadEstoqueCds(dir);
  ASSERT_TRUE(salvo.has_value());
  ds::Dataset estoque = *salvo;
  ASSERT_TRUE(estoque.Locate("CDPRODUTO", ds::Value("2001")));
  double qt = 0;
  kal::TDateTime dt;
  ASSERT_TRUE(std::holds_alternative<srv::Empty>(srv::getEstoqueProduto("0001", "2001", "", "", "", qt, dt)));
  EXPECT_EQ(estoque.FieldByName("QTESTOQDIA").AsFloat(), qt);
  EXPECT_NE(qt, 0.0);

  // Each date is asked for in its turn.
  ASSERT_TRUE(form->Click("blbPAFECF"));
  form->SetText("edtdata1", "01/03/2024");
  ASSERT_TRUE(form->Click("blbPAFECF"));
  ASSERT_EQ(textos(), (std::vector<std::string>{msg("ERRO_PAF_ECF_INI"), msg("ERRO_PAF_ECF_FIM")}));
  EXPECT_EQ(sink.messages[0].kind, kal::TTipoMsg::Aviso);
  EXPECT_EQ(form->ntbMenuFiscal.page, "REGISTROS PAF - ECF");
  sink.messages.clear();

  form->SetText("edtdata2", "05/03/2024");
  ASSERT_TRUE(form->Click("blbPAFECF"));
  EXPECT_EQ(form->ntbMenuFiscal.page, "ESTOQUE");
  EXPECT_EQ(form->ntbMenuFiscal.geometry.height, 90);
  ASSERT_TRUE(form->Click("sbtEstoqueTot"));

  const fs::path arquivo = form->arquivoPafEcf;
  ASSERT_FALSE(arquivo.empty()) << ::testing::PrintToString(textos());
  EXPECT_EQ(arquivo.filename().string().substr(20), "01032024.txt");
  ConfereArquivo(arquivo, dir / "ead_public.pem");
  // The product of the station's file that the store lacks is named, then
  // the file is announced.
  ASSERT_EQ(textos().size(), 2u) << ::testing::PrintToString(textos());
  EXPECT_EQ(sink.messages[0].kind, kal::TTipoMsg::Aviso);
  EXPECT_NE(sink.messages[0].text.find("1999"), std::string::npos) << sink.messages[0].text;
  EXPECT_EQ(textos()[1], msg("Diretorio_RegistrosPAFECF") + " " + arquivo.string());
  EXPECT_EQ(sink.messages[1].kind, kal::TTipoMsg::Informacao);

  const auto ativa = dialogs->ChamadasDe("AtivaProcesso");
  ASSERT_EQ(ativa.size(), 1u);
  EXPECT_EQ(ativa[0].argumentos[1], "Aguarde a geração do arquivo PAF - ECF");
  EXPECT_FALSE(dialogs->processoAtivo);
  EXPECT_EQ(dialogs->ChamadasDe("UpdBarraProgresso").size(), EtapasPafEcf().size());
  EXPECT_EQ(form->lblOperacao.caption, msg("WAIT_PAFECF"));

  EXPECT_TRUE(form->edtdata1.text.empty());
  EXPECT_TRUE(form->edtdata2.text.empty());
  EXPECT_EQ(form->ntbMenuFiscal.page, "REGISTROS PAF - ECF");
  EXPECT_EQ(form->ntbMenuFiscal.geometry.height, 177);
  EXPECT_TRUE(form->cdsProdutoEstoque.IsEmpty());
  // The stock button enables the menu again when it ends.
  EXPECT_TRUE(form->sbtRegpadecf.enabled);
}

// The partial stock: picks accumulate (the same product twice is listed
// twice), a product with a barcode is listed under it, the picks survive
// the file and the page, F7 clears them.
TEST_F(PafEcfTest, PartialStockPicker) {
  criaEstacao();
  ASSERT_TRUE(form->Click("sbtRegpadecf"));
  form->SetText("edtdata1", "01/03/2024");
  form->SetText("edtdata2", "05/03/2024");
  ASSERT_TRUE(form->Click("blbPAFECF"));
  ASSERT_TRUE(form->Click("sbtEstoqueParc"));
  EXPECT_EQ(form->ntbMenuFiscal.page, "ESTOQUEPARC");
  EXPECT_EQ(form->ntbMenuFiscal.geometry.height, 271);

  form->FormKeyDown(cli::form::Key::F8);
  ASSERT_EQ(textos(), (std::vector<std::string>{msg("Escolhe_Produto")}));
  EXPECT_TRUE(form->arquivoPafEcf.empty());
  sink.messages.clear();

  dialogs->RespondePesquisa("CDPRODUTO", ds::Value("2001"));
  form->FormKeyDown(cli::form::Key::F6);
  dialogs->RespondePesquisa("CDPRODUTO", ds::Value("1001"));
  form->FormKeyDown(cli::form::Key::F6);
  dialogs->CancelaPesquisa();
  form->FormKeyDown(cli::form::Key::F6);
  dialogs->RespondePesquisa("CDPRODUTO", ds::Value("2001"));
  form->FormKeyDown(cli::form::Key::F6);
  EXPECT_EQ(dialogs->RespostasPendentes(), 0u);

  // The search shows code, name, barcode, CEST and NCM; the date is cut to its day.
  ds::Dataset& pesq = form->cdsProdPesq;
  std::vector<std::string> visiveis;
  for (int i = 0; i < pesq.FieldCount(); ++i)
    if (pesq.Fields(i).Visible()) visiveis.push_back(pesq.Fields(i).DisplayLabel());
  EXPECT_EQ(visiveis, (std::vector<std::string>{"Código", "Nome do Produto", "Código de Barras", "CEST", "NCM"}));
  pesq.First();
  EXPECT_EQ(pesq.FieldByName("DTPOSIESTQ").AsString().size(), 10u);

  ds::Dataset& picks = form->cdsProdutoAux;
  std::vector<std::string> codigos;
  for (picks.First(); !picks.Eof(); picks.Next()) codigos.push_back(picks.FieldByName("CDPRODUTO").AsString());
  EXPECT_EQ(codigos, (std::vector<std::string>{"7891000001011", "1001", "7891000001011"}));

  // Closed and opened again, the page shows the same picks.
  ASSERT_TRUE(form->Click("BlendedBitBtn6"));
  ASSERT_TRUE(form->Click("sbtRegpadecf"));
  form->SetText("edtdata1", "01/03/2024");
  form->SetText("edtdata2", "05/03/2024");
  ASSERT_TRUE(form->Click("blbPAFECF"));
  ASSERT_TRUE(form->Click("sbtEstoqueParc"));
  EXPECT_EQ(picks.RecordCount(), 3);

  sink.messages.clear();
  form->FormKeyDown(cli::form::Key::F8);
  ASSERT_FALSE(form->arquivoPafEcf.empty()) << ::testing::PrintToString(textos());
  ConfereArquivo(form->arquivoPafEcf, dir / "ead_public.pem");
  const ArquivoPaf a = LeArquivo(form->arquivoPafEcf);
  std::vector<std::string> e2;
  for (const auto& l : a.linhas)
    if (l.tipo == "E2") e2.push_back(kal::Trim(Campo(l.texto, 17, 14)) + " " + Campo(l.texto, 102, 1));
  // 2001 has a negative stock; 1001 has no barcode and is written by its tree code.
  ds::Dataset estoque = *cli::station::LoadEstoqueCds(dir);
  ASSERT_TRUE(estoque.Locate("CDPRODUTO", ds::Value("1001")));
  const std::string arvore = estoque.FieldByName("CDARVPROD").AsString();
  // 2001 was picked twice: one line per product.
  EXPECT_EQ(e2, (std::vector<std::string>{"7891000001011 -", arvore + " +"}));

  // The file leaves the form on the registers page; the picks are still there.
  EXPECT_EQ(form->ntbMenuFiscal.page, "REGISTROS PAF - ECF");
  form->SetText("edtdata1", "01/03/2024");
  form->SetText("edtdata2", "05/03/2024");
  ASSERT_TRUE(form->Click("blbPAFECF"));
  ASSERT_TRUE(form->Click("sbtEstoqueParc"));
  EXPECT_EQ(picks.RecordCount(), 3);
  form->FormKeyDown(cli::form::Key::F7);
  EXPECT_TRUE(picks.IsEmpty());

  // Without ESTOQUE.CDS the search does nothing.
  fs::remove(cli::station::EstoquePath(dir));
  const auto pesquisas = dialogs->ChamadasDe("Pesquisa").size();
  form->FormKeyDown(cli::form::Key::F6);
  EXPECT_EQ(dialogs->ChamadasDe("Pesquisa").size(), pesquisas);
  EXPECT_TRUE(picks.IsEmpty());
}

// A file that cannot be written is shown, neither signed nor announced; a
// generation that fails is shown once by the stock button, and the waiting
// window and the buttons come back.
TEST_F(PafEcfTest, FailedSaveAndFailedGeneration) {
  criaEstacao();
  ASSERT_TRUE(form->Click("sbtRegpadecf"));
  form->SetText("edtdata1", "01/03/2024");
  form->SetText("edtdata2", "05/03/2024");
  ASSERT_TRUE(form->Click("blbPAFECF"));
  fs::remove_all(dir / "Dados" / "MenuFiscal");
  ASSERT_TRUE(form->Click("sbtEstoqueTot"));
  EXPECT_TRUE(form->arquivoPafEcf.empty());
  // The warning of P2 (a product the store lacks), then the failed save.
  ASSERT_EQ(sink.messages.size(), 2u) << ::testing::PrintToString(textos());
  EXPECT_EQ(sink.messages[1].kind, kal::TTipoMsg::Erro);
  EXPECT_NE(sink.messages[1].text.find("MenuFiscal"), std::string::npos) << sink.messages[1].text;
  EXPECT_FALSE(dialogs->processoAtivo);
  EXPECT_EQ(form->ntbMenuFiscal.page, "REGISTROS PAF - ECF");
  EXPECT_TRUE(form->edtdata1.text.empty());

  fs::create_directories(dir / "Dados" / "MenuFiscal");
  sink.messages.clear();
  form->SetText("edtdata1", "31/02/2024");
  form->SetText("edtdata2", "05/03/2024");
  ASSERT_TRUE(form->Click("blbPAFECF"));
  ASSERT_TRUE(form->Click("sbtEstoqueTot"));
  ASSERT_EQ(sink.messages.size(), 1u) << ::testing::PrintToString(textos());
  EXPECT_NE(sink.messages[0].text.find("31/02/2024"), std::string::npos) << sink.messages[0].text;
  EXPECT_FALSE(dialogs->processoAtivo);
  EXPECT_TRUE(form->sbtRegpadecf.enabled);
  EXPECT_TRUE(fs::is_empty(dir / "Dados" / "MenuFiscal"));
}

// The product table of P2 from PRODUTOS.CDS and the store.
TEST_F(PafEcfTest, ProductTable) {
  criaEstacao();
  form->CarregaProdutos();
  ds::Dataset& k = form->cdsProdutosKal;
  const ds::Dataset local = cli::station::StationFile::Load(cli::station::ProdutosPath(dir)).Data();
  ASSERT_EQ(k.RecordCount(), local.RecordCount());
  EXPECT_TRUE(sink.messages.empty()) << ::testing::PrintToString(textos());

  // The price service is asked at the station's time, four digits.
  ASSERT_EQ(horasPreco.size(), static_cast<std::size_t>(local.RecordCount()));
  for (const auto& h : horasPreco) EXPECT_EQ(h, "0907");

  std::string anterior;
  bool comPontos = false;
  for (k.First(); !k.Eof(); k.Next()) {
    const std::string codigo = k.FieldByName("CDPRODUTO").AsString();
    EXPECT_EQ(k.FieldByName("DTPOSIESTQ").AsDateTime().value, kal::EncodeDate(2024, 4, 2).value) << codigo;
    EXPECT_EQ(k.FieldByName("VRPRECITEM").AsFloat(), 12.5);
    EXPECT_EQ(k.FieldByName("VRACRESCIMO").AsFloat(), 0.5);
    EXPECT_EQ(k.FieldByName("VRDESCONTO").AsFloat(), 0.25);
    EXPECT_EQ(k.FieldByName("VRPRECITEMCL").AsFloat(), 0.0);
    EXPECT_EQ(kal::Uncripto(k.FieldByName("CDPRODUTOCR").AsString(), kal::CriptoKey()), codigo);
    EXPECT_EQ(kal::Uncripto(k.FieldByName("VRPRECITEMCR").AsString(), kal::CriptoKey()), "12,5");
    for (const char* f : {"CDCEST", "CDCLASFISC"})
      EXPECT_EQ(k.FieldByName(f).AsString().find('.'), std::string::npos) << codigo << " " << f;
    if (codigo == "2001") {
      // Stored as 03.007.00 in the store: the digits in order.
      EXPECT_EQ(k.FieldByName("CDCEST").AsString(), "0300700");
      comPontos = true;
    }
    if (codigo == "1999") {
      // Listed by the station, gone from the store: its own code, nothing
      // of the product before it.
      EXPECT_FALSE(anterior.empty());
      for (const char* f : {"NMPRODUTO", "CDARVPROD", "CDCEST", "CDCLASFISC", "CDIMPOSTO", "IDTPIMPOSFIS"})
        EXPECT_EQ(k.FieldByName(f).AsString(), "") << f;
      EXPECT_EQ(k.FieldByName("VRPEALIMPFIS").AsFloat(), 0.0);
    }
    anterior = k.FieldByName("NMPRODUTO").AsString();
  }
  EXPECT_TRUE(comPontos);
  ASSERT_TRUE(k.Locate("CDPRODUTO", ds::Value("1999")));

  // A price service that fails: the prices are 0 and the failure is shown
  // once for the whole table.
  dialogs->SetFontePreco([](const dor00002::ConsultaPreco&) -> kal::ServerResult<std::optional<dor00002::LinhaPreco>> {
    return kal::ErrorText{"price table unavailable"};
  });
  form->CarregaProdutos();
  ASSERT_EQ(textos(), (std::vector<std::string>{"price table unavailable"}));
  for (k.First(); !k.Eof(); k.Next()) EXPECT_EQ(k.FieldByName("VRPRECITEM").AsFloat(), 0.0);

  // Without PRODUTOS.CDS nothing happens: the table keeps its rows.
  sink.messages.clear();
  fs::remove(cli::station::ProdutosPath(dir));
  form->CarregaProdutos();
  EXPECT_EQ(k.RecordCount(), local.RecordCount());
  EXPECT_TRUE(sink.messages.empty());
}

// The checks answered from one fetch per table and column give the file
// the one-query-per-check form gives, on a store with altered records.
TEST_F(PafEcfTest, PrefetchedChecksGiveTheSameFile) {
  criaEstacao(5, true);
  cli::registers::AlteracaoPorConsulta porConsulta;
  form->alteracaoPaf = &porConsulta;
  form->Gera_PAF_ECF("01/03/2024", "05/03/2024", "A", "");
  ASSERT_FALSE(form->arquivoPafEcf.empty()) << ::testing::PrintToString(textos());
  const std::string umaPorCheck = kal::ReadFileBytes(form->arquivoPafEcf);

  auto daLoja = cli::registers::AlteracaoDaLoja();
  cli::registers::AlteracaoCronometrada contada(*daLoja);
  form->alteracaoPaf = &contada;
  form->Gera_PAF_ECF("01/03/2024", "05/03/2024", "A", "");
  ASSERT_FALSE(form->arquivoPafEcf.empty());
  const std::string prefetch = kal::ReadFileBytes(form->arquivoPafEcf);

  EXPECT_EQ(prefetch, umaPorCheck);
  EXPECT_NE(prefetch.find('?'), std::string::npos) << "the altered store marks no field";
  EXPECT_GT(contada.chamadas(), daLoja->buscas());
  EXPECT_LT(daLoja->buscas(), 60);
}
