#include "tools/schema/store_ddl.h"

#include "Srv_kal00700/sql/catalogue.h"

namespace schema {

namespace {

srv::sql::Dialect sqlDialect(Dialect d) {
  switch (d) {
    case Dialect::SQLite: return srv::sql::Dialect::SQLite;
    case Dialect::PostgreSQL: return srv::sql::Dialect::PostgreSQL;
    case Dialect::MSSQL: return srv::sql::Dialect::MSSQL;
    case Dialect::Oracle: return srv::sql::Dialect::Oracle;
  }
  return srv::sql::Dialect::SQLite;
}

}  // namespace

std::vector<std::string> TriggerStatements(Dialect d) {
  const char* entry = d == Dialect::Oracle ? "acmHomologaPosEstAtuOra" : "acmHomologaPosEstAtuSQL";
  return srv::sql::Render(srv::sql::TheCatalogue().at(entry), sqlDialect(d));
}

std::vector<std::string> StoreStatements(Dialect d) {
  std::vector<std::string> all = DdlStatements(d);
  for (std::string& s : TriggerStatements(d)) all.push_back(std::move(s));
  return all;
}

std::string StoreScript(Dialect d) {
  const std::string name(DialectName(d));
  std::string r = "-- Store schema (" + name +
                  "): every table and column the statements of the catalogue use, and the\n"
                  "-- alteration trigger HOMOLOGA_POSESTATU as the module installs it.\n"
                  "-- Rendered by `menufiscal schema --dialect " +
                  name + "`; do not edit by hand.\n\n";
  const std::size_t tables = DdlStatements(d).size();
  const std::vector<std::string> all = StoreStatements(d);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::string& s = all[i];
    if (d == Dialect::MSSQL) {
      r += s + "\nGO\n\n";
    } else if (d == Dialect::Oracle && i >= tables) {
      // A PL/SQL block keeps its own "END;"; the line "/" runs it.
      r += s + "\n/\n\n";
    } else {
      r += s + ";\n\n";
    }
  }
  return r;
}

}  // namespace schema
