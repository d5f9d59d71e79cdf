// The window's dialog package: each dialog opened through the package's
// interface, answered by pressing its real buttons, with its result checked.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>

#include "dataset/dataset.h"
#include "dor00002/qt/calendario_toque.h"
#include "dor00002/qt/janela_processo.h"
#include "dor00002/qt/pesquisa_dialog.h"
#include "dor00002/qt/qt_dialogs.h"
#include "dor00002/qt/qt_message_sink.h"
#include "dor00002/qt/teclado_numerico.h"
#include "qt_helpers.h"

using namespace dor00002::qt;

TEST(QtDialogs, WaitingWindowShowsTextAndProgressWhileWorkHoldsTheLoop) {
  QtDialogs d;
  d.AtivaProcesso(nullptr, "Aguarde a geração do Arquivo MFD");
  JanelaProcesso* j = d.janelaProcesso();
  ASSERT_NE(j, nullptr);
  EXPECT_TRUE(j->isVisible());
  EXPECT_EQ(j->windowModality(), Qt::ApplicationModal);  // no second press while the work runs
  EXPECT_EQ(j->texto(), QString::fromUtf8("Aguarde a geração do Arquivo MFD"));
  EXPECT_FALSE(j->barra()->isVisible());

  // Long work on this thread never returns to the event loop; the updates
  // turn it themselves, so what is posted to the window (its paint) is
  // delivered during the work.
  bool entregue = false;
  QTimer::singleShot(0, [&] { entregue = true; });
  for (int i = 1; i <= 5; ++i) d.UpdBarraProgresso(i, 5, "R0" + std::to_string(i));
  EXPECT_TRUE(entregue);
  EXPECT_TRUE(j->barra()->isVisible());
  EXPECT_EQ(j->barra()->maximum(), 5);
  EXPECT_EQ(j->barra()->value(), 5);
  EXPECT_EQ(j->textoProgresso(), "R05");
  d.UpdBarraProgresso(3, 10, "E2");
  EXPECT_EQ(j->barra()->value(), 3);
  j->grab().save(QStringLiteral(MENUFISCAL_SHOTS "/janela_processo.png"));
  d.DesativaProcesso();
  EXPECT_FALSE(j->isVisible());
  // A value beyond the maximum stays at the end of the bar.
  d.AtivaProcesso(nullptr, "outra");
  d.UpdBarraProgresso(12, 10, "");
  EXPECT_EQ(j->barra()->value(), 10);
  d.DesativaProcesso();
}

TEST(QtDialogs, TouchCalendarAnswersTheDateOrNothing) {
  setenv("MENUFISCAL_NOW", "2024-03-15 10:00:00", 1);
  QtDialogs d;
  quandoAbrir<CalendarioToque>(
      [](CalendarioToque* c) {
        EXPECT_EQ(c->data(), QDate(2024, 3, 15));  // opens on the station's day
        c->calendario()->setSelectedDate(QDate(2024, 1, 2));
        toca(c, "confirmar");
      },
      "calendario");
  EXPECT_EQ(d.TouchCalendar(0, 0, 0), "02/01/2024");

  quandoAbrir<CalendarioToque>([](CalendarioToque* c) {
    c->calendario()->setSelectedDate(QDate(2023, 12, 31));
    toca(c, "hoje");
    EXPECT_EQ(c->data(), QDate(2024, 3, 15));
    toca(c, "confirmar");
  });
  EXPECT_EQ(d.TouchCalendar(), "15/03/2024");

  quandoAbrir<CalendarioToque>([](CalendarioToque* c) { toca(c, "cancelar"); });
  EXPECT_EQ(d.TouchCalendar(), "");
  // Esc is a cancel too.
  quandoAbrir<CalendarioToque>([](CalendarioToque* c) { QTest::keyClick(c, Qt::Key_Escape); });
  EXPECT_EQ(d.TouchCalendar(), "");
  unsetenv("MENUFISCAL_NOW");
}

