// The Oracle text of every entry of the statement catalogue, against its
// golden file golden/<entry>.oracle.sql (the statements of an entry joined
// by a line "/"). No Oracle server runs here, so these files are what a
// reviewer reads to check the Oracle texts. After a deliberate change,
// write them anew and review the difference:
//   MENUFISCAL_UPDATE_GOLDEN=1 build/bin/srv_docs_golden_test
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "Srv_kal00700/sql/catalogue.h"

namespace {

namespace fs = std::filesystem;
using srv::sql::Dialect;

const fs::path kGolden = fs::path(MENUFISCAL_TEST_DATA) / "golden";

bool updating() {
  const char* v = std::getenv("MENUFISCAL_UPDATE_GOLDEN");
  return v && *v && std::string(v) != "0";
}

std::vector<std::string> oracleEntries() {
  std::vector<std::string> names;
  for (const auto* s : srv::sql::TheCatalogue().all())
    if (srv::sql::HasText(*s, Dialect::Oracle)) names.push_back(s->name);
  return names;
}

std::string oracleText(const std::string& name) {
  const auto parts = srv::sql::Render(srv::sql::TheCatalogue().at(name), Dialect::Oracle);
  std::string r;
  for (std::size_t i = 0; i < parts.size(); ++i) r += (i ? "\n/\n" : "") + parts[i];
  return r + "\n";
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class OracleGolden : public ::testing::TestWithParam<std::string> {};

TEST_P(OracleGolden, TextIsTheGoldenOne) {
  const std::string name = GetParam();
  const fs::path file = kGolden / (name + ".oracle.sql");
  const std::string text = oracleText(name);
  if (updating()) {
    fs::create_directories(kGolden);
    std::ofstream(file, std::ios::binary) << text;
    return;
  }
  ASSERT_TRUE(fs::exists(file)) << "no golden text " << file
                                << " (MENUFISCAL_UPDATE_GOLDEN=1 writes it; review it before committing)";
  EXPECT_EQ(text, readFile(file)) << "the Oracle text of " << name << " differs from " << file;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, OracleGolden, ::testing::ValuesIn(oracleEntries()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

TEST(OracleGoldenFiles, EveryFileBelongsToAnEntry) {
  const auto names = oracleEntries();
  const std::set<std::string> expected(names.begin(), names.end());
  std::vector<std::string> stale;
  if (fs::exists(kGolden))
    for (const auto& e : fs::directory_iterator(kGolden)) {
      const std::string f = e.path().filename().string();
      const std::string suffix = ".oracle.sql";
      const bool ours = f.size() > suffix.size() && f.compare(f.size() - suffix.size(), suffix.size(), suffix) == 0;
      if (!ours || !expected.count(f.substr(0, f.size() - suffix.size()))) {
        if (updating()) fs::remove(e.path());
        else stale.push_back(f);
      }
    }
  EXPECT_TRUE(stale.empty()) << "golden files without a catalogue entry: " << ::testing::PrintToString(stale);
}

}  // namespace
