// menufiscal vendas-cpf-cnpj and indice-tecnico, and both files through
// `menufiscal form`, as an integrator runs them: the real executable and
// package on a demo station of March 2024, today 02/04/2024.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kal/files.h"
#include "kal/text.h"
#include "tests/common/run_menufiscal.h"

namespace fs = std::filesystem;
using testcli::RunMenufiscal;

namespace {

// A demo station in a directory named by process id and test name, so that tests do not meet in
// one directory whether they run in one process or several. It is removed with the object.
struct Estacao {
  fs::path dir;
  explicit Estacao(const std::string& extra = "") {
    dir = fs::temp_directory_path() / ("legal_cli_" + std::to_string(getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    // Must come before the demo and stay set for every later command: the month limit and the
    // dates in the file names depend on this day.
    setenv("MENUFISCAL_NOW", "2024-04-02 09:07:05", 1);
    const auto demo = RunMenufiscal("demo " + dir.string() + " --month 03/2024 --sales 400 --seed 7 " + extra);
    EXPECT_EQ(demo.status, 0) << demo.out;
  }
  ~Estacao() {
    fs::remove_all(dir);
    unsetenv("MENUFISCAL_NOW");
  }
  // The station option goes before the command, so args starts with the command's name and may
  // carry options of its own.
  testcli::Outcome run(const std::string& args) const {
    return RunMenufiscal("--station " + dir.string() + " " + args);
  }
  fs::path menuFiscal() const { return dir / "Dados" / "MenuFiscal"; }
  // The path printed on the last line of the output.
  static std::string ultimaLinha(const std::string& out) {
    // Trimmed first, since output ending in a line feed would otherwise give an empty last line:
    // "a\nb\n" becomes "a\nb" and gives "b". A single line has no line feed left and is returned
    // whole.
    const std::string t = kal::TrimRight(out);
    const std::size_t n = t.rfind('\n');
    return n == std::string::npos ? t : t.substr(n + 1);
  }
  void verifica(const std::string& arquivo) const {
    const auto v = run("ead verify " + arquivo);
    EXPECT_EQ(v.status, 0) << v.out;
    EXPECT_NE(v.out.find("valid EAD signature"), std::string::npos) << v.out;
  }
};

// Counts the lines starting with tipo without splitting the file. The first line has no line feed
// before it and is tested apart; the others are found as a line feed followed by the type.
// Stepping p by one moves past the match, so the search goes on.
int conta(const std::string& arquivo, const std::string& tipo) {
  const std::string bytes = kal::ReadFileBytes(arquivo);
  int n = bytes.rfind(tipo, 0) == 0;
  for (std::size_t p = 0; (p = bytes.find("\n" + tipo, p)) != std::string::npos; ++p) ++n;
  return n;
}

}  // namespace

// Both runs write the same file name, so the second replaces the first: the Z4 count falls from
// more than 3 to exactly 1.
TEST(LegalCli, SalesByCpfCnpjForEveryBuyerAndForOne) {
  Estacao e;
  const fs::path esperado = e.menuFiscal() / "VendasCPFCNPJ02042024.txt";
  const auto todos = e.run("vendas-cpf-cnpj 03/2024");
  ASSERT_EQ(todos.status, 0) << todos.out;
  EXPECT_EQ(Estacao::ultimaLinha(todos.out), esperado.string());
  EXPECT_GT(conta(esperado, "Z4"), 3);
  EXPECT_NE(kal::ReadFileBytes(esperado).find("Z4A1B2C3D4000193"), std::string::npos);
  e.verifica(esperado);

  // An alphanumeric CNPJ typed in lower case with its punctuation.
  const auto um = e.run("vendas-cpf-cnpj 03/2024 --buyer a1.b2c.3d4/0001-93");
  // The typed a1.b2c.3d4/0001-93 must reach the file as A1B2C3D4000193, in upper case and without
  // its punctuation, directly after the type.
  ASSERT_EQ(um.status, 0) << um.out;
  EXPECT_EQ(conta(esperado, "Z4"), 1);
  EXPECT_NE(kal::ReadFileBytes(esperado).find("Z4A1B2C3D4000193"), std::string::npos);
  e.verifica(esperado);
}

TEST(LegalCli, SalesByCpfCnpjRefusalsSayWhy) {
  Estacao e;
  const struct {
    const char* args;
    // Only a part of the message, searched for anywhere in the output.
    const char* razao;
  } casos[] = {
      {"vendas-cpf-cnpj 00/2024", "Data inválida."},
      {"vendas-cpf-cnpj 05/2024", "O mês e ano não podem ser maiores que o período atual."},
      {"vendas-cpf-cnpj 03/2024 --buyer 529.982.247-25",
       "no sale of cash register 001 went to the buyer 529.982.247-25"},
      {"vendas-cpf-cnpj 03/2024 --buyer 12345", "(it is not a valid CPF or CNPJ)"},
  };
  // With today at 02/04/2024, month 00 is no month and 05/2024 lies ahead. The last two rows tell
  // apart a buyer without sales and a number that is not valid; each refusal must also say that
  // the file was not written.
  for (const auto& c : casos) {
    const auto r = e.run(c.args);
    EXPECT_EQ(r.status, 1) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.razao), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("was not written"), std::string::npos) << r.out;
  }
  // Checked after all the refusals, so none of them may leave a file behind, not even a temporary
  // one.
  EXPECT_TRUE(fs::is_empty(e.menuFiscal()));
}

