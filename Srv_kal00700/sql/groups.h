// The groups of the statement catalogue, one file of this folder each.
// Adding a group: write its file with a registration function, declare the
// function here and add it to kGroups.
#pragma once

#include "Srv_kal00700/sql/catalogue.h"

namespace srv::sql {

void registerAlteration(Catalogue& c);  // alteration.cpp: counters and the POSESTATU trigger
void registerStock(Catalogue& c);       // stock.cpp: stock positions, instant, deduction, first receipt
void registerProducts(Catalogue& c);    // products.cpp: product lists, branch and sales parameters
void registerCompany(Catalogue& c);     // company.cpp: company and branch registrations
void registerPrinters(Catalogue& c);    // printers.cpp: fiscal printers, reductions Z, cash movements

struct Group {
  const char* name;
  void (*registerFn)(Catalogue&);
};

inline constexpr Group kGroups[] = {
    {"alteration", registerAlteration},
    {"stock", registerStock},
    {"products", registerProducts},
    {"company", registerCompany},
    {"printers", registerPrinters},
};

}  // namespace srv::sql
