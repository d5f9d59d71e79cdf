/*
 * Checks the text helpers of kal/text.h on literal inputs: fitting text to a width, repetition,
 * blank tests, change of case and splitting. The width helpers share one table, so a row shows how
 * the four of them differ on the same input. The source is read as UTF-8, which lets accented
 * letters stand directly in the literals.
 */
#include <gtest/gtest.h>

#include "kal/text.h"

using namespace kal;

// One input and width with the result expected of each of the four helpers; n may be zero or
// negative.
struct WidthCase {
  const char* in;
  int n;
  const char* tamFixo;
  const char* tamFixoR;
  const char* ajusta;
  const char* centraliza;
};

// Widths count characters: "Ç" and "ã" are one position each.
TEST(FieldHelpers, WidthTable) {
  // Only Ajusta leaves a longer text whole: "ABCDEF" at 4 stays as it is, while the others cut it
  // to "ABCD". An odd blank goes to the right in Centraliza: "AB" at 5 has 3 to share, 1 before
  // and 2 after.
  const WidthCase cases[] = {
      {"ABC", 5, "ABC  ", "  ABC", "00ABC", " ABC "},
      {"ABCDEF", 4, "ABCD", "ABCD", "ABCDEF", "ABCD"},
      {"", 3, "   ", "   ", "000", "   "},
      {"AB", 0, "", "", "AB", ""},
      {"AB", -2, "", "", "AB", ""},
      {"AÇÃO", 6, "AÇÃO  ", "  AÇÃO", "00AÇÃO", " AÇÃO "},
      {"AÇÃO", 2, "AÇ", "AÇ", "AÇÃO", "AÇ"},
      {"12", 2, "12", "12", "12", "12"},
      {"AB", 5, "AB   ", "   AB", "000AB", " AB  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in) + " / " + std::to_string(c.n));
    EXPECT_EQ(TamFixo(c.in, c.n), c.tamFixo);
    EXPECT_EQ(TamFixoR(c.in, c.n), c.tamFixoR);
    EXPECT_EQ(Ajusta(c.in, c.n), c.ajusta);
    EXPECT_EQ(Centraliza(c.in, c.n), c.centraliza);
  }
}

TEST(FieldHelpers, InvalidUtf8ByteCountsAsOneCharacter) {
  const std::string latin1 =
      "A\xC7"
      "B";  // a stray Windows-1252 byte
  // 0xC7 would open a two-byte character, but "B" does not continue it, so each byte counts: 3
  // characters, and width 4 adds one blank.
  EXPECT_EQ(Utf8Length(latin1), 3u);
  EXPECT_EQ(TamFixo(latin1, 4), latin1 + " ");
  EXPECT_EQ(Utf8Length("\xE2\x82"), 2u);  // truncated sequence
}

TEST(FieldHelpers, ReplicateAndIif) {
  EXPECT_EQ(Replicate("-", 3), "---");
  EXPECT_EQ(Replicate("ab", 2), "abab");
  EXPECT_EQ(Replicate("x", 0), "");
  EXPECT_EQ(Replicate("x", -1), "");
  EXPECT_EQ(iif(true, "S", "N"), "S");
  EXPECT_EQ(iif(false, "S", "N"), "N");
  EXPECT_EQ(iif(false, 1, 2), 2);
}

TEST(FieldHelpers, EmptyStringTakesBlanksAsEmpty) {
  EXPECT_TRUE(EmptyString(""));
  EXPECT_TRUE(EmptyString("   "));
  EXPECT_TRUE(EmptyString(" \t\r\n"));
  EXPECT_FALSE(EmptyString(" 0 "));
  EXPECT_FALSE(EmptyString("x"));
}

TEST(TextCase, PortugueseLettersChangeCase) {
  EXPECT_EQ(UpperCase("ação çé ü"), "AÇÃO ÇÉ Ü");
  EXPECT_EQ(LowerCase("AÇÃO"), "ação");
  EXPECT_TRUE(SameText("Tavolo.cds", "TAVOLO.CDS"));
  EXPECT_TRUE(StartsText("dlv_", "DLV_123"));
  EXPECT_FALSE(StartsText("DLV_", "DL"));
  // These two signs lie 0x20 apart among the accented letters, as a capital and its small letter
  // do, so shifting that whole range would turn one into the other.
  EXPECT_EQ(UpperCase("×÷"), "×÷");
}

// SameText answers as the comparison of both texts in upper case.
TEST(TextCase, SameTextIsTheComparisonInUpperCase) {
  // clang-format off
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Tavolo.cds", "TAVOLO.CDS"}, {"ação", "AÇÃO"}, {"ação", "acao"}, {"×", "÷"}, {"é", "É"},
      {"ab", "abc"},                {"", ""},         {"\xC3", "\xC3"}, {"x\xC3", "X\xC3"}, {"Ü1", "ü1"},
      {"CDPRODUTO", "cdproduto "},  {"aÇ", "Aç"},     {"\xC3\xB7", "\xC3\x97"}};
  // clang-format on
  for (const auto& [a, b] : cases) EXPECT_EQ(SameText(a, b), UpperCase(a) == UpperCase(b)) << a << " / " << b;
}

// An empty text gives one empty part, not an empty list.
TEST(TextSplit, KeepsEmptyParts) {
  EXPECT_EQ(Split("a||b", '|'), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(Split("", ','), (std::vector<std::string>{""}));
}
