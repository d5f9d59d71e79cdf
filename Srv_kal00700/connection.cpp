#include "Srv_kal00700/connection.h"

#include <soci/odbc/soci-odbc.h>
#include <soci/postgresql/soci-postgresql.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <limits>
#include <optional>

#include "kal/conexao.h"
#include "kal/faults.h"
#include "kal/rtl.h"
#include "kal/settings.h"
#include "kal/text.h"

namespace srv {

namespace {
// SQLite in its multi-thread mode, set before the library starts: each
// connection of this program is used by one thread at a time (the data
// module's by the form's thread, each reading connection by its own), so
// SQLite's lock around every call on a connection, and around each of its
// allocations for the memory statistics, guards nothing. A program that has
// started the library before keeps its mode (the call is then refused).
const bool kSqliteMultiThread = [] {
  sqlite_api::sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
  sqlite_api::sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  return true;
}();
}  // namespace

std::string_view BackendName(Backend b) {
  switch (b) {
    case Backend::SQLite3: return "sqlite3";
    case Backend::PostgreSQL: return "postgresql";
    case Backend::ODBC: return "odbc";
  }
  return "sqlite3";
}

StatementError::StatementError(std::string stmt, std::string engine)
    : std::runtime_error(stmt + ": " + engine), statement(std::move(stmt)), engineMessage(std::move(engine)) {}

namespace {

std::string scrub(std::string message, const std::string& connectionString) {
  for (const auto& secret : kal::ConexSecrets(connectionString)) {
    for (std::size_t p = message.find(secret); p != std::string::npos; p = message.find(secret, p))
      message.replace(p, secret.size(), "********");
  }
  return message;
}

// The engine's own words: SOCI's message without the statement text it
// appends on some backends.
std::string engineMessage(const std::exception& e) {
  if (auto* se = dynamic_cast<const soci::soci_error*>(&e)) {
    std::string m = se->get_error_message();
    while (!m.empty() && (m.back() == '\n' || m.back() == ' ' || m.back() == '.')) m.pop_back();
    return m;
  }
  return e.what();
}

std::tm toTm(kal::TDateTime d) {
  const kal::DateParts p = kal::DecodeDateTime(d);
  std::tm t{};
  t.tm_year = p.year - 1900;
  t.tm_mon = p.month - 1;
  t.tm_mday = p.day;
  t.tm_hour = p.hour;
  t.tm_min = p.minute;
  t.tm_sec = p.second;
  return t;
}

kal::TDateTime fromTm(const std::tm& t) {
  return kal::EncodeDateTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, std::min(t.tm_sec, 59));
}

// One bound value, kept alive until the statement has run.
struct Holder {
  std::string s;
  double d = 0;
  long long i = 0;
  std::tm t{};
  soci::indicator ind = soci::i_ok;
};

std::string textOf(const ds::Value& v) {
  if (v.IsString()) return v.GetString();
  if (v.IsInt()) return std::to_string(v.GetInt());
  if (v.IsDouble()) return kal::FloatToStr(v.GetDouble());
  if (v.IsDateTime()) return kal::DateTimeToStr(v.GetDateTime());
  if (v.IsBool()) return v.GetBool() ? "True" : "False";
  return {};
}

void bindValue(soci::statement& st, std::deque<Holder>& holders, const sql::Param& p, const std::string& placeholder,
               const ds::Value& v) {
  Holder& h = holders.emplace_back();
  if (v.IsNull()) h.ind = soci::i_null;
  switch (p.type) {
    case sql::ParamType::Text:
    case sql::ParamType::WideText:
      h.s = textOf(v);
      st.exchange(soci::use(h.s, h.ind, placeholder));
      return;
    case sql::ParamType::DateTime:
      if (v.IsDateTime()) h.t = toTm(v.GetDateTime());
      else if (v.IsString()) h.t = toTm(kal::StrToDateTime(v.GetString()));
      else if (v.IsDouble()) h.t = toTm(kal::TDateTime(v.GetDouble()));
      else if (v.IsInt()) h.t = toTm(kal::TDateTime(static_cast<double>(v.GetInt())));
      else if (!v.IsNull()) throw kal::EConvertError("parameter " + p.name + " takes a date and time");
      st.exchange(soci::use(h.t, h.ind, placeholder));
      return;
    case sql::ParamType::Float:
      if (v.IsDouble()) h.d = v.GetDouble();
      else if (v.IsInt()) h.d = static_cast<double>(v.GetInt());
      else if (v.IsString()) h.d = kal::StrToFloat(v.GetString());
      else if (v.IsDateTime()) h.d = v.GetDateTime().value;
      else if (v.IsBool()) h.d = v.GetBool() ? 1 : 0;
      st.exchange(soci::use(h.d, h.ind, placeholder));
      return;
    case sql::ParamType::Integer:
      if (v.IsInt()) h.i = v.GetInt();
      else if (v.IsDouble()) h.i = std::llround(v.GetDouble());
      else if (v.IsString()) h.i = kal::StrToInt64(v.GetString());
      else if (v.IsBool()) h.i = v.GetBool() ? 1 : 0;
      st.exchange(soci::use(h.i, h.ind, placeholder));
      return;
  }
}

const ds::Value* lookup(const Bindings& b, std::string_view name) {
  for (const auto& [n, v] : b)
    if (n == name) return &v;
  for (const auto& [n, v] : b)
    if (kal::SameText(n, name)) return &v;
  return nullptr;
}

void bindAll(soci::statement& st, std::deque<Holder>& holders, const sql::Statement& s, const sql::PreparedText& pt,
             const Bindings& bindings) {
  for (const auto& [placeholder, name] : pt.binds) {
    const sql::Param* p = s.param(name);
    if (!p) throw std::invalid_argument(s.name + ": parameter " + name + " is not declared");
    const ds::Value* v = lookup(bindings, name);
    if (!v) throw std::invalid_argument(s.name + ": parameter " + name + " has no value");
    bindValue(st, holders, *p, placeholder, *v);
  }
}

// Text the engine hands over for a date-time: "yyyy-mm-dd", with
// "hh:nn[:ss[.fff]]" after a blank or a "T", or a time alone.
std::optional<kal::TDateTime> parseEngineDate(std::string_view s) {
  // The engine's usual forms, "yyyy-mm-dd" and "yyyy-mm-dd hh:nn:ss", read
  // without sscanf; every other form below.
  auto digits = [&](std::size_t at, std::size_t n, int& out) {
    out = 0;
    for (std::size_t k = at; k < at + n; ++k) {
      if (s[k] < '0' || s[k] > '9') return false;
      out = out * 10 + (s[k] - '0');
    }
    return true;
  };
  if ((s.size() == 10 || (s.size() == 19 && (s[10] == ' ' || s[10] == 'T') && s[13] == ':' && s[16] == ':')) &&
      s[4] == '-' && s[7] == '-') {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    if (digits(0, 4, y) && digits(5, 2, mo) && digits(8, 2, d) &&
        (s.size() == 10 || (digits(11, 2, h) && digits(14, 2, mi) && digits(17, 2, sec)))) {
      auto date = kal::TryEncodeDate(y, mo, d);
      if (!date || h > 23 || mi > 59 || sec >= 60) return std::nullopt;
      if (s.size() == 10) return kal::TDateTime(date->value);
      return kal::TDateTime(date->value + kal::EncodeTime(h, mi, sec, 0).value);
    }
  }
  const std::string t = kal::Trim(s);
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  double sec = 0;
  char sep = 0;
  int n = std::sscanf(t.c_str(), "%4d-%2d-%2d%c%2d:%2d:%lf", &y, &mo, &d, &sep, &h, &mi, &sec);
  if (n >= 3 && (n == 3 || ((sep == ' ' || sep == 'T') && n >= 6))) {
    auto date = kal::TryEncodeDate(y, mo, d);
    if (!date || h > 23 || mi > 59 || sec >= 60) return std::nullopt;
    const int whole = static_cast<int>(sec);
    const int ms = static_cast<int>(std::lround((sec - whole) * 1000));
    return kal::TDateTime(date->value + kal::EncodeTime(h, mi, whole, std::min(ms, 999)).value);
  }
  n = std::sscanf(t.c_str(), "%2d:%2d:%lf", &h, &mi, &sec);
  if (n >= 2 && h <= 23 && mi <= 59 && sec < 60) return kal::EncodeTime(h, mi, static_cast<int>(sec));
  return std::nullopt;
}

std::optional<double> parseEngineNumber(std::string_view s) {
  // A plain decimal number is read by from_chars (the same correctly
  // rounded value as strtod); every other form by strtod below.
  if (!s.empty() && static_cast<unsigned char>(s.front()) > ' ' && static_cast<unsigned char>(s.back()) > ' ') {
    double d = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), d);
    if (r.ec == std::errc() && r.ptr == s.data() + s.size()) return d;
  }
  const std::string t = kal::Trim(s);
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  const double d = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size()) return std::nullopt;
  return d;
}

