// Text helpers of the shared package. Text is UTF-8 in memory; every width
// counts characters (code points), never bytes, so "Ç" fills one position of
// a fixed-width field.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kal {

// Number of characters of a UTF-8 text. A byte that does not start a valid
// sequence counts as one character.
std::size_t Utf8Length(std::string_view s);
// The characters [first, first + count) of s (0-based, clamped).
std::string Utf8Substr(std::string_view s, std::size_t first, std::size_t count = std::string::npos);

// s left-aligned in exactly n characters: blank-filled on the right, cut on the right.
std::string TamFixo(std::string_view s, int n);
// s right-aligned in exactly n characters: blank-filled on the left. A text
// longer than n keeps its first n characters (cut on the right, as TamFixo).
std::string TamFixoR(std::string_view s, int n);
// s zero-filled on the left to n characters; a longer text stays whole.
std::string Ajusta(std::string_view s, int n);
// s repeated count times (nothing for count <= 0).
std::string Replicate(std::string_view s, int count);
// s centred in n characters with blanks; an odd blank goes to the right. A
// longer text is cut to n.
std::string Centraliza(std::string_view s, int n);

template <class T>
const T& iif(bool condition, const T& a, const T& b) {
  return condition ? a : b;
}
inline std::string iif(bool condition, std::string_view a, std::string_view b) {
  return std::string(condition ? a : b);
}

// True for an empty text and for a text made only of blanks (spaces, tabs,
// line breaks): the fiscal data treats "   " in a code column as no code.
bool EmptyString(std::string_view s);

std::string Trim(std::string_view s);
std::string TrimRight(std::string_view s);
// ASCII letters and the Latin-1 letters of Portuguese change case; the rest stays.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);
bool StartsText(std::string_view prefix, std::string_view s);
std::vector<std::string> Split(std::string_view s, char sep);
// The number written in the n characters of s from `at` (a fixed-width field
// of a date, a time or a count, n at most 9): false when they run past the
// end of s or one of them is not a digit 0-9 (no sign, no blank).
bool LeDigitos(std::string_view s, std::size_t at, std::size_t n, int& out);

}  // namespace kal
