/*
 * Works out which store database to connect to, and describes that target without its passwords.
 * _GetStringConexTvl() picks a connection string from the settings or falls back to the station's
 * SQLite file, and SplitConex() checks its engine and prepares the parameters. The functions for
 * the database kind, the description and the secrets all start from SplitConex() and parse the
 * parameters again as they need. The host name override is shared by the whole process and decides
 * the default selector, so SetHostExeName() has to run before that selector is asked for.
 */
#include "kal/conexao.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "kal/files.h"
#include "kal/settings.h"
#include "kal/text.h"

namespace kal {

namespace {

// A local static is built on first use, so the override also works when called during the start-up
// of other static objects.
std::string& hostExeOverride() {
  static std::string name;
  return name;
}

struct KeyValue {
  std::string key;    // as written
  std::string value;  // unquoted
};

// libpq and SOCI style: key=value pairs separated by blanks, a value may be
// in single or double quotes.
std::vector<KeyValue> parseBlankSeparated(std::string_view s) {
  std::vector<KeyValue> r;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i >= s.size()) break;
    std::size_t k = i;
    while (i < s.size() && s[i] != '=' && s[i] != ' ' && s[i] != '\t') ++i;
    // A word without "=" is kept as a key with an empty value; SplitConex() relies on this to
    // recognise a bare file name.
    KeyValue kv{std::string(s.substr(k, i - k)), ""};
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i < s.size() && s[i] == '=') {
      ++i;
      while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
      if (i < s.size() && (s[i] == '\'' || s[i] == '"')) {
        const char q = s[i++];
        while (i < s.size() && s[i] != q) {
          // A backslash inside quotes makes the next character literal, which undoes the escaping
          // of quoteSoci().
          if (s[i] == '\\' && i + 1 < s.size()) ++i;
          kv.value += s[i++];
        }
        // Steps over the closing quote. If it is missing, the value has taken the rest of the
        // string.
        if (i < s.size()) ++i;
      } else {
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') kv.value += s[i++];
      }
    }
    r.push_back(std::move(kv));
  }
  return r;
}

// ODBC style: key=value pairs separated by ';', a value may be in braces.
std::vector<KeyValue> parseOdbc(std::string_view s) {
  std::vector<KeyValue> r;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t k = i;
    while (i < s.size() && s[i] != '=' && s[i] != ';') ++i;
    KeyValue kv{Trim(s.substr(k, i - k)), ""};
    if (i < s.size() && s[i] == '=') {
      ++i;
      if (i < s.size() && s[i] == '{') {
        ++i;
        while (i < s.size()) {
          if (s[i] == '}') {
            // Inside braces a doubled "}" stands for one, and a single one ends the value: {a}}b}
            // gives a}b. A ";" between the braces belongs to the value.
            if (i + 1 < s.size() && s[i + 1] == '}') {
              kv.value += '}';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          kv.value += s[i++];
        }
        while (i < s.size() && s[i] != ';') ++i;
      } else {
        std::size_t v = i;
        while (i < s.size() && s[i] != ';') ++i;
        kv.value = Trim(s.substr(v, i - v));
      }
    }
    if (i < s.size()) ++i;  // ';'
    // Empty segments are dropped, so "A=1;;B=2;" gives two pairs.
    if (!kv.key.empty()) r.push_back(std::move(kv));
  }
  return r;
}

// Matches parts of the key in either case, so "password", "sslpassword" and "PWD" all count.
bool isPasswordKey(std::string_view key) {
  const std::string u = UpperCase(key);
  return u.find("PASS") != std::string::npos || u.find("PWD") != std::string::npos ||
         u.find("SECRET") != std::string::npos;
}

// The value of the last of those keys, as the drivers take a repeated key.
std::string find(const std::vector<KeyValue>& kvs, std::initializer_list<const char*> keys) {
  // The position in the string decides, not the order of the names asked for: with "DRIVER" and
  // "DSN" both present, the later one wins. No match gives an empty text.
  std::string r;
  for (const auto& kv : kvs)
    for (const char* k : keys)
      if (SameText(kv.key, k)) r = kv.value;
  return r;
}

std::string normaliseEngine(std::string_view e) {
  const std::string l = LowerCase(Trim(e));
  if (l == "sqlite3" || l == "sqlite") return "sqlite3";
  if (l == "postgresql" || l == "postgres" || l == "pgsql") return "postgresql";
  if (l == "odbc") return "odbc";
  // Only the engine part is quoted in the message, since the parameters may hold a password.
  throw std::invalid_argument("unknown database engine \"" + std::string(Trim(e)) +
                              "\" in the store connection (use sqlite3, postgresql or odbc)");
}

// Always quotes, so paths with blanks stay one value; quotes and backslashes are escaped for
// parseBlankSeparated() to read back.
std::string quoteSoci(const std::string& v) {
  std::string r = "\"";
  for (char c : v) {
    if (c == '"' || c == '\\') r += '\\';
    r += c;
  }
  return r + "\"";
}

}  // namespace