// What the engine gave for one column of one row.
ds::Value rawValue(const soci::row& r, std::size_t i) {
  if (r.get_indicator(i) == soci::i_null) return ds::Value::Null();
  switch (r.get_properties(i).get_data_type()) {
    case soci::dt_string:
    case soci::dt_xml: return ds::Value(r.get<std::string>(i));
    case soci::dt_double: return ds::Value(r.get<double>(i));
    case soci::dt_integer: return ds::Value(r.get<int>(i));
    case soci::dt_long_long: return ds::Value(static_cast<std::int64_t>(r.get<long long>(i)));
    case soci::dt_unsigned_long_long: return ds::Value(static_cast<std::int64_t>(r.get<unsigned long long>(i)));
    case soci::dt_date: return ds::Value(fromTm(r.get<std::tm>(i)));
    case soci::dt_blob: return ds::Value::Null();
  }
  return ds::Value::Null();
}

// What SQLite holds in one column of the row it stands on, read as SOCI's
// row reads a column of that type (text as text, a real as a double, an
// integer column as int, a big integer as 64 bits), without its per-row
// holders. Date columns are left to SOCI (its own text parsing).
bool sqliteReadable(const std::vector<soci::data_type>& types) {
  for (const auto t : types)
    if (t != soci::dt_string && t != soci::dt_double && t != soci::dt_integer && t != soci::dt_long_long &&
        t != soci::dt_unsigned_long_long && t != soci::dt_date)
      return false;
  return true;
}

