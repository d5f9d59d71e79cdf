// Stock positions (POSESTATU), the stock instant, the deduction of sold
// quantities and the first receipt of a fiscal day.
#include "Srv_kal00700/sql/groups.h"

namespace srv::sql {

namespace {
using FT = ds::FieldType;
}

// Adds the stock statements to the catalogue. The deduction is made of several of them that rely
// on one another: adqBuscaVendas finds what was sold, adqVerificaPosEstAtu tells whether a stock
// row exists, acmInserePosEstAtu or acmAlteraPosEstAtu writes it, and acmAlteraItemVenda marks the
// items as done.
void registerStock(Catalogue& c) {
  // Stock reads.
  c.query("adqAlmoxLoja")
      .about("warehouse and stock place of a shop of the branch")
      .params({"P_CDFILIAL", "P_CDLOJA"})
      .columns({{"CDALMOXARIFE", FT::String, 4}, {"CDLOCALESTOQ", FT::String, 4}})
      .sql("SELECT CDALMOXARIFE, CDLOCALESTOQ FROM LOJA WHERE CDFILIAL = :P_CDFILIAL AND CDLOJA = :P_CDLOJA");

  // The GROUP BY matters although the filter leaves one group: without it a product with no stock
  // row would give one row of nulls, and with it gives no row. Null quantities count as 0, so 5
  // and null sum to 5.
  c.query("adqPosEstAtu")
      .about("branch total of a product over all its stock places, with the latest movement")
      .params({"P_CDFILIAL", "P_CDPRODUTO"})
      .columns({{"QTESTOQDIA", FT::Float}, {"DTPOSIESTQ", FT::DateTime}})
      .sql(R"(SELECT SUM(@NVL(QTTOTALESTOQ, 0)) AS QTESTOQDIA, MAX(DTULTMOVIMEN) AS DTPOSIESTQ
  FROM POSESTATU
 WHERE CDFILIAL = :P_CDFILIAL AND CDPRODUTO = :P_CDPRODUTO
 GROUP BY CDFILIAL, CDPRODUTO)");

  // Nothing is summed here, so a place that holds the product in several lots gives one row for
  // each lot.
  c.query("adqPosEstAtuLoja")
      .about("stock of a product in one warehouse and stock place")
      .params({"P_CDFILIAL", "P_CDPRODUTO", "P_CDALMOXARIFE", "P_CDLOCALESTOQ"})
      .columns({{"QTESTOQDIA", FT::Float}, {"DTPOSIESTQ", FT::DateTime}})
      .sql(R"(SELECT @NVL(QTTOTALESTOQ, 0) AS QTESTOQDIA, DTULTMOVIMEN AS DTPOSIESTQ
  FROM POSESTATU
 WHERE CDFILIAL = :P_CDFILIAL AND CDALMOXARIFE = :P_CDALMOXARIFE
   AND CDLOCALESTOQ = :P_CDLOCALESTOQ AND CDPRODUTO = :P_CDPRODUTO)");

  // A product kept in several stock places of the branch is listed once,
  // with its whole stock (register E2 has one line per product).
  const char* const produtoBanco =
      R"(SELECT P.CDPRODUTO, P.CDARVPROD, P.NMPRODUTO, SUM(@NVL(E.QTTOTALESTOQ, 0)) AS QTESTOQDIA,
       P.SGUNIDADE, P.CDBARPRODUTO AS CDPRODIMPFIS, P.CDCEST, P.CDCLASFISC
  FROM PRODUTO P
  LEFT JOIN POSESTATU E ON E.CDPRODUTO = P.CDPRODUTO AND E.CDFILIAL = :P_CDFILIAL%s
 WHERE P.CDNVPRODUTO = (SELECT MAX(CDNVPRODUTO) FROM PRODUTO)
 GROUP BY P.CDPRODUTO, P.CDARVPROD, P.NMPRODUTO, P.SGUNIDADE, P.CDBARPRODUTO, P.CDCEST, P.CDCLASFISC
 ORDER BY P.CDPRODUTO)";
  // Fills the single %s of produtoBanco, which sits at the end of the stock join's condition. Text
  // put there limits the stock that is summed and not the products listed. The marker must stay in
  // the template: without it find returns npos and replace throws std::out_of_range.
  auto withPlace = [&](const char* extra) {
    std::string s(produtoBanco);
    s.replace(s.find("%s"), 2, extra);
    return s;
  };
  // Named once for both stock lists, which share one select list; the variable keeps the list's
  // array alive for the two calls below. CDPRODIMPFIS is an alias and carries the product's
  // CDBARPRODUTO.
  const std::initializer_list<Column> produtoBancoColumns = {
      {"CDPRODUTO", FT::String, 20}, {"CDARVPROD", FT::String, 20}, {"NMPRODUTO", FT::String, 50},
      {"QTESTOQDIA", FT::Float},     {"SGUNIDADE", FT::String, 10}, {"CDPRODIMPFIS", FT::String, 50},
      {"CDCEST", FT::String, 9},     {"CDCLASFISC", FT::String, 10}};
  // With no extra condition the whole branch is summed: 3 in one place and 4 in another make one
  // line of 7, and a product without stock rows is listed with 0. Only products whose CDNVPRODUTO
  // equals the highest in PRODUTO are listed.
  c.query("adqProdutoBanco")
      .about("stock list of the branch: every product of the last level with its stock rows")
      .storage("assProdutoBanco")
      .params({"P_CDFILIAL"})
      .columns(produtoBancoColumns)
      .sql(withPlace(""));
  // A product stocked only in another place is still listed, with 0, since the condition is in the
  // outer join. The text starts with a line break, which keeps AND apart from the parameter name
  // before it.
  c.query("adqProdutoBancoLoja")
      .about("stock list of one warehouse and stock place of the branch")
      .storage("assProdutoBancoLoja")
      .params({"P_CDFILIAL", "P_CDALMOXARIFE", "P_CDLOCALESTOQ"})
      .columns(produtoBancoColumns)
      .sql(withPlace(
          "\n                          AND E.CDALMOXARIFE = :P_CDALMOXARIFE AND E.CDLOCALESTOQ = :P_CDLOCALESTOQ"));

