/*
 * Shows a frameless waiting window for work that runs on the interface thread. Abre resets and
 * centres it, Progresso moves the bar, and both end in pinta so the change is visible before the
 * work goes on. Fecha only hides the window, which lets the same object serve the next run.
 */
#include "dor00002/qt/janela_processo.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include "dor00002/qt/estilo.h"

namespace dor00002::qt {

JanelaProcesso::JanelaProcesso(QWidget* sobre) : QWidget(sobre, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("JanelaProcesso"));
  AplicaEstilo(*this);
  setWindowModality(Qt::ApplicationModal);
  // A direct QWidget subclass does not draw a style sheet background or border without this
  // attribute.
  setAttribute(Qt::WA_StyledBackground);
  // The new rule is appended because setStyleSheet replaces the old text, so this must follow
  // AplicaEstilo. The selector by object name keeps the border off the labels inside.
  setStyleSheet(
      styleSheet() +
      QStringLiteral("#JanelaProcesso { background: #ffffff; border: 3px solid #1d5c96; border-radius: 8px; }"));
  setFixedWidth(400);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(22, 20, 22, 20);
  l->setSpacing(14);
  auto* titulo = new QLabel(QStringLiteral("Aguarde"), this);
  titulo->setFont(FonteTitulo());
  titulo->setStyleSheet(QStringLiteral("color: #132f4c;"));
  titulo->setAlignment(Qt::AlignCenter);
  texto_ = new QLabel(this);
  texto_->setObjectName(QStringLiteral("texto"));
  texto_->setWordWrap(true);
  texto_->setAlignment(Qt::AlignCenter);
  texto_->setFont(FonteBase());
  barra_ = new QProgressBar(this);
  barra_->setObjectName(QStringLiteral("barra"));
  barra_->setFont(FonteBase());
  barra_->hide();
  detalhe_ = new QLabel(this);
  detalhe_->setObjectName(QStringLiteral("detalhe"));
  detalhe_->setWordWrap(true);
  detalhe_->setAlignment(Qt::AlignCenter);
  detalhe_->hide();
  l->addWidget(titulo);
  l->addWidget(texto_);
  l->addWidget(barra_);
  l->addWidget(detalhe_);
}

QString JanelaProcesso::texto() const { return texto_->text(); }
QString JanelaProcesso::textoProgresso() const { return detalhe_->text(); }

void JanelaProcesso::Abre(const QString& texto, QWidget* sobre) {
  texto_->setText(texto);
  // The window is reused, so the bar and detail of an earlier run are cleared away first.
  barra_->hide();
  detalhe_->clear();
  detalhe_->hide();
  adjustSize();
  QRect area;
  if (sobre && sobre->isVisible()) area = QRect(sobre->mapToGlobal(QPoint(0, 0)), sobre->size());
  else if (QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
  // The size must be settled by adjustSize before this. For a 400 by 200 window over a 1024 by 768
  // area at the origin, the centres (511, 383) and (199, 99) give the position (312, 284).
  if (area.isValid()) move(area.center() - rect().center());
  show();
  raise();
  pinta();
}

void JanelaProcesso::Progresso(int posicao, int maximo, const QString& texto) {
  // Positions outside the range are clamped: 12 of 10 shows as 10, and -3 as 0. With no positive
  // maximum, the range 0 to 0 makes Qt draw a busy bar.
  if (maximo > 0) {
    barra_->setRange(0, maximo);
    barra_->setValue(std::clamp(posicao, 0, maximo));
  } else {
    barra_->setRange(0, 0);
  }
  barra_->show();
  detalhe_->setText(texto);
  detalhe_->setVisible(!texto.isEmpty());
  adjustSize();
  pinta();
}

void JanelaProcesso::Fecha() { hide(); }

void JanelaProcesso::pinta() {
  // The work runs on this thread and holds the event loop: the window
  // paints now, and the operator's input waits until the work is done.
  repaint();
  // Timers and posted events still run here, so other slots may fire in the middle of the caller's
  // work.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace dor00002::qt
