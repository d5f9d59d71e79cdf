#pragma once

#include <string>
#include <vector>

#include "kal/messages.h"

namespace cli {

// The catalogue lines, "key|text", in stored order.
const std::vector<std::string>& CatalogueLines();
// The form's catalogue component.
const kal::TMessages& msgPadrao();

}  // namespace cli
