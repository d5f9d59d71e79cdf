// Reading a demo store in the tests: a read-only SQLite connection, scalar
// queries and whole-table dumps.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct sqlite3;

namespace demotest {

class Store {
 public:
  explicit Store(const std::filesystem::path& file);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // The first column of the first row as an integer (0 when NULL); throws
  // std::runtime_error with SQLite's message and the statement.
  std::int64_t count(const std::string& sql) const;
  // Every row, each column as text ("\N" for NULL), joined by "|".
  std::vector<std::string> rows(const std::string& sql) const;
  // Every row of a table ordered by its key (all its columns when it has none).
  std::vector<std::string> dump(const std::string& table) const;
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// A demo store written by the library into a fresh temporary directory.
std::filesystem::path TempDir(const std::string& tag);

}  // namespace demotest
