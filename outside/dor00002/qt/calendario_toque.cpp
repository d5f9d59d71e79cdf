/*
 * Asks for one date in a modal dialog. The constructor builds the whole window and wires each way
 * out to accept or reject, while the calendar widget itself holds the chosen day. Callers run
 * exec() first and read resultado() afterwards, since the text depends on how the dialog ended.
 */
#include "dor00002/qt/calendario_toque.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include "dor00002/qt/botao_toque.h"
#include "dor00002/qt/estilo.h"
#include "kal/datetime.h"

namespace dor00002::qt {

namespace {
// Builds the day from the kal clock instead of Qt's own, so the opening day and the "Hoje" button
// agree with the rest of the station code that uses kal.
QDate hojeDaEstacao() {
  const kal::DateParts d = kal::DecodeDateTime(kal::Date());
  return QDate(d.year, d.month, d.day);
}
}  // namespace

CalendarioToque::CalendarioToque(QDate inicial, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CalendarioToque"));
  setWindowTitle(QStringLiteral("Calendário"));
  setModal(true);
  AplicaEstilo(*this);
  const QDate hoje = hojeDaEstacao();
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(16, 14, 16, 16);
  l->setSpacing(12);
  auto* titulo = new QLabel(QStringLiteral("Escolha a data"), this);
  titulo->setFont(FonteTitulo());
  titulo->setStyleSheet(QStringLiteral("color: #132f4c;"));
  l->addWidget(titulo);

  calendario_ = new QCalendarWidget(this);
  calendario_->setObjectName(QStringLiteral("calendario"));
  calendario_->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
  calendario_->setFirstDayOfWeek(Qt::Sunday);
  calendario_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendario_->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
  calendario_->setGridVisible(true);
  QFont f = FonteBase();
  f.setPointSizeF(14);
  calendario_->setFont(f);
  calendario_->setMinimumSize(440, 340);
  QTextCharFormat fimDeSemana;
  fimDeSemana.setForeground(QColor(0xB0, 0x2A, 0x1E));
  calendario_->setWeekdayTextFormat(Qt::Saturday, fimDeSemana);
  calendario_->setWeekdayTextFormat(Qt::Sunday, fimDeSemana);
  // A default QDate is invalid, so a caller that passes nothing opens on today. Selecting a date
  // also turns the calendar to its month.
  calendario_->setSelectedDate(inicial.isValid() ? inicial : hoje);
  l->addWidget(calendario_, 1);

  auto* botoes = new QHBoxLayout;
  botoes->setSpacing(12);
  auto* bHoje = new BotaoToque(QStringLiteral("&Hoje"), BotaoToque::Papel::Auxiliar, this);
  bHoje->setObjectName(QStringLiteral("hoje"));
  auto* cancelar = new BotaoToque(QStringLiteral("&Cancelar"), BotaoToque::Papel::Fechar, this);
  cancelar->setObjectName(QStringLiteral("cancelar"));
  auto* confirmar = new BotaoToque(QStringLiteral("C&onfirmar"), BotaoToque::Papel::Acao, this);
  confirmar->setObjectName(QStringLiteral("confirmar"));
  // The equal stretch of 1 shares the row evenly, so the three buttons keep one width whatever
  // their captions.
  for (auto* b : {bHoje, cancelar, confirmar}) {
    b->setMinimumHeight(56);
    botoes->addWidget(b, 1);
  }
  l->addLayout(botoes);

  // The day is captured by value at construction, so it does not change if midnight passes while
  // the dialog is open. The button only moves the selection; the operator still has to confirm.
  connect(bHoje, &QAbstractButton::clicked, this, [this, hoje] { calendario_->setSelectedDate(hoje); });
  connect(cancelar, &QAbstractButton::clicked, this, &QDialog::reject);
  connect(confirmar, &QAbstractButton::clicked, this, &QDialog::accept);
  connect(calendario_, &QCalendarWidget::activated, this, &QDialog::accept);
}

QDate CalendarioToque::data() const { return calendario_->selectedDate(); }

// Before exec() ends with accept, result() is not Accepted and the text stays empty. Capital MM is
// the month, as mm would mean minutes: 5 March 2024 gives "05/03/2024".
QString CalendarioToque::resultado() const {
  return result() == QDialog::Accepted ? data().toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

}  // namespace dor00002::qt
