/*
 * Turns formatted numbers and document numbers into the bare text of the fixed-width records, by
 * deleting characters and filling with zeros.
 */
#include "Cli_kal00700/format/format.h"

#include "kal/text.h"

namespace cli {

// The appended zeros stand for the missing cents: "12" gives "1200", as "12,00" does.
std::string RetiraVirgula(std::string_view s) {
  std::string r(s);
  if (auto p = r.find(','); p != std::string::npos) return r.erase(p, 1);
  if (auto p = r.find('.'); p != std::string::npos) return r.erase(p, 1);
  return r + "00";
}

std::string FormataCNPJ(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (char c : s)
    if (c != '.' && c != '/' && c != '-') r += c;
  return r;
}

std::string SoDigitosELetras(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (char c : s)
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) r += c;
  return r;
}

namespace {
// RetiraVirgula and Ajusta on the formatted number, in place.
std::string Digitos(std::string r, int width) {
  if (auto p = r.find(','); p != std::string::npos) r.erase(p, 1);
  else if (auto q = r.find('.'); q != std::string::npos) r.erase(q, 1);
  else r += "00";
  // The fill counts characters, not bytes. Text already as long as width, or a width of zero or
  // less, passes uncut.
  const std::size_t len = kal::Utf8Length(r);
  if (width > 0 && len < static_cast<std::size_t>(width)) r.insert(0, static_cast<std::size_t>(width) - len, '0');
  return r;
}
}  // namespace

std::string ValorDigitos(double value, int width) { return Digitos(kal::FormatFloat("#.00", value), width); }

// With three decimals 1.5 becomes "1500"; a width of 6 makes it "001500".
std::string QuantidadeDigitos(double value, int width) { return Digitos(kal::FormatFloat("#.000", value), width); }

}  // namespace cli
