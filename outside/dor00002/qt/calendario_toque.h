// The touch calendar: a month of large day cells, month and year buttons,
// "Hoje", "Cancelar" and "Confirmar". A day pressed twice (or double-clicked)
// confirms it.
#pragma once

#include <QDate>
#include <QDialog>

class QCalendarWidget;

namespace dor00002::qt {

class BotaoToque;

class CalendarioToque : public QDialog {
  Q_OBJECT
 public:
  // Opens on `inicial` (the station's date when invalid).
  explicit CalendarioToque(QDate inicial = {}, QWidget* parent = nullptr);

  QDate data() const;
  // The picked date as dd/mm/yyyy once confirmed; empty otherwise.
  QString resultado() const;
  QCalendarWidget* calendario() const { return calendario_; }

 private:
  QCalendarWidget* calendario_;
};

}  // namespace dor00002::qt
