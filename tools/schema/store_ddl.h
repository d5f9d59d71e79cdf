// The whole store of an engine: the tables and indexes of the one
// description (schema.h) and the alteration trigger HOMOLOGA_POSESTATU of
// that engine, in the very text the data module installs (the statement
// catalogue's acmHomologaPosEstAtuSQL, acmHomologaPosEstAtuOra on Oracle).
#pragma once

#include <string>
#include <vector>

#include "tools/schema/schema.h"

namespace schema {

// The trigger's statements for the engine, in order.
std::vector<std::string> TriggerStatements(Dialect d);

// DdlStatements(d), then TriggerStatements(d): every statement that makes an
// empty database a store, each without a final terminator.
std::vector<std::string> StoreStatements(Dialect d);

// The same as a script the engine's own client runs: statements ended by
// ";" (SQLite, PostgreSQL: sqlite3, psql), each batch ended by a "GO" line
// (SQL Server: sqlcmd), PL/SQL ended by a "/" line (Oracle: sqlplus). The
// files tools/schema/<dialect>.sql are this output.
std::string StoreScript(Dialect d);

}  // namespace schema
