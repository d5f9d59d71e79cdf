// The Menu Fiscal window: real widgets clicked, typed into and keyed, the
// form's state read back.
#include <QApplication>
#include <QCalendarWidget>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTimer>

#include "Cli_kal00700/form/view/disposicao.h"
#include "dor00002/qt/calendario_toque.h"
#include "dor00002/qt/qt_dialogs.h"
#include "janela_fixture.h"
#include "qt_helpers.h"

// Every control of the form has its widget, at its place and size, in the
// container the design puts it in, with the form's caption.
TEST_F(JanelaTest, EveryControlAtItsPlace) {
  abre();
  EXPECT_TRUE(janela->NaoDispostos().isEmpty()) << janela->NaoDispostos().join(", ").toStdString();
  EXPECT_EQ(janela->size(), QSize(484, 412));
  EXPECT_EQ(janela->windowTitle(), QString::fromUtf8("Relatórios"));
  EXPECT_TRUE(janela->windowFlags() & Qt::FramelessWindowHint);
  for (cli::form::Control* c : form->Controls()) {
    QWidget* w = janela->Widget(c->name);
    ASSERT_NE(w, nullptr) << c->name;
    EXPECT_EQ(w->geometry(), QRect(c->geometry.left, c->geometry.top, c->geometry.width, c->geometry.height))
        << c->name;
    EXPECT_EQ(w->isHidden(), !c->visible) << c->name;
    // A button without its action is drawn disabled and its tip says why.
    EXPECT_EQ(w->isEnabled(), form->Habilitado(*c)) << c->name;
    if (auto* b = dynamic_cast<cli::form::Button*>(c)) {
      EXPECT_EQ(static_cast<QAbstractButton*>(w)->text().toStdString(), b->caption) << c->name;
      EXPECT_EQ(w->toolTip().isEmpty(), form->TemAcao(c->name)) << c->name;
    }
  }
  // Each row's widget sits in the row's container (the window, the page of
  // a notebook, a panel), and a button is drawn for the part it plays.
  for (const cli::form::ControlRow& r : cli::form::ControlRows()) {
    const std::string nome(r.name);
    QWidget* w = janela->Widget(nome);
    ASSERT_NE(w, nullptr) << nome;
    QWidget* pai = w->parentWidget();
    ASSERT_NE(pai, nullptr) << nome;
    if (r.container.empty()) {
      EXPECT_EQ(pai, janela.get()) << nome;
    } else if (!r.page.empty()) {
      EXPECT_EQ(pai->property("pagina").toString().toStdString(), r.page) << nome;
      EXPECT_EQ(pai->parentWidget(), janela->Widget(r.container)) << nome;
    } else {
      EXPECT_EQ(pai, janela->Widget(r.container)) << nome;
    }
    if (auto* botao = qobject_cast<dor00002::qt::BotaoToque*>(w)) {
      EXPECT_EQ(botao->papel(), cli::form::view::PapelDe(r.role)) << nome;
    }
  }
  // Containers: the main menu on the window, the filter fields on their
  // range page, the open tables' grid on its panel.
  EXPECT_EQ(janela->Widget("sbtLeituraX")->parentWidget(), janela.get());
  EXPECT_EQ(janela->Widget("edtCooIni")->parentWidget()->property("pagina").toString(), "Coo");
  EXPECT_EQ(janela->Widget("panFiltro")->parentWidget()->property("pagina").toString(), "OUTROS");
  EXPECT_EQ(janela->Widget("dbgMesaAber")->parentWidget(), janela->Widget("pnlMesaAber"));
  // The four buttons beyond the window's right edge are out of sight.
  EXPECT_FALSE(janela->rect().intersects(janela->Widget("blbVendaPeriodo")->geometry()));
  // ECF mode: the ECF identification shows, the NFC-e one does not.
  EXPECT_TRUE(janela->Widget("blbPaf")->isVisible());
  EXPECT_FALSE(janela->Widget("blbPafNfce")->isVisible());
  salva("menu_ecf");
}

