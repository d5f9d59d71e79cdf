// The package as the host sees it: loaded at run time, entries and globals
// bound by name; and the Menu Fiscal driven end to end on a demo station.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include "run_menufiscal.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kal/files.h"

namespace fs = std::filesystem;

namespace {
const fs::path kBin = testcli::BinDir();

using testcli::Outcome;
Outcome run(const std::string& args, const std::string& input = "") { return testcli::RunMenufiscal(args, &input); }

struct TempDir {
  fs::path path = fs::temp_directory_path() / ("pkg_test_" + std::to_string(getpid()));
  TempDir() {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};
}  // namespace

// Two RelFiscais in a row in one process, and one whose start-up fails: each
// ends with no form and no data module, and the failure never reaches the host.
TEST(Package, LifecycleOfRelFiscais) {
  TempDir st;
  const Outcome demo = run("demo " + st.path.string() + " --sales 200 --days 3");
  ASSERT_EQ(demo.status, 0) << demo.out;
  const fs::path script = st.path / "script.txt";
  std::ofstream(script) << "state\nkey Esc\n";
  setenv("MENUFISCAL_STATION", st.path.c_str(), 1);

  void* h = dlopen((kBin / "libPkg_kal00700.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  auto defineVisao = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(h, "MenuFiscal_DefineVisao"));
  auto relFiscais = reinterpret_cast<void (*)()>(dlsym(h, "RelFiscais"));
  auto qualified = reinterpret_cast<void (*)()>(dlsym(h, "Cli_kal00700_RelFiscais"));
  auto resultado = reinterpret_cast<int (*)()>(dlsym(h, "MenuFiscal_ResultadoScript"));
  auto** frm = reinterpret_cast<void**>(dlsym(h, "frmRelFiscais"));
  auto** rdm = reinterpret_cast<void**>(dlsym(h, "rdmRelFiscais"));
  auto** dir = reinterpret_cast<const char**>(dlsym(h, "stDiretorioMenuFiscal"));
  ASSERT_TRUE(defineVisao && relFiscais && qualified && resultado && frm && rdm && dir);
  EXPECT_EQ(fs::path(*dir), st.path / "Dados" / "MenuFiscal");
  EXPECT_EQ(defineVisao("nonsense", ""), -1);
  ASSERT_EQ(defineVisao("script", script.c_str()), 0);

  relFiscais();
  EXPECT_EQ(resultado(), 0);
  EXPECT_EQ(*frm, nullptr);
  EXPECT_EQ(*rdm, nullptr);
  qualified();
  EXPECT_EQ(resultado(), 0);
  EXPECT_EQ(*frm, nullptr);
  EXPECT_EQ(*rdm, nullptr);

  // A store that cannot be opened: the start-up fails, shown once, both null.
  fs::rename(st.path / "Dados" / "loja.db", st.path / "Dados" / "loja.db.away");
  relFiscais();
  EXPECT_EQ(resultado(), 1);
  EXPECT_EQ(*frm, nullptr);
  EXPECT_EQ(*rdm, nullptr);
  dlclose(h);
  unsetenv("MENUFISCAL_STATION");
}

// On a demo station the scripted menu issues a Leitura X, an LMFC by
// reductions and an Arquivo MFD whose signature file verifies.
TEST(Package, ReadingsOnADemoStation) {
  TempDir st;
  const std::string station = "--station " + st.path.string();
  ASSERT_EQ(run("demo " + st.path.string() + " --sales 200 --days 3").status, 0);
  // One reduction Z in the printer's own memory for the LMFC to read.
  const Outcome z = run(station + " printer reducaoz");
  ASSERT_EQ(z.status, 0) << z.out;
  const std::string crz = z.out.substr(z.out.find_last_of(' ') + 1, 4);
  const Outcome before = run(station + " printer status");
  const std::string coo = before.out.substr(before.out.find("COO ") + 4, 6);
  const int next = std::stoi(coo) + 1;
  char cooIni[16];
  std::snprintf(cooIni, sizeof cooIni, "%06d", next);

  const std::string script = std::string("click sbtLeituraX\nmessages\n") +
                             "click sbtLMF\nclick sbtCompleta\nset edtRedzIni " + crz + "\nset edtRedZFin " + crz +
                             "\nclick blbImprimir\nmessages\nkey Esc\n" + "click blbArquivoMfd\nset edtCooIni " +
                             cooIni + "\nset edtCooFin " + cooIni + "\nclick blbGerar\nmessages\nkey Esc\nkey Esc\n";
  const Outcome form = run(station + " form -", script);
  ASSERT_EQ(form.status, 0) << form.out;
  EXPECT_NE(form.out.find("Leitura de memória fiscal emitida com sucesso."), std::string::npos) << form.out;
  EXPECT_NE(form.out.find("Arquivo MFD gerado no diretório:"), std::string::npos) << form.out;
  const std::string paper = kal::ReadFileBytes(st.path / "ImpressoraFiscal" / "bobina.txt");
  EXPECT_NE(paper.find("LEITURA X"), std::string::npos);

  const fs::path mfd = st.path / "Dados" / "MenuFiscal" / "MFDFISCAL.MFD";
  const fs::path sig = st.path / "Dados" / "MenuFiscal" / "MFDFISCAL.txt";
  const Outcome verify = run(station + " ead verify " + mfd.string() + " --detached " + sig.string());
  EXPECT_EQ(verify.status, 0) << verify.out;
  // A changed byte of the data file no longer verifies.
  std::string bytes = kal::ReadFileBytes(mfd);
  bytes[bytes.size() / 2] ^= 1;
  kal::WriteFileAtomic(mfd, bytes);
  EXPECT_EQ(run(station + " ead verify " + mfd.string() + " --detached " + sig.string()).status, 1);
  // The access log holds the Leitura X.
  const std::string log = kal::ReadFileBytes(st.path / "Dados" / "Log" / "ControleAcesso.log");
  EXPECT_NE(log.find("LEI_X"), std::string::npos);
}