// The text of a date column read as SOCI reads it into a date: three
// numbers (any separator), then, after a blank, three more for the time;
// three numbers after a '-' are a date, otherwise a time of 1900-01-01.
// Out-of-range parts roll over as the calendar does.
int dateField(const char*& p1, char*& p2) {
  const long v = std::strtol(p1, &p2, 10);
  if (p2 == p1) throw soci::soci_error("Cannot parse date/time field component.");
  if (v < 0) throw soci::soci_error("Negative date/time field component.");
  if (v > std::numeric_limits<int>::max()) throw soci::soci_error("Out of range date/time field component.");
  p1 = *p2 ? p2 + 1 : p2;
  return static_cast<int>(v);
}

ds::Value engineDate(const char* text) {
  const char* p1 = text;
  char* p2 = nullptr;
  int year = 1900, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  const int a = dateField(p1, p2);
  const char separator = *p2;
  const int b = dateField(p1, p2);
  const int c = dateField(p1, p2);
  if (*p2 == ' ') {
    year = a;
    month = b;
    day = c;
    hour = dateField(p1, p2);
    minute = dateField(p1, p2);
    second = dateField(p1, p2);
  } else if (separator == '-') {
    year = a;
    month = b;
    day = c;
  } else {
    hour = a;
    minute = b;
    second = c;
  }
  if (kal::TryEncodeDate(year, month, day) && hour <= 23 && minute <= 59 && second <= 59)
    return ds::Value(kal::EncodeDateTime(year, month, day, hour, minute, second));
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  const std::time_t since = ::timegm(&t);
  std::tm n{};
  ::gmtime_r(&since, &n);
  return ds::Value(fromTm(n));
}

// The column's value object is read without the connection's lock that
// every column call takes: the statement belongs to this call alone.
ds::Value sqliteValue(sqlite_api::sqlite3_stmt* h, int i, soci::data_type t) {
  sqlite_api::sqlite3_value* val = sqlite_api::sqlite3_column_value(h, i);
  if (sqlite_api::sqlite3_value_type(val) == SQLITE_NULL) return ds::Value::Null();
  switch (t) {
    case soci::dt_double: return ds::Value(sqlite_api::sqlite3_value_double(val));
    case soci::dt_integer: return ds::Value(sqlite_api::sqlite3_value_int(val));
    case soci::dt_long_long:
    case soci::dt_unsigned_long_long: return ds::Value(static_cast<std::int64_t>(sqlite_api::sqlite3_value_int64(val)));
    default: break;
  }
  const unsigned char* text = sqlite_api::sqlite3_value_text(val);
  const int n = sqlite_api::sqlite3_value_bytes(val);
  if (t == soci::dt_date) return engineDate(text ? reinterpret_cast<const char*>(text) : "");
  if (!text) return ds::Value(std::string());
  // Text stops at its first NUL, as SOCI's copy of it does.
  const auto* c = reinterpret_cast<const char*>(text);
  return ds::Value(std::string(c, ::strnlen(c, static_cast<std::size_t>(n))));
}