  // Gives the separate quantities that adqPosEstAtu adds up, in no set order.
  c.query("adqBuscaPosicaoEstoque")
      .about("stock quantity of each stock row of a product in the branch")
      .params({"P_CDFILIAL", "P_CDPRODUTO"})
      .columns({{"QTTOTALESTOQ", FT::Float}})
      .sql(R"(SELECT @NVL(QTTOTALESTOQ, 0) AS QTTOTALESTOQ FROM POSESTATU
 WHERE CDFILIAL = :P_CDFILIAL AND CDPRODUTO = :P_CDPRODUTO)");

  // The answer is whether any row comes back; there may be several, one for each stock row. It
  // matters before a deduction because acmAlteraPosEstAtu changes nothing for a product that has
  // no row.
  c.query("adqVerificaPosEstAtu")
      .about("whether a product has a stock row in the branch")
      .params({"P_CDFILIAL", "P_CDPRODUTO"})
      .columns({{"CDPRODUTO", FT::String, 20}})
      .sql("SELECT CDPRODUTO FROM POSESTATU WHERE CDFILIAL = :P_CDFILIAL AND CDPRODUTO = :P_CDPRODUTO");

  // Deduction of sold quantities. An item's value is the sale's: quantity
  // times unit price, less its discount, plus its surcharge; a discount or
  // surcharge left null counts as 0, so the item's value is never lost.
  const char* const itensNaoBaixados = R"(FROM ITEMVENDA I
  JOIN VENDA V ON V.CDFILIAL = I.CDFILIAL AND V.CDCAIXA = I.CDCAIXA AND V.NRSEQVENDA = I.NRSEQVENDA
 WHERE V.CDFILIAL = :P_CDFILIAL AND V.CDCAIXA = :P_CDCAIXA
   AND V.IDSITUVENDA <> 'C' AND I.CDFILIALEST IS NULL)";
  // Must be read before acmAlteraItemVenda runs, since that fills CDFILIALEST and the items then
  // drop out of this query. For 2 units at 10.00 with a discount of 1.50 and a null surcharge the
  // value is 20.00 - 1.50 + 0 = 18.50. A sale whose IDSITUVENDA is null is left out too, as <> is
  // not true for null.
  c.query("adqBuscaVendas")
      .about("per product, quantity and value of the register's sold items not yet deducted")
      .params({"P_CDFILIAL", "P_CDCAIXA"})
      .columns({{"CDPRODUTO", FT::String, 20}, {"VRTOTAL", FT::Float}, {"QTTOTAL", FT::Float}})
      .sql(std::string(R"(SELECT I.CDPRODUTO,
       SUM(I.QTPRODVEND * I.VRUNITVEND - @NVL(I.VRDESITVEND, 0) + @NVL(I.VRACRITVEND, 0)) AS VRTOTAL,
       SUM(I.QTPRODVEND) AS QTTOTAL
  )") + itensNaoBaixados +
           "\n GROUP BY I.CDPRODUTO\n ORDER BY I.CDPRODUTO");

  // The parameters carry the bare column names, without the P_ of the other statements, and the
  // caller supplies all nine, lot and sublot included.
  c.command("acmInserePosEstAtu")
      .about("inserts a stock row")
      .params({"CDFILIAL", "CDPRODUTO", "CDALMOXARIFE", "CDLOCALESTOQ", "NRLOTEESTQ", "NRSUBLOTE"})
      .param("QTTOTALESTOQ", ParamType::Float)
      .param("VRTOTALESTOQ", ParamType::Float)
      .param("DTULTMOVIMEN", ParamType::DateTime)
      .sql(R"(INSERT INTO POSESTATU (CDFILIAL, CDPRODUTO, CDALMOXARIFE, CDLOCALESTOQ, NRLOTEESTQ, NRSUBLOTE,
                       QTTOTALESTOQ, VRTOTALESTOQ, DTULTMOVIMEN)
