// What both packet fuzzers check besides "no crash, no leak, no hang": a
// packet the reader accepts can be written, and what is written reads back
// to the same packet.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "dataset/packet.h"

namespace fuzz {

inline void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
  }
}

inline void checkRoundTrip(const ds::Dataset& read, ds::PacketFormat format) {
  const ds::PacketOptions cp{kal::CodePage::Windows1252};
  std::string once;
  try {
    once = ds::WritePacket(read, format, cp);
  } catch (const ds::EPacketError&) {
    return;  // a value the packet form cannot hold (a text longer than its prefix allows)
  }
  const ds::Dataset again = ds::ReadPacket(once, "rewritten", cp);
  require(again.RecordCount() == read.RecordCount(), "row count changed on a round trip");
  require(again.FieldCount() == read.FieldCount(), "field count changed on a round trip");
  require(ds::WritePacket(again, format, cp) == once, "a rewritten packet is not stable");
}

}  // namespace fuzz
