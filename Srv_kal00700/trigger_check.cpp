/*
 * Asks the engine's own trigger catalogue about each expected name and returns, in the order they
 * were listed, those it does not hold. The dialect of the connection decides both which names are
 * expected and which catalogue is read; one statement is built and then opened once per name.
 */
#include "Srv_kal00700/trigger_check.h"

namespace srv {

namespace {

// The number of triggers of that name, the name bound as a parameter.
sql::Statement triggerCount(sql::Dialect d) {
  // The bound name must be upper case: only the stored name is folded. Oracle needs no folding,
  // since it keeps unquoted names in upper case.
  sql::Statement s;
  s.name = "alteration trigger check";
  s.kind = sql::StatementKind::Query;
  s.params = {{"P_NOME", sql::ParamType::Text, 128}};
  s.columns = {{"N", ds::FieldType::Integer, 0}};
  switch (d) {
    case sql::Dialect::SQLite:
      s.text = {"SELECT COUNT(*) AS N FROM sqlite_master WHERE type = 'trigger' AND UPPER(name) = :P_NOME"};
      break;
    case sql::Dialect::PostgreSQL:
      s.text = {"SELECT COUNT(*) AS N FROM pg_trigger WHERE NOT tgisinternal AND UPPER(tgname) = :P_NOME"};
      break;
    case sql::Dialect::MSSQL: s.text = {"SELECT COUNT(*) AS N FROM sys.triggers WHERE UPPER(name) = :P_NOME"}; break;
    case sql::Dialect::Oracle: s.text = {"SELECT COUNT(*) AS N FROM USER_TRIGGERS WHERE TRIGGER_NAME = :P_NOME"}; break;
  }
  return s;
}

}  // namespace

std::vector<std::string> MissingAlterationTriggers(TAdoConnection& c) {
  std::vector<std::string> names = {"HOMOLOGA_POSESTATU"};
  if (c.dialect() == sql::Dialect::SQLite) {
    names.push_back("HOMOLOGA_POSESTATU_INS");
    names.push_back("HOMOLOGA_POSESTATU_DEL");
  }
  const sql::Statement s = triggerCount(c.dialect());
  std::vector<std::string> missing;
  for (const std::string& n : names) {
    ds::Dataset d = c.OpenQuery(s, s, {{"P_NOME", ds::Value(n)}});
    d.First();
    // A count gives one row even when nothing matches, so a missing trigger shows as N = 0; no row
    // at all counts as missing too.
    if (d.Eof() || d.FieldByName("N").AsInteger() == 0) missing.push_back(n);
  }
  return missing;
}

}  // namespace srv
