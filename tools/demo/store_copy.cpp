/*
 * Fills a target database with the tables of a SQLite store. CopyStoreTo opens the source
 * read-only, connects, probes which tables the target already holds, then within one transaction
 * drops those, creates the tables, runs copyTable for each and adds indexes and trigger. The
 * schema module's table list drives the probe, the SELECT and the INSERT alike, so source and
 * target columns match by name and order. An error inside the transaction rolls it back and is
 * rethrown with the target's name.
 */
#include "tools/demo/store_copy.h"

#include <soci/soci.h>
#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "Srv_kal00700/connection.h"
#include "tools/schema/store_ddl.h"

namespace demo {

namespace {

schema::Dialect schemaDialect(srv::sql::Dialect d) {
  switch (d) {
    case srv::sql::Dialect::SQLite: return schema::Dialect::SQLite;
    case srv::sql::Dialect::PostgreSQL: return schema::Dialect::PostgreSQL;
    case srv::sql::Dialect::MSSQL: return schema::Dialect::MSSQL;
    case srv::sql::Dialect::Oracle: return schema::Dialect::Oracle;
  }
  return schema::Dialect::SQLite;
}

struct Source {
  sqlite3* db = nullptr;
  explicit Source(const std::filesystem::path& file) {
    // Without the create flag a missing file is an error instead of a new empty database.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      // The message is copied before the close because its memory belongs to the handle. A failed
      // open can still hand out a handle, and the destructor does not run when the constructor
      // throws, so it is closed here.
      const std::string why = db ? sqlite3_errmsg(db) : "out of memory";
      sqlite3_close(db);
      throw std::runtime_error("cannot open the demo store " + file.string() + ": " + why);
    }
  }
  ~Source() { sqlite3_close(db); }
};

// True when the table exists in the target (a probe that reads no row).
bool hasTable(srv::TAdoConnection& c, const std::string& table) {
  try {
    c.ExecDirect("SELECT COUNT(*) FROM " + table + " WHERE 1 = 0", "store probe");
    return true;
  } catch (const srv::StatementError&) {
    return false;
  }
}

// The rows of one table, read as text (numbers in SQLite's shortest exact
// form, date-times as "yyyy-mm-dd hh:mm:ss"), inserted in batches.
void copyTable(sqlite3* from, soci::session& to, const schema::Table& t, schema::Dialect d) {
  std::string cols, params;
  for (const schema::Column& c : t.columns) {
    cols += (cols.empty() ? "" : ", ") + c.name;
    params += (params.empty() ? ":" : ", :") + c.name;
  }
  sqlite3_stmt* st = nullptr;
  const std::string select = "SELECT " + cols + " FROM " + t.name;
  if (sqlite3_prepare_v2(from, select.c_str(), -1, &st, nullptr) != SQLITE_OK)
    throw std::runtime_error("reading " + t.name + " of the demo store: " + sqlite3_errmsg(from));
  // Finalizes the statement on a throw too; sqlite3_close in ~Source refuses a connection that
  // still has open statements.
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
  const std::string insert = "INSERT INTO " + t.name + " (" + cols + ") VALUES (" + params + ")";
  const std::size_t n = t.columns.size();
  constexpr std::size_t kBatch = 500;
  // Column-wise buffers: values[i] and nulls[i] hold column i of the buffered rows and must keep
  // equal lengths, since SOCI binds whole vectors.
  std::vector<std::vector<std::string>> values(n);
  std::vector<std::vector<soci::indicator>> nulls(n);
  auto flush = [&] {
    // Nothing is left when the table is empty or its row count is a multiple of 500.
    if (values.front().empty()) return;
    try {
      soci::statement ins(to);
      for (std::size_t i = 0; i < n; ++i) ins.exchange(soci::use(values[i], nulls[i], t.columns[i].name));
      ins.alloc();
      ins.prepare(insert);
      ins.define_and_bind();
      ins.execute(true);
    } catch (const soci::soci_error& e) {
      throw std::runtime_error("writing the rows of " + t.name + ": " + e.get_error_message());
    }
    for (std::size_t i = 0; i < n; ++i) values[i].clear(), nulls[i].clear();
  };
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    for (std::size_t i = 0; i < n; ++i) {
      const int col = static_cast<int>(i);
      if (sqlite3_column_type(st, col) == SQLITE_NULL) {
        // The empty string is only a placeholder that keeps the rows aligned; the indicator makes
        // it NULL.
        values[i].emplace_back();
        nulls[i].push_back(soci::i_null);
        continue;
      }
      std::string v(reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                    static_cast<std::size_t>(sqlite3_column_bytes(st, col)));
      // SQL Server reads "yyyy-mm-dd hh:mm:ss" after its language's day
      // order; with the T it is ISO 8601 in every language.
      if (d == schema::Dialect::MSSQL && t.columns[i].type == schema::ColumnType::DateTime && v.size() > 10 &&
          v[10] == ' ')
        v[10] = 'T';
      values[i].push_back(std::move(v));
      nulls[i].push_back(soci::i_ok);
    }
    if (values.front().size() == kBatch) flush();
  }
  // Checked before the last flush, so a read error is not taken for the end of the table.
  if (rc != SQLITE_DONE) throw std::runtime_error("reading " + t.name + " of the demo store: " + sqlite3_errmsg(from));
  // Writes the remainder: 1200 rows go out as 500, 500 and 200.
  flush();
}

}  // namespace

