// Qt stays in the window: the generators, the server unit, the host and the
// outside packages other than the window's dialogs build without it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

TEST(Camadas, QtOnlyInTheWindowsCode) {
  const fs::path raiz = fs::path(MENUFISCAL_TEST_DATA).parent_path().parent_path();
  const std::vector<fs::path> semQt = {"Cli_kal00700", "Srv_kal00700", "outside", "host", "tools"};
  const std::vector<fs::path> comQt = {"Cli_kal00700/form/view", "outside/dor00002/qt"};
  const std::regex inclusaoQt(R"(^\s*#\s*include\s*[<"](Q[A-Z][A-Za-z]*|Qt[A-Za-z]+/)[^>"]*[>"])");
  int lidos = 0;
  for (const fs::path& area : semQt) {
    for (auto it = fs::recursive_directory_iterator(raiz / area); it != fs::recursive_directory_iterator(); ++it) {
      const fs::path rel = fs::relative(it->path(), raiz);
      bool permitido = false;
      for (const fs::path& p : comQt)
        if (std::mismatch(p.begin(), p.end(), rel.begin(), rel.end()).first == p.end()) permitido = true;
      if (permitido) {
        if (it->is_directory()) it.disable_recursion_pending();
        continue;
      }
      const std::string ext = it->path().extension().string();
      if (!it->is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      ++lidos;
      std::ifstream in(it->path());
      std::string linha;
      for (int n = 1; std::getline(in, linha); ++n)
        EXPECT_FALSE(std::regex_search(linha, inclusaoQt)) << rel.string() << ":" << n << ": " << linha;
    }
  }
  EXPECT_GT(lidos, 50);  // the walk did reach the sources
}
