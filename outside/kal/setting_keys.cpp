/*
 * Compares the keys of a station's settings file with one fixed table, so that a slip can be
 * reported together with a suggestion. UnknownSettingKeys walks the file, passes each key to
 * IsKnownSettingKey and asks NearestSettingKey only about those refused. Both lookups read the
 * table in KnownSettingKeys, so a key absent from it is reported as unknown even if the program
 * reads it.
 */
#include "kal/setting_keys.h"

#include <algorithm>
#include <fstream>

#include "kal/files.h"
#include "kal/settings.h"
#include "kal/text.h"

namespace kal {

const std::vector<std::string>& KnownSettingKeys() {
  // Order matters when two keys are equally near: NearestSettingKey keeps the first. Entries must
  // not be empty, because the lookups call back() on them.
  static const std::vector<std::string> keys = {
      // clang-format off
      "CriptoKey",          "DecimalSeparator",       "CurrencyString",  "CodePage",
      "ImpNF.*",            "EadKeyFile",             "EadKeyModulus",   "EadKeyPrivateExponent",
      "EadKeyPublicExponent", "EadPublicKeyFile",     "EadForm",         "EadLibrary",
      "ImpFiscalDriver",    "StringConexTvl",         "StringConexTvl*", "UsedDatabase",
      "IpServer",           "IpSrvVok",               "IpServerConnectTimeout", "IpServerTimeout",
      "CodigoNacionalECF.*",
      "PortaImpNF.*",       "ImpNFTimeout",           "ImpNFBaud",       "ImpNFCodePage",
      "ImpNFEscPos.*",       "StatementTimeout",      "ImpFiscalLockTimeout",  "ReadingConnections",
      // clang-format on
      "Sped.*",
      "TvlTabTempoLimite",
      "SintegraConvenio",
      "SintegraNatureza",
      "SintegraFinalidade",
      "SintegraRegistros60",
  };
  return keys;
}

bool IsKnownSettingKey(std::string_view key) {
  const std::string u = UpperCase(Trim(std::string(key)));
  for (const std::string& k : KnownSettingKeys()) {
    const std::string uk = UpperCase(k);
    if (uk.back() == '*') {
      const std::string prefix = uk.substr(0, uk.size() - 1);
      // At least one character must follow the prefix: "ImpNF.X" is known, "ImpNF." alone is not.
      if (u.size() > prefix.size() && u.compare(0, prefix.size(), prefix) == 0) {
        // StringConexTvl<selector>: a selector is digits ("212").
        if (prefix != "STRINGCONEXTVL") return true;
        if (std::all_of(u.begin() + static_cast<long>(prefix.size()), u.end(),
                        [](char c) { return c >= '0' && c <= '9'; }))
          return true;
      }
    } else if (u == uk) {
      return true;
    }
  }
  return false;
}

namespace {

// Edit distance over bytes, keeping a single row: row[j] is the cost of turning the first i bytes
// of a into the first j of b. diagonal carries the previous row's row[j - 1], which has already
// been overwritten.
std::size_t distance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

}  // namespace

// The limit grows with the whole trimmed key, the part after a dot included: six bytes allow
// distance 2, since 2 * 3 is not above 6.
std::string NearestSettingKey(std::string_view key) {
  const std::string original = Trim(std::string(key));
  const std::string u = UpperCase(original);
  const std::size_t dot = u.find('.');
  std::string best;
  std::size_t bestDistance = std::string::npos;
  for (const std::string& k : KnownSettingKeys()) {
    std::size_t d;
    std::string suggestion;
    if (k.size() > 2 && k.compare(k.size() - 2, 2, ".*") == 0) {
      // "ImpNF.<type>": the part before the dot is the key, the rest is kept.
      if (dot == std::string::npos) continue;
      // "ImpNg.Fita" compares "IMPNG." with "IMPNF.", distance 1, and suggests "ImpNF.Fita",
      // keeping the user's spelling after the dot.
      const std::string prefix = k.substr(0, k.size() - 1);
      d = distance(u.substr(0, dot + 1), UpperCase(prefix));
      suggestion = prefix + original.substr(dot + 1);
    } else if (k.back() == '*') {
      continue;  // StringConexTvl<selector>: StringConexTvl is the one to suggest
    } else {
      d = distance(u, UpperCase(k));
      suggestion = k;
    }
    if (d < bestDistance) bestDistance = d, best = suggestion;
  }
  // Beyond a third of the key's letters it is another word, not a slip.
  if (bestDistance == std::string::npos || bestDistance * 3 > std::max<std::size_t>(u.size(), 3)) return "";
  return best;
}

std::vector<UnknownSettingKey> UnknownSettingKeys(const std::filesystem::path& stationDir) {
  std::vector<UnknownSettingKey> out;
  const auto file = FindPathNoCase(stationDir / Settings::kFileName);
  if (!file) return out;
  // A file that cannot be opened yields no lines and so an empty result; Settings::load is the one
  // that throws.
  std::ifstream in(*file, std::ios::binary);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Blank and comment lines count too, so the number matches the line in an editor.
    ++number;
    const std::string t = Trim(line);
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    const std::size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = Trim(t.substr(0, eq));
    if (key.empty() || IsKnownSettingKey(key)) continue;
    out.push_back({key, number, NearestSettingKey(key)});
  }
  return out;
}

}  // namespace kal
