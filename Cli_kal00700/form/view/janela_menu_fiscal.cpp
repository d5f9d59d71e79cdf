/*
 * Draws a form object as Qt widgets and hands the operator's input back to it. The constructor
 * builds one widget per control, looked up by control name from then on. Clicks, typing and keys
 * pass through executa, which runs one form handler inside Barreira and then calls Sincroniza to
 * copy the form's state onto the widgets. Two flags guard that cycle: ocupado_ drops input that
 * arrives during a handler, and sincronizando_ keeps the copying itself from being taken as input.
 * ExecutaModal waits in a local event loop that executa ends once a handler has closed the form.
 */
#include "Cli_kal00700/form/view/janela_menu_fiscal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTableView>

#include "Cli_kal00700/form/frm_rel_fiscais.h"
#include "Cli_kal00700/form/view/disposicao.h"
#include "Cli_kal00700/form/view/modelo_grade.h"
#include "Cli_kal00700/form/view/rotulo_ajustado.h"
#include "Cli_kal00700/messages/barreira.h"
#include "dataset/dataset.h"
#include "dor00002/qt/botao_toque.h"
#include "dor00002/qt/estilo.h"

namespace cli::form::view {

using dor00002::qt::BotaoToque;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QRect retangulo(const Geometry& g) { return {g.left, g.top, g.width, g.height}; }

// A layer over the menu: the working notebook or a panel of the window.
bool camada(const ControlRow& r) {
  return r.container.empty() && (r.kind == ControlKind::Notebook || r.kind == ControlKind::Panel);
}

const char* const kSemAcao = "Função não disponível nesta versão";

const char* const kFolha = R"(
#JanelaMenuFiscal { background: #eef2f6; border: 2px solid #132f4c; }
)";

}  // namespace

JanelaMenuFiscal::JanelaMenuFiscal(TfrmRelFiscais& form, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), form_(form) {
  // The selector in kFolha matches this object name, so the two must change together or the window
  // loses its background and border.
  setObjectName(QStringLiteral("JanelaMenuFiscal"));
  setAttribute(Qt::WA_StyledBackground);
  dor00002::qt::AplicaEstilo(*this);
  // Appended to the sheet already on the widget, because setStyleSheet replaces the whole text.
  setStyleSheet(styleSheet() + QString::fromUtf8(kFolha));
  setFixedSize(form_.geometry.width, form_.geometry.height);
  // The widgets must exist before the Sincroniza that ends the constructor, which looks each
  // control up with at() and would throw on a missing one.
  constroi();

  const struct {
    Qt::Key tecla;
    Key key;
  } teclas[] = {{Qt::Key_Escape, Key::Esc}, {Qt::Key_F2, Key::F2}, {Qt::Key_F3, Key::F3},
                {Qt::Key_F6, Key::F6},      {Qt::Key_F7, Key::F7}, {Qt::Key_F8, Key::F8}};
  for (const auto& t : teclas) {
    auto* atalho = new QShortcut(QKeySequence(t.tecla), this);
    atalho->setContext(Qt::WindowShortcut);
    // Copied for the lambda, which outlives both the loop and the local table.
    const Key key = t.key;
    connect(atalho, &QShortcut::activated, this, [this, key] { executa([this, key] { form_.FormKeyDown(key); }); });
  }
  // The Alt letters of the captions: the window resolves them itself, so a
  // panel's letter wins over the same letter of the menu behind it.
  for (int i = 0; i < 36; ++i) {
    // Indexes 0 to 25 give A to Z and 26 to 35 give the digits 0 to 9, so i = 28 is the key 2.
    const Qt::Key tecla = static_cast<Qt::Key>(i < 26 ? Qt::Key_A + i : Qt::Key_0 + (i - 26));
    const QKeySequence seq(QKeyCombination(Qt::AltModifier, tecla));
    auto* atalho = new QShortcut(seq, this);
    atalho->setContext(Qt::WindowShortcut);
    connect(atalho, &QShortcut::activated, this, [this, seq] {
      const QStringList botoes = BotoesDoAtalho(seq);
      // No match, or several, presses nothing, so an ambiguous letter never picks a button by its
      // order.
      if (botoes.size() != 1) return;
      const std::string nome = botoes.front().toStdString();
      executa([this, nome] { form_.Click(nome); });
    });
  }
  Sincroniza();
}

