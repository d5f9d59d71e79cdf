/*
 * Orders the packet by date through an index, then walks it once from the first row and builds one
 * fixed-width line per row.
 */
#include "Cli_kal00700/registers/registro_a.h"
#include "Cli_kal00700/registers/campos_paf.h"
#include "Cli_kal00700/registers/record.h"
#include "kal/rtl.h"
#include "kal/text.h"

namespace cli::registers {

using detail::Cabe;
using detail::Texto;

namespace {
// "0000000000.00" of the total, the separator taken out: 1234.5 gives 000000123450.
std::string ValorA2(double total) {
  std::string s = kal::FormatFloat("0000000000.00", total);
  // The separator is searched for as the format settings name it, not as a fixed dot. Ten digits
  // before it and two after it make the 12 characters of the field.
  if (auto p = s.find(kal::formatSettings().decimalSeparator); p != std::string::npos) {
    s = s.substr(0, p) + s.substr(p + 1, 2);
  }
  return s;
}
}  // namespace

Linhas RegistrosA2(ds::Dataset& cdsA2) {
  // Clearing first keeps a second call on the same dataset from adding IndiceNr twice.
  cdsA2.ClearIndexDefs();
  cdsA2.AddIndex({.name = "IndiceNr", .fields = "DATA_MOVIMENTO", .caseInsensitive = true});
  cdsA2.SetIndexName("IndiceNr");
  Linhas linhas;
  for (cdsA2.First(); !cdsA2.Eof(); cdsA2.Next()) {
    FixedRecord r("A2", 48);
    r.put(1, 2, "A2")
        .put(3, 8, Cabe(Texto(cdsA2, "DATA_MOVIMENTO"), 8, "A2", "DATA_MOVIMENTO"))
        .put(11, 25, kal::TamFixo(Texto(cdsA2, "NMTIPORECE"), 25))
        .put(36, 1, Cabe(Texto(cdsA2, "TIPO"), 1, "A2", "TIPO"))
        .put(37, 12, Cabe(ValorA2(cdsA2.FieldByName("TOTAL").AsFloat()), 12, "A2", "TOTAL"));
    linhas.push_back(r.str());
  }
  return linhas;
}

}  // namespace cli::registers
