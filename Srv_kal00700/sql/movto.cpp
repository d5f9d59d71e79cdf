// The fiscal printer movement of one printer in a period (registers R04 to
// R07): its sales, their items (cancelled ones beside the sold ones), its
// non-fiscal documents and the payments of both.
//
// Two semantics. The main one takes a sale by the day of DTENTRVENDA and
// leaves out sales with a manual document (NRSERIEVND). The store's Oracle
// one takes a sale by its cash register turn (the turn opened at DTABERTUR,
// its day in the period), keeps the sales with a manual document, and
// takes brand, model and user number from the reduction Z of that turn; a
// sale without a serial of its own then belongs to the printer of that
// reduction, so the printer filter is on that fallback serial. Its outer
// joins are written as LEFT JOIN, which Oracle reads too.
#include "Srv_kal00700/sql/groups.h"
#include "Srv_kal00700/sql/text_util.h"

namespace srv::sql {

namespace {

using FT = ds::FieldType;

// The day of a date-time column in the period, as a range on the column
// itself so that its index serves it.
std::string inPeriod(std::string_view column) {
  const std::string c(column);
  return c + " >= @DAY(:P_DTREDINI) AND " + c + " < @NEXTDAY(:P_DTREDFIN)";
}

void movementParams(StatementBuilder& b, bool branch) {
  b.param("P_NRSERIEREDZ", ParamType::Text, 30)
      .param("P_DTREDINI", ParamType::DateTime)
      .param("P_DTREDFIN", ParamType::DateTime);
  if (branch) b.params({"P_CDFILIAL", "P_CDCAIXA"});
}

// The turn of a sale (alias $S) and the reduction Z of that turn.
std::string turnAndReduction(std::string_view sale) {
  return ReplaceAll(R"(
  JOIN TURCAIXA TC ON TC.CDFILIAL = $S.CDFILIAL AND TC.CDCAIXA = $S.CDCAIXA AND TC.DTABERCAIX = $S.DTABERTUR
  LEFT JOIN REDUCAOZ RZ ON RZ.DTREDUCAOZ = TC.DTMOVTURCAIX AND RZ.CDFILIAL = TC.CDFILIAL
                       AND RZ.CDCAIXA = TC.CDCAIXA)",
                    "$S", sale);
}

// ---- adqDadosVenda ------------------------------------------------------------

// Item sums per sale, from the sold items ($ITEMS = ITEMVENDA) or the
// cancelled ones; $SALES filters the sales. Each item's value is cut after
// the cents, as its R05 line (which declares truncation) writes it, so the
// subtotal is the sum of the sale's R05 lines.
std::string itemSums(bool cancelled, const std::string& salesFilter) {
  std::string s = R"(SELECT I.CDFILIAL, I.CDCAIXA, I.NRSEQVENDA,
               @NVL(SUM(@TRUNC2(I.QTPRODVEND$C * I.VRUNITVEND$C)), 0) AS VRPARCIAL,
               @NVL(SUM(I.VRDESITVEND$C), 0) AS VRDESCONTOT,
               @NVL(SUM(I.VRACRITVEND$C), 0) AS VRACRESTOTAL
          FROM VENDA VS
          JOIN $T I ON I.CDFILIAL = VS.CDFILIAL AND I.CDCAIXA = VS.CDCAIXA AND I.NRSEQVENDA = VS.NRSEQVENDA
         WHERE VS.CDFILIAL = :P_CDFILIAL AND VS.CDCAIXA = :P_CDCAIXA AND $F
         GROUP BY I.CDFILIAL, I.CDCAIXA, I.NRSEQVENDA)";
  s = ReplaceAll(s, "$C", cancelled ? "C" : "");
  s = ReplaceAll(s, "$T", cancelled ? "ITVENDACAN" : "ITEMVENDA");
  return ReplaceAll(s, "$F", salesFilter);
}

