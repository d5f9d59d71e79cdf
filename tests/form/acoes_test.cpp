// The window tells the truth: a button whose action is not built is
// disabled whatever the enabling rules say; the pickers and scroll buttons
// fill and move what they name.
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "Cli_kal00700/form/script.h"
#include "form_fixture.h"
#include "kal/tela.h"

namespace {

// The buttons whose actions this build does not have yet. Each one is drawn
// and behaves as disabled. A button that gains its action must leave this
// list, and one that loses it must join it: the test below fails otherwise.
// When the last action lands the list is empty and no button is left
// without one.
const std::set<std::string> kSemAcaoAinda = {
    "blbAtoCotepe",
};

ds::Dataset linhas(const char* nome, const std::vector<std::string>& campos,
                   const std::vector<std::vector<ds::Value>>& rows) {
  ds::Dataset d(nome);
  for (const auto& c : campos) d.GetFieldDefs().Add(c, ds::FieldType::String, 40);
  d.CreateDataSet();
  for (const auto& r : rows) d.AppendRecord(r);
  d.First();
  return d;
}

}  // namespace

// Every button in both modes against the handlers: with an action it is as
// the enabling rules say; without one it is disabled, its click does
// nothing, and the form script's state says so.
TEST_F(FormTest, ButtonWithoutActionIsDisabledAndListed) {
  for (const bool nfce : {false, true}) {
    form->station.SISTEMATVLNFCE = nfce;
    form->PreparaBotoes();
    const auto state = nlohmann::json::parse(cli::form::StateJson(*form))["controls"];
    std::set<std::string> semAcao;
    for (cli::form::Control* c : form->Controls()) {
      if (!dynamic_cast<cli::form::Button*>(c)) continue;
      const auto& j = state.at(c->name);
      if (form->TemAcao(c->name)) {
        EXPECT_FALSE(kSemAcaoAinda.count(c->name)) << c->name << " has its action now: take it off the list";
        EXPECT_EQ(form->Habilitado(*c), c->enabled) << c->name;
        EXPECT_TRUE(j["action"].get<bool>()) << c->name;
      } else {
        semAcao.insert(c->name);
        EXPECT_TRUE(kSemAcaoAinda.count(c->name)) << c->name << " lost its action";
        EXPECT_FALSE(form->Habilitado(*c)) << c->name << " nfce=" << nfce;
        EXPECT_FALSE(j["enabled"].get<bool>()) << c->name;
        EXPECT_FALSE(j["action"].get<bool>()) << c->name;
        EXPECT_FALSE(form->Click(c->name)) << c->name;
      }
      EXPECT_EQ(j["enabled"].get<bool>(), form->Habilitado(*c)) << c->name;
    }
    // Every name of the list is a button of the form.
    EXPECT_EQ(semAcao, kSemAcaoAinda);
  }
  EXPECT_TRUE(sink.messages.empty());
  // An action given by another unit of the module enables its button.
  // (one of those still without an action that its rules enable)
  cli::form::Button* semAcao = nullptr;
  for (cli::form::Control* c : form->Controls())
    if (auto* b = dynamic_cast<cli::form::Button*>(c); b && kSemAcaoAinda.count(b->name) && b->enabled) semAcao = b;
  if (semAcao == nullptr) GTEST_SKIP() << "every button the rules enable has its action";
  ASSERT_FALSE(form->Habilitado(*semAcao));
  int vezes = 0;
  form->SetAction(semAcao->name, [&] { ++vezes; });
  EXPECT_TRUE(form->Habilitado(*semAcao));
  EXPECT_TRUE(form->Click(semAcao->name));
  EXPECT_EQ(vezes, 1);
}

