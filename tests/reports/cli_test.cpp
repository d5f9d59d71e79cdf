// The printed reports and the XML checks as an integrator runs them: the
// real executable and package on demo stations in ECF and NFC-e mode.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kal/files.h"

namespace fs = std::filesystem;

namespace {

// A status of -1 stands for a program that could not be started or did not exit normally, so it
// differs from the exit codes the tests expect.
struct Saida {
  int status = -1;
  std::string out, err;
};

// Runs the program through the shell: standard output comes over the pipe, while standard error
// and input go through temporary files. The arguments are split by the shell, so a path with
// spaces would break. The process id in the file names keeps parallel test processes apart, but
// within one process calls must follow one another. MENUFISCAL_TEST_BIN has to be set.
Saida menufiscal(const std::string& args, const std::string& entrada = "") {
  const fs::path err = fs::temp_directory_path() / ("rel_cli_err_" + std::to_string(getpid()));
  const fs::path in = fs::temp_directory_path() / ("rel_cli_in_" + std::to_string(getpid()));
  // The unnamed stream is closed at the end of this statement, so the input is on disk before the
  // program starts reading it.
  std::ofstream(in) << entrada;
  const std::string cmd = std::string(std::getenv("MENUFISCAL_TEST_BIN")) + "/menufiscal " + args + " 2>" +
                          err.string() + " <" + in.string();
  Saida s;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) s.out.append(buf, n);
    // pclose waits for the program to end, so the error file is complete when it is read below.
    const int st = pclose(p);
    s.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  if (fs::exists(err)) s.err = kal::ReadFileBytes(err);
  fs::remove(err);
  fs::remove(in);
  return s;
}

// A file that does not exist reads as empty, which lets a test take the size of a printer file
// before its first print.
std::string ler(const fs::path& p) { return fs::exists(p) ? kal::ReadFileBytes(p) : std::string(); }

// Returns nothing because ASSERT_EQ needs a void function; a failed open leaves this helper but
// not the calling test. The statement is checked with EXPECT_EQ so that the message is still freed
// and the database closed.
void sql(const fs::path& db, const std::string& texto) {
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
  char* erro = nullptr;
  EXPECT_EQ(sqlite3_exec(h, texto.c_str(), nullptr, nullptr, &erro), SQLITE_OK) << (erro ? erro : "");
  sqlite3_free(erro);
  sqlite3_close(h);
}

// Both demo stations are built once and shared by the suite. Prints pile up in their printer
// files, so tests look only at what was added, and tests that change the database or the
// configuration work on a copy.
class Relatorios : public ::testing::Test {
 protected:
  static inline fs::path ecf, nfce;
  static void SetUpTestSuite() {
    const fs::path base = fs::temp_directory_path() / ("rel_cli_" + std::to_string(getpid()));
    fs::remove_all(base);
    ecf = base / "ecf";
    nfce = base / "nfce";
    // Set before the first run because the programs started later inherit it; it gives them a
    // fixed time just after the month of the demo data.
    setenv("MENUFISCAL_NOW", "2026-12-02 09:07:05", 1);
    for (const auto& [dir, modo] : {std::pair{ecf, ""}, std::pair{nfce, " --nfce"}}) {
      // The tests expect exact values from this data, such as table 31, CONTA 0457 and two pending
      // stock documents. Changing the month, days, sales or seed can therefore break them.
      const Saida d = menufiscal("demo " + dir.string() + " --month 11/2026 --days 4 --sales 120 --seed 5" + modo);
      ASSERT_EQ(d.status, 0) << d.err;
    }
  }
  static void TearDownTestSuite() {
    // The parent directory holds both stations and the copies the tests put beside them, so one
    // removal clears them together.
    fs::remove_all(ecf.parent_path());
    unsetenv("MENUFISCAL_NOW");
  }
  static Saida em(const fs::path& dir, const std::string& args, const std::string& entrada = "") {
    return menufiscal("--station " + dir.string() + " " + args, entrada);
  }
};

