// Product details and taxes: the names and codes of a product, and its tax
// situation and rate in a branch.
#include "Srv_kal00700/sql/groups.h"

namespace srv::sql {

namespace {
using FT = ds::FieldType;
}

void registerTaxes(Catalogue& c) {
  c.query("adqNomeProduto")
      .about("tree code, name, CEST and NCM of a product")
      .params({"P_CDPRODUTO"})
      .columns({{"CDARVPROD", FT::String, 20},
                {"NMPRODUTO", FT::String, 50},
                {"CDCEST", FT::String, 9},
                {"CDCLASFISC", FT::String, 10}})
      .sql("SELECT CDARVPROD, NMPRODUTO, CDCEST, CDCLASFISC FROM PRODUTO WHERE CDPRODUTO = :P_CDPRODUTO");

  // A product may carry several taxes in a branch; the caller reads the
  // first row, so the rows come in the order of the tax code. A rate whose
  // tax is missing from IMPOSTO is still listed.
  c.query("adqAliqImpFis")
      .about("tax rows of a product in a branch, with the tax's internal code and treatment")
      .params({"P_CDFILIAL", "P_CDPRODUTO"})
      .columns({{"VRPEALIMPFIS", FT::Float},
                {"CDIMPOSTO", FT::String, 2},
                {"IDTPIMPOSFIS", FT::String, 1},
                {"CDINTIMPOSTO", FT::String, 10},
                {"IDTRATIMPO", FT::String, 1}})
      .sql(R"(SELECT A.VRPEALIMPFIS, A.CDIMPOSTO, A.IDTPIMPOSFIS, I.CDINTIMPOSTO, I.IDTRATIMPO
  FROM ALIQIMPFIS A
  LEFT JOIN IMPOSTO I ON I.CDIMPOSTO = A.CDIMPOSTO
 WHERE A.CDFILIAL = :P_CDFILIAL AND A.CDPRODUTO = :P_CDPRODUTO
 ORDER BY A.CDIMPOSTO)");
}

}  // namespace srv::sql
