// What the demo month adds for the printed reports and the non-fiscal
// printer (relatorios.cpp).
#pragma once

#include <string>

#include "kal/datetime.h"

namespace demo {

class StoreDb;

// A table opened at exactly midnight of the month's last day, with an item
// moved to it from a customer account.
void AddReportRows(StoreDb& db, const std::string& filial, kal::TDateTime lastDay);

// The settings lines that point the station's non-fiscal printer port at a
// file of the station (ImpressoraNF/termica.prn, ESC/POS bytes).
std::string ReportSettingsText();

}  // namespace demo