TEST_F(Relatorios, EveryReportPrintsOnTheFiscalPrinterAsAManagementReport) {
  const fs::path bobina = ecf / "ImpressoraFiscal" / "bobina.txt";
  struct Caso {
    const char* args;
    const char* titulo;
  };
  const Caso casos[] = {
      {"relatorio mesas", "MESAS ABERTAS"},
      {"relatorio transferencias", "TRANSFERÊNCIA DE MESAS"},
      {"relatorio identificacao", "IDENTIFICAÇÃO DO PAF-ECF"},
      {"relatorio parametros", "PARÂMETROS DE CONFIGURAÇÃO"},
      {"relatorio meios-pagamento 01/11/2026 30/11/2026", "MEIOS DE PAGAMENTO"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.args);
    // The roll already holds earlier prints. Only the text after this size belongs to the run
    // below, so an old title cannot satisfy the check.
    const std::size_t antes = ler(bobina).size();
    const Saida s = em(ecf, c.args);
    ASSERT_EQ(s.status, 0) << s.err;
    const std::string novo = ler(bobina).substr(antes);
    EXPECT_NE(novo.find("RELATÓRIO GERENCIAL"), std::string::npos) << novo;
    EXPECT_NE(novo.find(c.titulo), std::string::npos) << novo;
  }
  // Searched in the whole roll, after the loop has printed both the parameters and the payment
  // report.
  EXPECT_NE(ler(bobina).find("Perfil de Requisito: V"), std::string::npos);
  EXPECT_NE(ler(bobina).find("Total do período"), std::string::npos);
}

TEST_F(Relatorios, TextOfEachReportOnStandardOutput) {
  const Saida mesas = em(ecf, "relatorio mesas --texto");
  ASSERT_EQ(mesas.status, 0) << mesas.err;
  // rfind with position 0 tests only the beginning of the text. The 26-character title has 11
  // spaces on each side, which centres it in 48 columns.
  EXPECT_EQ(mesas.out.rfind("           Mesa/Conta Cliente Abertas           \r\n", 0), 0u) << mesas.out;
  EXPECT_NE(mesas.out.find("\r\nConta Cliente Abertas:\r\n"), std::string::npos);
  // The table opened at midnight of the last day: its date alone.
  EXPECT_NE(mesas.out.find("\r\n31             04/11/2026\r\n"), std::string::npos) << mesas.out;
  const Saida transf = em(ecf, "relatorio transferencias --texto");
  ASSERT_EQ(transf.status, 0) << transf.err;
  EXPECT_NE(transf.out.find("Mes Origem: CONTA 0457 -> Mesa Destino: 31\r\n"), std::string::npos) << transf.out;
  const Saida param = em(ecf, "relatorio parametros --texto");
  // Compared as a whole, which also fixes the line ends: plain \n here, while the other reports
  // are searched for \r\n.
  EXPECT_EQ(param.out,
            "           Parâmetros de Configuração           \n" + std::string(48, '=') + "\nPerfil de Requisito: V\n");
  const Saida ident = em(nfce, "relatorio identificacao --texto");
  ASSERT_EQ(ident.status, 0) << ident.err;
  EXPECT_NE(ident.out.find("\r\nCNPJ: "), std::string::npos);
  EXPECT_NE(ident.out.find("\r\nVersão: "), std::string::npos);
  const Saida meios = em(nfce, "relatorio meios-pagamento 01/11/2026 30/11/2026 --texto");
  ASSERT_EQ(meios.status, 0) << meios.err;
  EXPECT_NE(meios.out.find(" - NFC-e "), std::string::npos) << meios.out;
  // Bad dates are refused before anything runs.
  EXPECT_NE(em(ecf, "relatorio meios-pagamento 31/02/2026 30/11/2026").status, 0);
  // Both dates are valid here, but the period ends before it starts.
  EXPECT_NE(em(ecf, "relatorio meios-pagamento 30/11/2026 01/11/2026").status, 0);
  // The open tables report takes no period, so extra arguments are an error and are not silently
  // ignored.
  EXPECT_NE(em(ecf, "relatorio mesas 01/11/2026 30/11/2026").status, 0);
}

