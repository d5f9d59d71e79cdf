// The dialog package of the window: the waiting window with its progress
// bar, the touch calendar, the numeric keypad and the search dialog as Qt
// widgets. The station helpers (access log, non-fiscal spool, XML check,
// price service) are the package's own, inherited.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>

#include "dor00002/dialogs.h"

class QWidget;

namespace dor00002::qt {

class JanelaProcesso;

class QtDialogs : public Dialogs {
 public:
  explicit QtDialogs(std::filesystem::path stationDir = {});
  ~QtDialogs() override;

  // The window the dialogs open over (the active window when none).
  void SetJanela(QWidget* janela) { janela_ = janela; }
  // Run before each dialog opens (see QtMessageSink::SetAntesDeMostrar).
  void SetAntesDeMostrar(std::function<void()> f) { antes_ = std::move(f); }

  void AtivaProcesso(const void* form, std::string_view texto, int left = 0, int top = 0) override;
  void DesativaProcesso() override;
  void UpdBarraProgresso(int posicao, int maximo, std::string_view texto) override;
  std::string TouchCalendar(int p1 = 0, int p2 = 0, int p3 = 0) override;
  bool TecladoNumerico(std::string& valor, std::string_view titulo, std::string_view rotulo,
                       std::string_view textoVazio, int tamanho = 10, int p6 = 0, int p7 = 0, int p8 = 0, int p9 = 0,
                       int p10 = 0) override;
  bool Pesquisa(ds::Dataset& dados, std::string_view p2 = "", std::string_view p3 = "N", int p4 = 0, int p5 = 0,
                int p6 = 0, int p7 = 0, int p8 = 0) override;

  // The waiting window while it exists (for the window's tests).
  JanelaProcesso* janelaProcesso() const;

 private:
  QWidget* pai() const;
  void antes() const;

  QPointer<QWidget> janela_;
  std::function<void()> antes_;
  // Owned by the window it opens over (deleted with it), else by this.
  QPointer<JanelaProcesso> processo_;
  JanelaProcesso* processo();
};

}  // namespace dor00002::qt
