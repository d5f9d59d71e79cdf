// Four runs of one period at once on one station, as two operators and the
// host may start them: each writes its file in turn, every run succeeds, and
// what is left under the file's name is one complete signed file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kal/files.h"
#include "run_menufiscal.h"

namespace fs = std::filesystem;

TEST(PafEcfConcurrent, RunsOfOnePeriodAtOnceAllSucceedAndLeaveOneSignedFile) {
  const fs::path dir = fs::temp_directory_path() / ("paf_concurrent_" + std::to_string(getpid()));
  fs::remove_all(dir);
  setenv("MENUFISCAL_NOW", "2024-04-02 09:07:05", 1);
  const auto demo = testcli::RunMenufiscal("demo " + dir.string() + " --month 03/2024 --days 5 --sales 150 --seed 7");
  ASSERT_EQ(demo.status, 0) << demo.out;
  const std::string bin = (testcli::BinDir() / "menufiscal").string();
  const std::string script = "cd " + dir.string() + " && for i in 1 2 3 4; do (" + bin + " --station " + dir.string() +
                             " paf-ecf 01/03/2024 05/03/2024 > out$i 2>&1; echo $? > rc$i) & done; wait";
  ASSERT_EQ(std::system(script.c_str()), 0);
  std::string arquivo;
  for (int i = 1; i <= 4; ++i) {
    const std::string n = std::to_string(i);
    const std::string out = kal::ReadFileBytes(dir / ("out" + n));
    EXPECT_EQ(kal::ReadFileBytes(dir / ("rc" + n)), "0\n") << out;
    const std::string linha = out.substr(0, out.find('\n'));
    if (arquivo.empty()) arquivo = linha;
    EXPECT_EQ(linha, arquivo) << out;
  }
  ASSERT_TRUE(fs::exists(arquivo)) << arquivo;
  const auto verify = testcli::RunMenufiscal("--station " + dir.string() + " ead verify " + arquivo);
  EXPECT_EQ(verify.status, 0) << verify.out;
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(fs::path(arquivo).parent_path())) {
    ++n;
    EXPECT_FALSE(kal::IsWriterTemporary(e.path().filename().string())) << e.path();
  }
  EXPECT_EQ(n, 1u);
  fs::remove_all(dir);
  unsetenv("MENUFISCAL_NOW");
}
