#include "tools/demo/store_writer.h"

#include <sqlite3.h>

#include <stdexcept>

#include "tools/schema/store_ddl.h"

namespace demo {

namespace {
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
  throw std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}
}  // namespace

StoreDb::StoreDb(const std::filesystem::path& file) {
  if (std::filesystem::exists(file)) throw std::runtime_error("the store " + file.string() + " already exists");
  if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    const std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot create the store " + file.string() + ": " + msg);
  }
  // The file is a new one that nobody reads until it is renamed into place,
  // so the writes need no journal of their own.
  exec("PRAGMA page_size = 16384");
  exec("PRAGMA journal_mode = OFF");
  exec("PRAGMA synchronous = OFF");
  exec("PRAGMA locking_mode = EXCLUSIVE");
  exec("PRAGMA cache_size = -262144");  // KiB: the month stays in memory until written
  // The tables now, their secondary indexes once the rows are in (finish()).
  for (const std::string& s : schema::DdlStatements(schema::Dialect::SQLite))
    if (s.rfind("CREATE INDEX", 0) == 0) pendingIndexes_.push_back(s);
    else exec(s);
}

void StoreDb::finish() {
  for (const std::string& s : pendingIndexes_) exec(s);
  pendingIndexes_.clear();
  // The statistics a kept store has, so that the planner knows a period on
  // a date index is a small part of the years the store holds.
  exec("ANALYZE");
  // The alteration trigger last: the rows are the program's own, and from
  // here on a change made outside the program is marked, as in a store.
  for (const std::string& s : schema::TriggerStatements(schema::Dialect::SQLite)) exec(s);
}

StoreDb::~StoreDb() {
  try {
    close();
  } catch (...) {}
}

void StoreDb::close() {
  for (auto& [name, ins] : inserts_) sqlite3_finalize(ins->stmt);
  inserts_.clear();
  if (db_ && sqlite3_close(db_) != SQLITE_OK) fail(db_, "closing the store");
  db_ = nullptr;
}

void StoreDb::exec(const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    const std::string msg = err ? err : sqlite3_errmsg(db_);
    sqlite3_free(err);
    throw std::runtime_error(msg + " in: " + sql);
  }
}

StoreDb::Insert& StoreDb::prepared(std::string_view table) {
  if (auto it = inserts_.find(table); it != inserts_.end()) return *it->second;
  const schema::Table* t = schema::FindTable(table);
  if (!t) throw std::logic_error("the store has no table " + std::string(table));
  auto ins = std::make_unique<Insert>();
  ins->table = t->name;
  std::string cols, params;
  for (const schema::Column& c : t->columns) {
    cols += (cols.empty() ? "" : ", ") + c.name;
    params += (params.empty() ? ":" : ", :") + c.name;
    ins->columns.push_back(c.name);
  }
  const std::string sql = "INSERT INTO " + t->name + " (" + cols + ") VALUES (" + params + ")";
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &ins->stmt, nullptr) != SQLITE_OK)
    fail(db_, "preparing the insert into " + t->name);
  for (const std::string& c : ins->columns) {
    const int idx = sqlite3_bind_parameter_index(ins->stmt, (":" + c).c_str());
    if (idx == 0) throw std::logic_error("no parameter :" + c);
    ins->param.emplace(c, idx);
  }
  Insert& ref = *ins;
  inserts_.emplace(t->name, std::move(ins));
  return ref;
}

void StoreDb::insert(std::string_view table, std::initializer_list<Field> fields) {
  Insert& ins = prepared(table);
  sqlite3_stmt* st = ins.stmt;
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  for (const Field& f : fields) {
    auto it = ins.param.find(f.column);
    if (it == ins.param.end()) throw std::logic_error("table " + ins.table + " has no column " + std::string(f.column));
    const int idx = it->second;
    int rc = SQLITE_OK;
    if (const auto* i = std::get_if<std::int64_t>(&f.value.v)) rc = sqlite3_bind_int64(st, idx, *i);
    else if (const auto* d = std::get_if<double>(&f.value.v)) rc = sqlite3_bind_double(st, idx, *d);
    else if (const auto* s = std::get_if<std::string>(&f.value.v))
      // The fields outlive the step below, which is the only reader.
      rc = sqlite3_bind_text(st, idx, s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
    else rc = sqlite3_bind_null(st, idx);
    if (rc != SQLITE_OK) fail(db_, "binding " + ins.table + "." + std::string(f.column));
  }
  if (sqlite3_step(st) != SQLITE_DONE) {
    std::string key;
    for (const Field& f : fields)
      if (const auto* s = std::get_if<std::string>(&f.value.v)) key += (key.empty() ? "" : "/") + *s;
    fail(db_, "inserting into " + ins.table + " (" + key.substr(0, 80) + ")");
  }
  ++counts_[ins.table];
}

}  // namespace demo
