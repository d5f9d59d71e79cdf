// The technical production index on the server side: for each product of
// the list that the store makes itself (origin "P"), a header row and one
// row per component of its recipe, the branch's own recipe before the
// standard one.
#pragma once

#include <string>

#include "Srv_kal00700/services.h"

namespace srv {

// The rows of the index in the data module's cdsRetorno (emptied and made
// anew on each call), in the order of the product list: CDPRODUTO,
// NMPRODUTO, PRINCIPAL ("S" on a made product's header row, "N" on its
// components), QUANTIDADE (1 on a header row, the recipe's quantity on a
// component row) and UNIDADE. `produtos` has CDPRODUTO, NMPRODUTO and
// SGUNIDADE; its cursor is left at its end. Error text E; a product list
// that is not open is such an error.
Packet getIndiceTecProducao(const std::string& cdFilial, ds::Dataset& produtos);

}  // namespace srv