VALUES (:CDFILIAL, :CDPRODUTO, :CDALMOXARIFE, :CDLOCALESTOQ, :NRLOTEESTQ, :NRSUBLOTE,
        :QTTOTALESTOQ, :VRTOTALESTOQ, :DTULTMOVIMEN))");

  // A stock row whose quantity or value is null counts as 0, as every
  // stock read takes it, so the deduction is never lost in a null.
  c.command("acmAlteraPosEstAtu")
      .about("lowers every stock row of a product in the branch by the sold quantity and value")
      .params({"P_CDFILIAL", "P_CDPRODUTO"})
      .param("P_QTTOTALESTOQ", ParamType::Float)
      .param("P_VRTOTALESTOQ", ParamType::Float)
      .sql(R"(UPDATE POSESTATU
   SET QTTOTALESTOQ = @NVL(QTTOTALESTOQ, 0) - :P_QTTOTALESTOQ,
       VRTOTALESTOQ = @NVL(VRTOTALESTOQ, 0) - :P_VRTOTALESTOQ
 WHERE CDFILIAL = :P_CDFILIAL AND CDPRODUTO = :P_CDPRODUTO)");

  // Marks exactly the items adqBuscaVendas summed (same register, same
  // filter), so the items of another register wait for their own deduction.
  c.command("acmAlteraItemVenda")
      .about("marks the register's deducted sale items with the branch code")
      .params({"P_CDFILIAL", "P_CDCAIXA"})
      .sql(R"(UPDATE ITEMVENDA SET CDFILIALEST = :P_CDFILIAL
 WHERE CDFILIAL = :P_CDFILIAL AND CDCAIXA = :P_CDCAIXA AND CDFILIALEST IS NULL
   AND EXISTS (SELECT 1 FROM VENDA V
                WHERE V.CDFILIAL = ITEMVENDA.CDFILIAL AND V.CDCAIXA = ITEMVENDA.CDCAIXA
                  AND V.NRSEQVENDA = ITEMVENDA.NRSEQVENDA AND V.IDSITUVENDA <> 'C'))");

  // The stock instant.
  c.query("adqMaxDTTurCaixa")
      .about("the latest cash register turn date of every branch")
      .columns({{"DATA", FT::DateTime}})
      .sql("SELECT MAX(DTMOVTURCAIX) AS DATA FROM TURCAIXA");

  // MIN without GROUP BY returns one row in any case, holding null when the printer has no
  // document that day. The day runs from its first instant up to the next day's: a P_DATA of 14:30
  // still covers all of it, and midnight of the following day is out.
  c.query("adqDTDocNFisc")
      .about("end of the first non-fiscal document of the printer on the day")
      .storage("assDTDocNFisc")
      .param("P_NRSERIEECF", ParamType::Text, 30)
      .param("P_DATA", ParamType::DateTime)
      .columns({{"DTHRFINEMISEFC", FT::DateTime}})
      .sql(R"(SELECT MIN(DTHRFINEMISEFC) AS DTHRFINEMISEFC FROM DOCNFISCECF
 WHERE NRSERIEEFCDOCNF = :P_NRSERIEECF AND DTMOVIDOCNFIS >= @DAY(:P_DATA) AND DTMOVIDOCNFIS < @NEXTDAY(:P_DATA))");

  // The text given to oracle() selects by DTENTRVENDA equal to P_DATA instead of a range on
  // DTVENDA, so a change to the day's filter has to be considered in both texts.
  c.query("adqDTVenda")
      .about("the first sale of the printer on the day")
      .storage("assDTVenda")
      .param("P_NRSERIEECF", ParamType::Text, 30)
      .param("P_DATA", ParamType::DateTime)
      .columns({{"DTVENDA", FT::DateTime}})
      .sql(R"(SELECT MIN(DTVENDA) AS DTVENDA FROM VENDA
 WHERE NRSERIEIMPVND = :P_NRSERIEECF AND DTVENDA >= @DAY(:P_DATA) AND DTVENDA < @NEXTDAY(:P_DATA))")
      .oracle(R"(SELECT MIN(DTVENDA) AS DTVENDA FROM VENDA
 WHERE NRSERIEIMPVND = :P_NRSERIEECF AND DTENTRVENDA = :P_DATA)");

  // The day is matched on DTREDUCAOZ but the value returned is DTEMISREDZ, so a reduction printed
  // at 00:10 still counts for the day it closes. MAX takes the latest if there are several, and
  // null comes when there is none.
  c.query("adqDTReducao")
      .about("the last reduction Z of the printer on the day")
      .param("P_NRSERIEECF", ParamType::Text, 30)
      .param("P_DATA", ParamType::DateTime)
      .columns({{"DTREDUCAO", FT::DateTime}})
      .sql(R"(SELECT MAX(DTEMISREDZ) AS DTREDUCAO FROM REDUCAOZ
 WHERE NRSERIEREDZ = :P_NRSERIEECF AND DTREDUCAOZ >= @DAY(:P_DATA) AND DTREDUCAOZ < @NEXTDAY(:P_DATA))");

  // No WHERE clause: the one instant goes to the stock rows of all branches, just as
  // adqMaxDTTurCaixa reads the turns of all of them.
  c.command("acmDataEstoque")
      .about("sets the stock instant on every stock row")
      .param("P_DATAEST", ParamType::DateTime)
      .sql("UPDATE POSESTATU SET DTHOMOLOGATVL = :P_DATAEST");

  // First receipt of the fiscal day.
  c.query("adqCupomInicial")
      .about("the first-receipt counter of a branch, register and day")
      .param("P_CDCONTADOR", ParamType::Text, 120)
      .columns({{"NRSEQUENCIAL", FT::String, 30}})
      .sql("SELECT NRSEQUENCIAL FROM NOVOCODIGO WHERE CDCONTADOR = :P_CDCONTADOR");

  // A plain insert that does not replace an existing counter, so adqCupomInicial is the way to
  // find out first whether the key is already there. Both use the same CDCONTADOR text, and the
  // number is kept as text of up to 30 characters.
  c.command("acmInsCupomInicial")
      .about("writes the first-receipt counter")
      .param("P_CDCONTADOR", ParamType::Text, 120)
      .param("P_NRSEQUENCIAL", ParamType::Text, 30)
      .sql("INSERT INTO NOVOCODIGO (CDCONTADOR, NRSEQUENCIAL) VALUES (:P_CDCONTADOR, :P_NRSEQUENCIAL)");
}

}  // namespace srv::sql
