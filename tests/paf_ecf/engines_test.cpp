// The demo month's registers file from the same store on SQLite and on
// PostgreSQL: byte for byte the same file, so no line's order depends on the
// engine (every statement the file's order rests on orders completely).
#include <gtest/gtest.h>

#include "Srv_kal00700/data_module.h"
#include "dor00001/fiscal_printer.h"
#include "kal/files.h"
#include "kal/settings.h"
#include "paf_ecf_fixture.h"
#include "tests/srv/store_fixture.h"
#include "tools/demo/demo.h"
#include "tools/schema/schema.h"

namespace {

srv::sql::ParamType tipoDe(schema::ColumnType t) {
  switch (t) {
    case schema::ColumnType::Text: return srv::sql::ParamType::Text;
    case schema::ColumnType::Integer: return srv::sql::ParamType::Integer;
    case schema::ColumnType::DateTime:
    case schema::ColumnType::Date: return srv::sql::ParamType::DateTime;
    default: return srv::sql::ParamType::Float;
  }
}

// Every row of every table of the SQLite store into the PostgreSQL one.
void CopiaLoja(const fs::path& sqlite, srvtest::Store& pg) {
  srv::TAdoConnection origem;
  origem.ConnectionString = "sqlite3://db=" + sqlite.string();
  origem.SetConnected(true);
  pg.conn().BeginTrans();
  for (const schema::Table& t : schema::StoreTables()) {
    srv::sql::Statement le;
    le.name = "copy " + t.name;
    le.kind = srv::sql::StatementKind::Query;
    std::string colunas, valores;
    srv::sql::Statement grava;
    grava.name = "copy " + t.name;
    grava.kind = srv::sql::StatementKind::Command;
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
      colunas += (i ? ", " : "") + t.columns[i].name;
      valores += (i ? ", :P" : ":P") + std::to_string(i);
      grava.params.push_back({"P" + std::to_string(i), tipoDe(t.columns[i].type), 4000});
    }
    le.text = {"SELECT " + colunas + " FROM " + t.name};
    grava.text = {"INSERT INTO " + t.name + " (" + colunas + ") VALUES (" + valores + ")"};
    ds::Dataset d = origem.OpenQuery(le, le, {});
    for (d.First(); !d.Eof(); d.Next()) {
      srv::Bindings b;
      for (std::size_t i = 0; i < t.columns.size(); ++i)
        b.emplace_back("P" + std::to_string(i), d.Fields(static_cast<int>(i)).AsValue());
      pg.conn().Execute(grava, b);
    }
  }
  pg.conn().CommitTrans();
}

class PafEcfEngines : public PafEcfTest {
 protected:
  // The demo month as `menufiscal demo` makes it (its seed and sales), March 2024.
  void criaMesDemo() {
    demo::Options o;
    o.month = 3;
    o.year = 2024;
    demo::CreateDemoStation(dir, o);
    kal::SetStationDir(dir);
    kal::LoadStationSettings();
    printer = dor00001::CriaImpressoraFiscal();
    dialogs = std::make_unique<dor00002::ScriptedDialogs>(dir);
    dialogs->SetFontePreco(
        [](const dor00002::ConsultaPreco&) -> kal::ServerResult<std::optional<dor00002::LinhaPreco>> {
          dor00002::LinhaPreco p;
          p.VRPRECO = 12.5;
          return std::optional<dor00002::LinhaPreco>(p);
        });
    novoForm();
  }
  // The operator's way: the month, total stock.
  std::string gera() {
    sink.messages.clear();
    EXPECT_TRUE(form->Click("sbtRegpadecf"));
    form->SetText("edtdata1", "01/03/2024");
    form->SetText("edtdata2", "31/03/2024");
    EXPECT_TRUE(form->Click("blbPAFECF"));
    EXPECT_TRUE(form->Click("sbtEstoqueTot"));
    EXPECT_FALSE(form->arquivoPafEcf.empty()) << ::testing::PrintToString(textos());
    std::string bytes = form->arquivoPafEcf.empty() ? "" : kal::ReadFileBytes(form->arquivoPafEcf);
    if (!form->arquivoPafEcf.empty()) fs::remove(form->arquivoPafEcf);
    return bytes;
  }
};

TEST_F(PafEcfEngines, TheDemoMonthsFileIsTheSameOnSQLiteAndPostgreSQL) {
  if (srvtest::PgBaseConnection().empty())
    GTEST_SKIP() << "MENUFISCAL_TEST_PG is not set: no throw-away PostgreSQL server (scripts/test.sh starts one)";
  criaMesDemo();
  const std::string sqlite = gera();
  ASSERT_GT(sqlite.size(), 100000u);

  form.reset();
  srv::FreeDataModule();
  srvtest::Store pg(srvtest::Engine::PostgreSQL);
  CopiaLoja(dir / "Dados" / "loja.db", pg);
  srv::rdmRelFiscais = nullptr;  // the form connects on its own, through the settings
  kal::LoadStationSettings();
  kal::settings().set("StringConexTvl", pg.connectionString());
  novoForm();
  const std::string postgres = gera();
  form.reset();
  srv::FreeDataModule();

  ASSERT_EQ(sqlite.size(), postgres.size()) << "the files differ in size";
  std::size_t linha = 0, b = 0;
  for (; b < sqlite.size(); ++linha) {
    const std::size_t e = std::min(sqlite.find('\n', b), sqlite.size());
    const std::size_t e2 = std::min(postgres.find('\n', b), postgres.size());
    ASSERT_EQ(sqlite.substr(b, e - b), postgres.substr(b, e2 - b)) << "line " << linha + 1;
    b = e + 1;
  }
  // The signatures are the same too: the same bytes signed by one key.
  EXPECT_EQ(sqlite, postgres);
}

}  // namespace
