// The demo station as the module finds it: station files that agree with
// the store and with each other, the settings file, the refusal to replace
// a station, and the command line.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "dataset/packet.h"
#include "kal/cripto.h"
#include "kal/md5.h"
#include "kal/settings.h"
#include "store_query.h"
#include "tools/demo/demo.h"
#include "tools/schema/store_ddl.h"

namespace {

using demotest::Store;

// Each test passes its own seed and otherwise shares this February 2024 month of six days and 200
// sales, so two stores made here from different seeds differ through the seed alone.
demo::Options small(std::uint64_t seed) {
  demo::Options o;
  o.seed = seed;
  o.month = 2;
  o.year = 2024;
  o.days = 6;
  o.sales = 200;
  return o;
}

// Deciphers with the key in force in this process, so it reads a station correctly only while that
// is still the key the station was written with.
std::string un(const ds::Dataset& d, const char* field) {
  return kal::Uncripto(d.FieldByName(field).AsString(), kal::CriptoKey());
}

// Binary mode keeps every byte as stored, so two results can be compared exactly. A file that
// cannot be opened gives an empty string, not an error.
std::string bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(DemoStation, StationFilesAgreeWithTheStore) {
  const auto dir = demotest::TempDir("station");
  const demo::Summary sum = demo::CreateDemoStation(dir, small(11));
  EXPECT_EQ(sum.store, dir / "Dados" / "loja.db");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "Dados" / "MenuFiscal"));
  Store store(sum.store);
  const auto cad = dir / "Dados" / "Cadastros";

  ds::Dataset par = ds::LoadPacketFile(dir / "PARAMETROSTVL.CDS");
  EXPECT_EQ(par.FieldByName("CDFILIAL").AsString(), "0001");
  EXPECT_EQ(par.FieldByName("CDCAIXA").AsString(), "001");
  EXPECT_EQ(par.FieldByName("IDTIPOIMPFIS").AsInteger(), 34);
  EXPECT_FALSE(par.FieldByName("SISTEMATVLNFCE").AsBoolean());
  EXPECT_EQ(par.FieldByName("SGESTADOFILI").AsString(), "SC");
  // The serial read here in plain text is the reference value: the store must hold it for this
  // register, and Tavolo.cds must decipher to it.
  const std::string serial = par.FieldByName("NRSERIEECF").AsString();
  // Exactly 1 is expected, so both a missing printer row and a duplicated one fail.
  EXPECT_EQ(store.count("SELECT COUNT(*) FROM IMPFISPERS WHERE CDFILIAL = '0001' AND CDCAIXA = '001' AND "
                        "NRSERIEIMPRPERS = '" +
                        serial + "'"),
            1);
  EXPECT_EQ(store.count("SELECT COUNT(*) FROM LOJA WHERE CDFILIAL = '0001' AND CDLOJA = '" +
                        par.FieldByName("CDLOJA").AsString() + "'"),
            1);
  const std::string dsdircad = par.FieldByName("DSDIRCAD").AsString();
  // The registry directory is the station's own, relative to it.
  EXPECT_EQ(dsdircad, "./");
  // Joining an absolute path would discard dir altogether, so this lookup stays inside the station
  // only because the value is relative: dir / "./" is dir itself.
  EXPECT_TRUE(std::filesystem::exists(dir / dsdircad / "Dados" / "Cadastros" / "DADOSTAVOLO.CDS"));
  // Only the presence of these columns is checked; their values are left open.
  for (const char* f :
       {"CDPORTAIMPFIS",   "IDESQUEMA",        "CDINSJUREMPR", "CDINSCMUNIEMPR", "NMRAZSOCEMPR",     "CDEMPRESA",
        "CDINSCESTAEMPR",  "NRECFCAIXA",       "DATAATUIMP",   "REDIMP",         "BOERROIMPRESSORA", "CDCLIENTE",
        "STPROCESSAMENTO", "BOEXISTEIPSERVER", "NMCAIXA",      "IPSERVER",       "INPORT",           "IPSERVPRI",
        "IPSERVSEC",       "IDTIPOIMPNF3",     "CDPORTIMPNF3"})
    EXPECT_NE(par.FindField(f), nullptr) << f;

  // Tavolo.cds carries the same printer, enciphered, and the digests of the
  // program's files as registered.
  ds::Dataset tav = ds::LoadPacketFile(dir / "Tavolo.cds");
  EXPECT_EQ(un(tav, "NRSERIEECF"), serial);
  // The raw text must differ from the serial, otherwise a value stored in plain form could go
  // unnoticed.
  EXPECT_NE(tav.FieldByName("NRSERIEECF").AsString(), serial);
  EXPECT_EQ(un(tav, "NRECFCAIXA"), "001");
  // The digest is recomputed from the list on disk, so the list must have its final content before
  // its digest goes into Tavolo.cds. Any later change to the text breaks this equality.
  EXPECT_EQ(un(tav, "MD5ARQUIVOTXT"), kal::MD5Print(kal::MD5File(cad / "ARQUIVOSTVLMD5.TXT")));
  ds::Dataset md5 = ds::LoadPacketFile(cad / "ARQUIVOSTVLMD5.CDS");
  // Locate also moves the cursor to the TVL.EXE row, which the next FieldByName reads; hence
  // ASSERT, since another row's digest would make that comparison meaningless. The digest is plain
  // in this list and enciphered in Tavolo.cds.
  ASSERT_TRUE(md5.Locate("NMARQUIVO", ds::Value("TVL.EXE")));
  EXPECT_EQ(un(tav, "MD5ARQUIVOEXE"), md5.FieldByName("NUMEROMD5").AsString());

  ds::Dataset dev = ds::LoadPacketFile(cad / "DADOSTAVOLO.CDS");
  // The _D column holds in plain text what its partner holds enciphered, so the pair must agree
  // after deciphering.
  EXPECT_EQ(un(dev, "NRCNPJZELMORA"), dev.FieldByName("NRCNPJZELMORA_D").AsString());
  EXPECT_EQ(un(dev, "DSNOMECOMERCIAL"), dev.FieldByName("DSNOMECOMERCIAL_D").AsString());
  for (const char* f : {"NRLAUDO", "INSCESTADUAL", "INSCMUNICIPAL", "DSRAZAOSOCIZEL", "DSENDEZELMORA", "DSTELEFONEZEL",
                        "NMRESPONSIST", "DSVERSAOTAVOLO"})
    EXPECT_FALSE(un(dev, f).empty()) << f;
  EXPECT_EQ(dev.FieldByName("NMEXETAVOLO").AsString(), "TVL.EXE");

  for (const char* f : {"UsuarioImp.cds", "ControleAcess.cds", "RelatorioGer.cds"})
    EXPECT_NO_THROW(ds::LoadPacketFile(cad / f)) << f;
  EXPECT_EQ(ds::LoadPacketFile(cad / "ControleAcess.cds").FieldByName("CDOPERADOR").AsString(), "001");

  // The product snapshot: what the register sells, plus one dish the store
  // no longer has.
  ds::Dataset prod = ds::LoadPacketFile(cad / "PRODUTOS.CDS");
  // Counts the snapshot's products that have no level 3 row in PRODUTO. The expected result is
  // exactly one: zero would mean the dropped dish is absent from the snapshot, two or more that
  // the snapshot and the store have drifted apart.
  int missing = 0;
  for (prod.First(); !prod.Eof(); prod.Next()) {
    const std::string code = prod.FieldByName("CDPRODUTO").AsString();
    if (store.count("SELECT COUNT(*) FROM PRODUTO WHERE CDPRODUTO = '" + code + "' AND CDNVPRODUTO = 3") == 0)
      ++missing;
  }
  EXPECT_EQ(missing, 1);
  // Keeps the check above from passing on a nearly empty snapshot, such as one holding just the
  // dropped dish.
  EXPECT_GT(prod.RecordCount(), 20);
  for (const char* f : {"CDPRODUTO", "NMPRODUTO", "CDARVPROD", "CDBARPRODUTO", "IDPESAPROD", "CDFAMILISALD",
                        "SGUNIDADE", "CDPRODINTE", "IDIMPPRODUTO", "IDTIPOCOMPPROD", "CDPROTECLADO", "IDORIGPRODPR",
                        "QTTARAPROD", "DTFINVGPROMOC", "DTINIVGPROMOC"})
    EXPECT_NE(prod.FindField(f), nullptr) << f;

  // The stock list carries exactly the product list's columns.
  ds::Dataset est = ds::LoadPacketFile(cad / "ESTOQUE.CDS");
  std::vector<std::string> names;
  // Names are collected by position and compared as a vector, so a changed column order fails as
  // well as a missing or extra column.
  for (int i = 0; i < est.FieldCount(); ++i) names.push_back(est.Fields(i).FieldName());
  EXPECT_EQ(names, (std::vector<std::string>{"QTESTOQDIA", "DTPOSIESTQ", "QTESTOQDIACR", "DTPOSIESTQCR", "CDPRODUTO",
                                             "CDARVPROD", "NMPRODUTO", "IDPESAPROD", "SGUNIDADE", "CDPRODUTOCR",
                                             "NMPRODUTOCR", "CDARVPRODCR", "CDBARPRODUTO", "CDCEST", "CDCLASFISC"}));
  ASSERT_GT(est.RecordCount(), 10);
  EXPECT_TRUE(est.Locate("CDPRODUTO", ds::Value("2101")));
  EXPECT_EQ(est.FieldByName("CDCEST").AsString(), "03.021.00");

  // The settings file reads back and keeps no secret with the default key.
  kal::Settings conf;
  // A separate Settings object is loaded, so the values checked come from the station's file and
  // not from the process-wide settings.
  conf.load(dir);
  EXPECT_EQ(conf.value("DecimalSeparator"), ",");
  EXPECT_FALSE(conf.get("CriptoKey").has_value());
  // Readable by its owner only: it may come to hold passwords.
  EXPECT_EQ(std::filesystem::status(dir / "menufiscal.conf").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::filesystem::remove_all(dir);
}

