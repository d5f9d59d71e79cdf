// The EFD ICMS/IPI file of a period (the generator program's SPED file):
// the establishment, the book's purpose and profile, the reductions Z with
// their totalizers, the coupons and NFC-e documents with their items, the
// NF-e notes with their items and tax rows, the products and the stock.
// A period is two date-times taken as whole days.
#include "Srv_kal00700/sql/groups.h"

namespace srv::sql {

namespace {

using FT = ds::FieldType;

// Builds the WHERE condition for the parameters that period() declares. Both ends are included and
// their times are ignored: with bounds 1 March 08:00 and 31 March 10:00, a row of 31 March 23:50
// is taken. A null date matches no period, and a start day after the end day selects nothing. The
// column goes into the SQL as it stands, alias included.
std::string dayPeriod(std::string_view column) {
  return "@DAY(" + std::string(column) + ") BETWEEN @DAY(:P_DTINI) AND @DAY(:P_DTFIN)";
}

// Goes with dayPeriod: a statement that uses one needs the other, because the parameter names are
// written out in both.
void period(StatementBuilder& b) { b.param("P_DTINI", ParamType::DateTime).param("P_DTFIN", ParamType::DateTime); }

// The columns of a sale item the file reads, with the product's unit.
std::vector<Column> saleItemColumns() {
  // Twelve columns in the order of kSaleItemSelect; a column added, moved or renamed here must
  // change there as well. The list is returned by value, so each statement appends its own columns
  // without touching the other's.
  return {{"NRSEQVENDA", FT::String, 10}, {"CDCAIXA", FT::String, 3},      {"DTENTRVENDA", FT::DateTime},
          {"IDSITUVENDA", FT::String, 1}, {"NRSEQUITVEND", FT::String, 4}, {"CDPRODUTO", FT::String, 20},
          {"QTPRODVEND", FT::Float},      {"VRUNITVEND", FT::Float},       {"VRUNITVENDCL", FT::Float},
          {"VRDESITVEND", FT::Float},     {"VRACRITVEND", FT::Float},      {"SGUNIDADE", FT::String, 10}};
}

const char* const kSaleItemSelect =
    "V.NRSEQVENDA, V.CDCAIXA, V.DTENTRVENDA, V.IDSITUVENDA, I.NRSEQUITVEND, I.CDPRODUTO, I.QTPRODVEND, "
    "I.VRUNITVEND, I.VRUNITVENDCL, I.VRDESITVEND, I.VRACRITVEND, P.SGUNIDADE";

}  // namespace

// In each statement here the column list names the select list one for one and in the same order,
// so both have to be edited together. In the first statement the state, the name and one
// registration come from FILIAL and the rest from EMPRESA; the inner join gives no row when the
// branch has no company row. In adqEfdProdutos the tax condition stands in the join, so a product
// without a rate in the branch is listed with a null situation and rate.
void registerEfd(Catalogue& c) {
  // clang-format off
  c.query("adqEfdEstabelecimento")
      .about("the branch of a company with the company's name, registrations and address, for the EFD file")
      .params({"P_CDEMPRESA", "P_CDFILIAL"})
      .columns({{"NMRAZSOCEMPR", FT::String, 60}, {"NRINSJUREMPR", FT::String, 20}, {"NRINSJURFILI", FT::String, 20},
                {"NMFILIAL", FT::String, 60},     {"SGESTADO", FT::String, 2},      {"NRINSCESTA", FT::String, 20},
                {"CDINSCMUNI", FT::String, 20},   {"DSENDEEMPR", FT::String, 60},   {"NRLOGRADEMPR", FT::String, 10},
                {"DSCOMPENDEMP", FT::String, 40}, {"NMBAIREMPR", FT::String, 40},   {"NRCEPEMPR", FT::String, 9},
                {"CDMUNICIPIO", FT::String, 7},   {"NRTELEFOEMPR", FT::String, 20}})
      .exactColumns()
      .sql(R"(SELECT E.NMRAZSOCEMPR, E.NRINSJUREMPR, F.NRINSJURFILI, F.NMFILIAL, F.SGESTADO, E.NRINSCESTA,
       E.CDINSCMUNI, E.DSENDEEMPR, E.NRLOGRADEMPR, E.DSCOMPENDEMP, E.NMBAIREMPR, E.NRCEPEMPR, E.CDMUNICIPIO,
       E.NRTELEFOEMPR
  FROM FILIAL F
  JOIN EMPRESA E ON E.CDEMPRESA = F.CDEMPRESA
 WHERE F.CDFILIAL = :P_CDFILIAL AND F.CDEMPRESA = :P_CDEMPRESA)");

  // Looked up by the book's code alone, with no branch or period; an unknown code gives no row.
  // The three ID columns come as the one-character codes stored in LIVROMAGNETICO.
  c.query("adqEfdLivro")
      .about("an electronic tax book with the purpose, profile and inventory flag of its EFD file")
      .param("P_CDLIVROMAG", ParamType::Text, 10)
      .columns({{"CDLIVROMAG", FT::String, 10}, {"NMLIVROMAG", FT::String, 50}, {"IDFINALIDADE", FT::String, 1},
                {"IDPERFIL", FT::String, 1},    {"IDINVENTARIO", FT::String, 1}})
      .exactColumns()
      .sql(R"(SELECT CDLIVROMAG, NMLIVROMAG, IDFINALIDADE, IDPERFIL, IDINVENTARIO FROM LIVROMAGNETICO
 WHERE CDLIVROMAG = :P_CDLIVROMAG)");

  {
    // One row comes for each reduction, with its totals as stored: nothing is summed, and a null
    // total stays null for the reader to handle. Reductions without a printer serial are left out,
    // as the serial is the first sort key and names the printer.
    auto b = c.query("adqEfdReducoes");
    b.about("the reductions Z of the branch's fiscal printers in a period, by printer and day");
    b.params({"P_CDFILIAL"});
    // Adds P_DTINI and P_DTFIN after the branch; the SQL below names them through dayPeriod.
    period(b);
    b.columns({{"NRSERIEREDZ", FT::String, 30}, {"DSMODMARCAECF", FT::String, 60}, {"NRECFREDZ", FT::String, 3},
               {"CDCAIXA", FT::String, 3},      {"DTREDUCAOZ", FT::DateTime},      {"NRREINIREDZ", FT::String, 10},
               {"NRREDREDZ", FT::String, 10},   {"NRULTCFREDZ", FT::String, 10},   {"VRGRANTOTREDZ", FT::Float},
               {"VRVENBRUREDZ", FT::Float},     {"VRSTRIBREDZ", FT::Float},        {"VRISENCREDZ", FT::Float},
               {"VRNINCIDREDZ", FT::Float},     {"VRTOTCANREDZ", FT::Float},       {"VRTOTDESREDZ", FT::Float},
               {"VRTOTACRREDZ", FT::Float}})
        .exactColumns()
        .sql(R"(SELECT R.NRSERIEREDZ, R.DSMODMARCAECF, R.NRECFREDZ, R.CDCAIXA, R.DTREDUCAOZ, R.NRREINIREDZ,
       R.NRREDREDZ, R.NRULTCFREDZ, R.VRGRANTOTREDZ, R.VRVENBRUREDZ, R.VRSTRIBREDZ, R.VRISENCREDZ,
       R.VRNINCIDREDZ, R.VRTOTCANREDZ, R.VRTOTDESREDZ, R.VRTOTACRREDZ
  FROM REDUCAOZ R
 WHERE R.CDFILIAL = :P_CDFILIAL AND R.NRSERIEREDZ IS NOT NULL AND )" +
             dayPeriod("R.DTREDUCAOZ") + R"(
 ORDER BY R.NRSERIEREDZ, R.DTREDUCAOZ)");
  }
  // clang-format on

