/*
 * Turns the table descriptions from StoreTables into SQL text for one of four dialects, and can
 * run the SQLite text on an open database. DdlStatements walks the descriptions and asks
 * ColumnTypeSql for the type of each column. DdlScript and CreateStore both consume that list, so
 * a printed script and a created database come from the same statements. Names go into the SQL
 * unquoted, so the descriptions must hold plain identifiers that each dialect accepts.
 */
#include "tools/schema/schema.h"

#include <sqlite3.h>

#include <stdexcept>

#include "kal/text.h"

namespace schema {

Dialect ParseDialect(std::string_view name) {
  const std::string u = kal::UpperCase(kal::Trim(std::string(name)));
  if (u == "SQLITE") return Dialect::SQLite;
  if (u == "POSTGRESQL" || u == "POSTGRES") return Dialect::PostgreSQL;
  if (u == "MSSQL" || u == "SQLSERVER") return Dialect::MSSQL;
  if (u == "ORACLE") return Dialect::Oracle;
  throw std::invalid_argument("unknown dialect \"" + std::string(name) +
                              "\" (the store schema has sqlite, postgresql, mssql and oracle)");
}

std::string_view DialectName(Dialect d) {
  switch (d) {
    case Dialect::SQLite: return "sqlite";
    case Dialect::PostgreSQL: return "postgresql";
    case Dialect::MSSQL: return "mssql";
    case Dialect::Oracle: return "oracle";
  }
  return "?";
}

const Column* Table::column(std::string_view n) const {
  for (const Column& c : columns)
    if (c.name == n) return &c;
  return nullptr;
}

const Table* FindTable(std::string_view name) {
  for (const Table& t : StoreTables())
    if (t.name == name) return &t;
  // A found pointer aims into the list held by StoreTables, so callers neither free it nor copy
  // the table.
  return nullptr;
}

std::string ColumnTypeSql(const Column& c, Dialect d) {
  // Oracle spells the same types its own way; its DATE holds the time of day.
  const bool oracle = d == Dialect::Oracle;
  switch (c.type) {
    case ColumnType::Text: return (oracle ? "VARCHAR2(" : "VARCHAR(") + std::to_string(c.size) + ")";
    case ColumnType::Integer: return oracle ? "NUMBER(10)" : "INTEGER";
    case ColumnType::Money: return oracle ? "NUMBER(15,2)" : "NUMERIC(15,2)";
    case ColumnType::Quantity: return oracle ? "NUMBER(15,3)" : "NUMERIC(15,3)";
    case ColumnType::Rate: return oracle ? "NUMBER(7,2)" : "NUMERIC(7,2)";
    // SQLite's DATETIME comes back as a date through the access layer,
    // where TIMESTAMP would come back as text.
    case ColumnType::DateTime:
      switch (d) {
        case Dialect::SQLite:
        case Dialect::MSSQL: return "DATETIME";
        case Dialect::PostgreSQL: return "TIMESTAMP";
        case Dialect::Oracle: return "DATE";
      }
      // A Dialect outside the enumerators leaves the inner switch here and reaches the throw
      // below.
      break;
    case ColumnType::Date: return "DATE";
  }
  throw std::logic_error("unknown column type");
}

namespace {

bool isKey(const Table& t, const std::string& col) {
  for (const std::string& k : t.key)
    if (k == col) return true;
  return false;
}

std::string joined(const std::vector<std::string>& names) {
  std::string r;
  for (const std::string& n : names) r += (r.empty() ? "" : ", ") + n;
  return r;
}

}  // namespace

std::vector<std::string> DdlStatements(Dialect d) {
  std::vector<std::string> out;
  for (const Table& t : StoreTables()) {
    std::string s = "CREATE TABLE " + t.name + " (\n";
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
      const Column& c = t.columns[i];
      // Pads names to 16 characters so the types line up: CDFILIAL has 8, so it gets 8 spaces plus
      // the fixed one. The size test keeps the unsigned subtraction from wrapping on longer names.
      s += "  " + c.name + std::string(c.name.size() < 16 ? 16 - c.name.size() : 0, ' ') + " " + ColumnTypeSql(c, d);
      if (isKey(t, c.name)) s += " NOT NULL";
      // The last column needs a comma only when the key constraint follows it; PARAMGERAL has no
      // key and ends without one.
      if (i + 1 < t.columns.size() || !t.key.empty()) s += ",";
      s += "\n";
    }
    if (!t.key.empty()) s += "  CONSTRAINT PK_" + t.name + " PRIMARY KEY (" + joined(t.key) + ")\n";
    s += ")";
    out.push_back(std::move(s));
  }
  for (const Table& t : StoreTables())
    for (const Index& ix : t.indexes)
      out.push_back("CREATE INDEX " + ix.name + " ON " + t.name + " (" + joined(ix.columns) + ")");
  return out;
}

std::string DdlScript(Dialect d) {
  std::string r = "-- Store tables and indexes (" + std::string(DialectName(d)) +
                  "): every table and column the statements of the catalogue use.\n\n";
  for (const std::string& s : DdlStatements(d)) r += s + ";\n\n";
  return r;
}

void CreateStore(sqlite3* db) {
  auto exec = [db](const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      // The text is copied before sqlite3_free releases SQLite's buffer.
      std::string msg = err ? err : sqlite3_errmsg(db);
      sqlite3_free(err);
      throw std::runtime_error(msg);
    }
  };
  // SQLite refuses BEGIN inside an open transaction, so the caller must not have one running.
  exec("BEGIN");
  for (const std::string& s : DdlStatements(Dialect::SQLite)) {
    try {
      exec(s);
    } catch (const std::runtime_error& e) {
      // The result of ROLLBACK is ignored so that the error reported is the one that stopped the
      // creation. Cutting at the first line feed shortens a table statement to its "CREATE TABLE
      // name (" line.
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      throw std::runtime_error("creating the store failed: " + std::string(e.what()) +
                               " in: " + s.substr(0, s.find('\n')));
    }
  }
  exec("COMMIT");
}

}  // namespace schema
