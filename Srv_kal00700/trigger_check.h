// Whether the store has the alteration trigger the module installs
// (HOMOLOGA_POSESTATU; on SQLite, whose triggers take one event each, with
// HOMOLOGA_POSESTATU_INS and HOMOLOGA_POSESTATU_DEL), read from the engine's
// own catalogue of triggers.
#pragma once

#include <string>
#include <vector>

#include "Srv_kal00700/connection.h"

namespace srv {

// The trigger names the store lacks; empty when all are in place. Throws
// StatementError when the engine's catalogue cannot be read.
std::vector<std::string> MissingAlterationTriggers(TAdoConnection& connection);

}  // namespace srv