JanelaMenuFiscal::~JanelaMenuFiscal() = default;

// Builds in two passes because a control may be listed before its container. The first pass
// creates and registers the widgets and notebook pages; the second gives each its parent and
// position. A control name is the key in every map, so names must be unique.
void JanelaMenuFiscal::constroi() {
  // First every widget, then each into its container: the form lists its
  // controls in window order, not containers first.
  for (Control* c : form_.Controls()) {
    const std::string nome = c->name;
    const ControlRow* lugar = FindControlRow(nome);
    // True for a control placed inside another one. Only notebooks and panels standing directly on
    // the window get the framed style below.
    const bool interno = lugar && !lugar->container.empty();
    QWidget* w = nullptr;
    if (auto* b = dynamic_cast<Button*>(c)) {
      auto* botao = new BotaoToque(q(b->caption), PapelDe(lugar ? lugar->role : Role::Menu));
      // Qt derives a shortcut from the & in a button's text. It is cleared so that Alt letters
      // reach only the window's own shortcuts, which would otherwise be ambiguous with it.
      botao->setShortcut(QKeySequence());
      connect(botao, &QAbstractButton::clicked, this, [this, nome] { executa([this, nome] { form_.Click(nome); }); });
      w = botao;
    } else if (auto* e = dynamic_cast<Edit*>(c)) {
      auto* campo = new QLineEdit;
      campo->installEventFilter(this);
      // Each edit goes to the form at once, and the synchronisation that follows writes back the
      // text the form holds, so a handler can alter what was typed.
      connect(campo, &QLineEdit::textEdited, this, [this, nome](const QString& texto) {
        if (sincronizando_) return;
        executa([this, nome, texto] { form_.SetText(nome, texto.toStdString()); });
      });
      (void)e;
      w = campo;
    } else if (auto* l = dynamic_cast<Label*>(c)) {
      auto* rotulo = new RotuloAjustado(q(l->caption));
      // Plain text keeps a caption containing markup characters from being drawn as rich text.
      rotulo->setTextFormat(Qt::PlainText);
      if (nome == "lblMenuFiscal") {
        rotulo->setFont(dor00002::qt::FonteTitulo());
        rotulo->setStyleSheet(QStringLiteral("color: #132f4c;"));
      } else if (nome == "lblOperacao" || nome == "lblTipoPaf" || nome == "lblEstoque") {
        QFont f = dor00002::qt::FonteBase();
        f.setBold(true);
        rotulo->setFont(f);
        rotulo->setStyleSheet(QStringLiteral("color: #132f4c;"));
      } else if (nome == "lblCodTela") {
        QFont f = dor00002::qt::FonteBase();
        f.setPointSizeF(7.5);
        rotulo->setFont(f);
        rotulo->setStyleSheet(QStringLiteral("color: #5b6673;"));
      }
      w = rotulo;
    } else if (auto* n = dynamic_cast<Notebook*>(c)) {
      auto* pilha = new QStackedWidget;
      Paginas paginas;
      paginas.pilha = pilha;
      // Shown whenever the form's page name matches none of the notebook's pages, an empty name
      // included.
      paginas.vazia = new QWidget;
      pilha->addWidget(paginas.vazia);
      for (const std::string& nomePagina : n->pages) {
        auto* pagina = new QWidget;
        if (!interno) {
          pagina->setProperty("estilo", QStringLiteral("pagina"));
          pagina->setAttribute(Qt::WA_StyledBackground);
        }
        pagina->setProperty("pagina", q(nomePagina));
        pilha->addWidget(pagina);
        paginas.porNome[nomePagina] = pagina;
      }
      if (!interno) {
        auto* sombra = new QGraphicsDropShadowEffect(pilha);
        sombra->setBlurRadius(18);
        sombra->setOffset(0, 3);
        sombra->setColor(QColor(0, 0, 0, 110));
        pilha->setGraphicsEffect(sombra);
      }
      notebooks_[nome] = std::move(paginas);
      w = pilha;
    } else if (dynamic_cast<Panel*>(c)) {
      auto* painel = new QFrame;
      if (!interno) {
        // A panel of its own over the menu; one inside a page is the page.
        painel->setProperty("estilo", QStringLiteral("painel"));
        painel->setAttribute(Qt::WA_StyledBackground);
      }
      w = painel;
    } else if (auto* g = dynamic_cast<Grid*>(c)) {
      auto* grade = new QTableView;
      grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
      grade->setSelectionBehavior(QAbstractItemView::SelectRows);
      grade->setSelectionMode(QAbstractItemView::SingleSelection);
      // Touching the grid leaves the keyboard focus in the field that had it.
      grade->setFocusPolicy(Qt::NoFocus);
      grade->setAlternatingRowColors(true);
      grade->verticalHeader()->hide();
      grade->verticalHeader()->setDefaultSectionSize(32);
      grade->horizontalHeader()->setStretchLastSection(true);
      // A view without focus paints its selection in the inactive colours; giving these the active
      // values keeps the current row clearly marked.
      QPalette p = grade->palette();
      p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
      p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
      grade->setPalette(p);
      // The grid's model over its dataset, under a proxy for the operator's
      // sorting.
      Grade modelos;
      modelos.tabela = grade;
      // Both models are children of the table view and are deleted with it. The model keeps a
      // reference to the form's Grid, which must therefore outlive the window.
      modelos.modelo = new ModeloGrade(*g, grade);
      modelos.ordem = new QSortFilterProxyModel(grade);
      modelos.ordem->setSourceModel(modelos.modelo);
      grade->setModel(modelos.ordem);
      // The dataset's own order until the operator presses a column title.
      grade->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
      // Enabling sorting sorts at once by the header's current indicator, so the indicator has to
      // be set to no column before this call.
      grade->setSortingEnabled(true);
      grades_[nome] = modelos;
      w = grade;
    } else {
      w = new QWidget;
    }
    w->setObjectName(q(nome));
    w->setProperty("controle", q(nome));
    widgets_[nome] = w;
    nomes_[w] = nome;
  }

  for (Control* c : form_.Controls()) {
    QWidget* w = widgets_.at(c->name);
    const ControlRow* lugar = FindControlRow(c->name);
    // The window is the fallback parent: a control without a row, or whose container or page is
    // not found, still appears and is recorded in naoDispostos_.
    QWidget* pai = this;
    if (!lugar) {
      naoDispostos_ << q(c->name);
    } else if (!lugar->container.empty()) {
      auto nb = notebooks_.find(lugar->container);
      if (nb != notebooks_.end()) {
        auto pg = nb->second.porNome.find(lugar->page);
        if (pg != nb->second.porNome.end()) pai = pg->second;
        else naoDispostos_ << q(c->name);
      } else if (auto it = widgets_.find(lugar->container); it != widgets_.end()) {
        pai = it->second;
      } else {
        naoDispostos_ << q(c->name);
      }
    }
    // setParent moves a widget to the corner of its new parent and hides it, so the geometry comes
    // after it, and the next Sincroniza shows the widget again.
    w->setParent(pai);
    w->setGeometry(retangulo(c->geometry));
  }
  // The working notebook and the panels of the window lie over the menu,
  // the later rows over the earlier.
  for (const ControlRow& r : ControlRows())
    if (camada(r))
      if (QWidget* w = Widget(r.name)) w->raise();
  // Raised last, so the exit button stays above every layer and can still be pressed while one
  // covers the menu.
  if (QWidget* w = Widget("btnSair")) w->raise();
}