TEST(QtDialogs, NumericKeypad) {
  QtDialogs d;
  // Title, prompt, the digits pressed; the value shown first is replaced by
  // the first digit.
  std::string valor = "000009";
  quandoAbrir<TecladoNumericoDialog>(
      [](TecladoNumericoDialog* t) {
        EXPECT_EQ(t->findChild<QLabel*>("titulo")->text(), "COO Inicial");
        EXPECT_EQ(t->findChild<QLabel*>("rotulo")->text(), "Digite COO Inicial");
        EXPECT_EQ(t->valor(), "000009");
        for (const char* k : {"tecla1", "tecla2", "tecla0"}) toca(t, k);
        toca(t, "apagar");
        toca(t, "tecla7");
        toca(t, "confirmar");
      },
      "teclado_numerico");
  EXPECT_TRUE(d.TecladoNumerico(valor, "COO Inicial", "Digite COO Inicial", "COO Inicial deve ser informado.", 10));
  EXPECT_EQ(valor, "127");

  // At most `tamanho` digits.
  valor.clear();
  quandoAbrir<TecladoNumericoDialog>([](TecladoNumericoDialog* t) {
    for (int i = 0; i < 5; ++i) toca(t, "tecla8");
    toca(t, "confirmar");
  });
  EXPECT_TRUE(d.TecladoNumerico(valor, "Redução Inicial", "Digite Redução Inicial", "", 3));
  EXPECT_EQ(valor, "888");

  // An empty value is refused with the empty-value text and the keypad
  // stays open; cancelled, the value is unchanged.
  valor = "55";
  quandoAbrir<TecladoNumericoDialog>([](TecladoNumericoDialog* t) {
    toca(t, "limpar");
    toca(t, "confirmar");
    EXPECT_TRUE(t->isVisible());
    EXPECT_EQ(t->aviso(), "COO Final deve ser informado.");
    t->grab().save(QStringLiteral(MENUFISCAL_SHOTS "/teclado_numerico_vazio.png"));
    toca(t, "cancelar");
  });
  EXPECT_FALSE(d.TecladoNumerico(valor, "COO Final", "Digite COO Final", "COO Final deve ser informado.", 10));
  EXPECT_EQ(valor, "55");

  // The station's keyboard types digits and only digits.
  valor.clear();
  quandoAbrir<TecladoNumericoDialog>([](TecladoNumericoDialog* t) {
    QTest::keyClicks(t->visor(), "4a2");
    QTest::keyClick(t->visor(), Qt::Key_Return);
  });
  EXPECT_TRUE(d.TecladoNumerico(valor, "t", "r", "v", 10));
  EXPECT_EQ(valor, "42");
}

namespace {
ds::Dataset produtos() {
  ds::Dataset d("cdsProdPesq");
  d.GetFieldDefs().Add("CDPRODUTO", ds::FieldType::String, 10);
  d.GetFieldDefs().Add("NMPRODUTO", ds::FieldType::String, 50);
  d.GetFieldDefs().Add("CDARVPROD", ds::FieldType::String, 20);
  d.GetFieldDefs().Add("QTESTOQDIA", ds::FieldType::Float);
  d.CreateDataSet();
  d.FieldByName("CDPRODUTO").SetDisplayLabel("Código");
  d.FieldByName("NMPRODUTO").SetDisplayLabel("Nome do Produto");
  d.FieldByName("CDARVPROD").SetVisible(false);
  d.AppendRecord({"0001", "CAFÉ TORRADO 500G", "01.01", 12.0});
  d.AppendRecord({"0002", "ÁGUA MINERAL 500ML", "01.02", 140.0});
  d.AppendRecord({"0003", "PÃO DE QUEIJO", "02.01", 9.5});
  d.AppendRecord({"0004", "CAFÉ EXPRESSO", "03.01", 30.0});
  d.First();
  return d;
}
QTableView* tabela(PesquisaDialog* p) { return p->tabela(); }
}  // namespace

