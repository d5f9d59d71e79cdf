// getSintegra against a loopback application server started by the test:
// the request's bytes, a normal answer with the arguments sent back, the
// server's error, a server that is down, one that answers garbage, one
// that never answers and one that hangs up halfway. Every case ends with a
// clear error within the time limit.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "Srv_kal00700/data_module.h"
#include "Srv_kal00700/sintegra_client.h"
#include "kal/conexao.h"
#include "kal/rtl.h"
#include "kal/settings.h"

namespace {

using kal::EncodeDateTime;

// A server on 127.0.0.1 that takes one connection, reads the request as the
// protocol frames it (its own reading, independent of the client's code),
// and then runs the scenario's reply.
class LoopbackServer {
 public:
  // reply(request) returns the bytes to send; empty sends nothing and keeps
  // the connection open until the server stops.
  explicit LoopbackServer(std::function<std::string(const std::string&)> reply) : reply_(std::move(reply)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname below reads back which one it is.
    a.sin_port = 0;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 4) != 0)
      throw std::runtime_error("loopback server: cannot listen");
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started last, when the socket already listens and every member is built. A client can
    // connect as soon as the constructor returns, since the backlog holds the connection until
    // run() accepts it.
    thread_ = std::thread([this] { run(); });
  }
  ~LoopbackServer() {
    // Must come before the join: a thread that waits for a client, or holds the connection open
    // after an empty reply, ends when it sees this flag.
    stop_ = true;
    thread_.join();
    ::close(listen_);
  }
  int port() const { return port_; }
  // The request as received (complete once the client has its answer).
  std::string request() {
    // run() stores the request on the server thread before it sends the reply, so a client that
    // has its answer finds the whole request here.
    std::lock_guard<std::mutex> l(m_);
    return request_;
  }

 private:
  // Waits in slices of 50 ms so that a stop is noticed soon. False means that the server is
  // stopping, not that the socket failed.
  bool readable(int fd) {
    while (!stop_) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0) return true;
    }
    return false;
  }
  // Reads bytes until the request is complete by the protocol's framing.
  static bool complete(const std::string& r) {
    std::size_t nl = r.find('\n');
    if (nl == std::string::npos) return false;
    const std::string head = r.substr(0, nl);
    const std::size_t n = std::stoul(head.substr(head.rfind(' ') + 1));
    std::size_t pos = nl + 1;
    for (std::size_t i = 0; i < n; ++i) {
      nl = r.find('\n', pos);
      if (nl == std::string::npos) return false;
      const std::size_t bytes = std::stoul(r.substr(pos + 2, nl - pos - 2));
      // Steps over the line feed of the length line, the bytes and their closing line feed. For a
      // value T 4 holding 0001, the length is read two places past pos and pos moves on by 9.
      // Lengths count bytes, so a text may itself hold line feeds.
      pos = nl + 1 + bytes + 1;
      if (pos > r.size()) return false;
    }
    return true;
  }
  void run() {
    if (!readable(listen_)) return;
    const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    std::string got;
    char buf[4096];
    // The completeness check comes first, because the client sends nothing more once its request
    // is out and another wait would last until the stop. A client that hangs up early ends the
    // loop, and the part received is kept.
    while (!complete(got) && readable(fd)) {
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    {
      std::lock_guard<std::mutex> l(m_);
      request_ = got;
    }
    const std::string answer = reply_(got);
    // In the sending branch, MSG_NOSIGNAL keeps a client that has already hung up from ending the
    // test process with SIGPIPE.
    if (answer.empty()) {
      while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } else {
      ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    }
    ::close(fd);
  }

  std::function<std::string(const std::string&)> reply_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex m_;
  std::string request_;
};

// Gives each test its own arguments and data module. The settings, the module pointer and the host
// name are process-wide, so TearDown resets them; the pointer would otherwise outlive dm.
class Sintegra : public ::testing::Test {
 protected:
  void SetUp() override {
    kal::settings().clear();
    kal::settings().set("IpServerConnectTimeout", "2");
    kal::settings().set("IpServerTimeout", "1");
    srv::rdmRelFiscais = &dm;
  }
  void TearDown() override {
    srv::rdmRelFiscais = nullptr;
    kal::settings().clear();
    kal::SetHostExeName("");
  }
  void serverAt(int port) { kal::settings().set("IpServer", "127.0.0.1:" + std::to_string(port)); }

