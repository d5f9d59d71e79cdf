#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kal/cripto.h"
#include "kal/md5.h"

using namespace kal;

TEST(Cripto, RoundTripsEveryText) {
  // clang-format off
  const std::string texts[] = {"", "A", "BE091234567890123456", "Ação & Cia. Ltda.",
                               std::string("\0\x01\xFF", 3), std::string(300, 'Z'), "|;=\n\r\t\""};
  // clang-format on
  for (int key : {0, 1, 7411, -5, 2147483647}) {
    for (const auto& t : texts) {
      const std::string c = Cripto(t, key);
      EXPECT_EQ(c.size(), t.size() * 2);
      for (char ch : c) EXPECT_TRUE((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F')) << c;
      EXPECT_EQ(Uncripto(c, key), t) << "key " << key;
    }
  }
}

TEST(Cripto, WrongKeyMatchesNothingAndNeverFails) {
  const std::string serial = "BE091234567890123456";
  const std::string c = Cripto(serial, 7411);
  EXPECT_NE(Uncripto(c, 7412), serial);
  EXPECT_NE(Uncripto(c, 1), serial);
  EXPECT_EQ(Uncripto(c, 7412).size(), serial.size());
  // Repeated characters do not show through as repeated cipher text.
  const std::string aaaa = Cripto("AAAAAAAA", 7411);
  EXPECT_NE(aaaa.substr(0, 2), aaaa.substr(2, 2));
  // Text that is not the cipher's form deciphers to nothing.
  EXPECT_EQ(Uncripto("ABC", 7411), "");
  EXPECT_EQ(Uncripto("ZZ", 7411), "");
  EXPECT_EQ(Uncripto(c, 7411), serial);
  EXPECT_EQ(Uncripto(std::string(c).replace(0, 2, "ab"), 7411).size(), serial.size());
}

TEST(MD5, KnownDigests) {
  EXPECT_EQ(MD5Print(MD5String("")), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(MD5Print(MD5String("abc")), "900150983cd24fb0d6963f7d28e17f72");
  const auto dir = std::filesystem::temp_directory_path() / ("kal_md5_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "ARQUIVOSTVLMD5.TXT";
  {
    std::ofstream out(file, std::ios::binary);
    std::string big(200000, 'x');  // more than one read buffer
    out << big;
  }
  EXPECT_EQ(MD5File(file), MD5String(std::string(200000, 'x')));
  EXPECT_THROW(MD5File(dir / "missing.txt"), std::runtime_error);
  std::filesystem::remove_all(dir);
}

// Deciphered text is text of the station's code page, or refused; with a
// wrong key the station's texts decipher to bytes that are not.
TEST(Cripto, DecipheredTextIsCheckedAgainstTheCodePage) {
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {
      {"", true},
      {"BE091234567890123456", true},
      {"Açaí & Cia. – “Ltda” €", true},  // Windows-1252 holds all of these
      {"a\tb", false},                   // a control character
      {"a\x7f", false},
      {"a\xC2\x85", false},     // a C1 control
      {"\xFF\xFE", false},      // not UTF-8
      {"日本", false},          // not in the code page
      {"\xEF\xBF\xBD", false},  // U+FFFD is no character of the code page
  };
  for (const Case& c : cases) EXPECT_EQ(kal::IsCodePageText(c.text), c.ok) << c.text;
  for (const char* text : {"BE091234567890123456", "12345678000199", "MENU FISCAL 1.0", "001"}) {
    const std::string cipher = kal::Cripto(text, 7411);
    EXPECT_EQ(kal::UncriptoText(cipher, 7411, "Tavolo.cds", "NRSERIEECF"), text);
    for (int wrong : {7412, 1, 321})
      EXPECT_THROW(kal::UncriptoText(cipher, wrong, "Tavolo.cds", "NRSERIEECF"), std::runtime_error)
          << text << " with key " << wrong;
  }
}
