// What the demo month adds for the EFD ICMS/IPI file (efd_demo.cpp): the
// electronic tax books that choose its purpose, profile and inventory, and
// the accountant and revenue code of the settings.
#pragma once

#include <string>

namespace demo {

class StoreDb;

// Books "11" (profile B with the inventory) and "12" (a substitute file, profile A).
void AddEfdBooks(StoreDb& db);

// The settings lines of the accountant (register 0100) and of the ICMS due (E116).
std::string EfdSettingsText();

}  // namespace demo