  // The call, with its duration.
  kal::ServerResult<std::string> call() {
    const auto t0 = std::chrono::steady_clock::now();
    // The arguments go by reference and may come back changed, so they are fixture members that a
    // test can check after the call.
    auto r = srv::getSintegra(a1, a2, a3, a4, a5, a6);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Holds after success and failure alike: no outcome may leave the connection marked as open.
    EXPECT_FALSE(dm.netConnexString.Connected);
    return r;
  }
  std::string error(const kal::ServerResult<std::string>& r) {
    if (!std::holds_alternative<kal::ErrorText>(r)) {
      ADD_FAILURE() << "no error text: answered " << std::get<std::string>(r);
      return {};
    }
    return std::get<kal::ErrorText>(r).text;
  }

  srv::TrdmRelFiscais dm;
  std::string a1 = "0001", a2 = "Loja é", a5 = "S", a6;
  kal::TDateTime a3 = EncodeDateTime(2024, 1, 1, 0, 0, 0), a4 = EncodeDateTime(2024, 1, 31, 23, 59, 59);
  double seconds = 0;
};

TEST_F(Sintegra, RequestAndAnswerWithTheArgumentsSentBack) {
  // Seven values: the result and then the six arguments. The first length, 13, is 6 + 1 + 6 for
  // linha1, the line feed inside the text and linha2; the line feed that follows closes the value
  // and does not belong to it.
  LoopbackServer server([](const std::string&) {
    return std::string("MFRPC 1 OK 7\n") + "T 13\nlinha1\nlinha2\n" + "T 4\n0001\n" + "N 0\n\n" +
           "D 23\n2024-01-01 00:00:00.000\n" + "D 23\n2024-02-01 08:30:15.250\n" + "T 1\nN\n" + "T 3\nabc\n";
  });
  serverAt(server.port());
  const auto r = call();
  // error(r) is evaluated when the assertion fails and not before, so it adds no failure of its
  // own to a good answer.
  ASSERT_TRUE(std::holds_alternative<std::string>(r)) << error(r);
  // The answer keeps its line feed; the arguments come back by reference.
  EXPECT_EQ(std::get<std::string>(r), "linha1\nlinha2");
  EXPECT_EQ(server.request(),
            "MFRPC 1 CALL QOR.rdmExpDados getSintegraQor 6\n"
            "T 4\n0001\n"
            "T 7\nLoja é\n"
            "D 23\n2024-01-01 00:00:00.000\n"
            "D 23\n2024-01-31 23:59:59.000\n"
            "T 1\nS\n"
            "T 0\n\n");
  EXPECT_EQ(a1, "0001");
  EXPECT_EQ(a2, "");  // null
  EXPECT_EQ(a4, EncodeDateTime(2024, 2, 1, 8, 30, 15, 250));
  EXPECT_EQ(a5, "N");
  EXPECT_EQ(a6, "abc");
}

TEST_F(Sintegra, ResultAloneLeavesTheArgumentsAndADateAnswerIsText) {
  LoopbackServer server(
      [](const std::string&) { return std::string("MFRPC 1 OK 1\nD 23\n2024-03-04 05:06:07.000\n"); });
  serverAt(server.port());
  const auto r = call();
  ASSERT_TRUE(std::holds_alternative<std::string>(r)) << error(r);
  EXPECT_EQ(std::get<std::string>(r), kal::DateTimeToStr(EncodeDateTime(2024, 3, 4, 5, 6, 7)));
  EXPECT_EQ(a2, "Loja é");
  EXPECT_EQ(a4, EncodeDateTime(2024, 1, 31, 23, 59, 59));
}

TEST_F(Sintegra, TheServersErrorIsTheErrorText) {
  const std::string message = "Filial 0001 sem livro fiscal aberto";
  LoopbackServer server(
      [&](const std::string&) { return "MFRPC 1 ERROR " + std::to_string(message.size()) + "\n" + message + "\n"; });
  serverAt(server.port());
  EXPECT_EQ(error(call()), message);
  EXPECT_EQ(a2, "Loja é");
}

