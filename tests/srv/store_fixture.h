// A fresh store database for one test, on one of the engines the module
// runs on here, connected through the data module rdmRelFiscais:
//   sqlite           a file in a temporary directory (the embedded default)
//   postgresql       a new database in the throw-away server of the test
//                    command (MENUFISCAL_TEST_PG="host=... port=... user=... dbname=...")
//   odbc-sqlite      the same SQLite file through the SQLite ODBC driver
//   odbc-postgresql  the same kind of database through psqlODBC
// The ODBC ones take the path of SQL Server and Oracle: SOCI's odbc backend.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Srv_kal00700/data_module.h"

namespace srvtest {

enum class Engine { SQLite, PostgreSQL, OdbcSQLite, OdbcPostgreSQL };
std::string EngineName(Engine e);
bool IsPostgres(Engine e);
bool IsOdbc(Engine e);

// The engines every store test runs on.
inline constexpr Engine kEngines[] = {Engine::SQLite, Engine::PostgreSQL, Engine::OdbcSQLite, Engine::OdbcPostgreSQL};

// The throw-away server's connection, or empty when the variable is absent.
std::string PgBaseConnection();

// A store with the whole schema, connected as the data module's connection.
// Construction throws std::runtime_error when the store cannot be made.
class Store {
 public:
  explicit Store(Engine engine);
  ~Store();

  Engine engine() const { return engine_; }
  // The connection string of the store ("sqlite3://...", "odbc://...").
  const std::string& connectionString() const { return connection_; }
  srv::TrdmRelFiscais& dm() { return *dm_; }
  srv::TAdoConnection& conn() { return dm_->adcRelFiscal; }

  // Runs a statement of the test with its values bound by name (the
  // parameter types follow the values: text, float, integer, date-time).
  long long exec(const std::string& sql, const srv::Bindings& values = {});
  // Its rows (columns typed as the engine gives them, names in upper case).
  ds::Dataset query(const std::string& sql, const srv::Bindings& values = {});
  // The single value of a one-row, one-column query, as text ("" for null).
  std::string scalar(const std::string& sql, const srv::Bindings& values = {});
  // Every CDCONTADOR of NOVOCODIGO, ordered, joined by "|".
  std::string counters();

 private:
  void make();
  void release();

  Engine engine_;
  std::filesystem::path dir_;
  std::string pgDatabase_;
  std::string connection_;
  std::unique_ptr<srv::TrdmRelFiscais> dm_;
};

// A test over every engine: the store is made in SetUp (a PostgreSQL one is
// skipped, saying why, when the test command's server is absent).
class StoreTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override;
  void TearDown() override;
  Store& store() { return *store_; }
  srv::TrdmRelFiscais& dm() { return store_->dm(); }

  std::unique_ptr<Store> store_;
};

// A demo station made by the real executable (seed 7, January 2024), with
// its store connected as the data module; removed afterwards.
class DemoStationTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::filesystem::path dir_;
};

std::string EngineParamName(const ::testing::TestParamInfo<Engine>& info);

// kal::TDateTime from "yyyy-mm-dd hh:nn:ss".
kal::TDateTime At(const std::string& text);

// Pins the station clock (MENUFISCAL_NOW) for the lifetime of the object.
class PinnedNow {
 public:
  explicit PinnedNow(const std::string& text);
  ~PinnedNow();
};

}  // namespace srvtest
