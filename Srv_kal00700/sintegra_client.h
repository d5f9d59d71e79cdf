// getSintegra: the remote call of the method "getSintegraQor" of the
// application server's object "QOR.rdmExpDados", at the address that
// BuscaIPServer reads from the settings ("IpServer", or "IpSrvVok" for the
// host VOK.EXE: "host[:port]", port 211 by default). One TCP connection
// carries one call and is closed after it.
//
// Protocol "MFRPC 1": lines ended by a line feed, with every value counted
// in bytes, so a value may hold any byte (line feeds included).
//
//   request  MFRPC 1 CALL <object> <method> <n>\n   then n values
//   value    <kind> <bytes>\n<that many bytes>\n
//              kind T  text, UTF-8
//                   D  date-time, "yyyy-mm-dd hh:nn:ss.zzz"
//                   N  null (bytes 0)
//   answer   MFRPC 1 OK <m>\n                       then m values: the result,
//                                                   and when m = 1 + n the
//                                                   arguments as the method left
//                                                   them (passed by reference)
//   or       MFRPC 1 ERROR <bytes>\n<that many bytes of the server's message>\n
//
// Object and method names are single words. For getSintegraQor the
// request carries six values: T, T, D, D, T, T. The client waits for the
// connection and for the whole answer within time limits (settings
// "IpServerConnectTimeout", default 10 s, and "IpServerTimeout", default
// 120 s); an answer that breaks the protocol, or is larger than 64 MiB, is
// an error that quotes its first bytes.
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "kal/datetime.h"
#include "kal/messages.h"

namespace srv {

// A value of a remote call.
struct RemoteValue {
  enum class Kind { Null, Text, DateTime };
  Kind kind = Kind::Null;
  std::string text;           // Text
  kal::TDateTime dateTime{};  // DateTime

  static RemoteValue Null() { return {}; }
  static RemoteValue Text(std::string t) { return {Kind::Text, std::move(t), {}}; }
  static RemoteValue DateTime(kal::TDateTime d) { return {Kind::DateTime, {}, d}; }
};

struct RemoteAnswer {
  RemoteValue result;
  // The arguments as the server left them; empty when it sent the result alone.
  std::vector<RemoteValue> arguments;
};

struct RemoteCallOptions {
  std::chrono::milliseconds connectTimeout{10'000};
  std::chrono::milliseconds answerTimeout{120'000};
};

// The call failed: no connection, no answer in time, an answer outside the
// protocol, or the server's own error (serverError true, what() its message).
struct RemoteCallError : std::runtime_error {
  RemoteCallError(const std::string& message, bool fromServer) : std::runtime_error(message), serverError(fromServer) {}
  bool serverError;
};

// The bytes of a request (exposed for the documentation's sake and tests).
std::string EncodeRemoteRequest(std::string_view object, std::string_view method,
                                const std::vector<RemoteValue>& arguments);

// Calls the method and waits for its answer. Throws RemoteCallError, and
// std::invalid_argument for an object or method name that is not one word.
RemoteAnswer CallRemoteMethod(const std::string& host, int port, std::string_view object, std::string_view method,
                              const std::vector<RemoteValue>& arguments, const RemoteCallOptions& options = {});

// The time limits from the settings.
RemoteCallOptions RemoteCallOptionsFromSettings();

inline constexpr const char* kSintegraServerObject = "QOR.rdmExpDados";
inline constexpr const char* kSintegraMethod = "getSintegraQor";

// The application server's answer as text (a date-time answer in the
// station's date-time text, a null one empty), or the error text: the
// exception's message. The six arguments are passed by reference and take
// the values the server sends back. The data module's netConnexString is
// connected only during the call.
kal::ServerResult<std::string> getSintegra(std::string& arg1, std::string& arg2, kal::TDateTime& arg3,
                                           kal::TDateTime& arg4, std::string& arg5, std::string& arg6);

}  // namespace srv
