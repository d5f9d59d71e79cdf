/*
 * Gives the tests read access to a demo store through SQLite and supplies them with temporary
 * directories. A Store keeps one connection for its lifetime; each query prepares its own
 * statement on it and finalizes it on return or throw. Dumps take their column order from the
 * schema and go through the general row query, so two stores can be compared as lists of text.
 */
#include "store_query.h"

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>

#include "tools/schema/schema.h"

namespace demotest {

Store::Store(const std::filesystem::path& file) {
  if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails. The message is copied before the
    // close, and the close is needed because a throwing constructor never reaches the destructor.
    const std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw std::runtime_error("cannot open " + file.string() + ": " + msg);
  }
}

Store::~Store() { sqlite3_close(db_); }

namespace {
struct Stmt {
  sqlite3_stmt* s = nullptr;
  Stmt(sqlite3* db, const std::string& sql) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string(sqlite3_errmsg(db)) + " in: " + sql);
  }
  ~Stmt() { sqlite3_finalize(s); }
};
}  // namespace

std::int64_t Store::count(const std::string& sql) const {
  Stmt st(db_, sql);
  const int rc = sqlite3_step(st.s);
  if (rc == SQLITE_ROW) return sqlite3_column_int64(st.s, 0);
  if (rc == SQLITE_DONE) return 0;
  throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
}

std::vector<std::string> Store::rows(const std::string& sql) const {
  Stmt st(db_, sql);
  std::vector<std::string> out;
  int rc;
  // The loop stops on any result but a row; the check after it turns an error midway into an
  // exception instead of a shortened list.
  while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
    std::string line;
    for (int i = 0; i < sqlite3_column_count(st.s); ++i) {
      if (i) line += "|";
      const unsigned char* t = sqlite3_column_text(st.s, i);
      line += t ? reinterpret_cast<const char*>(t) : "\\N";
    }
    out.push_back(std::move(line));
  }
  if (rc != SQLITE_DONE) throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
  return out;
}

std::vector<std::string> Store::dump(const std::string& table) const {
  const schema::Table* t = schema::FindTable(table);
  if (!t) throw std::logic_error("no table " + table);
  std::string order;
  if (t->key.empty())
    for (const auto& c : t->columns) order += (order.empty() ? "" : ", ") + c.name;
  else
    for (const auto& k : t->key) order += (order.empty() ? "" : ", ") + k;
  return rows("SELECT * FROM " + t->name + " ORDER BY " + order);
}

std::filesystem::path TempDir(const std::string& tag) {
  // The counter separates directories within one process, the process id those of tests running in
  // parallel.
  static std::atomic<int> n{0};
  auto dir = std::filesystem::temp_directory_path() /
             ("menufiscal-demo-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(++n));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace demotest
