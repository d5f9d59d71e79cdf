/*
 * Supplies the fonts, colours and style sheet that give the windows one look. The named font
 * functions all go through one builder, and both AplicaEstilo overloads install the same base font
 * and sheet. The application overload also sets the palette; the widget overload leaves it alone.
 */
#include "dor00002/qt/estilo.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace dor00002::qt {

namespace {
// The style hint lets Qt pick another sans serif face when the named family is not installed.
// Sizes are fractional because button captions use 10.5 points.
QFont fonte(double pontos, bool negrito) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setStyleHint(QFont::SansSerif);
  f.setPointSizeF(pontos);
  f.setBold(negrito);
  return f;
}

// The raw string passes quotes and braces to Qt unchanged. The last two rules match a dynamic
// property named estilo, which Qt evaluates when it polishes a widget: set the property before the
// widget is shown, or polish it again after a change.
const char* const kFolha = R"(
QLineEdit {
  background: #ffffff; color: #1b1f24;
  border: 2px solid #8797a8; border-radius: 5px;
  padding: 2px 6px; selection-background-color: #1d5c96;
}
QLineEdit:focus { border: 2px solid #1d5c96; background: #fffbe6; }
QLineEdit:disabled { background: #e9ecef; color: #8a939c; border-color: #c3cad2; }
QTableView {
  background: #ffffff; alternate-background-color: #f1f5f9; color: #1b1f24;
  gridline-color: #d3dae2; border: 2px solid #8797a8; border-radius: 4px;
  selection-background-color: #1d5c96; selection-color: #ffffff;
}
QHeaderView::section {
  background: #dde6ef; color: #132f4c; font-weight: bold;
  border: none; border-right: 1px solid #b9c6d3; border-bottom: 2px solid #8797a8;
  padding: 4px 6px;
}
QProgressBar {
  border: 2px solid #8797a8; border-radius: 5px; background: #ffffff;
  text-align: center; color: #1b1f24; min-height: 26px;
}
QProgressBar::chunk { background: #2f8a3c; border-radius: 3px; }
QScrollBar:vertical { width: 26px; }
QScrollBar:horizontal { height: 26px; }
QCalendarWidget QToolButton { min-height: 36px; min-width: 36px; color: #132f4c; font-weight: bold; }
QCalendarWidget QWidget#qt_calendar_navigationbar { background: #dde6ef; }
QCalendarWidget QAbstractItemView:enabled { selection-background-color: #1d5c96; selection-color: #ffffff; }
QMessageBox QLabel#qt_msgbox_label { font-size: 12pt; color: #1b1f24; }
QMessageBox QPushButton {
  background: #1d5c96; color: #ffffff; border: 1px solid #12406b; border-radius: 6px;
  padding: 6px 18px; font-weight: bold;
}
QMessageBox QPushButton:pressed { background: #133f66; }
*[estilo="painel"] { background: #ffffff; border: 2px solid #1d5c96; border-radius: 8px; }
*[estilo="pagina"] { background: #ffffff; border: 2px solid #1d5c96; border-radius: 8px; }
)";
}  // namespace

QFont FonteBase() { return fonte(11, false); }
QFont FonteBotao() { return fonte(10.5, true); }
QFont FonteTitulo() { return fonte(14, true); }
QFont FonteGrande() { return fonte(18, true); }

void AplicaEstilo(QApplication& app) {
  app.setFont(FonteBase());
  QPalette p = app.palette();
  p.setColor(QPalette::Window, cor::fundoJanela);
  p.setColor(QPalette::WindowText, cor::texto);
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::Text, cor::texto);
  // Setting a role without a group writes all the groups, so the disabled colours must come after
  // the general ones or they would be overwritten.
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x8A, 0x93, 0x9C));
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x8A, 0x93, 0x9C));
  app.setPalette(p);
  app.setStyleSheet(QString::fromUtf8(kFolha));
}

// This replaces any sheet the widget already had. A caller with rules of its own must add them
// afterwards to styleSheet(), as JanelaProcesso does. Child widgets inherit the font unless they
// set their own.
void AplicaEstilo(QWidget& w) {
  w.setFont(FonteBase());
  w.setStyleSheet(QString::fromUtf8(kFolha));
}

}  // namespace dor00002::qt
