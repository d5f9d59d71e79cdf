/*
 * Calls a method of a remote application server over TCP with a text-framed protocol, and uses it
 * to fetch the Sintegra result. EncodeRemoteRequest builds the whole request first; a Connection
 * then sends it and hands back lines and counted bytes, from which readValue rebuilds the result
 * and any returned arguments. The answer deadline is set in sendAll, so the request has to be sent
 * before anything is read. Failures travel as exceptions up to getSintegra, which turns them into
 * an error text.
 */
#include "Srv_kal00700/sintegra_client.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "Srv_kal00700/data_module.h"
#include "kal/conexao.h"
#include "kal/rtl.h"
#include "kal/settings.h"

namespace srv {

namespace {

using Clock = std::chrono::steady_clock;

// Applies to the head line and to the "kind size" line of each value, not to the value's bytes.
constexpr std::size_t kMaxLine = 1024;
constexpr std::size_t kMaxValue = 64u << 20;
// Limits what one connection buffers. It is tested before each receive, so the buffer can pass it
// by at most one 64 KiB chunk.
constexpr std::size_t kMaxAnswer = 64u << 20;

// The head line separates its fields by blanks, so a name with a blank or line feed in it would
// shift the fields after it.
bool isWord(std::string_view s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (c <= ' ' || c >= 0x7f) return false;
  return true;
}

// Zero-padded to the fixed 23 characters that parseDateTime asks for, such as "2024-03-05
// 14:07:09.250".
std::string formatDateTime(kal::TDateTime d) {
  const kal::DateParts p = kal::DecodeDateTime(d);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.year, p.month, p.day, p.hour, p.minute,
                p.second, p.msec);
  return buf;
}

std::optional<kal::TDateTime> parseDateTime(std::string_view s) {
  if (s.size() != 23) return std::nullopt;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0, ms = 0;
  char tail = 0;
  const std::string t(s);
  // Exactly 7 means that all numbers were read and nothing followed; a trailing character would
  // fill tail and make it 8.
  if (std::sscanf(t.c_str(), "%4d-%2d-%2d %2d:%2d:%2d.%3d%c", &y, &mo, &d, &h, &mi, &se, &ms, &tail) != 7)
    return std::nullopt;
  // The separators are checked by position as well, because a blank in the sscanf format also
  // matches no blank or several.
  for (std::size_t i : {4u, 7u})
    if (t[i] != '-') return std::nullopt;
  if (t[10] != ' ' || t[13] != ':' || t[16] != ':' || t[19] != '.') return std::nullopt;
  if (!kal::IsValidDate(y, mo, d) || h > 23 || mi > 59 || se > 59) return std::nullopt;
  return kal::EncodeDateTime(y, mo, d, h, mi, se, ms);
}

// Writes kind, byte count and bytes: the text "abc" becomes "T 3", a line feed, "abc", a line
// feed. A null is "N 0" followed by an empty line. As the size is sent ahead, a text may itself
// contain line feeds.
void appendValue(std::string& out, const RemoteValue& v) {
  std::string bytes;
  char kind = 'N';
  switch (v.kind) {
    case RemoteValue::Kind::Null: break;
    case RemoteValue::Kind::Text:
      kind = 'T';
      bytes = v.text;
      break;
    case RemoteValue::Kind::DateTime:
      kind = 'D';
      bytes = formatDateTime(v.dateTime);
      break;
  }
  out += kind;
  out += ' ';
  out += std::to_string(bytes.size());
  out += '\n';
  out += bytes;
  out += '\n';
}

// The first bytes of a text, printable, for an error message.
std::string excerpt(std::string_view s) {
  std::string r;
  // Cut at 40 bytes with control and non-ASCII bytes shown as dots, so that a binary answer cannot
  // garble the message.
  for (std::size_t i = 0; i < s.size() && i < 40; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    r += (c >= ' ' && c < 0x7f) ? static_cast<char>(c) : '.';
  }
  if (s.size() > 40) r += "...";
  return r;
}

// One connection with a deadline for everything it reads.
class Connection {
 public:
  // Connects at once. If that throws, the destructor does not run, so connect has to close its own
  // sockets on each failing path.
  Connection(const std::string& host, int port, const RemoteCallOptions& options)
      : where_(host + ":" + std::to_string(port)), options_(options) {
    connect(host, port);
  }
  ~Connection() {
    if (fd_ >= 0) ::close(fd_);
  }
  // The object owns the descriptor; a copy would close it a second time.
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const std::string& where() const { return where_; }

