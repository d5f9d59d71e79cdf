// Writing the demo store: one SQLite database, rows inserted through
// prepared statements whose values are bound by column name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace demo {

// A column value: NULL, an integer, a number or a text. Amounts are given in
// cents and quantities in thousandths (exact integers), see Cents / Milli.
struct Value {
  std::variant<std::monostate, std::int64_t, double, std::string> v;
  Value() = default;
  Value(std::nullptr_t) {}
  Value(int i) : v(static_cast<std::int64_t>(i)) {}
  Value(std::int64_t i) : v(i) {}
  Value(double d) : v(d) {}
  Value(const char* s) : v(std::string(s)) {}
  Value(std::string s) : v(std::move(s)) {}
  Value(std::string_view s) : v(std::string(s)) {}
};

// An amount in cents, stored as a number with two decimals.
inline Value Cents(std::int64_t cents) { return Value(static_cast<double>(cents) / 100.0); }
// A quantity in thousandths, stored as a number with three decimals.
inline Value Milli(std::int64_t milli) { return Value(static_cast<double>(milli) / 1000.0); }

struct Field {
  std::string_view column;
  Value value;
};

class StoreDb {
 public:
  // Creates a new database file (it must not exist) with the store schema.
  explicit StoreDb(const std::filesystem::path& file);
  ~StoreDb();
  StoreDb(const StoreDb&) = delete;
  StoreDb& operator=(const StoreDb&) = delete;

  void exec(const std::string& sql);
  void begin() { exec("BEGIN"); }
  void commit() { exec("COMMIT"); }

  // Inserts one row into a table of the store; columns not named are NULL.
  // Throws std::runtime_error naming the table and column of a bad row.
  void insert(std::string_view table, std::initializer_list<Field> fields);

  // Creates the secondary indexes (after the rows, which is faster) and the
  // alteration trigger.
  void finish();

  // Number of rows inserted per table so far.
  const std::map<std::string, std::int64_t>& counts() const { return counts_; }
  void close();
  sqlite3* handle() { return db_; }

 private:
  struct Insert {
    std::string table;
    sqlite3_stmt* stmt = nullptr;
    std::unordered_map<std::string_view, int> param;  // column -> bind index
    std::vector<std::string> columns;                 // owns the keys of `param`
  };
  Insert& prepared(std::string_view table);

  sqlite3* db_ = nullptr;
  std::map<std::string, std::unique_ptr<Insert>, std::less<>> inserts_;
  std::map<std::string, std::int64_t> counts_;
  std::vector<std::string> pendingIndexes_;
};

}  // namespace demo
