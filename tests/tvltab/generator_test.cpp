// The generator program on a demo station (March 2026): the file it leaves
// in ARQSSINTEGRA, and its failures, each logged with a non-zero exit and
// the earlier rows left as they were.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>

#include "kal/conexao.h"
#include "kal/settings.h"
#include "kal/text.h"
#include "tests/common/run_menufiscal.h"
#include "tests/demo/store_query.h"
#include "tools/tvltab/tvltab.h"

namespace fs = std::filesystem;

namespace {

// The fields sit between underscores and the line ends in one more; filial 0001, caixa 001 and
// loja 01 are the same values kLinhas filters on, so the two constants must change together.
const std::string kLinha = "SINTEGRA_1_01/03/2026_31/03/2026_255123456_A_0001_001_01_";
// The ORDER BY matters: the tests take front() as the first record and back() as the last, and
// compare whole vectors.
const std::string kLinhas =
    "SELECT DSARQSINTEGRA FROM ARQSSINTEGRA WHERE CDFILIAL = '0001' AND CDLOJA = '01' AND CDCAIXA = '001' "
    "ORDER BY NRSEQSINTEGRA";

class Gerador : public ::testing::Test {
 protected:
  // Building a demo station is done once for the suite. The model sits one level below the
  // temporary directory, so each test's copy can be its sibling and TearDownTestSuite can remove
  // them all through parent_path(). The month must be the one kLinha asks for.
  static void SetUpTestSuite() {
    modelo_ = new fs::path(demotest::TempDir("tvltab") / "modelo");
    const testcli::Outcome o = testcli::RunMenufiscal("demo " + modelo_->string() + " --month 03/2026");
    ASSERT_EQ(o.status, 0) << o.out;
  }
  static void TearDownTestSuite() {
    fs::remove_all(modelo_->parent_path());
    delete modelo_;
  }
  void SetUp() override {
    // Each test works on a copy named after itself, with leftovers of an earlier run removed
    // first, so rows, settings or logs changed by one test never reach another.
    dir = modelo_->parent_path() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::copy(*modelo_, dir, fs::copy_options::recursive);
  }
  fs::path db() const { return dir / "Dados" / "loja.db"; }
  std::vector<std::string> linhas() const { return demotest::Store(db()).rows(kLinhas); }
  int roda(const std::string& linha) {
    // The single quotes make the shell pass the line as one argument, so a line given here must
    // not contain a single quote itself.
    const std::string cmd = (testcli::BinDir() / "TvlTab").string() + " --station " + dir.string() + " '" + linha + "'";
    const int st = std::system(cmd.c_str());
    // std::system returns a wait status, not the exit code. A program ended by a signal gives -1,
    // which no real exit code can equal.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  std::string ultimaLinhaLog() const {
    std::ifstream in(dir / "Dados" / "Log" / "TvlTab.log");
    // With no log file, or an empty one, this stays empty, and a check that looks for a text in it
    // then fails.
    std::string l, ultima;
    while (std::getline(in, l)) ultima = l;
    return ultima;
  }
  fs::path dir;
  static fs::path* modelo_;
};
fs::path* Gerador::modelo_ = nullptr;

}  // namespace

TEST_F(Gerador, TheDemoMonthReplacesTheStationsRows) {
  const std::vector<std::string> antes = linhas();
  // The demo must already hold rows, or the run below would prove only an insertion and not a
  // replacement.
  ASSERT_FALSE(antes.empty());
  ASSERT_EQ(roda(kLinha), tvltab::kOk) << ultimaLinhaLog();
  const std::vector<std::string> l = linhas();
  EXPECT_NE(ultimaLinhaLog().find("fim: " + std::to_string(l.size()) + " linhas SINTEGRA"), std::string::npos)
      << ultimaLinhaLog();
  for (const std::string& s : l) EXPECT_EQ(s.size(), 126u) << s;
  // Record type 10 followed by the 14 digits of the CNPJ, 16 characters in all; the next 14 are
  // the state registration, nine digits padded with five blanks.
  EXPECT_EQ(l.front().substr(0, 16), "1012345678000195");
  EXPECT_EQ(l.front().substr(16, 14), "255123456     ");
  // The last 19 of the 126 characters: first and last day of the period, eight digits each, then
  // three more digits.
  EXPECT_EQ(l.front().substr(107), "2026030120260331331");
  // The demo left the lines of the hall's printer as the store's own
  // totals give them: the reductions and their totalizers come out the same.
  std::vector<std::string> demo60, novo60;
  for (const std::string& s : antes)
    if (s.rfind("60M", 0) == 0 || s.rfind("60A", 0) == 0) demo60.push_back(s);
  // Three characters of type and eight of date come before the 20 of the printer's serial, hence
  // position 11. at(0) throws if the demo has no such row, so the comparison below cannot pass on
  // two empty lists.
  const std::string serie = demo60.at(0).substr(11, 20);
  for (const std::string& s : l)
    if ((s.rfind("60M", 0) == 0 || s.rfind("60A", 0) == 0) && s.substr(11, 20) == serie) novo60.push_back(s);
  EXPECT_EQ(novo60, demo60);
  // Each type of the layout the demo month needs is there; 90 is the last.
  for (const char* tipo : {"11", "50", "54", "60M", "60A", "60D", "61", "61R", "75"}) {
    bool achou = false;
    for (const std::string& s : l) achou = achou || s.rfind(tipo, 0) == 0;
    EXPECT_TRUE(achou) << tipo;
  }
  EXPECT_EQ(l.back().substr(0, 2), "90");
  // Neither the CNPJ nor the registration contains "99", so the search goes past them to the pair
  // for the total, whose eight digits count every row, this one included.
  EXPECT_EQ(l.back().substr(l.back().find("99") + 2, 8), kal::Ajusta(std::to_string(l.size()), 8));
  // Other stations' rows are left alone; the numbering starts at 1.
  demotest::Store s(db());
  EXPECT_EQ(s.count("SELECT MIN(NRSEQSINTEGRA) FROM ARQSSINTEGRA WHERE CDCAIXA = '001'"), 1);
  EXPECT_EQ(s.count("SELECT MAX(NRSEQSINTEGRA) FROM ARQSSINTEGRA WHERE CDCAIXA = '001'"),
            static_cast<std::int64_t>(l.size()));
}