TEST(DemoStation, TheNfceStationDescribesTheCounterRegister) {
  const auto dir = demotest::TempDir("nfce");
  demo::Options o = small(12);
  o.nfceStation = true;
  demo::CreateDemoStation(dir, o);
  ds::Dataset par = ds::LoadPacketFile(dir / "PARAMETROSTVL.CDS");
  // The default station above is register 001 with the NFC-e flag off; this option must switch
  // both together.
  EXPECT_EQ(par.FieldByName("CDCAIXA").AsString(), "002");
  EXPECT_TRUE(par.FieldByName("SISTEMATVLNFCE").AsBoolean());
  Store store(dir / "Dados" / "loja.db");
  EXPECT_GT(store.count("SELECT COUNT(*) FROM VENDA WHERE CDCAIXA = '002' AND IDTPEMISVEND = 'N'"), 0);
  std::filesystem::remove_all(dir);
}

TEST(DemoStation, AnotherKeyInForceIsWrittenForTheStation) {
  const auto dir = demotest::TempDir("key");
  // The key has to be set before the station is created, because the files are enciphered during
  // that call.
  kal::settings().set("CriptoKey", "2468");
  demo::CreateDemoStation(dir, small(13));
  // The process-wide key is overwritten before anything is read back, so the 2468 expected below
  // has to come from the station's own settings file.
  kal::settings().set("CriptoKey", "");
  kal::Settings conf;
  conf.load(dir);
  EXPECT_EQ(conf.intValue("CriptoKey", 0), 2468);
  ds::Dataset tav = ds::LoadPacketFile(dir / "Tavolo.cds");
  ds::Dataset par = ds::LoadPacketFile(dir / "PARAMETROSTVL.CDS");
  // The key is passed explicitly because un() would use the process-wide one, which no longer
  // matches this station.
  EXPECT_EQ(kal::Uncripto(tav.FieldByName("NRSERIEECF").AsString(), 2468), par.FieldByName("NRSERIEECF").AsString());
  std::filesystem::remove_all(dir);
}

