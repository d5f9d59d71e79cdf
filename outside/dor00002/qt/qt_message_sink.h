// The window's message box (kal::Mensagem): the text with the icon of its
// kind (information, question, warning, error) and one large "OK", over the
// active window.
#pragma once

#include <QMessageBox>
#include <functional>

#include "kal/messages.h"

namespace dor00002::qt {

QMessageBox::Icon IconeDe(kal::TTipoMsg kind);

class QtMessageSink : public kal::MessageSink {
 public:
  void show(const kal::ShownMessage& message) override;
  // Run before each box opens (the window brings its controls up to date
  // so the operator sees the state the message speaks of).
  void SetAntesDeMostrar(std::function<void()> f) { antes_ = std::move(f); }

 private:
  std::function<void()> antes_;
};

// The box of one message, not yet shown.
QMessageBox* CriaCaixaMensagem(const kal::ShownMessage& message, QWidget* parent);

}  // namespace dor00002::qt
