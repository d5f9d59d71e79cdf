// The composer of the EFD ICMS/IPI file: the lines of the file, in the
// layout version of the period, from the values of model.h. Each line is
// "|" + the fields joined by "|" + "|", without its line end (the file is
// written with CR LF by whoever writes it); numbers carry a comma and no
// thousands separator, dates are ddmmyyyy. The closing counts (every X990,
// 9900, 9990, 9999) are counted from the lines composed.
//
// Blocks and registers written:
//   0  0000 0001 0005 0100 0150 (participants a document names) 0190 (units
//      of the items used) 0200 (items used by C425, C470 and H010) 0990
//   B  B001 B990 (empty; from 2019)
//   C  C001; C100 + C190 per NF-e and NFC-e (model 65 leaves COD_PART and the
//      ST, IPI, PIS and COFINS values empty; cancelled, denied and unused
//      numbers carry only their identification); C400 per fiscal printer,
//      C405 per reduction Z, C420 per totalizer, C425 (profile B) or C460 +
//      C470 (profile A), C490; C990
//   D  D001 D990 (empty)
//   E  E001 E100 E110 (debits: ICMS of the outbound C190 and of C490;
//      credits: ICMS of the inbound C190) E116 (when ICMS is due) E990
//   G  G001 G990 (empty; from 2011)
//   H  H001 H005 H010 H990 when the file carries the inventory, else empty
//   K  K001 K990 (empty; from 2016)
//   1  1001 1010 (every flag "N") 1990
//   9  9001 9900 (one per register type) 9990 9999
#pragma once

#include <string>
#include <vector>

#include "tools/efd/model.h"

namespace efd {

// COD_VER of a period by its first day: 001 for 2008 ... 020 from 2026.
std::string VersaoLeiaute(kal::TDateTime dtIni);

// The lines of the file. Throws std::invalid_argument naming what is wrong:
// a period that is not inside one calendar month, a profile other than A or
// B, an establishment without CNPJ or CPF, an item or participant that a
// register names but the input does not hold.
std::vector<std::string> ComporEfd(const Arquivo& a);

// Field formats of the layout, exposed for the tests.
std::string Valor(Centavos v);          // 1234 -> "12,34", -5 -> "-0,05"
std::string Quantidade(Milesimos q);    // 1500 -> "1,500"
std::string Aliquota(Centesimos a);     // 1700 -> "17,00"
std::string DataEfd(kal::TDateTime d);  // ddmmyyyy
// A text value as the line may carry it: trimmed, in the characters of
// Latin-1 (typographic punctuation made plain, another character its
// nearest letter or "?"), without "|" or control characters (each becomes
// a blank).
std::string Texto(std::string_view s);

}  // namespace efd
