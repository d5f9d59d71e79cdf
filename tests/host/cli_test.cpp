// The command line as an integrator uses it: run the real executable.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include "run_menufiscal.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kal/cripto.h"

namespace fs = std::filesystem;

namespace {
using testcli::Outcome;
Outcome run(const std::string& args) { return testcli::RunMenufiscal(args); }

struct Station {
  // The process id keeps parallel runs apart, but tests within one process share this path, so
  // each Station must be destroyed before the next is made.
  fs::path dir = fs::temp_directory_path() / ("host_cli_" + std::to_string(getpid()));
  Station() { fs::create_directories(dir); }
  ~Station() { fs::remove_all(dir); }
};
}  // namespace

TEST(HostCli, HelpAndVersion) {
  const Outcome help = run("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* cmd : {"cripto", "uncripto", "--station", "--version"})
    EXPECT_NE(help.out.find(cmd), std::string::npos) << cmd << " missing from:\n" << help.out;
  const Outcome version = run("--version");
  EXPECT_EQ(version.status, 0);
  // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
  // version number free.
  EXPECT_EQ(version.out.rfind("menufiscal ", 0), 0u) << version.out;
  EXPECT_NE(run("no-such-command").status, 0);
}

TEST(HostCli, CriptoUsesTheStationKey) {
  Station st;
  // The temporary stream closes at the end of the statement, so the settings are on disk before
  // the program starts.
  std::ofstream(st.dir / "menufiscal.conf") << "CriptoKey = 321\n";
  const Outcome c = run("--station " + st.dir.string() + " cripto 'BE0912 Ação'");
  ASSERT_EQ(c.status, 0) << c.out;
  // The expected text is computed in this process with the same key, 321, which shows that the
  // command read it from the station's file.
  EXPECT_EQ(c.out, kal::Cripto("BE0912 Ação", 321) + "\n");
  const Outcome u = run("--station " + st.dir.string() + " uncripto " + kal::Cripto("BE0912 Ação", 321));
  EXPECT_EQ(u.out, "BE0912 Ação\n");
}

TEST(HostCli, BadSettingsFileIsReported) {
  Station st;
  std::ofstream(st.dir / "menufiscal.conf") << "garbage\n";
  const Outcome c = run("--station " + st.dir.string() + " cripto x");
  EXPECT_EQ(c.status, 1);
  // The message must name the file and the number of the bad line, here 1.
  EXPECT_NE(c.out.find("menufiscal.conf:1"), std::string::npos) << c.out;
}
