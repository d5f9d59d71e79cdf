// The connection as the station configures it: the connection string and
// its selector, the database kind, the application server address, and
// connection failures that name the target and never the password.
#include <gtest/gtest.h>

#include "Srv_kal00700/data_module.h"
#include "kal/conexao.h"
#include "kal/rtl.h"
#include "kal/settings.h"
#include "store_fixture.h"

namespace {

// These tests follow the connection settings from the station to the data module: the host
// executable picks a selector, the selector picks a connection string, and the string gives the
// database kind, the target text and the secrets. Most cases only set values and read back what
// the module derived, without a database. The failure cases do try to connect and check the error
// text, and the last test opens a real SQLite store. Settings, host name and station directory are
// shared by the whole process, so the fixture resets them around each test.
class Conexao : public ::testing::Test {
 protected:
  // The host name is not set here; a test that depends on it sets its own, and TearDown empties it
  // again.
  void SetUp() override {
    kal::settings().clear();
    kal::SetStationDir("/tmp/estacao");
  }
  void TearDown() override {
    kal::settings().clear();
    kal::SetHostExeName("");
    kal::SetStationDir("");
  }
};

TEST_F(Conexao, SelectorFollowsTheHostExecutable) {
  kal::settings().set("StringConexTvl", "postgresql://host=loja dbname=tvl");
  kal::settings().set("StringConexTvl212", "odbc://DRIVER={FreeTDS};SERVER=matriz;DATABASE=vok");
  // The match ignores case, and a name other than these two executables gives the empty selector.
  const std::pair<const char*, const char*> hosts[] = {
      {"vok.exe", "212"}, {"VOK.EXE", "212"}, {"Zub.Exe", "212"}, {"tavolo.exe", ""}, {"menufiscal", ""}};
  for (const auto& [exe, selector] : hosts) {
    kal::SetHostExeName(exe);
    EXPECT_EQ(kal::HostConexSelector(), selector) << exe;
    srv::TrdmRelFiscais dm;
    // The handler is called by hand, so the chosen string can be read without a server behind it.
    dm.adcRelFiscalBeforeConnect();
    EXPECT_EQ(dm.adcRelFiscal.ConnectionString, std::string(selector).empty()
                                                    ? "postgresql://host=loja dbname=tvl"
                                                    : "odbc://DRIVER={FreeTDS};SERVER=matriz;DATABASE=vok")
        << exe;
  }
}

TEST_F(Conexao, WithoutSettingsTheStationsSQLiteFile) {
  EXPECT_EQ(kal::_GetStringConexTvl(""), "sqlite3://db=\"/tmp/estacao/Dados/loja.db\"");
  // A selector without a setting of its own falls back to the default.
  EXPECT_EQ(kal::_GetStringConexTvl("212"), "sqlite3://db=\"/tmp/estacao/Dados/loja.db\"");
  // A relative SQLite file is the station's.
  EXPECT_EQ(kal::SplitConex("sqlite3://db=Dados/outra.db").parameters, "db=\"/tmp/estacao/Dados/outra.db\"");
  // Both schemes, both key names and either kind of quote end in one form: the key db with values
  // in double quotes. An absolute path keeps its place and is not moved under the station
  // directory.
  EXPECT_EQ(kal::SplitConex("sqlite://dbname='/x y/loja.db' timeout=5").parameters,
            "db=\"/x y/loja.db\" timeout=\"5\"");
  // An unknown scheme and a string with no scheme at all are refused, not taken as a file name.
  EXPECT_THROW(kal::SplitConex("mysql://db=x"), std::invalid_argument);
  EXPECT_THROW(kal::SplitConex("Provider=SQLOLEDB.1;Data Source=x"), std::invalid_argument);
}

TEST_F(Conexao, DatabaseKind) {
  // For ODBC the kind comes from the driver's name. A string that names none of the other engines,
  // such as one with only a DSN, counts as MSSQL.
  const std::pair<const char*, const char*> cases[] = {
      {"sqlite3://db=x.db", "SQLITE"},
      {"postgresql://host=a dbname=b", "POSTGRESQL"},
      {"odbc://DRIVER={Oracle 19 ODBC driver};DBQ=loja", "ORACLE"},
      {"odbc://DRIVER={PostgreSQL Unicode};SERVER=a", "POSTGRESQL"},
      {"odbc://DRIVER={SQLite3};Database=/x.db", "SQLITE"},
      {"odbc://DRIVER={FreeTDS};SERVER=a;PORT=1433", "MSSQL"},
      {"odbc://DSN=loja", "MSSQL"},
  };
  for (const auto& [cs, kind] : cases) EXPECT_EQ(kal::DatabaseKindOf(cs), kind) << cs;
  kal::settings().set("StringConexTvl", "odbc://DRIVER={FreeTDS};SERVER=a");
  EXPECT_EQ(kal::_UsedDatabase(""), "MSSQL");
  // An explicit setting wins over the kind derived from the string, and is returned in upper case.
  kal::settings().set("UsedDatabase", "oracle");
  EXPECT_EQ(kal::_UsedDatabase(""), "ORACLE");
}

TEST_F(Conexao, BuscaIPServer) {
  struct Case {
    const char* exe;
    const char* ipServer;  // nullptr: no setting
    const char* ipSrvVok;
    bool found;
    const char* host;
    int port;
  };
  // Without a port the result is 211, and ":9000" is accepted with an empty host. VOK.EXE reads
  // only IpSrvVok: if that is absent the answer is false, even when IpServer is set.
  const Case cases[] = {
      {"tavolo.exe", "10.0.0.5", nullptr, true, "10.0.0.5", 211},
      {"tavolo.exe", "servidor:8080", nullptr, true, "servidor", 8080},
      {"tavolo.exe", ":9000", nullptr, true, "", 9000},
      {"tavolo.exe", nullptr, "vok:1", false, "", 0},
      {"vok.exe", "servidor:8080", "vok:3000", true, "vok", 3000},
      {"VOK.EXE", "servidor:8080", nullptr, false, "", 0},
      // ZUB.EXE connects with the selector "212" but reads "IpServer".
      {"zub.exe", "servidor:8080", "vok:3000", true, "servidor", 8080},
  };
  for (const auto& c : cases) {
    // Without this, a case with a null setting would still see the value of the case before it.
    kal::settings().clear();
    if (c.ipServer) kal::settings().set("IpServer", c.ipServer);
    if (c.ipSrvVok) kal::settings().set("IpSrvVok", c.ipSrvVok);
    kal::SetHostExeName(c.exe);
    // A new module for each case, so a host or port found earlier cannot hide a failed search,
    // which must leave an empty host and port 0.
    srv::TrdmRelFiscais dm;
    EXPECT_EQ(dm.BuscaIPServer(), c.found) << c.exe << " " << (c.ipServer ? c.ipServer : "-");
    EXPECT_EQ(dm.ServerHost(), c.host);
    EXPECT_EQ(dm.ServerPort(), c.port);
    dm.netConnexStringBeforeConnect();
    EXPECT_EQ(dm.netConnexString.Host, c.host);
    EXPECT_EQ(dm.netConnexString.Port, c.port);
  }
  kal::SetHostExeName("tavolo.exe");
  // A port that is not a number raises an error and does not fall back to 211.
  kal::settings().set("IpServer", "servidor:porta");
  srv::TrdmRelFiscais dm;
  EXPECT_THROW(dm.BuscaIPServer(), kal::EConvertError);
}

TEST_F(Conexao, TargetNamesNoPassword) {
  const std::pair<const char*, const char*> cases[] = {
      {"postgresql://host=srv port=5433 dbname=loja user=tvl password=Segredo1",
       "PostgreSQL database loja on srv:5433 as tvl"},
      {"odbc://DRIVER={FreeTDS};SERVER=matriz;PORT=1433;DATABASE=loja;UID=sa;PWD={Se;gredo1}",
       "ODBC driver FreeTDS database loja on matriz:1433 as sa"},
      {"odbc://DSN=loja;Uid=tvl;Password=Segredo1", "ODBC data source loja as tvl"},
      {"sqlite3://db=/tmp/loja.db", "SQLite file /tmp/loja.db"},
  };
  for (const auto& [cs, target] : cases) {
    EXPECT_EQ(kal::DescribeConexTarget(cs), target);
    // The search is for the tail of the password. Cutting {Se;gredo1} at its semicolon would leave
    // "gredo1}" behind, and a search for the whole password would miss that.
    EXPECT_EQ(std::string(kal::DescribeConexTarget(cs)).find("gredo1"), std::string::npos);
  }
  // The braces are quoting and are removed, while the semicolon inside them belongs to the
  // password.
  EXPECT_EQ(kal::ConexSecrets("odbc://UID=sa;PWD={Se;gredo1}"), std::vector<std::string>{"Se;gredo1"});
  // Connection strings are secret settings.
  EXPECT_TRUE(kal::Settings::isSecret(kal::ConexSettingKey("212")));
}

TEST_F(Conexao, FailureNamesTheTargetAndTheEngine) {
  struct Case {
    std::string cs;
    std::string expected;
  };
  // Each string fails for a different reason: a missing file, a driver that is not installed, an
  // unknown scheme. The expected text is only a part of the message.
  std::vector<Case> cases = {
      {"sqlite3://db=/tmp/nao-existe/loja.db", "SQLite file /tmp/nao-existe/loja.db): the file does not exist"},
      {"odbc://DRIVER={Sem Driver};SERVER=x;UID=u;PWD=Segredo1", "ODBC driver Sem Driver on x as u"},
      {"oracle://x", "unknown database engine \"oracle\""},
  };
  // An empty result means that no PostgreSQL server is at hand, and its cases are left out.
  const std::string pg = srvtest::PgBaseConnection();
  if (!pg.empty()) {
    // The right socket, a database that is not there, a password given.
    cases.push_back({"postgresql://" + pg + " dbname=nao_existe password=Segredo1", "\"nao_existe\" does not exist"});
    // The same string again, because each case checks one fragment: first the server's own reason,
    // now the target's name.
    cases.push_back({"postgresql://" + pg + " dbname=nao_existe password=Segredo1", "database nao_existe on "});
  }
  for (const auto& c : cases) {
    kal::settings().set("StringConexTvl", c.cs);
    srv::TrdmRelFiscais dm;
    try {
      dm.adcRelFiscal.SetConnected(true);
      // Reached only if no exception came. The failure is recorded and the remaining cases still
      // run.
      ADD_FAILURE() << c.cs << " connected";
    } catch (const srv::ConnectionError& e) {
      const std::string m = e.what();
      EXPECT_NE(m.find("cannot connect to the store database"), std::string::npos) << m;
      EXPECT_NE(m.find(c.expected), std::string::npos) << m;
      // The whole message is searched, so text passed on from the driver or the server is covered
      // too.
      EXPECT_EQ(m.find("Segredo1"), std::string::npos) << m;
    }
    EXPECT_FALSE(dm.adcRelFiscal.Connected());
  }
}

TEST_F(Conexao, SQLiteStationStoreConnectsAndTransactionsNest) {
  srvtest::Store store(srvtest::Engine::SQLite);
  srv::TrdmRelFiscais& dm = store.dm();
  // Commit and rollback without a transaction do nothing.
  EXPECT_NO_THROW(dm.CommitTrans());
  EXPECT_NO_THROW(dm.RollbackTrans());
  dm.StartTrans();
  dm.StartTrans();  // already open: nothing
  store.exec("INSERT INTO NOVOCODIGO (CDCONTADOR, NRSEQUENCIAL) VALUES ('A', '1')");
  // One rollback undoes the insert although StartTrans was called twice, so the calls are not
  // counted and there is only one transaction to end.
  dm.RollbackTrans();
  EXPECT_EQ(store.counters(), "");
  dm.StartTrans();
  store.exec("INSERT INTO NOVOCODIGO (CDCONTADOR, NRSEQUENCIAL) VALUES ('B', '1')");
  dm.CommitTrans();
  EXPECT_FALSE(dm.adcRelFiscal.InTransaction());
  EXPECT_EQ(store.counters(), "B");
  // Deactivating closes the connection; activating opens it again.
  dm.MtsDataModuleDeactivate();
  EXPECT_FALSE(dm.adcRelFiscal.Connected());
  dm.MtsDataModuleActivate();
  // The row is read over a new connection, which shows that the commit outlived the closed one.
  EXPECT_EQ(store.counters(), "B");
}

}  // namespace
