// The station's settings: `menufiscal.conf` in the station directory
// (key = value lines) with `MENUFISCAL_<KEY>` environment variables taking
// precedence. Keys are matched without regard to letter case. Values of
// secret keys (passwords, keys, connection strings) are never printed.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kal {

class Settings {
 public:
  static constexpr const char* kFileName = "menufiscal.conf";

  // Reads the file of the station directory (when present) and the
  // environment, and applies the number format settings. Throws
  // std::runtime_error naming the file and line of a malformed line.
  void load(const std::filesystem::path& stationDir);

  std::optional<std::string> get(std::string_view key) const;
  std::string value(std::string_view key, std::string_view fallback = "") const;
  // Throws std::runtime_error naming the key when the value is not an integer.
  int intValue(std::string_view key, int fallback) const;
  bool boolValue(std::string_view key, bool fallback) const;
  void set(std::string_view key, std::string_view value);
  void clear();

  // Every key with its value, secrets masked: one "key = value" per line.
  std::string describe() const;
  static bool isSecret(std::string_view key);

  const std::filesystem::path& stationDir() const { return stationDir_; }

 private:
  std::filesystem::path stationDir_;
  std::map<std::string, std::pair<std::string, std::string>> values_;  // KEY -> (name, value)
};

// The settings of this process.
Settings& settings();

// The station directory: the one set by the host (`--station DIR`), else the
// environment's MENUFISCAL_STATION, else the host executable's directory.
std::filesystem::path StationDir();
void SetStationDir(const std::filesystem::path& dir);
std::filesystem::path ExecutableDir();

// Reloads settings() from StationDir().
void LoadStationSettings();

}  // namespace kal
