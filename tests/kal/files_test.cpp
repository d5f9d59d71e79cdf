/*
 * Checks text conversion between UTF-8 and the single-byte code pages, and the file helpers: legal
 * files written whole, and names found in any letter case. The conversion tests work in memory;
 * the file tests each get their own temporary directory, create entries there, and look at the
 * bytes, the error text, the paths found or the number of entries. Counting entries is how a
 * leftover temporary file would show.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "kal/files.h"
#include "kal/settings.h"

using namespace kal;
namespace fs = std::filesystem;

namespace {
// Owns a directory for one test and removes it with its contents when the scope ends, also after a
// failed ASSERT. The process id and the object's own address make up the name, so test programs
// running side by side, or two live objects in one, do not meet.
struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() /
           ("kal_files_" + std::to_string(getpid()) + "_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};
// A default directory_iterator is the end mark, so the distance counts the direct children only;
// what lies in subdirectories is not counted.
std::size_t entries(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}
}  // namespace

TEST(CodePage, Windows1252AndLatin1) {
  EXPECT_EQ(EncodeCodePage("Ação", CodePage::Windows1252), "A\xE7\xE3o");
  EXPECT_EQ(EncodeCodePage("€ – “x”", CodePage::Windows1252), "\x80 \x96 \x93x\x94");
  EXPECT_EQ(EncodeCodePage("€", CodePage::Latin1), "?");
  EXPECT_EQ(EncodeCodePage("日本", CodePage::Windows1252), "??");
  // A Latin letter the code page lacks becomes its nearest letter, one byte
  // for one character, so the fixed widths hold; "?" (an altered record in
  // the legal files) only where there is no such letter.
  EXPECT_EQ(EncodeCodePage("Łódź", CodePage::Windows1252),
            "L\xF3"
            "dz");
  EXPECT_EQ(EncodeCodePage("Ștefan Đurić Ő", CodePage::Windows1252), "Stefan Duric O");
  EXPECT_EQ(EncodeCodePage("Šiška", CodePage::Windows1252), "\x8Ai\x9Aka");  // the code page holds these
  EXPECT_EQ(EncodeCodePage("Šiška Œ", CodePage::Latin1), "Siska O");         // Latin-1 does not
  EXPECT_EQ(EncodeCodePage("ĳ Ω", CodePage::Windows1252), "? ?");
  EXPECT_EQ(EncodeCodePage("a\xC3", CodePage::Windows1252), "a?");     // broken UTF-8
  EXPECT_EQ(EncodeCodePage("\xC0\x80", CodePage::Windows1252), "??");  // overlong form
  // Byte 0x81 has no character in Windows-1252 and reads as "?", while 0x80 is the euro sign. In
  // Latin-1 the same 0x80 is the control U+0080, which takes two bytes in UTF-8.
  EXPECT_EQ(DecodeCodePage("A\xE7\xE3o \x80\x81", CodePage::Windows1252), "Ação €?");
  EXPECT_EQ(DecodeCodePage("\x80", CodePage::Latin1), "\xC2\x80");
  const std::string all = [] {
    std::string s;
    // From 0xA0 up every byte has a character in Windows-1252, so decoding and encoding must give
    // back all 96 bytes.
    for (int b = 0xA0; b <= 0xFF; ++b) s += static_cast<char>(b);
    return s;
  }();
  EXPECT_EQ(EncodeCodePage(DecodeCodePage(all, CodePage::Windows1252), CodePage::Windows1252), all);
  EXPECT_EQ(ParseCodePage("ISO-8859-1"), CodePage::Latin1);
  EXPECT_THROW(ParseCodePage("850"), std::runtime_error);
}

TEST(CodePage, CodePointsOfUtf8) {
  // Each text read as its code points and how far each one advanced.
  struct Case {
    std::string text;
    std::vector<std::pair<char32_t, std::size_t>> points;
  } cases[] = {
      {"a\xC3\xA7\xE2\x82\xAC\xF0\x9F\x98\x80", {{'a', 1}, {0xE7, 2}, {0x20AC, 3}, {0x1F600, 4}}},
      {"\xC0\x80", {{0xFFFD, 1}, {0xFFFD, 1}}},                   // overlong form
      {"\xED\xA0\x80", {{0xFFFD, 1}, {0xFFFD, 1}, {0xFFFD, 1}}},  // a surrogate
      {"\xE2\x82", {{0xFFFD, 1}, {0xFFFD, 1}}},                   // cut short
      {"\xC3x", {{0xFFFD, 1}, {'x', 1}}},                         // no continuation byte
  };
  for (const Case& c : cases) {
    std::vector<std::pair<char32_t, std::size_t>> got;
    // NextCodePoint moves i itself, so the loop has no step of its own; a bad byte must still
    // advance by one or this would never end.
    for (std::size_t i = 0; i < c.text.size();) {
      const std::size_t at = i;
      const char32_t cp = NextCodePoint(c.text, i);
      got.emplace_back(cp, i - at);
    }
    EXPECT_EQ(got, c.points) << c.text;
  }
  std::string out;
  for (char32_t cp : {char32_t{'a'}, char32_t{0xE7}, char32_t{0x20AC}, char32_t{0x1F600}}) AppendUtf8(out, cp);
  EXPECT_EQ(out, "a\xC3\xA7\xE2\x82\xAC\xF0\x9F\x98\x80");
  out.clear();
  // UTF-8 can hold neither a surrogate nor a value past U+10FFFF, so each is written as U+FFFD.
  AppendUtf8(out, 0xD800);
  AppendUtf8(out, 0x110000);
  EXPECT_EQ(out, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(LegalFile, LinesEndInCrLfAndAreEncoded) {
  TempDir d;
  const fs::path target = d.path / "REG.txt";
  // An empty string still gets its CRLF, which puts two in a row at the end; an empty list gives
  // an empty file.
  WriteLegalFile(target, {"U1ÇÃO", "A2", ""}, CodePage::Windows1252);
  EXPECT_EQ(ReadFileBytes(target), "U1\xC7\xC3O\r\nA2\r\n\r\n");
  WriteLegalFile(target, {}, CodePage::Windows1252);
  EXPECT_EQ(ReadFileBytes(target), "");
}

TEST(LegalFile, ReplacesAnExistingFileWhole) {
  TempDir d;
  const fs::path target = d.path / "REG.txt";
  WriteLegalFile(target, {std::string(1000, 'x'), "old"}, CodePage::Windows1252);
  WriteLegalFile(target, {"new"}, CodePage::Windows1252);
  EXPECT_EQ(ReadFileBytes(target), "new\r\n");
  EXPECT_EQ(entries(d.path), 1u);  // no temporary file left beside it
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IRGRP);  // a legal file, not a private temp file
}

TEST(LegalFile, FailuresLeaveNothingBehind) {
  TempDir d;
  const fs::path missing = d.path / "Dados" / "MenuFiscal" / "REG.txt";
  try {
    WriteLegalFile(missing, {"x"}, CodePage::Windows1252);
    FAIL() << "no error for a missing directory";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("does not exist"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("MenuFiscal"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(d.path / "Dados"));

  // The target is a directory: rename fails, the old content and no temp file remain.
  fs::create_directories(d.path / "busy.txt" / "inside");
  EXPECT_THROW(WriteFileAtomic(d.path / "busy.txt", "data"), std::runtime_error);
  EXPECT_TRUE(fs::is_directory(d.path / "busy.txt" / "inside"));
  EXPECT_EQ(entries(d.path), 1u);
}

TEST(Paths, FoundWithoutRegardToCase) {
  TempDir d;
  fs::create_directories(d.path / "Dados" / "MenuFiscal");
  std::ofstream(d.path / "Tavolo.cds") << "x";
  EXPECT_EQ(FindPathNoCase(d.path / "TAVOLO.CDS"), d.path / "Tavolo.cds");
  EXPECT_EQ(FindPathNoCase(d.path / "tavolo.cds"), d.path / "Tavolo.cds");
  EXPECT_EQ(FindPathNoCase(d.path / "DADOS" / "menufiscal"), d.path / "Dados" / "MenuFiscal");
  EXPECT_EQ(FindPathNoCase(d.path / "Tavolo.cds"), d.path / "Tavolo.cds");
  // Without a slash this is one single name, and names must match whole.
  EXPECT_FALSE(FindPathNoCase(d.path / "DADOSTAVOLO.CDS"));
  EXPECT_FALSE(FindPathNoCase(d.path / "nothing" / "Tavolo.cds"));
  // With no match ResolveNoCase returns the path as it was asked for, where FindPathNoCase returns
  // nothing.
  EXPECT_EQ(ResolveNoCase(d.path, "ESTOQUE.CDS"), d.path / "ESTOQUE.CDS");
  EXPECT_EQ(ResolveNoCase(d.path, "TAVOLO.cds"), d.path / "Tavolo.cds");
}
