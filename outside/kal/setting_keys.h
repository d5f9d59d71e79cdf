// The keys the station's settings file may hold, and the lines of a file
// whose key is none of them (a misspelt key is otherwise ignored, and its
// default silently used).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kal {

// Every key the program reads, as documented. Keys with a variable part are
// given as their fixed part followed by '*' ("ImpNF.*").
const std::vector<std::string>& KnownSettingKeys();

// Whether the program reads this key (letter case ignored).
bool IsKnownSettingKey(std::string_view key);

// The known key nearest to `key` (fewest letters to change), for the
// message "did you mean ...?"; empty when none is near.
std::string NearestSettingKey(std::string_view key);

struct UnknownSettingKey {
  std::string key;
  int line = 0;
  std::string nearest;  // may be empty
};

// The keys of the settings file of `stationDir` (menufiscal.conf, found
// without regard to letter case) that the program does not read, in file
// order. A missing file has none. Malformed lines are left to
// Settings::load, which refuses them.
std::vector<UnknownSettingKey> UnknownSettingKeys(const std::filesystem::path& stationDir);

}  // namespace kal
