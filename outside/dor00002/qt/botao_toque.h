// The touch button of the window and its dialogs: a large rounded target
// whose caption wraps and shrinks to fit, keeps its '&' mnemonic underlined,
// and whose colours tell at a glance whether it can be pressed (coloured,
// white bold text), is pressed down (amber, sticky) or is disabled (pale
// grey, lighter text).
#pragma once

#include <QAbstractButton>

namespace dor00002::qt {

class BotaoToque : public QAbstractButton {
  Q_OBJECT
 public:
  enum class Papel {
    Menu,      // a function of the main menu
    Acao,      // the action of a panel or dialog (print, generate, confirm)
    Opcao,     // a choice (range, kind); shown amber while down
    Auxiliar,  // a picker, a digit, a scroll arrow
    Fechar,    // closes a panel or the window
  };

  explicit BotaoToque(const QString& texto = {}, Papel papel = Papel::Menu, QWidget* parent = nullptr);

  Papel papel() const { return papel_; }
  void setPapel(Papel p);
  // The sticky state of a choice button (not the press of the finger).
  bool marcado() const { return marcado_; }
  void setMarcado(bool m);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  Papel papel_;
  bool marcado_ = false;
};

}  // namespace dor00002::qt