TEST(QtDialogs, SearchShowsTheVisibleFieldsSortsFiltersAndChooses) {
  QtDialogs d;
  ds::Dataset dados = produtos();
  quandoAbrir<PesquisaDialog>([](PesquisaDialog* p) {
    EXPECT_EQ(p->titulos(), (QStringList{QString::fromUtf8("Código"), "Nome do Produto", "QTESTOQDIA"}));
    EXPECT_EQ(p->linhasMostradas(), (QList<int>{1, 2, 3, 4}));
    // A press on a column title sorts by it; numbers as numbers.
    QHeaderView* cab = tabela(p)->horizontalHeader();
    QTest::mouseClick(cab->viewport(), Qt::LeftButton, {}, QPoint(cab->sectionViewportPosition(1) + 5, 5));
    EXPECT_EQ(p->linhasMostradas(), (QList<int>{2, 4, 1, 3}));
    QTest::mouseClick(cab->viewport(), Qt::LeftButton, {}, QPoint(cab->sectionViewportPosition(2) + 5, 5));
    EXPECT_EQ(p->linhasMostradas(), (QList<int>{3, 1, 4, 2}));
    p->grab().save(QStringLiteral(MENUFISCAL_SHOTS "/pesquisa.png"));
    // The filter keeps the rows holding the text, in any letter case.
    QTest::keyClicks(p->filtro(), "caf");
    EXPECT_EQ(p->linhasMostradas().size(), 2);
    // The operator touches "CAFÉ EXPRESSO" and chooses it.
    const QList<int> linhas = p->linhasMostradas();
    const int r = static_cast<int>(linhas.indexOf(4));
    ASSERT_GE(r, 0);
    QTableView* t = tabela(p);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(t->model()->index(r, 1)).center());
    EXPECT_EQ(p->recNoEscolhido(), 4);
    toca(p, "selecionar");
  });
  EXPECT_TRUE(d.Pesquisa(dados, "", "S"));
  EXPECT_EQ(dados.RecNo(), 4);
  EXPECT_EQ(dados.FieldByName("NMPRODUTO").AsString(), "CAFÉ EXPRESSO");

  // Cancelled: the cursor stays where it was.
  dados.SetRecNo(2);
  quandoAbrir<PesquisaDialog>([](PesquisaDialog* p) {
    EXPECT_EQ(p->recNoEscolhido(), 2);  // the dataset's row is selected at start
    toca(p, "cancelar");
  });
  EXPECT_FALSE(d.Pesquisa(dados));
  EXPECT_EQ(dados.RecNo(), 2);

  // A filter that leaves nothing cannot choose.
  quandoAbrir<PesquisaDialog>([](PesquisaDialog* p) {
    QTest::keyClicks(p->filtro(), "nada disso");
    EXPECT_TRUE(p->linhasMostradas().isEmpty());
    EXPECT_FALSE(p->findChild<QAbstractButton*>("selecionar")->isEnabled());
    toca(p, "cancelar");
  });
  EXPECT_FALSE(d.Pesquisa(dados));
}

TEST(QtDialogs, SearchOverAnEmptyDataset) {
  QtDialogs d;
  ds::Dataset vazio = produtos();
  vazio.EmptyDataSet();
  quandoAbrir<PesquisaDialog>([](PesquisaDialog* p) {
    EXPECT_TRUE(p->findChild<QLabel*>("vazio")->isVisible());
    EXPECT_FALSE(p->findChild<QAbstractButton*>("selecionar")->isEnabled());
    toca(p, "cancelar");
  });
  EXPECT_FALSE(d.Pesquisa(vazio));
}

TEST(QtDialogs, MessageBoxHasTheIconOfItsKind) {
  QtMessageSink sink;
  int antes = 0;
  sink.SetAntesDeMostrar([&] { ++antes; });
  const struct {
    kal::TTipoMsg kind;
    QMessageBox::Icon icone;
    const char* imagem;
  } casos[] = {{kal::TTipoMsg::Informacao, QMessageBox::Information, "mensagem_informacao"},
               {kal::TTipoMsg::Pergunta, QMessageBox::Question, nullptr},
               {kal::TTipoMsg::Aviso, QMessageBox::Warning, "mensagem_aviso"},
               {kal::TTipoMsg::Erro, QMessageBox::Critical, "mensagem_erro"}};
  for (const auto& c : casos) {
    const QMessageBox::Icon icone = c.icone;
    quandoAbrir<QMessageBox>(
        [icone](QMessageBox* m) {
          EXPECT_EQ(m->icon(), icone);
          EXPECT_EQ(m->text(), QString::fromUtf8("Comando não executado pela impressora fiscal."));
          EXPECT_EQ(m->windowTitle(), "Menu Fiscal");
          toca(m, "ok");
        },
        c.imagem);
    sink.show({"Comando não executado pela impressora fiscal.", "", c.kind, "007"});
  }
  EXPECT_EQ(antes, 4);
}
