/*
 * Adds one open table to the demo store, with one order and one item linked to it by CDFILIAL and
 * NRVENDAREST, and builds the settings text for the non-fiscal printer.
 */
#include "tools/demo/relatorios.h"

#include "kal/rtl.h"
#include "tools/demo/store_writer.h"

namespace demo {

void AddReportRows(StoreDb& db, const std::string& filial, kal::TDateTime lastDay) {
  // Both stamps join the date part of lastDay to a fixed time, so a time of day inside lastDay has
  // no effect: for 31 January the table opens at 00:00:00 and the item follows at 00:20:00.
  const std::string meiaNoite = kal::FormatDateTime("yyyy-mm-dd", lastDay) + " 00:00:00";
  const std::string depois = kal::FormatDateTime("yyyy-mm-dd", lastDay) + " 00:20:00";
  // Numbered apart from the generator's open orders (9xxxxxxx).
  const std::string rest = "98000001", comanda = "98000001";
  // clang-format off
  db.insert("VENDAREST", {{"CDFILIAL", filial}, {"NRVENDAREST", rest}, {"NRMESA", "31"},
                          {"DTHRABERMESA", meiaNoite}, {"IDSTMESAAUX", "A"}, {"QTPESMESA", 2}});
  db.insert("COMANDAVEN", {{"CDFILIAL", filial}, {"NRVENDAREST", rest}, {"NRCOMANDA", comanda},
                           {"DSCOMANDA", "RES031"}, {"IDORGCMDVENDA", "MES_TVL"}, {"IDSTCOMANDA", "A"},
                           {"DTHRABERCMD", meiaNoite}});
  // The origin text in NRMESADSCOMORIT is what marks the item as moved; no row for that account is
  // written here.
  db.insert("ITCOMANDAVEN", {{"CDFILIAL", filial}, {"NRVENDAREST", rest}, {"NRCOMANDA", comanda},
                             {"NRPRODCOMVEN", "001"}, {"CDPRODUTO", "2003"}, {"QTPRODCOMVEN", Milli(2000)},
                             {"VRPRECCOMVEN", Cents(450)}, {"IDSTPRCOMVEN", "1"},
                             {"NRMESADSCOMORIT", "CONTA 0457"}, {"DTHRINCCOMVEN", depois}});
  // clang-format on
}

std::string ReportSettingsText() {
  return "# The non-fiscal printer: its port USB prints into a file of the station\n"
         "# (ESC/POS bytes in code page 850). On a real station: PortaImpNF.USB =\n"
         "# /dev/usb/lp0, or tcp://printer:9100.\n"
         "PortaImpNF.USB = arquivo:ImpressoraNF/termica.prn\n";
}

}  // namespace demo
