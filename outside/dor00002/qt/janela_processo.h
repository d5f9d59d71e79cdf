// The waiting window: a text over the window while long work runs, and a
// progress bar that appears with the first progress update. It blocks the
// operator's input to the other windows while it is open, and repaints
// itself on every update although the work holds the event loop.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace dor00002::qt {

class JanelaProcesso : public QWidget {
  Q_OBJECT
 public:
  explicit JanelaProcesso(QWidget* sobre = nullptr);

  // Shows the window with the text, centred over `sobre` (the screen when
  // none), and paints it before returning.
  void Abre(const QString& texto, QWidget* sobre);
  // `posicao` of `maximo` (no maximum: a bar without a known end), with a
  // text under the bar; painted before returning.
  void Progresso(int posicao, int maximo, const QString& texto);
  void Fecha();

  QString texto() const;
  QString textoProgresso() const;
  QProgressBar* barra() const { return barra_; }

 private:
  void pinta();

  QLabel* texto_;
  QProgressBar* barra_;
  QLabel* detalhe_;
};

}  // namespace dor00002::qt
