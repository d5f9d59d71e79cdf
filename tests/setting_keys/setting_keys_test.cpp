// A misspelt settings key is found and named with the key meant; every key
// the README documents is one the program knows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "kal/setting_keys.h"

namespace fs = std::filesystem;

// Case does not matter in a key. Some keys are families with a variable end: ImpNF and
// CodigoNacionalECF need something after the dot, so "ImpNF" and "ImpNF." are unknown, while
// StringConexTvl stands alone or with digits, but not with a letter.
TEST(SettingKeys, KnownKeysAndSlips) {
  for (const char* key : {"CriptoKey", "criptokey", "EADKEYFILE", "ImpNF.1", "impnf.TERMICA", "CodigoNacionalECF.34",
                          "StringConexTvl", "StringConexTvl212", "UsedDatabase", "IpSrvVok"})
    EXPECT_TRUE(kal::IsKnownSettingKey(key)) << key;
  for (const char* key : {"StringConexTvlX", "ImpNF", "EadKeyFlie", "Database", "ImpNF."})
    EXPECT_FALSE(kal::IsKnownSettingKey(key)) << key;
  struct Case {
    const char* slip;
    const char* meant;
  };
  // The suggestion comes back in the table's own spelling, whatever the case of the slip. In a
  // family only the fixed part is mended and the variable end is kept: ImpNX.TERMICA gives
  // ImpNF.TERMICA. A word far from every key gives an empty text, not a poor guess.
  for (const Case& c : {Case{"EadKeyFlie", "EadKeyFile"}, Case{"CriptKey", "CriptoKey"},
                        Case{"StringConexTv", "StringConexTvl"}, Case{"decimalseparater", "DecimalSeparator"},
                        Case{"ImpNX.TERMICA", "ImpNF.TERMICA"}, Case{"CodigoNacionalEFC.34", "CodigoNacionalECF.34"},
                        Case{"IpServerTimout", "IpServerTimeout"}, Case{"Completely", ""}, Case{"x", ""}})
    EXPECT_EQ(kal::NearestSettingKey(c.slip), c.meant) << c.slip;
}

TEST(SettingKeys, UnknownKeysOfTheFileWithTheirLines) {
  // The process id keeps test runs at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("setting_keys_" + std::to_string(getpid()));
  fs::create_directories(dir);
  EXPECT_TRUE(kal::UnknownSettingKeys(dir).empty());  // no file, no unknown key
  // The stream is a temporary, closed at the end of this statement, so the text is on disk before
  // it is read. The file name is in mixed case to show that it is found regardless.
  std::ofstream(dir / "MenuFiscal.CONF") << "# comment = not a key\n"
                                            "CriptoKey = 7411\n"
                                            "\n"
                                            "EadKeyFlie = ead_private.pem\r\n"
                                            "; another comment\n"
                                            "Nonsense = 1\n";
  const auto unknown = kal::UnknownSettingKeys(dir);
  ASSERT_EQ(unknown.size(), 2u);
  EXPECT_EQ(unknown[0].key, "EadKeyFlie");
  EXPECT_EQ(unknown[0].line, 4);
  EXPECT_EQ(unknown[0].nearest, "EadKeyFile");
  EXPECT_EQ(unknown[1].key, "Nonsense");
  EXPECT_EQ(unknown[1].line, 6);
  EXPECT_EQ(unknown[1].nearest, "");
  fs::remove_all(dir);
}

// The settings table of the README: `Key` in its first column (a variable
// part written <type>).
TEST(SettingKeys, EveryDocumentedKeyIsKnown) {
  std::ifstream in(fs::path(MENUFISCAL_TEST_DATA) / ".." / ".." / "README.md");
  ASSERT_TRUE(in);
  std::stringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  const std::size_t from = text.find("## Settings");
  ASSERT_NE(from, std::string::npos);
  // If no heading follows, find gives npos and the length is still larger than the rest, so substr
  // stops at the end of the text.
  const std::string section = text.substr(from, text.find("\n## ", from + 1) - from);
  // Only the first column is taken. One cell may name several keys, hence the second search inside
  // it.
  const std::regex row(R"(^\| (`[^|]+`) \|)", std::regex::multiline);
  const std::regex key("`([A-Za-z0-9_.]+)(<[a-z]+>)?`");
  int keys = 0;
  for (auto r = std::sregex_iterator(section.begin(), section.end(), row); r != std::sregex_iterator(); ++r) {
    const std::string cell = (*r)[1];
    for (auto k = std::sregex_iterator(cell.begin(), cell.end(), key); k != std::sregex_iterator(); ++k) {
      // A variable part cannot be looked up as written, so "1" stands in for it: a documented
      // ImpNF.<type> is checked as ImpNF.1.
      const std::string name = std::string((*k)[1]) + ((*k)[2].matched ? "1" : "");
      ++keys;
      EXPECT_TRUE(kal::IsKnownSettingKey(name)) << name << " is in the README but not in KnownSettingKeys()";
    }
  }
  // Guards against a changed table layout, where the patterns would match nothing and the test
  // would pass without checking a key.
  EXPECT_GT(keys, 15);
}
