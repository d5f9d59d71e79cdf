// The connection to the store database (the ADO connection of the data
// module): one SOCI session, the dialect its statements are rendered in,
// transactions, and the execution of catalogue statements with their
// parameters bound by name.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Srv_kal00700/sql/catalogue.h"
#include "dataset/dataset.h"

namespace soci {
class session;
}

namespace srv {

enum class Backend { SQLite3, PostgreSQL, ODBC };
std::string_view BackendName(Backend b);

// The connection could not be made: the engine's message and the target
// (engine, host, database or file, user), never a password.
struct ConnectionError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A statement failed in the engine. what() is "<statement>: <engine message>".
struct StatementError : std::runtime_error {
  StatementError(std::string statement, std::string engineMessage);
  std::string statement;
  std::string engineMessage;
};

// The values of one call, by parameter name (exact; a name that differs only
// in letter case is found too). Each value is converted to the declared type
// of its parameter: text stays text, a date-time parameter takes a TDateTime
// (or a station date text), a float parameter a number.
using Bindings = std::vector<std::pair<std::string, ds::Value>>;

class TAdoConnection {
 public:
  TAdoConnection();
  ~TAdoConnection();
  TAdoConnection(const TAdoConnection&) = delete;
  TAdoConnection& operator=(const TAdoConnection&) = delete;

  // Run by SetConnected(true) before opening (it may set ConnectionString)
  // and after every successful open.
  std::function<void()> BeforeConnect;
  std::function<void()> AfterConnect;

  // "<engine>://<parameters>" (kal/conexao.h). Holds passwords: never shown.
  std::string ConnectionString;

  // Opening runs BeforeConnect, opens the session (throwing ConnectionError)
  // and runs AfterConnect; closing rolls back an open transaction.
  void SetConnected(bool connected);
  bool Connected() const;

  Backend backend() const { return backend_; }
  sql::Dialect dialect() const { return dialect_; }
  // The database kind of _UsedDatabase for this connection.
  const std::string& kind() const { return kind_; }
  // The target without passwords, for messages.
  std::string target() const;
  soci::session& session();

  // Which template of an entry with an Oracle text runs: the one in force
  // for the dialect (the default), or always the main or the Oracle one, in
  // this connection's syntax (so the Oracle logic runs on any engine).
  void SetSemantics(sql::Variant v);
  sql::Variant semantics() const { return semantics_; }

  bool InTransaction() const { return inTransaction_; }
  void BeginTrans();
  void CommitTrans();
  void RollbackTrans();

  // The rows of a query of the catalogue: the text of `textFrom` (its
  // dialect in force, parameters bound by name), the columns as `columnsOf`
  // declares them, names in upper case. Throws StatementError for an engine
  // error, std::invalid_argument for a parameter without a value and
  // kal::EConvertError for a value that does not convert.
  ds::Dataset OpenQuery(const sql::Statement& columnsOf, const sql::Statement& textFrom, const Bindings& bindings);
  // Executes every statement of a command; the rows changed by the last one.
  long long Execute(const sql::Statement& command, const Bindings& bindings);
  // Hands a text without parameters to the engine unchanged (trigger DDL,
  // session settings), bypassing the placeholder parsing of the access
  // layer. Throws StatementError naming `what`.
  void ExecDirect(const std::string& text, std::string_view what);

 private:
  const sql::PreparedText& prepared(const sql::Statement& s, std::size_t part);

  std::unique_ptr<soci::session> session_;
  Backend backend_ = Backend::SQLite3;
  sql::Dialect dialect_ = sql::Dialect::SQLite;
  std::string kind_;
  bool inTransaction_ = false;
  sql::Variant semantics_ = sql::Variant::InForce;
  std::map<std::pair<const sql::Statement*, std::size_t>, sql::PreparedText> cache_;
  sql::PreparedText scratch_;
};

// Shared-package operations on the connection.
// SetADODBSession: per engine, the session settings the statements rely on
// (SQLite: waiting for a busy store; PostgreSQL: ISO dates, UTF-8; SQL
// Server: ANSI nulls and concatenation; Oracle: date and number formats).
void SetADODBSession(TAdoConnection& connection);
// TryConnect: opens the connection.
void TryConnect(TAdoConnection& connection);
// The error text A: what failed (the dataset and the engine's message, or
// the exception's message), on which database; a password never appears.
std::string ADOExceptionMessage(const std::exception& e, const TAdoConnection& connection, std::string_view text);

}  // namespace srv