TEST(LegalCli, TechnicalIndexAndBothFilesThroughTheForm) {
  Estacao e;
  const auto i = e.run("indice-tecnico");
  ASSERT_EQ(i.status, 0) << i.out;
  const std::string indice = Estacao::ultimaLinha(i.out);
  // The name carries the day and the time to the second, 09:07:05 as 090705; it can be foretold
  // only because the clock is fixed.
  EXPECT_EQ(indice, (e.menuFiscal() / "INDTECNICO02042024090705.TXT").string());
  EXPECT_EQ(kal::ReadFileBytes(indice).rfind("1001          Feijoada completa", 0), 0u);
  e.verifica(indice);
  // With the clock fixed, the form writes this very name again. Removing it here makes the later
  // check prove that the form wrote it.
  fs::remove(indice);

  const fs::path script = e.dir / "legal.txt";
  // Each answer stands before the click that asks for it. The two sales buttons write one file, so
  // the one clicked last decides its content.
  std::ofstream(script) << "click blbVendaCPFCNPJ\n"
                           "answer calendar 20/03/2024\n"
                           "click blbPesqPeriodo\n"
                           "click blbGerarVendaCPFCNPJT\n"
                           "answer search 1\n"
                           "click blbGerarVendaCPFCNPJ\n"
                           "key Esc\n"
                           "click blbIndiceProd\n"
                           "messages\n"
                           "key Esc\n";
  const auto f = e.run("form " + script.string());
  ASSERT_EQ(f.status, 0) << f.out;
  const std::string vendas = (e.menuFiscal() / "VendasCPFCNPJ02042024.txt").string();
  EXPECT_NE(f.out.find("Arquivo gerado no diretório:  " + vendas), std::string::npos) << f.out;
  EXPECT_NE(f.out.find("Arquivo: INDTECNICO02042024090705.TXT"), std::string::npos) << f.out;
  EXPECT_EQ(conta(vendas, "Z4"), 1);  // the buyer chosen last
  e.verifica(vendas);
  e.verifica(indice);
}

TEST(LegalCli, TechnicalIndexNotOfferedInNfceMode) {
  Estacao e("--nfce");
  const auto i = e.run("indice-tecnico");
  EXPECT_EQ(i.status, 1) << i.out;
  EXPECT_NE(i.out.find("not offered on this station"), std::string::npos) << i.out;
  // The sales file is offered in both modes.
  const auto v = e.run("vendas-cpf-cnpj 03/2024");
  ASSERT_EQ(v.status, 0) << v.out;
  // The buyer follows the type without punctuation, letters included, as on the other station.
  EXPECT_NE(kal::ReadFileBytes(Estacao::ultimaLinha(v.out)).find("Z4MARPONTA000100"), std::string::npos);
}
