// menufiscal paf-ecf and the form's way through `menufiscal form`, as an
// integrator runs them: the real executable and package on a demo station.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kal/files.h"
#include "kal/text.h"

namespace fs = std::filesystem;

namespace {

struct Saida {
  int status = -1;
  std::string out, err;
};

// `before` goes ahead of the command in the shell's line ("cd DIR && ").
Saida menufiscal(const std::string& args, const std::string& before = "") {
  const fs::path err = fs::temp_directory_path() / ("paf_cli_err_" + std::to_string(getpid()));
  const std::string cmd = before + std::string(std::getenv("MENUFISCAL_TEST_BIN")) + "/menufiscal " + args + " 2>" +
                          err.string() + " </dev/null";
  Saida s;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) s.out.append(buf, n);
    const int st = pclose(p);
    s.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  if (fs::exists(err)) s.err = kal::ReadFileBytes(err);
  fs::remove(err);
  return s;
}

struct Estacao {
  fs::path dir = fs::temp_directory_path() / ("paf_cli_" + std::to_string(getpid()));
  Estacao() {
    fs::remove_all(dir);
    setenv("MENUFISCAL_NOW", "2024-04-02 09:07:05", 1);
    const Saida demo = menufiscal("demo " + dir.string() + " --month 03/2024 --days 5 --sales 150 --seed 7");
    EXPECT_EQ(demo.status, 0) << demo.err;
  }
  ~Estacao() {
    fs::remove_all(dir);
    unsetenv("MENUFISCAL_NOW");
  }
  std::string station() const { return "--station " + dir.string() + " "; }
};

int conta(const std::string& file, const std::string& tipo) {
  const std::string bytes = kal::ReadFileBytes(file);
  int n = bytes.rfind(tipo, 0) == 0;
  for (std::size_t p = 0; (p = bytes.find("\n" + tipo, p)) != std::string::npos; ++p) ++n;
  return n;
}

}  // namespace

TEST(PafEcfCli, HostCallMenuAndVerification) {
  Estacao e;
  const Saida a = menufiscal(e.station() + "paf-ecf 01/03/2024 05/03/2024");
  ASSERT_EQ(a.status, 0) << a.err;
  const std::string arquivo = kal::Trim(a.out);
  EXPECT_EQ(fs::path(arquivo).parent_path(), e.dir / "Dados" / "MenuFiscal");
  ASSERT_TRUE(fs::exists(arquivo)) << a.out;
  EXPECT_EQ(conta(arquivo, "P2"), 0);  // five days: more than one reduction Z

  const Saida v = menufiscal(e.station() + "ead verify " + arquivo);
  EXPECT_EQ(v.status, 0) << v.out << v.err;
  EXPECT_NE(v.out.find("valid"), std::string::npos) << v.out;

  // The subcommand's own --station, and the operator's way with total stock.
  const Saida m = menufiscal("paf-ecf 01/03/2024 05/03/2024 --menu --station " + e.dir.string());
  ASSERT_EQ(m.status, 0) << m.err;
  EXPECT_EQ(kal::Trim(m.out), arquivo);
  EXPECT_GT(conta(arquivo, "P2"), 0);
  EXPECT_GT(conta(arquivo, "E2"), 0);
  EXPECT_NE(m.err.find("O arquivo contendo informações sobre os Registros do PAF-ECF"), std::string::npos) << m.err;
  EXPECT_EQ(menufiscal(e.station() + "ead verify " + arquivo).status, 0);
}

TEST(PafEcfCli, BadDatesAreRefusedBeforeAnythingIsWritten) {
  Estacao e;
  struct Caso {
    const char* args;
    const char* erro;
  } casos[] = {
      {"31/02/2024 05/03/2024", "DATAINI \"31/02/2024\" is not a date"},
      {"01/03/2024 5-3-2024", "DATAFIM \"5-3-2024\" is not a date"},
      {"05/03/2024 01/03/2024", "DATAFIM 01/03/2024 is before DATAINI 05/03/2024"},
  };
  for (const auto& c : casos) {
    const Saida s = menufiscal(e.station() + "paf-ecf " + c.args);
    EXPECT_EQ(s.status, 1) << c.args;
    EXPECT_NE(s.err.find(c.erro), std::string::npos) << s.err;
    EXPECT_TRUE(s.out.empty()) << s.out;
  }
  EXPECT_TRUE(fs::is_empty(e.dir / "Dados" / "MenuFiscal"));
}

