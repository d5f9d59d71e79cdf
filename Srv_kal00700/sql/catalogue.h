// The statement catalogue: one entry per dataset (adq...) or command (acm...)
// of the data module, with its parameters and their types, the columns it
// declares and their types, and its statement template (Srv_kal00700/sql/
// dialect.h lists the macros a template uses where the dialects differ).
//
// A group of datasets lives in one small file of this folder with one
// registration function, listed in groups.h and called by Catalogue():
//
//   void registerStock(Catalogue& c) {
//     c.query("adqMaxDTTurCaixa")
//         .about("latest cash register turn date")
//         .columns({{"DATA", ds::FieldType::DateTime}})
//         .sql("SELECT MAX(DTMOVTURCAIX) AS DATA FROM TURCAIXA");
//     c.command("acmDataEstoque")
//         .param("P_DATAEST", ParamType::DateTime)
//         .sql("UPDATE POSESTATU SET DTHOMOLOGATVL = :P_DATAEST");
//   }
//
// Parameters are written ":NAME" and always bound by name; a template never
// holds a value. Text parameters are the default (.params({...})).
// Where the store's Oracle text has other semantics (other joins, columns,
// order), the entry carries that text as a second template (.oracle(...)):
// the Oracle dialect runs it, and it renders in every syntax, so its logic
// runs on SQLite and PostgreSQL as well. A text that exists for one dialect
// only (trigger DDL) is given whole with .native(dialect, {...}); it is not
// expanded and takes no parameters.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Srv_kal00700/sql/dialect.h"
#include "dataset/dataset.h"

namespace srv::sql {

enum class ParamType { Text, WideText, DateTime, Float, Integer };
std::string_view ParamTypeName(ParamType t);

struct Param {
  std::string name;
  ParamType type = ParamType::Text;
  int size = 16;  // characters of a text parameter
};

struct Column {
  std::string name;
  ds::FieldType type = ds::FieldType::String;
  int size = 0;  // characters of a string column
};

enum class StatementKind { Query, Command };

// Which template to render: the one in force for the dialect (the Oracle
// template on Oracle when there is one), or one of the two explicitly.
enum class Variant { InForce, Main, Oracle };

struct Statement {
  std::string name;
  StatementKind kind = StatementKind::Query;
  std::string group;
  std::string about;
  std::string storage;  // ass... when the dataset has an Oracle text
  std::vector<Param> params;
  std::vector<Column> columns;
  // The packet carries exactly the declared columns, in their order;
  // otherwise it carries what the statement returns, the declared columns
  // converted to their types and the others typed as the engine gives them.
  bool exactColumns = false;
  // The text is copied from another entry at run time (adqProduto).
  bool textAtRunTime = false;
  std::vector<std::string> text;        // the template, one element per statement
  std::vector<std::string> oracleText;  // the second template, when the semantics differ
  std::map<Dialect, std::vector<std::string>> native;

  const Param* param(std::string_view name) const;
  const Column* column(std::string_view name) const;  // without regard to case
  bool hasOracleVariant() const { return !oracleText.empty(); }
};

// A statement ready for one engine: its text, and for each placeholder the
// parameter whose value it takes.
struct PreparedText {
  std::string sql;
  std::vector<std::pair<std::string, std::string>> binds;  // placeholder -> parameter
};

// The names ":NAME" of a rendered text in order of appearance (text in
// quotes, "::" casts and ":=" assignments are not parameters).
std::vector<std::string> ScanParameters(std::string_view sql);

// Gives every repeated use of a parameter its own placeholder (:P_X, :P_X_2,
// :P_X_3 ...), for engines that cannot bind one name twice (ODBC); with
// renameRepeats false every placeholder keeps its name. Throws
// std::invalid_argument when a new name would be a parameter of its own.
PreparedText PrepareParameters(std::string_view sql, bool renameRepeats);

class Catalogue;

// Fills one entry; every call returns the builder for chaining.
class StatementBuilder {
 public:
  StatementBuilder& about(std::string_view text);
  StatementBuilder& storage(std::string_view name);
  StatementBuilder& params(std::initializer_list<std::string_view> textParams);
  StatementBuilder& param(std::string_view name, ParamType type, int size = 16);
  StatementBuilder& columns(std::initializer_list<Column> cols);
  StatementBuilder& columns(const std::vector<Column>& cols);
  StatementBuilder& exactColumns();
  StatementBuilder& textAtRunTime();
  StatementBuilder& sql(std::string_view text);     // one more statement of the template
  StatementBuilder& oracle(std::string_view text);  // one more statement of the Oracle template
  StatementBuilder& native(Dialect d, std::vector<std::string> texts);

 private:
  friend class Catalogue;
  explicit StatementBuilder(Statement& s) : s_(s) {}
  Statement& s_;
};

class Catalogue {
 public:
  // Throws std::logic_error for a name already registered.
  StatementBuilder query(std::string_view name);
  StatementBuilder command(std::string_view name);
  // The group the following entries belong to (the registration function's).
  void setGroup(std::string_view group) { group_ = std::string(group); }

  // Exact name; nullptr when absent.
  const Statement* find(std::string_view name) const;
  // Throws std::out_of_range "no dataset or command NAME in the catalogue".
  const Statement& at(std::string_view name) const;
  // Every entry, ordered by name.
  std::vector<const Statement*> all() const;

  // Every problem of the entries: templates that do not render in a
  // dialect, parameters used but not declared or declared but never used,
  // a query with more than one statement, native texts with parameters.
  std::vector<std::string> validate() const;

 private:
  StatementBuilder add(std::string_view name, StatementKind kind);
  std::map<std::string, Statement, std::less<>> entries_;
  std::string group_;
};

// The catalogue of the module, built once from every group of groups.h.
const Catalogue& TheCatalogue();

// The statements of an entry for a dialect: the native text of that dialect
// when the entry has one, else the chosen template with its macros expanded.
// Throws std::invalid_argument when the entry has no text for the dialect
// (or no Oracle template when Variant::Oracle is asked), naming the entry.
std::vector<std::string> Render(const Statement& s, Dialect d, Variant v = Variant::InForce);
// True when Render would find a text.
bool HasText(const Statement& s, Dialect d, Variant v = Variant::InForce);

}  // namespace srv::sql