// The calendars of the page "SINTEGRA": the focused date field of the inner
// page shown; with neither focused the start date, then the end date; a
// cancelled calendar leaves the field.
TEST_F(FormTest, SintegraCalendarsFillTheFieldOfTheirPage) {
  const struct {
    const char* botao;
    const char* pagina;
    const char* foco;
    const char* preenchido;  // the start date already there, or ""
    const char* campo;
  } casos[] = {
      {"btnCalendarioT", "Sintegra", "edtDataFinSint", "", "edtDataFinSint"},
      {"btnCalendarioT", "Sintegra", "", "", "edtDataIniSint"},
      {"btnCalendarioT", "Sintegra", "sbtGeraSintegra", "01/03/2024", "edtDataFinSint"},
      {"sbtPesqDataVenda", "Sped", "edtDataIniVenda", "", "edtDataIniVenda"},
      {"sbtPesqDataVenda", "Sped", "", "", "edtDataIniVenda"},
      {"btnCalendarioT", "Sped", "edtDataFinVenda", "", "edtDataFinVenda"},
      {"sbtPesqDataVenda", "Sintegra", "edtDataIniSint", "", "edtDataIniSint"},
  };
  for (const auto& c : casos) {
    for (cli::form::Edit* e :
         {&form->edtDataIniSint, &form->edtDataFinSint, &form->edtDataIniVenda, &form->edtDataFinVenda})
      e->text.clear();
    form->ntbGeracao.page = c.pagina;
    (std::string(c.pagina) == "Sped" ? form->edtDataIniVenda : form->edtDataIniSint).text = c.preenchido;
    form->focus = c.foco;
    dialogs->RespondeCalendario("15/03/2024");
    ASSERT_TRUE(form->Click(c.botao));
    auto* campo = dynamic_cast<cli::form::Edit*>(form->FindControl(c.campo));
    EXPECT_EQ(campo->text, "15/03/2024") << c.botao << " " << c.pagina << " focus=" << c.foco;
    dialogs->CancelaCalendario();
    ASSERT_TRUE(form->Click(c.botao));
    EXPECT_EQ(campo->text, "15/03/2024") << "cancelled";
  }
  EXPECT_EQ(dialogs->RespostasPendentes(), 0u);
}

TEST_F(FormTest, PeriodPickerTakesMonthAndYear) {
  form->edtPeriodoVenda.setText("01/2024");
  dialogs->CancelaCalendario();
  ASSERT_TRUE(form->Click("blbPesqPeriodo"));
  EXPECT_EQ(form->edtPeriodoVenda.text, "01/2024");
  dialogs->RespondeCalendario("29/02/2024");
  ASSERT_TRUE(form->Click("blbPesqPeriodo"));
  EXPECT_EQ(form->edtPeriodoVenda.text, "02/2024");
}

// A click in the book field searches the magnetic books; the chosen code
// fills it. A failing store is reported and leaves the field.
TEST_F(FormTest, BookLookupFillsTheBookCode) {
  form->pesquisaLivroMagnetico = [] {
    return kal::ServerResult<ds::Dataset>(linhas("adqLivroMagnetico", {"CDLIVROMAG", "NMLIVROMAG"},
                                                 {{"1", "REGISTRO DE SAÍDAS"}, {"10", "SPED FISCAL ICMS/IPI"}}));
  };
  dialogs->RespondePesquisa(2);
  ASSERT_TRUE(form->Click("edtLivroMag"));
  EXPECT_EQ(form->edtLivroMag.text, "10");
  dialogs->CancelaPesquisa();
  ASSERT_TRUE(form->Click("edtLivroMag"));
  EXPECT_EQ(form->edtLivroMag.text, "10");
  ASSERT_EQ(dialogs->ChamadasDe("Pesquisa").size(), 2u);
  EXPECT_EQ(dialogs->ChamadasDe("Pesquisa")[0].argumentos[1], "2");

  form->pesquisaLivroMagnetico = [] { return kal::ServerResult<ds::Dataset>(kal::ErrorText{"sem conexão"}); };
  ASSERT_TRUE(form->Click("edtLivroMag"));
  EXPECT_EQ(form->edtLivroMag.text, "10");
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_NE(sink.messages[0].text.find("sem conexão"), std::string::npos);
  EXPECT_EQ(dialogs->ChamadasDe("Pesquisa").size(), 2u);
}

// The ECF picker offers the printers of the station's branch (and the
// serials the store ties to no branch); none: "SEM_REDUCAO" and no dialog.
TEST_F(FormTest, EcfPickerOffersThePrintersOfTheBranch) {
  // The design hides the picker; shown here to press it.
  form->blbEcf.visible = true;
  form->pesquisaEcf = [] {
    return kal::ServerResult<ds::Dataset>(
        linhas("adqPesquisaECF", {"NRSERIEREDZ", "CDFILIAL"},
               {{"AAA111", "0001"}, {"BBB222", "0002"}, {"CCC333", "9999"}, {"DDD444", "0001"}, {"EEE555", "0003"}}));
  };
  dialogs->RespondePesquisa(3);
  ASSERT_TRUE(form->Click("blbEcf"));
  ASSERT_EQ(dialogs->ChamadasDe("Pesquisa").size(), 1u);
  EXPECT_EQ(dialogs->ChamadasDe("Pesquisa")[0].argumentos[1], "3");  // AAA111, CCC333, DDD444
  EXPECT_EQ(form->edtNrSerieRedZ.text, "DDD444");

  form->station.CDFILIAL = "0005";
  form->pesquisaEcf = [] {
    return kal::ServerResult<ds::Dataset>(linhas("adqPesquisaECF", {"NRSERIEREDZ", "CDFILIAL"}, {{"BBB222", "0002"}}));
  };
  ASSERT_TRUE(form->Click("blbEcf"));
  EXPECT_EQ(texts(), std::vector<std::string>{msg("SEM_REDUCAO")});
  EXPECT_EQ(dialogs->ChamadasDe("Pesquisa").size(), 1u);
  EXPECT_EQ(form->edtNrSerieRedZ.text, "DDD444");
}