// What PostgreSQL sent for one column of one row (text), read as SOCI's row
// reads a column of that type: numbers parsed in the C form, booleans sent
// to an integer column as 't' and 'f'.
ds::Value pgValue(const PGresult* res, int row, int col, soci::data_type t, const std::string& dataset) {
  if (PQgetisnull(res, row, col)) return ds::Value::Null();
  const char* text = PQgetvalue(res, row, col);
  const std::size_t n = static_cast<std::size_t>(PQgetlength(res, row, col));
  if (t == soci::dt_string) return ds::Value(std::string(text, ::strnlen(text, n)));
  if (t == soci::dt_date) return engineDate(text);
  const char* end = text + ::strnlen(text, n);
  auto bad = [&]() -> ds::Value {
    throw StatementError(dataset,
                         "cannot convert '" + std::string(text, end) + "' (column " + std::to_string(col + 1) + ")");
  };
  if (t == soci::dt_double) {
    double d = 0;
    const auto r = std::from_chars(text, end, d);
    if (r.ec != std::errc() || r.ptr != end) return bad();
    return ds::Value(d);
  }
  long long i = 0;
  const auto r = std::from_chars(text, end, i);
  if (r.ec != std::errc() || r.ptr != end) {
    if (end - text == 1 && (*text == 't' || *text == 'f')) return ds::Value(*text == 't' ? 1 : 0);
    return bad();
  }
  if (t == soci::dt_integer) {
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return bad();
    return ds::Value(static_cast<int>(i));
  }
  return ds::Value(static_cast<std::int64_t>(i));
}

ds::FieldType engineType(soci::data_type t) {
  switch (t) {
    case soci::dt_string: return ds::FieldType::String;
    case soci::dt_xml: return ds::FieldType::Memo;
    case soci::dt_double: return ds::FieldType::Float;
    case soci::dt_integer: return ds::FieldType::Integer;
    case soci::dt_long_long:
    case soci::dt_unsigned_long_long: return ds::FieldType::LargeInt;
    case soci::dt_date: return ds::FieldType::DateTime;
    case soci::dt_blob: return ds::FieldType::Blob;
  }
  return ds::FieldType::String;
}

// The engine's value in the declared type. Text for a number, date or
// boolean column is parsed in the engine's own form ("12.5",
// "2024-01-16 08:10:00"); blank text there is null.
ds::Value toDeclared(ds::Value&& v, ds::FieldType type, const std::string& column, const std::string& dataset) {
  if (v.IsNull()) return v;
  // Text for a text column is handed over as it is.
  if ((ds::IsStringType(type) || type == ds::FieldType::Memo) && v.IsString()) return std::move(v);
  auto fail = [&](std::string_view what) -> ds::Value {
    throw kal::EConvertError("'" + textOf(v) + "' is not a valid " + std::string(what) + " (column " + column + " of " +
                             dataset + ")");
  };
  if (ds::IsStringType(type) || type == ds::FieldType::Memo) {
    if (v.IsDouble()) {
      const double d = v.GetDouble();
      if (std::floor(d) == d && std::fabs(d) < 1e15) return ds::Value(std::to_string(static_cast<long long>(d)));
    }
    return ds::Value(textOf(v));
  }
  if (ds::IsDateTimeType(type)) {
    kal::TDateTime d;
    if (v.IsDateTime()) d = v.GetDateTime();
    else if (v.IsString()) {
      if (kal::Trim(v.GetString()).empty()) return ds::Value::Null();
      auto p = parseEngineDate(v.GetString());
      if (!p) return fail("date and time");
      d = *p;
    } else if (v.IsDouble()) d = kal::TDateTime(v.GetDouble());
    else return fail("date and time");
    if (type == ds::FieldType::Date) d = kal::DateOf(d);
    if (type == ds::FieldType::Time) d = kal::TimeOf(d);
    return ds::Value(d);
  }
  if (ds::IsFloatType(type) || ds::IsIntegerType(type)) {
    double d = 0;
    if (v.IsDouble()) d = v.GetDouble();
    else if (v.IsInt()) {
      if (ds::IsIntegerType(type)) return v;
      d = static_cast<double>(v.GetInt());
    } else if (v.IsBool()) d = v.GetBool() ? 1 : 0;
    else if (v.IsString()) {
      if (kal::Trim(v.GetString()).empty()) return ds::Value::Null();
      auto p = parseEngineNumber(v.GetString());
      if (!p) return fail(ds::IsFloatType(type) ? "floating point value" : "integer value");
      d = *p;
    } else return fail("number");
    if (ds::IsIntegerType(type)) return ds::Value(static_cast<std::int64_t>(std::llround(d)));
    return ds::Value(d);
  }
  if (type == ds::FieldType::Boolean) {
    if (v.IsBool()) return v;
    if (v.IsInt()) return ds::Value(v.GetInt() != 0);
    if (v.IsDouble()) return ds::Value(v.GetDouble() != 0);
    const std::string u = kal::UpperCase(kal::Trim(textOf(v)));
    if (u.empty()) return ds::Value::Null();
    if (u == "1" || u == "S" || u == "T" || u == "TRUE" || u == "Y") return ds::Value(true);
    if (u == "0" || u == "N" || u == "F" || u == "FALSE") return ds::Value(false);
    return fail("boolean value");
  }
  return v;
}

}  // namespace

