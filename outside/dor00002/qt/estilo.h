// The look shared by the Menu Fiscal window and its dialogs: a touch screen
// read at arm's length, so large type, large targets and strong contrast
// between what can be pressed and what cannot.
#pragma once

#include <QColor>
#include <QFont>

class QApplication;
class QWidget;

namespace dor00002::qt {

// Fonts: DejaVu Sans (installed with the station's fonts) at sizes meant
// for reading at arm's length.
QFont FonteBase();    // fields, labels, tables
QFont FonteBotao();   // button captions
QFont FonteTitulo();  // window and dialog titles
QFont FonteGrande();  // the keypad's digits and its display

namespace cor {
inline const QColor fundoJanela{0xEE, 0xF2, 0xF6};
inline const QColor fundoPainel{0xFF, 0xFF, 0xFF};
inline const QColor bordaPainel{0x9A, 0xA8, 0xB8};
inline const QColor titulo{0x13, 0x2F, 0x4C};
inline const QColor texto{0x1B, 0x1F, 0x24};
inline const QColor aviso{0xB0, 0x2A, 0x1E};
}  // namespace cor

// The application font, palette and the style sheet of fields, tables and
// progress bars. Called once when the window's application starts.
void AplicaEstilo(QApplication& app);
// The same style sheet on one widget tree (a window created inside an
// application that has its own style).
void AplicaEstilo(QWidget& w);

}  // namespace dor00002::qt