std::string dadosVendaMain() {
  const std::string sales = "VS.NRSERIEVND IS NULL AND " + inPeriod("VS.DTENTRVENDA");
  // The union drops a cancelled set equal to the sold one; the grouping
  // adds the partial sums of the sets that share surcharge and discount.
  return R"(SELECT V.NRSERIEIMPVND AS NRSERIEIMP, '' AS DSMODMARCAECF, SUM(S.VRPARCIAL) AS VRPARCIAL,
       S.VRACRESTOTAL, S.VRDESCONTOT, V.NRCONTCUPOMFISC, V.NRCUPOMFIS, V.DTVENDA, V.NRINSCRCONS, V.NMCONSVEND,
       V.CDFILIAL, V.CDCAIXA, V.NRSEQVENDA, V.IDSITUVENDA
  FROM VENDA V
  JOIN ()" +
         itemSums(false, sales) + "\n        UNION\n        " + itemSums(true, sales + " AND VS.IDSITUVENDA = 'C'") +
         R"() S
    ON S.CDFILIAL = V.CDFILIAL AND S.CDCAIXA = V.CDCAIXA AND S.NRSEQVENDA = V.NRSEQVENDA
 WHERE V.NRSERIEVND IS NULL AND )" +
         inPeriod("V.DTENTRVENDA") + R"( AND V.NRSERIEIMPVND = :P_NRSERIEREDZ
 GROUP BY V.NRSERIEIMPVND, S.VRACRESTOTAL, S.VRDESCONTOT, V.NRCONTCUPOMFISC, V.NRCUPOMFIS, V.DTVENDA,
          V.NRINSCRCONS, V.NMCONSVEND, V.CDFILIAL, V.CDCAIXA, V.NRSEQVENDA, V.IDSITUVENDA, V.DTABERTUR
 ORDER BY V.NRCONTCUPOMFISC, V.DTABERTUR, V.CDFILIAL, V.CDCAIXA, V.NRSEQVENDA)";
}

std::string dadosVendaOracle() {
  return R"(SELECT @NVL(V.NRSERIEIMPVND, RZ.NRSERIEREDZ) AS NRSERIEIMP, RZ.DSMODMARCAECF, RZ.NRUSUARIOMFD,
       S.VRPARCIAL, S.VRACRESTOTAL, S.VRDESCONTOT, V.*
  FROM VENDA V)" +
         turnAndReduction("V") + "\n  LEFT JOIN (" + itemSums(false, inPeriod("VS.DTABERTUR")) + R"() S
    ON S.CDFILIAL = V.CDFILIAL AND S.CDCAIXA = V.CDCAIXA AND S.NRSEQVENDA = V.NRSEQVENDA
 WHERE V.CDFILIAL = :P_CDFILIAL AND V.CDCAIXA = :P_CDCAIXA AND )" +
         inPeriod("TC.DTABERCAIX") + R"(
   AND @NVL(V.NRSERIEIMPVND, RZ.NRSERIEREDZ) = :P_NRSERIEREDZ
 ORDER BY V.NRCONTCUPOMFISC, V.DTABERTUR, V.CDFILIAL, V.CDCAIXA, V.NRSEQVENDA)";
}

// ---- adqDetalhesVenda -----------------------------------------------------------

// One set of items: sold (ITEMVENDA, "N") or cancelled (ITVENDACAN, "S").
// A cancelled coupon keeps its items in ITEMVENDA and copies them to
// ITVENDACAN under the same sequence: each is listed once, cancelled.
const char* const kNotCopiedToCancelled = R"( AND NOT (V.IDSITUVENDA = 'C' AND EXISTS (
               SELECT 1 FROM ITVENDACAN IC
                WHERE IC.CDFILIAL = I.CDFILIAL AND IC.CDCAIXA = I.CDCAIXA AND IC.NRSEQVENDA = I.NRSEQVENDA
                  AND IC.NRSEQITVENDC = I.NRSEQUITVEND)))";

