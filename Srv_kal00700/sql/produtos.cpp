// Product lists for the stock files, the branch and its sales parameters.
// The product selection rule copies one of the five lists into adqProduto,
// whose declared columns are the packet's.
#include "Srv_kal00700/sql/groups.h"

namespace srv::sql {

namespace {

using FT = ds::FieldType;

// The columns of every product list, with the placeholders of the stock
// columns; the segment parameter is selected as an unnamed column that the
// packet does not carry. The joins of the stock family and the two recipe
// counts add no row and no column.
const char* const kProductList =
    R"(SELECT 0.0 AS QTESTOQDIA, @NOW AS DTPOSIESTQ, 'A' AS QTESTOQDIACR, 'A' AS DTPOSIESTQCR,
       P.CDPRODUTO, P.CDARVPROD, @NVL(P.NMPRODIMPFIS, P.NMPRODUTO) AS NMPRODUTO, P.IDPESAPROD, P.SGUNIDADE,
       '1' AS CDPRODUTOCR, 'A' AS NMPRODUTOCR, '1' AS CDARVPRODCR, P.CDBARPRODUTO, P.CDCEST, P.CDCLASFISC,
       CAST(:P_CDSEGMER AS VARCHAR(4))
  FROM PRODUTO P
  LEFT JOIN FAMSALDOPROD FS ON FS.CDFILIAL = :P_CDFILIAL AND FS.CDPRODUTO = P.CDPRODUTO
  LEFT JOIN (SELECT CDPRODUTO, COUNT(*) AS QTROTFABRICA FROM ROTFABRICA GROUP BY CDPRODUTO) RF
         ON RF.CDPRODUTO = P.CDPRODUTO
  LEFT JOIN (SELECT CDPRODUTO, COUNT(*) AS QTROTFABLOCAL FROM ROTFABLOCAL WHERE CDFILIAL = :P_CDFILIAL
              GROUP BY CDPRODUTO) RL
         ON RL.CDPRODUTO = P.CDPRODUTO
)";

// Keeps only products at the highest CDNVPRODUTO found in the whole table. It opens the WHERE
// clause, as kActive does, so a list takes exactly one of the two.
const char* const kLastLevel = " WHERE P.CDNVPRODUTO = (SELECT MAX(CDNVPRODUTO) FROM PRODUTO)";
// A product with no active flag counts as active; a plain test for 'S' would drop it.
const char* const kActive = " WHERE (P.IDPRODATIVPR = 'S' OR P.IDPRODATIVPR IS NULL)";
// Continues a WHERE, so it must follow kLastLevel or kActive. It takes the products of the POS
// group set in the branch's PARAVEND row, from subgroup rows marked 'P' or with the branch's own
// code. A branch without such a group gets an empty list, not the full one.
const char* const kPosGroup = R"(
   AND P.CDPRODUTO IN (SELECT S.CDPRODUTO FROM PRSUBGRPROD S
                         JOIN PARAVEND PV ON PV.CDGRPRODPDV = S.CDGRUPPROD
                        WHERE PV.CDFILIAL = :P_CDFILIAL AND (S.CDFILISUBGR = 'P' OR S.CDFILISUBGR = :P_CDFILIAL)))";
const char* const kSegment = R"(
   AND P.CDPRODUTO IN (SELECT CDPRODUTO FROM PRODUTOSEG WHERE CDSEGMER = :P_CDSEGMER))";

// Appends the parts to kProductList unchanged and in the given order: first the one that opens the
// WHERE, then those starting with AND, and any ORDER BY last. Each part brings its own leading
// space or line break.
std::string list(std::initializer_list<const char*> parts) {
  std::string s = kProductList;
  for (const char* p : parts) s += p;
  return s;
}

}  // namespace

