// The numeric keypad: the title, the prompt, a display of the digits typed
// (at most the size given), ten large digit keys, "Limpar" and "←", and
// "Cancelar" / "Confirmar". Confirming an empty display shows the empty-value
// text and keeps the keypad open. The station's keyboard types too.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace dor00002::qt {

class TecladoNumericoDialog : public QDialog {
  Q_OBJECT
 public:
  TecladoNumericoDialog(const QString& valor, const QString& titulo, const QString& rotulo, const QString& textoVazio,
                        int tamanho, QWidget* parent = nullptr);

  QString valor() const;
  QString aviso() const;  // the empty-value text once shown
  QLineEdit* visor() const { return visor_; }

  void accept() override;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void digita(QChar c);

  QLineEdit* visor_;
  QLabel* aviso_;
  QString textoVazio_;
};

}  // namespace dor00002::qt
