// The window as the operator meets it screen by screen: every control of a
// page inside the page at the height its opener gives it, one meaning per
// Alt letter, and the pickers of the pages through the Qt dialogs.
#include <QCalendarWidget>
#include <QTableView>

#include "dor00002/qt/calendario_toque.h"
#include "dor00002/qt/pesquisa_dialog.h"
#include "dor00002/qt/qt_dialogs.h"
#include "janela_fixture.h"
#include "qt_helpers.h"

namespace {

// The screens the operator reaches, each from a fresh menu: the buttons
// pressed (as built), or the page put up as its opener of the Parts does
// (page, height) where that opener belongs to a unit not in this build.
struct Tela {
  const char* nome;
  std::vector<const char*> botoes;
  const char* pagina = nullptr;
  int altura = 0;
  const char* interna = nullptr;  // the page of the inner notebook shown
  bool nfce = false;
  int topo = 48;  // the notebook or panel's top, as its opener places it (left 38)
};

std::vector<Tela> telas() {
  std::vector<Tela> t = {
      {"menu", {}},
      {"LMF", {"sbtLMF"}},
      {"LMFC", {"sbtLMF", "sbtCompleta"}},
      {"LMFS", {"sbtLMF", "sbtSimplificada"}},
      {"LMFS por data", {"sbtLMF", "sbtSimplificada", "blbData"}},
      {"Arquivo MFD", {"blbArquivoMfd"}},
      {"Espelho MFD por data", {"blbEspelhoMfd", "blbData"}},
      {"Ato Cotepe", {"blbArqAc1704"}},
      {"REGISTROS PAF - ECF", {"sbtRegpadecf"}},
      {"ESTOQUE", {"sbtRegpadecf", "blbPAFECF"}},
      {"ESTOQUEPARC", {"sbtRegpadecf", "blbPAFECF", "sbtEstoqueParc"}},
      {"VENDACPFCNPJ", {}, "VENDACPFCNPJ", 177},
      {"SINTEGRA", {}, "SINTEGRA", 271, "Sintegra"},
      {"SINTEGRA Sped", {}, "SINTEGRA", 271, "Sped"},
      {"SINTEGRA NOVO", {}, "SINTEGRA NOVO", 116},
      {"pnlPafNfceIdent", {}, "pnlPafNfceIdent", 271},
      {"pnlMesaAber", {}, "pnlMesaAber", 356, nullptr, false, 30},
  };
  for (const char* n : {"menu", "REGISTROS PAF - ECF", "ESTOQUE", "ESTOQUEPARC", "pnlPafNfceIdent", "pnlMesaAber"})
    for (const Tela& x : std::vector<Tela>(t))
      if (std::string(x.nome) == n) {
        Tela y = x;
        y.nfce = true;
        t.push_back(y);
      }
  return t;
}

struct TelaTest : JanelaTest {
  // Opens the screen on a fresh form and window; with `todasAsAcoes`, every
  // button that has no action yet gets one that does nothing, as the window
  // will be once every unit is built.
  void vai(const Tela& t, bool todasAsAcoes = false) {
    janela.reset();
    abre(t.nfce);
    if (todasAsAcoes)
      for (cli::form::Control* c : form->Controls())
        if (dynamic_cast<cli::form::Button*>(c) && !form->TemAcao(c->name)) form->SetAction(c->name, [] {});
    for (const char* b : t.botoes) {
      if (std::string(b) == "blbPAFECF") {
        form->SetText("edtdata1", "01/03/2026");
        form->SetText("edtdata2", "31/03/2026");
      }
      janela->Sincroniza();
      ASSERT_TRUE(janela->Widget(b)->isEnabled()) << t.nome << ": " << b;
      toca(b);
    }
    if (t.pagina) {
      form->ControleBotoes(false);
      if (cli::form::Panel* p = dynamic_cast<cli::form::Panel*>(form->FindControl(t.pagina))) {
        p->geometry = {38, t.topo, p->geometry.width, t.altura};
        p->visible = true;
      } else {
        form->ntbMenuFiscal.geometry = {38, 48, 408, t.altura};
        form->ntbMenuFiscal.visible = true;
        form->ntbMenuFiscal.page = t.pagina;
      }
      if (t.interna) form->ntbGeracao.page = t.interna;
    }
    janela->Sincroniza();
    sink.messages.clear();
  }
};

QString nomeDe(QWidget* w) { return w->property("controle").toString(); }

}  // namespace

// Each Alt letter presses at most one button on every screen, in both modes,
// as built and as the window will be when every action is built.
TEST_F(TelaTest, AltLettersHaveOneMeaningOnEveryScreen) {
  for (const bool todas : {false, true})
    for (const Tela& t : telas()) {
      vai(t, todas);
      for (int i = 0; i < 36; ++i) {
        const Qt::Key k = static_cast<Qt::Key>(i < 26 ? Qt::Key_A + i : Qt::Key_0 + (i - 26));
        const QStringList b = janela->BotoesDoAtalho(QKeySequence(QKeyCombination(Qt::AltModifier, k)));
        EXPECT_LE(b.size(), 1) << t.nome << (t.nfce ? " (NFC-e)" : "") << (todas ? " with every action" : "")
                               << ": Alt+" << QKeySequence(k).toString().toStdString() << " for "
                               << b.join(", ").toStdString();
      }
    }
}

