// The month of movement of the demo store (generator.cpp).
#pragma once

#include "tools/demo/demo.h"

namespace demo {

class StoreDb;

// Writes the master data and the month into an empty store, in one
// transaction. `resolved` went through Resolve().
Summary GenerateMonth(StoreDb& db, const Options& resolved);

}  // namespace demo
