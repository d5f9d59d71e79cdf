// Packets fetched ahead on every engine: each ticket gets what the plain call
// in its place gives (rows, error text or exception), in the order asked, on
// reading connections of their own; inside a transaction, where a second
// connection would not see the uncommitted rows, every fetch runs on the
// data module's own connection.
#include "Srv_kal00700/prefetch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "kal/faults.h"
#include "kal/settings.h"
#include "store_fixture.h"

namespace {

using srvtest::StoreTest;

// The printers' series of a packet, joined by "|"; the error text when it is one.
std::string Series(srv::Packet p) {
  if (auto* e = std::get_if<kal::ErrorText>(&p)) return "error: " + e->text;
  ds::Dataset& d = std::get<ds::Dataset>(p);
  std::string r;
  for (d.First(); !d.Eof(); d.Next()) r += (r.empty() ? "" : "|") + d.FieldByName("NRSERIEIMPRPERS").AsString();
  return r;
}

class Prefetch : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    if (IsSkipped()) return;
    for (const char* row : {"'0001', 'BE01', '001'", "'0001', 'BE02', '002'", "'0002', 'BE03', '001'"})
      store().exec(std::string("INSERT INTO IMPFISPERS (CDFILIAL, NRSERIEIMPRPERS, NRECFIMPRPERS) VALUES (") + row +
                   ")");
  }
  static srv::PacketPrefetch::Fetch Printers(const std::string& branch) {
    return [branch] { return srv::GetImpfiscal(branch); };
  }
};

TEST_P(Prefetch, EachTicketGetsThePlainCallsPacketInTurn) {
  srv::PacketPrefetch ahead(2, 2);
  EXPECT_EQ(ahead.Connections(), 2u);
  std::vector<std::size_t> tickets;
  for (const char* branch : {"0001", "0002", "0003", "0001", "0002"}) tickets.push_back(ahead.Ask(Printers(branch)));
  EXPECT_EQ(tickets, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  EXPECT_THROW(ahead.Take(1), std::logic_error);
  const std::vector<std::string> expected = {"BE01|BE02", "BE03", "", "BE01|BE02", "BE03"};
  for (std::size_t i = 0; i < tickets.size(); ++i) EXPECT_EQ(Series(ahead.Take(tickets[i])), expected[i]) << i;
  // Asked after the others were taken: fetched all the same.
  EXPECT_EQ(Series(ahead.Take(ahead.Ask(Printers("0001")))), "BE01|BE02");
  EXPECT_THROW(ahead.Take(6), std::logic_error);
}

TEST_P(Prefetch, AFailedFetchReachesOnlyItsOwnTicket) {
  srv::PacketPrefetch ahead(2, 3);
  ASSERT_EQ(ahead.Connections(), 2u);
  kal::faults::ScopedHook hook([n = std::make_shared<std::atomic<int>>(0)](kal::faults::Step s, std::string_view what) {
    return s == kal::faults::Step::Statement && what == "adqImpfis" && ++*n == 2;
  });
  std::vector<std::size_t> tickets;
  for (int i = 0; i < 3; ++i) tickets.push_back(ahead.Ask(Printers("0001")));
  const std::size_t thrown = ahead.Ask([]() -> srv::Packet { throw std::runtime_error("no packet"); });
  std::vector<std::string> got;
  for (std::size_t t : tickets) got.push_back(Series(ahead.Take(t)));
  // The second query failed, whichever ticket it was; the others are whole.
  EXPECT_EQ(std::count(got.begin(), got.end(), "BE01|BE02"), 2) << ::testing::PrintToString(got);
  EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const std::string& s) { return s.rfind("error: ", 0) == 0; }), 1)
      << ::testing::PrintToString(got);
  EXPECT_THROW(ahead.Take(thrown), std::runtime_error);
}

TEST_P(Prefetch, InsideATransactionTheFetchesSeeItsRows) {
  dm().StartTrans();
  store().exec("INSERT INTO IMPFISPERS (CDFILIAL, NRSERIEIMPRPERS, NRECFIMPRPERS) VALUES ('0001', 'BE09', '009')");
  {
    srv::PacketPrefetch ahead(2, 2);
    EXPECT_EQ(ahead.Connections(), 0u);
    const std::size_t t = ahead.Ask(Printers("0001"));
    EXPECT_EQ(Series(ahead.Take(t)), "BE01|BE02|BE09");
  }
  dm().RollbackTrans();
}

TEST_P(Prefetch, LeftWithFetchesNotTakenItStopsWithinItsBound) {
  auto begun = std::make_shared<std::atomic<int>>(0);
  {
    srv::PacketPrefetch ahead(2, 2);
    for (int i = 0; i < 20; ++i)
      ahead.Ask([begun] {
        ++*begun;
        return srv::GetImpfiscal("0001");
      });
    EXPECT_EQ(Series(ahead.Take(0)), "BE01|BE02");
  }
  // The one taken, and at most two ahead of it.
  EXPECT_LE(begun->load(), 3);
  EXPECT_GE(begun->load(), 1);
}

TEST(ReadingConnections, TheSettingTakesZeroToEight) {
  kal::settings().clear();
  EXPECT_EQ(srv::ReadingConnectionsSetting(), 2u);
  for (const auto& [text, n] : std::vector<std::pair<std::string, std::size_t>>{{"0", 0}, {" 8 ", 8}, {"1", 1}}) {
    kal::settings().set("ReadingConnections", text);
    EXPECT_EQ(srv::ReadingConnectionsSetting(), n) << text;
  }
  for (const char* bad : {"9", "-1", "two", "", "12"}) {
    kal::settings().set("ReadingConnections", bad);
    try {
      srv::ReadingConnectionsSetting();
      ADD_FAILURE() << bad;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("ReadingConnections is \"" + std::string(bad) + "\""), std::string::npos)
          << e.what();
    }
  }
  kal::settings().clear();
}

INSTANTIATE_TEST_SUITE_P(Engines, Prefetch, ::testing::ValuesIn(srvtest::kEngines), srvtest::EngineParamName);

}  // namespace
