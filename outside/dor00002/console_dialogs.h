// Dialogs of the command line: the waiting window and the progress bar are
// lines on standard error, the pickers and the search read the operator's
// answer from standard input. An empty answer (or the end of the input)
// cancels.
#pragma once

#include <iostream>

#include "dor00002/dialogs.h"

namespace dor00002 {

class ConsoleDialogs : public Dialogs {
 public:
  explicit ConsoleDialogs(std::istream& in = std::cin, std::ostream& out = std::cerr,
                          std::filesystem::path stationDir = {});

  void AtivaProcesso(const void* form, std::string_view texto, int left = 0, int top = 0) override;
  void DesativaProcesso() override;
  void UpdBarraProgresso(int posicao, int maximo, std::string_view texto) override;
  std::string TouchCalendar(int p1 = 0, int p2 = 0, int p3 = 0) override;
  bool TecladoNumerico(std::string& valor, std::string_view titulo, std::string_view rotulo,
                       std::string_view textoVazio, int tamanho = 10, int p6 = 0, int p7 = 0, int p8 = 0, int p9 = 0,
                       int p10 = 0) override;
  bool Pesquisa(ds::Dataset& dados, std::string_view p2 = "", std::string_view p3 = "N", int p4 = 0, int p5 = 0,
                int p6 = 0, int p7 = 0, int p8 = 0) override;

 private:
  std::optional<std::string> le(std::string_view pergunta);

  std::istream& in_;
  std::ostream& out_;
  bool barraAberta_ = false;
};

}  // namespace dor00002
