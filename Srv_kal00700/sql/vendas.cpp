// Daily totals by means of payment (register A2), NF-e totals per day, the
// NFC-e documents and their items (registers J1 and J2) and the receipts by
// payment type of the filter panel.
//
// A period given as two texts "dd/mm/yyyy" takes the rows whose calendar
// day lies between the two dates; a period given as two date-times is
// compared by calendar day as well, so an end date at midnight still takes
// the whole of its day.
#include "Srv_kal00700/sql/groups.h"

namespace srv::sql {

namespace {

using FT = ds::FieldType;

// The day of the column in the period, as a range on the column itself
// (an index on the column serves it).
std::string textPeriod(std::string_view column, std::string_view from, std::string_view to) {
  const std::string c(column);
  return c + " >= @TODATE(:" + std::string(from) + ") AND " + c + " < @NEXTDAY(@TODATE(:" + std::string(to) + "))";
}

// One set of adqA2: the entries of the cash register in the period, grouped
// by payment type and day; the join and the filter tell the sales apart.
std::string a2Set(const char* tipo, const char* saleJoin, const char* saleFilter) {
  return std::string(R"(SELECT T.IDTIPORECE, T.NMTIPORECE, SUM(M.VRMOVIVEND) AS TOTAL,
       @YYYYMMDD(M.DTMOVIMCAIXA) AS DATA_MOVIMENTO, ')") +
         tipo + R"(' AS TIPO
  FROM MOVCAIXA M
  JOIN TIPORECE T ON T.CDTIPORECE = M.CDTIPORECE)" +
         saleJoin + R"(
 WHERE M.CDFILIAL = :P_CDFILIAL AND M.CDCAIXA = :P_CDCAIXA AND M.IDTIPOMOVIVE = 'E')" +
         saleFilter + R"(
   AND )" +
         textPeriod("M.DTMOVIMCAIXA", "P_DATA", "P_DATAFIM") +
         R"(
 GROUP BY M.CDTIPORECE, T.IDTIPORECE, T.NMTIPORECE, M.DTMOVIMCAIXA)";
}

// The sale of a movement, with or without a manual document series.
const char* const kCouponSale = R"(
  JOIN VENDA V ON V.CDFILIAL = M.CDFILIAL AND V.CDCAIXA = M.CDCAIXA AND V.NRSEQVENDA = M.NRSEQVENDA
              AND V.NRSERIEVND IS NULL)";
const char* const kManualSale = R"(
  JOIN VENDA V ON V.CDFILIAL = M.CDFILIAL AND V.CDCAIXA = M.CDCAIXA AND V.NRSEQVENDA = M.NRSEQVENDA
              AND V.NRSERIEVND IS NOT NULL)";

std::string a2(bool nfce) {
  std::string s = a2Set("1", kCouponSale, "");
  if (!nfce)
    s += "\nUNION ALL\n" + a2Set("2", "", " AND M.NRSEQVENDA IS NULL") + "\nUNION ALL\n" + a2Set("3", kManualSale, "");
  // Every column: rows of one day, kind and type keep one order on every engine.
  return s + "\n ORDER BY DATA_MOVIMENTO, TIPO, IDTIPORECE, NMTIPORECE, TOTAL";
}

const std::vector<Column> kA2Columns = {{"IDTIPORECE", FT::String, 1},
                                        {"NMTIPORECE", FT::String, 40},
                                        {"TOTAL", FT::Float},
                                        {"DATA_MOVIMENTO", FT::String, 30},
                                        {"TIPO", FT::String, 1}};

// The value of a sold item before its discount and surcharge: quantity
// times the unit price plus its complement, cut after the cents.
const char* const kItemGross = "@TRUNC2(I.QTPRODVEND * (I.VRUNITVEND + @NVL(I.VRUNITVENDCL, 0)))";

std::string itemNet() { return std::string(kItemGross) + " - @NVL(I.VRDESITVEND, 0) + @NVL(I.VRACRITVEND, 0)"; }

// The NFC-e documents of a branch whose sale day is in the period.
std::string nfceSales(const char* alsoJoin) {
  return std::string(R"(  FROM VENDA V
  JOIN ITEMVENDA I ON I.CDFILIAL = V.CDFILIAL AND I.CDCAIXA = V.CDCAIXA AND I.NRSEQVENDA = V.NRSEQVENDA)") +
         alsoJoin + R"(
 WHERE V.CDFILIAL = :P_CDFILIAL AND V.IDTPEMISVEND = 'N'
   AND )" +
         textPeriod("V.DTENTRVENDA", "P_DTINI", "P_DTFIM");
}

}  // namespace