std::string itemSet(bool cancelled, const std::string& filter) {
  std::string s = R"(SELECT V.NRSERIEIMPVND AS NRSERIEIMP, '' AS DSMODMARCAECF, I.$SEQ AS NRSEQUITVEND, I.CDPRODUTO,
               P.NMPRODUTO, I.QTPRODVEND$C AS QTPRODVEND, P.SGUNIDADE, I.VRUNITVEND$C AS VRUNITVEND,
               @NVL(I.VRDESITVEND$C, 0) AS VRDESITVEND, @NVL(I.VRACRITVEND$C, 0) AS VRACRITVEND,
               @NVL(I.QTPRODVEND$C, 0) * @NVL(I.VRUNITVEND$C, 0) - @NVL(I.VRDESITVEND$C, 0)
                 + @NVL(I.VRACRITVEND$C, 0) AS VRLIQUIDO,
               '$X' AS IDCANCELADO, P.IDORIGPRODPR, V.NRCONTCUPOMFISC, V.NRCUPOMFIS,
               I.$ALIQ AS CDORDALIQIMPR, @NVL(I.$VALIQ, 0) AS VRALIQIMPR,
               V.CDFILIAL, V.CDCAIXA, V.NRSEQVENDA, P.CDARVPROD, I.$ORDEM AS NRORDEMCUPOM,
               P.CDBARPRODUTO AS CDPRODIMPFIS, P.CDCEST, P.CDCLASFISC,
               V.NRSERIEIMPVND, V.DTABERTUR, V.DTENTRVENDA
          FROM VENDA V
          JOIN $T I ON I.CDFILIAL = V.CDFILIAL AND I.CDCAIXA = V.CDCAIXA AND I.NRSEQVENDA = V.NRSEQVENDA
          JOIN PRODUTO P ON P.CDPRODUTO = I.CDPRODUTO
         WHERE V.CDFILIAL = :P_CDFILIAL AND V.CDCAIXA = :P_CDCAIXA AND $F)";
  s = ReplaceAll(s, "$SEQ", cancelled ? "NRSEQITVENDC" : "NRSEQUITVEND");
  s = ReplaceAll(s, "$VALIQ", cancelled ? "VRALIQIMPRIC" : "VRALIQIMPR");
  s = ReplaceAll(s, "$ALIQ", cancelled ? "CDORDALIQIMPRIC" : "CDORDALIQIMPR");
  s = ReplaceAll(s, "$ORDEM", cancelled ? "NRORDITCUPFISCA" : "NRORDITCUPFIS");
  s = ReplaceAll(s, "$C", cancelled ? "C" : "");
  s = ReplaceAll(s, "$X", cancelled ? "S" : "N");
  s = ReplaceAll(s, "$T", cancelled ? "ITVENDACAN" : "ITEMVENDA");
  return ReplaceAll(s, "$F", cancelled ? filter : filter + kNotCopiedToCancelled);
}

// The columns after NRSERIEIMP and DSMODMARCAECF, as the callers read them.
const char* const kItemColumns =
    R"(X.NRSEQUITVEND, X.CDPRODUTO, X.NMPRODUTO, X.QTPRODVEND, X.SGUNIDADE, X.VRUNITVEND,
       X.VRDESITVEND, X.VRACRITVEND, X.VRLIQUIDO, X.IDCANCELADO, X.IDORIGPRODPR, X.NRCONTCUPOMFISC, X.NRCUPOMFIS,
       X.CDORDALIQIMPR, X.VRALIQIMPR, X.CDFILIAL, X.CDCAIXA, X.NRSEQVENDA, X.CDARVPROD, X.NRORDEMCUPOM,
       X.CDPRODIMPFIS, X.CDCEST, X.CDCLASFISC)";

// Items of one instant, coupon and place: the sold one before its
// cancellation, then by sale and item, so the order is the same on every engine.
const std::string kItemTieBreak = "X.IDCANCELADO, X.CDFILIAL, X.CDCAIXA, X.NRSEQVENDA, X.NRSEQUITVEND";

std::string detalhesVendaMain() {
  const std::string filter =
      "V.NRSERIEIMPVND = :P_NRSERIEREDZ AND V.NRSERIEVND IS NULL AND " + inPeriod("V.DTENTRVENDA");
  return std::string("SELECT X.NRSERIEIMP, X.DSMODMARCAECF, ") + kItemColumns + "\n  FROM (" + itemSet(false, filter) +
         "\n        UNION ALL\n        " + itemSet(true, filter) +
         ") X\n ORDER BY X.DTABERTUR, X.NRCONTCUPOMFISC, X.NRORDEMCUPOM, " + kItemTieBreak;
}

