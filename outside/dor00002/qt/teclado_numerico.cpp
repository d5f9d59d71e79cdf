/*
 * Lets the operator enter a number by touch or keyboard in a modal dialog. The constructor builds
 * the display, the keys and the two closing buttons; the digit keys go through digita(), while
 * "Limpar" and "←" edit the display directly. The text lives only in the display, so valor() reads
 * it from there. Confirmar and Enter both end in accept(), which decides whether the dialog may
 * close.
 */
#include "dor00002/qt/teclado_numerico.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "dor00002/qt/botao_toque.h"
#include "dor00002/qt/estilo.h"

namespace dor00002::qt {

TecladoNumericoDialog::TecladoNumericoDialog(const QString& valor, const QString& titulo, const QString& rotulo,
                                             const QString& textoVazio, int tamanho, QWidget* parent)
    : QDialog(parent), textoVazio_(textoVazio) {
  setObjectName(QStringLiteral("TecladoNumerico"));
  setWindowTitle(titulo);
  setModal(true);
  AplicaEstilo(*this);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(18, 14, 18, 18);
  l->setSpacing(10);

  auto* cabeca = new QLabel(titulo, this);
  cabeca->setObjectName(QStringLiteral("titulo"));
  cabeca->setFont(FonteTitulo());
  cabeca->setStyleSheet(QStringLiteral("color: #132f4c;"));
  auto* pergunta = new QLabel(rotulo, this);
  pergunta->setObjectName(QStringLiteral("rotulo"));
  pergunta->setWordWrap(true);
  visor_ = new QLineEdit(valor, this);
  visor_->setObjectName(QStringLiteral("visor"));
  visor_->setFont(FonteGrande());
  visor_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  visor_->setMinimumHeight(54);
  // Accepts digits only, and also the empty text, so the display can be cleared. The opening value
  // is set before the validator is installed and is not filtered by it.
  visor_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), visor_));
  // Zero or a negative size leaves Qt's own limit in place. An opening value that is too long is
  // cut: "12345" with a size of 3 shows "123".
  if (tamanho > 0) visor_->setMaxLength(tamanho);
  // The value shown first is replaced by the first digit typed.
  visor_->selectAll();
  aviso_ = new QLabel(this);
  aviso_->setObjectName(QStringLiteral("aviso"));
  aviso_->setWordWrap(true);
  aviso_->setStyleSheet(QStringLiteral("color: #b02a1e; font-weight: bold;"));
  // The explicit hide() is what aviso() tests, so it returns an empty text until accept() shows
  // the label.
  aviso_->hide();
  l->addWidget(cabeca);
  l->addWidget(pergunta);
  l->addWidget(visor_);
  l->addWidget(aviso_);

  auto* teclas = new QGridLayout;
  teclas->setSpacing(8);
  // Laid out row by row as on a calculator, with 7 8 9 on top: index 3 is "4" and goes to row 1,
  // column 0.
  const char* ordem = "789456123";
  for (int i = 0; i < 9; ++i) {
    const QChar c = QLatin1Char(ordem[i]);
    auto* b = new BotaoToque(QString(c), BotaoToque::Papel::Auxiliar, this);
    b->setObjectName(QStringLiteral("tecla") + c);
    b->setFont(FonteGrande());
    b->setMinimumSize(88, 62);
    // c is captured by value, so each key keeps its own digit after the loop has moved on.
    connect(b, &QAbstractButton::clicked, this, [this, c] { digita(c); });
    teclas->addWidget(b, i / 3, i % 3);
  }
  auto* limpar = new BotaoToque(QStringLiteral("Limpar"), BotaoToque::Papel::Auxiliar, this);
  limpar->setObjectName(QStringLiteral("limpar"));
  auto* zero = new BotaoToque(QStringLiteral("0"), BotaoToque::Papel::Auxiliar, this);
  zero->setObjectName(QStringLiteral("tecla0"));
  zero->setFont(FonteGrande());
  auto* apaga = new BotaoToque(QStringLiteral("←"), BotaoToque::Papel::Auxiliar, this);
  apaga->setObjectName(QStringLiteral("apagar"));
  apaga->setFont(FonteGrande());
  for (auto* b : {limpar, zero, apaga}) b->setMinimumSize(88, 62);
  teclas->addWidget(limpar, 3, 0);
  teclas->addWidget(zero, 3, 1);
  teclas->addWidget(apaga, 3, 2);
  connect(zero, &QAbstractButton::clicked, this, [this] { digita(QLatin1Char('0')); });
  connect(limpar, &QAbstractButton::clicked, this, [this] { visor_->clear(); });
  // While the opening value is still selected, one press removes all of it; after that each press
  // removes the last digit before the cursor.
  connect(apaga, &QAbstractButton::clicked, this, [this] {
    if (visor_->hasSelectedText()) visor_->del();
    else visor_->backspace();
  });
  l->addLayout(teclas);

  auto* fim = new QHBoxLayout;
  fim->setSpacing(12);
  auto* cancelar = new BotaoToque(QStringLiteral("&Cancelar"), BotaoToque::Papel::Fechar, this);
  cancelar->setObjectName(QStringLiteral("cancelar"));
  auto* confirmar = new BotaoToque(QStringLiteral("C&onfirmar"), BotaoToque::Papel::Acao, this);
  confirmar->setObjectName(QStringLiteral("confirmar"));
  for (auto* b : {cancelar, confirmar}) {
    b->setMinimumHeight(60);
    fim->addWidget(b, 1);
  }
  connect(cancelar, &QAbstractButton::clicked, this, &QDialog::reject);
  // accept() is virtual, so this connection runs the override below with its check for an empty
  // display.
  connect(confirmar, &QAbstractButton::clicked, this, &QDialog::accept);
  l->addLayout(fim);
  visor_->setFocus();
}

void TecladoNumericoDialog::digita(QChar c) {
  aviso_->hide();
  visor_->insert(QString(c));  // replaces a selection; stops at the maximum length
}

QString TecladoNumericoDialog::valor() const { return visor_->text(); }
// isHidden() is true only for a label hidden explicitly, so the text can be read even when the
// dialog itself is not on screen; isVisible() would be false there.
QString TecladoNumericoDialog::aviso() const { return aviso_->isHidden() ? QString() : aviso_->text(); }

void TecladoNumericoDialog::keyPressEvent(QKeyEvent* e) {
  // Enter confirms: the keypad's buttons are touch targets, not a default
  // push button the dialog would press.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    accept();
    return;
  }
  // The other keys keep the dialog's usual handling, such as Esc to cancel.
  QDialog::keyPressEvent(e);
}

// An empty display keeps the dialog open and gives the focus back to it; otherwise the base class
// closes the dialog with the result Accepted.
void TecladoNumericoDialog::accept() {
  if (visor_->text().isEmpty()) {
    aviso_->setText(textoVazio_);
    // Without an empty-value text no blank label appears, but the dialog still stays open.
    aviso_->setVisible(!textoVazio_.isEmpty());
    visor_->setFocus();
    return;
  }
  QDialog::accept();
}

}  // namespace dor00002::qt
