// The demo station with its store in PostgreSQL: the same month as the
// SQLite demo, the same registers file from it, and a database that already
// holds a store refused unless --force.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kal/text.h"
#include "run_menufiscal.h"

namespace fs = std::filesystem;

namespace {

using testcli::Outcome;
Outcome run(const std::string& args) { return testcli::RunMenufiscal(args); }

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The connection text with another database.
std::string withDatabase(const std::string& conn, const std::string& db) {
  std::string r;
  for (const std::string& part : kal::Split(conn, ' '))
    if (!part.empty() && part.rfind("dbname=", 0) != 0) r += part + " ";
  return r + "dbname=" + db;
}

// One statement of the test itself (names made here, no outside text);
// the first value of the first row, or the error.
std::string pgExec(const std::string& conn, const std::string& sql) {
  PGconn* c = PQconnectdb(conn.c_str());
  std::string out;
  if (PQstatus(c) != CONNECTION_OK) {
    out = std::string("connection failed: ") + PQerrorMessage(c);
  } else {
    PGresult* r = PQexec(c, sql.c_str());
    const auto st = PQresultStatus(r);
    if (st == PGRES_TUPLES_OK && PQntuples(r) > 0) out = PQgetvalue(r, 0, 0);
    else if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) out = std::string("error: ") + PQerrorMessage(c);
    PQclear(r);
  }
  PQfinish(c);
  return out;
}

// The file's lines without the EAD record, in order.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& l : kal::Split(text, '\n'))
    if (!l.empty() && l.rfind("EAD", 0) != 0) out.push_back(l);
  return out;
}

struct Db {
  std::string admin, name, conn;
  Db(std::string a, std::string n) : admin(std::move(a)), name(std::move(n)), conn(withDatabase(admin, name)) {
    pgExec(admin, "DROP DATABASE IF EXISTS " + name);
    created = pgExec(admin, "CREATE DATABASE " + name);
  }
  ~Db() { pgExec(admin, "DROP DATABASE IF EXISTS " + name); }
  std::string created;
};

}  // namespace

TEST(DemoStoreUrl, PostgresStoreGivesTheSameRegistersFile) {
  const char* pg = std::getenv("MENUFISCAL_TEST_PG");
  if (!pg || !*pg) GTEST_SKIP() << "MENUFISCAL_TEST_PG is not set (the test command starts a PostgreSQL and sets it)";
  setenv("MENUFISCAL_NOW", "2025-02-10 10:00:00", 1);
  const fs::path dir = fs::temp_directory_path() / ("demo_store_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  struct Clean {
    fs::path d;
    ~Clean() { fs::remove_all(d); }
  } clean{dir};
  Db db(pg, "mf_demo_store_" + std::to_string(getpid()));
  ASSERT_EQ(db.created, "");
  const std::string url = "'postgresql://" + db.conn + "'";
  const std::string month = " --month 01/2025 --days 5 --sales 200 --seed 3";

  const Outcome onPg = run("demo " + (dir / "pg").string() + month + " --store " + url);
  ASSERT_EQ(onPg.status, 0) << onPg.out;
  EXPECT_NE(onPg.out.find("PostgreSQL"), std::string::npos) << onPg.out;
  EXPECT_EQ(onPg.out.find("password"), std::string::npos) << onPg.out;
  const Outcome onLite = run("demo " + (dir / "lite").string() + month);
  ASSERT_EQ(onLite.status, 0) << onLite.out;
  // The station's store is the database: no SQLite file, the settings name it.
  EXPECT_FALSE(fs::exists(dir / "pg" / "Dados" / "loja.db"));
  EXPECT_FALSE(fs::exists(dir / "pg" / "Dados" / "loja.db.new"));
  EXPECT_NE(readFile(dir / "pg" / "menufiscal.conf").find("StringConexTvl = postgresql://"), std::string::npos);
  EXPECT_EQ(fs::status(dir / "pg" / "menufiscal.conf").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(pgExec(db.conn, "SELECT COUNT(*) FROM VENDA"), "200");
  EXPECT_EQ(pgExec(db.conn, "SELECT COUNT(*) FROM pg_trigger WHERE tgname = 'homologa_posestatu'"), "1");

  // The station doctor finds the PostgreSQL store complete, trigger included.
  const Outcome check = run("--station " + (dir / "pg").string() + " check");
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("ok     alteration trigger"), std::string::npos) << check.out;

  const Outcome filePg = run("--station " + (dir / "pg").string() + " paf-ecf 01/01/2025 05/01/2025");
  const Outcome fileLite = run("--station " + (dir / "lite").string() + " paf-ecf 01/01/2025 05/01/2025");
  ASSERT_EQ(filePg.status, 0) << filePg.out;
  ASSERT_EQ(fileLite.status, 0) << fileLite.out;
  const std::string a = readFile(kal::Trim(filePg.out)), b = readFile(kal::Trim(fileLite.out));
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(fs::path(kal::Trim(filePg.out)).filename(), fs::path(kal::Trim(fileLite.out)).filename());
  // The same records; the two engines may still list rows of equal sort
  // keys in another order, so the records are compared as a set.
  std::vector<std::string> la = lines(a), lb = lines(b);
  EXPECT_EQ(la.size(), lb.size());
  std::sort(la.begin(), la.end());
  std::sort(lb.begin(), lb.end());
  EXPECT_TRUE(la == lb) << "the registers files of the PostgreSQL and SQLite demo stations differ";

  // A database holding a store: refused, nothing written, unless --force.
  const Outcome again = run("demo " + (dir / "again").string() + month + " --store " + url);
  EXPECT_EQ(again.status, 1) << again.out;
  EXPECT_NE(again.out.find("already holds a store"), std::string::npos) << again.out;
  EXPECT_NE(again.out.find("--force"), std::string::npos) << again.out;
  EXPECT_FALSE(fs::exists(dir / "again"));
  EXPECT_EQ(pgExec(db.conn, "SELECT COUNT(*) FROM VENDA"), "200");
  const Outcome forced =
      run("demo " + (dir / "again").string() + " --month 01/2025 --days 4 --sales 150 --seed 3 --force --store " + url);
  ASSERT_EQ(forced.status, 0) << forced.out;
  EXPECT_EQ(pgExec(db.conn, "SELECT COUNT(*) FROM VENDA"), "150");
  unsetenv("MENUFISCAL_NOW");
}