TEST_F(Relatorios, NfceReportsGoToTheNonFiscalPrinterFile) {
  const fs::path arquivo = nfce / "ImpressoraNF" / "termica.prn";
  for (const char* args : {"relatorio mesas", "relatorio transferencias", "relatorio identificacao",
                           "relatorio meios-pagamento 01/11/2026 30/11/2026"}) {
    SCOPED_TRACE(args);
    const std::size_t antes = ler(arquivo).size();
    const Saida s = em(nfce, args);
    ASSERT_EQ(s.status, 0) << s.err;
    const std::string novo = ler(arquivo).substr(antes);
    EXPECT_EQ(novo.rfind("\x1b@\x1bt\x02", 0), 0u);                            // ESC/POS start, code page 850
    // The length 4 is needed because the last byte is zero: without it the string would end after
    // three bytes and the comparison would fail.
    EXPECT_EQ(novo.substr(novo.size() - 4), std::string("\x1dV\x42\x00", 4));  // the cut
  }
  EXPECT_NE(ler(arquivo).find("Transfer\x88ncia de produtos"), std::string::npos);  // ê in code page 850
  // The configuration report is the fiscal printer's: refused in NFC-e mode.
  const Saida param = em(nfce, "relatorio parametros");
  // The refusal must show in the exit status as well as in the text, so a calling script can
  // notice it.
  EXPECT_EQ(param.status, 1);
  EXPECT_NE(param.err.find("blbParametrosConfig"), std::string::npos) << param.err;
}

TEST_F(Relatorios, AnUnreachableNonFiscalPrinterIsAnError) {
  const fs::path dir = nfce.parent_path() / "sem_impressora";
  fs::copy(nfce, dir, fs::copy_options::recursive);
  // Added at the end of the copied configuration, so the shared station keeps its working printer.
  // The address is the local machine at a port where no printer is expected, and the timeout keeps
  // the test short.
  std::ofstream(dir / "menufiscal.conf", std::ios::app) << "PortaImpNF.USB = tcp://127.0.0.1:1\nImpNFTimeout = 2\n";
  const Saida s = em(dir, "relatorio mesas");
  EXPECT_EQ(s.status, 1);
  EXPECT_NE(s.err.find("não pôde ser alcançada"), std::string::npos) << s.err;
}

TEST_F(Relatorios, PendingXmlDocumentsAndTheLimit) {
  const Saida redz = em(ecf, "xml-pendentes reducaoz");
  ASSERT_EQ(redz.status, 0) << redz.err;
  EXPECT_NE(redz.out.find("\"limite\": 10"), std::string::npos) << redz.out;
  EXPECT_NE(redz.out.find("Sem marca de envio"), std::string::npos) << redz.out;  // the NULL flag counts
  const Saida estq = em(ecf, "xml-pendentes estoque");
  EXPECT_EQ(estq.status, 0) << estq.err;
  EXPECT_NE(estq.out.find("\"pendentes\": 2"), std::string::npos) << estq.out;

  const fs::path dir = ecf.parent_path() / "limite";
  // Works on a copy because the form test still expects exactly two pending documents on the
  // shared station.
  fs::copy(ecf, dir, fs::copy_options::recursive);
  // Nine unsent stock documents pass; the tenth, never marked, reaches the limit.
  sql(dir / "Dados" / "loja.db",
      "INSERT INTO XMLESTOQUE (CDFILIAL, NRSEQXMLESTQ, IDENVIOXMLESTQ) VALUES "
      "('0001','900001','N'),('0001','900002','N'),('0001','900003','N'),('0001','900004','N'),"
      "('0001','900005','N'),('0001','900006','N'),('0001','900007','N')");
  EXPECT_EQ(em(dir, "xml-pendentes estoque").status, 0);
  EXPECT_EQ(em(dir, "query VerificaXMLESTQ").out, "true\n");
  // The sent flag is left out of the insert, so this row counts only if a missing flag is treated
  // as unsent. It makes 10, and reaching the limit is enough to fail.
  sql(dir / "Dados" / "loja.db", "INSERT INTO XMLESTOQUE (CDFILIAL, NRSEQXMLESTQ) VALUES ('0001','900008')");
  const Saida cheio = em(dir, "xml-pendentes estoque");
  EXPECT_EQ(cheio.status, 1);
  EXPECT_NE(cheio.out.find("\"pendentes\": 10"), std::string::npos) << cheio.out;
  EXPECT_EQ(em(dir, "query VerificaXMLESTQ").out, "false\n");
}

