// The store database's magnetic-file procedures, as the data module
// declares them: the component, the procedure it runs on the data module's
// connection and its parameters in order, names as the procedures declare
// them (with the at sign). No operation of the module calls them; they are
// kept so that an integrator can check a store's procedures against them
// (`menufiscal sql procedures`).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Srv_kal00700/sql/catalogue.h"

namespace srv::sql {

enum class ParamDirection { Input, ReturnValue };

struct ProcedureParam {
  std::string name;
  ParamType type = ParamType::Text;
  int size = 16;  // characters of a text parameter; 0 for other types
  ParamDirection direction = ParamDirection::Input;
};

struct StoredProcedure {
  std::string component;  // adsArquivo...
  std::string procedure;  // the name in the database
  std::vector<ProcedureParam> params;
};

// Every declared procedure component, in the data module's order.
const std::vector<StoredProcedure>& StoredProcedures();
// The component of that exact name; nullptr when absent.
const StoredProcedure* FindStoredProcedure(std::string_view component);

}  // namespace srv::sql
