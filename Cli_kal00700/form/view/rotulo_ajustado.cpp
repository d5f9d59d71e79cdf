/*
 * Paints the label's text on one line, shrinking the font first and eliding only what still
 * overflows.
 */
#include "Cli_kal00700/form/view/rotulo_ajustado.h"

#include <QFontMetricsF>
#include <QPainter>

namespace cli::form::view {

void RotuloAjustado::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect area = contentsRect();
  QFont f = font();
  // A 12-point font goes to 11.5, 11 and so on, down to 7 at the lowest.
  while (QFontMetricsF(f).horizontalAdvance(text()) > area.width() && f.pointSizeF() > 7.0)
    f.setPointSizeF(f.pointSizeF() - 0.5);
  p.setFont(f);
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
  p.drawText(area, static_cast<int>(alignment()) | Qt::TextSingleLine,
             QFontMetrics(f).elidedText(text(), Qt::ElideRight, area.width()));
}

}  // namespace cli::form::view
