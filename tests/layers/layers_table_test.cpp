// The layer table (cmake/layers.txt) against the code: every #include of every
// file of the code's folders reaches only a folder its own folder may use, and
// the table itself only ever points down (host -> Pkg -> Cli -> Srv ->
// outside; tools beside Cli).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = MENUFISCAL_ROOT;

struct Table {
  std::map<std::string, std::set<std::string>> allows;  // folder -> folders it may include
};

Table ReadTable(const fs::path& file) {
  Table t;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    const auto colon = line.find(':');
    if (colon == std::string::npos) {
      ADD_FAILURE() << "layers.txt: a line without \"folder:\": " << line;
      continue;
    }
    std::string folder = line.substr(first, colon - first);
    folder.erase(folder.find_last_not_of(" \t") + 1);
    std::istringstream rest(line.substr(colon + 1));
    std::set<std::string>& allowed = t.allows[folder];
    allowed.insert(folder);
    for (std::string a; rest >> a;) allowed.insert(a);
  }
  return t;
}

bool Within(const std::string& path, const std::string& folder) {
  return path == folder ||
         (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

// The deepest folder of the table holding PATH, or "".
std::string LayerOf(const Table& t, const std::string& path) {
  std::string best;
  for (const auto& [folder, allowed] : t.allows)
    if (Within(path, folder) && folder.size() > best.size()) best = folder;
  return best;
}

// Rank of a folder in the layering; a folder may only use ranks up to its own.
int Rank(const std::string& folder) {
  static const std::vector<std::pair<std::string, int>> ranks = {
      {"outside", 0}, {"Srv_kal00700", 1}, {"Cli_kal00700", 2}, {"tools", 2}, {"Pkg_kal00700", 3}, {"host", 4}};
  for (const auto& [top, rank] : ranks)
    if (Within(folder, top)) return rank;
  return -1;
}

// The file an include names, relative to the root, or "" when it is none of
// the project's (a library header).
std::string Resolve(const fs::path& includer, const std::string& name) {
  std::error_code ec;
  for (const fs::path& base : {includer.parent_path(), kRoot, kRoot / "outside"}) {
    const fs::path p = (base / name).lexically_normal();
    if (fs::is_regular_file(p, ec)) return p.lexically_relative(kRoot).generic_string();
  }
  return "";
}

TEST(LayersTable, EveryIncludeStaysWithinWhatItsFolderMayUse) {
  const Table t = ReadTable(kRoot / "cmake/layers.txt");
  ASSERT_FALSE(t.allows.empty());
  const std::regex include(R"(^\s*#\s*include\s*(["<])([^">]+)[">])");
  int files = 0;
  for (const char* top : {"outside", "Srv_kal00700", "Cli_kal00700", "Pkg_kal00700", "tools", "host"}) {
    for (const auto& entry : fs::recursive_directory_iterator(kRoot / top)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      const std::string rel = entry.path().lexically_relative(kRoot).generic_string();
      const std::string folder = LayerOf(t, rel);
      if (folder.empty()) {
        ADD_FAILURE() << rel << ": its folder is not in cmake/layers.txt";
        continue;
      }
      ++files;
      const std::set<std::string>& allowed = t.allows.at(folder);
      std::ifstream in(entry.path());
      std::string line;
      std::smatch m;
      for (int n = 1; std::getline(in, line); ++n) {
        if (!std::regex_search(line, m, include)) continue;
        const std::string target = Resolve(entry.path(), m[2]);
        if (target.empty()) {
          EXPECT_NE(m[1], "\"") << rel << ":" << n << ": " << m[2] << " is not a file of the project";
          continue;
        }
        const std::string to = LayerOf(t, target);
        EXPECT_TRUE(allowed.count(to)) << rel << ":" << n << ": includes " << target << " of " << to
                                       << ", which cmake/layers.txt does not let " << folder << " use";
      }
    }
  }
  EXPECT_GT(files, 100);  // the walk reached the code
}

TEST(LayersTable, TheTableOnlyPointsDown) {
  const Table t = ReadTable(kRoot / "cmake/layers.txt");
  for (const auto& [folder, allowed] : t.allows) {
    ASSERT_GE(Rank(folder), 0) << folder << " is in no layer";
    for (const std::string& a : allowed)
      EXPECT_LE(Rank(a), Rank(folder)) << folder << " may use " << a << ", a layer above it";
  }
}

}  // namespace
