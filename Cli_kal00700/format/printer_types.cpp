#include "Cli_kal00700/format/printer_types.h"

namespace cli {
namespace {
constexpr PrinterType kTypes[] = {
    {17, "SWEDA", "ST100"},          {19, "BEMATECH", "MP-2100 TH FI"},
    {22, "ELGIN", "FIT 1E"},         {24, "DARUMA", "FS600"},
    {25, "SWEDA", "ST200"},          {27, "BEMATECH", "MP-4000 TH FI"},
    {29, "DARUMA", "FS700"},         {31, "EPSON", "TM-T81F"},
    {32, "BEMATECH", "MP-4200 TH FI"}, {33, "EPSON", "TM-T900F"},
    {34, "BEMATECH", "MP-4200 TH FI II"},
};
}  // namespace

std::optional<PrinterType> FindPrinterType(int code) {
  for (const auto& t : kTypes)
    if (t.code == code) return t;
  return std::nullopt;
}

void RetornaModeloImpressora(int code, std::string& model) {
  if (auto t = FindPrinterType(code)) model = t->model;
}

std::string MarcaImpressora(int code) {
  auto t = FindPrinterType(code);
  return t ? t->brand : "";
}

bool ImpressoraSemMfd(int code) { return code == 16 || code == 26 || code == 30; }

}  // namespace cli