  void sendAll(const std::string& bytes) {
    // One deadline covers sending the request and reading the complete answer; it is not extended
    // as bytes arrive.
    deadline_ = Clock::now() + options_.answerTimeout;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      // A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
      // into an error code instead of a SIGPIPE that would end the process.
      const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
        continue;
      }
      // The socket is non-blocking: a full send buffer is no failure, only a reason to wait until
      // there is room.
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        wait(POLLOUT, "take the request");
        continue;
      }
      fail("the connection to the application server " + where_ +
           " broke while sending the request: " + std::strerror(errno));
    }
  }

  // A line without its line feed.
  std::string readLine() {
    std::string line;
    for (;;) {
      // Searches from pos_, since bytes before it were already handed out; one receive can bring
      // several lines and values.
      const std::size_t nl = buffer_.find('\n', pos_);
      if (nl != std::string::npos) {
        line = buffer_.substr(pos_, nl - pos_);
        pos_ = nl + 1;
        if (line.size() > kMaxLine) protocol("a line longer than " + std::to_string(kMaxLine) + " bytes", line);
        return line;
      }
      // Stops an endless line early, without first collecting it up to the answer limit.
      if (buffer_.size() - pos_ > kMaxLine)
        protocol("a line longer than " + std::to_string(kMaxLine) + " bytes", buffer_.substr(pos_));
      fill();
    }
  }

  // Returns exactly n bytes or throws. What was received beyond them stays buffered for the next
  // read.
  std::string readBytes(std::size_t n) {
    while (buffer_.size() - pos_ < n) fill();
    std::string r = buffer_.substr(pos_, n);
    pos_ += n;
    return r;
  }

  // Being noreturn, it lets callers go on as if the check had passed, and lets readValue end in
  // its default case without a return.
  [[noreturn]] void protocol(const std::string& what, std::string_view near) {
    fail("the application server " + where_ + " sent an answer outside the MFRPC 1 protocol: " + what + " (\"" +
         excerpt(near) + "\")");
  }

 private:
  // The false marks a failure of connection or protocol; CallRemoteMethod passes true for an error
  // that the server itself reported.
  [[noreturn]] static void fail(const std::string& message) { throw RemoteCallError(message, false); }

  static long long remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : left;
  }

  void wait(short events, const char* what) {
    for (;;) {
      // Calculated anew on each turn, so interrupted polls do not lengthen the wait. Less than one
      // millisecond left counts as zero.
      const long long left = remainingMs(deadline_);
      if (left == 0)
        fail("the application server " + where_ + " did not " + what + " within " +
             kal::FloatToStr(static_cast<double>(options_.answerTimeout.count()) / 1000.0) + " s");
      pollfd p{fd_, events, 0};
      const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1'000'000)));
      // Readiness includes error and hang-up; the send or receive that follows finds out which it
      // was.
      if (r > 0) return;
      if (r < 0 && errno != EINTR)
        fail("waiting for the application server " + where_ + " failed: " + std::strerror(errno));
    }
  }

  void fill() {
    if (buffer_.size() > kMaxAnswer) {
      fail("the application server " + where_ + " sent an answer larger than " + std::to_string(kMaxAnswer >> 20) +
           " MiB");
    }
    // The buffer is emptied only once everything in it has been consumed, which keeps pos_ valid
    // without moving bytes.
    if (pos_ > 0 && pos_ == buffer_.size()) {
      buffer_.clear();
      pos_ = 0;
    }
    char chunk[65536];
    for (;;) {
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n > 0) {
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return;
      }
      // Zero bytes means that the server closed its side. As fill runs only when more bytes are
      // needed, the answer is incomplete here.
      if (n == 0) {
        if (buffer_.empty()) fail("the application server " + where_ + " closed the connection without an answer");
        fail("the application server " + where_ + " closed the connection before its answer was complete (\"" +
             excerpt(buffer_) + "\")");
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        wait(POLLIN, "answer");
        continue;
      }
      fail("the connection to the application server " + where_ + " broke: " + std::strerror(errno));
    }
  }

  void connect(const std::string& host, int port) {
    if (host.empty()) fail("no application server host to connect to");
    if (port <= 0 || port > 65535) fail("the application server port " + std::to_string(port) + " is not valid");
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int gai = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
    if (gai != 0) fail("cannot find the application server host " + host + ": " + ::gai_strerror(gai));
    std::string lastError = "no address";
    // Shared by all addresses of the host: a second address gets only the time that the first one
    // left.
    const Clock::time_point deadline = Clock::now() + options_.connectTimeout;
    // Tries the addresses in resolver order. A refused one leads to the next, while a timeout ends
    // the whole attempt.
    for (addrinfo* a = list; a; a = a->ai_next) {
      const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
      if (fd < 0) {
        lastError = std::strerror(errno);
        continue;
      }
      int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
      if (r != 0 && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int pr = 0;
        do {
          pr = ::poll(&p, 1, static_cast<int>(remainingMs(deadline)));
        } while (pr < 0 && errno == EINTR);
        if (pr == 0) {
          ::close(fd);
          ::freeaddrinfo(list);
          fail("the application server " + where_ + " did not accept the connection within " +
               kal::FloatToStr(static_cast<double>(options_.connectTimeout.count()) / 1000.0) + " s");
        }
        // Poll only tells that the attempt has ended; SO_ERROR tells whether it succeeded. The
        // code is put back into errno for the message below.
        int soError = 0;
        socklen_t len = sizeof soError;
        if (pr < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) soError = errno;
        r = soError == 0 ? 0 : -1;
        errno = soError;
      }
      if (r == 0) {
        fd_ = fd;
        ::freeaddrinfo(list);
        return;
      }
      // Taken before the close, which may overwrite errno.
      lastError = std::strerror(errno);
      ::close(fd);
    }
    ::freeaddrinfo(list);
    fail("cannot connect to the application server " + where_ + ": " + lastError);
  }

  std::string where_;
  RemoteCallOptions options_;
  int fd_ = -1;
  // Received bytes; those before pos_ are already consumed, and pos_ never exceeds the size, as
  // the unsigned subtractions require.
  std::string buffer_;
  std::size_t pos_ = 0;
  Clock::time_point deadline_{};
};

