// The restaurant: tables, customer accounts and their orders (registers S2
// and S3), the last printer document of an order, the closed and cancelled
// table sales, the open orders report and the transferred items.
//
// The origins "MES_TVL" (table) and "CMD_TVL" (order pad) mark the
// restaurant's orders. An order's items are its own: they are joined on
// branch, restaurant sale and order, so a table with two orders lists each
// item once, under its order.
#include "Srv_kal00700/sql/groups.h"

namespace srv::sql {

namespace {

using FT = ds::FieldType;

// The day of the column in the period, as a range on the column itself.
std::string textPeriod(std::string_view column) {
  const std::string c(column);
  return c + " >= @TODATE(:P_DATA) AND " + c + " < @NEXTDAY(@TODATE(:P_DATAFIM))";
}

const char* const kRestaurantOrigin = "IN ('MES_TVL', 'CMD_TVL')";

// The columns of the closed and the cancelled table sales.
const std::vector<Column> kClosedColumns = {
    {"NRMESA", FT::String, 4},        {"DATA_ABER", FT::String, 8},   {"HORA_ABERTURA", FT::String, 8},
    {"SITUACAO_MESA", FT::String, 1}, {"TOTAL", FT::Float},           {"COO_FISCAL", FT::String, 10},
    {"ECF_CUPOM", FT::String, 30},    {"NRVENDAREST", FT::String, 10}};

}  // namespace

void registerMesas(Catalogue& c) {
  // An item whose state is "6" (cancelled in the kitchen) is worth nothing.
  c.query("adqS2OPEN")
      .about("register S2: tables and accounts opened in the period, one row per order, with its total")
      .params({"P_CDFILIAL", "P_DATA", "P_DATAFIM"})
      .columns({{"NRMESA", FT::String, 4},
                {"DSCOMANDA", FT::String, 50},
                {"DATA_ABER", FT::String, 8},
                {"HORA_ABERTURA", FT::String, 8},
                {"SITUACAO_MESA", FT::String, 1},
                {"NRVENDAREST", FT::String, 10},
                {"TOTIT", FT::Float}})
      .sql(std::string(R"(SELECT V.NRMESA, C.DSCOMANDA, @YYYYMMDD(V.DTHRABERMESA) AS DATA_ABER,
       @HHMMSS(V.DTHRABERMESA) AS HORA_ABERTURA, V.IDSTMESAAUX AS SITUACAO_MESA, V.NRVENDAREST,
       SUM(I.QTPRODCOMVEN * CASE WHEN I.IDSTPRCOMVEN = '6' THEN 0 ELSE I.VRPRECCOMVEN END) AS TOTIT
  FROM VENDAREST V
  JOIN MESA M ON M.CDFILIAL = V.CDFILIAL AND M.NRMESA = V.NRMESA
  JOIN COMANDAVEN C ON C.CDFILIAL = V.CDFILIAL AND C.NRVENDAREST = V.NRVENDAREST AND C.IDORGCMDVENDA )") +
           kRestaurantOrigin + R"(
  JOIN ITCOMANDAVEN I ON I.CDFILIAL = C.CDFILIAL AND I.NRVENDAREST = C.NRVENDAREST AND I.NRCOMANDA = C.NRCOMANDA
 WHERE V.CDFILIAL = :P_CDFILIAL AND )" +
           textPeriod("V.DTHRABERMESA") + R"(
 GROUP BY V.NRMESA, C.DSCOMANDA, V.IDSTMESAAUX, V.DTHRABERMESA, V.NRVENDAREST
 ORDER BY V.DTHRABERMESA, V.NRVENDAREST, C.DSCOMANDA)");

