/*
 * Adds two price queries to the catalogue, both looked up by branch and product: the base price
 * and the list of rules that can change it. They only read rows; no price is worked out here, and
 * the rules come back in NRSEQREGRA order for the caller to choose from.
 */
#include "Srv_kal00700/sql/groups.h"

namespace srv::sql {

using FT = ds::FieldType;

void registerPrecos(Catalogue& c) {
  // A product without an ITEMPRECO row in the branch gives an empty result, not a price of 0.
  c.query("adqItemPreco")
      .about("base price of a product in a branch")
      .params({"P_CDFILIAL", "P_CDPRODUTO"})
      .columns({{"VRPRECITEM", FT::Float}, {"VRPRECITEMCL", FT::Float}, {"IDPRECVARIA", FT::String, 1}})
      .sql(
          "SELECT VRPRECITEM, VRPRECITEMCL, IDPRECVARIA FROM ITEMPRECO "
          "WHERE CDFILIAL = :P_CDFILIAL AND CDPRODUTO = :P_CDPRODUTO");

  // Every rule of the product in the branch; which one applies to a client,
  // shop, day and time is decided by the price service.
  c.query("adqRegraPreco")
      .about("price rules (client price, discount, surcharge) of a product in a branch")
      .params({"P_CDFILIAL", "P_CDPRODUTO"})
      .columns({{"NRSEQREGRA", FT::String, 4},
                {"CDCLIENTE", FT::String, 15},
                {"CDLOJA", FT::String, 4},
                {"HRINIREGRA", FT::String, 4},
                {"HRFINREGRA", FT::String, 4},
                {"DTINIVIGREGRA", FT::DateTime},
                {"DTFINVIGREGRA", FT::DateTime},
                {"IDTIPOREGRA", FT::String, 1},
                {"IDPERCVALOR", FT::String, 1},
                {"VRREGRA", FT::Float}})
      .sql(R"(SELECT NRSEQREGRA, CDCLIENTE, CDLOJA, HRINIREGRA, HRFINREGRA, DTINIVIGREGRA, DTFINVIGREGRA,
       IDTIPOREGRA, IDPERCVALOR, VRREGRA
  FROM REGRAPRECO
 WHERE CDFILIAL = :P_CDFILIAL AND CDPRODUTO = :P_CDPRODUTO
 ORDER BY NRSEQREGRA)");
}

}  // namespace srv::sql
