// The store database connection as the shared package configures it: the
// connection string comes from the station's settings, never from the
// module. A connection string is "<engine>://<parameters>" with the engine
// sqlite3, postgresql or odbc:
//   sqlite3://db=Dados/loja.db            (a relative file is under the station directory)
//   postgresql://host=srv port=5432 dbname=loja user=tvl password=...
//   odbc://DRIVER={FreeTDS};SERVER=srv;PORT=1433;DATABASE=loja;UID=tvl;PWD=...
// Connection strings carry passwords: they are secret settings, and only
// DescribeConexTarget() (which leaves every password out) may be shown.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kal {

// Settings keys: "StringConexTvl" for the empty selector, "StringConexTvl" +
// selector otherwise ("StringConexTvl212" for the selector "212").
std::string ConexSettingKey(std::string_view selector);

// The connection string of the store database for the selector. Without a
// setting: the SQLite file Dados/loja.db of the station directory (for the
// empty selector; a selector without a setting falls back to the empty one).
std::string _GetStringConexTvl(std::string_view selector);

// The file name of the host executable in upper case ("VOK.EXE"): set by the
// host at start, else argument 0 of this process's command line.
std::string HostExeName();
void SetHostExeName(std::string_view name);

// The selector the data module connects with: "212" for the hosts "VOK.EXE"
// and "ZUB.EXE", empty otherwise.
std::string HostConexSelector();

// The database kind: "ORACLE", "POSTGRESQL", "SQLITE", or "MSSQL" (every
// other kind is treated as Microsoft SQL Server). The setting "UsedDatabase"
// wins; else the kind follows from the connection string of the host's
// selector (name empty) or of the selector `name`.
std::string _UsedDatabase(std::string_view name);
std::string DatabaseKindOf(std::string_view connectionString);

// The parts of a connection string: engine ("sqlite3", "postgresql", "odbc")
// and the parameters handed to it (SQLite relative files resolved against the
// station directory). Throws std::invalid_argument for an unknown engine,
// naming the engine but never the parameters.
struct ConexParts {
  std::string engine;
  std::string parameters;
};
ConexParts SplitConex(std::string_view connectionString);

// What a connection string points at, for messages: engine, host, port,
// database or file, user. Passwords are left out, whatever their key.
std::string DescribeConexTarget(std::string_view connectionString);

// The password values a connection string holds (for scrubbing them from
// engine messages before those are shown).
std::vector<std::string> ConexSecrets(std::string_view connectionString);

}  // namespace kal
