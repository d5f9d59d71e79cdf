// The command line as an integrator meets it: demo stations that can be
// copied, options that mean what they say, refusals that name what is wrong.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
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

// `--station DIR` after the subcommand is the same as before it, at every
// depth of subcommand.
TEST(HostCommands, StationAfterTheSubcommand) {
  TempDir t("after");
  const fs::path st = t.path / "loja";
  makeDemo(st);
  for (const std::string& cmd : {std::string("printer status"), std::string("cripto abc"),
                                 std::string("query GetA2 0001 001 01/01/2025 03/01/2025")}) {
    const Outcome before = run("--station " + st.string() + " " + cmd);
    const Outcome after = run(cmd + " --station " + st.string());
    ASSERT_EQ(before.status, 0) << cmd << "\n" << before.out;
    EXPECT_EQ(after.status, 0) << cmd << "\n" << after.out;
    EXPECT_EQ(after.out, before.out) << cmd;
  }
}

// Each refusal names what was wrong and leaves nothing behind.
TEST(HostCommands, RefusalsNameWhatIsWrong) {
  TempDir t("refused");
  const fs::path st = t.path / "loja";
  makeDemo(st);
  // clang-format off
  { std::ofstream(t.path / "long.json") << R"({"fields":[{"name":"NOME","type":"string","size":4}],"rows":[{"NOME":"Ação1"}]})"; }
  { std::ofstream(t.path / "fits.json") << R"({"fields":[{"name":"NOME","type":"string","size":4}],"rows":[{"NOME":"Ação"}]})"; }
  // clang-format on
  { std::ofstream(t.path / "doc.txt") << "a legal file\r\n"; }
  const std::string station = " --station " + st.string();
  struct Case {
    std::string args, says;
    fs::path untouched;  // must not exist afterwards
  };
  const Case cases[] = {
      {"station show --station " + (t.path / "none").string(), "does not exist", t.path / "none"},
      {"--station " + (t.path / "none").string() + " station show", "does not exist", t.path / "none"},
      {"ead sign " + (t.path / "doc.txt").string() + " --form pkcs9" + station, "--form", {}},
      {"printer init --type 999 --force" + station, "--type 999", {}},
      {"cds from-json " + (t.path / "long.json").string() + " " + (t.path / "long.cds").string(),
       "row 1, field NOME: a text of 5 characters is longer than the field (4)", t.path / "long.cds"},
      {"demo " + (t.path / "future").string() + " --month 12/2099", "--month 12/2099 is after today",
       t.path / "future"},
      {"demo " + (t.path / "short").string() + " --month 01/2025 --days 40", "--days must be from 3 to 31",
       t.path / "short"},
  };
  const std::string printerBefore = readFile(st / "ImpressoraFiscal" / "estado.txt");
  for (const Case& c : cases) {
    const Outcome r = run(c.args);
    EXPECT_NE(r.status, 0) << c.args << "\n" << r.out;
    EXPECT_TRUE(contains(r.out, c.says)) << c.args << "\n" << r.out;
    if (!c.untouched.empty()) {
      EXPECT_FALSE(fs::exists(c.untouched)) << c.args;
    }
  }
  EXPECT_EQ(readFile(st / "ImpressoraFiscal" / "estado.txt"), printerBefore);
  EXPECT_EQ(readFile(t.path / "doc.txt"), "a legal file\r\n");
  // A text that fits is taken whole.
  const Outcome fits = run("cds from-json " + (t.path / "fits.json").string() + " " + (t.path / "fits.cds").string());
  EXPECT_EQ(fits.status, 0) << fits.out;
  EXPECT_TRUE(contains(run("cds dump " + (t.path / "fits.cds").string()).out, "Ação"));
  // The demo's help states the limits of --days.
  EXPECT_TRUE(contains(run("demo --help").out, "3 to the days of the month")) << run("demo --help").out;
}

// Commands that change the station say what they changed; `ead keygen`
// makes its directory.
TEST(HostCommands, ChangesAreReported) {
  TempDir t("changes");
  const fs::path st = t.path / "loja";
  makeDemo(st);
  const std::string station = "--station " + st.string() + " ";
  const fs::path keys = t.path / "new" / "keys";
  for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) unsetenv(display);
  struct Case {
    std::string args, says;
  };
  const Case cases[] = {
      {station + "ead keygen " + keys.string(), "created directory " + keys.string()},
      {station + "printer jam on", "paper jammed"},
      {station + "printer jam off", "paper cleared"},
      {station + "printer error 'sem papel'", "in error \"sem papel\""},
      {station + "printer error", "ready"},
      {station + "printer register", "station record " + (st / "Dados" / "Cadastros" / "TOTGERECF.TXT").string()},
      {"cds convert " + (st / "PARAMETROSTVL.CDS").string() + " " + (t.path / "p.xml").string() + " --to xml",
       (t.path / "p.xml").string() + ": 1 rows written (xml)"},
      {station + "window --screenshot " + (t.path / "menu.png").string(),
       (t.path / "menu.png").string() + ": the window drawn"},
  };
  for (const Case& c : cases) {
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, 0) << c.args << "\n" << r.out;
    EXPECT_TRUE(contains(r.out, c.says)) << c.args << "\n" << r.out;
  }
  EXPECT_TRUE(fs::exists(keys / "ead_private.pem"));
}