TEST_F(Sintegra, FaultsOfTheServerAreClearErrorsWithinTheTimeLimit) {
  struct Case {
    const char* what;
    std::string reply;  // empty: never answers
    const char* expected;
  };
  // The counts follow from the six arguments: an answer holds either 1 value or 7, so 9 and 3 are
  // both refused, with different messages. In the case of another kind the first value is the
  // result, so the third argument, a date, meets the text c.
  const Case cases[] = {
      {"garbage", "HTTP/1.1 400 Bad Request\r\n\r\n", "outside the MFRPC 1 protocol: no \"MFRPC 1 OK\""},
      {"a count that is no number", "MFRPC 1 OK x\n", "a count that is not a number"},
      {"more values than the call", "MFRPC 1 OK 9\n", "a count above 7"},
      {"neither the result alone nor all arguments", "MFRPC 1 OK 3\n", "an answer of 3 values to a call of 6"},
      {"an argument of another kind", "MFRPC 1 OK 7\nN 0\n\nT 1\na\nT 1\nb\nT 1\nc\n",
       "argument 3 sent back with another kind"},
      {"an unknown kind", "MFRPC 1 OK 1\nX 1\na\n", "unknown kind 'X'"},
      {"a bad date", "MFRPC 1 OK 1\nD 10\n2024-13-01\n", "a date-time that is not"},
      {"a value without its line feed", "MFRPC 1 OK 1\nT 1\nab", "not ended by a line feed"},
      {"hangs up halfway", "MFRPC 1 OK 1\nT 10\nabc", "closed the connection before its answer was complete"},
      {"never answers", "", "did not answer within 1 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs its own server, since one server takes a single connection.
    LoopbackServer server([&](const std::string&) { return c.reply; });
    serverAt(server.port());
    const std::string e = error(call());
    EXPECT_NE(e.find(c.expected), std::string::npos) << e;
    EXPECT_NE(e.find("127.0.0.1:" + std::to_string(server.port())), std::string::npos) << e;
    // Well above the configured 2 s for connecting and 1 s for the answer, so a slow machine still
    // passes while a call that ignores its limits does not.
    EXPECT_LT(seconds, 5.0);
  }
}

TEST_F(Sintegra, NoServerOrNoAddress) {
  int port = 0;
  {
    LoopbackServer gone([](const std::string&) { return std::string("x"); });
    port = gone.port();
    // Its one connection is taken and closed by this client.
    serverAt(port);
    // The result does not matter here. At the closing brace the server thread is joined and its
    // socket closed, which leaves a port number that was in use a moment ago and now refuses
    // connections.
    call();
  }
  // Nothing listens there any more.
  const std::string refused = error(call());
  EXPECT_NE(refused.find("cannot connect to the application server 127.0.0.1:" + std::to_string(port)),
            std::string::npos)
      << refused;

  kal::settings().set("IpServer", "");
  EXPECT_EQ(error(call()), "no application server address: the setting IpServer names no host");
  // No setting at all: the same, BuscaIPServer finds nothing.
  kal::settings().clear();
  EXPECT_EQ(error(call()), "no application server address: the setting IpServer names no host");
  // The host VOK.EXE reads its own setting.
  kal::SetHostExeName("vok.exe");
  EXPECT_EQ(error(call()), "no application server address: the setting IpSrvVok names no host");
  LoopbackServer vok([](const std::string&) { return std::string("MFRPC 1 OK 1\nT 2\nok\n"); });
  kal::settings().set("IpSrvVok", "127.0.0.1:" + std::to_string(vok.port()));
  const auto r = call();
  ASSERT_TRUE(std::holds_alternative<std::string>(r)) << error(r);
  EXPECT_EQ(std::get<std::string>(r), "ok");
}

// The header line separates its words with spaces, so a space inside a name, or an empty name,
// would shift the words that the server reads.
TEST(RemoteCall, NamesMustBeOneWord) {
  EXPECT_THROW(srv::EncodeRemoteRequest("QOR rdm", "m", {}), std::invalid_argument);
  EXPECT_THROW(srv::EncodeRemoteRequest("QOR", "", {}), std::invalid_argument);
  EXPECT_EQ(srv::EncodeRemoteRequest("O", "m", {srv::RemoteValue::Null()}), "MFRPC 1 CALL O m 1\nN 0\n\n");
}

}  // namespace
