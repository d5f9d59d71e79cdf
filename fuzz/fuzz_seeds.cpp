// Writes the seed corpora of the packet fuzzers: packets of every field
// type from the writers, hand-laid packets with a change log, and XML with
// every escape, both encodings and the class library's quirks.
//   fuzz_seeds BINARY_DIR XML_DIR
#include <filesystem>
#include <fstream>
#include <iostream>

#include "../tests/dataset/packet_bytes.h"
#include "dataset/packet.h"
#include "kal/datetime.h"

namespace {

using ds::FieldType;

// Binary mode keeps CR and LF bytes as given, and the string's own length carries embedded zero
// bytes to disk. A file of the same name is overwritten.
void save(const std::filesystem::path& dir, const std::string& name, const std::string& bytes) {
  std::ofstream(dir / name, std::ios::binary) << bytes;
}

// The first row fills every field; the second mixes nulls with empty texts and zeros, so the seeds
// hold both kinds of blank. Row values go in the order of the Add calls.
ds::Dataset everyType() {
  ds::Dataset d;
  auto& f = d.GetFieldDefs();
  f.Add("CDFILIAL", FieldType::String, 4);
  f.Add("NMLONGO", FieldType::String, 300);
  f.Add("NMWIDE", FieldType::WideString, 10);
  f.Add("NRSMALL", FieldType::SmallInt);
  f.Add("NRINT", FieldType::Integer);
  f.Add("NRAUTO", FieldType::AutoInc);
  f.Add("NRBIG", FieldType::LargeInt);
  f.Add("NRWORD", FieldType::Word);
  f.Add("VRFLOAT", FieldType::Float);
  f.Add("VRMONEY", FieldType::Currency);
  f.Add("VRBCD", FieldType::BCD, 2).precision = 10;
  f.Add("BOATIVO", FieldType::Boolean);
  f.Add("DTDIA", FieldType::Date);
  f.Add("HRHORA", FieldType::Time);
  f.Add("DTHORA", FieldType::DateTime);
  f.Add("DSMEMO", FieldType::Memo);
  f.Add("BLDADOS", FieldType::Blob);
  d.CreateDataSet();
  // 300 characters fill NMLONGO to its declared size and pass 255, the most a one-byte length can
  // count. The blob states its length, 3, because its first byte is zero and would otherwise end
  // the string.
  d.AppendRow({"0001", std::string(300, 'x'), "Ação€", -2, 123456, 1, -9000000000LL, 65535, 1234.5678, 12.5, 12.34,
               true, kal::EncodeDate(1, 1, 1), kal::EncodeTime(23, 59, 59, 999),
               kal::EncodeDateTime(2024, 2, 29, 23, 59, 59, 999), "linha\r\n<&\"'>\\", std::string("\0\1\xFF", 3)});
  d.AppendRow({"", ds::Value(), ds::Value(), ds::Value(), 0, 2, ds::Value(), 0, -0.1, ds::Value(), ds::Value(), false,
               kal::TDateTime(0), kal::TDateTime(0), kal::TDateTime(0), "", ""});
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: fuzz_seeds BINARY_DIR XML_DIR\n";
    return 2;
  }
  const std::filesystem::path bin = argv[1], xml = argv[2];
  // save does not create directories, so both must exist before the first seed is written.
  std::filesystem::create_directories(bin);
  std::filesystem::create_directories(xml);
  const ds::PacketOptions cp{kal::CodePage::Windows1252};
  using namespace pkt;

  const ds::Dataset every = everyType();
  save(bin, "every_type.cds", ds::WriteBinaryPacket(every, cp));
  save(xml, "every_type.xml", ds::WriteXmlPacket(every, false, cp));
  save(xml, "every_type_utf8.xml", ds::WriteXmlPacket(every, true, cp));

  // Field definitions with no rows at all, the smallest dataset the writers are given here.
  ds::Dataset empty;
  empty.GetFieldDefs().Add("CDPRODUTO", FieldType::String, 20);
  empty.CreateDataSet();
  save(bin, "empty.cds", ds::WriteBinaryPacket(empty, cp));
  save(xml, "empty.xml", ds::WriteXmlPacket(empty, false, cp));