void registerProducts(Catalogue& c) {
  // The 15 columns shared by adqProduto and the five lists, so that any list copied into
  // adqProduto fits its declaration. The SELECT gives 16: the last, the unnamed cast of the
  // segment, is not declared. A column added to kProductList for the packet has to be added here
  // as well.
  const std::vector<Column> productColumns = {
      {"QTESTOQDIA", FT::Float},        {"DTPOSIESTQ", FT::DateTime},    {"QTESTOQDIACR", FT::String, 50},
      {"DTPOSIESTQCR", FT::String, 20}, {"CDPRODUTO", FT::String, 20},   {"CDARVPROD", FT::String, 20},
      {"NMPRODUTO", FT::String, 50},    {"IDPESAPROD", FT::String, 1},   {"SGUNIDADE", FT::String, 10},
      {"CDPRODUTOCR", FT::String, 20},  {"NMPRODUTOCR", FT::String, 50}, {"CDARVPRODCR", FT::String, 20},
      {"CDBARPRODUTO", FT::String, 50}, {"CDCEST", FT::String, 9},       {"CDCLASFISC", FT::String, 10}};

  // Has no text of its own: one of the lists below must be copied into it before it is opened. Its
  // two parameters are the ones every list declares, so they hold whichever list is chosen.
  c.query("adqProduto")
      .about("product list of the stock files (ESTOQUE.CDS): runs the list the selection rule copies into it")
      .params({"P_CDFILIAL", "P_CDSEGMER"})
      .columns(productColumns)
      .exactColumns()
      .textAtRunTime();

  // The Oracle text differs from the general one only by its ORDER BY; a change to the selection
  // must be made in both.
  c.query("adqProdutoModFili")
      .about("products of the branch models, of the last level")
      .storage("assProdutoMofFili")
      .params({"P_CDFILIAL", "P_CDSEGMER"})
      .columns(productColumns)
      .exactColumns()
      .sql(list({kLastLevel, "\n   AND P.CDPRODUTO IN (SELECT CDPRODUTO FROM PRODMODFILI)"}))
      .oracle(
          list({kLastLevel, "\n   AND P.CDPRODUTO IN (SELECT CDPRODUTO FROM PRODMODFILI)", "\n ORDER BY P.CDARVPROD"}));

  // Both conditions must hold: a product of the POS group that is missing from the segment is left
  // out, and the reverse.
  c.query("adqProdutoFamSeg")
      .about("active products of the branch's POS group in its market segment")
      .storage("assProdutoFamSeg")
      .params({"P_CDFILIAL", "P_CDSEGMER"})
      .columns(productColumns)
      .exactColumns()
      .sql(list({kActive, kPosGroup, kSegment, "\n ORDER BY P.CDPRODUTO"}));

  // P_CDSEGMER does not filter here but must still be declared, since the SELECT of kProductList
  // casts it.
  c.query("adqProdutoFam")
      .about("active products of the branch's POS group")
      .storage("assProdutoFam")
      .params({"P_CDFILIAL", "P_CDSEGMER"})
      .columns(productColumns)
      .exactColumns()
      .sql(list({kActive, kPosGroup, "\n ORDER BY P.CDPRODUTO"}));

  // P_CDFILIAL does not choose products here; the stock family and local recipe joins of
  // kProductList use it.
  c.query("adqProdutoSeg")
      .about("active products of the branch's market segment")
      .storage("assProdutoSeg")
      .params({"P_CDFILIAL", "P_CDSEGMER"})
      .columns(productColumns)
      .exactColumns()
      .sql(list({kActive, kSegment, "\n ORDER BY P.CDPRODUTO"}));

  // The active flag is not tested, so inactive products of the last level are listed too.
  c.query("adqTodosProdutos")
      .about("every product of the last level")
      .storage("assTodosProdutos")
      .params({"P_CDFILIAL", "P_CDSEGMER"})
      .columns(productColumns)
      .exactColumns()
      .sql(list({kLastLevel}))
      .oracle(list({kLastLevel, "\n ORDER BY P.CDARVPROD"}));

  // Branch and sales parameters.
  c.query("adqParamVend")
      .about("the branch's POS product group, when that group exists")
      .params({"P_CDFILIAL"})
      .columns({{"CDGRPRODPDV", FT::String, 10}})
      .sql(R"(SELECT PV.CDGRPRODPDV FROM PARAVEND PV
  JOIN GRUPPROD G ON G.CDGRUPPROD = PV.CDGRPRODPDV
 WHERE PV.CDFILIAL = :P_CDFILIAL)");

  c.query("adqParaVend")
      .about("the branch's sales parameters")
      .params({"P_CDFILIAL"})
      .columns({{"CDFILIAL", FT::String, 4},
                {"IDUTILMODPROD", FT::String, 1},
                {"CDGRPRODPDV", FT::String, 10},
                {"CDCLIENTE", FT::String, 15},
                {"CDLOJA", FT::String, 4},
                {"IDIMPCUPFIS", FT::String, 1},
                {"IDENVIACDBARXML", FT::String, 1},
                {"IDBAIXAESTQVND", FT::String, 1},
                {"IDPERMDESCVND", FT::String, 1},
                {"VRMAXDESCVND", FT::Float},
                {"IDSOLICCPFVND", FT::String, 1},
                {"QTDIASVALIDPRE", FT::Integer}})
      .exactColumns()
      .sql(R"(SELECT CDFILIAL, IDUTILMODPROD, CDGRPRODPDV, CDCLIENTE, CDLOJA, IDIMPCUPFIS, IDENVIACDBARXML,
       IDBAIXAESTQVND, IDPERMDESCVND, VRMAXDESCVND, IDSOLICCPFVND, QTDIASVALIDPRE
  FROM PARAVEND WHERE CDFILIAL = :P_CDFILIAL ORDER BY CDFILIAL)");

  // The left join keeps a branch that has no PARAVEND row, with its sales columns null. MAX makes
  // the subquery give one value however many rows PARAMGERAL has, and null when it has none.
  c.query("adqFilial")
      .about("the branch with its sales parameters and the general product picture")
      .storage("assFilial")
      .params({"P_CDFILIAL"})
      .columns({{"CDFILIAL", FT::String, 4},
                {"NMFILIAL", FT::String, 60},
                {"CDSEGMER", FT::String, 4},
                {"CDCLIENTE", FT::String, 15},
                {"CDGRPRODPDV", FT::String, 10},
                {"CDLOJA", FT::String, 4},
                {"IDIMPCUPFIS", FT::String, 1},
                {"CDPICTPROD", FT::String, 20}})
      .sql(R"(SELECT F.CDFILIAL, F.NMFILIAL, F.CDSEGMER, PV.CDCLIENTE, PV.CDGRPRODPDV, PV.CDLOJA, PV.IDIMPCUPFIS,
       (SELECT MAX(CDPICTPROD) FROM PARAMGERAL) AS CDPICTPROD
  FROM FILIAL F
  LEFT JOIN PARAVEND PV ON PV.CDFILIAL = F.CDFILIAL
 WHERE F.CDFILIAL = :P_CDFILIAL)");
}

}  // namespace srv::sql