// The arrows move the cursor of the grid's dataset; with the dataset closed
// they do nothing.
TEST_F(FormTest, ScrollButtonsMoveTheirGrids) {
  const struct {
    const char* ant;
    const char* prox;
    ds::Dataset cli::form::TfrmRelFiscais::*dados;
  } grades[] = {{"btnEstoqueAnt", "btnEstoqueProx", &cli::form::TfrmRelFiscais::cdsProdutoAux},
                {"btnMesaAberAnt", "btnMesaAberProx", &cli::form::TfrmRelFiscais::cdsMesasAbertas}};
  for (const auto& g : grades) {
    ds::Dataset& d = (*form).*(g.dados);
    ASSERT_TRUE(form->Click(g.prox)) << "closed dataset";
    d = linhas(d.Name().c_str(), {"A"}, {{"1"}, {"2"}, {"3"}});
    ASSERT_TRUE(form->Click(g.prox));
    EXPECT_EQ(d.RecNo(), 2) << g.prox;
    ASSERT_TRUE(form->Click(g.prox));
    ASSERT_TRUE(form->Click(g.prox));
    EXPECT_EQ(d.RecNo(), 3) << "stays on the last row";
    ASSERT_TRUE(form->Click(g.ant));
    EXPECT_EQ(d.RecNo(), 2) << g.ant;
  }
  EXPECT_TRUE(sink.messages.empty());
}

// A range button pressed releases the other two, also the hidden one that
// shares its place: after an LMF by reductions the MFD panel has only its
// COO range down.
TEST_F(FormTest, HiddenRangeButtonIsNotLeftDown) {
  ASSERT_TRUE(form->Click("sbtLMF"));
  ASSERT_TRUE(form->Click("sbtSimplificada"));
  ASSERT_TRUE(form->blbReducaoZ.down);
  form->FormKeyDown(cli::form::Key::Esc);
  openFilter("blbArquivoMfd");
  EXPECT_TRUE(form->blbFiltroCoo.down);
  EXPECT_FALSE(form->blbReducaoZ.down);
  EXPECT_FALSE(form->blbReducaoZ.visible);
  form->FormKeyDown(cli::form::Key::Esc);
  ASSERT_TRUE(form->Click("sbtLMF"));
  ASSERT_TRUE(form->Click("sbtCompleta"));
  EXPECT_TRUE(form->blbReducaoZ.down);
  EXPECT_FALSE(form->blbFiltroCoo.down);
}

// The screen code comes from the shared footer; the captions go through the
// shared translation when the host installs a translator.
TEST_F(FormTest, ScreenCodeAndTranslatedCaptions) {
  EXPECT_EQ(kal::MontaRodapeGeral(false, "KAL00700", "N"), "KAL00700");
  EXPECT_EQ(kal::MontaRodapeGeral(false, "KAL00700", "S"), "Tela KAL00700");
  EXPECT_EQ(kal::MontaRodapeGeral(true, "KAL00700", "N").size(), std::string("KAL00700 - dd/mm/yyyy").size());
  form->InicializaForm();
  EXPECT_EQ(form->lblCodTela.caption, "KAL00700");

  kal::SetTradutor([](std::string_view s) { return s == "Completa" ? std::string("Complete") : std::string(s); });
  cli::form::Outside outside;
  outside.printer = printer.get();
  outside.dialogs = dialogs.get();
  cli::form::TfrmRelFiscais traduzido(outside);
  kal::SetTradutor({});
  EXPECT_EQ(traduzido.sbtCompleta.caption, "Complete");
  EXPECT_EQ(traduzido.sbtSimplificada.caption, "Simplificada");
  EXPECT_EQ(traduzido.Caption, "Relatórios");
}

// The close button of the inner page "Sped" closes the panel as the others do.
TEST_F(FormTest, SpedCloseButtonClosesThePanel) {
  form->ControleBotoes(false);
  form->ntbMenuFiscal.visible = true;
  form->ntbMenuFiscal.page = "SINTEGRA";
  form->edtCooIni.setText("9");
  ASSERT_TRUE(form->Click("BlendedBitBtn9"));
  EXPECT_FALSE(form->ntbMenuFiscal.visible);
  EXPECT_EQ(form->ntbMenuFiscal.page, "");
  EXPECT_TRUE(form->sbtLeituraX.enabled);
  EXPECT_EQ(form->edtCooIni.text, "");
}
