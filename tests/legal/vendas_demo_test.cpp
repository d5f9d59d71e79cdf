// The sales-by-CPF/CNPJ page on a demo station (a few days of March 2024,
// today 02/04/2024): the buttons, the refusals and the signed file.
#include <set>

#include "Cli_kal00700/format/format.h"
#include "Cli_kal00700/legal/vendas_cpf_cnpj.h"
#include "Cli_kal00700/messages/catalogue.h"
#include "kal/documento.h"
#include "kal/files.h"
#include "kal/text.h"
#include "sign/ead.h"
#include "sign/keys.h"
#include "tests/paf_ecf/paf_ecf_fixture.h"

namespace {

// Takes the expected text from the catalogue by its key, so the tests hold when a message is
// reworded.
std::string msg(const char* key) { return cli::msgPadrao().Msg(key); }

class VendasCPFCNPJDemo : public PafEcfTest {
 protected:
  // The name has today's date and not the period, so each generation in a test writes to this same
  // path.
  fs::path arquivo() const { return dir / "Dados" / "MenuFiscal" / "VendasCPFCNPJ02042024.txt"; }
  // Goes the way of the user: open the page, type the period, press the button. The default button
  // writes all buyers, the other lets the user choose one. A failed ASSERT leaves only this
  // helper, and the calling test goes on.
  void gera(const std::string& periodo, const char* botao = "blbGerarVendaCPFCNPJT") {
    ASSERT_TRUE(form->Click("blbVendaCPFCNPJ"));
    form->SetText("edtPeriodoVenda", periodo);
    ASSERT_TRUE(form->Click(botao));
  }
  // Every line has its record's length and the EAD record verifies.
  ArquivoPaf confere() {
    ArquivoPaf a = LeArquivo(arquivo());
    EXPECT_TRUE(a.crlf);
    // Length by record type. The EAD record is not among the lines that LeArquivo returns in
    // linhas: its type is not in this table and would fail below.
    const std::map<std::string, std::size_t> tamanhos = {{"Z1", 94}, {"Z2", 94}, {"Z3", 72}, {"Z4", 60}, {"Z9", 36}};
    for (const Linha& l : a.linhas) {
      const auto t = tamanhos.find(l.tipo);
      // The type is tested first, since the end iterator of an unknown one must not be read.
      EXPECT_TRUE(t != tamanhos.end() && l.texto.size() == t->second) << l.texto;
    }
    const sign::Verification v = sign::VerifyFile(arquivo(), sign::PublicKey::FromPemFile(dir / "ead_public.pem"));
    EXPECT_TRUE(v.valid) << v.reason;
    return a;
  }
};

TEST_F(VendasCPFCNPJDemo, EveryBuyerOfTheMonthInOneSignedFile) {
  criaEstacao(31);
  ASSERT_TRUE(form->Click("blbVendaCPFCNPJ"));
  EXPECT_EQ(form->ntbMenuFiscal.page, "VENDACPFCNPJ");
  EXPECT_EQ(form->ntbMenuFiscal.geometry.height, 177);
  EXPECT_FALSE(form->blbVendaCPFCNPJ.enabled);
  form->SetText("edtPeriodoVenda", "03/2024");
  ASSERT_TRUE(form->Click("blbGerarVendaCPFCNPJT"));
  // The only message of a successful run is the key's text followed by the full path.
  EXPECT_EQ(textos(), std::vector<std::string>{msg("Arq_Gerado") + " " + arquivo().string()});
  EXPECT_EQ(form->arquivoGerado, arquivo());

  const ArquivoPaf a = confere();
  // Three header records, at least one buyer and the trailer. The fixed indexes below rely on it.
  ASSERT_GE(a.linhas.size(), 5u);
  EXPECT_EQ(a.linhas[0].tipo, "Z1");
  EXPECT_EQ(a.linhas[1].tipo, "Z2");
  EXPECT_EQ(a.linhas[2].tipo, "Z3");
  EXPECT_EQ(a.linhas.back().tipo, "Z9");
  std::set<std::string> documentos;
  int alfanumericos = 0;
  for (std::size_t i = 3; i + 1 < a.linhas.size(); ++i) {
    const std::string& z4 = a.linhas[i].texto;
    ASSERT_EQ(a.linhas[i].tipo, "Z4");
    const std::string doc = z4.substr(2, 14);
    // Every buyer once, cleaned of punctuation, and each a valid document:
    // a CPF zero-filled, a CNPJ as it is, letters kept.
    EXPECT_TRUE(documentos.insert(doc).second) << doc;
    // Three leading zeros mark a CPF that was filled up to fourteen places. They are taken off
    // because the check digits are verified on the eleven digits.
    const kal::TipoDocumento tipo = kal::TipoDoDocumento(doc.substr(0, 3) == "000" ? doc.substr(3) : doc);
    EXPECT_NE(tipo, kal::TipoDocumento::Invalido) << doc;
    alfanumericos += tipo == kal::TipoDocumento::CNPJAlfanumerico;
    EXPECT_EQ(z4.substr(30), "202403012024033120240402090705") << z4;
  }
  // Makes sure that the demo data has at least one CNPJ with letters; without one, the loop would
  // prove nothing about keeping them.
  EXPECT_GT(alfanumericos, 0);
  // The trailer counts the buyers and carries the developer's CNPJ, as Z2 does.
  const std::string& z9 = a.linhas.back().texto;
  // Only the six digits of the count are compared, so an empty developer will do to build the
  // expected record.
  EXPECT_EQ(z9.substr(30), cli::legal::RegistroZ9({}, static_cast<int>(documentos.size())).substr(30));
  EXPECT_EQ(z9.substr(2, 28), a.linhas[1].texto.substr(2, 28));
  EXPECT_NE(z9.substr(2, 14), a.linhas[0].texto.substr(2, 14));
  // Two blank fields would also be equal to each other and different from Z1, so the CNPJ must be
  // shown to be filled.
  EXPECT_NE(kal::Trim(z9.substr(2, 14)), "");
}

TEST_F(VendasCPFCNPJDemo, RefusedPeriodsWriteNothing) {
  criaEstacao(5);
  const struct {
    const char* periodo;
    const char* chave;
  } casos[] = {
      {"", "Periodo_Vazio"},        {"05/2024", "Data_NPerm"},  // a later month of this year
      {"01/2025", "Data_NPerm"},                                // a later year
      {"00/2024", "DATA_INVALIDA"}, {"1/2024", "DATA_INVALIDA"},
  };
  for (const auto& c : casos) {
    // Both buttons must refuse alike, so each period is tried with each of them. The sink is
    // emptied every time because the test expects exactly one message.
    for (const char* botao : {"blbGerarVendaCPFCNPJT", "blbGerarVendaCPFCNPJ"}) {
      sink.messages.clear();
      gera(c.periodo, botao);
      EXPECT_EQ(textos(), std::vector<std::string>{msg(c.chave)}) << c.periodo << " " << botao;
      ASSERT_FALSE(sink.messages.empty());
      EXPECT_EQ(sink.messages[0].kind, kal::TTipoMsg::Aviso);
      // The page stays open with the typed text.
      EXPECT_EQ(form->ntbMenuFiscal.page, "VENDACPFCNPJ");
      EXPECT_EQ(form->edtPeriodoVenda.text, c.periodo);
    }
  }
  // The buyer list was never opened, so the period is checked before the search.
  EXPECT_TRUE(dialogs->ChamadasDe("Pesquisa").empty());
  EXPECT_FALSE(fs::exists(arquivo()));
  EXPECT_TRUE(fs::is_empty(dir / "Dados" / "MenuFiscal"));
}

TEST_F(VendasCPFCNPJDemo, MonthWithoutBuyersAndDecemberOfLastYear) {
  criaEstacao(5);
  // December has a higher month number than April, and no sales.
  gera("12/2023");
  EXPECT_EQ(textos(), std::vector<std::string>{msg("Arq_Gerado") + " " + arquivo().string()});
  const ArquivoPaf a = confere();
  ASSERT_EQ(a.linhas.size(), 4u);
  EXPECT_EQ(a.linhas[3].texto.substr(30), "000000");
}

TEST_F(VendasCPFCNPJDemo, OneBuyerChosenFromTheList) {
  criaEstacao(31);
  // The answer must be set before the click, since the search runs inside it. 2 is the record
  // number in the list, counted from 1, and SetRecNo(2) below reads the same row back.
  dialogs->RespondePesquisa(2);
  gera("03/2024", "blbGerarVendaCPFCNPJ");
  const auto pesquisa = dialogs->ChamadasDe("Pesquisa");
  ASSERT_EQ(pesquisa.size(), 1u);
  EXPECT_EQ(pesquisa[0].argumentos[0], "cdsPesquisaCPFCNPJ");
  EXPECT_EQ(form->cdsPesquisaCPFCNPJ.FieldByName("NRINSCRCONS").DisplayLabel(), "CPF / CNPJ");
  form->cdsPesquisaCPFCNPJ.SetRecNo(2);
  const std::string escolhido = form->cdsPesquisaCPFCNPJ.FieldByName("NRINSCRCONS").AsString();
  const ArquivoPaf a = confere();
  ASSERT_EQ(a.linhas.size(), 5u);
  EXPECT_EQ(a.linhas[3].texto.substr(2, 14), kal::Ajusta(cli::FormataCNPJ(escolhido), 14));
  EXPECT_EQ(a.linhas[4].texto.substr(30), "000001");

  // The punctuated buyer is chosen as stored and written without punctuation.
  int punctuated = 0;
  for (int i = 1; i <= form->cdsPesquisaCPFCNPJ.RecordCount(); ++i) {
    form->cdsPesquisaCPFCNPJ.SetRecNo(i);
    if (form->cdsPesquisaCPFCNPJ.FieldByName("NRINSCRCONS").AsString().find('.') != std::string::npos) punctuated = i;
  }
  // The demo data must have a punctuated buyer, or the rest of the test would have no case. When
  // there are several, the last one is used.
  ASSERT_GT(punctuated, 0);
  form->cdsPesquisaCPFCNPJ.SetRecNo(punctuated);
  const std::string pontuado = form->cdsPesquisaCPFCNPJ.FieldByName("NRINSCRCONS").AsString();
  dialogs->RespondePesquisa(punctuated);
  // The page is still open with 03/2024 in its box, so the button is enough. The new file takes
  // the place of the first at the same path.
  ASSERT_TRUE(form->Click("blbGerarVendaCPFCNPJ"));
  const ArquivoPaf b = confere();
  ASSERT_EQ(b.linhas.size(), 5u);
  // The three zeros expect this buyer to be a CPF, whose eleven digits are filled up to fourteen.
  EXPECT_EQ(b.linhas[3].texto.substr(2, 14), "000" + kal::LimpaDocumento(pontuado));
}

TEST_F(VendasCPFCNPJDemo, CancelledBuyerListWritesNoFile) {
  criaEstacao(5);
  dialogs->CancelaPesquisa();
  gera("03/2024", "blbGerarVendaCPFCNPJ");
  EXPECT_EQ(dialogs->ChamadasDe("Pesquisa").size(), 1u);
  // Closing the list is a choice of the user and not a failure, so no message appears.
  EXPECT_TRUE(sink.messages.empty());
  EXPECT_FALSE(fs::exists(arquivo()));
}

TEST_F(VendasCPFCNPJDemo, WithoutTheDeveloperFileZ2Z3AndZ9AreBlank) {
  criaEstacao(5);
  // Removed after the station has been set up and before the generation reads it. The missing file
  // does not stop the run, and confere still expects full lengths and a valid signature.
  fs::remove(dir / "Dados" / "Cadastros" / "DADOSTAVOLO.CDS");
  gera("03/2024");
  const ArquivoPaf a = confere();
  ASSERT_GE(a.linhas.size(), 4u);
  EXPECT_EQ(a.linhas[1].texto, "Z2" + std::string(92, ' '));
  EXPECT_EQ(a.linhas[2].texto, "Z3" + std::string(70, ' '));
  EXPECT_EQ(a.linhas.back().texto.substr(0, 30), "Z9" + std::string(28, ' '));
}

TEST_F(VendasCPFCNPJDemo, PickerAndFailuresAfterTheChecks) {
  criaEstacao(5);
  ASSERT_TRUE(form->Click("blbVendaCPFCNPJ"));
  dialogs->RespondeCalendario("15/02/2024");
  ASSERT_TRUE(form->Click("blbPesqPeriodo"));
  // Only month and year of the chosen day are kept: 15/02/2024 becomes 02/2024. Cancelling the
  // calendar leaves the text as it was.
  EXPECT_EQ(form->edtPeriodoVenda.text, "02/2024");
  dialogs->CancelaCalendario();
  ASSERT_TRUE(form->Click("blbPesqPeriodo"));
  EXPECT_EQ(form->edtPeriodoVenda.text, "02/2024");

  // A directory that cannot take the file: the reason is shown, nothing is left.
  fs::remove_all(dir / "Dados" / "MenuFiscal");
  // The period is still the 02/2024 of the picker, which passes the checks, so the failure comes
  // from the missing directory and is shown as an error, not as a warning.
  ASSERT_TRUE(form->Click("blbGerarVendaCPFCNPJT"));
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].kind, kal::TTipoMsg::Erro);
  EXPECT_NE(sink.messages[0].text.find("MenuFiscal"), std::string::npos) << sink.messages[0].text;
  std::string nome;
  // Called without the button, the method reports the failure by its result and leaves the name
  // empty.
  EXPECT_FALSE(form->VendasCPFCNPJ("02/2024", "T", nome));
  EXPECT_TRUE(nome.empty());
  // The generation must not create the missing directory on its own.
  EXPECT_FALSE(fs::exists(dir / "Dados" / "MenuFiscal"));
}

}  // namespace