void registerVendas(Catalogue& c) {
  c.query("adqA2")
      .about(
          "register A2: the day's entries by payment type, of coupon sales (1), without a sale (2) and of "
          "sales with a manual document (3), for a period of texts dd/mm/yyyy")
      .params({"P_CDFILIAL", "P_CDCAIXA", "P_DATA", "P_DATAFIM"})
      .columns(kA2Columns)
      .sql(a2(false));

  c.query("adqA2NFCe")
      .about("register A2 of the PAF-NFC-e file: the day's entries of sales without a manual document")
      .params({"P_CDFILIAL", "P_CDCAIXA", "P_DATA", "P_DATAFIM"})
      .columns(kA2Columns)
      .sql(a2(true));

  // NOTAFISCAL.DTEMISSAO is the instant of issue: the notes are summed per day.
  c.query("adqA2NFe")
      .about("NF-e notes issued by the branch (not cancelled), summed per day of issue")
      .params({"P_CDFILIAL", "P_DATA", "P_DATAFIM"})
      .columns({{"TOTAL", FT::Float}, {"DATA_MOVIMENTO", FT::String, 8}})
      .sql(R"(SELECT SUM(N.VRNOTAFISC) AS TOTAL, @YYYYMMDD(N.DTEMISSAO) AS DATA_MOVIMENTO
  FROM NOTAFISCAL N
 WHERE N.CDFILIAL = :P_CDFILIAL AND )" +
           textPeriod("N.DTEMISSAO", "P_DATA", "P_DATAFIM") + R"(
   AND N.IDSTATUS <> 'C' AND N.IDENTRSAIDOP = 'S'
 GROUP BY @YYYYMMDD(N.DTEMISSAO)
 ORDER BY DATA_MOVIMENTO)");

  c.query("adqNfceJ1")
      .about("register J1: the NFC-e documents of the period with their totals")
      .params({"P_CDFILIAL", "P_DTINI", "P_DTFIM"})
      .columns({{"NRACESSONFCE", FT::String, 44},
                {"NRACESSOCANC", FT::String, 44},
                {"NRNOTAFISCALCE", FT::String, 9},
                {"DTEMISSAONFCE", FT::DateTime},
                {"NRINSCRCONS", FT::String, 20},
                {"SERIE", FT::String, 3},
                {"TPEMIS", FT::String, 1},
                {"TOTAL", FT::Float},
                {"TOTALLIQUIDO", FT::Float},
                {"DESCONTO", FT::Float},
                {"ACRESCIMO", FT::Float}})
      .sql(R"(SELECT V.NRACESSONFCE, V.NRACESSOCANC, V.NRNOTAFISCALCE, V.DTEMISSAONFCE, V.NRINSCRCONS,
       @SUBSTR(V.NRACESSONFCE, 23, 3) AS SERIE, @SUBSTR(V.NRACESSONFCE, 35, 1) AS TPEMIS,
       SUM()" +
           std::string(kItemGross) +
           R"() AS TOTAL,
       SUM()" +
           itemNet() +
           R"() AS TOTALLIQUIDO,
       SUM(@NVL(I.VRDESITVEND, 0)) AS DESCONTO, SUM(@NVL(I.VRACRITVEND, 0)) AS ACRESCIMO
)" + nfceSales("") +
           R"(
 GROUP BY V.CDFILIAL, V.CDCAIXA, V.NRSEQVENDA, V.NRACESSONFCE, V.NRACESSOCANC, V.NRNOTAFISCALCE,
          V.DTEMISSAONFCE, V.NRINSCRCONS
 ORDER BY V.DTEMISSAONFCE, V.NRACESSONFCE)");

  // The product code of the item as the branch sends it in the XML: its bar
  // code ("S"), its external code ("X") or its tree code, which also stands
  // in for a missing bar or external code.
  c.query("adqNfceJ2")
      .about("register J2: the items of the NFC-e documents issued in contingency (emission type 9)")
      .params({"P_CDFILIAL", "P_DTINI", "P_DTFIM"})
      .columns({{"DTEMISSAONFCE", FT::DateTime},
                {"NRSEQUITVEND", FT::String, 4},
                {"CDARVPROD", FT::String, 30},
                {"NMPRODUTO", FT::String, 50},
                {"QTPRODVEND", FT::Float},
                {"SGUNIDADE", FT::String, 10},
                {"VRUNITVEND", FT::Float},
                {"VRDESITVEND", FT::Float},
                {"VRACRITVEND", FT::Float},
                {"TOTALLIQUIDO", FT::Float},
                {"NRNOTAFISCALCE", FT::String, 9},
                {"SERIE", FT::String, 3},
                {"NRACESSONFCE", FT::String, 44},
                {"IDTPIMPOSFIS", FT::String, 1},
                {"VRPEALPRODIT", FT::Float}})
      .sql(R"(SELECT DISTINCT V.DTEMISSAONFCE, I.NRSEQUITVEND,
       @NVL(CASE PV.IDENVIACDBARXML WHEN 'S' THEN P.CDBARPRODUTO WHEN 'X' THEN PE.CDPRODUTOEXT
                 ELSE P.CDARVPROD END, P.CDARVPROD) AS CDARVPROD,
       P.NMPRODUTO, I.QTPRODVEND, P.SGUNIDADE, I.VRUNITVEND, I.VRDESITVEND, I.VRACRITVEND,
       )" + itemNet() +
           R"( AS TOTALLIQUIDO,
       V.NRNOTAFISCALCE, @SUBSTR(V.NRACESSONFCE, 23, 3) AS SERIE, V.NRACESSONFCE,
       IT.IDTPIMPOSFIS, IT.VRPEALPRODIT
)" + nfceSales(R"(
  JOIN PRODUTO P ON P.CDPRODUTO = I.CDPRODUTO
  LEFT JOIN PRODEXTERNO PE ON PE.CDPRODUTO = I.CDPRODUTO
  JOIN ITVENDAIMPOS IT ON IT.CDFILIAL = I.CDFILIAL AND IT.CDCAIXA = I.CDCAIXA AND IT.NRSEQVENDA = I.NRSEQVENDA
                      AND IT.NRSEQUITVEND = I.NRSEQUITVEND
  JOIN IMPOSTO IM ON IM.CDIMPOSTO = IT.CDIMPOSTO
  JOIN PARAVEND PV ON PV.CDFILIAL = V.CDFILIAL)") +
           R"(
   AND @SUBSTR(V.NRACESSONFCE, 35, 1) = '9'
 ORDER BY V.DTEMISSAONFCE, V.NRACESSONFCE, I.NRSEQUITVEND)");

  // The exits of a payment type and day are summed apart before they are
  // set against the entries, so that several exits do not repeat the
  // entries in the sum (nor several entries the exits).
  c.query("adqRecebimento")
      .about(
          "receipts of the cash register by payment type and day: entries less exits (CF) and fund "
          "supplies and account receipts (CNF)")
      .storage("assRecebimento")
      .params({"P_CDFILIAL", "P_CDCAIXA"})
      .param("P_DATAINICIO", ParamType::DateTime)
      .param("P_DATAFIM", ParamType::DateTime)
      .columns({{"CDTIPORECE", FT::String, 3},
                {"NMTIPORECE", FT::String, 40},
                {"DTMOVIMCAIXA", FT::DateTime},
                {"VALOR", FT::Float},
                {"TIPO", FT::String, 3}})
      .sql(R"(SELECT E.CDTIPORECE AS CDTIPORECE, T.NMTIPORECE AS NMTIPORECE, E.DTMOVIMCAIXA AS DTMOVIMCAIXA,
       E.VALOR - @NVL(S.VALOR, 0) AS VALOR, 'CF' AS TIPO
  FROM (SELECT M.CDTIPORECE, M.DTMOVIMCAIXA, @NVL(SUM(M.VRMOVIVEND), 0) AS VALOR
          FROM MOVCAIXA M
         WHERE M.CDFILIAL = :P_CDFILIAL AND M.CDCAIXA = :P_CDCAIXA AND M.IDTIPOMOVIVE = 'E'
           AND @DAY(M.DTMOVIMCAIXA) BETWEEN @DAY(:P_DATAINICIO) AND @DAY(:P_DATAFIM)
         GROUP BY M.CDTIPORECE, M.DTMOVIMCAIXA) E
  JOIN TIPORECE T ON T.CDTIPORECE = E.CDTIPORECE
  LEFT JOIN (SELECT M.CDTIPORECE, M.DTMOVIMCAIXA, @NVL(SUM(M.VRMOVIVEND), 0) AS VALOR
               FROM MOVCAIXA M
              WHERE M.CDFILIAL = :P_CDFILIAL AND M.CDCAIXA = :P_CDCAIXA AND M.IDTIPOMOVIVE = 'S'
                AND @DAY(M.DTMOVIMCAIXA) BETWEEN @DAY(:P_DATAINICIO) AND @DAY(:P_DATAFIM)
              GROUP BY M.CDTIPORECE, M.DTMOVIMCAIXA) S
         ON S.CDTIPORECE = E.CDTIPORECE AND S.DTMOVIMCAIXA = E.DTMOVIMCAIXA
UNION
SELECT M.CDTIPORECE AS CDTIPORECE, T.NMTIPORECE AS NMTIPORECE, M.DTMOVIMCAIXA AS DTMOVIMCAIXA,
       @NVL(SUM(M.VRMOVIVEND), 0) AS VALOR, 'CNF' AS TIPO
  FROM MOVCAIXA M
  JOIN TIPORECE T ON T.CDTIPORECE = M.CDTIPORECE
 WHERE M.CDFILIAL = :P_CDFILIAL AND M.CDCAIXA = :P_CDCAIXA AND M.IDTIPOMOVIVE IN ('U', 'A')
   AND @DAY(M.DTMOVIMCAIXA) BETWEEN @DAY(:P_DATAINICIO) AND @DAY(:P_DATAFIM)
 GROUP BY M.CDTIPORECE, T.NMTIPORECE, M.DTMOVIMCAIXA
 ORDER BY DTMOVIMCAIXA, TIPO, CDTIPORECE)");
}

}  // namespace srv::sql