std::string CopyStoreTo(const std::filesystem::path& sqliteStore, const std::string& url, bool replace) {
  Source source(sqliteStore);
  srv::TAdoConnection c;
  c.ConnectionString = url;
  c.SetConnected(true);
  srv::SetADODBSession(c);
  const schema::Dialect d = schemaDialect(c.dialect());

  // Probed outside the transaction: on PostgreSQL a failed statement would
  // end it.
  std::vector<std::string> existing;
  for (const schema::Table& t : schema::StoreTables())
    if (hasTable(c, t.name)) existing.push_back(t.name);
  if (!existing.empty() && !replace)
    throw std::runtime_error(c.target() + " already holds a store (table " + existing.front() +
                             (existing.size() > 1 ? " and " + std::to_string(existing.size() - 1) + " more" : "") +
                             "); use --force to replace it");

  const std::vector<std::string> ddl = schema::DdlStatements(d);
  const std::vector<std::string> trigger = schema::TriggerStatements(d);
  c.BeginTrans();
  try {
    for (const std::string& t : existing) c.ExecDirect("DROP TABLE " + t, "dropping the old " + t);
    // rfind(..., 0) tests the prefix. Indexes wait until the rows are in, so each is built once
    // over the full table.
    for (const std::string& s : ddl)
      if (s.rfind("CREATE INDEX", 0) != 0) c.ExecDirect(s, s.substr(0, s.find(" (")));
    for (const schema::Table& t : schema::StoreTables()) copyTable(source.db, c.session(), t, d);
    for (const std::string& s : ddl)
      if (s.rfind("CREATE INDEX", 0) == 0) c.ExecDirect(s, s.substr(0, s.find(" (")));
    // Created after the rows so that it cannot fire on the copied ones.
    for (const std::string& s : trigger) c.ExecDirect(s, "the alteration trigger");
    // Comes before the statistics because PostgreSQL refuses VACUUM inside a transaction.
    c.CommitTrans();
  } catch (const std::exception& e) {
    // A failing rollback is swallowed so that the first error is the one reported.
    try {
      c.RollbackTrans();
    } catch (...) {}
    throw std::runtime_error("writing the demo store into " + c.target() + ": " + e.what());
  }
  // The statistics a kept store has (see the SQLite store's); on PostgreSQL
  // also the state its autovacuum keeps (rows marked visible), which a
  // freshly loaded table lacks until its first readers write it.
  if (d == schema::Dialect::PostgreSQL) c.ExecDirect("VACUUM ANALYZE", "the statistics");
  else if (d == schema::Dialect::SQLite) c.ExecDirect("ANALYZE", "the statistics");
  return std::string(schema::DialectName(d));
}

}  // namespace demo