std::string detalhesVendaOracle() {
  const std::string filter = inPeriod("V.DTABERTUR");
  return std::string(
             "SELECT @NVL(X.NRSERIEIMPVND, RZ.NRSERIEREDZ) AS NRSERIEIMP, RZ.DSMODMARCAECF, RZ.NRUSUARIOMFD,\n"
             "       ") +
         kItemColumns + "\n  FROM (" + itemSet(false, filter) + "\n        UNION ALL\n        " +
         itemSet(true, filter) + ") X" + turnAndReduction("X") + "\n WHERE " + inPeriod("TC.DTABERCAIX") +
         "\n   AND @NVL(X.NRSERIEIMPVND, RZ.NRSERIEREDZ) = :P_NRSERIEREDZ"
         "\n ORDER BY X.DTABERTUR, X.NRCONTCUPOMFISC, X.NRORDEMCUPOM, " +
         kItemTieBreak;
}

// ---- adqDocsEmitidos --------------------------------------------------------------

std::string docsEmitidos(bool ordered) {
  std::string s = R"(SELECT DISTINCT R.NRSERIEREDZ, R.DSMODMARCAECF, R.NRUSUARIOMFD, D.NRSEQECFDOCNF, D.NRSERIEEFCDOCNF,
       @NVL(D.NRCOODOCNFIS, '0') AS NRCOODOCNFIS, @NVL(D.NRGNFDOCNFIS, '0') AS NRGNFDOCNFIS,
       @NVL(D.NRGRGDOCNFIS, '0') AS NRGRGDOCNFIS, @NVL(D.NRCDCDOCNFIS, '0') AS NRCDCDOCNFIS,
       D.IDTPDENOMDOCNF, D.DTHRFINEMISEFC, D.DTMOVIDOCNFIS
  FROM DOCNFISCECF D
  LEFT JOIN REDUCAOZ R ON R.NRSERIEREDZ = D.NRSERIEEFCDOCNF AND R.DTREDUCAOZ = D.DTMOVIDOCNFIS
 WHERE D.NRSERIEEFCDOCNF = :P_NRSERIEREDZ AND )" +
                  inPeriod("D.DTMOVIDOCNFIS");
  if (ordered) s += "\n ORDER BY NRCOODOCNFIS, NRSERIEEFCDOCNF, NRSEQECFDOCNF";
  return s;
}

// ---- adqMeiosPagamentos -------------------------------------------------------------

// The payments of one coupon in one order on every engine: by sale or
// document, kind, means and value.
const std::string kPaymentTieBreak =
    "CDFILIAL, CDCAIXA, NRSEQVENDA, NRSEQECFDOCNF, IDTIPOMOVIVE, NMTIPORECE, VRMOVIVEND";

std::string meiosPagamentosMain() {
  return R"(SELECT M.CDFILIAL AS CDFILIAL, M.CDCAIXA AS CDCAIXA, M.NRSEQVENDA AS NRSEQVENDA,
       V.NRSERIEIMPVND AS NRSERIEREDZ, '' AS DSMODMARCAECF,
       T.NMTIPORECE AS NMTIPORECE, @NVL(V.NRCONTCUPOMFISC, '0') AS NRCONTCUPOMFISC, @NVL(V.NRCUPOMFIS, '0') AS NRCUPOMFIS,
       M.VRMOVIVEND AS VRMOVIVEND, M.IDTIPOMOVIVE AS IDTIPOMOVIVE, '0' AS NRGNFDOCNFIS, '0' AS NRSERIEEFCDOCNF, '0' AS NRSEQECFDOCNF
  FROM MOVCAIXA M
  JOIN TIPORECE T ON T.CDTIPORECE = M.CDTIPORECE
  JOIN VENDA V ON V.CDFILIAL = M.CDFILIAL AND V.CDCAIXA = M.CDCAIXA AND V.NRSEQVENDA = M.NRSEQVENDA
              AND V.DTABERTUR = M.DTABERCAIX
 WHERE M.CDFILIAL = :P_CDFILIAL AND M.CDCAIXA = :P_CDCAIXA AND M.IDTIPOMOVIVE IN ('E', 'C')
   AND M.NRSEQVENDA IS NOT NULL AND V.NRSERIEVND IS NULL AND )" +
         inPeriod("V.DTENTRVENDA") + R"(
   AND V.NRSERIEIMPVND = :P_NRSERIEREDZ