TEST(DemoStation, AnExistingStoreIsReplacedOnlyWhenForced) {
  const auto dir = demotest::TempDir("force");
  demo::CreateDemoStation(dir, small(21));
  const auto db = dir / "Dados" / "loja.db";
  const std::string before = bytes(db);
  try {
    // The other seed matters: with 21 again, a wrongly replaced store could have the same bytes
    // and pass the comparison below.
    demo::CreateDemoStation(dir, small(22));
    FAIL() << "an existing store was replaced without --force";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("--force"), std::string::npos) << e.what();
  }
  EXPECT_EQ(bytes(db), before);
  // A refusal must not leave a half-made store beside the real one either.
  EXPECT_FALSE(std::filesystem::exists(dir / "Dados" / "loja.db.new"));
  demo::Options o = small(22);
  o.force = true;
  demo::CreateDemoStation(dir, o);
  EXPECT_NE(bytes(db), before);
  // A refused option writes nothing at all.
  const auto other = demotest::TempDir("refused") / "station";
  // Force is still on and the target directory does not exist, so the refusal can come only from
  // the sales count. It is a std::invalid_argument, a different type from the std::runtime_error
  // of an existing station.
  o.sales = 1;
  EXPECT_THROW(demo::CreateDemoStation(other, o), std::invalid_argument);
  EXPECT_FALSE(std::filesystem::exists(other));
  std::filesystem::remove_all(dir);
  std::filesystem::remove_all(other.parent_path());
}

