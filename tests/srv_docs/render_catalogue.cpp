// Writes every SQL Server text of the statement catalogue as a JSON array
// [{"name": ..., "sql": ...}] for the syntax check (tsql_check.sh): each
// statement of each entry, its main template and, where the entry has one,
// its Oracle-semantics template rendered in SQL Server syntax.
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "Srv_kal00700/sql/catalogue.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: render_catalogue OUT.json\n";
    return 2;
  }
  using namespace srv::sql;
  nlohmann::json texts = nlohmann::json::array();
  auto add = [&](const Statement& s, Variant v, const char* label) {
    if (!HasText(s, Dialect::MSSQL, v)) return;
    const auto parts = Render(s, Dialect::MSSQL, v);
    for (std::size_t i = 0; i < parts.size(); ++i) {
      std::string name = s.name + label;
      if (parts.size() > 1)
        name += " (statement " + std::to_string(i + 1) + " of " + std::to_string(parts.size()) + ")";
      texts.push_back({{"name", name}, {"sql", parts[i]}});
    }
  };
  try {
    for (const Statement* s : TheCatalogue().all()) {
      if (s->native.count(Dialect::MSSQL)) {
        add(*s, Variant::InForce, " (native)");
        continue;
      }
      if (!s->text.empty()) add(*s, Variant::Main, "");
      if (s->hasOracleVariant()) add(*s, Variant::Oracle, " (Oracle semantics)");
    }
  } catch (const std::exception& e) {
    std::cerr << "render_catalogue: " << e.what() << "\n";
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << texts.dump(1) << "\n";
  if (!out) {
    std::cerr << "render_catalogue: cannot write " << argv[1] << "\n";
    return 1;
  }
  std::cout << texts.size() << " SQL Server texts\n";
  return 0;
}