TAdoConnection::TAdoConnection() = default;
TAdoConnection::~TAdoConnection() {
  try {
    SetConnected(false);
  } catch (...) {}
}

bool TAdoConnection::Connected() const { return session_ != nullptr; }

std::string TAdoConnection::target() const { return kal::DescribeConexTarget(ConnectionString); }

soci::session& TAdoConnection::session() {
  if (!session_) throw std::logic_error("the store database is not connected");
  return *session_;
}

void TAdoConnection::SetConnected(bool connected) {
  if (!connected) {
    if (session_ && inTransaction_) {
      try {
        session_->rollback();
      } catch (...) {}
    }
    inTransaction_ = false;
    session_.reset();
    cache_.clear();
    return;
  }
  if (session_) return;
  if (BeforeConnect) BeforeConnect();
  kal::ConexParts parts;
  std::string kind;
  try {
    parts = kal::SplitConex(ConnectionString);
    auto used = kal::settings().get("UsedDatabase");
    kind = used && !kal::Trim(*used).empty() ? kal::UpperCase(kal::Trim(*used)) : kal::DatabaseKindOf(ConnectionString);
  } catch (const std::exception& e) {
    throw ConnectionError(std::string("cannot connect to the store database: ") + e.what());
  }
  const soci::backend_factory* factory = nullptr;
  Backend backend = Backend::SQLite3;
  if (parts.engine == "sqlite3") {
    factory = soci::factory_sqlite3();
  } else if (parts.engine == "postgresql") {
    factory = soci::factory_postgresql();
    backend = Backend::PostgreSQL;
  } else {
    factory = soci::factory_odbc();
    backend = Backend::ODBC;
  }
  if (backend == Backend::SQLite3) {
    // SQLite creates a missing file; a store that is not there is an error.
    const std::string params = parts.parameters;
    const std::size_t eq = params.find("db=\"");
    if (eq != std::string::npos) {
      std::string file;
      for (std::size_t i = eq + 4; i < params.size() && params[i] != '"'; ++i) {
        if (params[i] == '\\' && i + 1 < params.size()) ++i;
        file += params[i];
      }
      std::error_code ec;
      if (file != ":memory:" && !std::filesystem::exists(file, ec))
        throw ConnectionError("cannot connect to the store database (" + target() + "): the file does not exist");
    }
  }
  auto s = std::make_unique<soci::session>();
  try {
    s->open(*factory, parts.parameters);
  } catch (const std::exception& e) {
    throw ConnectionError("cannot connect to the store database (" + target() +
                          "): " + scrub(engineMessage(e), ConnectionString));
  }
  session_ = std::move(s);
  backend_ = backend;
  kind_ = kind;
  dialect_ = sql::DialectOfKind(kind);
  inTransaction_ = false;
  cache_.clear();
  try {
    if (AfterConnect) AfterConnect();
  } catch (...) {
    session_.reset();
    throw;
  }
}

void TAdoConnection::BeginTrans() {
  session().begin();
  inTransaction_ = true;
}

void TAdoConnection::CommitTrans() {
  session().commit();
  inTransaction_ = false;
}

void TAdoConnection::RollbackTrans() {
  inTransaction_ = false;
  session().rollback();
}

void TAdoConnection::SetSemantics(sql::Variant v) {
  semantics_ = v;
  cache_.clear();
}

