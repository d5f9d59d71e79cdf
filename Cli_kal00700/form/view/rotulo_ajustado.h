// A one-line label whose text shrinks until it fits the label's width:
// the form's labels have fixed places, and the operation titles are long.
#pragma once

#include <QLabel>

namespace cli::form::view {

class RotuloAjustado : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace cli::form::view
