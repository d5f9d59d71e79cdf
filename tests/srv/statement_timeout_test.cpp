// A statement that runs longer than the setting StatementTimeout is ended by
// the PostgreSQL server itself, so a client killed mid-query does not leave
// it running; the other engines have no such session limit.
#include <gtest/gtest.h>

#include "kal/settings.h"
#include "store_fixture.h"

namespace {

class StatementTimeout : public srvtest::StoreTest {};

TEST_P(StatementTimeout, TheServerEndsALongStatement) {
  if (!srvtest::IsPostgres(GetParam())) GTEST_SKIP() << "a PostgreSQL session setting";
  EXPECT_EQ(store().scalar("SELECT current_setting('statement_timeout')"), "10min");  // the default
  // The session settings are made as the connection opens.
  kal::settings().set("StatementTimeout", "1");
  store().conn().SetConnected(false);
  store().conn().SetConnected(true);
  EXPECT_EQ(store().scalar("SELECT current_setting('statement_timeout')"), "1s");
  try {
    store().conn().ExecDirect("SELECT pg_sleep(5)", "adqLonga");
    ADD_FAILURE() << "the statement ran to its end";
  } catch (const srv::StatementError& e) {
    EXPECT_NE(std::string(e.what()).find("statement timeout"), std::string::npos) << e.what();
  }
  // The connection goes on working.
  EXPECT_EQ(store().scalar("SELECT 1"), "1");
}

INSTANTIATE_TEST_SUITE_P(Engines, StatementTimeout, ::testing::ValuesIn(srvtest::kEngines), srvtest::EngineParamName);

}  // namespace