UNION ALL
SELECT M.CDFILIAL, M.CDCAIXA, ' ' AS NRSEQVENDA, D.NRSERIEEFCDOCNF AS NRSERIEREDZ, '' AS DSMODMARCAECF,
       T.NMTIPORECE, '0' AS NRCONTCUPOMFISC, @NVL(D.NRCOODOCNFIS, '0') AS NRCUPOMFIS, M.VRMOVIVEND,
       M.IDTIPOMOVIVE, @NVL(D.NRGNFDOCNFIS, '0') AS NRGNFDOCNFIS, D.NRSERIEEFCDOCNF, D.NRSEQECFDOCNF
  FROM MOVCAIXA M
  JOIN TIPORECE T ON T.CDTIPORECE = M.CDTIPORECE
  JOIN DOCNFISCECF D ON D.NRSERIEEFCDOCNF = M.NRSERCAIXADOCNF AND D.NRSEQECFDOCNF = M.NRSEQCAIXADOCNF
 WHERE M.CDFILIAL = :P_CDFILIAL AND M.CDCAIXA = :P_CDCAIXA AND M.IDTIPOMOVIVE = 'E' AND M.VRMOVIVEND > 0
   AND )" +
         inPeriod("D.DTMOVIDOCNFIS") + " AND " + inPeriod("M.DTMOVIMCAIXA") + R"(
   AND D.NRSERIEEFCDOCNF = :P_NRSERIEREDZ
 GROUP BY M.CDFILIAL, M.CDCAIXA, D.NRSERIEEFCDOCNF, T.NMTIPORECE, D.NRCOODOCNFIS, M.VRMOVIVEND, M.IDTIPOMOVIVE,
          D.NRGNFDOCNFIS, D.NRSEQECFDOCNF
 ORDER BY NRCUPOMFIS, )" +
         kPaymentTieBreak;
}

