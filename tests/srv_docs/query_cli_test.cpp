// menufiscal query on a demo station: every service of its table answers,
// the packet printed is the service's own, out-parameters and scalars as
// JSON, error texts on standard error with status 1, bad arguments named.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "Srv_kal00700/data_module.h"
#include "Srv_kal00700/services_docs.h"
#include "host/packet_json.h"
#include "kal/settings.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// The status stays -1 when no exit code was obtained: the variable for the program's directory is
// not set, the pipe did not open, or a signal ended the program. A test that expects 0 or 1
// therefore fails in these cases instead of passing by accident.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// Makes one shell word of any text. Inside single quotes the shell changes nothing but the quote
// itself, so that one closes the word, is written escaped and opens it again: it's becomes
// 'it'\''s'. An empty text becomes '', which keeps the empty arguments of getEstoqueProduto and
// getProdutoBanco in their places.
std::string quote(const std::string& s) {
  std::string r = "'";
  for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

// Gives an empty string for a file that cannot be opened.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The demo station is built once for the suite and shared by its tests, since building it means a
// full run of the program. A test that has to damage a station works on a copy of it.
class QueryCommand : public ::testing::Test {
 protected:
  // Filled by SetUpTestSuite. The default station arguments below read it at each call, not at
  // their declaration, so they follow the temporary directory.
  static fs::path dir_;

  // Builds the station under a fresh directory, so runs at the same time do not meet. A failed
  // assertion here reports the program's own error text.
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/mf-query-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // The month and the five days match the periods from 01/01/2024 to 05/01/2024 in
    // demoArguments(); change them together. The last argument leaves out --station, because the
    // station does not exist before this command has made it.
    const Outcome r =
        menufiscal({"demo", (dir_ / "loja").string(), "--month", "01/2024", "--days", "5", "--sales", "400"}, false);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // With an error code remove_all does not throw for a file it cannot remove, so a failed cleanup
  // does not fail the suite.
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Runs the program through the shell and keeps its two outputs apart: standard output comes
  // through the pipe, standard error through a file. With a single pipe to read, neither side can
  // wait for the other over a second one that is full.
  static Outcome menufiscal(const std::vector<std::string>& args, bool onStation = true,
                            const fs::path& station = dir_ / "loja") {
    // The directory that holds the program, not the path of the program itself.
    const char* bin = std::getenv("MENUFISCAL_TEST_BIN");
    Outcome r;
    if (!bin) {
      r.err = "MENUFISCAL_TEST_BIN is not set";
      return r;
    }
    std::string cmd = quote(std::string(bin) + "/menufiscal");
    // The station option belongs to the program, so it goes before the command name, which is the
    // first of the args.
    if (onStation) cmd += " --station " + quote(station.string());
    for (const auto& a : args) cmd += " " + quote(a);
    // Each run writes this same file anew, so runs must follow one another, and the text has to be
    // copied into the Outcome before the next run.
    const fs::path err = dir_ / "stderr.txt";
    cmd += " 2>" + quote(err.string());
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    // The pipe is read to its end before pclose. Closing it early would leave the program writing
    // to a pipe without a reader, and a long packet would be cut.
    char buf[65536];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // pclose gives a wait status, not the exit code: an exit with 1 usually arrives as 256, and
    // WEXITSTATUS makes 1 of it again.
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    // Read after pclose has waited for the program, when its error text is complete.
    r.err = readFile(err);
    return r;
  }
  // The arguments are taken by value because the command name is inserted before them; the
  // caller's list stays as it was, as the cases of BadArgumentsAreNamed need.
  static Outcome query(std::vector<std::string> args, const fs::path& station = dir_ / "loja") {
    args.insert(args.begin(), "query");
    return menufiscal(args, true, station);
  }
};

fs::path QueryCommand::dir_;

// Arguments of every service of the table on the demo month.
const std::map<std::string, std::vector<std::string>>& demoArguments() {
  // The key is the service name exactly as --list prints it, the values are its arguments in
  // order. A value that begins with @ is a file of the station's Dados/Cadastros directory, put in
  // full by the test below because the directory is known only at run time.
  static const std::map<std::string, std::vector<std::string>> a = {
      {"GetImpRecebimento", {"0001", "001", "01/01/2024", "05/01/2024"}},
      {"GetMesasAbertas", {}},
      {"GetLivroMagnetico", {}},
      {"GetProdTrans", {}},
      {"getBuscaNrSerieEcf", {"0001"}},
      {"getTrocoCartao", {"0001", "001", "01/01/2024", "05/01/2024"}},
      {"getReqExterna", {"0001", "01/01/2024", "05/01/2024"}},
      {"GetA2NFe", {"0001", "01/01/2024", "31/01/2024"}},
      {"GetA2", {"0001", "001", "01/01/2024", "05/01/2024"}},
      {"GetA2NFCe", {"0001", "003", "01/01/2024", "05/01/2024"}},
      {"GetS2CLOSE", {"0001", "001", "01/01/2024", "05/01/2024"}},
      {"GetS2CLOSE2", {"0001", "01/01/2024", "05/01/2024"}},
      {"GetS2OPEN", {"0001", "01/01/2024", "05/01/2024"}},
      {"GetS3", {"0001", "01/01/2024", "05/01/2024"}},
      {"GetS2CAN", {"0001", "001", "01/01/2024", "05/01/2024"}},
      {"GetImpfiscal", {"0001"}},
      {"Verifica_Sintegra", {"0001", "001", "01"}},
      {"GetCOO", {"04100001"}},
      {"getEmpresa", {"0001"}},
      {"getVendaCPFCNPJ", {"0001", "001", "01/2024", "T"}},
      {"getCPFCNPJ", {"0001", "001"}},
      {"getPrimRedz", {"01/01/2024", "05/01/2024", "BE091410100011223344"}},
      {"GetNFCeJ1", {"0001", "01/01/2024", "05/01/2024"}},
      {"GetNFCeJ2", {"0001", "01/01/2024", "05/01/2024"}},
      {"GetDadosRedZ", {"BE091410100011223344", "01/01/2024", "05/01/2024"}},
      {"DadosImposRedZ", {"BE091410100011223344", "01/01/2024", "05/01/2024"}},
      {"DadosVenda", {"BE091410100011223344", "0001", "001", "01/01/2024", "05/01/2024"}},
      {"DetalhesVenda", {"BE091410100011223344", "0001", "001", "01/01/2024", "05/01/2024"}},
      {"DocsEmitidos", {"BE091410100011223344", "01/01/2024", "05/01/2024"}},
      {"MeiosPagamentos", {"BE091410100011223344", "0001", "001", "01/01/2024", "05/01/2024"}},
      {"TotalizadorRedz", {"BE091410100011223344", "01/01/2024", "05/01/2024"}},
      {"getPequisaECF", {}},
      {"DadosNotaFiscal", {"0001", "01/01/2024", "31/01/2024"}},
      {"DetalhesNotaFiscal", {"0001", "01/01/2024", "31/01/2024"}},
      {"DadosVendaManual", {"0001", "001", "01/01/2024", "31/01/2024"}},
      {"DetalhesVendaManual", {"0001", "001", "01/01/2024", "31/01/2024"}},
      {"BuscaDadosEmpresa", {"1"}},
      {"getDadosMovtoECF", {"0001", "001", "BE091410100011223344", "0001", "001", "01/01/2024", "05/01/2024"}},
      {"getAlmoxarife", {"0001", "01"}},
      {"VerificaMovCaixa", {"0001", "001", "00000001"}},
      {"getEstoqueProduto", {"0001", "1001", "01", "", ""}},
      {"getProdutoBanco", {"0001", "", ""}},
      {"getCNPJEmpresa", {"0001"}},
      {"getImpostoProduto", {"0001", "1001"}},
      {"getDadosProduto", {"1001"}},
      {"getVerificaAlteracao", {"PRODUTO", "CDPRODUTO", "1001"}},
      {"getDataAlterada", {"0001"}},
      {"getDataHoraEstoque", {"BE091410100011223344", "05/01/2024"}},
      {"getDataEstoqueNfce", {}},
      {"getProdEstoque", {"0001"}},
      {"AtualizaProdutoCds", {"0001", "@ESTOQUE.CDS"}},
      {"VerificaXMLREDZ", {}},
      {"VerificaXMLESTQ", {}},
      {"GetPendentesXMLRedz", {}},
      {"GetPendentesXMLEstq", {}},
  };
  return a;
}

// The program's own list leads the loop, not the map: a service added to the table without demo
// arguments fails here, while a map entry without a service would go unnoticed.
TEST_F(QueryCommand, EveryServiceOfTheTableAnswersOnTheDemoStation) {
  const Outcome list = query({"--list"});
  ASSERT_EQ(list.status, 0) << list.err;
  std::istringstream lines(list.out);
  std::string line;
  int packets = 0;
  while (std::getline(lines, line)) {
    // The name ends at the first space; on a line without one, find gives npos and substr takes
    // the whole line.
    const std::string name = line.substr(0, line.find(' '));
    SCOPED_TRACE(name);
    const auto it = demoArguments().find(name);
    ASSERT_NE(it, demoArguments().end()) << "no demo arguments for " << name << ": add them to demoArguments() in "
                                         << __FILE__;
    std::vector<std::string> args = {name};
    // @ESTOQUE.CDS becomes the path loja/Dados/Cadastros/ESTOQUE.CDS under the temporary
    // directory; other values pass unchanged. The rfind from position 0 asks only whether the text
    // begins with @.
    for (const auto& a : it->second)
      args.push_back(a.rfind('@', 0) == 0 ? (dir_ / "loja" / "Dados" / "Cadastros" / a.substr(1)).string() : a);
    const Outcome r = query(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = json::parse(r.out);
    // A packet is known by its "fields" member; objects of out-parameters and plain scalars have
    // none and need only be valid JSON. Rows may be empty, since not every service finds data in
    // the demo month, but the fields must be described even then.
    if (j.is_object() && j.contains("fields")) {
      ++packets;
      EXPECT_TRUE(j["rows"].is_array());
      EXPECT_FALSE(j["fields"].empty());
    }
  }
  // Keeps the test from passing on an empty or much shortened list, over which the loop would
  // check little or nothing.
  EXPECT_GE(packets, 35);
}

TEST_F(QueryCommand, PrintsTheServicesOwnPacket) {
  // The end date is given by name and ahead of the others; the two positional values then fill the
  // arguments that are left, in their order.
  const Outcome r = query({"GetS3", "--param", "dataFim=05/01/2024", "0001", "01/01/2024"});
  ASSERT_EQ(r.status, 0) << r.err;
  const json printed = json::parse(r.out);
  // Without a row the comparison below could hold between two empty packets and prove little.
  ASSERT_FALSE(printed["rows"].empty());
  // The same service in this process, on the same store.
  kal::settings().clear();
  // The settings are shared by the whole process, so they are emptied before and after. The
  // connection string has to be there before the data module that uses it is created.
  kal::settings().set("StringConexTvl", "sqlite3://db=" + (dir_ / "loja" / "Dados" / "loja.db").string());
  srv::CreateDataModule();
  const srv::Packet p = srv::GetS3("0001", "01/01/2024", "05/01/2024");
  // The module is freed and the settings are emptied before the assertions, so that a failure
  // which leaves the test early leaves nothing behind for the next one. The packet is read after
  // this point and must hold its own rows.
  srv::FreeDataModule();
  kal::settings().clear();
  ASSERT_TRUE(std::holds_alternative<ds::Dataset>(p)) << std::get<kal::ErrorText>(p).text;
  // An ordered_json keeps its members in sequence, and equality takes that sequence into account:
  // the same fields in another order would not be equal.
  EXPECT_EQ(printed, host::PacketJson(std::get<ds::Dataset>(p)));
  EXPECT_EQ(printed["fields"][0], json::parse(R"({"name":"NRMESA","type":"string","size":4})"));
}

TEST_F(QueryCommand, OutParametersAndScalarsAsJson) {
  const Outcome almox = query({"getAlmoxarife", "0001", "01"});
  ASSERT_EQ(almox.status, 0) << almox.err;
  const json a = json::parse(almox.out);
  EXPECT_TRUE(a.is_object());
  EXPECT_TRUE(a.contains("cdAlmoxarife") && a.contains("cdLocalEstoque")) << almox.out;
  EXPECT_FALSE(a.contains("result"));  // nothing but the out-parameters on success

  // A shop that does not exist is an answer, not an error: status 0, with an empty string for one
  // out-parameter and a single blank for the other.
  const Outcome noShop = query({"getAlmoxarife", "0001", "99"});
  ASSERT_EQ(noShop.status, 0) << noShop.err;
  EXPECT_EQ(json::parse(noShop.out), json::parse(R"({"cdAlmoxarife":"","cdLocalEstoque":" "})"));

  const Outcome xml = query({"VerificaXMLREDZ"});
  ASSERT_EQ(xml.status, 0) << xml.err;
  EXPECT_TRUE(json::parse(xml.out).is_boolean());

  // An unknown product likewise gives status 0, with a quantity of zero and 1899-12-30, the day
  // that the value zero stands for in a TDateTime.
  const Outcome stock = query({"getEstoqueProduto", "0001", "NO-SUCH-PRODUCT", "01", "", ""});
  ASSERT_EQ(stock.status, 0) << stock.err;
  EXPECT_EQ(json::parse(stock.out), json::parse(R"({"qtEstoque":0.0,"dtPosicao":"1899-12-30T00:00:00"})"));
}

// Tables are dropped from a copied station to make statements fail in the engine itself. Errors
// that come back as a text and errors that are raised must look alike to the caller: status 1 and
// a message that names the query.
TEST_F(QueryCommand, AnErrorTextGoesToStandardErrorWithStatusOne) {
  const fs::path broken = dir_ / "broken";
  fs::copy(dir_ / "loja", broken, fs::copy_options::recursive);
  {
    // The block ends the life of this connection before the program opens the same database file.
    kal::settings().clear();
    srv::TAdoConnection c;
    c.ConnectionString = "sqlite3://db=" + (broken / "Dados" / "loja.db").string();
    c.SetConnected(true);
    c.ExecDirect("DROP TABLE LIVROMAGNETICO", "test");
    c.ExecDirect("DROP TABLE REDUCAOZ", "test");
  }
  const Outcome a = query({"GetLivroMagnetico"}, broken);
  EXPECT_EQ(a.status, 1);
  EXPECT_EQ(a.out, "");
  // The message must begin with this text, so nothing may be printed before it on standard error;
  // what follows the bracket is left open, apart from the table name.
  EXPECT_EQ(a.err.rfind("Database error in adqLivroMagnetico (", 0), 0u) << a.err;
  EXPECT_NE(a.err.find("LIVROMAGNETICO"), std::string::npos) << a.err;

  // Shows that the missing tables stop only the services that use them, not the whole station.
  const Outcome e = query({"GetA2", "0001", "001", "01/01/2024", "05/01/2024"}, broken);
  EXPECT_EQ(e.status, 0) << e.err;  // the tables of A2 are there

  // A service that raises: its message, status 1.
  const Outcome raises = query({"VerificaXMLREDZ"}, broken);
  EXPECT_EQ(raises.status, 1);
  EXPECT_NE(raises.err.find("adqVerificaXMLRedz"), std::string::npos) << raises.err;
}

// A date typed without leading zeros or with a two-digit year is the same
// day: the same packet as the full form, not an empty one.
TEST_F(QueryCommand, DatesAsTheStationTypesThem) {
  const Outcome full = query({"GetA2", "0001", "001", "01/01/2024", "05/01/2024"});
  ASSERT_EQ(full.status, 0) << full.err;
  ASSERT_FALSE(json::parse(full.out)["rows"].empty());
  // Both ends vary: 1/1/2024 drops the zeros, 01/01/24 shortens the year, and 5/01/24 does both in
  // one date.
  for (const auto& [ini, fim] : {std::pair{"1/1/2024", "5/1/2024"}, {"01/01/24", "5/01/24"}}) {
    const Outcome r = query({"GetA2", "0001", "001", ini, fim});
    EXPECT_EQ(r.status, 0) << r.err;
    // The raw text is compared, so the short form may not show up anywhere in the output either.
    EXPECT_EQ(r.out, full.out) << ini;
  }
  // getTrocoCartao is tried as well because its dates are refused under the argument's name,
  // dtIni, where GetA2 speaks of the start date: short dates have to pass both ways of checking.
  const Outcome t = query({"getTrocoCartao", "0001", "001", "1/1/24", "5/1/2024"});
  EXPECT_EQ(t.out, query({"getTrocoCartao", "0001", "001", "01/01/2024", "05/01/2024"}).out);
}

// Each case is wrong in one way and must give a status other than 0, a message that names the
// culprit, and no output at all, so that a script reading standard output never takes an error for
// a packet.
TEST_F(QueryCommand, BadArgumentsAreNamed) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The message is a part to be found anywhere in standard error, not the full text. The case with
  // data and DATA holds the rule that argument names ignore case; 31/02/2024 has the right form
  // but is no day of the calendar.
  const std::vector<Case> cases = {
      {{"NoSuchService"}, "no query service \"NoSuchService\""},
      {{"GetA2", "0001", "001", "01/01/2024"}, "GetA2 needs dataFim"},
      {{"GetS3", "0001", "01/01/2024", "05/01/2024", "extra"}, "too many arguments for GetS3"},
      {{"GetS3", "-p", "cdCaixa=001", "0001", "01/01/2024", "05/01/2024"}, "GetS3 has no argument \"cdCaixa\""},
      {{"GetS3", "-p", "data=01/01/2024", "-p", "DATA=02/01/2024", "0001", "05/01/2024"}, "data given twice"},
      {{"getTrocoCartao", "0001", "001", "31/02/2024", "05/01/2024"}, "dtIni: \"31/02/2024\" is not a date"},
      // Dates as the station takes them, and nothing else.
      {{"getTrocoCartao", "0001", "001", "2024-01-01", "05/01/2024"}, "dtIni: \"2024-01-01\" is not a date"},
      {{"GetA2", "0001", "001", "2024-01-01", "05/01/2024"}, "the start date \"2024-01-01\" is not a date"},
      {{"GetS3", "0001", "01/01/2024", "amanha"}, "the end date \"amanha\" is not a date"},
      {{"getAlmoxarife", "0001", "01", "x"}, "too many arguments"},  // out-parameters take no argument
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const Outcome r = query(c.args);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
