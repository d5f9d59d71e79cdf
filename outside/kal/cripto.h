// The station files' cipher. A keyed stream cipher over the text's bytes
// with each output byte chained into the next, written as upper-case
// hexadecimal so the result is printable ASCII that survives any station
// file or code page. Uncripto(Cripto(t, k), k) == t for every text; with a
// wrong key the result is other bytes (matching nothing) and never an error;
// a text that is not the cipher's form (odd length, a non-hex character)
// deciphers to an empty text.
#pragma once

#include <string>
#include <string_view>

namespace kal {

std::string Cripto(std::string_view text, int key);
std::string Uncripto(std::string_view text, int key);

// True when the text is text of the station's code page: valid UTF-8, no
// control character, every character one the code page holds.
bool IsCodePageText(std::string_view text);

// Uncripto of a station file's field, checked to be text of the station's
// code page (IsCodePageText). A wrong CriptoKey deciphers to other bytes:
// they are refused with std::runtime_error naming the file and the field and
// saying that the key may be wrong, so no such text reaches a file or its name.
std::string UncriptoText(std::string_view text, int key, std::string_view file, std::string_view field);

// The module's key: setting "CriptoKey" (it must equal the host's), 7411 by default.
int CriptoKey();

}  // namespace kal