// A station whose store lives elsewhere (no Dados/loja.db) still has its
// settings and station files: each of them alone stops the demo.
TEST(DemoStation, AnyFileOfAStationStopsTheDemoWithoutForce) {
  // The demo itself writes Tavolo.cds, so the lower-case tavolo.cds here requires the check to
  // ignore case even where the file system does not.
  for (const char* own : {"menufiscal.conf", "PARAMETROSTVL.CDS", "tavolo.cds"}) {
    const auto dir = demotest::TempDir("own");
    std::filesystem::create_directories(dir);
    { std::ofstream(dir / own) << "the station's own\n"; }
    try {
      demo::CreateDemoStation(dir, small(23));
      // ADD_FAILURE does not leave the test as FAIL would, so the remaining checks and file names
      // still run.
      ADD_FAILURE() << own << ": the demo replaced an existing station without --force";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("--force"), std::string::npos) << e.what();
    }
    EXPECT_EQ(bytes(dir / own), "the station's own\n") << own;
    // The absent directory shows that the refusal comes before any part of the station is made.
    EXPECT_FALSE(std::filesystem::exists(dir / "Dados")) << own;
    std::filesystem::remove_all(dir);
  }
}

// The exit code is -1 when the command did not end by a normal exit, for instance when a signal
// killed it.
struct CommandRun {
  int code;
  std::string out;
};
// Runs the program from the directory in MENUFISCAL_TEST_BIN through the shell. The arguments are
// pasted in unquoted, so the shell splits them at spaces. Both output streams go to one log, which
// lets callers search error messages in out; the log is read before its directory is removed.
CommandRun menufiscal(const std::string& args) {
  const char* bin = std::getenv("MENUFISCAL_TEST_BIN");
  const auto log = demotest::TempDir("cli") / "out.txt";
  const std::string cmd = std::string(bin ? bin : ".") + "/menufiscal " + args + " > " + log.string() + " 2>&1";
  const int rc = std::system(cmd.c_str());
  CommandRun r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, bytes(log)};
  std::filesystem::remove_all(log.parent_path());
  return r;
}

TEST(DemoCommand, CreatesTheStationTheLibraryCreates) {
  if (!std::getenv("MENUFISCAL_TEST_BIN")) GTEST_SKIP() << "MENUFISCAL_TEST_BIN is not set";
  const auto dir = demotest::TempDir("cmd");
  const auto station = dir / "loja";
  CommandRun r = menufiscal("demo " + station.string() + " --seed 9 --days 4 --sales 120 --month 02/2024");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("02/2024"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("120 sales"), std::string::npos) << r.out;
  EXPECT_TRUE(std::filesystem::exists(station / "Tavolo.cds"));

  // These options must repeat the command line above value for value, since the dumps below are
  // expected to be identical.
  demo::Options o;
  o.seed = 9;
  o.days = 4;
  o.sales = 120;
  o.month = 2;
  o.year = 2024;
  demo::WriteDemoStore(dir / "lib.db", o);
  Store a(station / "Dados" / "loja.db"), b(dir / "lib.db");
  // Comparing ordered rows table by table ignores how SQLite laid out the two files and names the
  // table that differs.
  for (const schema::Table& t : schema::StoreTables()) EXPECT_EQ(a.dump(t.name), b.dump(t.name)) << t.name;

  r = menufiscal("demo " + station.string() + " --sales 120");
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.out.find("--force"), std::string::npos) << r.out;
  // The month needs two digits: 02/2024 was accepted above, 2/2024 is refused with a message
  // naming the option, and no directory is created.
  r = menufiscal("demo " + (dir / "x").string() + " --month 2/2024");
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.out.find("--month"), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "x"));

  r = menufiscal("schema --dialect postgresql");
  ASSERT_EQ(r.code, 0) << r.out;
  // As out holds both streams, this equality also fails on any extra line, such as a warning,
  // around the script.
  EXPECT_EQ(r.out, schema::StoreScript(schema::Dialect::PostgreSQL));
  std::filesystem::remove_all(dir);
}

}  // namespace