// "<word> <decimal>" after the protocol name; the number without sign or
// leading blanks, within limit.
std::size_t count(Connection& c, std::string_view text, std::size_t limit, const std::string& line) {
  // Twelve digits at most keep the sum below far from overflowing a 64-bit size.
  if (text.empty() || text.size() > 12) c.protocol("a count that is not a number", line);
  std::size_t n = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') c.protocol("a count that is not a number", line);
    n = n * 10 + static_cast<std::size_t>(ch - '0');
  }
  if (n > limit) c.protocol("a count above " + std::to_string(limit), line);
  return n;
}

// Reads what appendValue writes: a line with kind and size, the bytes, then a line feed. The
// checks keep the reader aligned with the start of the next value.
RemoteValue readValue(Connection& c) {
  const std::string line = c.readLine();
  // The shortest valid line is three characters long, "N 0".
  if (line.size() < 3 || line[1] != ' ') c.protocol("a value without kind and size", line);
  const char kind = line[0];
  const std::size_t n = count(c, std::string_view(line).substr(2), kMaxValue, line);
  const std::string bytes = c.readBytes(n);
  if (c.readBytes(1) != "\n") c.protocol("a value not ended by a line feed", bytes);
  switch (kind) {
    case 'N':
      if (n != 0) c.protocol("a null value with bytes", line);
      return RemoteValue::Null();
    case 'T': return RemoteValue::Text(bytes);
    case 'D': {
      auto d = parseDateTime(bytes);
      if (!d) c.protocol("a date-time that is not yyyy-mm-dd hh:nn:ss.zzz", bytes);
      return RemoteValue::DateTime(*d);
    }
    default: c.protocol(std::string("a value of unknown kind '") + kind + "'", line);
  }
}

}  // namespace

// Throws std::invalid_argument for a bad name. With two arguments, the head line ends in "2" and
// two encoded values follow it.
std::string EncodeRemoteRequest(std::string_view object, std::string_view method,
                                const std::vector<RemoteValue>& arguments) {
  if (!isWord(object))
    throw std::invalid_argument("remote object name \"" + std::string(object) + "\" is not one word");
  if (!isWord(method))
    throw std::invalid_argument("remote method name \"" + std::string(method) + "\" is not one word");
  std::string out =
      "MFRPC 1 CALL " + std::string(object) + " " + std::string(method) + " " + std::to_string(arguments.size()) + "\n";
  for (const auto& a : arguments) appendValue(out, a);
  return out;
}

