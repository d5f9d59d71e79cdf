/*
 * Draws a push button by hand over QAbstractButton, which supplies the press, click and shortcut
 * handling. The setters and changeEvent only request a repaint; paintEvent then reads the role,
 * the enabled, down and marked states, gets its three colours from coresDe, and paints body,
 * outline and caption in that order. sizeHint measures with the same text flags that painting
 * uses, so both wrap the caption by the same rules.
 */
#include "dor00002/qt/botao_toque.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "dor00002/qt/estilo.h"

namespace dor00002::qt {

namespace {
struct Cores {
  QColor fundo, borda, texto;
};

// The order of the tests sets the precedence: disabled beats marked, and marked beats the role. A
// marked button that is disabled therefore turns grey, and a marked one looks amber whatever its
// role.
Cores coresDe(BotaoToque::Papel papel, bool habilitado, bool pressionado, bool marcado) {
  if (!habilitado) return {QColor(0xE1, 0xE5, 0xEA), QColor(0xC9, 0xCF, 0xD6), QColor(0xA0, 0xA8, 0xB1)};
  if (marcado)
    return {pressionado ? QColor(0xD9, 0x96, 0x00) : QColor(0xF2, 0xA9, 0x00), QColor(0x9C, 0x6C, 0x00),
            QColor(0x1B, 0x1B, 0x1B)};
  Cores c;
  switch (papel) {
    case BotaoToque::Papel::Menu: c = {QColor(0x1D, 0x5C, 0x96), QColor(0x12, 0x40, 0x6B), Qt::white}; break;
    case BotaoToque::Papel::Acao: c = {QColor(0x2F, 0x8A, 0x3C), QColor(0x1E, 0x5E, 0x28), Qt::white}; break;
    case BotaoToque::Papel::Opcao: c = {Qt::white, QColor(0x1D, 0x5C, 0x96), QColor(0x12, 0x40, 0x6B)}; break;
    case BotaoToque::Papel::Auxiliar:
      c = {QColor(0xD6, 0xE6, 0xF7), QColor(0x5C, 0x86, 0xB3), QColor(0x12, 0x40, 0x6B)};
      break;
    case BotaoToque::Papel::Fechar: c = {QColor(0xC0, 0x39, 0x2B), QColor(0x86, 0x22, 0x18), Qt::white}; break;
  }
  // A factor of 125 divides the brightness by 1.25: the Menu blue, with a brightness of 150, drops
  // to 120.
  if (pressionado) c.fundo = c.fundo.darker(125);
  return c;
}

constexpr int kFlags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
constexpr double kMenorFonte = 7.0;
}  // namespace

BotaoToque::BotaoToque(const QString& texto, Papel papel, QWidget* parent) : QAbstractButton(parent), papel_(papel) {
  setText(texto);
  setFont(FonteBotao());
  // A touch target: the finger does not move the keyboard focus, so the
  // field being filled keeps it while a picker is pressed.
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
}

void BotaoToque::setPapel(Papel p) {
  if (papel_ == p) return;
  papel_ = p;
  update();
}

void BotaoToque::setMarcado(bool m) {
  if (marcado_ == m) return;
  marcado_ = m;
  update();
}

QSize BotaoToque::sizeHint() const {
  const QFontMetrics fm(font());
  // The caption wraps at 220 pixels here. A text 100 wide asks for 128, while one 30 wide would
  // give 58 and is raised to 64.
  const QRect r = fm.boundingRect(QRect(0, 0, 220, 400), kFlags, text());
  return {std::max(r.width() + 28, 64), std::max(r.height() + 20, 52)};
}

QSize BotaoToque::minimumSizeHint() const { return {48, 44}; }

void BotaoToque::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange || e->type() == QEvent::FontChange) update();
  QAbstractButton::changeEvent(e);
}

void BotaoToque::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Cores c = coresDe(papel_, isEnabled(), isDown(), marcado_);
  const QRectF caixa = QRectF(rect()).adjusted(1, 1, -1, -1);
  QPainterPath forma;
  forma.addRoundedRect(caixa, 6, 6);
  if (isEnabled() && !isDown()) {
    // A soft light from above: the button stands out of the panel.
    QLinearGradient luz(caixa.topLeft(), caixa.bottomLeft());
    // A factor of 100 leaves the colour as it is, so an unmarked Opcao stays flat white; the
    // others start 18% brighter at the top.
    luz.setColorAt(0, c.fundo.lighter(papel_ == Papel::Opcao && !marcado_ ? 100 : 118));
    luz.setColorAt(1, c.fundo);
    p.fillPath(forma, luz);
  } else {
    p.fillPath(forma, c.fundo);
  }
  p.setPen(QPen(c.borda, marcado_ ? 2.5 : 1.5));
  p.drawPath(forma);

  // The caption wraps, and shrinks until it fits the button.
  const QRect area = rect().adjusted(6, 3, -6, -3);
  QFont f = font();
  // From 10.5 points the size falls by 0.5 a turn, at most seven times, down to 7.0. That floor
  // ends the loop even when the text still does not fit. A font set in pixels reports -1 points
  // and so stops on the first turn.
  for (;;) {
    const QRect r = QFontMetrics(f).boundingRect(area, kFlags, text());
    if ((r.width() <= area.width() && r.height() <= area.height()) || f.pointSizeF() <= kMenorFonte) break;
    f.setPointSizeF(f.pointSizeF() - 0.5);
  }
  p.setFont(f);
  p.setPen(c.texto);
  p.drawText(area, kFlags, text());
}

}  // namespace dor00002::qt
