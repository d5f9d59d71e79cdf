// The other legal files and reports: change given on a payment card,
// external requisitions, sales by CPF/CNPJ, the stored Sintegra and SPED
// lines, the electronic tax books, the branch's printer serials and the
// counts of XML documents not yet sent to the tax authority.
#include "Srv_kal00700/sql/groups.h"

namespace srv::sql {

namespace {

using FT = ds::FieldType;

// A text column that holds something: neither null nor "". Oracle keeps ""
// as null, so `X <> ''` would hold for no row there; a mark appended to the
// column is only the mark itself when the column is empty (Oracle appends to
// null as to "", the others give null).
std::string notEmpty(std::string_view column) { return "@CONCAT(" + std::string(column) + ", '#') <> '#'"; }

// A delivery order's description starts with "DLV_" (compared as text: the
// "_" of a LIKE pattern would take any character).
std::string isDelivery(std::string_view column) { return "@SUBSTR(" + std::string(column) + ", 1, 4) = 'DLV_'"; }

std::string dayPeriod(std::string_view column) {
  return "@DAY(" + std::string(column) + ") BETWEEN @DAY(:P_DATAINI) AND @DAY(:P_DATAFIM)";
}

}  // namespace

void registerArquivosLegais(Catalogue& c) {
  c.query("adqTrocoCartao")
      .about("change given on a credit or debit card in sales of the state SC, for the card-change file")
      .params({"P_CDFILIAL", "P_CDCAIXA"})
      .param("P_DTINI", ParamType::DateTime)
      .param("P_DTFIN", ParamType::DateTime)
      .columns({{"DTENTRVENDA", FT::DateTime},
                {"CDADMINCART", FT::String, 20},
                {"NRCUPOMFIS", FT::String, 10},
                {"NRCONTCUPOMFISC", FT::String, 10},
                {"VRMOVIVEND", FT::Float},
                {"NRINSCRCONS", FT::String, 20},
                {"NRSEQVENDA", FT::String, 10},
                {"CDCAIXA", FT::String, 3},
                {"IDTIPOMOVIVE", FT::String, 1},
                {"IDTIPORECE", FT::String, 1},
                {"CDTIPORECE", FT::String, 3}})
      .sql(R"(SELECT V.DTENTRVENDA, T.CDADMINCART, V.NRCUPOMFIS, V.NRCONTCUPOMFISC, M.VRMOVIVEND, V.NRINSCRCONS,
       V.NRSEQVENDA, V.CDCAIXA, M.IDTIPOMOVIVE, T.IDTIPORECE, T.CDTIPORECE
  FROM MOVCAIXA M
  JOIN TIPORECE T ON T.CDTIPORECE = M.CDTIPORECE AND T.IDTIPORECE IN ('1', '2')
  JOIN VENDA V ON V.CDFILIAL = M.CDFILIAL AND V.CDCAIXA = M.CDCAIXA AND V.NRSEQVENDA = M.NRSEQVENDA
 WHERE M.IDTIPOMOVIVE = 'S' AND V.CDFILIAL = :P_CDFILIAL AND V.CDCAIXA = :P_CDCAIXA AND V.SGESTADO = 'SC'
   AND V.DTENTRVENDA >= @DAY(:P_DTINI) AND V.DTENTRVENDA < @NEXTDAY(:P_DTFIN)
 ORDER BY V.DTENTRVENDA, V.NRSEQVENDA, M.NRSEQMOVCAIXA)");

  // A requisition is either still an open delivery order ("R") or a sale
  // ("A"); an order that became a sale of the period is only the sale.
  // Every value is 0 when null; the item's gross value is cut after the cents.
  c.query("adqReqExterna")
      .about("external requisitions of delivery orders in the period: open orders (R) and sales (A) with their value")
      .storage("assReqExterna")
      .params({"P_CDFILIAL"})
      .param("P_DATAINI", ParamType::DateTime)
      .param("P_DATAFIM", ParamType::DateTime)
      .columns({{"RE", FT::String, 20},
                {"PEDIDO", FT::String, 10},
                {"ORIGEM", FT::String, 10},
                {"STATUS", FT::String, 1},
                {"VRVENDA", FT::Float}})
      .sql(R"(SELECT C.NRREQEXTCMD AS RE, C.NRCOMANDA AS PEDIDO, C.IDORGCMDVENDA AS ORIGEM, 'R' AS STATUS,
       SUM(@TRUNC2(@NVL(I.QTPRODCOMVEN, 0) * (@NVL(I.VRPRECCOMVEN, 0) + @NVL(I.VRPRECCLCOMVEN, 0)))
           - @NVL(I.VRDESCCOMVEN, 0) + @NVL(I.VRACRCOMVEN, 0)) AS VRVENDA
  FROM VENDAREST V
  JOIN COMANDAVEN C ON C.CDFILIAL = V.CDFILIAL AND C.NRVENDAREST = V.NRVENDAREST
  JOIN ITCOMANDAVEN I ON I.CDFILIAL = C.CDFILIAL AND I.NRVENDAREST = C.NRVENDAREST AND I.NRCOMANDA = C.NRCOMANDA
 WHERE V.CDFILIAL = :P_CDFILIAL AND )" +
           dayPeriod("V.DTHRABERMESA") + R"(
   AND )" + notEmpty("C.NRREQEXTCMD") +
           " AND " + isDelivery("C.DSCOMANDA") + R"(
   AND NOT EXISTS (SELECT 1 FROM VENDA S
                    WHERE S.CDFILIAL = :P_CDFILIAL AND S.NRCOMANDAVND = C.NRCOMANDA
                      AND )" +
           dayPeriod("S.DTENTRVENDA") + " AND " + isDelivery("S.DSCOMANDAVND") + R"()
 GROUP BY C.NRREQEXTCMD, C.NRCOMANDA, C.IDORGCMDVENDA
UNION
SELECT S.NRREQEXTVND AS RE, S.NRCOMANDAVND AS PEDIDO, S.IDORIGEMVENDA AS ORIGEM, 'A' AS STATUS,
       SUM(@TRUNC2(@NVL(I.QTPRODVEND, 0) * (@NVL(I.VRUNITVEND, 0) + @NVL(I.VRUNITVENDCL, 0)))
           - @NVL(I.VRDESITVEND, 0) + @NVL(I.VRACRITVEND, 0)) AS VRVENDA
  FROM VENDA S
  JOIN ITEMVENDA I ON I.CDFILIAL = S.CDFILIAL AND I.CDCAIXA = S.CDCAIXA AND I.NRSEQVENDA = S.NRSEQVENDA
 WHERE S.CDFILIAL = :P_CDFILIAL AND )" +
           dayPeriod("S.DTENTRVENDA") + R"(
   AND )" + notEmpty("S.NRREQEXTVND") +
           " AND " + isDelivery("S.DSCOMANDAVND") + R"(
 GROUP BY S.NRREQEXTVND, S.NRCOMANDAVND, S.IDORIGEMVENDA
 ORDER BY RE, STATUS, PEDIDO)");

  // P_TNRINSCRCONS "T" takes every buyer; P_NRINSCRCONS one of them. An item
  // without discount or surcharge counts its quantity times its unit price.
  c.query("adqVendaCPFCNPJ")
      .about("the month's valid sales of the cash register per buyer identified by CPF or CNPJ")
      .params({"P_CDFILIAL", "P_CDCAIXA", "P_MESANO"})
      .param("P_NRINSCRCONS", ParamType::Text, 20)
      .param("P_TNRINSCRCONS", ParamType::Text, 20)
      .columns({{"NRINSCRCONS", FT::String, 20}, {"TOTAL", FT::Float}})
      .sql(R"(SELECT V.NRINSCRCONS,
       SUM(I.QTPRODVEND * I.VRUNITVEND + @NVL(I.VRACRITVEND, 0) - @NVL(I.VRDESITVEND, 0)) AS TOTAL
  FROM VENDA V
  JOIN ITEMVENDA I ON I.CDFILIAL = V.CDFILIAL AND I.CDCAIXA = V.CDCAIXA AND I.NRSEQVENDA = V.NRSEQVENDA
 WHERE V.CDFILIAL = :P_CDFILIAL AND V.CDCAIXA = :P_CDCAIXA AND V.IDSITUVENDA = 'O'
   AND )" + notEmpty("V.NRINSCRCONS") +
           R"( AND @MMYYYY(V.DTENTRVENDA) = :P_MESANO
   AND (V.NRINSCRCONS = :P_NRINSCRCONS OR :P_TNRINSCRCONS = 'T')
 GROUP BY V.NRINSCRCONS
 ORDER BY V.NRINSCRCONS)");

  // An empty CPF/CNPJ is left out as a null one is (Oracle keeps "" as null).
  c.query("adqCPFCNPJ")
      .about("the buyers' CPF and CNPJ of the cash register's sales")
      .params({"P_CDFILIAL", "P_CDCAIXA"})
      .columns({{"NRINSCRCONS", FT::String, 20}})
      .sql(R"(SELECT DISTINCT NRINSCRCONS FROM VENDA
 WHERE CDFILIAL = :P_CDFILIAL AND CDCAIXA = :P_CDCAIXA AND )" +
           notEmpty("NRINSCRCONS") + R"(
 ORDER BY NRINSCRCONS)");

  c.query("adqBuscaSintegra")
      .about("the lines of the Sintegra or SPED file the generator stored for the station, in file order")
      .params({"P_CDFILIAL", "P_CDLOJA", "P_CDCAIXA"})
      .columns({{"NRSEQSINTEGRA", FT::Integer}, {"DSREGARQMAG", FT::String, 1000}})
      .sql(R"(SELECT NRSEQSINTEGRA, DSARQSINTEGRA AS DSREGARQMAG FROM ARQSSINTEGRA
 WHERE CDFILIAL = :P_CDFILIAL AND CDLOJA = :P_CDLOJA AND CDCAIXA = :P_CDCAIXA
 ORDER BY NRSEQSINTEGRA)");

  c.query("adqLivroMagnetico")
      .about("the electronic tax books")
      .columns({{"CDLIVROMAG", FT::String, 10}, {"NMLIVROMAG", FT::String, 50}})
      .sql("SELECT * FROM LIVROMAGNETICO");

  c.query("adqBuscaNrSerieEcf")
      .about("the serials of the fiscal printers registered for the branch")
      .params({"P_CDFILIAL"})
      .columns({{"NRSERIEIMPRPERS", FT::String, 30}})
      .sql("SELECT NRSERIEIMPRPERS FROM IMPFISPERS WHERE CDFILIAL = :P_CDFILIAL ORDER BY NRSERIEIMPRPERS");

  // A document is sent only when flagged "S": a flag never written (NULL)
  // is unsent too, or a store that never marked its documents would pass
  // the limit.
  c.query("adqVerificaXMLRedz")
      .about("reductions Z whose XML document was not sent")
      .columns({{"REGISTRO", FT::Integer}})
      .sql("SELECT COUNT(*) AS REGISTRO FROM REDUCAOZ WHERE @NVL(IDENVIOXMLREDZ, 'N') <> 'S'");

  c.query("adqVerificaXMLEstq")
      .about("stock XML documents not sent")
      .columns({{"REGISTRO", FT::Integer}})
      .sql("SELECT COUNT(*) AS REGISTRO FROM XMLESTOQUE WHERE @NVL(IDENVIOXMLESTQ, 'N') <> 'S'");

  // The documents those counts count, for the operator's list.
  c.query("adqPendentesXMLRedz")
      .about("reductions Z whose XML document was not sent, with their date, number and flag")
      .columns({{"CDFILIAL", FT::String, 4},
                {"CDCAIXA", FT::String, 3},
                {"NRSERIEREDZ", FT::String, 30},
                {"NUMERO", FT::String, 10},
                {"DATA", FT::DateTime},
                {"SITUACAO", FT::String, 1}})
      .sql(R"(SELECT CDFILIAL, CDCAIXA, NRSERIEREDZ, NRREDREDZ AS NUMERO, DTREDUCAOZ AS DATA,
       IDENVIOXMLREDZ AS SITUACAO
  FROM REDUCAOZ
 WHERE @NVL(IDENVIOXMLREDZ, 'N') <> 'S'
 ORDER BY DTREDUCAOZ, CDFILIAL, CDCAIXA)");

  c.query("adqPendentesXMLEstq")
      .about("stock XML documents not sent, with their date, number and flag")
      .columns({{"CDFILIAL", FT::String, 4},
                {"NUMERO", FT::String, 10},
                {"DATA", FT::DateTime},
                {"SITUACAO", FT::String, 1}})
      .sql(R"(SELECT CDFILIAL, NRSEQXMLESTQ AS NUMERO, DTGERXMLESTQ AS DATA, IDENVIOXMLESTQ AS SITUACAO
  FROM XMLESTOQUE
 WHERE @NVL(IDENVIOXMLESTQ, 'N') <> 'S'
 ORDER BY DTGERXMLESTQ, CDFILIAL, NRSEQXMLESTQ)");
}

}  // namespace srv::sql