// The interactive path driven through `menufiscal form`: the final message
// names the file, and the page is back on the registers dates.
TEST(PafEcfCli, TheFormScriptWritesTheFile) {
  Estacao e;
  const fs::path script = e.dir / "paf.txt";
  std::ofstream(script) << "click sbtRegpadecf\n"
                           "set edtdata1 01/03/2024\n"
                           "set edtdata2 05/03/2024\n"
                           "click blbPAFECF\n"
                           "click sbtEstoqueTot\n"
                           "messages\n"
                           "key Esc\nkey Esc\n";
  const Saida s = menufiscal(e.station() + "form " + script.string());
  ASSERT_EQ(s.status, 0) << s.out << s.err;
  const auto arquivos = std::distance(fs::directory_iterator(e.dir / "Dados" / "MenuFiscal"), fs::directory_iterator());
  ASSERT_EQ(arquivos, 1);
  const fs::path arquivo = fs::directory_iterator(e.dir / "Dados" / "MenuFiscal")->path();
  EXPECT_NE(s.out.find("seguinte diretório: " + arquivo.string()), std::string::npos) << s.out;
  EXPECT_EQ(menufiscal(e.station() + "ead verify " + arquivo.string()).status, 0);
}

// The host binds the entry by either name; without an open menu, a call
// that is not automatic writes nothing and does not reach the host.
TEST(PafEcfCli, ThePackageExportsTheEntryUnderBothNames) {
  Estacao e;
  setenv("MENUFISCAL_STATION", e.dir.c_str(), 1);
  void* h =
      dlopen((fs::path(std::getenv("MENUFISCAL_TEST_BIN")) / "libPkg_kal00700.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  using Entrada = void (*)(const char*, const char*, const char*, const char*);
  auto plain = reinterpret_cast<Entrada>(dlsym(h, "Gera_PAF_ECF"));
  auto qualified = reinterpret_cast<Entrada>(dlsym(h, "Cli_kal00700_Gera_PAF_ECF"));
  auto arquivo = reinterpret_cast<const char* (*)()>(dlsym(h, "MenuFiscal_ArquivoPAFECF"));
  ASSERT_TRUE(plain && qualified && arquivo);
  qualified("01/03/2024", "05/03/2024", "", "S");
  EXPECT_STREQ(arquivo(), "");
  EXPECT_TRUE(fs::is_empty(e.dir / "Dados" / "MenuFiscal"));
  qualified("01/03/2024", "05/03/2024", "A", "");
  EXPECT_TRUE(fs::exists(arquivo())) << arquivo();
  dlclose(h);
  unsetenv("MENUFISCAL_STATION");
}

// A station named relative to the working directory is that directory,
// resolved once: its store and files are found, the file is written in it.
TEST(PafEcfCli, ARelativeStationPath) {
  Estacao e;
  const std::string cd = "cd " + e.dir.parent_path().string() + " && ";
  const std::string nome = e.dir.filename().string();
  const Saida a = menufiscal("--station " + nome + " paf-ecf 01/03/2024 05/03/2024", cd);
  ASSERT_EQ(a.status, 0) << a.err;
  const fs::path arquivo = kal::Trim(a.out);
  EXPECT_EQ(arquivo.parent_path(), e.dir / "Dados" / "MenuFiscal");
  EXPECT_TRUE(fs::exists(arquivo)) << a.out;
  fs::remove(arquivo);

  const Saida b = menufiscal("paf-ecf 01/03/2024 05/03/2024 --station ./" + nome + "/", cd);
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(fs::path(kal::Trim(b.out)), arquivo);
  EXPECT_EQ(menufiscal("--station " + nome + " ead verify " + arquivo.string(), cd).status, 0);

  const Saida c = menufiscal("paf-ecf 01/03/2024 05/03/2024", cd + "MENUFISCAL_STATION=" + nome + " ");
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(fs::path(kal::Trim(c.out)), arquivo);
}
