// The statement catalogue and its dialects, without a database.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>

#include "Srv_kal00700/sql/catalogue.h"
#include "Srv_kal00700/sql/dialect.h"

namespace {

using srv::sql::Dialect;
using srv::sql::RenderMacros;

// One row of the macro table: a template and the exact text it must become in each dialect. The
// fields are filled by position, so their order must match the order of the strings in the rows
// below.
struct MacroCase {
  const char* tpl;
  const char* mssql;
  const char* oracle;
  const char* postgresql;
  const char* sqlite;
};

TEST(Dialect, MacrosRenderPerDialect) {
  // Templates are compared whole, so spacing and parentheses count. The nested row shows why
  // arguments can't be split at every comma: in @NVL(@TRUNC2(SUM(A, B)), 0) the comma inside
  // SUM(A, B) belongs to the inner call, so @NVL still gets two arguments. Likewise, the comma and
  // parenthesis in the quoted ',)' neither split nor close the call.
  const MacroCase cases[] = {
      {"@NVL(A.X, 0)", "ISNULL(A.X, 0)", "NVL(A.X, 0)", "COALESCE(A.X, 0)", "IFNULL(A.X, 0)"},
      {"@DAY(D)", "CAST(D AS DATE)", "TRUNC(D)", "CAST(D AS DATE)", "date(D)"},
      {"@YYYYMMDD(D)", "CONVERT(VARCHAR(8), D, 112)", "TO_CHAR(D, 'YYYYMMDD')", "TO_CHAR(D, 'YYYYMMDD')",
       "strftime('%Y%m%d', D)"},
      {"@HHMMSS(D)", "CONVERT(VARCHAR(8), D, 108)", "TO_CHAR(D, 'HH24:MI:SS')", "TO_CHAR(D, 'HH24:MI:SS')",
       "strftime('%H:%M:%S', D)"},
      {"@MMYYYY(D)", "RIGHT(CONVERT(VARCHAR(10), D, 103), 7)", "TO_CHAR(D, 'MM/YYYY')", "TO_CHAR(D, 'MM/YYYY')",
       "strftime('%m/%Y', D)"},
      {"@TRUNC2(Q * V)", "ROUND(Q * V, 2, 1)", "TRUNC(Q * V, 2)", "TRUNC(ROUND(CAST(Q * V AS NUMERIC), 6), 2)",
       "(CAST(ROUND((Q * V) * 100, 6) AS INTEGER) / 100.0)"},
      {"@CONCAT(A, 'x', B)", "(A + 'x' + B)", "(A || 'x' || B)", "(A || 'x' || B)", "(A || 'x' || B)"},
      {"@STARTS(:P_TABELA)", "(:P_TABELA + '%')", "(:P_TABELA || '%')", "(:P_TABELA || '%')", "(:P_TABELA || '%')"},
      {"@TODATE(:P)", "CONVERT(DATETIME, :P, 103)", "TO_DATE(:P, 'DD/MM/YYYY')", "TO_DATE(:P, 'DD/MM/YYYY')",
       "date(substr(:P, 7, 4) || '-' || substr(:P, 4, 2) || '-' || substr(:P, 1, 2))"},
      {"@SUBSTR(K, 23, 3)", "SUBSTRING(K, 23, 3)", "SUBSTR(K, 23, 3)", "SUBSTR(K, 23, 3)", "SUBSTR(K, 23, 3)"},
      {"SELECT @NOW@DUAL", "SELECT GETDATE()", "SELECT SYSDATE FROM DUAL", "SELECT LOCALTIMESTAMP(0)",
       "SELECT datetime('now', 'localtime')"},
      // Nested macros, and arguments with commas and parentheses of their own.
      {"@NVL(@TRUNC2(SUM(A, B)), 0)", "ISNULL(ROUND(SUM(A, B), 2, 1), 0)", "NVL(TRUNC(SUM(A, B), 2), 0)",
       "COALESCE(TRUNC(ROUND(CAST(SUM(A, B) AS NUMERIC), 6), 2), 0)",
       "IFNULL((CAST(ROUND((SUM(A, B)) * 100, 6) AS INTEGER) / 100.0), 0)"},
      // Text in quotes is never expanded, a quote inside quotes included.
      {"'@NVL(x, y)' || 'it''s @DAY(d)'", "'@NVL(x, y)' || 'it''s @DAY(d)'", "'@NVL(x, y)' || 'it''s @DAY(d)'",
       "'@NVL(x, y)' || 'it''s @DAY(d)'", "'@NVL(x, y)' || 'it''s @DAY(d)'"},
      {"@NVL(A, ',)')", "ISNULL(A, ',)')", "NVL(A, ',)')", "COALESCE(A, ',)')", "IFNULL(A, ',)')"},
  };
  // Each check prints the template on failure, because the rendered text alone may not show which
  // row it came from.
  for (const auto& c : cases) {
    EXPECT_EQ(RenderMacros(c.tpl, Dialect::MSSQL), c.mssql) << c.tpl;
    EXPECT_EQ(RenderMacros(c.tpl, Dialect::Oracle), c.oracle) << c.tpl;
    EXPECT_EQ(RenderMacros(c.tpl, Dialect::PostgreSQL), c.postgresql) << c.tpl;
    EXPECT_EQ(RenderMacros(c.tpl, Dialect::SQLite), c.sqlite) << c.tpl;
  }
}

TEST(Dialect, BadTemplatesNameTheMacro) {
  // The second member is only a fragment of the message, so wording around it may change as long
  // as the macro and its fault are still named. "@NVL(a, b" has the right number of arguments and
  // fails for its missing parenthesis.
  const std::pair<const char*, const char*> cases[] = {
      {"@NVLL(a, b)", "@NVLL"},          {"@NVL(a)", "@NVL takes 2"},  {"@DAY(a, b)", "@DAY takes 1"},
      {"@NVL(a, b", "after macro @NVL"}, {"@NOW(x)", "@NOW takes no"}, {"@CONCAT(a)", "@CONCAT takes two"},
      {"'unclosed", "unclosed quote"},
  };
  for (const auto& [tpl, expected] : cases) {
    try {
      RenderMacros(tpl, Dialect::SQLite);
      // Reached only when nothing was thrown. The failure is not fatal, so the remaining templates
      // still run. An exception of another type is not caught here and fails the test.
      ADD_FAILURE() << tpl << " rendered";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << tpl << ": " << e.what();
    }
  }
}

TEST(Dialect, NamesAndKinds) {
  // Round trip: the name given for a dialect must parse back to that same dialect, so a new one
  // needs both directions.
  for (Dialect d : srv::sql::kAllDialects) EXPECT_EQ(srv::sql::ParseDialect(srv::sql::DialectName(d)), d);
  EXPECT_EQ(srv::sql::ParseDialect("SQLServer"), Dialect::MSSQL);
  // ParseDialect refuses a name it doesn't know, whereas DialectOfKind below falls back to SQL
  // Server for an unknown or empty kind.
  EXPECT_THROW(srv::sql::ParseDialect("db2"), std::invalid_argument);
  EXPECT_EQ(srv::sql::DialectOfKind("ORACLE"), Dialect::Oracle);
  EXPECT_EQ(srv::sql::DialectOfKind("postgresql"), Dialect::PostgreSQL);
  EXPECT_EQ(srv::sql::DialectOfKind("SQLITE"), Dialect::SQLite);
  // Anything else is SQL Server.
  EXPECT_EQ(srv::sql::DialectOfKind("MSSQL"), Dialect::MSSQL);
  EXPECT_EQ(srv::sql::DialectOfKind("SYBASE"), Dialect::MSSQL);
  EXPECT_EQ(srv::sql::DialectOfKind(""), Dialect::MSSQL);
}

TEST(Parameters, ScannedOutsideQuotesCastsAndAssignments) {
  // Each colon that must not count is here once: inside quotes, in the :: cast, after -- and in
  // the := assignment. The comment ends at the line break, so :CDFILIAL on the next line is found,
  // which also shows that the P_ prefix is not required.
  EXPECT_EQ(srv::sql::ScanParameters("SELECT ':P_NO' FROM T WHERE A = :P_A AND B::text = :P_B -- :P_C\n"
                                     "AND X := 1 AND C = :CDFILIAL"),
            (std::vector<std::string>{"P_A", "P_B", "CDFILIAL"}));
}

TEST(Parameters, RepeatsRenamedForOdbcAndKeptOtherwise) {
  const char* sql = "A = :P_CDFILIAL OR B = :P_CDFILIAL OR C = :P_CDCAIXA OR D = :P_CDFILIAL";
  // With true, each placeholder in the text becomes unique. The suffix is the occurrence number of
  // that name: the third :P_CDFILIAL becomes P_CDFILIAL_3 although :P_CDCAIXA stands between.
  const auto odbc = srv::sql::PrepareParameters(sql, true);
  EXPECT_EQ(odbc.sql, "A = :P_CDFILIAL OR B = :P_CDFILIAL_2 OR C = :P_CDCAIXA OR D = :P_CDFILIAL_3");
  // Pairs of the placeholder as written in the new text and the parameter whose value it takes, in
  // text order. P_CDFILIAL_2 and P_CDFILIAL_3 therefore both draw on P_CDFILIAL.
  const std::vector<std::pair<std::string, std::string>> binds = {{"P_CDFILIAL", "P_CDFILIAL"},
                                                                  {"P_CDFILIAL_2", "P_CDFILIAL"},
                                                                  {"P_CDCAIXA", "P_CDCAIXA"},
                                                                  {"P_CDFILIAL_3", "P_CDFILIAL"}};
  EXPECT_EQ(odbc.binds, binds);

  // With false the text is unchanged and a repeated name is bound once, so four placeholders give
  // two pairs.
  const auto named = srv::sql::PrepareParameters(sql, false);
  EXPECT_EQ(named.sql, sql);
  EXPECT_EQ(named.binds, (std::vector<std::pair<std::string, std::string>>{{"P_CDFILIAL", "P_CDFILIAL"},
                                                                           {"P_CDCAIXA", "P_CDCAIXA"}}));
  // A renamed repeat may not take the name of another parameter.
  EXPECT_THROW(srv::sql::PrepareParameters("A = :P_X OR B = :P_X OR C = :P_X_2", true), std::invalid_argument);
}

TEST(Catalogue, EveryEntryIsConsistentInEveryDialect) {
  const auto problems = srv::sql::TheCatalogue().validate();
  std::string all;
  // Joined so that one failing run shows every problem instead of just the first.
  for (const auto& p : problems) all += p + "\n";
  EXPECT_TRUE(problems.empty()) << all;
}

TEST(Catalogue, ValidationFindsTheFaultsItLooksFor) {
  // A catalogue local to the test, so the faulty entries never reach the shared one. Each entry
  // has one fault, in order: no columns, an undeclared parameter, an unused parameter, and a macro
  // short of an argument.
  srv::sql::Catalogue c;
  c.query("adqSemColunas").params({"P_A"}).sql("SELECT 1 AS X FROM T WHERE A = :P_A");
  c.query("adqNaoDeclarado").columns({{"X", ds::FieldType::Integer}}).sql("SELECT X FROM T WHERE A = :P_A");
  c.query("adqNaoUsado").params({"P_A"}).columns({{"X", ds::FieldType::Integer}}).sql("SELECT X FROM T");
  c.query("adqMacro").columns({{"X", ds::FieldType::Integer}}).sql("SELECT @NVL(X) AS X FROM T");
  const auto problems = c.validate();
  // Searches all the problems for a fragment, so neither their order nor additional ones matter.
  auto has = [&](std::string_view text) {
    for (const auto& p : problems)
      if (p.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("adqSemColunas: a query declares its columns"));
  EXPECT_TRUE(has("adqNaoDeclarado: parameter P_A is used but not declared"));
  EXPECT_TRUE(has("adqNaoUsado: parameter P_A is declared but never used"));
  EXPECT_TRUE(has("adqMacro: macro @NVL takes 2"));
  // The name was registered above, so the second registration throws at once instead of waiting
  // for validate().
  EXPECT_THROW(c.query("adqMacro"), std::logic_error);
}

TEST(Catalogue, OracleVariantRendersInEverySyntax) {
  const auto& s = srv::sql::TheCatalogue().at("adqDTVenda");
  // Fatal on purpose: without the variant the Render calls below would throw instead of giving a
  // clear failure.
  ASSERT_TRUE(s.hasOracleVariant());
  for (Dialect d : srv::sql::kAllDialects) {
    // The variant chooses the template and the dialect chooses the syntax, independently; hence
    // the Oracle text is also rendered for SQLite and the others.
    const auto main = srv::sql::Render(s, d, srv::sql::Variant::Main);
    const auto oracle = srv::sql::Render(s, d, srv::sql::Variant::Oracle);
    EXPECT_NE(oracle[0].find("DTENTRVENDA = :P_DATA"), std::string::npos);
    EXPECT_EQ(main[0].find("DTENTRVENDA"), std::string::npos);
    // In force: the Oracle text on Oracle only.
    EXPECT_EQ(srv::sql::Render(s, d)[0], d == Dialect::Oracle ? oracle[0] : main[0]);
  }
  // An entry without one has no Oracle template to ask for.
  EXPECT_THROW(
      srv::sql::Render(srv::sql::TheCatalogue().at("adqMaxDTTurCaixa"), Dialect::SQLite, srv::sql::Variant::Oracle),
      std::invalid_argument);
}

TEST(Catalogue, TriggerTextsExistPerDialectAsTheKindChoosesThem) {
  const auto& cat = srv::sql::TheCatalogue();
  const auto& ora = cat.at("acmHomologaPosEstAtuOra");
  const auto& sql = cat.at("acmHomologaPosEstAtuSQL");
  // The two entries split the dialects between them: the first has text for Oracle and none for
  // SQL Server, the second covers the other three.
  EXPECT_TRUE(srv::sql::HasText(ora, Dialect::Oracle));
  EXPECT_FALSE(srv::sql::HasText(ora, Dialect::MSSQL));
  for (Dialect d : {Dialect::MSSQL, Dialect::PostgreSQL, Dialect::SQLite}) EXPECT_TRUE(srv::sql::HasText(sql, d));
  // Native texts are handed over unchanged: the T-SQL variables stay.
  EXPECT_NE(srv::sql::Render(sql, Dialect::MSSQL)[0].find("#HOMOLOGA_POSESTATU"), std::string::npos);
  EXPECT_NE(srv::sql::Render(ora, Dialect::Oracle)[0].find(":NEW.DTHOMOLOGATVL"), std::string::npos);
  EXPECT_EQ(srv::sql::Render(cat.at("acmHabilitaTrigger"), Dialect::MSSQL),
            std::vector<std::string>{"DROP TRIGGER HOMOLOGA_POSESTATU"});
}

// The command line prints the catalogue.
std::string run(const std::string& args, int* status = nullptr) {
  const char* bin = std::getenv("MENUFISCAL_TEST_BIN");
  // The message is returned as if it were output, so the callers' text checks fail and show the
  // cause. status is left untouched.
  if (!bin) return "MENUFISCAL_TEST_BIN not set";
  // Standard error is merged in because the test for an unknown entry looks for its message in the
  // returned text.
  std::string cmd = std::string(bin) + "/menufiscal " + args + " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  std::string out;
  std::array<char, 4096> buf{};
  while (std::size_t n = fread(buf.data(), 1, buf.size(), p.get())) out.append(buf.data(), n);
  // release() gives up ownership first, otherwise the deleter would call pclose a second time on
  // the same stream. The explicit call is needed to obtain the exit status.
  const int rc = pclose(p.release());
  if (status) *status = WEXITSTATUS(rc);
  return out;
}

TEST(SqlCommand, ListHasEveryEntryNameFirst) {
  const std::string out = run("sql list");
  std::set<std::string> names;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    // On a last line without a line break end is npos, and substr cuts the oversized length to
    // what is left.
    const std::string line = out.substr(start, end - start);
    names.insert(line.substr(0, line.find('\t')));
    start = end == std::string::npos ? out.size() : end + 1;
  }
  // Checked one way only: every catalogue entry must be listed, but extra lines in the output are
  // not noticed.
  for (const auto* s : srv::sql::TheCatalogue().all()) EXPECT_TRUE(names.count(s->name)) << s->name;
  // Fields are separated by tabs, and parameters within their field by commas, each as name:type.
  EXPECT_NE(out.find("adqDTVenda\tquery\tstock\tP_NRSERIEECF:text,P_DATA:datetime\tDTVENDA:datetime\toracle-variant"),
            std::string::npos)
      << out;
}

TEST(SqlCommand, RenderPrintsTheDialectsText) {
  EXPECT_EQ(run("sql render adqDataAlterada --dialect mssql"),
            "SELECT CDCONTADOR FROM NOVOCODIGO WHERE CDCONTADOR LIKE (:P_TABELA + '%') AND NRSEQUENCIAL = :P_CAMPO\n");
  EXPECT_EQ(run("sql render adqDataAlterada --dialect oracle"),
            "SELECT CDCONTADOR FROM NOVOCODIGO WHERE CDCONTADOR LIKE (:P_TABELA || '%') AND NRSEQUENCIAL = :P_CAMPO\n");
  // This statement uses :P_CDFILIAL twice, so the --odbc switch must show the renamed repeat.
  const std::string odbc = run("sql render acmAlteraItemVenda --dialect sqlite --odbc");
  EXPECT_NE(odbc.find("SET CDFILIALEST = :P_CDFILIAL\n WHERE CDFILIAL = :P_CDFILIAL_2"), std::string::npos) << odbc;
  // Syntax and semantics are chosen separately: PostgreSQL syntax with Oracle semantics must
  // contain this ORDER BY.
  EXPECT_NE(run("sql render adqTodosProdutos --dialect postgresql --semantics oracle").find("ORDER BY P.CDARVPROD"),
            std::string::npos);
  // Starts at 0, so the check for a non-zero status also fails if the command never ran.
  int status = 0;
  const std::string missing = run("sql render adqNaoExiste --dialect sqlite", &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(missing.find("no dataset or command adqNaoExiste"), std::string::npos) << missing;
}

}  // namespace
