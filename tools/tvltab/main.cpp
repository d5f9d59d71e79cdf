// TvlTab: the generator program of the Vendas do Período files.
#include <string>
#include <vector>

#include "tools/tvltab/tvltab.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return tvltab::Executa(args);
}