std::string ConexSettingKey(std::string_view selector) { return "StringConexTvl" + std::string(Trim(selector)); }

// Tries the selector's own setting, then the one for the empty selector, then the default file. A
// setting holding only blanks counts as missing, so a blank "StringConexTvl212" falls through to
// "StringConexTvl".
std::string _GetStringConexTvl(std::string_view selector) {
  const std::string sel = Trim(selector);
  if (!sel.empty())
    if (auto v = settings().get(ConexSettingKey(sel)); v && !Trim(*v).empty()) return Trim(*v);
  if (auto v = settings().get(ConexSettingKey("")); v && !Trim(*v).empty()) return Trim(*v);
  return "sqlite3://db=" + quoteSoci((ResolveNoCase(StationDir(), "Dados") / "loja.db").string());
}

std::string HostExeName() {
  if (!hostExeOverride().empty()) return UpperCase(hostExeOverride());
  // Linux keeps the arguments here separated by NUL bytes, so reading up to the first NUL gives
  // argument 0. If the file cannot be opened, the name comes out empty.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string arg0;
  std::getline(in, arg0, '\0');
  // Both kinds of slash are cut, so a Windows-style path such as C:\app\vok.exe also gives
  // "VOK.EXE".
  const std::size_t slash = arg0.find_last_of("/\\");
  return UpperCase(slash == std::string::npos ? arg0 : arg0.substr(slash + 1));
}

void SetHostExeName(std::string_view name) { hostExeOverride() = std::string(name); }

std::string HostConexSelector() {
  const std::string exe = HostExeName();
  return exe == "VOK.EXE" || exe == "ZUB.EXE" ? "212" : "";
}

// Only SQLite parameters are rewritten; those of the other engines are passed on exactly as they
// stand after "://".
ConexParts SplitConex(std::string_view cs) {
  const std::string s = Trim(cs);
  const std::size_t sep = s.find("://");
  if (sep == std::string::npos)
    throw std::invalid_argument(
        "the store connection must be written <engine>://<parameters> (engine sqlite3, "
        "postgresql or odbc)");
  ConexParts p{normaliseEngine(s.substr(0, sep)), s.substr(sep + 3)};
  if (p.engine == "sqlite3") {
    // A relative file is the station's: Dados/loja.db under the station directory.
    auto kvs = parseBlankSeparated(p.parameters);
    std::string rebuilt;
    bool sawFile = false;
    for (const auto& kv : kvs) {
      std::string value = kv.value;
      if (SameText(kv.key, "db") || SameText(kv.key, "dbname")) {
        sawFile = true;
        std::filesystem::path f(value);
        // ":memory:" is SQLite's name for a database in memory, not a file, so it must not get the
        // station directory in front.
        if (f.is_relative() && value != ":memory:") f = StationDir() / f;
        value = f.string();
      }
      if (!rebuilt.empty()) rebuilt += ' ';
      // "dbname" is renamed to "db" and every value is quoted again, because parsing has removed
      // the quotes.
      rebuilt += (SameText(kv.key, "dbname") ? std::string("db") : kv.key) + "=" + quoteSoci(value);
    }
    if (!sawFile && kvs.size() == 1 && kvs[0].value.empty()) {
      // A bare file name.
      std::filesystem::path f(kvs[0].key);
      if (f.is_relative()) f = StationDir() / f;
      rebuilt = "db=" + quoteSoci(f.string());
    }
    p.parameters = rebuilt;
  }
  return p;
}