// Sorts the matching buttons into those inside the topmost visible layer and the rest. If a panel
// has two buttons with the letter and the menu one, the result is the panel's two, and the caller
// then presses none.
QStringList JanelaMenuFiscal::BotoesDoAtalho(const QKeySequence& atalho) const {
  // The layers over the menu, the topmost first.
  QWidget* acima = nullptr;
  const auto linhas = ControlRows();
  for (auto r = linhas.rbegin(); r != linhas.rend() && !acima; ++r)
    if (QWidget* w = camada(*r) ? Widget(r->name) : nullptr; w && w->isVisibleTo(this)) acima = w;
  QStringList naCamada, abaixo;
  for (Control* c : form_.Controls()) {
    auto* b = dynamic_cast<Button*>(c);
    if (!b) continue;
    QWidget* w = Widget(c->name);
    // isVisibleTo looks at hidden ancestors up to this window, so buttons on a notebook page that
    // is not current are left out, and the answer holds even before the window is shown.
    if (!w->isVisibleTo(this) || !w->isEnabled() || QKeySequence::mnemonic(q(b->caption)) != atalho) continue;
    (acima && acima->isAncestorOf(w) ? naCamada : abaixo) << q(c->name);
  }
  return acima && !naCamada.isEmpty() ? naCamada : abaixo;
}

