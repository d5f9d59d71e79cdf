// The XML packet reader's work grows with the packet, not with the square of
// its fields: a packet of many fields and few rows reads about as fast as
// one of the same cells in few fields and many rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "dataset/packet.h"

namespace {

// A packet of `fields` text fields and `rows` rows, every value present.
std::string packet(int fields, int rows) {
  std::string x = "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
  for (int f = 0; f < fields; ++f)
    x += "<FIELD attrname=\"F" + std::to_string(f) + "\" fieldtype=\"string\" WIDTH=\"8\"/>";
  x += "</FIELDS><PARAMS/></METADATA><ROWDATA>";
  for (int r = 0; r < rows; ++r) {
    x += "<ROW";
    for (int f = 0; f < fields; ++f) x += " F" + std::to_string(f) + "=\"v" + std::to_string(r % 1000) + "\"";
    x += "/>";
  }
  return x + "</ROWDATA></DATAPACKET>";
}

double secondsToRead(const std::string& bytes, int fields, int rows) {
  const auto start = std::chrono::steady_clock::now();
  const ds::Dataset d = ds::ReadXmlPacket(bytes, "scale.xml", {kal::CodePage::Windows1252});
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(d.RecordCount(), rows);
  EXPECT_EQ(d.FieldCount(), fields);
  return took.count();
}

}  // namespace

TEST(XmlPacketScale, ManyFieldsReadAsFastAsManyRows) {
  const std::string tall = packet(20, 10000), wide = packet(2000, 100);  // 200,000 cells each
  // The best of three runs of each, so a busy machine does not decide.
  double tallTime = 1e9, wideTime = 1e9;
  for (int i = 0; i < 3; ++i) {
    tallTime = std::min(tallTime, secondsToRead(tall, 20, 10000));
    wideTime = std::min(wideTime, secondsToRead(wide, 2000, 100));
  }
  // Looking each field up among the row's attributes made the wide packet
  // about a hundred times slower; the margin allows for a loaded machine.
  EXPECT_LT(wideTime, 5 * tallTime + 0.05) << "tall " << tallTime << " s, wide " << wideTime << " s";
}
