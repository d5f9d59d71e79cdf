// NF-e notes (model 55) of a branch and the sales with a manual document,
// with their items: the period is two date-times taken as whole days.
#include "Srv_kal00700/sql/groups.h"
#include "Srv_kal00700/sql/text_util.h"

namespace srv::sql {

namespace {

using FT = ds::FieldType;

// Both sides of the BETWEEN go through @DAY, so the last day counts whole: a note issued at 23:50
// on that day is found even when P_DATAFIN says 00:00. The text has no leading WHERE or AND
// because both note queries put it right after their own WHERE.
const char* const kNoteInPeriod =
    "N.CDFILIAL = :P_CDFILIAL AND S.CDMODELONF = '55'\n"
    "   AND @DAY(N.DTEMISSAO) BETWEEN @DAY(:P_DATAINI) AND @DAY(:P_DATAFIN)";

// The note with its company, customer and series; $I is the item table.
const char* const kNoteJoins = R"(
  FROM NOTAFISCAL N
  JOIN EMPRESA E ON E.CDEMPRESA = N.CDEMPRESA
  JOIN CLIENTE CL ON CL.CDCLIENTE = N.CDCLIENTE
  JOIN SERIENF S ON S.CDEMPRESA = N.CDEMPRESA AND S.CDSERIE = N.CDSERIE
  JOIN $I IT ON IT.CDEMPRESA = N.CDEMPRESA AND IT.CDSERIE = N.CDSERIE AND IT.NRNOTAFISC = N.NRNOTAFISC)";

// A note whose items are only in the imported table.
const char* const kOnlyImported = R"(
   AND NOT EXISTS (SELECT 1 FROM ITEMPRODUTO IP
                    WHERE IP.CDEMPRESA = N.CDEMPRESA AND IP.CDSERIE = N.CDSERIE AND IP.NRNOTAFISC = N.NRNOTAFISC))";

// Builds one half of the notes query, on ITEMPRODUTO or, when imported, on ITEMPRODUTOAUX. Both
// halves must keep the same columns in the same order, as they are put together with UNION. The
// items collapse to one row per note: 2 x 10.00 and 1 x 5.00 give a TOTALNOTA of 25.00. The joins
// are inner, so a note without items in the chosen table is absent from that half.
std::string dadosNota(bool imported) {
  std::string s = R"(SELECT E.NRINSJUREMPR, N.DTEMISSAO, SUM(IT.QTITEMPROD * IT.VRUNITITEM) AS TOTALNOTA, N.VRPRODUTOS,
       N.VRNOTAFISC, N.IDSTATUSNFE, CL.NMRAZSOCCLIE, N.NRINSJURNF, N.NRNOTAFISC AS NRNOTAFISC, N.NRACESSONFE,
       S.CDSERIENFE,
       '55' AS TIPO, $D AS DESCONTO, $A AS ACRESCIMO)";
  s += kNoteJoins;
  s += "\n WHERE ";
  s += kNoteInPeriod;
  // Keeps the halves apart: a note with rows in both item tables comes from the ITEMPRODUTO half
  // alone. Without this test it could be listed twice, because UNION drops only rows that are
  // equal in every column.
  if (imported) s += kOnlyImported;
  s += R"(
 GROUP BY E.NRINSJUREMPR, N.DTEMISSAO, N.VRPRODUTOS, N.VRNOTAFISC, N.IDSTATUSNFE, CL.NMRAZSOCCLIE, N.NRINSJURNF,
          N.NRNOTAFISC, N.NRACESSONFE, S.CDSERIENFE)";
  // kOnlyImported names ITEMPRODUTO in full, not as $I, so its test stays on that table in the
  // imported half too.
  s = ReplaceAll(s, "$I", imported ? "ITEMPRODUTOAUX" : "ITEMPRODUTO");
  // A missing freight, insurance or other expense counts as 0, so it does
  // not hide the others of its item.
  s = ReplaceAll(s, "$D", imported ? "0" : "@NVL(SUM(IT.VRENCARGODESC), 0)");
  // An item with freight 3.00, no insurance and other expenses of 2.00 adds 5.00; in a plain
  // addition the null would make that item's whole sum null.
  return ReplaceAll(s, "$A",
                    imported ? "0"
                             : "@NVL(SUM(@NVL(IT.VRFRETEITEM, 0) + @NVL(IT.VRSEGURITEM, 0)"
                               " + @NVL(IT.VROUTRASDESPITEM, 0)), 0)");
}

