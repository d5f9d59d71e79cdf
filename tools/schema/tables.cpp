// The tables of the store. Key columns are the ones the statements join and
// filter on; every other column stays nullable, as the store leaves them.
#include <algorithm>

#include "tools/schema/schema.h"

namespace schema {

namespace {

// These short builders each fix one ColumnType. Only V takes a size, because ColumnTypeSql reads
// size for Text alone: V("NRMESA", 4) becomes VARCHAR(4), or VARCHAR2(4) on Oracle.
Column V(const char* name, int size) { return {name, ColumnType::Text, size}; }
Column I(const char* name) { return {name, ColumnType::Integer, 0}; }
Column M(const char* name) { return {name, ColumnType::Money, 0}; }
// Three decimals against the two of M: where the engine applies the scale, 1.125 survives in a Q
// column but is rounded in an M column.
Column Q(const char* name) { return {name, ColumnType::Quantity, 0}; }
Column R(const char* name) { return {name, ColumnType::Rate, 0}; }
// DT is for values with a time of day and D for plain days. Oracle renders both as DATE, so the
// difference disappears from its DDL.
Column DT(const char* name) { return {name, ColumnType::DateTime, 0}; }
Column D(const char* name) { return {name, ColumnType::Date, 0}; }

// Codes shared by many tables, with one width each.
Column Filial(const char* name = "CDFILIAL") { return V(name, 4); }
Column Caixa(const char* name = "CDCAIXA") { return V(name, 3); }
// A caller can replace the name while the width stays: Produto("CDSUBPRODUTO") in ROTFABRICA is as
// wide as the CDPRODUTO beside it, so the two can hold the same codes.
Column Produto(const char* name = "CDPRODUTO") { return V(name, 20); }
// There is no default name here because the serial number column is named differently from table
// to table; the shared width of 30 keeps those columns comparable.
Column Serie(const char* name) { return V(name, 30); }

// Each entry follows the Table constructor: name, description, columns, key and, where needed,
// indexes. Names in a key or index must match a column of the same table exactly: DdlStatements
// compares key names to add NOT NULL and copies both kinds into the SQL.
std::vector<Table> build() {
  std::vector<Table> t;

  // The key allows one row per tax for a product in a branch. IDTPIMPOSFIS stays outside it, so
  // the same tax cannot be stored twice with different situations.
  t.push_back({"ALIQIMPFIS",
               "tax situation and rate of a product in a branch",
               {Filial(), Produto(), V("CDIMPOSTO", 2), V("IDTPIMPOSFIS", 1), R("VRPEALIMPFIS")},
               {"CDFILIAL", "CDPRODUTO", "CDIMPOSTO"}});

  t.push_back({"ARQSSINTEGRA",
               "lines of the Sintegra and SPED files stored by the generator program",
               {Filial(), V("CDLOJA", 4), Caixa(), I("NRSEQSINTEGRA"), V("DSARQSINTEGRA", 1000)},
               {"CDFILIAL", "CDLOJA", "CDCAIXA", "NRSEQSINTEGRA"}});

  t.push_back(
      {"CLIENTE", "customers", {V("CDCLIENTE", 15), V("NMRAZSOCCLIE", 60), V("NRINSJURCLIE", 20)}, {"CDCLIENTE"}});

  // NRCOMANDA comes third in the key, so the key is of little help to a search by order number
  // alone; the index covers that search.
  t.push_back({"COMANDAVEN",
               "orders (table orders, customer accounts, delivery orders) of a restaurant sale",
               {Filial(), V("NRVENDAREST", 10), V("NRCOMANDA", 10), V("DSCOMANDA", 50), V("IDORGCMDVENDA", 10),
                V("IDSTCOMANDA", 1), V("NRREQEXTCMD", 20), DT("DTHRABERCMD")},
               {"CDFILIAL", "NRVENDAREST", "NRCOMANDA"},
               {{"IX_COMANDAVEN_NRCOMANDA", {"NRCOMANDA"}}}});

  // The key starts with the printer's serial number, not with the branch, so CDFILIAL and CDCAIXA
  // are ordinary nullable columns here. The second index puts the serial before the date, which
  // suits a filter on one printer over a range of dates.
  t.push_back({"DOCNFISCECF",
               "non-fiscal documents issued by a fiscal printer",
               {Serie("NRSERIEEFCDOCNF"), V("NRSEQECFDOCNF", 10), Filial(), Caixa(), V("NRCOODOCNFIS", 10),
                V("NRGNFDOCNFIS", 10), V("NRGRGDOCNFIS", 10), V("NRCDCDOCNFIS", 10), V("IDTPDENOMDOCNF", 2),
                DT("DTHRFINEMISEFC"), DT("DTMOVIDOCNFIS"), V("NRVENDAREST", 10)},
               {"NRSERIEEFCDOCNF", "NRSEQECFDOCNF"},
               {{"IX_DOCNFISCECF_NRVENDAREST", {"NRVENDAREST"}},
                {"IX_DOCNFISCECF_SERIE", {"NRSERIEEFCDOCNF", "DTMOVIDOCNFIS"}}}});

  t.push_back(
      {"EMPRESA",
       "companies",
       {V("CDEMPRESA", 4), V("NMRAZSOCEMPR", 60), V("NRINSJUREMPR", 20), V("NRINSCESTA", 20), V("CDINSCESTA", 20),
        V("CDINSCMUNI", 20), V("DSENDEEMPR", 60), V("NRLOGRADEMPR", 10), V("DSCOMPENDEMP", 40), V("NMBAIREMPR", 40),
        V("NRCEPEMPR", 9), V("CDMUNICIPIO", 7), V("NMCONTEMPR", 40), V("NRTELEFOEMPR", 20)},
       {"CDEMPRESA"}});

  // CDFAMILISALD is not part of the key, so a product has at most one family in each branch.
  // PRODUTO has a column of the same name and width.
  t.push_back({"FAMSALDOPROD",
               "stock family of a product in a branch",
               {Filial(), Produto(), V("CDFAMILISALD", 3)},
               {"CDFILIAL", "CDPRODUTO"}});

  // CDEMPRESA leads from tables keyed by branch to those keyed by company, such as PARAMEMPRESA
  // and NOTAFISCAL. Being outside the key, it gives a branch a single company.
  t.push_back(
      {"FILIAL",
       "branches",
       {Filial(), V("NMFILIAL", 60), V("CDEMPRESA", 4), V("NRINSJURFILI", 20), V("CDSEGMER", 4), V("SGESTADO", 2)},
       {"CDFILIAL"}});

  t.push_back({"GRUPPROD", "product groups", {V("CDGRUPPROD", 10), V("NMGRUPPROD", 50)}, {"CDGRUPPROD"}});

  // The key holds the serial number and not CDCAIXA, so several printers can be registered for the
  // same register of a branch.
  t.push_back({"IMPFISPERS",
               "fiscal printers registered per branch",
               {Filial(), Serie("NRSERIEIMPRPERS"), V("NRECFIMPRPERS", 3), Caixa(), V("DSMODMARCAECF", 60)},
               {"CDFILIAL", "NRSERIEIMPRPERS"}});

  t.push_back({"IMPOSTO",
               "taxes",
               {V("CDIMPOSTO", 2), V("NMIMPOSTO", 40), V("SGIMPOSTO", 10), V("CDINTIMPOSTO", 10), V("IDTRATIMPO", 1)},
               {"CDIMPOSTO"}});

  // The first four key columns repeat the key of REDUCAOZ; the tax and the sequence then tell
  // apart the totalizers of one reduction, so the same tax can appear under sequences "01" and
  // "02". DTREDUCAOZ is compared with its time of day, so both tables must store the identical
  // value for their rows to meet.
  t.push_back({"IMPOSTOREDZ",
               "tax totalizers of a reduction Z",
               {Filial(), Caixa(), V("NRECFREDZ", 3), DT("DTREDUCAOZ"), V("CDIMPOSTO", 2), V("NRSEQALIQIMPRZ", 2),
                R("VRALIQIMPRZ"), M("VRBCALCIMPRZ"), M("VRIMPOSTORZ")},
               {"CDFILIAL", "CDCAIXA", "NRECFREDZ", "DTREDUCAOZ", "CDIMPOSTO", "NRSEQALIQIMPRZ"}});

  // Extends the key of COMANDAVEN with the item number. DdlStatements emits no foreign keys, here
  // or elsewhere, so the engine neither demands the parent order nor deletes its items with it;
  // the statements must keep the two in step.
  t.push_back({"ITCOMANDAVEN",
               "items of an order",
               {Filial(), V("NRVENDAREST", 10), V("NRCOMANDA", 10), V("NRPRODCOMVEN", 6), Produto(), Q("QTPRODCOMVEN"),
                M("VRPRECCOMVEN"), M("VRPRECCLCOMVEN"), M("VRDESCCOMVEN"), M("VRACRCOMVEN"), V("IDSTPRCOMVEN", 1),
                V("NRMESADSCOMORIT", 50), DT("DTHRINCCOMVEN")},
               {"CDFILIAL", "NRVENDAREST", "NRCOMANDA", "NRPRODCOMVEN"}});

  // One row per product and branch: a new price has to replace the old one, since the key refuses
  // a second row. The table therefore holds no price history, only DTULTALTPRECO.
  t.push_back({"ITEMPRECO",
               "base price of a product in a branch",
               {Filial(), Produto(), M("VRPRECITEM"), M("VRPRECITEMCL"), V("IDPRECVARIA", 1), DT("DTULTALTPRECO")},
               {"CDFILIAL", "CDPRODUTO"}});

  // The items of NF-e notes: the first table holds the notes' items, the
  // second (AUX) the items of notes imported from outside; their tax rows alike.
  const std::vector<Column> nfItem{V("CDEMPRESA", 4),  V("CDSERIE", 3),  V("NRNOTAFISC", 9), V("NRSEQITPROD", 4),
                                   Produto(),          Q("QTITEMPROD"),  M("VRUNITITEM"),    M("VRDESCITEM"),
                                   M("VRENCARGODESC"), M("VRFRETEITEM"), M("VRSEGURITEM"),   M("VROUTRASDESPITEM"),
                                   V("CDFISOPENTF", 5)};
  const std::vector<std::string> nfItemKey{"CDEMPRESA", "CDSERIE", "NRNOTAFISC", "NRSEQITPROD"};
  const std::vector<Column> nfTax{V("CDEMPRESA", 4),   V("CDSERIE", 3),   V("NRNOTAFISC", 9),
                                  V("NRSEQITPROD", 4), V("CDIMPOSTO", 2), V("CDSITUTRIBITNFE", 3),
                                  R("VRALIQITEM"),     M("VRBASEITEM"),   M("VRIMPOSITEM")};
  // Adding CDIMPOSTO to the item key gives each item at most one row per tax.
  const std::vector<std::string> nfTaxKey{"CDEMPRESA", "CDSERIE", "NRNOTAFISC", "NRSEQITPROD", "CDIMPOSTO"};
  // The shared lists are copied into each table, so they remain intact for the next one. A column
  // added to nfItem or nfTax reaches both the plain and the AUX table, which keeps each pair
  // identical.
  t.push_back({"ITEMPRODUTO", "items of an NF-e note", nfItem, nfItemKey});
  t.push_back({"ITEMPRODUTOAUX", "items of an imported NF-e note", nfItem, nfItemKey});
  t.push_back({"ITEMPROIMPOS", "tax rows of an NF-e item", nfTax, nfTaxKey});
  t.push_back({"ITEMPROIMPOSAUX", "tax rows of an imported NF-e item", nfTax, nfTaxKey});

  // CDFILIALEST is a second branch code, built with Filial so that it has the width of CDFILIAL.
  // It may differ from the branch of the sale, and the index serves filters that use the two
  // together.
  t.push_back({"ITEMVENDA",
               "items of a sale (a cancelled sale keeps its items here too)",
               {Filial(), Caixa(), V("NRSEQVENDA", 10), V("NRSEQUITVEND", 4), Produto(), Q("QTPRODVEND"),
                M("VRUNITVEND"), M("VRUNITVENDCL"), M("VRDESITVEND"), M("VRACRITVEND"), V("NRORDITCUPFIS", 5),
                V("CDORDALIQIMPR", 2), R("VRALIQIMPR"), Filial("CDFILIALEST")},
               {"CDFILIAL", "CDCAIXA", "NRSEQVENDA", "NRSEQUITVEND"},
               {{"IX_ITEMVENDA_CDFILIALEST", {"CDFILIAL", "CDFILIALEST"}}}});

  // Mirrors ITEMVENDA under column names of its own, with the same types and widths, but has no
  // counterpart for VRUNITVENDCL and CDFILIALEST. A change to the width of a shared value belongs
  // in both tables.
  t.push_back(
      {"ITVENDACAN",
       "cancelled items: items cancelled in a sale and the items of cancelled sales",
       {Filial(), Caixa(), V("NRSEQVENDA", 10), V("NRSEQITVENDC", 4), Produto(), Q("QTPRODVENDC"), M("VRUNITVENDC"),
        M("VRDESITVENDC"), M("VRACRITVENDC"), V("NRORDITCUPFISCA", 5), V("CDORDALIQIMPRIC", 2), R("VRALIQIMPRIC")},
       {"CDFILIAL", "CDCAIXA", "NRSEQVENDA", "NRSEQITVENDC"}});

  // The first four key columns are the key of ITEMVENDA, so a join on them can return several tax
  // rows per item and would multiply item amounts if they were summed after it.
  t.push_back({"ITVENDAIMPOS",
               "tax rows of a sale item",
               {Filial(), Caixa(), V("NRSEQVENDA", 10), V("NRSEQUITVEND", 4), V("CDIMPOSTO", 2), V("IDTPIMPOSFIS", 1),
                R("VRPEALPRODIT"), M("VRBASEPRODIT"), M("VRIMPOSPRODIT")},
               {"CDFILIAL", "CDCAIXA", "NRSEQVENDA", "NRSEQUITVEND", "CDIMPOSTO"}});

  t.push_back({"LIVROMAGNETICO",
               "electronic tax books",
               {V("CDLIVROMAG", 10), V("NMLIVROMAG", 50), V("IDFINALIDADE", 1), V("IDPERFIL", 1), V("IDINVENTARIO", 1)},
               {"CDLIVROMAG"}});

  // CDALMOXARIFE and CDLOCALESTOQ have the names and widths they have in POSESTATU, where they are
  // part of the key, so a shop's pair can select its stock rows.
  t.push_back({"LOJA",
               "shops of a branch with their stock place",
               {Filial(), V("CDLOJA", 4), V("NMLOJA", 50), V("CDALMOXARIFE", 4), V("CDLOCALESTOQ", 4)},
               {"CDFILIAL", "CDLOJA"}});

  t.push_back({"MESA",
               "tables of a restaurant",
               {Filial(), V("NRMESA", 4), V("NMMESA", 30), V("IDSTMESA", 1), I("QTLUGARMESA")},
               {"CDFILIAL", "NRMESA"}});

  // NRSEQVENDA is nullable and outside the key, so a sale can have several movements, and a
  // movement can exist without a sale. Beyond branch and register the key only helps with
  // NRSEQMOVCAIXA; the two indexes cover searches by sale and by date.
  t.push_back(
      {"MOVCAIXA",
       "cash movements: payments (E), reversals (C), change (S), withdrawals (G), "
       "fund supplies (U) and account receipts (A)",
       {Filial(), Caixa(), V("NRSEQMOVCAIXA", 10), DT("DTABERCAIX"), DT("DTMOVIMCAIXA"), V("IDTIPOMOVIVE", 1),
        V("CDTIPORECE", 3), M("VRMOVIVEND"), V("NRSEQVENDA", 10), Serie("NRSERCAIXADOCNF"), V("NRSEQCAIXADOCNF", 10)},
       {"CDFILIAL", "CDCAIXA", "NRSEQMOVCAIXA"},
       {{"IX_MOVCAIXA_VENDA", {"CDFILIAL", "CDCAIXA", "NRSEQVENDA"}},
        {"IX_MOVCAIXA_DTMOVIMCAIXA", {"CDFILIAL", "CDCAIXA", "DTMOVIMCAIXA"}}}});

  t.push_back(
      {"MUNICIPIO", "municipalities", {V("CDMUNICIPIO", 7), V("NMMUNICIPIO", 60), V("SGESTADO", 2)}, {"CDMUNICIPIO"}});

  // Notes are numbered per company and series, so CDFILIAL is not in the key. The three key
  // columns also open nfItemKey and nfTaxKey, which ties a note to its items and taxes. The 44
  // characters of NRACESSONFE are the length of an NF-e access key.
  t.push_back({"NOTAFISCAL",
               "NF-e notes issued or received",
               {V("CDEMPRESA", 4), V("CDSERIE", 3), V("NRNOTAFISC", 9), Filial(), DT("DTEMISSAO"), V("IDENTRSAIDOP", 1),
                V("IDSTATUS", 1), V("IDSTATUSNFE", 1), V("CDCLIENTE", 15), V("NRINSJURNF", 20), V("NRACESSONFE", 44),
                M("VRPRODUTOS"), M("VRNOTAFISC")},
               {"CDEMPRESA", "CDSERIE", "NRNOTAFISC"}});

  // NRSEQUENCIAL is text, so the engine compares it character by character: "10" sorts before "9"
  // unless the values are padded to one length or converted first.
  t.push_back({"NOVOCODIGO",
               "counters: alteration counters, the first receipt of a day and others",
               {V("CDCONTADOR", 120), V("NRSEQUENCIAL", 30)},
               {"CDCONTADOR"}});

  t.push_back({"PARAMEMPRESA",
               "parameters of a company",
               {V("CDEMPRESA", 4), V("IDREGIMETRIB", 1), V("CDCNAE", 10)},
               {"CDEMPRESA"}});

  // With an empty key DdlStatements writes neither a constraint nor NOT NULL, so the DDL itself
  // does not limit the table to one row.
  t.push_back({"PARAMGERAL", "general parameters (one row)", {V("CDPICTPROD", 20), V("NMSISTEMA", 40)}, {}});

  t.push_back({"PARAVEND",
               "sales parameters of a branch",
               {Filial(), V("IDUTILMODPROD", 1), V("CDGRPRODPDV", 10), V("CDCLIENTE", 15), V("CDLOJA", 4),
                V("IDIMPCUPFIS", 1), V("IDENVIACDBARXML", 1), V("IDBAIXAESTQVND", 1), V("IDPERMDESCVND", 1),
                R("VRMAXDESCVND"), V("IDSOLICCPFVND", 1), I("QTDIASVALIDPRE")},
               {"CDFILIAL"}});

  // All six key columns become NOT NULL, so stock without a lot or sub-lot still needs a value in
  // NRLOTEESTQ and NRSUBLOTE. A lookup that leaves out one of the six can return several rows, and
  // its quantities must then be summed.
  t.push_back({"POSESTATU",
               "current stock position per branch, product, warehouse, place, lot and sub-lot",
               {Filial(), Produto(), V("CDALMOXARIFE", 4), V("CDLOCALESTOQ", 4), V("NRLOTEESTQ", 10),
                V("NRSUBLOTE", 10), Q("QTTOTALESTOQ"), M("VRTOTALESTOQ"), DT("DTULTMOVIMEN"), DT("DTHOMOLOGATVL")},
               {"CDFILIAL", "CDPRODUTO", "CDALMOXARIFE", "CDLOCALESTOQ", "NRLOTEESTQ", "NRSUBLOTE"}});

  // A product has one external code at most, but nothing in the DDL makes CDPRODUTOEXT unique, so
  // a search by external code can find several products.
  t.push_back({"PRODEXTERNO",
               "external code of a product (delivery channels)",
               {Produto(), V("CDPRODUTOEXT", 30)},
               {"CDPRODUTO"}});

  t.push_back({"PRODMODFILI",
               "products of the branch models",
               {Filial(), Produto(), V("CDMODFILI", 4)},
               {"CDFILIAL", "CDPRODUTO"}});

  // clang-format off
  t.push_back({"PRODUTO", "products and the nodes of the product tree (lower levels)",
               {Produto(), V("CDARVPROD", 20), I("CDNVPRODUTO"), V("NMPRODUTO", 50),
                V("NMPRODIMPFIS", 50), V("SGUNIDADE", 10), V("CDBARPRODUTO", 50), V("CDCEST", 9),
                V("CDCLASFISC", 10), V("IDPESAPROD", 1), V("IDPRODATIVPR", 1), V("IDORIGPRODPR", 1),
                V("CDFAMILISALD", 3), V("CDPRODINTE", 20), V("IDIMPPRODUTO", 1),
                V("IDTIPOCOMPPROD", 1), V("CDPROTECLADO", 20), Q("QTTARAPROD"), DT("DTINIVGPROMOC"),
                DT("DTFINVGPROMOC")},
               {"CDPRODUTO"}});
  // clang-format on

  t.push_back({"PRODUTOSEG", "products of a market segment", {V("CDSEGMER", 4), Produto()}, {"CDSEGMER", "CDPRODUTO"}});

  // CDFILISUBGR holds either a branch code or "P", and being in the key it lets a product be
  // listed under both. A query that accepts the branch as well as "P" can then return that product
  // twice.
  t.push_back({"PRSUBGRPROD",
               "products of a product group, for one branch or for all (CDFILISUBGR \"P\")",
               {V("CDGRUPPROD", 10), V("CDFILISUBGR", 4), Produto()},
               {"CDGRUPPROD", "CDFILISUBGR", "CDPRODUTO"}});

  // clang-format off
  t.push_back({"REDUCAOZ", "reductions Z of the fiscal printers",
               {Filial(), Caixa(), V("NRECFREDZ", 3), DT("DTREDUCAOZ"), Serie("NRSERIEREDZ"),
                V("DSMODMARCAECF", 60), V("NRUSUARIOMFD", 10), V("NRREDREDZ", 10), V("NRULTCFREDZ", 10),
                V("NRREINIREDZ", 10), DT("DTEMISREDZ"), M("VRVENBRUREDZ"), M("VRGRANTOTREDZ"),
                M("VRSTRIBREDZ"), M("VRISENCREDZ"), M("VRNINCIDREDZ"), M("VRTOTCANREDZ"),
                M("VRTOTDESREDZ"), M("VRTOTACRREDZ"), V("IDENVIOXMLREDZ", 1)},
               {"CDFILIAL", "CDCAIXA", "NRECFREDZ", "DTREDUCAOZ"},
               {{"IX_REDUCAOZ_SERIE", {"NRSERIEREDZ", "DTREDUCAOZ"}}}});
  // clang-format on

  t.push_back({"REGISTROMESA",
               "closing records of restaurant tables and accounts",
               {Filial(), V("NRVENDAREST", 10), V("NRMESA", 4), V("IDSITUACAO", 1), DT("DTHRABERTURA"),
                DT("DTHRFECHAMENTO"), M("VRTOTAL")},
               {"CDFILIAL", "NRVENDAREST"}});

  // Exceptions to the base price of ITEMPRECO for a client, a shop and a
  // time of day (see README: how a price is resolved).
  t.push_back({"REGRAPRECO",
               "price rules: client prices, discounts and surcharges by shop and time of day",
               {Filial(), Produto(), V("NRSEQREGRA", 4), V("CDCLIENTE", 15), V("CDLOJA", 4), V("HRINIREGRA", 4),
                V("HRFINREGRA", 4), D("DTINIVIGREGRA"), D("DTFINVIGREGRA"), V("IDTIPOREGRA", 1), V("IDPERCVALOR", 1),
                M("VRREGRA")},
               {"CDFILIAL", "CDPRODUTO", "NRSEQREGRA"}});

  // Both codes are products, and the component is in the key, so a component appears once per
  // product and its whole quantity belongs in that row. ROTFABRICA has the same shape without the
  // branch.
  t.push_back({"ROTFABLOCAL",
               "branch recipe: components of a product made in the branch",
               {Filial(), Produto(), Produto("CDSUBPRODLOC"), Q("QTSUBPRODLOC")},
               {"CDFILIAL", "CDPRODUTO", "CDSUBPRODLOC"}});

  t.push_back({"ROTFABRICA",
               "standard recipe: components of a product",
               {Produto(), Produto("CDSUBPRODUTO"), Q("QTSUBPRODROT")},
               {"CDPRODUTO", "CDSUBPRODUTO"}});

  t.push_back({"SERIENF",
               "NF-e series of a company",
               {V("CDEMPRESA", 4), V("CDSERIE", 3), V("CDSERIENFE", 3), V("CDMODELONF", 2)},
               {"CDEMPRESA", "CDSERIE"}});

  t.push_back({"TIPORECE",
               "payment types (IDTIPORECE \"1\" credit card, \"2\" debit card)",
               {V("CDTIPORECE", 3), V("NMTIPORECE", 40), V("IDTIPORECE", 1), V("CDADMINCART", 20)},
               {"CDTIPORECE"}});

  // Adds a totalizer number to the key of REDUCAOZ. NRSERIEREDZ is repeated outside the key, so
  // rows can be filtered by printer without a join.
  t.push_back({"TOTNFISCREDZ",
               "non-fiscal totalizers of a reduction Z",
               {Filial(), Caixa(), V("NRECFREDZ", 3), DT("DTREDUCAOZ"), V("NRTOTNFISCRZ", 2), Serie("NRSERIEREDZ"),
                V("DSTOTNFISCRZ", 30), M("VRACUTOTNFIS")},
               {"CDFILIAL", "CDCAIXA", "NRECFREDZ", "DTREDUCAOZ", "NRTOTNFISCRZ"}});

  // The opening time is part of the key, so a register can have several turns on one day. MOVCAIXA
  // has DTABERCAIX too, which can link a movement to its turn. DTFECHCAIX is nullable, so a turn
  // can be stored before it is closed.
  t.push_back({"TURCAIXA",
               "cash register turns",
               {Filial(), Caixa(), DT("DTABERCAIX"), DT("DTMOVTURCAIX"), DT("DTFECHCAIX"), V("CDOPERADOR", 10),
                M("VRABERCAIX")},
               {"CDFILIAL", "CDCAIXA", "DTABERCAIX"}});

  // clang-format off
  t.push_back({"VENDA", "sales (fiscal coupons, NFC-e documents and sales with a manual document)",
               {Filial(), Caixa(), V("NRSEQVENDA", 10), DT("DTABERTUR"), DT("DTVENDA"), DT("DTENTRVENDA"),
                V("IDSITUVENDA", 1), V("IDORIGEMVENDA", 10), Serie("NRSERIEIMPVND"), V("NRCUPOMFIS", 10),
                V("NRCONTCUPOMFISC", 10), V("NRSERIEVND", 5), V("NRORDEMVND", 10), V("NRINSCRCONS", 20),
                V("NMCONSVEND", 60), V("SGESTADO", 2), V("CDCLIENTE", 15), V("CDOPERADOR", 10),
                M("VRTOTVENDA"), V("IDTPEMISVEND", 1), V("NRACESSONFCE", 44), V("NRACESSOCANC", 44),
                V("NRNOTAFISCALCE", 9), DT("DTEMISSAONFCE"), V("NRVENDAREST", 10), V("NRMESA", 4),
                V("NRCOMANDAVND", 10), V("DSCOMANDAVND", 50), V("NRREQEXTVND", 20), DT("DTABERVENDA")},
               {"CDFILIAL", "CDCAIXA", "NRSEQVENDA"},
               {{"IX_VENDA_DTENTRVENDA", {"CDFILIAL", "DTENTRVENDA"}},
                {"IX_VENDA_SERIE", {"NRSERIEIMPVND", "DTVENDA"}}}});
  // clang-format on

  t.push_back(
      {"VENDAREST",
       "restaurant sales: a table or account while it is open, and after",
       {Filial(), V("NRVENDAREST", 10), V("NRMESA", 4), DT("DTHRABERMESA"), V("IDSTMESAAUX", 1), I("QTPESMESA")},
       {"CDFILIAL", "NRVENDAREST"},
       {{"IX_VENDAREST_DTHRABERMESA", {"CDFILIAL", "DTHRABERMESA"}}}});

  t.push_back({"XMLESTOQUE",
               "stock XML documents for the tax authority",
               {Filial(), V("NRSEQXMLESTQ", 10), DT("DTGERXMLESTQ"), V("IDENVIOXMLESTQ", 1)},
               {"CDFILIAL", "NRSEQXMLESTQ"}});

  // Sorting fixes the order whatever the order of the entries above, and with it the order of the
  // statements DdlStatements returns. Table names must be unique, since std::sort promises no
  // order between equal ones.
  std::sort(t.begin(), t.end(), [](const Table& a, const Table& b) { return a.name < b.name; });
  return t;
}

}  // namespace

const std::vector<Table>& StoreTables() {
  // Built on the first call and kept until the program ends, so the pointers FindTable returns
  // stay valid. Initialization of a local static is thread-safe, and it also lets other static
  // initializers call this function.
  static const std::vector<Table> tables = build();
  return tables;
}

}  // namespace schema