  c.query("adqS3")
      .about("register S3: the items of the tables and accounts opened in the period, under their order")
      .params({"P_CDFILIAL", "P_DATA", "P_DATAFIM"})
      .columns({{"NRMESA", FT::String, 4},
                {"DSCOMANDA", FT::String, 50},
                {"DATA_ABER", FT::String, 8},
                {"HORA_ABERTURA", FT::String, 8},
                {"CDPRODUTO", FT::String, 20},
                {"CDBARPRODUTO", FT::String, 50},
                {"DESCRICAO", FT::String, 50},
                {"QUANTIDADE", FT::Float},
                {"UNIDADE", FT::String, 10},
                {"VALOR_UNITARIO", FT::Float},
                {"NRPRODCOMVEN", FT::String, 6}})
      .sql(std::string(R"(SELECT V.NRMESA, C.DSCOMANDA, @YYYYMMDD(V.DTHRABERMESA) AS DATA_ABER,
       @HHMMSS(V.DTHRABERMESA) AS HORA_ABERTURA, I.CDPRODUTO, P.CDBARPRODUTO, P.NMPRODUTO AS DESCRICAO,
       I.QTPRODCOMVEN AS QUANTIDADE, P.SGUNIDADE AS UNIDADE, I.VRPRECCOMVEN AS VALOR_UNITARIO, I.NRPRODCOMVEN
  FROM VENDAREST V
  JOIN COMANDAVEN C ON C.CDFILIAL = V.CDFILIAL AND C.NRVENDAREST = V.NRVENDAREST AND C.IDORGCMDVENDA )") +
           kRestaurantOrigin + R"(
  JOIN ITCOMANDAVEN I ON I.CDFILIAL = C.CDFILIAL AND I.NRVENDAREST = C.NRVENDAREST AND I.NRCOMANDA = C.NRCOMANDA
  JOIN PRODUTO P ON P.CDPRODUTO = I.CDPRODUTO
 WHERE V.CDFILIAL = :P_CDFILIAL AND )" +
           textPeriod("V.DTHRABERMESA") + R"(
 GROUP BY V.DTHRABERMESA, V.NRMESA, C.DSCOMANDA, I.CDPRODUTO, P.CDBARPRODUTO, P.NMPRODUTO, I.QTPRODCOMVEN,
          P.SGUNIDADE, I.VRPRECCOMVEN, I.NRPRODCOMVEN
 ORDER BY V.DTHRABERMESA, C.DSCOMANDA, I.NRPRODCOMVEN, V.NRMESA, I.CDPRODUTO, I.QTPRODCOMVEN, I.VRPRECCOMVEN)");

  c.query("adqCOO")
      .about("the last document each fiscal printer issued for a restaurant sale")
      .params({"P_NRVENDAREST"})
      .columns({{"ECF_PARCIAL", FT::String, 30}, {"COO_PARCIAL", FT::String, 10}})
      .sql(R"(SELECT D.NRSERIEEFCDOCNF AS ECF_PARCIAL, MAX(D.NRCOODOCNFIS) AS COO_PARCIAL
  FROM DOCNFISCECF D
 WHERE D.NRVENDAREST = :P_NRVENDAREST
 GROUP BY D.NRSERIEEFCDOCNF
 ORDER BY D.NRSERIEEFCDOCNF)");

  // An item without discount or surcharge counts its quantity times its
  // unit price (a missing value is 0, it does not drop the item).
  c.query("adqS2CLOSE")
      .about("table and account sales of the cash register in the period, one row per sale with its total")
      .params({"P_CDFILIAL", "P_CDCAIXA", "P_DATA", "P_DATAFIM"})
      .columns(kClosedColumns)
      .sql(std::string(
               R"(SELECT V.NRMESA, @YYYYMMDD(V.DTABERVENDA) AS DATA_ABER, @HHMMSS(V.DTABERVENDA) AS HORA_ABERTURA,
       M.IDSTMESA AS SITUACAO_MESA,
       SUM(@NVL(I.QTPRODVEND, 0) * @NVL(I.VRUNITVEND, 0) + @NVL(I.VRACRITVEND, 0) - @NVL(I.VRDESITVEND, 0)) AS TOTAL,
       V.NRCUPOMFIS AS COO_FISCAL, V.NRSERIEIMPVND AS ECF_CUPOM, V.NRVENDAREST
  FROM VENDA V
  JOIN MESA M ON M.CDFILIAL = V.CDFILIAL AND M.NRMESA = V.NRMESA
  JOIN ITEMVENDA I ON I.CDFILIAL = V.CDFILIAL AND I.CDCAIXA = V.CDCAIXA AND I.NRSEQVENDA = V.NRSEQVENDA
 WHERE V.CDFILIAL = :P_CDFILIAL AND V.CDCAIXA = :P_CDCAIXA AND V.IDORIGEMVENDA )") +
           kRestaurantOrigin + R"(
   AND )" + textPeriod("V.DTVENDA") +
           R"(
 GROUP BY V.NRSEQVENDA, V.NRMESA, V.DTABERVENDA, M.IDSTMESA, V.NRCUPOMFIS, V.NRSERIEIMPVND, V.NRVENDAREST
 ORDER BY V.NRMESA, V.NRVENDAREST, M.IDSTMESA, V.DTABERVENDA, V.NRSERIEIMPVND, V.NRCUPOMFIS)");

  c.query("adqS2CLOSE2")
      .about("closed table records of the period with the last document of each fiscal printer")
      .params({"P_CDFILIAL", "P_DATA", "P_DATAFIM"})
      .columns({{"DATA_ABER", FT::String, 8},
                {"HORA_ABERTURA", FT::String, 8},
                {"IDSITUACAO", FT::String, 1},
                {"VRTOTAL", FT::Float},
                {"COO_PARCIAL", FT::String, 10},
                {"ECF_PARCIAL", FT::String, 30}})
      .sql(R"(SELECT @YYYYMMDD(R.DTHRABERTURA) AS DATA_ABER, @HHMMSS(R.DTHRABERTURA) AS HORA_ABERTURA, R.IDSITUACAO,
       R.VRTOTAL, MAX(D.NRCOODOCNFIS) AS COO_PARCIAL, D.NRSERIEEFCDOCNF AS ECF_PARCIAL
  FROM REGISTROMESA R
  LEFT JOIN DOCNFISCECF D ON D.NRVENDAREST = R.NRVENDAREST
 WHERE R.CDFILIAL = :P_CDFILIAL AND R.IDSITUACAO = 'F' AND )" +
           textPeriod("R.DTHRABERTURA") + R"(
 GROUP BY R.NRVENDAREST, R.DTHRABERTURA, R.IDSITUACAO, R.VRTOTAL, D.NRSERIEEFCDOCNF
 ORDER BY R.DTHRABERTURA, R.NRVENDAREST, D.NRSERIEEFCDOCNF)");

  c.query("adqS2CAN")
      .about("cancelled table and account sales of the cash register in the period, total 0")
      .params({"P_CDFILIAL", "P_CDCAIXA", "P_DATA", "P_DATAFIM"})
      .columns(kClosedColumns)
      .sql(std::string(
               R"(SELECT V.NRMESA, @YYYYMMDD(V.DTABERVENDA) AS DATA_ABER, @HHMMSS(V.DTABERVENDA) AS HORA_ABERTURA,
       M.IDSTMESA AS SITUACAO_MESA, 0 AS TOTAL, V.NRCUPOMFIS AS COO_FISCAL, V.NRSERIEIMPVND AS ECF_CUPOM,
       V.NRVENDAREST
  FROM VENDA V
  JOIN MESA M ON M.CDFILIAL = V.CDFILIAL AND M.NRMESA = V.NRMESA
 WHERE V.CDFILIAL = :P_CDFILIAL AND V.CDCAIXA = :P_CDCAIXA AND V.IDSITUVENDA = 'C' AND V.IDORIGEMVENDA )") +
           kRestaurantOrigin + R"(
   AND )" + textPeriod("V.DTVENDA") +
           R"(
 ORDER BY V.NRMESA, V.NRVENDAREST, M.IDSTMESA, V.DTABERVENDA, V.NRSERIEIMPVND, V.NRCUPOMFIS)");

  // Delivery orders ("DLV" descriptions) are left out; paid ("P") and
  // cancelled ("5") orders are no longer open.
  c.query("adqMesasAbertas")
      .about("open orders of every branch: tables, accounts, with their opening time")
      .columns({{"NRVENDAREST", FT::String, 10},
                {"NRCOMANDA", FT::String, 10},
                {"DSCOMANDA", FT::String, 50},
                {"DTHRABERMESA", FT::DateTime},
                {"NRMESA", FT::String, 4}})
      .sql(R"(SELECT DISTINCT C.NRVENDAREST, C.NRCOMANDA, C.DSCOMANDA, V.DTHRABERMESA, V.NRMESA
  FROM COMANDAVEN C
  JOIN VENDAREST V ON V.CDFILIAL = C.CDFILIAL AND V.NRVENDAREST = C.NRVENDAREST
 WHERE C.IDSTCOMANDA NOT IN ('P', '5') AND @SUBSTR(C.DSCOMANDA, 1, 3) <> 'DLV'
 ORDER BY C.DSCOMANDA, V.DTHRABERMESA)");

  // Every column of the item; the report reads these. No order: the report
  // heads each run of rows of one origin and destination.
  c.query("adqProdTransf")
      .about("order items moved from another table or account, with the table they are on and the product name")
      .columns({{"NRMESA", FT::String, 4},
                {"NRMESADSCOMORIT", FT::String, 50},
                {"CDPRODUTO", FT::String, 20},
                {"NMPRODUTO", FT::String, 50},
                {"QTPRODCOMVEN", FT::Float},
                {"VRPRECCOMVEN", FT::Float}})
      .sql(R"(SELECT V.NRMESA, I.*, P.NMPRODUTO
  FROM VENDAREST V
  JOIN COMANDAVEN C ON C.CDFILIAL = V.CDFILIAL AND C.NRVENDAREST = V.NRVENDAREST
  JOIN ITCOMANDAVEN I ON I.CDFILIAL = C.CDFILIAL AND I.NRVENDAREST = C.NRVENDAREST AND I.NRCOMANDA = C.NRCOMANDA
  JOIN PRODUTO P ON P.CDPRODUTO = I.CDPRODUTO
 WHERE I.NRMESADSCOMORIT IS NOT NULL)");

  // adqCOO for every table and account of S2 in one statement: the same
  // documents (taken by restaurant sale alone, whatever their branch) for
  // the restaurant sales of the branch opened in the period, each sale's
  // printers in adqCOO's order.
  c.query("adqCOOPeriodo")
      .about("the last document each fiscal printer issued for each restaurant sale opened in the period")
      .params({"P_CDFILIAL", "P_DATA", "P_DATAFIM"})
      .columns({{"NRVENDAREST", FT::String, 10}, {"ECF_PARCIAL", FT::String, 30}, {"COO_PARCIAL", FT::String, 10}})
      .sql(R"(SELECT D.NRVENDAREST, D.NRSERIEEFCDOCNF AS ECF_PARCIAL, MAX(D.NRCOODOCNFIS) AS COO_PARCIAL
  FROM DOCNFISCECF D
 WHERE D.NRVENDAREST IN (SELECT V.NRVENDAREST FROM VENDAREST V
                          WHERE V.CDFILIAL = :P_CDFILIAL AND )" +
           textPeriod("V.DTHRABERMESA") + R"()
 GROUP BY D.NRVENDAREST, D.NRSERIEEFCDOCNF
 ORDER BY D.NRVENDAREST, D.NRSERIEEFCDOCNF)");
}

}  // namespace srv::sql