TEST_F(JanelaTest, NfceModeShowsItsButtons) {
  abre(true);
  EXPECT_TRUE(janela->Widget("blbPafNfce")->isVisible());
  EXPECT_FALSE(janela->Widget("blbPaf")->isVisible());
  EXPECT_EQ(botao("sbtRegpadecf")->text(), "Registros do PAF-NFCE-e");
  for (const char* off : {"sbtLMF", "blbArqMF", "blbArquivoMfd", "blbEspelhoMfd", "blbArqAc1704", "blbFiscoRedz"})
    EXPECT_FALSE(janela->Widget(off)->isEnabled()) << off;
  // Enabled by the rules of the NFC-e mode; drawn so once its action is built.
  EXPECT_TRUE(form->blbReqExterna.enabled);
  EXPECT_EQ(janela->Widget("blbReqExterna")->isEnabled(), form->TemAcao("blbReqExterna"));
  salva("menu_nfce");
}

// A menu button opens its page over the menu and disables the menu; Esc
// closes it and the menu comes back; Esc again closes the window.
TEST_F(JanelaTest, MenuButtonOpensItsPageAndEscClosesIt) {
  abre();
  toca("blbArquivoMfd");
  EXPECT_TRUE(form->ntbMenuFiscal.visible);
  EXPECT_EQ(form->ntbMenuFiscal.page, "OUTROS");
  EXPECT_EQ(form->operacao, "8");
  QWidget* ntb = janela->Widget("ntbMenuFiscal");
  EXPECT_TRUE(ntb->isVisible());
  EXPECT_EQ(ntb->geometry(), QRect(38, 48, 408, 271));
  EXPECT_EQ(paginaMostrada(), "OUTROS");
  EXPECT_EQ(paginaMostrada("ntbOpcoes"), "Coo");
  EXPECT_FALSE(janela->Widget("sbtLeituraX")->isEnabled());
  EXPECT_TRUE(botao("blbFiltroCoo")->marcado());
  EXPECT_FALSE(botao("blbData")->marcado());
  EXPECT_FALSE(janela->Widget("blbImprimir")->isEnabled());
  EXPECT_TRUE(janela->Widget("blbGerar")->isVisible());
  EXPECT_FALSE(janela->Widget("blbReducaoZ")->isVisible());
  EXPECT_EQ(janela->WidgetComo<QLabel>("lblOperacao")->text().toStdString(), form->lblOperacao.caption);
  EXPECT_FALSE(form->lblOperacao.caption.empty());
  EXPECT_TRUE(campo("edtCooIni")->hasFocus());
  salva("painel_filtro");

  QTest::keyClick(janela.get(), Qt::Key_Escape);
  EXPECT_FALSE(form->ntbMenuFiscal.visible);
  EXPECT_FALSE(ntb->isVisible());
  EXPECT_TRUE(janela->Widget("sbtLeituraX")->isEnabled());
  EXPECT_FALSE(form->closed);
  EXPECT_TRUE(janela->isVisible());

  QTest::keyClick(janela.get(), Qt::Key_Escape);
  EXPECT_TRUE(form->closed);
  EXPECT_FALSE(janela->isVisible());
}

// Esc from inside a field, as the operator presses it while typing.
TEST_F(JanelaTest, EscFromAFieldClosesThePanel) {
  abre();
  toca("blbEspelhoMfd");
  ASSERT_TRUE(campo("edtCooIni")->hasFocus());
  QTest::keyClicks(campo("edtCooIni"), "12");
  EXPECT_EQ(form->edtCooIni.text, "12");
  QTest::keyClick(campo("edtCooIni"), Qt::Key_Escape);
  EXPECT_FALSE(form->ntbMenuFiscal.visible);
  // Closing the panel empties the COO fields, and the widget follows.
  EXPECT_EQ(form->edtCooIni.text, "");
  EXPECT_EQ(campo("edtCooIni")->text(), "");
}