// On the plain ECF menu Alt+I is the PAF identification and Alt+C the
// configuration parameters; over the menu left enabled behind the LMFC
// panel, the panel's "&Data" wins over the menu's "Pro&dução".
TEST_F(TelaTest, AltLettersPressTheirButton) {
  int paf = 0, parametros = 0, indice = 0;
  abre();
  form->SetAction("blbPaf", [&] { ++paf; });
  form->SetAction("blbParametrosConfig", [&] { ++parametros; });
  form->SetAction("blbIndiceProd", [&] { ++indice; });
  form->blbIndiceProd.enabled = true;
  janela->Sincroniza();
  QTest::keyClick(janela.get(), Qt::Key_I, Qt::AltModifier);
  QTest::keyClick(janela.get(), Qt::Key_C, Qt::AltModifier);
  EXPECT_EQ(paf, 1);
  EXPECT_EQ(parametros, 1);
  toca("sbtLMF");
  toca("sbtCompleta");
  ASSERT_EQ(form->ntbMenuFiscal.page, "OUTROS");
  form->blbIndiceProd.enabled = true;  // the menu stays enabled behind this panel
  janela->Sincroniza();
  ASSERT_TRUE(janela->Widget("blbIndiceProd")->isEnabled());
  QTest::keyClick(janela.get(), Qt::Key_D, Qt::AltModifier);
  EXPECT_TRUE(form->blbData.down);
  EXPECT_FALSE(form->blbReducaoZ.down);
  EXPECT_EQ(indice, 0);
  // A letter of the menu alone still reaches the menu behind.
  QTest::keyClick(janela.get(), Qt::Key_C, Qt::AltModifier);
  EXPECT_EQ(parametros, 2);
  // A button without its action takes no letter: "&Arq. Ato Cotepe" is not
  // built, so Alt+A is the menu's "&Arq. MFD" (which asks the printer).
  ASSERT_FALSE(form->TemAcao("blbAtoCotepe"));
  EXPECT_EQ(janela->BotoesDoAtalho(QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key_A))),
            QStringList{"blbArquivoMfd"});
}

// Every control of a page lies inside the page at the height its opener
// gives it, so the operator never sees half a button.
TEST_F(TelaTest, EveryControlInsideItsPageAtItsHeight) {
  for (const Tela& t : telas()) {
    if (t.botoes.empty() && !t.pagina) continue;  // the menu
    vai(t);
    QWidget* camada = nullptr;
    for (const char* nome : {"pnlMesaAber", "pnlPafNfceIdent", "ntbMenuFiscal"})
      if (janela->Widget(nome)->isVisible()) {
        camada = janela->Widget(nome);
        break;
      }
    ASSERT_NE(camada, nullptr) << t.nome;
    EXPECT_TRUE(janela->rect().contains(camada->geometry())) << t.nome << ": the panel leaves the window";
    if (t.altura) {
      EXPECT_EQ(camada->height(), t.altura) << t.nome;
    }
    int vistos = 0;
    for (QWidget* w : camada->findChildren<QWidget*>()) {
      if (nomeDe(w).isEmpty() || !w->isVisibleTo(janela.get())) continue;
      ++vistos;
      const QRect r(w->mapTo(camada, QPoint(0, 0)), w->size());
      EXPECT_TRUE(QRect(QPoint(0, 0), camada->size()).contains(r))
          << t.nome << (t.nfce ? " (NFC-e)" : "") << ": " << nomeDe(w).toStdString() << " at " << r.x() << "," << r.y()
          << " " << r.width() << "x" << r.height() << " in " << camada->width() << "x" << camada->height();
    }
    EXPECT_GT(vistos, 1) << t.nome;
    salva(QString::fromUtf8("tela_") + QString::fromUtf8(t.nome).replace(' ', '_') + (t.nfce ? "_nfce" : ""));
  }
}

