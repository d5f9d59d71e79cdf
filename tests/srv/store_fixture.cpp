/*
 * Gives a test its own store database, on SQLite or PostgreSQL, natively or through ODBC, and
 * removes it afterwards. Store builds the schema over a native connection, puts its connection
 * string in the global settings and opens the data module, which it also publishes as
 * srv::rdmRelFiscais; exec, query and scalar then run on that module's connection. The settings
 * and that pointer are shared by the whole process, so two stores must not be live at once.
 * StoreTest ties a Store to one test, and DemoStationTest does the like with a station made by the
 * real executable.
 */
#include "store_fixture.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>

#include "kal/rtl.h"
#include "kal/settings.h"
#include "kal/text.h"
#include "tools/schema/schema.h"

namespace srvtest {

std::string EngineName(Engine e) {
  switch (e) {
    case Engine::SQLite: return "sqlite";
    case Engine::PostgreSQL: return "postgresql";
    case Engine::OdbcSQLite: return "odbc_sqlite";
    case Engine::OdbcPostgreSQL: return "odbc_postgresql";
  }
  return "?";
}

bool IsPostgres(Engine e) { return e == Engine::PostgreSQL || e == Engine::OdbcPostgreSQL; }
bool IsOdbc(Engine e) { return e == Engine::OdbcSQLite || e == Engine::OdbcPostgreSQL; }

// GoogleTest takes only letters, digits and underscores in these names, hence odbc_sqlite and not
// odbc-sqlite.
std::string EngineParamName(const ::testing::TestParamInfo<Engine>& info) { return EngineName(info.param); }

std::string PgBaseConnection() {
  const char* v = std::getenv("MENUFISCAL_TEST_PG");
  return v ? std::string(v) : std::string();
}

namespace {

// "key=value" pairs of a libpq connection text.
std::string pgValue(const std::string& conn, const std::string& key) {
  for (const auto& part : kal::Split(conn, ' ')) {
    const auto eq = part.find('=');
    if (eq != std::string::npos && part.substr(0, eq) == key) return part.substr(eq + 1);
  }
  return {};
}

// Replaces the database of a connection text: "host=h dbname=x port=5" with mf_1 gives "host=h
// port=5 dbname=mf_1".
std::string withDatabase(const std::string& conn, const std::string& db) {
  std::string r;
  for (const auto& part : kal::Split(conn, ' ')) {
    if (part.empty() || part.rfind("dbname=", 0) == 0) continue;
    r += part + " ";
  }
  return r + "dbname=" + db;
}

// The process id separates test processes running side by side, the counter the stores of one
// process, and the random tail a database left behind by an earlier process with the same id. The
// result needs no quoting in SQL.
std::string uniqueName() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  return "mf_" + std::to_string(getpid()) + "_" + std::to_string(++counter) + "_" + std::to_string(rd() % 100000);
}

// A statement of the test itself, its parameters typed after the values.
srv::sql::Statement adhoc(const std::string& sql, const srv::Bindings& values, bool isQuery) {
  srv::sql::Statement s;
  s.name = "test statement";
  s.kind = isQuery ? srv::sql::StatementKind::Query : srv::sql::StatementKind::Command;
  s.text = {sql};
  for (const auto& [name, v] : values) {
    // A value that passes none of the checks below stays Text; the last check that matches wins.
    srv::sql::ParamType t = srv::sql::ParamType::Text;
    if (v.IsDouble()) t = srv::sql::ParamType::Float;
    if (v.IsInt()) t = srv::sql::ParamType::Integer;
    if (v.IsDateTime()) t = srv::sql::ParamType::DateTime;
    s.params.push_back({name, t, 255});
  }
  return s;
}

// One transaction holds the whole schema, so a statement that throws skips the commit.
void runDdl(srv::TAdoConnection& c, schema::Dialect d) {
  c.BeginTrans();
  for (const auto& statement : schema::DdlStatements(d)) c.ExecDirect(statement, "schema");
  c.CommitTrans();
}

}  // namespace

Store::Store(Engine engine) : engine_(engine) {
  char tmpl[] = "/tmp/mf-srv-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("cannot make a temporary directory");
  dir_ = tmpl;
  // The destructor does not run when a constructor throws, so the cleanup has to be called by
  // hand.
  try {
    make();
  } catch (...) {
    release();  // a store that could not be made leaves nothing behind
    throw;
  }
}

