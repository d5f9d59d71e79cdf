// The store's price of a product for a branch, client, shop and time: the
// source of the dialog package's price service.
#pragma once

#include <optional>
#include <string>

#include "dor00002/dialogs.h"
#include "kal/datetime.h"
#include "kal/messages.h"

namespace srv {

// The price row of the product: ITEMPRECO's base price with the most
// specific matching rule of REGRAPRECO of each kind ("C" client price, "D"
// discount, else "A" surcharge). A rule matches when every condition it
// names holds (client, shop, "hhmm" window HRINI <= hora < HRFIN, validity
// days around `dia`); more specific means client named over shop named over
// neither, then the narrower time window, then the lower NRSEQREGRA. A
// percentage is taken of the price and cut to the cent. No ITEMPRECO row:
// no price row. A database error gives error text A.
kal::ServerResult<std::optional<dor00002::LinhaPreco>> getRetornaPreco(const std::string& cdFilial,
                                                                       const std::string& cdCliente,
                                                                       const std::string& cdProduto,
                                                                       const std::string& cdLoja,
                                                                       const std::string& hora, kal::TDateTime dia);

// The same as the dialog package asks it, on today's date.
kal::ServerResult<std::optional<dor00002::LinhaPreco>> FontePrecoDaLoja(const dor00002::ConsultaPreco& q);

}  // namespace srv