  // ICMS (T) and ISS (S) totalizers only; the taxes kept for other ends stay out.
  {
    // A totalizer is tied to its reduction by branch, register, printer number and the full
    // DTREDUCAOZ, not just its day, so two reductions of one day keep their own totalizers. The
    // joins are inner: a reduction with no T or S totalizer has no row here, though adqEfdReducoes
    // may still list it.
    auto b = c.query("adqEfdImpostosRedz");
    b.about("the ICMS and ISS rate totalizers of the branch's reductions Z in a period");
    b.params({"P_CDFILIAL"});
    // DTREDUCAOZ and NRSERIEREDZ are returned and sorted on as in adqEfdReducoes, which lets a
    // reader match each totalizer to its reduction; NRSEQALIQIMPRZ then orders the rates within
    // one reduction.
    period(b);
    // clang-format off
    b.columns({{"NRSERIEREDZ", FT::String, 30}, {"DTREDUCAOZ", FT::DateTime}, {"NRSEQALIQIMPRZ", FT::String, 2},
               {"VRALIQIMPRZ", FT::Float},      {"VRBCALCIMPRZ", FT::Float}, {"VRIMPOSTORZ", FT::Float},
               {"IDTRATIMPO", FT::String, 1}})
        .exactColumns()
        .sql(R"(SELECT R.NRSERIEREDZ, R.DTREDUCAOZ, I.NRSEQALIQIMPRZ, I.VRALIQIMPRZ, I.VRBCALCIMPRZ, I.VRIMPOSTORZ,
       T.IDTRATIMPO
  FROM REDUCAOZ R
  JOIN IMPOSTOREDZ I ON I.CDFILIAL = R.CDFILIAL AND I.CDCAIXA = R.CDCAIXA AND I.NRECFREDZ = R.NRECFREDZ
                    AND I.DTREDUCAOZ = R.DTREDUCAOZ
  JOIN IMPOSTO T ON T.CDIMPOSTO = I.CDIMPOSTO
 WHERE R.CDFILIAL = :P_CDFILIAL AND T.IDTRATIMPO IN ('T', 'S') AND )" +
             dayPeriod("R.DTREDUCAOZ") + R"(
 ORDER BY R.NRSERIEREDZ, R.DTREDUCAOZ, I.NRSEQALIQIMPRZ)");
  }
  // clang-format on

  // The coupons of the fiscal printers (a sale with a manual document has
  // no coupon number and stays out), cancelled ones with their items.
  {
    // IDSITUVENDA is returned and not filtered, so the reader has to tell cancelled sales apart.
    // The join to ITEMVENDA is inner, and a coupon without items gives no row; the one to PRODUTO
    // is outer, so an item whose product is gone still comes, with a null SGUNIDADE.
    auto b = c.query("adqEfdItensCupom");
    b.about("the items of the branch's fiscal printer coupons in a period, by printer, day and coupon");
    b.params({"P_CDFILIAL"});
    period(b);
    auto cols = saleItemColumns();
    // The columns appended from here on follow the order of the text added after kSaleItemSelect
    // below.
    cols.push_back({"NRSERIEIMPVND", FT::String, 30});
    cols.push_back({"NRCUPOMFIS", FT::String, 10});
    cols.push_back({"NRINSCRCONS", FT::String, 20});
    cols.push_back({"NMCONSVEND", FT::String, 60});
    // The rate is read from the sale item itself here, while adqEfdItensNfce takes it from the
    // ITVENDAIMPOS row.
    cols.push_back({"CDORDALIQIMPR", FT::String, 2});
    cols.push_back({"VRALIQIMPR", FT::Float});
    // The first piece is made a std::string because two character pointers cannot be added with +.
    b.columns(cols).exactColumns().sql(std::string("SELECT ") + kSaleItemSelect +
                                       R"(, V.NRSERIEIMPVND, V.NRCUPOMFIS, V.NRINSCRCONS, V.NMCONSVEND,
       I.CDORDALIQIMPR, I.VRALIQIMPR
  FROM VENDA V
  JOIN ITEMVENDA I ON I.CDFILIAL = V.CDFILIAL AND I.CDCAIXA = V.CDCAIXA AND I.NRSEQVENDA = V.NRSEQVENDA
  LEFT JOIN PRODUTO P ON P.CDPRODUTO = I.CDPRODUTO
 WHERE V.CDFILIAL = :P_CDFILIAL AND V.NRSERIEIMPVND IS NOT NULL AND V.NRCUPOMFIS IS NOT NULL AND )" +
                                       dayPeriod("V.DTENTRVENDA") + R"(
 ORDER BY V.NRSERIEIMPVND, V.DTENTRVENDA, V.NRCUPOMFIS, V.NRSEQVENDA, I.NRSEQUITVEND)");
  }

  {
    // The tax code '01' is tested in the join and not in the WHERE clause: an item without such a
    // row still comes, with its four tax columns null, where a test in WHERE would drop it. An
    // item appears once as long as it has at most one '01' row.
    auto b = c.query("adqEfdItensNfce");
    b.about("the items of the branch's NFC-e documents in a period with their ICMS rows");
    b.params({"P_CDFILIAL"});
    period(b);
    auto cols = saleItemColumns();
    cols.push_back({"NRACESSONFCE", FT::String, 44});
    cols.push_back({"NRNOTAFISCALCE", FT::String, 9});
    // The issue time is returned only; the period is tested on DTENTRVENDA. A document issued on 1
    // April at 00:05 for a sale entered under 31 March therefore belongs to March.
    cols.push_back({"DTEMISSAONFCE", FT::DateTime});
    // This column and the three after it come from ITVENDAIMPOS and are the ones that can be null
    // for want of a tax row.
    cols.push_back({"IDTPIMPOSFIS", FT::String, 1});
    cols.push_back({"VRPEALPRODIT", FT::Float});
    cols.push_back({"VRBASEPRODIT", FT::Float});
    cols.push_back({"VRIMPOSPRODIT", FT::Float});
    b.columns(cols).exactColumns().sql(std::string("SELECT ") + kSaleItemSelect +
                                       R"(, V.NRACESSONFCE, V.NRNOTAFISCALCE, V.DTEMISSAONFCE,
       X.IDTPIMPOSFIS, X.VRPEALPRODIT, X.VRBASEPRODIT, X.VRIMPOSPRODIT
  FROM VENDA V
  JOIN ITEMVENDA I ON I.CDFILIAL = V.CDFILIAL AND I.CDCAIXA = V.CDCAIXA AND I.NRSEQVENDA = V.NRSEQVENDA
  LEFT JOIN PRODUTO P ON P.CDPRODUTO = I.CDPRODUTO
  LEFT JOIN ITVENDAIMPOS X ON X.CDFILIAL = I.CDFILIAL AND X.CDCAIXA = I.CDCAIXA AND X.NRSEQVENDA = I.NRSEQVENDA
                          AND X.NRSEQUITVEND = I.NRSEQUITVEND AND X.CDIMPOSTO = '01'
 WHERE V.CDFILIAL = :P_CDFILIAL AND V.IDTPEMISVEND = 'N' AND V.NRACESSONFCE IS NOT NULL AND )" +
                                       dayPeriod("V.DTENTRVENDA") + R"(
 ORDER BY V.DTENTRVENDA, V.NRNOTAFISCALCE, V.NRSEQVENDA, I.NRSEQUITVEND)");
  }

  // A note's items live in ITEMPRODUTO, or in the AUX tables for a note
  // imported from outside; a note without items still comes, once.
  {
    // The note's columns repeat on each item row: a note with three items gives three rows, and
    // one without items gives a single row whose item, tax and unit columns are null. UNION ALL
    // puts the two item tables together without comparing rows, so equal rows are not merged. The
    // tax rows are joined in the same way, with '01' tested in both halves, by company, series,
    // note and item number.
    auto b = c.query("adqEfdItensNfe");
    b.about("the branch's NF-e notes of a period with their items and ICMS rows");
    // The company is needed besides the branch because series, notes and items are keyed by
    // CDEMPRESA; the branch only narrows the notes.
    b.params({"P_CDEMPRESA", "P_CDFILIAL"});
    period(b);
    // IDSTATUS and IDENTRSAIDOP are returned and not filtered, so notes of every status and both
    // directions arrive, and the reader must sort them out.
    b.columns({{"CDSERIE", FT::String, 3},         {"NRNOTAFISC", FT::String, 9}, {"DTEMISSAO", FT::DateTime},
               {"IDENTRSAIDOP", FT::String, 1},    {"IDSTATUS", FT::String, 1},   {"CDCLIENTE", FT::String, 15},
               {"NRACESSONFE", FT::String, 44},    {"CDSERIENFE", FT::String, 3}, {"CDMODELONF", FT::String, 2},
               {"NRSEQITPROD", FT::String, 4},     {"CDPRODUTO", FT::String, 20}, {"QTITEMPROD", FT::Float},
               {"VRUNITITEM", FT::Float},          {"VRDESCITEM", FT::Float},     {"CDFISOPENTF", FT::String, 5},
               {"CDSITUTRIBITNFE", FT::String, 3}, {"VRALIQITEM", FT::Float},     {"VRBASEITEM", FT::Float},
               {"VRIMPOSITEM", FT::Float},         {"SGUNIDADE", FT::String, 10}})
        .exactColumns()
        .sql(R"(SELECT N.CDSERIE, N.NRNOTAFISC, N.DTEMISSAO, N.IDENTRSAIDOP, N.IDSTATUS, N.CDCLIENTE, N.NRACESSONFE,
       S.CDSERIENFE, S.CDMODELONF, I.NRSEQITPROD, I.CDPRODUTO, I.QTITEMPROD, I.VRUNITITEM, I.VRDESCITEM,
       I.CDFISOPENTF, X.CDSITUTRIBITNFE, X.VRALIQITEM, X.VRBASEITEM, X.VRIMPOSITEM, P.SGUNIDADE
  FROM NOTAFISCAL N
  LEFT JOIN SERIENF S ON S.CDEMPRESA = N.CDEMPRESA AND S.CDSERIE = N.CDSERIE
  LEFT JOIN (SELECT CDEMPRESA, CDSERIE, NRNOTAFISC, NRSEQITPROD, CDPRODUTO, QTITEMPROD, VRUNITITEM, VRDESCITEM,
                    CDFISOPENTF FROM ITEMPRODUTO
             UNION ALL
             SELECT CDEMPRESA, CDSERIE, NRNOTAFISC, NRSEQITPROD, CDPRODUTO, QTITEMPROD, VRUNITITEM, VRDESCITEM,
                    CDFISOPENTF FROM ITEMPRODUTOAUX) I
         ON I.CDEMPRESA = N.CDEMPRESA AND I.CDSERIE = N.CDSERIE AND I.NRNOTAFISC = N.NRNOTAFISC
  LEFT JOIN (SELECT CDEMPRESA, CDSERIE, NRNOTAFISC, NRSEQITPROD, CDSITUTRIBITNFE, VRALIQITEM, VRBASEITEM,
                    VRIMPOSITEM FROM ITEMPROIMPOS WHERE CDIMPOSTO = '01'
             UNION ALL
             SELECT CDEMPRESA, CDSERIE, NRNOTAFISC, NRSEQITPROD, CDSITUTRIBITNFE, VRALIQITEM, VRBASEITEM,
                    VRIMPOSITEM FROM ITEMPROIMPOSAUX WHERE CDIMPOSTO = '01') X
         ON X.CDEMPRESA = I.CDEMPRESA AND X.CDSERIE = I.CDSERIE AND X.NRNOTAFISC = I.NRNOTAFISC
        AND X.NRSEQITPROD = I.NRSEQITPROD
  LEFT JOIN PRODUTO P ON P.CDPRODUTO = I.CDPRODUTO
 WHERE N.CDEMPRESA = :P_CDEMPRESA AND N.CDFILIAL = :P_CDFILIAL AND )" +
             dayPeriod("N.DTEMISSAO") + R"(
 ORDER BY N.DTEMISSAO, N.CDSERIE, N.NRNOTAFISC, I.NRSEQITPROD)");
  }

  // Takes the CDCLIENTE of an adqEfdItensNfe row, with the same width of 15. A code missing from
  // CLIENTE gives no row, and a null one matches nothing.
  c.query("adqEfdCliente")
      .about("a customer named by an NF-e note, as a participant of the EFD file")
      .param("P_CDCLIENTE", ParamType::Text, 15)
      .columns({{"CDCLIENTE", FT::String, 15}, {"NMRAZSOCCLIE", FT::String, 60}, {"NRINSJURCLIE", FT::String, 20}})
      .exactColumns()
      .sql("SELECT CDCLIENTE, NMRAZSOCCLIE, NRINSJURCLIE FROM CLIENTE WHERE CDCLIENTE = :P_CDCLIENTE");

  // clang-format off
  c.query("adqEfdProdutos")
      .about("the products with their ICMS situation and rate in the branch, for the items of the EFD file")
      .params({"P_CDFILIAL"})
      .columns({{"CDPRODUTO", FT::String, 20},   {"NMPRODUTO", FT::String, 50}, {"NMPRODIMPFIS", FT::String, 50},
                {"SGUNIDADE", FT::String, 10},   {"CDBARPRODUTO", FT::String, 50}, {"CDCEST", FT::String, 9},
                {"CDCLASFISC", FT::String, 10},  {"IDTPIMPOSFIS", FT::String, 1}, {"VRPEALIMPFIS", FT::Float}})
      .exactColumns()
      .sql(R"(SELECT P.CDPRODUTO, P.NMPRODUTO, P.NMPRODIMPFIS, P.SGUNIDADE, P.CDBARPRODUTO, P.CDCEST, P.CDCLASFISC,
       A.IDTPIMPOSFIS, A.VRPEALIMPFIS
  FROM PRODUTO P
  LEFT JOIN ALIQIMPFIS A ON A.CDFILIAL = :P_CDFILIAL AND A.CDPRODUTO = P.CDPRODUTO AND A.CDIMPOSTO = '01'
 ORDER BY P.CDPRODUTO)");

  // There is no period parameter: the sums are of the stock rows as they stand when the query
  // runs, whatever period the file covers. A product without a stock row is absent, while zero and
  // negative totals are kept. SUM skips nulls, so 5 and null give 5, but a product whose rows are
  // all null gets a null total.
  c.query("adqEfdInventario")
      .about("the branch's stock per product (every warehouse, place and lot), for the inventory of the EFD file")
      .params({"P_CDFILIAL"})
      .columns({{"CDPRODUTO", FT::String, 20}, {"QTESTOQUE", FT::Float}, {"VRESTOQUE", FT::Float}})
      .exactColumns()
      .sql(R"(SELECT CDPRODUTO, SUM(QTTOTALESTOQ) AS QTESTOQUE, SUM(VRTOTALESTOQ) AS VRESTOQUE FROM POSESTATU
 WHERE CDFILIAL = :P_CDFILIAL
 GROUP BY CDPRODUTO
 ORDER BY CDPRODUTO)");
}
// clang-format on

}  // namespace srv::sql
