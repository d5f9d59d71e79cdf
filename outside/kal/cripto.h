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

// The module's key: setting "CriptoKey" (it must equal the host's), 7411 by default.
int CriptoKey();

}  // namespace kal