// A disabled button takes no press: in NFC-e mode the LMF button neither
// asks the printer nor opens its page.
TEST_F(JanelaTest, DisabledButtonDoesNothing) {
  abre(true);
  ASSERT_FALSE(form->sbtLMF.enabled);
  toca("sbtLMF");
  QTest::keyClick(janela.get(), Qt::Key_L, Qt::AltModifier);
  QTest::qWait(250);
  EXPECT_TRUE(printer->chamadas.empty());
  EXPECT_FALSE(form->ntbMenuFiscal.visible);
  EXPECT_TRUE(sink.messages.empty());
}

// The Alt mnemonics of the captions press their buttons.
TEST_F(JanelaTest, MnemonicPressesItsButton) {
  abre();
  QTest::keyClick(janela.get(), Qt::Key_L, Qt::AltModifier);  // "&LMF"
  ESPERA_QUE(form->ntbMenuFiscal.page == "LMF");
  EXPECT_EQ(janela->Widget("ntbMenuFiscal")->height(), 90);
  EXPECT_EQ(paginaMostrada(), "LMF");
  salva("pagina_lmf");

  // On the Arquivo MFD panel (the menu disabled behind it): Alt+D
  // ("&Data") chooses the date range, Alt+I ("&Intervalo") the COO range.
  QTest::keyClick(janela.get(), Qt::Key_Escape);
  toca("blbArquivoMfd");
  ASSERT_EQ(form->ntbMenuFiscal.page, "OUTROS");
  ASSERT_TRUE(botao("blbFiltroCoo")->marcado());
  ASSERT_TRUE(campo("edtCooIni")->hasFocus());
  QTest::keyClick(janela.get(), Qt::Key_D, Qt::AltModifier);
  ESPERA_QUE(form->blbData.down);
  EXPECT_FALSE(form->blbFiltroCoo.down);
  ESPERA_QUE(paginaMostrada("ntbOpcoes") == "Data");
  EXPECT_TRUE(botao("blbData")->marcado());
  EXPECT_FALSE(botao("blbFiltroCoo")->marcado());
  QTest::keyClick(campo("edtCooIni"), Qt::Key_I, Qt::AltModifier);
  ESPERA_QUE(form->blbFiltroCoo.down);
  ESPERA_QUE(paginaMostrada("ntbOpcoes") == "Coo");
}

// Over the menu left enabled behind the LMFC panel, the panel's "&Data"
// wins over the menu's "Tab. Índice Técnico Pro&dução".
TEST_F(JanelaTest, PanelMnemonicWinsOverTheMenu) {
  abre();
  int indice = 0;
  form->SetAction("blbIndiceProd", [&] { ++indice; });
  toca("sbtLMF");
  toca("sbtCompleta");
  ASSERT_EQ(form->ntbMenuFiscal.page, "OUTROS");
  ASSERT_TRUE(form->blbIndiceProd.enabled);
  QTest::keyClick(janela.get(), Qt::Key_D, Qt::AltModifier);
  ESPERA_QUE(form->blbData.down);
  EXPECT_FALSE(form->blbReducaoZ.down);
  EXPECT_EQ(indice, 0);
  EXPECT_EQ(form->ntbMenuFiscal.page, "OUTROS");
}

// Typing goes to the form, cut to the field's size; the form's texts come
// back into the fields.
TEST_F(JanelaTest, TypingFollowsTheFieldSize) {
  abre();
  toca("blbArqAc1704");
  ASSERT_EQ(form->ntbMenuFiscal.page, "OUTROS");
  QTest::keyClicks(campo("edtCooIni"), "1234567890");
  EXPECT_EQ(form->edtCooIni.text, "123456");
  EXPECT_EQ(campo("edtCooIni")->text(), "123456");
  EXPECT_EQ(form->focus, "edtCooIni");
  // A click in another field moves the form's focus there.
  QTest::mouseClick(campo("edtCooFin"), Qt::LeftButton);
  EXPECT_EQ(form->focus, "edtCooFin");
  // The form empties the fields (a finished action): the widgets follow.
  form->LimpaCampos();
  janela->Sincroniza();
  EXPECT_EQ(campo("edtCooIni")->text(), "");
}