QWidget* JanelaMenuFiscal::Widget(std::string_view controle) const {
  auto it = widgets_.find(controle);
  return it == widgets_.end() ? nullptr : it->second;
}

void JanelaMenuFiscal::executa(const std::function<void()>& handler) {
  // One handler at a time: input that arrives while one runs (its dialogs
  // hold their own event loops) is not taken as a second press.
  if (ocupado_) return;
  ocupado_ = true;
  Barreira(handler);
  ocupado_ = false;
  // Runs after the flag is cleared and before the closed check, so the widgets show the handler's
  // final state even when it closed the form.
  Sincroniza();
  if (form_.closed) {
    hide();
    // The loop exists only while ExecutaModal waits; a window shown in another way just hides and
    // emits the signal.
    if (laco_) laco_->quit();
    emit fechada();
  }
}

void JanelaMenuFiscal::Sincroniza() {
  // Stays set through the setFocus below, whose FocusIn event would otherwise be recorded by
  // eventFilter as a move by the operator.
  sincronizando_ = true;
  setWindowTitle(q(form_.Caption));
  for (Control* c : form_.Controls()) sincronizaControle(*c, widgets_.at(c->name));
  // The focus the form names, when the field can take it.
  if (auto* campo = qobject_cast<QLineEdit*>(Widget(form_.focus)))
    if (campo->isVisibleTo(this) && campo->isEnabled() && !campo->hasFocus()) campo->setFocus(Qt::OtherFocusReason);
  sincronizando_ = false;
}

// Each property is compared before it is set, so an unchanged control is neither redrawn nor
// disturbed while in use.
void JanelaMenuFiscal::sincronizaControle(Control& c, QWidget* w) {
  const QRect g = retangulo(c.geometry);
  if (w->geometry() != g) w->setGeometry(g);
  // A button whose action is not built is drawn disabled, and says so.
  const bool habilitado = form_.Habilitado(c);
  if (w->isEnabled() != habilitado) w->setEnabled(habilitado);
  // The two are equal exactly when widget and form disagree. isHidden is used because isVisible is
  // also false for a shown control on a page that is not current.
  if (w->isHidden() == c.visible) w->setVisible(c.visible);
  if (auto* b = dynamic_cast<Button*>(&c)) {
    auto* botao = static_cast<BotaoToque*>(w);
    if (botao->text() != q(b->caption)) {
      botao->setText(q(b->caption));
      // setText derives the shortcut from the new caption again, so it is cleared again.
      botao->setShortcut(QKeySequence());
    }
    const QString dica = form_.TemAcao(c.name) ? QString() : QString::fromUtf8(kSemAcao);
    if (botao->toolTip() != dica) botao->setToolTip(dica);
    botao->setMarcado(b->down);
  } else if (auto* e = dynamic_cast<Edit*>(&c)) {
    auto* campo = static_cast<QLineEdit*>(w);
    // A limit of zero or less means none, for which Qt's default of 32767 is used. The limit is
    // set before the text: going from 10 to 20 with a text of 15 characters would otherwise cut
    // it.
    const int maximo = e->maxLength > 0 ? e->maxLength : 32767;
    if (campo->maxLength() != maximo) campo->setMaxLength(maximo);
    // Setting the text moves the caret to the end, so equal text is left alone and the operator
    // can type in the middle of a field.
    if (campo->text() != q(e->text)) campo->setText(q(e->text));
  } else if (auto* l = dynamic_cast<Label*>(&c)) {
    auto* rotulo = static_cast<RotuloAjustado*>(w);
    if (rotulo->text() != q(l->caption)) rotulo->setText(q(l->caption));
  } else if (auto* n = dynamic_cast<Notebook*>(&c)) {
    const Paginas& paginas = notebooks_.at(c.name);
    auto pg = paginas.porNome.find(n->page);
    QWidget* atual = pg == paginas.porNome.end() ? paginas.vazia : pg->second;
    if (paginas.pilha->currentWidget() != atual) paginas.pilha->setCurrentWidget(atual);
  } else if (dynamic_cast<Grid*>(&c)) {
    sincronizaGrade(c, w);
  }
}

