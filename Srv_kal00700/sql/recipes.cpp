// Recipes of a product made in the store (origin "P"): the branch's own
// recipe and the standard one, one row per component.
#include "Srv_kal00700/sql/groups.h"

namespace srv::sql {

namespace {
using FT = ds::FieldType;
}

void registerRecipes(Catalogue& c) {
  // PRODUTO is read twice: P is the made product, used to test its origin, and C is the component.
  // CDPRODUTO in the result is therefore the component's code, equal to CDSUBPRODLOC, and not the
  // product asked for. The result is empty when the origin is not 'P' or the branch has no recipe
  // of its own.
  c.query("adqComposicaoLocal")
      .about("components of the branch's recipe of a product made in the store")
      .params({"P_CDFILIAL", "P_CDPRODUTO"})
      .columns({{"CDPRODUTO", FT::String, 20},
                {"NMPRODUTO", FT::String, 50},
                {"SGUNIDADE", FT::String, 10},
                {"CDSUBPRODLOC", FT::String, 20},
                {"QTSUBPRODLOC", FT::Float}})
      .sql(R"(SELECT C.CDPRODUTO, C.NMPRODUTO, C.SGUNIDADE, R.CDSUBPRODLOC, R.QTSUBPRODLOC
  FROM PRODUTO P
  JOIN ROTFABLOCAL R ON R.CDPRODUTO = P.CDPRODUTO AND R.CDFILIAL = :P_CDFILIAL
  JOIN PRODUTO C ON C.CDPRODUTO = R.CDSUBPRODLOC
 WHERE P.CDPRODUTO = :P_CDPRODUTO AND P.IDORIGPRODPR = 'P'
 ORDER BY R.CDSUBPRODLOC)");

  // Built like adqComposicaoLocal but without a branch, as ROTFABRICA is read by product alone. A
  // component with no PRODUTO row is left out by the inner join.
  c.query("adqComposicaoPadrao")
      .about("components of the standard recipe of a product made in the store")
      .params({"P_CDPRODUTO"})
      .columns({{"CDPRODUTO", FT::String, 20},
                {"NMPRODUTO", FT::String, 50},
                {"SGUNIDADE", FT::String, 10},
                {"CDSUBPRODUTO", FT::String, 20},
                {"QTSUBPRODROT", FT::Float}})
      .sql(R"(SELECT C.CDPRODUTO, C.NMPRODUTO, C.SGUNIDADE, R.CDSUBPRODUTO, R.QTSUBPRODROT
  FROM PRODUTO P
  JOIN ROTFABRICA R ON R.CDPRODUTO = P.CDPRODUTO
  JOIN PRODUTO C ON C.CDPRODUTO = R.CDSUBPRODUTO
 WHERE P.CDPRODUTO = :P_CDPRODUTO AND P.IDORIGPRODPR = 'P'
 ORDER BY R.CDSUBPRODUTO)");
}

}  // namespace srv::sql