TEST_F(Relatorios, ThePackageExportsTheXmlChecks) {
  const fs::path dir = ecf.parent_path() / "pacote";
  fs::copy(ecf, dir, fs::copy_options::recursive);
  // Set before the library is loaded and its checks are called, since they take no arguments that
  // could name the station.
  setenv("MENUFISCAL_STATION", dir.c_str(), 1);
  // RTLD_NOW resolves the functions at load time, so a missing one shows up as a null handle with
  // a dlerror text, not as a crash during a later call.
  void* h =
      dlopen((fs::path(std::getenv("MENUFISCAL_TEST_BIN")) / "libPkg_kal00700.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  using Check = bool (*)();
  // dlsym returns an untyped pointer, so nothing checks this signature: it has to agree with the
  // exported function by hand.
  const auto redz = reinterpret_cast<Check>(dlsym(h, "VerificaXMLREDZ"));
  const auto estq = reinterpret_cast<Check>(dlsym(h, "Srv_kal00700_VerificaXMLESTQ"));
  // Each check is exported under a plain and a prefixed name. All four must exist, and the calls
  // below use one of each kind.
  ASSERT_TRUE(redz && estq && dlsym(h, "VerificaXMLESTQ") && dlsym(h, "Srv_kal00700_VerificaXMLREDZ"));
  EXPECT_TRUE(redz());
  EXPECT_TRUE(estq());
  // Ten more reductions never marked: above the limit, and read anew.
  std::string linhas;
  // Builds ten value rows dated 1 to 10 October: a comma goes before each row but the first, and
  // days below 10 get a zero, as in 2026-10-03.
  for (int i = 1; i <= 10; ++i)
    linhas += std::string(i > 1 ? "," : "") + "('0001','009','009','2026-10-" + (i < 10 ? "0" : "") +
              std::to_string(i) + " 23:00:00')";
  sql(dir / "Dados" / "loja.db", "INSERT INTO REDUCAOZ (CDFILIAL, CDCAIXA, NRECFREDZ, DTREDUCAOZ) VALUES " + linhas);
  // The same loaded library answered true a moment ago, so a result kept from the first call would
  // fail here.
  EXPECT_FALSE(redz());
  // A store that cannot answer is no passed check.
  fs::remove(dir / "Dados" / "loja.db");
  // Puts plain text where the database was, so the file exists but cannot be read as one.
  std::ofstream(dir / "Dados" / "loja.db") << "not a database";
  EXPECT_FALSE(estq());
  dlclose(h);
  unsetenv("MENUFISCAL_STATION");
}

TEST_F(Relatorios, TheFormRunsTheReportsAndTheXmlCheck) {
  // The XML check through its button: the waiting window, the list and the message.
  const Saida xml = em(ecf, "form", "answer search cancel\nclick blbFiscoEstq\nmessages\nkey Esc\n");
  ASSERT_EQ(xml.status, 0) << xml.err;
  // The numbers depend on the untouched demo data: 2 pending of 10 leaves 8.
  EXPECT_NE(xml.out.find("2 documentos XML de Estoque pendentes de envio ao fisco. Faltam 8 para o limite de 10."),
            std::string::npos)
      << xml.out;
  // Meios de Pagto.: the filter panel on dates, then Imprimir.
  const fs::path bobina = ecf / "ImpressoraFiscal" / "bobina.txt";
  // Other tests may already have printed this report on the same roll, so its title counts only
  // after this point.
  const std::size_t antes = ler(bobina).size();
  const Saida meios = em(ecf, "form",
                         "click blbMeiosPagto\nset edtDataIni 01/11/2026\nset edtDataFin 30/11/2026\n"
                         "click blbImprimir\nmessages\nkey Esc\nkey Esc\n");
  ASSERT_EQ(meios.status, 0) << meios.err;
  EXPECT_NE(ler(bobina).substr(antes).find("MEIOS DE PAGAMENTO"), std::string::npos);
  // The NFC-e panel of open tables and its Imprimir.
  const fs::path arquivo = nfce / "ImpressoraNF" / "termica.prn";
  const std::size_t antesNf = ler(arquivo).size();
  const Saida mesas = em(nfce, "form",
                         "click blbMesasAbertas\nclick btnMesaAberProx\nclick btnMesaAber\n"
                         "click btnSairCappta\nkey Esc\n");
  ASSERT_EQ(mesas.status, 0) << mesas.err;
  // Again only the text added by this run is searched, as the open tables report may have been
  // printed to this file before.
  EXPECT_NE(ler(arquivo).substr(antesNf).find("Mesa/Conta Cliente Abertas"), std::string::npos);
}

}  // namespace