void Store::make() {
  if (IsPostgres(engine_)) {
    const std::string base = PgBaseConnection();
    // Set before the database exists, so that release() tries the drop whichever later step fails;
    // IF EXISTS there covers a database that was never created.
    pgDatabase_ = uniqueName();
    {
      srv::TAdoConnection admin;
      admin.ConnectionString = "postgresql://" + base;
      admin.SetConnected(true);
      // Run without BeginTrans, since PostgreSQL refuses CREATE DATABASE inside a transaction.
      admin.ExecDirect("CREATE DATABASE " + pgDatabase_, "create database");
    }
    srv::TAdoConnection schemaConn;
    schemaConn.ConnectionString = "postgresql://" + withDatabase(base, pgDatabase_);
    schemaConn.SetConnected(true);
    runDdl(schemaConn, schema::Dialect::PostgreSQL);
    if (engine_ == Engine::PostgreSQL) {
      connection_ = schemaConn.ConnectionString;
    } else {
      // The base text must name host, port and user: pgValue gives an empty text for a key it does
      // not find.
      connection_ = "odbc://DRIVER={PostgreSQL Unicode};SERVER=" + pgValue(base, "host") +
                    ";PORT=" + pgValue(base, "port") + ";DATABASE=" + pgDatabase_ + ";UID=" + pgValue(base, "user") +
                    ";PWD=";
    }
  } else {
    const std::filesystem::path file = dir_ / "loja.db";
    std::ofstream(file).close();
    srv::TAdoConnection schemaConn;
    schemaConn.ConnectionString = "sqlite3://db=" + file.string();
    schemaConn.SetConnected(true);
    runDdl(schemaConn, schema::Dialect::SQLite);
    connection_ =
        engine_ == Engine::SQLite ? schemaConn.ConnectionString : "odbc://DRIVER={SQLite3};Database=" + file.string();
  }

  // The data module connects as the module does: through the setting.
  kal::settings().clear();
  kal::settings().set("StringConexTvl", connection_);
  dm_ = std::make_unique<srv::TrdmRelFiscais>();
  // A borrowed pointer; dm_ keeps the ownership.
  srv::rdmRelFiscais = dm_.get();
  dm_->adcRelFiscal.SetConnected(true);
  // A test store need not survive a power cut.
  if (!IsPostgres(engine_)) dm_->adcRelFiscal.ExecDirect("PRAGMA synchronous = OFF", "test store");
}

Store::~Store() { release(); }

void Store::release() {
  // Clears the global only if it points to this store's own module, and does so before the module
  // is destroyed, so that it never dangles.
  if (srv::rdmRelFiscais == dm_.get()) srv::rdmRelFiscais = nullptr;
  dm_.reset();
  kal::settings().clear();
  if (!pgDatabase_.empty()) {
    // This also runs from the destructor, where an escaping exception would end the program, so a
    // failed drop is swallowed. FORCE ends sessions still open on the database, which would
    // otherwise block the drop.
    try {
      srv::TAdoConnection admin;
      admin.ConnectionString = "postgresql://" + PgBaseConnection();
      admin.SetConnected(true);
      admin.ExecDirect("DROP DATABASE IF EXISTS " + pgDatabase_ + " WITH (FORCE)", "drop database");
    } catch (const std::exception&) {}
  }
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

long long Store::exec(const std::string& sql, const srv::Bindings& values) {
  return conn().Execute(adhoc(sql, values, false), values);
}

ds::Dataset Store::query(const std::string& sql, const srv::Bindings& values) {
  const auto s = adhoc(sql, values, true);
  return conn().OpenQuery(s, s, values);
}

std::string Store::scalar(const std::string& sql, const srv::Bindings& values) {
  const ds::Dataset d = query(sql, values);
  // No row and a null both come back as an empty text.
  if (d.IsEmpty() || d.Fields(0).IsNull()) return {};
  return d.Fields(0).AsString();
}

std::string Store::counters() {
  ds::Dataset d = query("SELECT CDCONTADOR FROM NOVOCODIGO ORDER BY CDCONTADOR");
  std::string r;
  for (d.First(); !d.Eof(); d.Next()) r += (r.empty() ? "" : "|") + d.Fields(0).AsString();
  return r;
}

void StoreTest::SetUp() {
  // GTEST_SKIP returns from SetUp and keeps the test body from running; TearDown still runs and
  // finds store_ empty.
  if (IsPostgres(GetParam()) && PgBaseConnection().empty())
    GTEST_SKIP() << "MENUFISCAL_TEST_PG is not set: no throw-away PostgreSQL server "
                    "(scripts/test.sh starts one)";
  store_ = std::make_unique<Store>(GetParam());
}

void StoreTest::TearDown() { store_.reset(); }

kal::TDateTime At(const std::string& text) {
  int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0;
  const int got = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &m, &d, &h, &n, &s);
  // Three numbers are a date at midnight and six a full date-time; "2024-01-10 20:00" yields five
  // and is refused.
  if (got != 3 && got != 6) throw std::invalid_argument("At: " + text);
  return kal::EncodeDateTime(y, m, d, h, n, s);
}

PinnedNow::PinnedNow(const std::string& text) { setenv("MENUFISCAL_NOW", text.c_str(), 1); }
PinnedNow::~PinnedNow() { unsetenv("MENUFISCAL_NOW"); }

void DemoStationTest::SetUp() {
  const char* bin = std::getenv("MENUFISCAL_TEST_BIN");
  ASSERT_NE(bin, nullptr) << "MENUFISCAL_TEST_BIN not set (run through ctest)";
  char tmpl[] = "/tmp/mf-demo-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  dir_ = tmpl;
  const std::string cmd =
      std::string(bin) + "/menufiscal demo " + (dir_ / "loja").string() + " --seed 7 --month 01/2024 >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  kal::SetStationDir(dir_ / "loja");
  kal::LoadStationSettings();
  srv::CreateDataModule();
}

void DemoStationTest::TearDown() {
  srv::FreeDataModule();
  kal::SetStationDir("");
  kal::settings().clear();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

}  // namespace srvtest
