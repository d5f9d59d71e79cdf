// The store schema: it loads on SQLite with the declared types and keys, the
// checked-in DDL files are its rendering, and every column the statements
// of the catalogue name is there.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "kal/text.h"
#include "tools/schema/store_ddl.h"

namespace {

// Checks the schema generator without a server, by running its output on in-memory SQLite and by
// comparing its rendered text with files on disk and between dialects. Mem gives a test its own
// empty database, which is filled through CreateStore or statement by statement and then read back
// as rows of text. The declarations from StoreTables and FindTable are the reference for what
// SQLite reports, and are themselves held against the list in statementColumns. Tests share no
// database, so they can run in any order.
struct Mem {
  sqlite3* db = nullptr;
  // Each ":memory:" connection has a database of its own that vanishes on close, so no test sees
  // tables made by another.
  Mem() { sqlite3_open(":memory:", &db); }
  ~Mem() { sqlite3_close(db); }
  std::vector<std::vector<std::string>> query(const std::string& sql) const {
    sqlite3_stmt* st = nullptr;
    // A query that doesn't compile throws, so a misspelt table name can't pass for an empty
    // result. SQLite leaves st null in that case, and there is nothing to finalize before leaving.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db));
    std::vector<std::vector<std::string>> out;
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const unsigned char* t = sqlite3_column_text(st, i);
        // Values arrive as text whatever their type, which is why the tests compare flags with "1"
        // and "0". A NULL comes as a null pointer, from which a std::string must not be built, so
        // it becomes "".
        row.push_back(t ? reinterpret_cast<const char*>(t) : "");
      }
      out.push_back(row);
    }
    // The statement has to be finalized before the destructor runs, because sqlite3_close refuses
    // to close a connection that still has open statements.
    sqlite3_finalize(st);
    return out;
  }
};

TEST(StoreSchema, LoadsOnSqliteWithDeclaredTypesAndKeys) {
  Mem m;
  schema::CreateStore(m.db);
  std::set<std::string> tables;
  for (const auto& r : m.query("SELECT name FROM sqlite_master WHERE type = 'table'")) tables.insert(r[0]);
  // Equal counts here, together with the lookup of each declared table in the loop, show that the
  // two sets of names are the same and that no extra table was created.
  ASSERT_EQ(tables.size(), schema::StoreTables().size());
  for (const schema::Table& t : schema::StoreTables()) {
    SCOPED_TRACE(t.name);
    ASSERT_TRUE(tables.count(t.name));
    const auto info = m.query("PRAGMA table_info(" + t.name + ")");  // cid name type notnull dflt pk
    // The loop below is bounded by info but also indexes t.columns, so a difference in length has
    // to stop the test here. The rows come in column order, which lets position i pair the two
    // lists and makes the declared order part of the check.
    ASSERT_EQ(info.size(), t.columns.size());
    for (std::size_t i = 0; i < info.size(); ++i) {
      const schema::Column& c = t.columns[i];
      EXPECT_EQ(info[i][1], c.name);
      EXPECT_EQ(info[i][2], schema::ColumnTypeSql(c, schema::Dialect::SQLite));
      const auto k = std::find(t.key.begin(), t.key.end(), c.name);
      const bool isKey = k != t.key.end();
      // SQLite does not imply NOT NULL for an ordinary primary key column, so the flag shows up
      // only if the DDL spells it out.
      EXPECT_EQ(info[i][3], isKey ? "1" : "0") << c.name << ": only key columns are NOT NULL";
      // The pk field is the column's place in the key counted from 1, or 0 outside it. For the
      // second key column k - t.key.begin() is 1, so "2" is expected; the right columns in the
      // wrong key order would fail.
      EXPECT_EQ(info[i][5], isKey ? std::to_string(k - t.key.begin() + 1) : "0") << c.name;
    }
  }
  // Date-times are DATETIME on SQLite (TIMESTAMP would come back as text).
  EXPECT_EQ(m.query("SELECT type FROM pragma_table_info('VENDA') WHERE name = 'DTVENDA'")[0][0], "DATETIME");
  // The name is part of the filter because SQLite also lists the indexes it makes by itself for
  // primary keys under type 'index'.
  const auto ix = m.query("SELECT name FROM sqlite_master WHERE type = 'index' AND name = 'IX_VENDA_DTENTRVENDA'");
  EXPECT_EQ(ix.size(), 1u);
}

