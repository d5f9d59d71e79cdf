/*
 * Resolves a printer type to its line geometry in three steps: the station's setting, the built-in
 * table, then the default row. The trimmed type serves both as the end of the setting's name and
 * as the table key. A malformed setting throws instead of falling back to the table, so a typing
 * error does not pass as another geometry.
 */
#include "kal/printer_nf.h"

#include <stdexcept>

#include "kal/rtl.h"
#include "kal/settings.h"
#include "kal/text.h"

namespace kal {
namespace {

struct NfPrinter {
  const char* type;
  int columns;
  const char* lineEnd;
  const char* description;
};

// Thermal receipt printers of 80 mm (48 columns) and 58 mm (32), the
// 40-column standard mode, and the 80-column dot-matrix printer.
constexpr NfPrinter kPrinters[] = {
    {"0", 40, "\r\n", "Padrão 40 colunas"},          {"1", 48, "\r\n", "Térmica 80 mm"},
    {"2", 40, "\r\n", "Térmica 80 mm, modo normal"}, {"3", 32, "\n", "Térmica 58 mm"},
    {"4", 80, "\r\n", "Matricial 80 colunas"},
};

// `setting` serves only to name the faulty entry in the error.
std::string lineEndOf(std::string_view name, std::string_view setting) {
  const std::string u = UpperCase(Trim(name));
  if (u == "CRLF") return "\r\n";
  if (u == "LF") return "\n";
  if (u == "CR") return "\r";
  throw std::runtime_error("setting " + std::string(setting) + ": line end must be CRLF, LF or CR");
}

}  // namespace

void PropriedadesImpNF(std::string_view printerType, int& found, int& columns, std::string& lineEnd,
                       std::string& description) {
  const std::string type = Trim(printerType);
  const std::string key = "ImpNF." + type;
  if (auto v = settings().get(key)) {
    const auto parts = Split(*v, ',');
    auto cols = parts.empty() ? std::nullopt : TryStrToInt(Trim(parts[0]));
    // "42,LF" passes and is described as "Tipo " plus the type, while "0,LF" and "42" throw.
    if (!cols || *cols <= 0 || parts.size() < 2)
      throw std::runtime_error("setting " + key + " must be \"<columns>,<CRLF|LF|CR>[,<description>]\"");
    found = 1;
    columns = *cols;
    lineEnd = lineEndOf(parts[1], key);
    description = parts.size() > 2 ? Trim(parts[2]) : "Tipo " + type;
    return;
  }
  for (const auto& p : kPrinters) {
    if (type == p.type) {
      found = 1;
      columns = p.columns;
      lineEnd = p.lineEnd;
      description = p.description;
      return;
    }
  }
  // Row 0 doubles as the fallback and must stay first; found = 0 is what tells the fallback from a
  // real type "0".
  found = 0;
  columns = kPrinters[0].columns;
  lineEnd = kPrinters[0].lineEnd;
  description = kPrinters[0].description;
}

}  // namespace kal
