// movimento-ecf, troco-cartao and req-externa as an integrator runs them,
// and the same files from the filter panel through `menufiscal form`: the
// real executable and package on a demo station, every line of its
// register's length, the EAD verified.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kal/files.h"
#include "kal/text.h"

namespace fs = std::filesystem;

namespace {

// The status stays -1 when the command could not be started or did not end by a normal exit.
struct Saida {
  int status = -1;
  std::string out, err;
};

// Runs the executable through the shell, so args is split at its blanks. Standard output comes
// through the pipe and standard error through a file named by process id, which keeps the two
// apart for the tests that check where a text was printed. MENUFISCAL_TEST_BIN must be set to the
// executable's folder.
Saida menufiscal(const std::string& args) {
  const fs::path err = fs::temp_directory_path() / ("legal_cli_err_" + std::to_string(getpid()));
  const std::string cmd =
      std::string(std::getenv("MENUFISCAL_TEST_BIN")) + "/menufiscal " + args + " 2>" + err.string() + " </dev/null";
  Saida s;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) s.out.append(buf, n);
    // pclose waits for the command to end, so the error file is complete when it is read below.
    const int st = pclose(p);
    s.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  if (fs::exists(err)) s.err = kal::ReadFileBytes(err);
  fs::remove(err);
  return s;
}

// A demo station of five days of March 2024, on "today" 2 April 2024.
struct Estacao {
  fs::path dir;
  // The demo is built by the executable itself, with a fixed seed, in a directory cleared of any
  // earlier run. A failure here is recorded but does not stop the test, since a constructor cannot
  // use the ASSERT macros.
  explicit Estacao(const std::string& nome, const std::string& extra = "") {
    dir = fs::temp_directory_path() / ("legal_cli_" + nome + "_" + std::to_string(getpid()));
    fs::remove_all(dir);
    // Set before the first command because child processes inherit it; the dates in the expected
    // file names (20240402, 02042024) come from this day.
    setenv("MENUFISCAL_NOW", "2024-04-02 09:07:05", 1);
    const Saida demo = menufiscal("demo " + dir.string() + " --month 03/2024 --days 5 --sales 150 --seed 7 " + extra);
    EXPECT_EQ(demo.status, 0) << demo.err;
  }
  ~Estacao() {
    fs::remove_all(dir);
    // The variable belongs to the whole test process, so it is taken back for the tests that
    // follow.
    unsetenv("MENUFISCAL_NOW");
  }
  std::string station() const { return "--station " + dir.string() + " "; }
  // Runs a panel script, one command a line. The stream is a temporary that closes at the end of
  // its statement, so the script is fully on disk before the executable opens it. A second call
  // overwrites the first script.
  Saida form(const std::string& script) const {
    const fs::path s = dir / "script.txt";
    std::ofstream(s) << script;
    return menufiscal(station() + "form " + s.string());
  }
};

// Length in bytes of each register's line, without its CR LF. A new register needs an entry here,
// or Registros reports it as unknown.
const std::map<std::string, std::size_t> kTamanhos = {
    {"H1", 162},  {"H2", 70},   {"H9", 50},  {"W1", 94},   {"W2", 94},   {"W3", 62},  {"W4", 69},  {"W5", 36},
    {"R01", 310}, {"R02", 101}, {"R03", 72}, {"R04", 191}, {"R05", 274}, {"R06", 84}, {"R07", 106}};

// The lines of a legal file without its EAD record, after checking that
// every line ends in CR LF, has its register's length, and that the EAD
// record comes last.
std::vector<std::string> Registros(const std::string& arquivo) {
  const std::string bytes = kal::ReadFileBytes(arquivo);
  std::vector<std::string> linhas;
  std::size_t p = 0;
  // After the loop p stands just past the last CR LF, so what remains is the EAD record, which has
  // no line end of its own.
  for (std::size_t e; (e = bytes.find("\r\n", p)) != std::string::npos; p = e + 2)
    linhas.push_back(bytes.substr(p, e - p));
  const std::string ead = bytes.substr(p);
  // 3 characters of "EAD" and 256 of signature.
  EXPECT_EQ(ead.size(), 259u) << arquivo;
  EXPECT_EQ(ead.substr(0, 3), "EAD") << arquivo;
  for (const auto& l : linhas) {
    // Types starting with R have three characters and the others two: "R04..." is looked up as
    // "R04", "H2..." as "H2".
    const std::string tipo = l.size() > 2 && l[0] == 'R' ? l.substr(0, 3) : l.substr(0, 2);
    auto t = kTamanhos.find(tipo);
    if (t == kTamanhos.end()) {
      ADD_FAILURE() << "unknown register in " << arquivo << ": " << l;
      continue;
    }
    EXPECT_EQ(l.size(), t->second) << l;  // ASCII: the demo's names are written in the code page
  }
  return linhas;
}

