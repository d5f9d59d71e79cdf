// Buyers identified by the new alphanumeric CNPJ (letters in the first
// twelve characters, numeric check digits), as the federal revenue issues
// them since July 2026.
#pragma once

#include <string>
#include <vector>

#include "tools/demo/catalogue.h"

namespace demo {

class StoreDb;

// The firms of the month that hold an alphanumeric CNPJ (valid check digits).
const std::vector<Buyer>& AlphanumericBuyers();

// Gives a few plain sales of the hall's printer (001) and of the NFC-e
// counter (002) one of those buyers: valid sales without a buyer and
// without change given, taken in a fixed order, so the same store always
// gets the same ones. Amounts, documents and reductions stay as they are.
void IdentifyAlphanumericBuyers(StoreDb& db);

}  // namespace demo