const sql::PreparedText& TAdoConnection::prepared(const sql::Statement& s, std::size_t part) {
  // Entries of the catalogue live as long as the process: their texts are
  // kept per connection. Any other statement is prepared each time.
  const bool keep = sql::TheCatalogue().find(s.name) == &s;
  auto key = std::make_pair(&s, part);
  if (keep)
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  sql::Variant v = sql::Variant::InForce;
  if (s.hasOracleVariant() && semantics_ != sql::Variant::InForce) v = semantics_;
  const auto texts = sql::Render(s, dialect_, v);
  if (part >= texts.size()) throw std::logic_error(s.name + ": no statement " + std::to_string(part));
  sql::PreparedText pt = sql::PrepareParameters(texts[part], backend_ == Backend::ODBC);
  if (!keep) return scratch_ = std::move(pt);
  return cache_[key] = std::move(pt);
}

namespace {
// The fault seam of the store: a statement failed by a test fails as the
// engine's own error would.
void failInjected(std::string_view what) {
  if (kal::faults::Fires(kal::faults::Step::Statement, what)) throw StatementError(std::string(what), "disk I/O error");
}
}  // namespace

ds::Dataset TAdoConnection::OpenQuery(const sql::Statement& columnsOf, const sql::Statement& textFrom,
                                      const Bindings& bindings) {
  const sql::PreparedText& pt = prepared(textFrom, 0);
  soci::session& ses = session();
  failInjected(columnsOf.name);
  std::deque<Holder> holders;
  soci::row row;
  std::vector<std::vector<ds::Value>> rows;
  std::vector<std::string> names;
  std::vector<soci::data_type> types;

  // The packet's columns: the declared ones in their types, the others as
  // the engine typed them; with exact columns only the declared ones.
  struct Out {
    std::string name;
    int source = -1;  // column of the result
    ds::FieldType type = ds::FieldType::String;
    int size = 0;
    bool declared = false;
    bool sized = false;  // a text column the engine typed: as wide as its longest value
  };
  std::vector<Out> out;
  ds::Dataset data(columnsOf.name);
  std::vector<ds::Value> values;
  // The columns follow from the result's names and types; only a text
  // column the catalogue does not declare needs the rows first (its size).
  bool laidOut = false;
  auto layout = [&] {
    laidOut = true;
    if (columnsOf.exactColumns) {
      for (const auto& c : columnsOf.columns) out.push_back({c.name, -1, c.type, c.size, true, false});
    }
    std::map<std::string, int> seen;
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::string name = names[i].empty() ? "COLUMN" + std::to_string(i + 1) : names[i];
      const sql::Column* decl = columnsOf.column(name);
      if (columnsOf.exactColumns) {
        if (!decl) continue;
        for (auto& o : out)
          if (kal::SameText(o.name, decl->name) && o.source < 0) {
            o.source = static_cast<int>(i);
            break;
          }
        continue;
      }
      // A repeated name gets a suffix, as the class library names them.
      const int n = seen[name]++;
      if (n > 0) {
        name += "_" + std::to_string(n);
        decl = nullptr;
      }
      if (decl) {
        out.push_back({decl->name, static_cast<int>(i), decl->type, decl->size, true, false});
      } else {
        Out o{name, static_cast<int>(i), engineType(types[i]), 0, false, false};
        o.sized = ds::IsStringType(o.type);
        out.push_back(o);
      }
    }
    for (const auto& c : columnsOf.columns) {
      bool found = false;
      for (const auto& o : out)
        if (o.declared && kal::SameText(o.name, c.name) && o.source >= 0) found = true;
      if (!found) throw StatementError(columnsOf.name, "the statement returns no column " + c.name);
    }
  };
  auto create = [&] {
    for (const auto& o : out) data.GetFieldDefs().Add(o.name, o.type, o.size);
    data.CreateDataSet();
    values.resize(out.size());
  };
  // One engine row into the packet; each engine value is used once.
  auto append = [&](std::vector<ds::Value>& r) {
    for (std::size_t k = 0; k < out.size(); ++k) {
      ds::Value& v = r[static_cast<std::size_t>(out[k].source)];
      values[k] = out[k].declared ? toDeclared(std::move(v), out[k].type, out[k].name, columnsOf.name) : std::move(v);
    }
    data.AppendRecord(std::move(values));
  };
  bool streaming = false;
  // Rows go straight into the packet when its columns are known, else they
  // wait for the sizes.
  std::vector<ds::Value> current;
  auto take = [&](std::vector<ds::Value>&& r) {
    if (streaming) {
      append(r);
    } else {
      rows.push_back(std::move(r));
    }
  };

  try {
    soci::statement st(ses);
    st.exchange(soci::into(row));
    bindAll(st, holders, textFrom, pt, bindings);
    st.alloc();
    // Run once and dropped: on PostgreSQL one round trip (the statement
    // with its values) instead of three (prepare, execute, deallocate).
    st.prepare(pt.sql, soci::details::st_one_time_query);
    st.define_and_bind();
    bool more = st.execute(true);
    for (std::size_t i = 0; i < row.size(); ++i) {
      names.push_back(kal::UpperCase(row.get_properties(i).get_name()));
      types.push_back(row.get_properties(i).get_data_type());
    }
    if (more) {
      layout();
      streaming = std::none_of(out.begin(), out.end(), [](const Out& o) { return o.sized; });
      if (streaming) create();
    }
    if (more && backend_ == Backend::SQLite3 && sqliteReadable(types)) {
      // SQLite: the rows read straight from the statement SOCI prepared and
      // stands on, each column as SOCI's row would have read it.
      auto* be = static_cast<soci::sqlite3_statement_backend*>(st.get_backend());
      sqlite_api::sqlite3_stmt* h = be->stmt_;
      const int n = static_cast<int>(types.size());
      int rc = SQLITE_ROW;
      while (rc == SQLITE_ROW) {
        current.clear();
        current.reserve(types.size());
        for (int i = 0; i < n; ++i) current.push_back(sqliteValue(h, i, types[static_cast<std::size_t>(i)]));
        take(std::move(current));
        rc = sqlite_api::sqlite3_step(h);
      }
      if (rc != SQLITE_DONE)
        throw StatementError(columnsOf.name,
                             scrub(sqlite_api::sqlite3_errmsg(sqlite_api::sqlite3_db_handle(h)), ConnectionString));
      more = false;
    }
    if (more && backend_ == Backend::PostgreSQL && sqliteReadable(types)) {
      // PostgreSQL: the whole result came in one reply; its rows are read
      // from it, each column as SOCI's row would have read it.
      auto* be = static_cast<soci::postgresql_statement_backend*>(st.get_backend());
      const PGresult* res = be->result_.get_result();
      if (!be->single_row_mode_ && res && PQntuples(res) == be->numberOfRows_) {
        const int nrows = PQntuples(res);
        const int n = static_cast<int>(types.size());
        if (!streaming) rows.reserve(static_cast<std::size_t>(nrows));
        for (int k = 0; k < nrows; ++k) {
          current.clear();
          current.reserve(types.size());
          for (int i = 0; i < n; ++i)
            current.push_back(pgValue(res, k, i, types[static_cast<std::size_t>(i)], columnsOf.name));
          take(std::move(current));
        }
        more = false;
      }
    }
    while (more) {
      current.clear();
      current.reserve(row.size());
      for (std::size_t i = 0; i < row.size(); ++i) current.push_back(rawValue(row, i));
      take(std::move(current));
      more = st.fetch();
    }
  } catch (const soci::soci_error& e) {
    throw StatementError(columnsOf.name, scrub(engineMessage(e), ConnectionString));
  }

  if (!streaming) {
    if (!laidOut) layout();
    for (auto& o : out) {
      if (!o.sized) continue;
      std::size_t longest = 1;
      for (const auto& r : rows) {
        const ds::Value& v = r[static_cast<std::size_t>(o.source)];
        if (v.IsString()) longest = std::max(longest, kal::Utf8Length(v.GetString()));
      }
      o.size = static_cast<int>(longest);
    }
    create();
    for (auto& r : rows) {
      append(r);
      // Each engine row is released once the packet holds it, so the result
      // is not held twice while the packet is built.
      std::vector<ds::Value>().swap(r);
    }
  }
  data.First();
  return data;
}