TEST(StoreSchema, AFailedCreationLeavesNothingBehind) {
  Mem m;
  // A database that already has one of the store's tables: the creation
  // fails naming it and creates none of the others.
  ASSERT_EQ(sqlite3_exec(m.db, "CREATE TABLE VENDA (X INTEGER)", nullptr, nullptr, nullptr), SQLITE_OK);
  try {
    schema::CreateStore(m.db);
    // FAIL records the failure and returns from the test without throwing, so the handler below
    // sees only what CreateStore threw.
    FAIL() << "CreateStore over an existing VENDA succeeded";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("VENDA"), std::string::npos) << e.what();
  }
  // The one table left is the VENDA made above. Any table created before the collision and not
  // undone would raise the count, wherever VENDA stands in the creation order.
  EXPECT_EQ(m.query("SELECT name FROM sqlite_master WHERE type = 'table'").size(), 1u);
}

std::string fileText(const std::filesystem::path& p) {
  // Binary mode keeps line endings as they are stored. Text mode on Windows would turn CRLF into
  // LF and hide a difference from the rendered script.
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(StoreSchema, CheckedInFilesAreTheRenderedDdl) {
  // The path starts from a directory fixed at build time, not from the working directory, so the
  // test finds the files wherever it is started.
  const std::filesystem::path dir = std::filesystem::path(MENUFISCAL_TEST_DATA) / ".." / ".." / "tools" / "schema";
  for (auto d :
       {schema::Dialect::SQLite, schema::Dialect::PostgreSQL, schema::Dialect::MSSQL, schema::Dialect::Oracle}) {
    const auto file = dir / (std::string(schema::DialectName(d)) + ".sql");
    // fileText returns "" for a file it cannot open, so a missing file is reported here instead of
    // as a difference in content.
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(fileText(file), schema::StoreScript(d))
        << file << " is out of date: render it again with `menufiscal schema --dialect " << schema::DialectName(d)
        << "`";
  }
}

TEST(StoreSchema, DialectsDifferOnlyInTheDateTimeType) {
  const auto lite = schema::DdlStatements(schema::Dialect::SQLite);
  const auto pg = schema::DdlStatements(schema::Dialect::PostgreSQL);
  ASSERT_EQ(lite.size(), pg.size());
  for (std::size_t i = 0; i < lite.size(); ++i) {
    std::string a = lite[i];
    // " DATETIME" is 9 characters with its leading space, which ties the match to the start of a
    // word: "DTVENDA DATETIME" becomes "DTVENDA TIMESTAMP". The replacement does not contain the
    // searched text, so the loop ends once the last occurrence is gone. After that the statements
    // must be identical, and any other difference between the dialects fails.
    for (std::size_t at; (at = a.find(" DATETIME")) != std::string::npos;) a.replace(at, 9, " TIMESTAMP");
    EXPECT_EQ(a, pg[i]);
  }
  // Mixed case, upper case and surrounding blanks have to lead to the same values as the plain
  // lower-case name, while an unknown name throws instead of falling back to a default dialect.
  EXPECT_EQ(schema::ParseDialect("PostgreSQL"), schema::Dialect::PostgreSQL);
  EXPECT_EQ(schema::ParseDialect(" sqlite "), schema::Dialect::SQLite);
  EXPECT_EQ(schema::ParseDialect("MSSQL"), schema::Dialect::MSSQL);
  EXPECT_EQ(schema::ParseDialect("oracle"), schema::Dialect::Oracle);
  EXPECT_THROW(schema::ParseDialect("db2"), std::invalid_argument);
}

// SQL Server and Oracle: the same tables, keys and indexes, in their types;
// every script ends with the engine's alteration trigger, and the SQLite
// script builds a store whose trigger marks a change made outside the program.
TEST(StoreSchema, EveryEngineGetsTheTablesAndItsTrigger) {
  const auto lite = schema::DdlStatements(schema::Dialect::SQLite);
  const auto ms = schema::DdlStatements(schema::Dialect::MSSQL);
  const auto ora = schema::DdlStatements(schema::Dialect::Oracle);
  ASSERT_EQ(ms.size(), lite.size());
  ASSERT_EQ(ora.size(), lite.size());
  EXPECT_EQ(ms, lite);  // SQL Server spells every type as SQLite does here
  for (std::size_t i = 0; i < ora.size(); ++i) {
    // The opening parenthesis matters: Oracle's "VARCHAR2(" has a 2 before it and does not match,
    // while a plain VARCHAR type left in the text does.
    EXPECT_EQ(ora[i].find(" VARCHAR("), std::string::npos) << ora[i];
    EXPECT_EQ(ora[i].find("NUMERIC"), std::string::npos) << ora[i];
    EXPECT_EQ(ora[i].find("DATETIME"), std::string::npos) << ora[i];
  }
  const schema::Table* venda = schema::FindTable("VENDA");
  ASSERT_NE(venda, nullptr);
  // An Oracle DATE also stores the time of day to the second, so a date-time column loses only
  // fractions of a second by it.
  EXPECT_EQ(schema::ColumnTypeSql(*venda->column("DTVENDA"), schema::Dialect::Oracle), "DATE");
  EXPECT_EQ(schema::ColumnTypeSql(*venda->column("CDFILIAL"), schema::Dialect::Oracle), "VARCHAR2(4)");
  // clang-format off
  struct Case { schema::Dialect d; const char* trigger; const char* end; };
  // clang-format on
  for (const Case& c : {Case{schema::Dialect::SQLite, "CREATE TRIGGER HOMOLOGA_POSESTATU AFTER UPDATE", "END;\n\n"},
                        Case{schema::Dialect::PostgreSQL, "EXECUTE FUNCTION FN_HOMOLOGA_POSESTATU()", ");\n\n"},
                        Case{schema::Dialect::MSSQL, "CREATE TRIGGER HOMOLOGA_POSESTATU ON POSESTATU", "END\nGO\n\n"},
                        Case{schema::Dialect::Oracle, "CREATE OR REPLACE TRIGGER HOMOLOGA_POSESTATU", "END;\n/\n\n"}}) {
    const std::string script = schema::StoreScript(c.d);
    EXPECT_NE(script.find(c.trigger), std::string::npos) << schema::DialectName(c.d);
    // Compares the tail of the script, for instance its last 6 characters with "END;\n\n" for
    // SQLite. The GO and / lines are not SQL but tell the SQL Server and Oracle client tools to
    // send what precedes them, so a script without its last one could leave the trigger unsent.
    EXPECT_EQ(script.substr(script.size() - std::string(c.end).size()), c.end) << schema::DialectName(c.d);
    // The script's statements must outnumber the table and index statements, since the trigger
    // comes on top of them.
    EXPECT_GT(schema::StoreStatements(c.d).size(), schema::DdlStatements(c.d).size());
  }
  Mem m;
  // Statements run one at a time, so a trigger body, which has semicolons of its own, must arrive
  // whole in a single element.
  for (const std::string& s : schema::StoreStatements(schema::Dialect::SQLite))
    ASSERT_EQ(sqlite3_exec(m.db, s.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << s;
  ASSERT_EQ(sqlite3_exec(m.db,
                         "INSERT INTO POSESTATU (CDFILIAL, CDPRODUTO, CDALMOXARIFE, CDLOCALESTOQ, NRLOTEESTQ, "
                         "NRSUBLOTE, QTTOTALESTOQ) VALUES ('0001', '1001', '1', '1', '1', '1', 5)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // The test writes to POSESTATU only, so the single row in NOVOCODIGO stands for the mark a
  // trigger left when the stock row went in. An exact count also fails if the mark is written
  // twice.
  EXPECT_EQ(m.query("SELECT CDCONTADOR FROM NOVOCODIGO").size(), 1u);
}

// The tables and columns the statements of the catalogue read and write,
// as the statements name them.
const std::map<std::string, std::vector<std::string>>& statementColumns() {
  // Built once, on the first call, and then handed out by reference. The list is kept by hand: a
  // column that a statement starts to use is checked only after it is added here.
  static const std::map<std::string, std::vector<std::string>> m = {
      {"ALIQIMPFIS", {"CDFILIAL", "CDPRODUTO", "CDIMPOSTO", "IDTPIMPOSFIS", "VRPEALIMPFIS"}},
      {"ARQSSINTEGRA", {"CDFILIAL", "CDLOJA", "CDCAIXA", "NRSEQSINTEGRA", "DSARQSINTEGRA"}},
      {"CLIENTE", {"CDCLIENTE", "NMRAZSOCCLIE"}},
      {"COMANDAVEN",
       {"CDFILIAL", "NRVENDAREST", "NRCOMANDA", "DSCOMANDA", "IDORGCMDVENDA", "IDSTCOMANDA", "NRREQEXTCMD"}},
      {"DOCNFISCECF",
       {"NRSERIEEFCDOCNF", "NRSEQECFDOCNF", "NRCOODOCNFIS", "NRGNFDOCNFIS", "NRGRGDOCNFIS", "NRCDCDOCNFIS",
        "IDTPDENOMDOCNF", "DTHRFINEMISEFC", "DTMOVIDOCNFIS", "NRVENDAREST"}},
      {"EMPRESA",
       {"CDEMPRESA", "NRINSJUREMPR", "NRINSCESTA", "CDINSCESTA", "CDINSCMUNI", "NMRAZSOCEMPR", "DSENDEEMPR",
        "NMBAIREMPR", "NRCEPEMPR", "NMCONTEMPR", "DSCOMPENDEMP", "NRLOGRADEMPR", "NRTELEFOEMPR", "CDMUNICIPIO"}},
      {"FAMSALDOPROD", {"CDFILIAL", "CDPRODUTO"}},
      {"FILIAL", {"CDFILIAL", "NMFILIAL", "CDSEGMER", "CDEMPRESA", "NRINSJURFILI"}},
      {"GRUPPROD", {"CDGRUPPROD"}},
      {"IMPFISPERS", {"CDFILIAL", "NRSERIEIMPRPERS", "NRECFIMPRPERS"}},
      {"IMPOSTO", {"CDIMPOSTO", "NMIMPOSTO", "SGIMPOSTO", "CDINTIMPOSTO", "IDTRATIMPO"}},
      {"IMPOSTOREDZ",
       {"CDFILIAL", "CDCAIXA", "NRECFREDZ", "DTREDUCAOZ", "CDIMPOSTO", "NRSEQALIQIMPRZ", "VRALIQIMPRZ",
        "VRBCALCIMPRZ"}},
      {"ITCOMANDAVEN",
       {"CDFILIAL", "NRVENDAREST", "NRCOMANDA", "NRPRODCOMVEN", "CDPRODUTO", "QTPRODCOMVEN", "VRPRECCOMVEN",
        "VRPRECCLCOMVEN", "VRDESCCOMVEN", "VRACRCOMVEN", "IDSTPRCOMVEN", "NRMESADSCOMORIT"}},
      {"ITEMPRECO", {"CDFILIAL", "CDPRODUTO", "VRPRECITEM"}},
      {"ITEMPRODUTO",
       {"NRSEQITPROD", "CDPRODUTO", "QTITEMPROD", "VRUNITITEM", "VRENCARGODESC", "VRFRETEITEM", "VRSEGURITEM",
        "VROUTRASDESPITEM", "VRDESCITEM", "CDFISOPENTF"}},
      {"ITEMPRODUTOAUX", {"NRSEQITPROD", "CDPRODUTO", "QTITEMPROD", "VRUNITITEM"}},
      {"ITEMPROIMPOS", {"CDIMPOSTO", "CDSITUTRIBITNFE", "VRALIQITEM"}},
      {"ITEMPROIMPOSAUX", {"CDIMPOSTO", "CDSITUTRIBITNFE", "VRALIQITEM"}},
      {"ITEMVENDA",
       {"CDFILIAL", "CDCAIXA", "NRSEQVENDA", "NRSEQUITVEND", "CDPRODUTO", "QTPRODVEND", "VRUNITVEND", "VRUNITVENDCL",
        "VRDESITVEND", "VRACRITVEND", "NRORDITCUPFIS", "CDORDALIQIMPR", "VRALIQIMPR", "CDFILIALEST"}},
      {"ITVENDACAN",
       {"CDFILIAL", "CDCAIXA", "NRSEQVENDA", "NRSEQITVENDC", "CDPRODUTO", "QTPRODVENDC", "VRUNITVENDC", "VRDESITVENDC",
        "VRACRITVENDC", "NRORDITCUPFISCA", "CDORDALIQIMPRIC", "VRALIQIMPRIC"}},
      {"ITVENDAIMPOS",
       {"CDFILIAL", "CDCAIXA", "NRSEQVENDA", "NRSEQUITVEND", "CDIMPOSTO", "IDTPIMPOSFIS", "VRPEALPRODIT"}},
      {"LIVROMAGNETICO", {"CDLIVROMAG", "NMLIVROMAG"}},
      {"LOJA", {"CDFILIAL", "CDLOJA", "CDALMOXARIFE", "CDLOCALESTOQ"}},
      {"MESA", {"CDFILIAL", "NRMESA"}},
      {"MOVCAIXA",
       {"CDFILIAL", "CDCAIXA", "NRSEQVENDA", "IDTIPOMOVIVE", "DTMOVIMCAIXA", "CDTIPORECE", "VRMOVIVEND", "DTABERCAIX",
        "NRSERCAIXADOCNF", "NRSEQCAIXADOCNF"}},
      {"MUNICIPIO", {"CDMUNICIPIO", "NMMUNICIPIO"}},
      {"NOTAFISCAL",
       {"CDFILIAL", "CDEMPRESA", "CDSERIE", "NRNOTAFISC", "DTEMISSAO", "VRNOTAFISC", "VRPRODUTOS", "IDSTATUS",
        "IDSTATUSNFE", "IDENTRSAIDOP", "NRINSJURNF", "NRACESSONFE", "CDCLIENTE"}},
      {"NOVOCODIGO", {"CDCONTADOR", "NRSEQUENCIAL"}},
      {"PARAMEMPRESA", {"CDEMPRESA"}},
      {"PARAMGERAL", {"CDPICTPROD"}},
      {"PARAVEND",
       {"CDFILIAL", "IDUTILMODPROD", "CDGRPRODPDV", "CDCLIENTE", "CDLOJA", "IDIMPCUPFIS", "IDENVIACDBARXML"}},
      {"POSESTATU",
       {"CDFILIAL", "CDPRODUTO", "CDALMOXARIFE", "CDLOCALESTOQ", "NRLOTEESTQ", "NRSUBLOTE", "QTTOTALESTOQ",
        "VRTOTALESTOQ", "DTULTMOVIMEN", "DTHOMOLOGATVL"}},
      {"PRODEXTERNO", {"CDPRODUTO", "CDPRODUTOEXT"}},
      {"PRODMODFILI", {"CDFILIAL", "CDPRODUTO"}},
      {"PRODUTO",
       {"CDPRODUTO", "CDARVPROD", "CDNVPRODUTO", "NMPRODUTO", "NMPRODIMPFIS", "IDPESAPROD", "SGUNIDADE", "CDBARPRODUTO",
        "CDCEST", "CDCLASFISC", "IDPRODATIVPR", "IDORIGPRODPR"}},
      {"PRODUTOSEG", {"CDSEGMER", "CDPRODUTO"}},
      {"PRSUBGRPROD", {"CDGRUPPROD", "CDPRODUTO", "CDFILISUBGR"}},
      {"REDUCAOZ",
       {"CDFILIAL", "CDCAIXA", "NRECFREDZ", "NRSERIEREDZ", "DSMODMARCAECF", "NRUSUARIOMFD", "NRREDREDZ", "NRULTCFREDZ",
        "NRREINIREDZ", "DTREDUCAOZ", "DTEMISREDZ", "VRVENBRUREDZ", "VRSTRIBREDZ", "VRISENCREDZ", "VRNINCIDREDZ",
        "VRTOTCANREDZ", "VRTOTDESREDZ", "VRTOTACRREDZ", "IDENVIOXMLREDZ"}},
      {"REGISTROMESA", {"CDFILIAL", "NRVENDAREST", "IDSITUACAO", "DTHRABERTURA", "VRTOTAL"}},
      {"ROTFABLOCAL", {"CDFILIAL", "CDPRODUTO", "CDSUBPRODLOC", "QTSUBPRODLOC"}},
      {"ROTFABRICA", {"CDPRODUTO", "CDSUBPRODUTO", "QTSUBPRODROT"}},
      {"SERIENF", {"CDEMPRESA", "CDSERIE", "CDSERIENFE"}},
      {"TIPORECE", {"CDTIPORECE", "NMTIPORECE", "IDTIPORECE", "CDADMINCART"}},
      {"TOTNFISCREDZ",
       {"CDFILIAL", "CDCAIXA", "NRECFREDZ", "DTREDUCAOZ", "NRTOTNFISCRZ", "NRSERIEREDZ", "VRACUTOTNFIS"}},
      {"TURCAIXA", {"CDFILIAL", "CDCAIXA", "DTABERCAIX", "DTMOVTURCAIX"}},
      {"VENDA", {"CDFILIAL",       "CDCAIXA",       "NRSEQVENDA",   "NRSERIEVND",   "IDORIGEMVENDA",   "DTVENDA",
                 "DTENTRVENDA",    "DTABERTUR",     "IDSITUVENDA",  "NRCUPOMFIS",   "NRCONTCUPOMFISC", "NRSERIEIMPVND",
                 "NRINSCRCONS",    "NMCONSVEND",    "SGESTADO",     "IDTPEMISVEND", "NRACESSONFCE",    "NRACESSOCANC",
                 "NRNOTAFISCALCE", "DTEMISSAONFCE", "NRCOMANDAVND", "DSCOMANDAVND", "NRREQEXTVND",     "DTABERVENDA",
                 "NRORDEMVND",     "CDCLIENTE"}},
      {"VENDAREST", {"CDFILIAL", "NRVENDAREST", "NRMESA", "DTHRABERMESA", "IDSTMESAAUX"}},
      {"XMLESTOQUE", {"IDENVIOXMLESTQ"}},
  };
  return m;
}

TEST(StoreSchema, HoldsEveryColumnTheStatementsName) {
  // The check runs in one direction. A store table may have columns that are not listed, so an
  // entry with a single column, such as EMPRESA's neighbour GRUPPROD, asks for no more than that
  // one.
  for (const auto& [table, columns] : statementColumns()) {
    const schema::Table* t = schema::FindTable(table);
    // Stops the test at an unknown table, because t is dereferenced on the next line. A missing
    // column is only recorded, so one run reports all the missing columns of a table.
    ASSERT_NE(t, nullptr) << table;
    for (const std::string& c : columns) EXPECT_NE(t->column(c), nullptr) << table << "." << c;
  }
  // Types the statements depend on: COO and counters are text (ordered as
  // text, "ERRO" possible), the Sintegra sequence a number, days date-times.
  EXPECT_EQ(schema::FindTable("DOCNFISCECF")->column("NRCOODOCNFIS")->type, schema::ColumnType::Text);
  EXPECT_EQ(schema::FindTable("REDUCAOZ")->column("NRREDREDZ")->type, schema::ColumnType::Text);
  // The type decides the order: as text "10" sorts before "9", while an Integer column puts 9
  // before 10.
  EXPECT_EQ(schema::FindTable("ARQSSINTEGRA")->column("NRSEQSINTEGRA")->type, schema::ColumnType::Integer);
  EXPECT_EQ(schema::FindTable("VENDA")->column("DTENTRVENDA")->type, schema::ColumnType::DateTime);
  // A quantity such as 0.125 needs the three decimals of Quantity; a Money column keeps two.
  EXPECT_EQ(schema::FindTable("ITEMVENDA")->column("QTPRODVEND")->type, schema::ColumnType::Quantity);
  // The declared widths of the product list fit the store's columns.
  EXPECT_EQ(schema::FindTable("PRODUTO")->column("CDCEST")->size, 9);
  EXPECT_EQ(schema::FindTable("PRODUTO")->column("CDCLASFISC")->size, 10);
}

}  // namespace