// The pickers of the pages through the Qt dialogs: the touch calendar into
// the focused date of "SINTEGRA", month and year into the period, the book
// search into edtLivroMag.
TEST_F(TelaTest, PickersThroughTheQtDialogs) {
  dor00002::qt::QtDialogs qtDialogs(dir);
  abre(false, &qtDialogs);
  qtDialogs.SetJanela(janela.get());
  auto data = [](int d, int m, int a) {
    quandoAbrir<dor00002::qt::CalendarioToque>([d, m, a](dor00002::qt::CalendarioToque* cal) {
      cal->calendario()->setSelectedDate(QDate(a, m, d));
      ::toca(cal, "confirmar");
    });
  };
  form->ControleBotoes(false);
  form->ntbMenuFiscal.visible = true;
  form->ntbMenuFiscal.page = "SINTEGRA";
  form->ntbGeracao.page = "Sped";
  janela->Sincroniza();
  QTest::mouseClick(campo("edtDataFinVenda"), Qt::LeftButton);
  data(31, 3, 2026);
  toca("sbtPesqDataVenda");
  EXPECT_EQ(form->edtDataFinVenda.text, "31/03/2026");
  EXPECT_EQ(campo("edtDataFinVenda")->text(), "31/03/2026");
  EXPECT_EQ(form->edtDataIniVenda.text, "");

  form->ntbGeracao.page = "Sintegra";
  form->focus.clear();
  janela->Sincroniza();
  data(1, 3, 2026);
  toca("btnCalendarioT");
  EXPECT_EQ(form->edtDataIniSint.text, "01/03/2026");

  form->pesquisaLivroMagnetico = [] {
    ds::Dataset d("adqLivroMagnetico");
    d.GetFieldDefs().Add("CDLIVROMAG", ds::FieldType::String, 10);
    d.GetFieldDefs().Add("NMLIVROMAG", ds::FieldType::String, 50);
    d.CreateDataSet();
    d.AppendRecord({"1", "REGISTRO DE SAÍDAS"});
    d.AppendRecord({"10", "SPED FISCAL ICMS/IPI"});
    d.First();
    return kal::ServerResult<ds::Dataset>(d);
  };
  quandoAbrir<dor00002::qt::PesquisaDialog>([](dor00002::qt::PesquisaDialog* p) {
    QTableView* t = p->tabela();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(t->model()->index(1, 0)).center());
    ::toca(p, "selecionar");
  });
  QTest::mouseClick(campo("edtLivroMag"), Qt::LeftButton);
  EXPECT_EQ(form->edtLivroMag.text, "10");
  EXPECT_EQ(campo("edtLivroMag")->text(), "10");

  form->FechaPainel();
  form->ControleBotoes(false);
  form->ntbMenuFiscal.visible = true;
  form->ntbMenuFiscal.page = "VENDACPFCNPJ";
  form->ntbMenuFiscal.geometry.height = 177;
  janela->Sincroniza();
  data(15, 2, 2026);
  toca("blbPesqPeriodo");
  EXPECT_EQ(form->edtPeriodoVenda.text, "02/2026");
  EXPECT_EQ(campo("edtPeriodoVenda")->text(), "02/2026");

  // The ECF picker (hidden by the design; shown here) offers the branch's
  // printers.
  form->FechaPainel();
  toca("blbArquivoMfd");
  toca("blbData");
  form->lblEcf.visible = form->edtNrSerieRedZ.visible = form->blbEcf.visible = true;
  janela->Sincroniza();
  form->pesquisaEcf = [] {
    ds::Dataset d("adqPesquisaECF");
    d.GetFieldDefs().Add("NRSERIEREDZ", ds::FieldType::String, 30);
    d.GetFieldDefs().Add("CDFILIAL", ds::FieldType::String, 4);
    d.CreateDataSet();
    d.AppendRecord({"BE0001", "0001"});
    d.AppendRecord({"XX0002", "0002"});
    d.AppendRecord({"BE0003", "0001"});
    d.First();
    return kal::ServerResult<ds::Dataset>(d);
  };
  quandoAbrir<dor00002::qt::PesquisaDialog>([](dor00002::qt::PesquisaDialog* p) {
    EXPECT_EQ(p->linhasMostradas().size(), 2);
    QTableView* t = p->tabela();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(t->model()->index(1, 0)).center());
    ::toca(p, "selecionar");
  });
  toca("blbEcf");
  EXPECT_EQ(form->edtNrSerieRedZ.text, "BE0003");
  EXPECT_EQ(campo("edtNrSerieRedZ")->text(), "BE0003");
  EXPECT_TRUE(sink.messages.empty());
}

// The arrows over the open tables move the grid's selected row.
TEST_F(TelaTest, ScrollArrowsMoveTheGrid) {
  abre();
  ds::Dataset& d = form->cdsMesasAbertas;
  d.GetFieldDefs().Add("NRMESA", ds::FieldType::String, 4);
  d.GetFieldDefs().Add("DTHRABERMESA", ds::FieldType::String, 20);
  d.CreateDataSet();
  for (const char* m : {"0001", "0002", "0003"}) d.AppendRecord({m, "15/03/2026 12:00:00"});
  d.First();
  form->ControleBotoes(false);
  form->pnlMesaAber.visible = true;
  janela->Sincroniza();
  auto* grade = janela->WidgetComo<QTableView>("dbgMesaAber");
  ASSERT_NE(grade, nullptr);
  toca("btnMesaAberProx");
  toca("btnMesaAberProx");
  EXPECT_EQ(d.RecNo(), 3);
  ASSERT_EQ(grade->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(grade->selectionModel()->selectedRows()[0].row(), 2);
  toca("btnMesaAberAnt");
  EXPECT_EQ(grade->selectionModel()->selectedRows()[0].row(), 1);
}
