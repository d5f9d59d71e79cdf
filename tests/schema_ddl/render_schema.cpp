// Writes every statement of the SQL Server store script (tables, indexes and
// the alteration trigger) as a JSON array [{"name": ..., "sql": ...}] for the
// T-SQL syntax check (tests/srv_docs/tsql_check.sh).
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "tools/schema/store_ddl.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: render_schema OUT.json\n";
    return 2;
  }
  nlohmann::json texts = nlohmann::json::array();
  try {
    const auto statements = schema::StoreStatements(schema::Dialect::MSSQL);
    for (std::size_t i = 0; i < statements.size(); ++i) {
      const std::string& s = statements[i];
      texts.push_back(
          {{"name", "store schema " + std::to_string(i + 1) + ": " + s.substr(0, s.find_first_of("\n("))}, {"sql", s}});
    }
  } catch (const std::exception& e) {
    std::cerr << "render_schema: " << e.what() << "\n";
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << texts.dump(1) << "\n";
  if (!out) {
    std::cerr << "render_schema: cannot write " << argv[1] << "\n";
    return 1;
  }
  std::cout << texts.size() << " SQL Server statements of the store schema\n";
  return 0;
}