// Counts the lines starting with tipo; rfind from position 0 matches at the start only, so the
// same letters further on are not counted.
int Conta(const std::vector<std::string>& linhas, const std::string& tipo) {
  int n = 0;
  for (const auto& l : linhas) n += l.rfind(tipo, 0) == 0;
  return n;
}

// Asks the executable to check the signature, so the station that wrote the file also verifies it.
void Verifica(const Estacao& e, const std::string& arquivo) {
  const Saida v = menufiscal(e.station() + "ead verify " + arquivo);
  EXPECT_EQ(v.status, 0) << v.out << v.err;
  EXPECT_NE(v.out.find("valid"), std::string::npos) << v.out;
}

}  // namespace

TEST(LegalFiltroCli, TheThreeFilesOfTheDemoStation) {
  Estacao e("ecf");
  const fs::path saida = e.dir / "Dados" / "MenuFiscal";

  const Saida t = menufiscal(e.station() + "troco-cartao 01/03/2024 05/03/2024");
  ASSERT_EQ(t.status, 0) << t.err;
  EXPECT_EQ(kal::Trim(t.out), (saida / "TROCOCARTAO_000100120240402.TXT").string());
  auto h = Registros(kal::Trim(t.out));
  // Card change with a buyer, the punctuated CPF among them; none without.
  EXPECT_GE(Conta(h, "H2"), 2);
  // The last line closes with the number of H2 lines in six positions, filled with zeros: 2 lines
  // give "000002".
  EXPECT_EQ(h.back().substr(44), kal::Ajusta(std::to_string(Conta(h, "H2")), 6));
  Verifica(e, kal::Trim(t.out));

  const Saida r = menufiscal(e.station() + "req-externa 01/03/2024 05/03/2024");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(kal::Trim(r.out), (saida / "RequisicaoExterna_20240402.TXT").string());
  auto w = Registros(kal::Trim(r.out));
  std::set<char> estados;
  for (const auto& l : w)
    if (l.rfind("W4", 0) == 0) estados.insert(l[22]);
  // Comparing whole sets demands that both letters occur in the W4 lines and that no other does.
  EXPECT_EQ(estados, (std::set<char>{'A', 'R'}));
  Verifica(e, kal::Trim(r.out));

  // The bar's printer: the file holds its movement only.
  const Saida m = menufiscal(e.station() + "movimento-ecf EP081310000000123456 01/03/2024 05/03/2024");
  ASSERT_EQ(m.status, 0) << m.err;
  const std::string mov = kal::Trim(m.out);
  EXPECT_EQ(fs::path(mov).parent_path(), saida);
  // The first six characters of the name are skipped and so left unchecked.
  EXPECT_EQ(fs::path(mov).filename().string().substr(6), "1010001122334402042024.txt");  // station serial, today
  auto rr = Registros(mov);
  // ASSERT rather than EXPECT, because rr[0] is read next and must exist.
  ASSERT_EQ(Conta(rr, "R01"), 1);
  EXPECT_EQ(rr[0].substr(306), "0201");
  EXPECT_GT(Conta(rr, "R02"), 0);
  // Its sales are those of this station's register (the bar sells on
  // another): none here.
  for (const auto& l : rr) {
    if (l.rfind("R02", 0) == 0 || l.rfind("R04", 0) == 0) {
      // The 20 characters after the type must be the serial number given on the command line,
      // which shows that no other printer's lines got in.
      EXPECT_EQ(l.substr(3, 20), "EP081310000000123456") << l;
    }
  }
  Verifica(e, mov);
}

