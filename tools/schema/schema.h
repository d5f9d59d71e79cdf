// The store database as the statements of the catalogue see it: every table
// and column they read or write, with the types a store gives them. One
// description renders the DDL of each engine that can run here (SQLite, the
// embedded default, and PostgreSQL) and of the engines reached through ODBC
// (SQL Server, Oracle), so they never drift apart.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;

namespace schema {

enum class Dialect { SQLite, PostgreSQL, MSSQL, Oracle };

// "sqlite" / "postgresql" / "mssql" / "oracle" (any case); throws
// std::invalid_argument naming the text.
Dialect ParseDialect(std::string_view name);
std::string_view DialectName(Dialect d);

enum class ColumnType {
  Text,      // VARCHAR(size): codes, numbers kept as text, names
  Integer,   // INTEGER: sequences ordered as numbers
  Money,     // NUMERIC(15,2): amounts and unit prices
  Quantity,  // NUMERIC(15,3): quantities
  Rate,      // NUMERIC(7,2): tax rates in percent
  DateTime,  // DATETIME on SQLite (read back as a date) and SQL Server, TIMESTAMP on PostgreSQL, DATE on Oracle
  Date,      // DATE: a calendar day
};

struct Column {
  std::string name;
  ColumnType type = ColumnType::Text;
  int size = 0;  // characters, Text only
};

struct Index {
  std::string name;
  std::vector<std::string> columns;
};

struct Table {
  Table() = default;
  Table(std::string n, std::string a, std::vector<Column> c, std::vector<std::string> k, std::vector<Index> ix = {})
      : name(std::move(n)), about(std::move(a)), columns(std::move(c)), key(std::move(k)), indexes(std::move(ix)) {}

  std::string name;
  std::string about;                                  // one line: what the store keeps in it
  std::vector<Column> columns;                        // in declaration order
  std::vector<std::string> key;                       // primary key columns (NOT NULL); empty: no key
  std::vector<Index> indexes;                         // secondary indexes for the statements' filters
  const Column* column(std::string_view name) const;  // nullptr when absent (exact name)
};

// Every table of the store, in a fixed order (alphabetical).
const std::vector<Table>& StoreTables();
const Table* FindTable(std::string_view name);  // exact, upper-case name

// The SQL type text of a column in a dialect ("VARCHAR(4)", "NUMERIC(15,2)", "TIMESTAMP").
std::string ColumnTypeSql(const Column& c, Dialect d);

// The DDL, one statement per element, without the final ";": every CREATE
// TABLE first, then every CREATE INDEX. Run them in order on an empty
// database (soci: `for (auto& s : DdlStatements(d)) sql << s;`).
std::vector<std::string> DdlStatements(Dialect d);
// The same as one script (each statement ended by ";" and a line feed); the
// whole store, trigger included, is StoreScript (tools/schema/store_ddl.h).
std::string DdlScript(Dialect d);

// Creates every table and index of the store in an open SQLite database, in
// one transaction. Throws std::runtime_error with SQLite's message and the
// statement that failed; nothing is left created then.
void CreateStore(sqlite3* db);

}  // namespace schema