std::string DatabaseKindOf(std::string_view cs) {
  const ConexParts p = SplitConex(cs);
  if (p.engine == "sqlite3") return "SQLITE";
  if (p.engine == "postgresql") return "POSTGRESQL";
  // For ODBC the kind is guessed from the driver or data source name: "PostgreSQL Unicode" gives
  // "POSTGRESQL", while "FreeTDS" matches nothing and gives "MSSQL".
  const std::string driver = UpperCase(find(parseOdbc(p.parameters), {"DRIVER", "DSN"}));
  if (driver.find("ORACLE") != std::string::npos) return "ORACLE";
  if (driver.find("POSTGRES") != std::string::npos) return "POSTGRESQL";
  if (driver.find("SQLITE") != std::string::npos) return "SQLITE";
  return "MSSQL";
}

std::string _UsedDatabase(std::string_view name) {
  // The setting is returned in upper case without being checked against the known kinds.
  if (auto v = settings().get("UsedDatabase"); v && !Trim(*v).empty()) return UpperCase(Trim(*v));
  // A blank name means the host's selector. A malformed connection string makes this throw, as
  // SplitConex() does.
  return DatabaseKindOf(_GetStringConexTvl(Trim(name).empty() ? HostConexSelector() : name));
}

std::string DescribeConexTarget(std::string_view cs) {
  ConexParts p;
  try {
    p = SplitConex(cs);
  } catch (const std::exception&) {
    // A fixed text, so that nothing of a string that could not be parsed is shown.
    return "an unreadable store connection setting";
  }
  if (p.engine == "sqlite3") {
    auto kvs = parseBlankSeparated(p.parameters);
    return "SQLite file " + find(kvs, {"db", "dbname"});
  }
  std::vector<KeyValue> kvs = p.engine == "postgresql" ? parseBlankSeparated(p.parameters) : parseOdbc(p.parameters);
  std::string r = p.engine == "postgresql" ? "PostgreSQL" : "ODBC";
  if (p.engine == "odbc") {
    if (auto d = find(kvs, {"DSN"}); !d.empty()) r += " data source " + d;
    if (auto d = find(kvs, {"DRIVER"}); !d.empty()) r += " driver " + d;
  }
  // The text is built only from the keys looked up here, and parameters under other keys are not
  // copied. A PostgreSQL string can give "PostgreSQL database loja on srv:5432 as tvl".
  const std::string host = find(kvs, {"host", "hostaddr", "SERVER", "Servername"});
  const std::string port = find(kvs, {"port"});
  const std::string db = find(kvs, {"dbname", "DATABASE", "Database"});
  const std::string user = find(kvs, {"user", "UID"});
  if (!db.empty()) r += " database " + db;
  if (!host.empty()) r += " on " + host + (port.empty() ? "" : ":" + port);
  else if (!port.empty()) r += " port " + port;
  if (!user.empty()) r += " as " + user;
  return r;
}

std::vector<std::string> ConexSecrets(std::string_view cs) {
  std::vector<std::string> r;
  ConexParts p;
  try {
    p = SplitConex(cs);
  } catch (const std::exception&) {
    // A string that cannot be split yields no secrets instead of an exception, so this can be
    // called while another error is being reported.
    return r;
  }
  const auto kvs = p.engine == "odbc" ? parseOdbc(p.parameters) : parseBlankSeparated(p.parameters);
  for (const auto& kv : kvs)
    if (isPasswordKey(kv.key) && !kv.value.empty()) r.push_back(kv.value);
  return r;
}

}  // namespace kal
