// The command line as an integrator meets it: demo stations that can be
// copied, options that mean what they say, refusals that name what is wrong.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "run_menufiscal.h"

namespace fs = std::filesystem;

namespace {

using testcli::Outcome;
Outcome run(const std::string& args) { return testcli::RunMenufiscal(args); }

struct TempDir {
  fs::path path;
  explicit TempDir(const std::string& tag)
      : path(fs::temp_directory_path() / ("host_commands_" + tag + "_" + std::to_string(getpid()))) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A small demo station (a few days, few sales) in dir.
void makeDemo(const fs::path& dir) {
  const Outcome d = run("demo " + dir.string() + " --month 01/2025 --days 3 --sales 100");
  ASSERT_EQ(d.status, 0) << d.out;
}

}  // namespace

// A copy of a demo station is a station of its own: what the copy's printer
// does is recorded in the copy, and the original's record still matches its
// own printer.
TEST(HostCommands, ACopiedDemoStationKeepsItsOwnRecords) {
  TempDir t("copy");
  const fs::path original = t.path / "loja", copy = t.path / "copia";
  makeDemo(original);
  fs::copy(original, copy, fs::copy_options::recursive);
  const std::string record = readFile(original / "Dados" / "Cadastros" / "TOTGERECF.TXT");
  ASSERT_FALSE(record.empty());

  const Outcome sale = run("--station " + copy.string() + " printer sale 25,90");
  ASSERT_EQ(sale.status, 0) << sale.out;
  EXPECT_EQ(readFile(original / "Dados" / "Cadastros" / "TOTGERECF.TXT"), record);
  EXPECT_NE(readFile(copy / "Dados" / "Cadastros" / "TOTGERECF.TXT"), record);
  for (const fs::path& st : {original, copy}) {
    const Outcome status = run("--station " + st.string() + " printer status");
    EXPECT_TRUE(contains(status.out, "station record: matches")) << st << "\n" << status.out;
  }
  // The copy's legal files land in the copy.
  const Outcome file = run("--station " + copy.string() + " paf-ecf 01/01/2025 03/01/2025");
  ASSERT_EQ(file.status, 0) << file.out;
  EXPECT_TRUE(contains(file.out, (copy / "Dados" / "MenuFiscal").string())) << file.out;
}
