/*
 * Reads fuzzer bytes as an XML packet, then has accepted data written and reread as UTF-8 XML and
 * as binary; refused input simply returns 0.
 */
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ds::Dataset d;
  try {
    d = ds::ReadXmlPacket(bytes, "fuzz.xml", {kal::CodePage::Windows1252});
  } catch (const ds::EDatabaseError&) {
    return 0;  // refused cleanly
  }
  fuzz::checkRoundTrip(d, ds::PacketFormat::XmlUtf8);
  fuzz::checkRoundTrip(d, ds::PacketFormat::Binary);
  return 0;
}