long long TAdoConnection::Execute(const sql::Statement& command, const Bindings& bindings) {
  const std::size_t parts = sql::Render(command, dialect_).size();
  long long affected = 0;
  for (std::size_t part = 0; part < parts; ++part) {
    if (command.native.count(dialect_)) {
      ExecDirect(sql::Render(command, dialect_)[part], command.name);
      continue;
    }
    const sql::PreparedText& pt = prepared(command, part);
    failInjected(command.name);
    std::deque<Holder> holders;
    try {
      soci::statement st(session());
      bindAll(st, holders, command, pt, bindings);
      st.alloc();
      st.prepare(pt.sql);
      st.define_and_bind();
      st.execute(true);
      affected = st.get_affected_rows();
    } catch (const soci::soci_error& e) {
      throw StatementError(command.name, scrub(engineMessage(e), ConnectionString));
    }
  }
  return affected;
}

void TAdoConnection::ExecDirect(const std::string& text, std::string_view what) {
  soci::session& ses = session();
  failInjected(what);
  auto fail = [&](std::string message) {
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    throw StatementError(std::string(what), scrub(std::move(message), ConnectionString));
  };
  switch (backend_) {
    case Backend::SQLite3: {
      auto* be = static_cast<soci::sqlite3_session_backend*>(ses.get_backend());
      char* err = nullptr;
      if (sqlite_api::sqlite3_exec(be->conn_, text.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string m = err ? err : "SQLite error";
        sqlite_api::sqlite3_free(err);
        fail(m);
      }
      return;
    }
    case Backend::PostgreSQL: {
      auto* be = static_cast<soci::postgresql_session_backend*>(ses.get_backend());
      PGresult* res = PQexec(be->conn_, text.c_str());
      const ExecStatusType st = PQresultStatus(res);
      if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        std::string m = res ? PQresultErrorMessage(res) : PQerrorMessage(be->conn_);
        PQclear(res);
        fail(m);
      }
      PQclear(res);
      return;
    }
    case Backend::ODBC: {
      auto* be = static_cast<soci::odbc_session_backend*>(ses.get_backend());
      SQLHSTMT h = nullptr;
      if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, be->hdbc_, &h))) fail("cannot allocate an ODBC statement");
      std::string text2 = text;
      const SQLRETURN rc = SQLExecDirect(h, reinterpret_cast<SQLCHAR*>(text2.data()), SQL_NTS);
      if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
        std::string m;
        SQLCHAR state[6];
        SQLINTEGER native = 0;
        SQLCHAR msg[1024];
        SQLSMALLINT len = 0;
        for (SQLSMALLINT i = 1;
             SQLGetDiagRec(SQL_HANDLE_STMT, h, i, state, &native, msg, sizeof msg, &len) == SQL_SUCCESS; ++i) {
          if (!m.empty()) m += "; ";
          m += reinterpret_cast<char*>(msg);
        }
        SQLFreeHandle(SQL_HANDLE_STMT, h);
        fail(m.empty() ? "ODBC error" : m);
      }
      SQLFreeHandle(SQL_HANDLE_STMT, h);
      return;
    }
  }
}