RemoteAnswer CallRemoteMethod(const std::string& host, int port, std::string_view object, std::string_view method,
                              const std::vector<RemoteValue>& arguments, const RemoteCallOptions& options) {
  // Encoded before connecting, so a bad name fails without any network traffic.
  const std::string request = EncodeRemoteRequest(object, method, arguments);
  Connection c(host, port, options);
  c.sendAll(request);

  const std::string head = c.readLine();
  constexpr std::string_view kOk = "MFRPC 1 OK ";
  constexpr std::string_view kError = "MFRPC 1 ERROR ";
  if (head.rfind(kError, 0) == 0) {
    const std::size_t n = count(c, std::string_view(head).substr(kError.size()), kMaxValue, head);
    std::string message = c.readBytes(n);
    if (c.readBytes(1) != "\n") c.protocol("an error message not ended by a line feed", message);
    // Ensures that the exception carries a readable text even if the server sent an empty one.
    if (message.empty()) message = "the application server reported an error without a message";
    throw RemoteCallError(message, true);
  }
  if (head.rfind(kOk, 0) != 0) c.protocol("no \"MFRPC 1 OK\" or \"MFRPC 1 ERROR\" line", head);
  const std::size_t m = count(c, std::string_view(head).substr(kOk.size()), arguments.size() + 1, head);
  // The server sends either the result alone or the result and every argument: for six arguments 1
  // or 7 values, while 3 is refused.
  if (m != 1 && m != arguments.size() + 1)
    c.protocol("an answer of " + std::to_string(m) + " values to a call of " + std::to_string(arguments.size()), head);
  RemoteAnswer answer;
  answer.result = readValue(c);
  for (std::size_t i = 1; i < m; ++i) {
    RemoteValue v = readValue(c);
    const RemoteValue::Kind expected = arguments[i - 1].kind;
    // Null is accepted on either side; otherwise an argument must keep its kind, so the caller can
    // read the matching field.
    if (v.kind != RemoteValue::Kind::Null && expected != RemoteValue::Kind::Null && v.kind != expected)
      c.protocol("argument " + std::to_string(i) + " sent back with another kind", head);
    answer.arguments.push_back(std::move(v));
  }
  return answer;
}

RemoteCallOptions RemoteCallOptionsFromSettings() {
  RemoteCallOptions o;
  const int connectS = kal::settings().intValue("IpServerConnectTimeout", 10);
  const int answerS = kal::settings().intValue("IpServerTimeout", 120);
  // A zero would make the deadline expire immediately, so it is refused here with the name of the
  // setting.
  if (connectS <= 0)
    throw std::runtime_error("the setting IpServerConnectTimeout must be a positive number of seconds");
  if (answerS <= 0) throw std::runtime_error("the setting IpServerTimeout must be a positive number of seconds");
  o.connectTimeout = std::chrono::seconds(connectS);
  o.answerTimeout = std::chrono::seconds(answerS);
  return o;
}

// The six variables are both input and output. They are overwritten only after the entire answer
// has been read, so a failed call leaves them as they were.
kal::ServerResult<std::string> getSintegra(std::string& arg1, std::string& arg2, kal::TDateTime& arg3,
                                           kal::TDateTime& arg4, std::string& arg5, std::string& arg6) {
  TrdmRelFiscais* dm = rdmRelFiscais;
  try {
    if (!dm) throw std::logic_error("the data module of the store database is not created");
    // netConnexString: its BeforeConnect reads the address.
    dm->netConnexStringBeforeConnect();
    const std::string host = dm->netConnexString.Host;
    const int port = dm->netConnexString.Port;
    if (host.empty())
      throw std::runtime_error(std::string("no application server address: the setting ") +
                               (kal::HostExeName() == "VOK.EXE" ? "IpSrvVok" : "IpServer") + " names no host");
    const RemoteCallOptions options = RemoteCallOptionsFromSettings();
    const std::vector<RemoteValue> args = {RemoteValue::Text(arg1),     RemoteValue::Text(arg2),
                                           RemoteValue::DateTime(arg3), RemoteValue::DateTime(arg4),
                                           RemoteValue::Text(arg5),     RemoteValue::Text(arg6)};
    dm->netConnexString.Connected = true;
    RemoteAnswer answer = CallRemoteMethod(host, port, kSintegraServerObject, kSintegraMethod, args, options);
    dm->netConnexString.Connected = false;
    // Empty when the server sent only the result; otherwise all six are there, because
    // CallRemoteMethod allows no other count. A null comes back as an empty text or date 0.
    if (!answer.arguments.empty()) {
      auto text = [](const RemoteValue& v) { return v.kind == RemoteValue::Kind::Null ? std::string() : v.text; };
      auto date = [](const RemoteValue& v) {
        return v.kind == RemoteValue::Kind::Null ? kal::TDateTime(0) : v.dateTime;
      };
      arg1 = text(answer.arguments[0]);
      arg2 = text(answer.arguments[1]);
      arg3 = date(answer.arguments[2]);
      arg4 = date(answer.arguments[3]);
      arg5 = text(answer.arguments[4]);
      arg6 = text(answer.arguments[5]);
    }
    switch (answer.result.kind) {
      case RemoteValue::Kind::Null: return std::string();
      case RemoteValue::Kind::Text: return answer.result.text;
      // The service returns text, so a date-time result is converted and a null one becomes an
      // empty string.
      case RemoteValue::Kind::DateTime: return kal::DateTimeToStr(answer.result.dateTime);
    }
    return std::string();
  } catch (const std::exception& e) {
    // The socket is closed with the call; the connection is not left open.
    if (dm) dm->netConnexString.Connected = false;
    return kal::ErrorText{e.what()};
  }
}

}  // namespace srv