TEST_F(Gerador, FailuresAreLoggedWithANonZeroExitAndLeaveTheRows) {
  const std::vector<std::string> antes = linhas();
  struct Caso {
    std::string linha;
    int status;
    std::string log;
  };
  // The first two lines are refused while being read: an unknown type, and a date that does not
  // exist. The other three are well formed and fail later, which is why they expect kFalhou.
  const Caso casos[] = {
      {"NFCE_1_01/03/2026_31/03/2026_255123456_A_0001_001_01_", tvltab::kLinhaInvalida,
       "tipo de arquivo desconhecido \"NFCE\""},
      {"SINTEGRA_1_31/02/2026_31/03/2026_255123456_A_0001_001_01_", tvltab::kLinhaInvalida, "data inicial inválida"},
      {"SPED_1_01/03/2026_31/03/2026_255123456_99_0001_001_01_", tvltab::kFalhou, "no electronic tax book \"99\""},
      {"DIGITAL_1_01/03/2026_30/04/2026_255123456_10_0001_001_01_", tvltab::kFalhou, "one calendar month"},
      {"SINTEGRA_9_01/03/2026_31/03/2026_255123456_A_0001_001_01_", tvltab::kFalhou, "empresa 9 não encontrada"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(roda(c.linha), c.status) << c.linha;
    EXPECT_NE(ultimaLinhaLog().find("falha: "), std::string::npos) << ultimaLinhaLog();
    // A "falha: " left by the previous case would satisfy the check above; the text particular to
    // this case shows that the last line belongs to this run.
    EXPECT_NE(ultimaLinhaLog().find(c.log), std::string::npos) << ultimaLinhaLog();
    EXPECT_EQ(linhas(), antes) << c.linha;
  }
  // No store: the connection's failure, without its password.
  std::ofstream(dir / "menufiscal.conf", std::ios::app)
      << "\nStringConexTvl = postgresql://host=/nonexistent port=1 dbname=x user=u password=segredo\n";
  // The temporary stream above is closed at the end of its statement, so the new setting is on
  // disk before the program starts. A host beginning with a slash is a Unix socket directory to
  // libpq, so the failure needs no network.
  EXPECT_EQ(roda(kLinha), tvltab::kFalhou);
  EXPECT_NE(ultimaLinhaLog().find("falha: "), std::string::npos) << ultimaLinhaLog();
  // This check would also pass on an empty log; the one before it rules that out.
  EXPECT_EQ(ultimaLinhaLog().find("segredo"), std::string::npos) << ultimaLinhaLog();
}

TEST_F(Gerador, AFailureMidwayLeavesTheEarlierRows) {
  const std::vector<std::string> antes = linhas();
  // This test calls the library in its own process because the failure is injected through a
  // callback. The station directory and its settings have to be in place before the connection
  // string is asked for.
  kal::SetStationDir(dir);
  kal::LoadStationSettings();
  srv::TAdoConnection loja;
  loja.ConnectionString = kal::_GetStringConexTvl("");
  loja.SetConnected(true);
  const tvltab::LinhaComando linha = tvltab::LeLinhaComando(kLinha);
  const std::vector<std::string> novas = tvltab::ComporArquivo(loja, linha);
  // Enough rows that the failure at 50 falls in the middle of the writing, with some behind it and
  // many still to come.
  ASSERT_GT(novas.size(), 100u);
  EXPECT_THROW(tvltab::GravaLinhas(loja, linha, novas,
                                   [](std::size_t n) {
                                     if (n == 50) throw std::runtime_error("disco cheio");
                                   }),
               std::runtime_error);
  // Closed first, so that linhas() reads through a connection of its own what the database really
  // kept.
  loja.SetConnected(false);
  EXPECT_EQ(linhas(), antes);
}