void SetADODBSession(TAdoConnection& c) {
  std::vector<std::string> settings;
  switch (c.dialect()) {
    case sql::Dialect::SQLite: settings = {"PRAGMA busy_timeout = 10000"}; break;
    case sql::Dialect::PostgreSQL:
      settings = {"SET DateStyle TO 'ISO, DMY'", "SET client_encoding TO 'UTF8'"};
      // A client killed mid-query leaves its statement running on the
      // server: the server ends any statement that runs longer than the
      // setting StatementTimeout (seconds; 0: no limit).
      if (const int seconds = kal::settings().intValue("StatementTimeout", 600); seconds > 0)
        settings.push_back("SET statement_timeout = " + std::to_string(static_cast<long long>(seconds) * 1000));
      break;
    case sql::Dialect::MSSQL:
      settings = {"SET ANSI_NULLS ON", "SET CONCAT_NULL_YIELDS_NULL ON", "SET QUOTED_IDENTIFIER ON",
                  "SET ANSI_WARNINGS ON"};
      break;
    case sql::Dialect::Oracle:
      settings = {"ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD HH24:MI:SS'",
                  "ALTER SESSION SET NLS_NUMERIC_CHARACTERS = '.,'"};
      break;
  }
  for (const auto& s : settings) c.ExecDirect(s, "SetADODBSession");
}

void TryConnect(TAdoConnection& c) { c.SetConnected(true); }

std::string ADOExceptionMessage(const std::exception& e, const TAdoConnection& c, std::string_view text) {
  std::string r;
  if (auto* se = dynamic_cast<const StatementError*>(&e))
    r = "Database error in " + se->statement + " (" + c.target() + "): " + se->engineMessage;
  else r = engineMessage(e);
  if (!kal::Trim(text).empty()) r += " - " + std::string(text);
  return scrub(r, c.ConnectionString);
}

}  // namespace srv
