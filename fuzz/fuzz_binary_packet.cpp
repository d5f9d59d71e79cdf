/*
 * Parses fuzzer bytes as a binary packet: EDatabaseError ends the run quietly, an unrelated
 * exception crashes it, and an accepted dataset must round-trip as binary and XML.
 */
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ds::Dataset d;
  try {
    d = ds::ReadBinaryPacket(bytes, "fuzz.cds", {kal::CodePage::Windows1252});
  } catch (const ds::EDatabaseError&) {
    return 0;  // refused cleanly
  }
  fuzz::checkRoundTrip(d, ds::PacketFormat::Binary);
  fuzz::checkRoundTrip(d, ds::PacketFormat::Xml);
  return 0;
}