// Builds one half of the item query, with the same split as dadosNota. An item gives one row for
// each distinct tax situation and rate among its remaining tax rows, so NRSEQITPROD can repeat
// within a note. An item with no remaining tax row is left out by the inner join.
std::string detalhesNota(bool imported) {
  std::string s = R"(SELECT IT.CDFISOPENTF, E.NRINSJUREMPR, N.DTEMISSAO, IT.NRSEQITPROD, P.CDARVPROD, P.CDBARPRODUTO,
       P.NMPRODUTO, IT.QTITEMPROD, P.SGUNIDADE, IT.VRUNITITEM, N.NRNOTAFISC AS NRNOTAFISC, N.NRACESSONFE,
       S.CDSERIENFE,
       '55' AS TIPO, TX.CDSITUTRIBITNFE, TX.VRALIQITEM, $D AS DESCONTO, 0 AS ACRESCIMO)";
  s += kNoteJoins;
  s += R"(
  JOIN PRODUTO P ON P.CDPRODUTO = IT.CDPRODUTO
  JOIN $X TX ON TX.CDEMPRESA = IT.CDEMPRESA AND TX.CDSERIE = IT.CDSERIE AND TX.NRNOTAFISC = IT.NRNOTAFISC
            AND TX.NRSEQITPROD = IT.NRSEQITPROD
 WHERE )";
  s += kNoteInPeriod;
  // A null CDSITUTRIBITNFE compared with '99' is neither true nor false and would drop the row;
  // the blank put in its place keeps it.
  s += "\n   AND TX.CDIMPOSTO NOT IN ('50', '60') AND @NVL(TX.CDSITUTRIBITNFE, ' ') <> '99'";
  if (imported) s += kOnlyImported;
  s += R"(
 GROUP BY IT.CDFISOPENTF, E.NRINSJUREMPR, N.DTEMISSAO, IT.NRSEQITPROD, P.CDARVPROD, P.CDBARPRODUTO, P.NMPRODUTO,
          IT.QTITEMPROD, P.SGUNIDADE, IT.VRUNITITEM, N.NRNOTAFISC, N.NRACESSONFE, S.CDSERIENFE,
          TX.CDSITUTRIBITNFE, TX.VRALIQITEM)";
  s = ReplaceAll(s, "$I", imported ? "ITEMPRODUTOAUX" : "ITEMPRODUTO");
  // The tax table changes together with the item table, so that an item's key is looked up among
  // the tax rows of its own origin.
  s = ReplaceAll(s, "$X", imported ? "ITEMPROIMPOSAUX" : "ITEMPROIMPOS");
  return ReplaceAll(s, "$D", imported ? "0" : "@NVL(SUM(IT.VRDESCITEM), 0)");
}

// A sale of the register with a manual document, in the period, with its
// branch's company and its customer.
const char* const kManualSale = R"(
  FROM VENDA V
  JOIN FILIAL F ON F.CDFILIAL = V.CDFILIAL
  JOIN EMPRESA E ON E.CDEMPRESA = F.CDEMPRESA
  JOIN CLIENTE CL ON CL.CDCLIENTE = V.CDCLIENTE
  JOIN ITEMVENDA I ON I.CDFILIAL = V.CDFILIAL AND I.CDCAIXA = V.CDCAIXA AND I.NRSEQVENDA = V.NRSEQVENDA)";
// Either the order number or the series is enough to make a sale manual; only a sale with both
// null is left out. The filter is separate from kManualSale because that text ends inside the FROM
// clause: the item query adds its product and tax joins between the two.
const char* const kManualFilter = R"(
 WHERE V.CDFILIAL = :P_CDFILIAL AND V.CDCAIXA = :P_CDCAIXA
   AND (V.NRORDEMVND IS NOT NULL OR V.NRSERIEVND IS NOT NULL)
   AND @DAY(V.DTENTRVENDA) BETWEEN @DAY(:P_DATAINI) AND @DAY(:P_DATAFIN))";