void JanelaMenuFiscal::sincronizaGrade(Control& c, QWidget*) {
  auto& g = static_cast<Grid&>(c);
  const Grade& grade = grades_.at(c.name);
  // The dataset may have changed in the handler: the view asks again for the
  // cells it shows, in the operator's order.
  grade.modelo->Atualiza();
  // A column without a positive width keeps the width the view gives it.
  for (int i = 0; i < static_cast<int>(g.columns.size()); ++i)
    if (g.columns[static_cast<std::size_t>(i)].width > 0)
      grade.tabela->setColumnWidth(i, g.columns[static_cast<std::size_t>(i)].width);
  // The row of the dataset's cursor, marked.
  if (!g.dataset || !g.dataset->Active()) return;
  const int atual = g.dataset->RecNo();
  // The model reset has already cleared the selection, so returning here leaves no row marked.
  if (atual < 1 || atual > grade.modelo->rowCount()) return;
  // RecNo counts from 1 and model rows from 0: record 3 is source row 2, which the proxy maps to
  // wherever the operator's sorting shows it.
  const QModelIndex linha = grade.ordem->mapFromSource(grade.modelo->index(atual - 1, 0));
  grade.tabela->selectRow(linha.row());
  grade.tabela->scrollTo(linha);
}

// Installed on the edit fields only. It watches events without consuming them, so the field still
// handles its own focus and mouse release.
bool JanelaMenuFiscal::eventFilter(QObject* o, QEvent* e) {
  auto it = nomes_.find(o);
  if (it != nomes_.end()) {
    const std::string nome = it->second;
    if (e->type() == QEvent::FocusIn && !sincronizando_) {
      // Without this, the next Sincroniza would pull the focus back to the field the form named
      // before.
      form_.focus = nome;
    } else if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
      // A field with an action of its own (a picker that opens on touch).
      auto* campo = qobject_cast<QLineEdit*>(o);
      if (campo && campo->isEnabled()) executa([this, nome] { form_.Click(nome); });
    }
  }
  return QWidget::eventFilter(o, e);
}

void JanelaMenuFiscal::ExecutaModal() {
  // Modality takes effect only when set before the window is shown.
  setWindowModality(Qt::ApplicationModal);
  if (QScreen* tela = screen() ? screen() : QGuiApplication::primaryScreen())
    move(tela->availableGeometry().center() - rect().center());
  Sincroniza();
  show();
  raise();
  activateWindow();
  // A form that is already closed would run no further handler to end the loop, so the wait is not
  // entered.
  if (form_.closed) {
    hide();
    return;
  }
  QEventLoop laco;
  laco_ = &laco;
  laco.exec();
  // The loop is a local object; the pointer is cleared before it goes out of scope so that a later
  // executa cannot reach it.
  laco_ = nullptr;
  hide();
}

void JanelaMenuFiscal::closeEvent(QCloseEvent* e) {
  // Closing the window is the operator closing the form: its close button.
  if (!form_.closed) executa([this] { form_.Click("btnSair"); });
  // The form may refuse to close, or the click may be dropped because another handler is running;
  // the window then stays open.
  if (form_.closed) e->accept();
  else e->ignore();
}

QPixmap JanelaMenuFiscal::Imagem() {
  Sincroniza();
  return grab();
}

}  // namespace cli::form::view
