/*
 * Holds the station's settings in one map and decides where they come from. load() empties the
 * map, reads the file, lays the MENUFISCAL_ environment variables over it and sets the shared
 * number format last, so that the format sees the environment's values. The typed getters go
 * through get(), which looks the key up in upper case. The station directory is chosen separately,
 * and LoadStationSettings joins the two, so SetStationDir must be called before it to affect that
 * load.
 */
#include "kal/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "kal/files.h"
#include "kal/rtl.h"
#include "kal/text.h"

extern char** environ;

namespace kal {

namespace {
std::filesystem::path& stationOverride() {
  static std::filesystem::path p;
  return p;
}

// The check comes before the first assignment, so a refused separator leaves the shared format as
// it was. An empty value is refused too, because value() falls back only for an absent key.
void applyFormat(const Settings& s) {
  FormatSettings& fs = formatSettings();
  const std::string sep = s.value("DecimalSeparator", ",");
  if (sep.size() != 1 || (sep[0] != ',' && sep[0] != '.'))
    throw std::runtime_error("setting DecimalSeparator must be \",\" or \".\", got \"" + sep + "\"");
  fs.decimalSeparator = sep[0];
  fs.thousandSeparator = sep[0] == ',' ? '.' : ',';
  fs.currencyString = s.value("CurrencyString", "R$");
}
// Values no other user may read: passwords, the private key's exponent and
// the connection strings (which carry the database password). A settings
// file holding one of them must be readable by its owner only, as the PEM
// key file must.
bool mustStayPrivate(std::string_view key) {
  const std::string u = UpperCase(key);
  if (u == "EADKEYPRIVATEEXPONENT") return true;
  for (const char* word : {"PASSWORD", "PASSWD", "PWD", "SECRET", "SENHA", "CONEX", "CONNECTION"})
    if (u.find(word) != std::string::npos) return true;
  return false;
}

void checkPrivate(const std::filesystem::path& file, const std::vector<std::string>& secrets) {
  if (secrets.empty()) return;
  struct stat st {};
  // One permission bit for group or others is enough: 0640 & 077 leaves 040, which throws and
  // shows "0640".
  if (::stat(file.c_str(), &st) != 0 || (st.st_mode & 077) == 0) return;
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  std::string keys;
  for (const auto& k : secrets) keys += (keys.empty() ? "" : ", ") + k;
  throw std::runtime_error("settings file " + file.string() + " holds secret values (" + keys +
                           ") and must be readable by its owner only (mode 0600), it has mode " + mode);
}
}  // namespace

Settings& settings() {
  static Settings s;
  return s;
}

void Settings::clear() { values_.clear(); }

void Settings::load(const std::filesystem::path& stationDir) {
  // Old values go first, so a throw further down leaves only what was read up to that point.
  values_.clear();
  stationDir_ = stationDir;
  if (auto file = FindPathNoCase(stationDir / kFileName)) {
    std::ifstream in(*file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read settings file " + file->string());
    std::string line;
    std::vector<std::string> secrets;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::string t = Trim(line);
      if (t.empty() || t[0] == '#' || t[0] == ';') continue;
      const std::size_t eq = t.find('=');
      if (eq == std::string::npos || Trim(t.substr(0, eq)).empty())
        throw std::runtime_error(file->string() + ":" + std::to_string(number) + ": expected \"key = value\"");
      set(Trim(t.substr(0, eq)), Trim(t.substr(eq + 1)));
      // A secret key with an empty value does not demand mode 0600, as it gives nothing away.
      if (mustStayPrivate(Trim(t.substr(0, eq))) && !Trim(t.substr(eq + 1)).empty())
        secrets.push_back(Trim(t.substr(0, eq)));
    }
    // Runs after the whole file is read, so that the message can name each secret key found in it.
    checkPrivate(*file, secrets);
  }
  // The last set() wins: a repeated key in the file keeps its last value, and the environment then
  // overrides it. Environment values are stored untrimmed, unlike those of the file.
  for (char** e = environ; e && *e; ++e) {
    const std::string_view kv(*e);
    constexpr std::string_view prefix = "MENUFISCAL_";
    if (kv.substr(0, prefix.size()) != prefix) continue;
    const std::size_t eq = kv.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string key(kv.substr(prefix.size(), eq - prefix.size()));
    if (key.empty()) continue;
    // An environment name keeps the spelling of a key the file already has.
    auto it = values_.find(UpperCase(key));
    set(it != values_.end() ? it->second.first : key, kv.substr(eq + 1));
  }
  applyFormat(*this);
}

std::optional<std::string> Settings::get(std::string_view key) const {
  auto it = values_.find(UpperCase(key));
  if (it == values_.end()) return std::nullopt;
  return it->second.second;
}

std::string Settings::value(std::string_view key, std::string_view fallback) const {
  auto v = get(key);
  return v ? *v : std::string(fallback);
}

// An absent or blank value gives the fallback; text that is present but is no 32-bit integer, such
// as "12x", throws.
int Settings::intValue(std::string_view key, int fallback) const {
  auto v = get(key);
  if (!v || Trim(*v).empty()) return fallback;
  auto n = TryStrToInt(Trim(*v));
  if (!n) throw std::runtime_error("setting " + std::string(key) + " must be an integer");
  return *n;
}

bool Settings::boolValue(std::string_view key, bool fallback) const {
  auto v = get(key);
  if (!v || Trim(*v).empty()) return fallback;
  // UpperCase also turns ã into Ã, so "não" matches "NÃO".
  const std::string u = UpperCase(Trim(*v));
  if (u == "1" || u == "S" || u == "SIM" || u == "Y" || u == "YES" || u == "TRUE" || u == "ON") return true;
  if (u == "0" || u == "N" || u == "NAO" || u == "NÃO" || u == "NO" || u == "FALSE" || u == "OFF") return false;
  throw std::runtime_error("setting " + std::string(key) + " must be yes or no");
}

// The map key is the upper-case form, while the pair keeps the spelling given here: setting
// "ipserver" after "IpServer" replaces both name and value.
void Settings::set(std::string_view key, std::string_view value) {
  values_[UpperCase(key)] = {std::string(key), std::string(value)};
}

bool Settings::isSecret(std::string_view key) {
  const std::string u = UpperCase(key);
  // Wider than mustStayPrivate by "KEY": EadKeyFile is masked in describe() but does not by itself
  // demand a private file.
  for (const char* word : {"PASSWORD", "PASSWD", "PWD", "SECRET", "KEY", "SENHA", "CONEX", "CONNECTION"})
    if (u.find(word) != std::string::npos) return true;
  return false;
}

std::string Settings::describe() const {
  std::string r;
  for (const auto& [upper, nv] : values_)
    r += nv.first + " = " + (isSecret(nv.first) ? std::string("********") : nv.second) + "\n";
  return r;
}

std::filesystem::path ExecutableDir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path();
  return exe.parent_path();
}

// A station named relative to the working directory ("--station loja") is
// taken as the directory it names now: the paths under it (the store, the
// station files) are then joined to one absolute directory, never to a
// relative one that is already inside them.
static std::filesystem::path Absoluto(const std::filesystem::path& dir) {
  // An empty path stays empty, so SetStationDir("") removes the override.
  if (dir.empty() || dir.is_absolute()) return dir;
  std::error_code ec;
  std::filesystem::path a = std::filesystem::absolute(dir, ec);
  return ec ? dir : a.lexically_normal();
}

std::filesystem::path StationDir() {
  if (!stationOverride().empty()) return stationOverride();
  // Made absolute on each call against the working directory of that moment, whereas an override
  // is fixed when it is set.
  if (const char* env = std::getenv("MENUFISCAL_STATION"); env && *env) return Absoluto(env);
  return ExecutableDir();
}

void SetStationDir(const std::filesystem::path& dir) { stationOverride() = Absoluto(dir); }

void LoadStationSettings() { settings().load(StationDir()); }

}  // namespace kal
