// menufiscal paf-nfce, the form's way through `menufiscal form` and the
// refusals of a registers command on a station of the other mode, as an
// integrator runs them: the real executable and package on demo stations.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "../common/run_menufiscal.h"
#include "kal/files.h"
#include "kal/text.h"

namespace fs = std::filesystem;
using testcli::RunMenufiscal;

namespace {

struct Estacao {
  fs::path dir;
  explicit Estacao(bool nfce) {
    dir = fs::temp_directory_path() / ("paf_nfce_cli_" + std::to_string(getpid()) + (nfce ? "_nfce" : "_ecf"));
    fs::remove_all(dir);
    setenv("MENUFISCAL_NOW", "2024-04-02 09:07:05", 1);
    const auto demo = RunMenufiscal("demo " + dir.string() + " --month 03/2024 --days 5 --sales 150 --seed 7" +
                                    (nfce ? " --nfce" : ""));
    EXPECT_EQ(demo.status, 0) << demo.out;
  }
  ~Estacao() {
    fs::remove_all(dir);
    unsetenv("MENUFISCAL_NOW");
  }
  std::string station() const { return "--station " + dir.string() + " "; }
  fs::path saida() const { return dir / "Dados" / "MenuFiscal"; }
  fs::path arquivo() const { return saida() / "RegistroPAFNFCE02042024.txt"; }
};

// The register lines of the file by type, each checked for its length.
std::map<std::string, int> ConfereLinhas(const fs::path& file) {
  static const std::map<std::string, std::size_t> tamanho = {{"U1", 94}, {"A2", 48},  {"P2", 120}, {"E2", 127},
                                                             {"S2", 65}, {"S3", 177}, {"J1", 152}, {"J2", 255}};
  std::map<std::string, int> conta;
  const std::string bytes = kal::ReadFileBytes(file);
  std::size_t b = 0;
  for (std::size_t e; (e = bytes.find("\r\n", b)) != std::string::npos; b = e + 2) {
    const std::string linha = bytes.substr(b, e - b);
    const std::string tipo = linha.substr(0, 2);
    ++conta[tipo];
    auto it = tamanho.find(tipo);
    if (it == tamanho.end()) {
      ADD_FAILURE() << "not a register of the PAF-NFC-e file: " << linha;
      continue;
    }
    EXPECT_EQ(linha.size(), it->second) << linha;
  }
  EXPECT_EQ(bytes.substr(b, 3), "EAD");
  return conta;
}

}  // namespace

TEST(PafNfceCli, HostCallMenuAndVerification) {
  Estacao e(true);
  const auto a = RunMenufiscal(e.station() + "paf-nfce 01/03/2024 05/03/2024");
  ASSERT_EQ(a.status, 0) << a.out;
  EXPECT_NE(a.out.find(e.arquivo().string() + "\n"), std::string::npos) << a.out;
  EXPECT_NE(a.out.find("O arquivo contendo informações sobre os Registros do PAF-ECF foi gerado no seguinte "
                       "diretório: " +
                       e.arquivo().string()),
            std::string::npos)
      << a.out;
  auto conta = ConfereLinhas(e.arquivo());
  EXPECT_EQ(conta["U1"], 1);
  EXPECT_GT(conta["J1"], 0);
  EXPECT_GT(conta["E2"], 0);  // mode "A" fetches the stock rows itself
  const auto v = RunMenufiscal(e.station() + "ead verify " + e.arquivo().string());
  EXPECT_EQ(v.status, 0) << v.out;

  // The operator's way, with total stock: the same file, again signed.
  const auto m = RunMenufiscal("paf-nfce 01/03/2024 05/03/2024 --menu --station " + e.dir.string());
  ASSERT_EQ(m.status, 0) << m.out;
  EXPECT_NE(m.out.find(e.arquivo().string() + "\n"), std::string::npos) << m.out;
  EXPECT_EQ(ConfereLinhas(e.arquivo()), conta);
  EXPECT_EQ(RunMenufiscal(e.station() + "ead verify " + e.arquivo().string()).status, 0);
}