// Declares the parameters in the order branch, register, first day, last day. Pass true for
// register_ exactly when the statement uses :P_CDCAIXA, as kManualFilter does and kNoteInPeriod
// does not.
void periodParams(StatementBuilder& b, bool register_) {
  b.params({"P_CDFILIAL"});
  if (register_) b.params({"P_CDCAIXA"});
  b.param("P_DATAINI", ParamType::DateTime).param("P_DATAFIN", ParamType::DateTime);
}

}  // namespace

void registerNotas(Catalogue& c) {
  {
    // The final ORDER BY applies to the whole union and can therefore name only an output column,
    // which is why both halves select the number AS NRNOTAFISC.
    auto b = c.query("adqDadosNotaFiscal");
    b.about("the NF-e notes (model 55) of a branch in a period, with their item totals");
    periodParams(b, false);
    b.columns({{"NRINSJUREMPR", FT::String, 20},
               {"DTEMISSAO", FT::DateTime},
               {"TOTALNOTA", FT::Float},
               {"VRPRODUTOS", FT::Float},
               {"VRNOTAFISC", FT::Float},
               {"IDSTATUSNFE", FT::String, 1},
               {"NMRAZSOCCLIE", FT::String, 60},
               {"NRINSJURNF", FT::String, 20},
               {"NRNOTAFISC", FT::String, 9},
               {"NRACESSONFE", FT::String, 44},
               {"CDSERIENFE", FT::String, 3},
               {"TIPO", FT::String, 2},
               {"DESCONTO", FT::Float},
               {"ACRESCIMO", FT::Float}})
        .sql(dadosNota(false) + "\nUNION\n" + dadosNota(true) + "\n ORDER BY NRNOTAFISC");
  }

  {
    auto b = c.query("adqDetalhesNotaFiscal");
    b.about("the items of those NF-e notes with their tax rows");
    periodParams(b, false);
    b.columns({{"CDFISOPENTF", FT::String, 5},
               {"NRINSJUREMPR", FT::String, 20},
               {"DTEMISSAO", FT::DateTime},
               {"NRSEQITPROD", FT::String, 4},
               {"CDARVPROD", FT::String, 20},
               {"CDBARPRODUTO", FT::String, 50},
               {"NMPRODUTO", FT::String, 50},
               {"QTITEMPROD", FT::Float},
               {"SGUNIDADE", FT::String, 10},
               {"VRUNITITEM", FT::Float},
               {"NRNOTAFISC", FT::String, 9},
               {"NRACESSONFE", FT::String, 44},
               {"CDSERIENFE", FT::String, 3},
               {"TIPO", FT::String, 2},
               {"CDSITUTRIBITNFE", FT::String, 3},
               {"VRALIQITEM", FT::Float},
               {"DESCONTO", FT::Float},
               {"ACRESCIMO", FT::Float}})
        .sql(detalhesNota(false) + "\nUNION\n" + detalhesNota(true) + "\n ORDER BY NRNOTAFISC");
  }

  {
    auto b = c.query("adqDadosVendaManual");
    b.about("the sales of a register with a manual document in a period, with their item totals");
    periodParams(b, true);
    // VRTOTVENDA is the gross total, with discount and surcharge beside it: items of 3 x 4.00 with
    // 1.00 off and 1 x 2.00 give 14.00 and a DESCONTO of 1.00. The GROUP BY also holds the branch,
    // register and sale sequence, which are not selected; without them two sales alike in every
    // listed column would merge into one row.
    b.columns({{"NRINSJUREMPR", FT::String, 20},
               {"DTENTRVENDA", FT::DateTime},
               {"VRTOTVENDA", FT::Float},
               {"IDSITUVENDA", FT::String, 1},
               {"NMCONSVEND", FT::String, 60},
               {"NRINSCRCONS", FT::String, 20},
               {"NRORDEMVND", FT::String, 10},
               {"NRSERIEVND", FT::String, 5},
               {"IDORIGEMVENDA", FT::String, 10},
               {"DESCONTO", FT::Float},
               {"ACRESCIMO", FT::Float}})
        .sql(std::string(
                 R"(SELECT E.NRINSJUREMPR, V.DTENTRVENDA, SUM(I.QTPRODVEND * I.VRUNITVEND) AS VRTOTVENDA, V.IDSITUVENDA,
       V.NMCONSVEND, V.NRINSCRCONS, V.NRORDEMVND, V.NRSERIEVND, V.IDORIGEMVENDA,
       SUM(@NVL(I.VRDESITVEND, 0)) AS DESCONTO, SUM(@NVL(I.VRACRITVEND, 0)) AS ACRESCIMO)") +
             kManualSale + kManualFilter + R"(
 GROUP BY E.NRINSJUREMPR, V.CDFILIAL, V.CDCAIXA, V.NRSEQVENDA, V.DTENTRVENDA, V.IDSITUVENDA, V.NMCONSVEND,
          V.NRINSCRCONS, V.NRORDEMVND, V.NRSERIEVND, V.IDORIGEMVENDA
 ORDER BY V.NRSEQVENDA, V.NRORDEMVND)");
  }

  // The item's fiscal product code is the product's bar code, as in the
  // items of the fiscal coupons.
  {
    auto b = c.query("adqDetalhesVendaManual");
    b.about("the items of those sales with the product and its tax row in the branch");
    periodParams(b, true);
    // An item appears only when its product has a row in ALIQIMPFIS for the branch of the sale,
    // and once for each such row. The order starts with the same two keys as adqDadosVendaManual,
    // so the items follow the sales in that query's sequence.
    b.columns({{"NRINSJUREMPR", FT::String, 20},
               {"DTENTRVENDA", FT::DateTime},
               {"NRSEQUITVEND", FT::String, 4},
               {"CDPRODIMPFIS", FT::String, 50},
               {"CDARVPROD", FT::String, 20},
               {"CDBARPRODUTO", FT::String, 50},
               {"NMPRODUTO", FT::String, 50},
               {"QTPRODVEND", FT::Float},
               {"SGUNIDADE", FT::String, 10},
               {"VRUNITVEND", FT::Float},
               {"NRORDEMVND", FT::String, 10},
               {"NRSERIEVND", FT::String, 5},
               {"IDTPIMPOSFIS", FT::String, 1},
               {"VRPEALIMPFIS", FT::Float},
               {"CDCEST", FT::String, 9},
               {"CDCLASFISC", FT::String, 10},
               {"IDORIGEMVENDA", FT::String, 10},
               {"DESCONTO", FT::Float},
               {"ACRESCIMO", FT::Float}})
        .sql(std::string(
                 R"(SELECT E.NRINSJUREMPR, V.DTENTRVENDA, I.NRSEQUITVEND, P.CDBARPRODUTO AS CDPRODIMPFIS, P.CDARVPROD,
       P.CDBARPRODUTO, P.NMPRODUTO, I.QTPRODVEND, P.SGUNIDADE, I.VRUNITVEND, V.NRORDEMVND, V.NRSERIEVND,
       A.IDTPIMPOSFIS, A.VRPEALIMPFIS, P.CDCEST, P.CDCLASFISC, V.IDORIGEMVENDA,
       @NVL(I.VRDESITVEND, 0) AS DESCONTO, @NVL(I.VRACRITVEND, 0) AS ACRESCIMO)") +
             kManualSale + R"(
  JOIN PRODUTO P ON P.CDPRODUTO = I.CDPRODUTO
  JOIN ALIQIMPFIS A ON A.CDPRODUTO = I.CDPRODUTO AND A.CDFILIAL = V.CDFILIAL)" +
             kManualFilter + "\n ORDER BY V.NRSEQVENDA, V.NRORDEMVND, I.NRSEQUITVEND");
  }
}

}  // namespace srv::sql