// Refusals keep the typed values, and the message comes through the sink.
TEST_F(JanelaTest, RefusalKeepsThePanelAndItsValues) {
  abre();
  toca("blbEspelhoMfd");
  QTest::keyClicks(campo("edtCooIni"), "10");
  toca("blbGerar");
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].kind, kal::TTipoMsg::Aviso);
  EXPECT_TRUE(janela->Widget("ntbMenuFiscal")->isVisible());
  EXPECT_EQ(campo("edtCooIni")->text(), "10");
  EXPECT_FALSE(scripted->processoAtivo);
}

// F2, F3 and F6 to F8 reach the buttons of their pages, through the form.
TEST_F(JanelaTest, FunctionKeysGoToThePageButtons) {
  abre();
  std::map<std::string, int> presses;
  for (const char* b : {"sbtGeraSintegra", "sbtGeraSped", "sbtProdPesq", "sbtProdLimp", "sbtProdGera"})
    form->SetAction(b, [&presses, b] { ++presses[b]; });
  form->ntbMenuFiscal.visible = true;
  form->ntbMenuFiscal.page = "ESTOQUEPARC";
  janela->Sincroniza();
  QTest::keyClick(janela.get(), Qt::Key_F6);
  QTest::keyClick(janela.get(), Qt::Key_F7);
  QTest::keyClick(janela.get(), Qt::Key_F8);
  QTest::keyClick(janela.get(), Qt::Key_F2);  // not on this page
  EXPECT_EQ(presses["sbtProdPesq"], 1);
  EXPECT_EQ(presses["sbtProdLimp"], 1);
  EXPECT_EQ(presses["sbtProdGera"], 1);
  EXPECT_EQ(presses["sbtGeraSintegra"], 0);

  form->ntbMenuFiscal.page = "SINTEGRA";
  form->ntbGeracao.page = "Sintegra";
  janela->Sincroniza();
  EXPECT_EQ(paginaMostrada("ntbGeracao"), "Sintegra");
  QTest::keyClick(janela.get(), Qt::Key_F3);  // the SPED key on the Sintegra page: nothing
  QTest::keyClick(janela.get(), Qt::Key_F2);
  EXPECT_EQ(presses["sbtGeraSintegra"], 1);
  EXPECT_EQ(presses["sbtGeraSped"], 0);
  salva("pagina_sintegra");
}

namespace {
void preenche(ds::Dataset& d, const std::vector<std::pair<std::string, std::string>>& campos,
              const std::vector<std::vector<ds::Value>>& linhas) {
  d.Close();
  d.GetFieldDefs().Clear();
  for (const auto& [nome, tipo] : campos)
    d.GetFieldDefs().Add(nome, tipo == "dt" ? ds::FieldType::DateTime : ds::FieldType::String, tipo == "dt" ? 0 : 50);
  d.CreateDataSet();
  for (const auto& l : linhas) d.AppendRecord(l);
  d.First();
}
}  // namespace