// The store's Oracle text: sale payments through the turn (change "S"
// too), payments of documents of kinds "A" and "U", and per document the
// withdrawals "G" summed under the name "SANGRIA"; each row also carries
// the reduction's NRECFREDZ, DTREDUCAOZ and NRUSUARIOMFD.
std::string meiosPagamentosOracle() {
  const char* const docReduction = R"(
  LEFT JOIN REDUCAOZ RZ ON RZ.NRSERIEREDZ = D.NRSERIEEFCDOCNF AND RZ.DTREDUCAOZ = D.DTMOVIDOCNFIS)";
  const std::string docFilter = R"(
 WHERE M.CDFILIAL = :P_CDFILIAL AND M.CDCAIXA = :P_CDCAIXA AND $K
   AND )" + inPeriod("D.DTMOVIDOCNFIS") +
                                " AND " + inPeriod("M.DTMOVIMCAIXA") +
                                R"(
   AND D.NRSERIEEFCDOCNF = :P_NRSERIEREDZ)";
  const char* const docGroup = R"(
 GROUP BY M.CDFILIAL, M.CDCAIXA, D.NRSERIEEFCDOCNF, RZ.DSMODMARCAECF, $N D.NRCOODOCNFIS, $V M.IDTIPOMOVIVE,
          D.NRGNFDOCNFIS, D.NRSEQECFDOCNF, RZ.NRECFREDZ, RZ.DTREDUCAOZ, RZ.NRUSUARIOMFD)";
  const char* const docJoin = R"(
  JOIN DOCNFISCECF D ON D.NRSERIEEFCDOCNF = M.NRSERCAIXADOCNF AND D.NRSEQECFDOCNF = M.NRSEQCAIXADOCNF)";

  std::string sales = R"(SELECT DISTINCT M.CDFILIAL AS CDFILIAL, M.CDCAIXA AS CDCAIXA, M.NRSEQVENDA AS NRSEQVENDA,
       @NVL(V.NRSERIEIMPVND, RZ.NRSERIEREDZ) AS NRSERIEREDZ,
       RZ.DSMODMARCAECF, T.NMTIPORECE AS NMTIPORECE, @NVL(V.NRCONTCUPOMFISC, '0') AS NRCONTCUPOMFISC,
       @NVL(V.NRCUPOMFIS, '0') AS NRCUPOMFIS, M.VRMOVIVEND AS VRMOVIVEND, M.IDTIPOMOVIVE AS IDTIPOMOVIVE,
       @NVL(D.NRGNFDOCNFIS, '0') AS NRGNFDOCNFIS, @NVL(D.NRSERIEEFCDOCNF, '0') AS NRSERIEEFCDOCNF,
       @NVL(D.NRSEQECFDOCNF, '0') AS NRSEQECFDOCNF, RZ.NRECFREDZ, RZ.DTREDUCAOZ, RZ.NRUSUARIOMFD
  FROM MOVCAIXA M
  JOIN TIPORECE T ON T.CDTIPORECE = M.CDTIPORECE
  JOIN VENDA V ON V.CDFILIAL = M.CDFILIAL AND V.CDCAIXA = M.CDCAIXA AND V.NRSEQVENDA = M.NRSEQVENDA)" +
                      turnAndReduction("V") + R"(
  LEFT JOIN DOCNFISCECF D ON D.NRSERIEEFCDOCNF = M.NRSERCAIXADOCNF AND D.NRSEQECFDOCNF = M.NRSEQCAIXADOCNF
 WHERE M.CDFILIAL = :P_CDFILIAL AND M.CDCAIXA = :P_CDCAIXA AND M.IDTIPOMOVIVE IN ('E', 'C', 'S')
   AND M.NRSEQVENDA IS NOT NULL AND )" +
                      inPeriod("TC.DTABERCAIX") +
                      R"(
   AND @NVL(V.NRSERIEIMPVND, RZ.NRSERIEREDZ) = :P_NRSERIEREDZ)";

  std::string docs =
      R"(SELECT M.CDFILIAL, M.CDCAIXA, ' ' AS NRSEQVENDA, D.NRSERIEEFCDOCNF AS NRSERIEREDZ, RZ.DSMODMARCAECF,
       T.NMTIPORECE, '0' AS NRCONTCUPOMFISC, @NVL(D.NRCOODOCNFIS, '0') AS NRCUPOMFIS, M.VRMOVIVEND,
       M.IDTIPOMOVIVE, @NVL(D.NRGNFDOCNFIS, '0') AS NRGNFDOCNFIS, D.NRSERIEEFCDOCNF, D.NRSEQECFDOCNF,
       RZ.NRECFREDZ, RZ.DTREDUCAOZ, RZ.NRUSUARIOMFD
  FROM MOVCAIXA M
  JOIN TIPORECE T ON T.CDTIPORECE = M.CDTIPORECE)" +
      std::string(docJoin) + docReduction +
      ReplaceAll(docFilter, "$K", "M.IDTIPOMOVIVE IN ('A', 'U') AND M.VRMOVIVEND > 0") +
      ReplaceAll(ReplaceAll(docGroup, "$N", "T.NMTIPORECE,"), "$V", "M.VRMOVIVEND,");

  std::string withdrawals =
      R"(SELECT M.CDFILIAL, M.CDCAIXA, ' ' AS NRSEQVENDA, D.NRSERIEEFCDOCNF AS NRSERIEREDZ, RZ.DSMODMARCAECF,
       'SANGRIA' AS NMTIPORECE, '0' AS NRCONTCUPOMFISC, @NVL(D.NRCOODOCNFIS, '0') AS NRCUPOMFIS,
       SUM(M.VRMOVIVEND) AS VRMOVIVEND, M.IDTIPOMOVIVE, @NVL(D.NRGNFDOCNFIS, '0') AS NRGNFDOCNFIS,
       D.NRSERIEEFCDOCNF, D.NRSEQECFDOCNF, RZ.NRECFREDZ, RZ.DTREDUCAOZ, RZ.NRUSUARIOMFD
  FROM MOVCAIXA M)" +
      std::string(docJoin) + docReduction + ReplaceAll(docFilter, "$K", "M.IDTIPOMOVIVE = 'G'") +
      ReplaceAll(ReplaceAll(docGroup, "$N", ""), "$V", "");

  return sales + "\nUNION ALL\n" + docs + "\nUNION ALL\n" + withdrawals + "\n ORDER BY NRCUPOMFIS, " + kPaymentTieBreak;
}

}  // namespace

