/*
 * Shows a message to the operator and waits for the answer. show() runs the optional hook, has
 * CriaCaixaMensagem build and style the box, runs it, and deletes it once it is closed.
 */
#include "dor00002/qt/qt_message_sink.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>

#include "dor00002/qt/estilo.h"

namespace dor00002::qt {

QMessageBox::Icon IconeDe(kal::TTipoMsg kind) {
  switch (kind) {
    case kal::TTipoMsg::Informacao: return QMessageBox::Information;
    case kal::TTipoMsg::Pergunta: return QMessageBox::Question;
    case kal::TTipoMsg::Aviso: return QMessageBox::Warning;
    case kal::TTipoMsg::Erro: return QMessageBox::Critical;
  }
  // Reached only by a value outside the four kinds; the box then has no icon.
  return QMessageBox::NoIcon;
}

QMessageBox* CriaCaixaMensagem(const kal::ShownMessage& message, QWidget* parent) {
  auto* box = new QMessageBox(parent);
  box->setObjectName(QStringLiteral("Mensagem"));
  AplicaEstilo(*box);
  box->setIcon(IconeDe(message.kind));
  box->setWindowTitle(message.title.empty() ? QStringLiteral("Menu Fiscal") : QString::fromStdString(message.title));
  // Without this Qt guesses the format, and a text holding tags would be rendered as rich text.
  box->setTextFormat(Qt::PlainText);
  box->setText(QString::fromStdString(message.text));
  QPushButton* ok = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  ok->setObjectName(QStringLiteral("ok"));
  ok->setMinimumSize(140, 52);
  ok->setFont(FonteBotao());
  box->setDefaultButton(ok);
  // Esc and closing the window end the box as OK does.
  box->setEscapeButton(ok);
  return box;
}

void QtMessageSink::show(const kal::ShownMessage& message) {
  // The hook runs before the active window is looked up and the box is built.
  if (antes_) antes_();
  QMessageBox* box = CriaCaixaMensagem(message, QApplication::activeWindow());
  box->exec();
  // exec() returns only after the box is closed. Being a child of the active window, the box would
  // otherwise live on until that window is destroyed.
  delete box;
}

}  // namespace dor00002::qt