// The demo holds only days of March 2024, so an interval in 2020 finds nothing. Standard output
// must stay empty, as a caller reads the file's path from it.
TEST(LegalFiltroCli, NoFileGivesTheRefusalAndItsReasonOnStandardError) {
  Estacao e("vazio");
  const Saida r = menufiscal(e.station() + "req-externa 01/01/2020 02/01/2020");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_NE(r.err.find("Falha ao gerar arquivo de requisição externa."), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("no external requisition"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(e.dir / "Dados" / "MenuFiscal" / "RequisicaoExterna_20240402.TXT"));

  // 31 February has the form of a date but is not one; the error has to name the field at fault.
  const Saida d = menufiscal(e.station() + "troco-cartao 31/02/2024 05/03/2024");
  EXPECT_EQ(d.status, 1);
  EXPECT_NE(d.err.find("DATAINI"), std::string::npos) << d.err;
}

// Two files from one session of the panel: the second filter is opened without leaving the panel,
// and both success messages are looked for in the same output.
TEST(LegalFiltroCli, ThePanelWritesTheSameFiles) {
  Estacao e("painel");
  const fs::path saida = e.dir / "Dados" / "MenuFiscal";
  const Saida f = e.form(
      "click blbMaisOpcoes\n"
      "click blbTrocoCartao\nset edtDataIni 01/03/2024\nset edtDataFin 05/03/2024\nclick blbGerar\nmessages\n"
      "click blbMovimentoEcf\nset edtNrSerieRedZ BE091410100011223344\nset edtDataIni 01/03/2024\n"
      "set edtDataFin 05/03/2024\nclick blbGerar\nmessages\nkey Esc\n");
  ASSERT_EQ(f.status, 0) << f.out << f.err;
  const std::string troco = (saida / "TROCOCARTAO_000100120240402.TXT").string();
  EXPECT_NE(f.out.find("Arquivo de troco na venda com cartão gerado com sucesso no diretório: " + troco),
            std::string::npos)
      << f.out;
  EXPECT_NE(f.out.find("Arquivo de Movimento por ECF gerado com sucesso no diretório: "), std::string::npos) << f.out;
  Registros(troco);
  Verifica(e, troco);
  bool movimento = false;
  // The start of this file's name is not known here, so it is found by its extension and date. The
  // comparison is case-sensitive, which leaves out the card change file with its ".TXT".
  for (const auto& a : fs::directory_iterator(saida))
    if (a.path().extension() == ".txt" && a.path().filename().string().find("02042024") != std::string::npos) {
      movimento = true;
      const auto rr = Registros(a.path().string());
      // This is the other printer, the one with sales: unlike the bar's in the first test, it must
      // have R04 and R07 lines.
      EXPECT_EQ(rr[0].substr(3, 20), "BE091410100011223344");
      EXPECT_GT(Conta(rr, "R04"), 0);
      EXPECT_GT(Conta(rr, "R07"), 0);
      Verifica(e, a.path().string());
    }
  // Without this the test would pass when the loop matched no file at all.
  EXPECT_TRUE(movimento);
}

TEST(LegalFiltroCli, ThePanelOfTheRequisitionsInNfceMode) {
  Estacao e("nfce", "--nfce");
  // The same filter generates twice, first with sales days and then with an interval that has
  // none.
  const Saida f = e.form(
      "click blbReqExterna\nset edtDataIni 01/03/2024\nset edtDataFin 05/03/2024\nclick blbGerar\nmessages\n"
      "set edtDataIni 01/01/2020\nset edtDataFin 02/01/2020\nclick blbGerar\nmessages\nkey Esc\n");
  ASSERT_EQ(f.status, 0) << f.out << f.err;
  const std::string req = (e.dir / "Dados" / "MenuFiscal" / "RequisicaoExterna_20240402.TXT").string();
  EXPECT_NE(f.out.find("Arquivo de requisição externa gerado com sucesso no diretório: " + req), std::string::npos)
      << f.out;
  // An empty interval: the refusal, then why.
  EXPECT_NE(f.out.find("Falha ao gerar arquivo de requisição externa.\\nthere is no external requisition"),
            std::string::npos)
      << f.out;
  // Read after the whole script has run, so it also shows that the refused second attempt left the
  // first file in place.
  Registros(req);
  Verifica(e, req);
}
