// The store schema on a real PostgreSQL: the server the test command starts
// (MENUFISCAL_TEST_PG, a libpq connection text). Each run loads the DDL into
// a schema of its own and drops it afterwards.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "kal/text.h"
#include "tools/schema/schema.h"

namespace {

// Connects through libpq to the server named in the environment, builds the store's tables in a
// schema named after the process id, and compares what PostgreSQL's own catalogue reports with the
// declarations in schema::StoreTables(). Pg holds the one connection that the steps share, so the
// search_path set early decides where the later unqualified DDL and INSERT statements land. pgType
// gives the spelling the server uses for a declared type, which the test matches column by column
// before it tries out a key.
class Pg {
 public:
  explicit Pg(const std::string& conn) : c_(PQconnectdb(conn.c_str())) {}
  ~Pg() { PQfinish(c_); }
  bool ok() const { return PQstatus(c_) == CONNECTION_OK; }
  std::string error() const { return PQerrorMessage(c_); }
  // Runs a statement; the error text, or "" when it succeeded.
  std::string exec(const std::string& sql) {
    PGresult* r = PQexec(c_, sql.c_str());
    const ExecStatusType s = PQresultStatus(r);
    // The message belongs to the result, so it is copied into a std::string before PQclear frees
    // it.
    std::string err = s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK ? "" : PQresultErrorMessage(r);
    PQclear(r);
    return err;
  }
  // Rows of a query with one text parameter ($1).
  std::vector<std::vector<std::string>> query(const std::string& sql, const std::string& p1) {
    const char* values[] = {p1.c_str()};
    PGresult* r = PQexecParams(c_, sql.c_str(), 1, nullptr, values, nullptr, nullptr, 0);
    std::vector<std::vector<std::string>> out;
    if (PQresultStatus(r) == PGRES_TUPLES_OK)
      for (int i = 0; i < PQntuples(r); ++i) {
        std::vector<std::string> row;
        // PQgetvalue gives an empty string for an SQL NULL, so NULL and '' look the same to
        // callers.
        for (int j = 0; j < PQnfields(r); ++j) row.push_back(PQgetvalue(r, i, j));
        out.push_back(row);
      }
    PQclear(r);
    return out;
  }

 private:
  PGconn* c_;
};

// Follows the long names that format_type prints, not the DDL's spelling: a Text column of size 4
// gives "character varying(4)".
std::string pgType(const schema::Column& c) {
  switch (c.type) {
    case schema::ColumnType::Text: return "character varying(" + std::to_string(c.size) + ")";
    case schema::ColumnType::Integer: return "integer";
    case schema::ColumnType::Money: return "numeric(15,2)";
    case schema::ColumnType::Quantity: return "numeric(15,3)";
    case schema::ColumnType::Rate: return "numeric(7,2)";
    case schema::ColumnType::DateTime: return "timestamp without time zone";
    case schema::ColumnType::Date: return "date";
  }
  return "?";
}

TEST(StoreSchemaPostgres, LoadsWithDeclaredTypesAndKeys) {
  const char* conn = std::getenv("MENUFISCAL_TEST_PG");
  if (!conn || !*conn)
    GTEST_SKIP() << "MENUFISCAL_TEST_PG is not set (the test command starts a PostgreSQL and sets it)";
  Pg pg(conn);
  ASSERT_TRUE(pg.ok()) << pg.error();
  const std::string ns = "demo_schema_" + std::to_string(getpid());
  ASSERT_EQ(pg.exec("DROP SCHEMA IF EXISTS " + ns + " CASCADE"), "");
  ASSERT_EQ(pg.exec("CREATE SCHEMA " + ns), "");
  struct Drop {
    Pg& pg;
    std::string ns;
    // drop is declared after pg and so destroyed before it, while the connection is still open.
    // This also runs when a failed ASSERT returns early.
    ~Drop() { pg.exec("RESET search_path"), pg.exec("DROP SCHEMA IF EXISTS " + ns + " CASCADE"); }
  } drop{pg, ns};
  ASSERT_EQ(pg.exec("SET search_path TO " + ns), "");
  for (const std::string& s : schema::DdlStatements(schema::Dialect::PostgreSQL))
    ASSERT_EQ(pg.exec(s), "") << s.substr(0, s.find('\n'));

  // Unquoted names are folded to lower case by PostgreSQL, hence upper(). The join to pg_attribute
  // supplies atttypmod, from which format_type prints the length or precision.
  const auto cols = pg.query(
      "SELECT upper(table_name), upper(column_name), format_type(a.atttypid, a.atttypmod), is_nullable "
      "FROM information_schema.columns c JOIN pg_attribute a ON a.attrelid = (c.table_schema || '.' || "
      "c.table_name)::regclass AND a.attname = c.column_name WHERE c.table_schema = $1",
      ns);
  std::map<std::string, std::vector<std::string>> got;  // TABLE.COLUMN -> type, nullable
  for (const auto& r : cols) got[r[0] + "." + r[1]] = {r[2], r[3]};
  std::size_t expected = 0;
  for (const schema::Table& t : schema::StoreTables())
    for (const schema::Column& c : t.columns) {
      ++expected;
      const auto it = got.find(t.name + "." + c.name);
      ASSERT_NE(it, got.end()) << t.name << "." << c.name;
      EXPECT_EQ(it->second[0], pgType(c)) << t.name << "." << c.name;
      const bool key = std::find(t.key.begin(), t.key.end(), c.name) != t.key.end();
      EXPECT_EQ(it->second[1], key ? "NO" : "YES") << t.name << "." << c.name;
    }
  // Each declared column was found above, so an equal count rules out extra ones.
  EXPECT_EQ(got.size(), expected);
  // A key refuses a second row with the same key.
  EXPECT_EQ(pg.exec("INSERT INTO NOVOCODIGO (CDCONTADOR, NRSEQUENCIAL) VALUES ('X', '1')"), "");
  // The rows differ in NRSEQUENCIAL, so a key spanning both columns would accept this one and fail
  // the test.
  EXPECT_NE(pg.exec("INSERT INTO NOVOCODIGO (CDCONTADOR, NRSEQUENCIAL) VALUES ('X', '2')"), "");
}

}  // namespace
