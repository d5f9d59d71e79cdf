// The demo store in a database server: the month written into the SQLite
// file is copied, table by table, into the database a connection text names
// (kal/conexao.h), with that engine's DDL and alteration trigger.
#pragma once

#include <filesystem>
#include <string>

namespace demo {

// Copies every table of `sqliteStore` into the database `url` names: the
// store's tables, their rows (values bound by name, never pasted into SQL),
// indexes and trigger, in one transaction where the engine allows DDL in one
// (PostgreSQL, SQL Server, SQLite). A database that already holds one of the
// store's tables is refused unless `replace`; then those tables are dropped
// first, in the same transaction. Throws std::runtime_error naming the table
// or the database (never its password); the database is then as it was.
// Returns the engine's dialect name ("postgresql", ...).
std::string CopyStoreTo(const std::filesystem::path& sqliteStore, const std::string& url, bool replace);

}  // namespace demo