void registerMovimento(Catalogue& c) {
  {
    auto b = c.query("adqDadosVenda");
    b.about("the sales of a printer in a period with their item sums (register R04)");
    b.storage("assDadosVenda");
    movementParams(b, true);
    b.columns({{"NRSERIEIMP", FT::String, 30},
               {"DSMODMARCAECF", FT::String, 60},
               {"VRPARCIAL", FT::Float},
               {"VRACRESTOTAL", FT::Float},
               {"VRDESCONTOT", FT::Float},
               {"NRCONTCUPOMFISC", FT::String, 10},
               {"NRCUPOMFIS", FT::String, 10},
               {"DTVENDA", FT::DateTime},
               {"NRINSCRCONS", FT::String, 20},
               {"NMCONSVEND", FT::String, 60},
               {"CDFILIAL", FT::String, 4},
               {"CDCAIXA", FT::String, 3},
               {"NRSEQVENDA", FT::String, 10},
               {"IDSITUVENDA", FT::String, 1}})
        .sql(dadosVendaMain())
        .oracle(dadosVendaOracle());
  }

  {
    auto b = c.query("adqDetalhesVenda");
    b.about("the items of the sales of a printer in a period, cancelled items beside sold ones (register R05)");
    b.storage("assDetalhesVenda");
    movementParams(b, true);
    b.columns({{"NRSERIEIMP", FT::String, 30},   {"DSMODMARCAECF", FT::String, 60},
               {"NRSEQUITVEND", FT::String, 4},  {"CDPRODUTO", FT::String, 20},
               {"NMPRODUTO", FT::String, 50},    {"QTPRODVEND", FT::Float},
               {"SGUNIDADE", FT::String, 10},    {"VRUNITVEND", FT::Float},
               {"VRDESITVEND", FT::Float},       {"VRACRITVEND", FT::Float},
               {"VRLIQUIDO", FT::Float},         {"IDCANCELADO", FT::String, 1},
               {"IDORIGPRODPR", FT::String, 1},  {"NRCONTCUPOMFISC", FT::String, 10},
               {"NRCUPOMFIS", FT::String, 10},   {"CDORDALIQIMPR", FT::String, 2},
               {"VRALIQIMPR", FT::Float},        {"CDFILIAL", FT::String, 4},
               {"CDCAIXA", FT::String, 3},       {"NRSEQVENDA", FT::String, 10},
               {"CDARVPROD", FT::String, 20},    {"NRORDEMCUPOM", FT::String, 5},
               {"CDPRODIMPFIS", FT::String, 50}, {"CDCEST", FT::String, 9},
               {"CDCLASFISC", FT::String, 10}})
        .sql(detalhesVendaMain())
        .oracle(detalhesVendaOracle());
  }

  {
    auto b = c.query("adqDocsEmitidos");
    b.about("the non-fiscal documents of a printer in a period (register R06)");
    b.storage("assDocsEmitidos");
    movementParams(b, false);
    b.columns({{"NRSERIEREDZ", FT::String, 30},
               {"DSMODMARCAECF", FT::String, 60},
               {"NRUSUARIOMFD", FT::String, 10},
               {"NRSEQECFDOCNF", FT::String, 10},
               {"NRSERIEEFCDOCNF", FT::String, 30},
               {"NRCOODOCNFIS", FT::String, 10},
               {"NRGNFDOCNFIS", FT::String, 10},
               {"NRGRGDOCNFIS", FT::String, 10},
               {"NRCDCDOCNFIS", FT::String, 10},
               {"IDTPDENOMDOCNF", FT::String, 2},
               {"DTHRFINEMISEFC", FT::DateTime},
               {"DTMOVIDOCNFIS", FT::DateTime}})
        .sql(docsEmitidos(true))
        .oracle(docsEmitidos(false));
  }

  {
    auto b = c.query("adqMeiosPagamentos");
    b.about("the payments of the sales and documents of a printer in a period (register R07)");
    b.storage("assMeiosPagamentos");
    movementParams(b, true);
    b.columns({{"CDFILIAL", FT::String, 4},
               {"CDCAIXA", FT::String, 3},
               {"NRSEQVENDA", FT::String, 10},
               {"NRSERIEREDZ", FT::String, 30},
               {"DSMODMARCAECF", FT::String, 60},
               {"NMTIPORECE", FT::String, 40},
               {"NRCONTCUPOMFISC", FT::String, 10},
               {"NRCUPOMFIS", FT::String, 10},
               {"VRMOVIVEND", FT::Float},
               {"IDTIPOMOVIVE", FT::String, 1},
               {"NRGNFDOCNFIS", FT::String, 10},
               {"NRSERIEEFCDOCNF", FT::String, 30},
               {"NRSEQECFDOCNF", FT::String, 10}})
        .sql(meiosPagamentosMain())
        .oracle(meiosPagamentosOracle());
  }
}

}  // namespace srv::sql