TEST(PafNfceCli, TheFormScriptWritesTheFile) {
  Estacao e(true);
  const fs::path script = e.dir / "nfce.txt";
  std::ofstream(script) << "click sbtRegpadecf\nset edtdata1 01/03/2024\nset edtdata2 05/03/2024\n"
                           "click blbPAFECF\nclick sbtEstoqueTot\nmessages\nkey Esc\nkey Esc\n";
  const auto s = RunMenufiscal(e.station() + "form " + script.string());
  ASSERT_EQ(s.status, 0) << s.out;
  EXPECT_NE(s.out.find("seguinte diretório: " + e.arquivo().string()), std::string::npos) << s.out;
  ConfereLinhas(e.arquivo());
  EXPECT_EQ(RunMenufiscal(e.station() + "ead verify " + e.arquivo().string()).status, 0);
}

TEST(PafNfceCli, WithoutTheSigningLibraryTheFileIsKeptAndReportedUnsigned) {
  Estacao e(true);
  // The day's signed file, then a run without the library replaces it unsigned.
  const auto s = RunMenufiscal(e.station() + "paf-nfce 01/03/2024 05/03/2024");
  ASSERT_EQ(s.status, 0) << s.out;
  setenv("MENUFISCAL_EADLIBRARY", (e.dir / "nenhuma.so").c_str(), 1);
  const auto u = RunMenufiscal(e.station() + "paf-nfce 01/03/2024 05/03/2024");
  unsetenv("MENUFISCAL_EADLIBRARY");
  EXPECT_EQ(u.status, 1) << u.out;
  EXPECT_NE(u.out.find("without its EAD signature"), std::string::npos) << u.out;
  EXPECT_NE(u.out.find("sem a assinatura digital"), std::string::npos) << u.out;
  ASSERT_TRUE(fs::exists(e.arquivo()));
  const std::string bytes = kal::ReadFileBytes(e.arquivo());
  EXPECT_EQ(bytes.find("EAD"), std::string::npos);
  EXPECT_NE(RunMenufiscal(e.station() + "ead verify " + e.arquivo().string()).status, 0);
}

// A registers command on a station of the other mode says which mode the
// station runs and which command to use, and writes nothing.
TEST(PafNfceCli, TheWrongModeIsRefused) {
  struct Caso {
    bool nfce;
    const char* comando;
    const char* modo;
    const char* usar;
  } casos[] = {
      {true, "paf-ecf", "NFC-e mode", "menufiscal paf-nfce"},
      {true, "paf-ecf --menu", "NFC-e mode", "menufiscal paf-nfce"},
      {false, "paf-nfce", "fiscal printer (ECF) mode", "menufiscal paf-ecf"},
      {false, "paf-nfce --menu", "fiscal printer (ECF) mode", "menufiscal paf-ecf"},
  };
  for (const auto& c : casos) {
    Estacao e(c.nfce);
    const auto s = RunMenufiscal(e.station() + c.comando + " 01/03/2024 05/03/2024");
    EXPECT_EQ(s.status, 1) << c.comando << ": " << s.out;
    EXPECT_NE(s.out.find(c.modo), std::string::npos) << s.out;
    EXPECT_NE(s.out.find(c.usar), std::string::npos) << s.out;
    EXPECT_TRUE(fs::is_empty(e.saida())) << c.comando;
  }
}

// The host binds the entry by either name; without the menu open a form is
// made for the call, and the signature is reported.
TEST(PafNfceCli, ThePackageExportsTheEntryUnderBothNames) {
  Estacao e(true);
  setenv("MENUFISCAL_STATION", e.dir.c_str(), 1);
  void* h = dlopen((testcli::BinDir() / "libPkg_kal00700.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  using Entrada = void (*)(const char*, const char*, const char*, const char*);
  auto plain = reinterpret_cast<Entrada>(dlsym(h, "Gera_PAF_NFCE"));
  auto qualified = reinterpret_cast<Entrada>(dlsym(h, "Cli_kal00700_Gera_PAF_NFCE"));
  auto arquivo = reinterpret_cast<const char* (*)()>(dlsym(h, "MenuFiscal_ArquivoPAFNFCE"));
  auto assinado = reinterpret_cast<int (*)()>(dlsym(h, "MenuFiscal_AssinadoPAFNFCE"));
  ASSERT_TRUE(plain && qualified && arquivo && assinado);
  qualified("01/03/2024", "05/03/2024", "", "S");
  EXPECT_EQ(arquivo(), e.arquivo().string());
  EXPECT_EQ(assinado(), 1);
  ConfereLinhas(e.arquivo());
  plain("31/02/2024", "05/03/2024", "A", "");
  EXPECT_STREQ(arquivo(), "");
  EXPECT_EQ(assinado(), 0);
  dlclose(h);
  unsetenv("MENUFISCAL_STATION");
}