// The grids show their datasets' rows in the form's columns, the row of the
// dataset's cursor selected; the scroll arrows move the cursor.
TEST_F(JanelaTest, GridsShowTheirDatasets) {
  abre();
  preenche(form->cdsProdutoAux, {{"CDPRODUTO", "s"}, {"NMPRODUTO", "s"}, {"SGUNIDADE", "s"}},
           {{"7891000100103", "CAFÉ TORRADO 500G", "UN"},
            {"0002", "ÁGUA MINERAL 500ML", "UN"},
            {"0003", "PÃO DE QUEIJO", "KG"}});
  form->cdsProdutoAux.Next();
  form->ntbMenuFiscal.visible = true;
  form->ntbMenuFiscal.page = "ESTOQUEPARC";
  form->ControleBotoes(false);
  janela->Sincroniza();
  auto* grade = janela->WidgetComo<QTableView>("dbgEstoqueParc");
  ASSERT_NE(grade, nullptr);
  const QAbstractItemModel* m = grade->model();
  ASSERT_EQ(m->columnCount(), 2);
  EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "Nome");
  ASSERT_EQ(m->rowCount(), 3);
  EXPECT_EQ(m->index(0, 0).data().toString(), "7891000100103");
  EXPECT_EQ(m->index(2, 1).data().toString(), QString::fromUtf8("PÃO DE QUEIJO"));
  ASSERT_EQ(grade->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(grade->selectionModel()->selectedRows()[0].row(), 1);
  salva("pagina_estoque_parcial");

  // The open tables panel.
  preenche(form->cdsMesasAbertas, {{"NRMESA", "s"}, {"DTHRABERMESA", "dt"}, {"DSCOMANDA", "s"}},
           {{"0012", kal::EncodeDateTime(2024, 3, 15, 12, 5, 0), "RES0012"},
            {"0031", kal::EncodeDateTime(2024, 3, 15, 13, 40, 0), "RES0031"}});
  form->FechaPainel();
  form->ControleBotoes(false);
  form->pnlMesaAber.visible = true;
  janela->Sincroniza();
  auto* mesas = janela->WidgetComo<QTableView>("dbgMesaAber");
  ASSERT_NE(mesas, nullptr);
  ASSERT_EQ(mesas->model()->rowCount(), 2);
  EXPECT_EQ(mesas->model()->headerData(0, Qt::Horizontal).toString(), "Mesa");
  EXPECT_EQ(mesas->columnWidth(0), 74);
  EXPECT_EQ(mesas->model()->index(1, 1).data().toString(), "15/03/2024 13:40:00");
  EXPECT_TRUE(janela->Widget("pnlMesaAber")->isVisible());
  salva("painel_mesas_abertas");
  toca("btnSairCappta");
  EXPECT_FALSE(form->pnlMesaAber.visible);
  EXPECT_FALSE(janela->Widget("pnlMesaAber")->isVisible());
  EXPECT_TRUE(janela->Widget("sbtLeituraX")->isEnabled());
}

// A picker opens the touch calendar; the date confirmed fills the field of
// the form and the widget.
TEST_F(JanelaTest, CalendarPickerFillsTheField) {
  dor00002::qt::QtDialogs qtDialogs(dir);
  abre(false, &qtDialogs);
  qtDialogs.SetJanela(janela.get());
  toca("blbArquivoMfd");
  toca("blbData");
  ASSERT_EQ(paginaMostrada("ntbOpcoes"), "Data");
  bool aberto = false;
  quandoAbrir<dor00002::qt::CalendarioToque>([&](dor00002::qt::CalendarioToque* cal) {
    aberto = true;
    cal->calendario()->setSelectedDate(QDate(2024, 2, 29));
    ::toca(cal, "confirmar");
  });
  toca("blbPesqDataIni");
  EXPECT_TRUE(aberto);
  EXPECT_EQ(form->edtDataIni.text, "29/02/2024");
  EXPECT_EQ(campo("edtDataIni")->text(), "29/02/2024");

  // Cancelled: the field stays as it was.
  quandoAbrir<dor00002::qt::CalendarioToque>([](dor00002::qt::CalendarioToque* cal) { ::toca(cal, "cancelar"); });
  toca("blbPesqDataFin");
  EXPECT_EQ(form->edtDataFin.text, "");
  EXPECT_EQ(form->edtDataIni.text, "29/02/2024");
}

// Closing the window (the window manager's close) is the close button.
TEST_F(JanelaTest, ClosingTheWindowClosesTheForm) {
  abre();
  bool fechou = false;
  QObject::connect(janela.get(), &cli::form::view::JanelaMenuFiscal::fechada, [&] { fechou = true; });
  QTimer::singleShot(0, [&] { toca("btnSair"); });
  janela->ExecutaModal();  // returns when the form closes
  EXPECT_TRUE(form->closed);
  EXPECT_TRUE(fechou);
  EXPECT_FALSE(janela->isVisible());
}