  const std::vector<Field> fields = {
      {"CDPRODUTO", 0x00490001, 0, {width(3)}}, {"NMPRODUTO", 0x00490001, 0, {width(10)}}, {"QTD", 0x00010004}};
  // The leading 9 counts the log's numbers, three per entry: row, earlier row, status. Entry 3, 2,
  // 8 says row 3 replaces row 2; its flags mark fields 0 and 1 as carried over, so only QTD
  // follows and Feijao goes from 20 to 25. Row 5 marks field 2 as null and likewise writes no
  // bytes for it. Status bytes and log must agree.
  save(bin, "change_log.cds",
       packet(fields,
              {u8(0) + flags(3, {}) + str1("001") + str1("Arroz") + i32(10),
               u8(1) + flags(3, {}) + str1("002") + str1("Feijao") + i32(20), u8(8) + flags(3, {}, {0, 1}) + i32(25),
               u8(2) + flags(3, {}) + str1("003") + str1("Sal") + i32(5),
               u8(4) + flags(3, {2}) + str1("004") + str1("Milho")},
              {param("CHANGE_LOG", 0x00820004,
                     u32(9) + u32(3) + u32(2) + u32(8) + u32(4) + u32(0) + u32(2) + u32(5) + u32(0) + u32(4)),
               param("DEFAULT_ORDER", 0x00820002, u32(1) + u16(1)), param("LCID", 0x00010004, i32(1046))}));
  // The low half of each type code is the value's size, which the bytes must fill exactly: VRFMT
  // takes 1 + 1 + 3 + 13 = 18 (0x12), its six digits packed two to a byte, and DTSQL takes six u16
  // and one u32, 16 (0x10).
  save(bin, "version2.cds",
       packet({{"VRSINGLE", 0x001B0004}, {"VRFMT", 0x00120012, 0, {width(6), decimals(3)}}, {"DTSQL", 0x00110010}},
              {u8(0) + flags(3, {}) + f32(1.5f) + u8(6) + u8(0x83) + std::string("\0\0\x50", 3) +
               std::string(13, '\0') + u16(2024) + u16(2) + u16(29) + u16(23) + u16(59) + u16(59) + u32(999)},
              {}, 2));

  // The second PARAMS close and the raw E7 byte would stop a strict XML parser; keep both. The log
  // pairs row 3 with row 2, so A turns from old to new while B, absent from row 3, has its value
  // in row 2.
  save(
      xml, "quirks.xml",
      "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
      "<FIELD attrname=\"A\" fieldtype=\"string\" WIDTH=\"10\"/><FIELD attrname=\"B\" fieldtype=\"string.uni\" WIDTH=\"20\"/>"
      "<FIELD fieldname=\"C D\" attrname=\"C_D\" fieldtype=\"i2\" readonly=\"true\"/>"
      "<FIELD attrname=\"E\" fieldtype=\"fixed\" WIDTH=\"8\" DECIMALS=\"2\"/><FIELD attrname=\"F\" fieldtype=\"SQLdateTime\"/>"
      "</FIELDS><PARAMS CHANGE_LOG=\"1 0 4 3 2 8\" LCID=\"1046\"/></PARAMS></METADATA><ROWDATA>"
      "<ROW RowState=\"4\" A=\"&lt;&gt;&amp;&quot;&apos;&#013;&#010;&#009;&#092;&#x41;\xE7\" B=\"A&#231;&#8364;\" C_D=\"1\"/>"
      "<ROW RowState=\"1\" A=\"old\" B=\"keep\" C_D=\"2\" E=\"-12.34\" F=\"20240229T23:59:59999\"/>"
      "<ROW RowState=\"8\" A=\"new\"/></ROWDATA></DATAPACKET>");
  // After the UTF-8 byte order mark, X holds plain text because of its Text subtype, while Y is
  // base64: AAH/ decodes to 00 01 FF, the same bytes as the blob in everyType.
  save(xml, "bom.xml",
       "\xEF\xBB\xBF<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"X\" fieldtype=\"bin.hex\" "
       "SUBTYPE=\"Text\"/><FIELD attrname=\"Y\" fieldtype=\"bin.hex\"/><FIELD attrname=\"Z\" fieldtype=\"time\"/>"
       "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW X=\"ação\" Y=\"AAH/\" Z=\"14:05:09123\"/></ROWDATA></DATAPACKET>");
  return 0;
}
