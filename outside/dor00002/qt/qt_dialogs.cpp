/*
 * Answers the station's dialog calls with Qt windows. The calendar, keypad and search each run the
 * antes hook, build a dialog on the stack over pai(), block in exec() and hand back the answer.
 * The waiting window instead lives across calls in processo_, is created on first need and is
 * reused until its parent changes or goes away.
 */
#include "dor00002/qt/qt_dialogs.h"

#include <QApplication>

#include "dor00002/qt/calendario_toque.h"
#include "dor00002/qt/janela_processo.h"
#include "dor00002/qt/pesquisa_dialog.h"
#include "dor00002/qt/teclado_numerico.h"

namespace dor00002::qt {

namespace {
// The length is passed along because a string_view need not end in a null character.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

QtDialogs::QtDialogs(std::filesystem::path stationDir) : Dialogs(std::move(stationDir)) {}
// If the parent window has already deleted the waiting window, the QPointer is null and the delete
// does nothing.
QtDialogs::~QtDialogs() { delete processo_.data(); }

JanelaProcesso* QtDialogs::janelaProcesso() const { return processo_.data(); }

JanelaProcesso* QtDialogs::processo() {
  // A dialog of the window it opens over, so it and the messages shown
  // during the work stack above that window.
  QWidget* sobre = pai();
  // A waiting window with another parent is replaced only while hidden; one on screen keeps its
  // parent until it closes. Deleting it clears the QPointer, so the next line creates a new one.
  if (processo_ && processo_->parentWidget() != sobre && processo_->isHidden()) delete processo_.data();
  if (!processo_) processo_ = new JanelaProcesso(sobre);
  return processo_;
}

QWidget* QtDialogs::pai() const {
  // The QPointer turns null when the window is destroyed, and the active window, which may be null
  // too, takes its place.
  if (janela_) return janela_;
  return QApplication::activeWindow();
}

void QtDialogs::antes() const {
  if (antes_) antes_();
}

void QtDialogs::AtivaProcesso(const void*, std::string_view texto, int, int) {
  antes();
  processo()->Abre(q(texto), pai());
}

void QtDialogs::DesativaProcesso() {
  if (processo_) processo_->Fecha();
}

void QtDialogs::UpdBarraProgresso(int posicao, int maximo, std::string_view texto) {
  JanelaProcesso* j = processo();
  // Progress may arrive before AtivaProcesso or after DesativaProcesso; the window then opens with
  // an empty text.
  if (j->isHidden()) j->Abre(QString(), pai());
  j->Progresso(posicao, maximo, q(texto));
}

std::string QtDialogs::TouchCalendar(int, int, int) {
  antes();
  CalendarioToque d({}, pai());
  d.exec();
  return d.resultado().toStdString();
}

bool QtDialogs::TecladoNumerico(std::string& valor, std::string_view titulo, std::string_view rotulo,
                                std::string_view textoVazio, int tamanho, int, int, int, int, int) {
  antes();
  TecladoNumericoDialog d(QString::fromStdString(valor), q(titulo), q(rotulo), q(textoVazio), tamanho, pai());
  // Cancelling leaves the caller's valor untouched.
  if (d.exec() != QDialog::Accepted) return false;
  valor = d.valor().toStdString();
  return true;
}

bool QtDialogs::Pesquisa(ds::Dataset& dados, std::string_view, std::string_view, int, int, int, int, int) {
  antes();
  PesquisaDialog d(dados, pai());
  if (d.exec() != QDialog::Accepted) return false;
  // The dialog object outlives exec(), so its selection can still be read here. Only a positive
  // number moves the caller's cursor.
  const int recNo = d.recNoEscolhido();
  if (recNo <= 0) return false;
  dados.SetRecNo(recNo);
  return true;
}

}  // namespace dor00002::qt
