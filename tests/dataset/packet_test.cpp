/*
 * Checks that data packets, binary or XML, are read into a dataset and written back without loss.
 * The helpers build packets byte by byte, so a test can compare values after reading and whole
 * packets after writing. Further tests feed in change logs, whose superseded and deleted rows must
 * disappear on reading, and broken packets, which must raise an error naming the source and the
 * spot. The last ones go from binary to XML and back, and through files on disk. Texts in the
 * dataset are UTF-8, whatever the encoding of the packet.
 */
#include "dataset/packet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kal/datetime.h"
#include "kal/files.h"
#include "kal/rtl.h"
#include "packet_bytes.h"

namespace {

using namespace pkt;
using ds::Dataset;
using ds::FieldType;
using ds::Value;

// The code page of texts that do not declare their encoding. Byte E7 is "ç" in it, and not valid
// UTF-8 when followed by the bytes used here.
const ds::PacketOptions kCp1252{kal::CodePage::Windows1252};

// ---- every field type, in the class library's layout ----

std::vector<pkt::Field> everyTypeFields() {
  // Some types share a type word and are told apart by SUBTYPE: NRINT from NRAUTO, VRFLOAT from
  // VRMONEY, DSMEMO from BLDADOS. The width of NMWIDE counts bytes, so 10 means five characters.
  // The rows built for this list rely on its order.
  return {
      {"CDFILIAL", 0x00490001, 0, {width(4)}},
      {"NRSMALL", 0x00010002},
      {"NRINT", 0x00010004},
      {"NRAUTO", 0x00010004, 2, {subtype("Autoinc")}},
      {"VRFLOAT", 0x00040008},
      {"VRMONEY", 0x00040008, 0, {subtype("Money")}},
      {"BOATIVO", 0x00030002},
      {"DTDIA", 0x00060004},
      {"HRHORA", 0x00070004},
      {"DTHORA", 0x00080008},
      {"DSMEMO", 0x004B0004, 0, {subtype("Text")}},
      {"BLDADOS", 0x004B0004, 0, {subtype("Binary")}},
      {"NMWIDE", 0x004A0001, 0, {width(10)}},
      {"NRBIG", 0x00010008},
      {"NRBYTE", 0x00020001},
      {"VRBCD", 0x00050012, 0, {width(10), decimals(2)}},
  };
}

// Takes 18 bytes: precision, scale, five bytes with two digits each, and padding. The digits 1234
// with scale 2 stand for 12.34.
std::string bcd1234() {
  // precision 10, scale 2, digits 0000001234
  return u8(10) + u8(2) + std::string("\x00\x00\x00\x12\x34", 5) + std::string(11, '\0');
}

// The first row has no NULLs and so carries a value of each type; 0xFFFE is -2 in two bytes. The
// second leaves out the bytes of its eight NULL fields, so its f64(-0.1) is VRMONEY, field 5, and
// not VRFLOAT, field 4. Sixteen fields need four flag bytes.
std::string everyTypePacket() {
  const int n = 16;
  const std::string row1 = u8(0) + flags(n, {}) + str1("0001") + u16(0xFFFE) + i32(123456) + i32(7) + f64(1234.5678) +
                           f64(12.5) + u16(1) + i32(1) + i32(86399999) + f64(62714347200000.0) +
                           blob("a\xE7\xE3o\r\nfim") + blob(std::string("\x00\x01\xFF", 3)) +
                           str1(std::string("A\0\xE7\0\xE3\0o\0", 8)) + i64(-9000000000LL) + u8(255) + bcd1234();
  // NULLs on both sides of the first flag byte boundary (fields 3 and 4) and
  // an empty text that is not NULL (length 1, one NUL byte).
  const std::string row2 = u8(0) + flags(n, {3, 4, 10, 11, 12, 13, 14, 15}) + str1(std::string(1, '\0')) + u16(5) +
                           i32(-1) + f64(-0.1) + u16(0) + i32(693594) + i32(0) +
                           f64(738945.0 * 86400000.0 + 86399999.0);
  return packet(everyTypeFields(), {row1, row2});
}

TEST(BinaryPacket, ReadsEveryFieldTypeWithNullsAndEmptyText) {
  Dataset d = ds::ReadBinaryPacket(everyTypePacket(), "every.cds", kCp1252);
  ASSERT_EQ(d.FieldCount(), 16);
  ASSERT_EQ(d.RecordCount(), 2);
  // Size means something different by type: characters for texts, the scale for BCD, and 0 where
  // the type fixes the size. NMWIDE gives 5 from a width of 10 bytes.
  const struct {
    const char* name;
    FieldType type;
    int size;
  } defs[] = {
      {"CDFILIAL", FieldType::String, 4},   {"NRSMALL", FieldType::SmallInt, 0}, {"NRINT", FieldType::Integer, 0},
      {"NRAUTO", FieldType::AutoInc, 0},    {"VRFLOAT", FieldType::Float, 0},    {"VRMONEY", FieldType::Currency, 0},
      {"BOATIVO", FieldType::Boolean, 0},   {"DTDIA", FieldType::Date, 0},       {"HRHORA", FieldType::Time, 0},
      {"DTHORA", FieldType::DateTime, 0},   {"DSMEMO", FieldType::Memo, 0},      {"BLDADOS", FieldType::Blob, 0},
      {"NMWIDE", FieldType::WideString, 5}, {"NRBIG", FieldType::LargeInt, 0},   {"NRBYTE", FieldType::Byte, 0},
      {"VRBCD", FieldType::BCD, 2}};
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(defs[i].name);
    EXPECT_EQ(d.Fields(i).FieldName(), defs[i].name);
    EXPECT_EQ(d.Fields(i).DataType(), defs[i].type);
    EXPECT_EQ(d.Fields(i).Size(), defs[i].size);
  }
  // Comes from the attribute value 2 in the descriptor of NRAUTO.
  EXPECT_TRUE(d.GetFieldDefs()[3].readOnly);

  d.First();
  EXPECT_EQ(d.FieldByName("CDFILIAL").AsString(), "0001");
  EXPECT_EQ(d.FieldByName("NRSMALL").AsInteger(), -2);
  EXPECT_EQ(d.FieldByName("NRINT").AsInteger(), 123456);
  EXPECT_EQ(d.FieldByName("NRAUTO").AsInteger(), 7);
  EXPECT_EQ(d.FieldByName("VRFLOAT").AsString(), "1234,5678");
  // A Currency prints with two decimals, while the Float above prints just the digits it has.
  EXPECT_EQ(d.FieldByName("VRMONEY").AsString(), "12,50");
  EXPECT_TRUE(d.FieldByName("BOATIVO").AsBoolean());
  // Day numbers in a packet count 0001-01-01 as day 1. The second row has 693594, which is
  // 1899-12-30, the zero of TDateTime.
  EXPECT_EQ(d.FieldByName("DTDIA").AsDateTime(), kal::EncodeDate(1, 1, 1));
  EXPECT_EQ(d.FieldByName("HRHORA").AsString(), "23:59:59");
  EXPECT_EQ(kal::TimeToMSecs(d.FieldByName("HRHORA").AsDateTime()), 86399999);
  // 62714347200000 ms is 725860 days of 86400000 ms and 43200000 ms over, which is noon on day
  // 725860, 3 May 1988.
  EXPECT_EQ(d.FieldByName("DTHORA").AsString(), "03/05/1988 12:00:00");
  EXPECT_EQ(d.FieldByName("DSMEMO").AsString(), "ação\r\nfim");
  EXPECT_EQ(d.FieldByName("BLDADOS").AsString(), std::string("\x00\x01\xFF", 3));
  // The packet has two bytes per character, low byte first: E7 00 is "ç" and E3 00 is "ã".
  EXPECT_EQ(d.FieldByName("NMWIDE").AsString(), "Ação");
  EXPECT_EQ(d.FieldByName("NRBIG").AsLargeInt(), -9000000000LL);
  EXPECT_EQ(d.FieldByName("NRBYTE").AsInteger(), 255);
  EXPECT_DOUBLE_EQ(d.FieldByName("VRBCD").AsFloat(), 12.34);

  d.Next();
  // One NUL byte marks an empty text, so the field has a value; a NULL is marked in the flags
  // alone.
  EXPECT_FALSE(d.FieldByName("CDFILIAL").IsNull());
  EXPECT_EQ(d.FieldByName("CDFILIAL").AsString(), "");
  // Fields 3 and 4 have their flags in different bytes, as each byte holds four fields. VRMONEY
  // right after them reads correctly only if neither NULL used up any value bytes.
  EXPECT_TRUE(d.FieldByName("NRAUTO").IsNull());
  EXPECT_TRUE(d.FieldByName("VRFLOAT").IsNull());
  EXPECT_FALSE(d.FieldByName("VRMONEY").IsNull());
  EXPECT_DOUBLE_EQ(d.FieldByName("VRMONEY").AsFloat(), -0.1);
  EXPECT_FALSE(d.FieldByName("BOATIVO").AsBoolean());
  EXPECT_EQ(d.FieldByName("DTDIA").AsDateTime(), kal::TDateTime(0));  // 1899-12-30
  EXPECT_EQ(d.FieldByName("DTHORA").AsDateTime(), kal::EncodeDateTime(2024, 2, 29, 23, 59, 59, 999));
  for (const char* f : {"DSMEMO", "BLDADOS", "NMWIDE", "NRBIG", "NRBYTE", "VRBCD"})
    EXPECT_TRUE(d.FieldByName(f).IsNull()) << f;
}

TEST(BinaryPacket, WritesBackTheSameBytes) {
  const std::string original = everyTypePacket();
  // Equal bytes cover the descriptors as well as the rows, so type words, attributes and
  // parameters must all survive the trip through the dataset.
  EXPECT_EQ(ds::WriteBinaryPacket(ds::ReadBinaryPacket(original, "", kCp1252), kCp1252), original);

  // Type codes above 11 make a version 2 packet.
  const std::vector<pkt::Field> fields = {
      {"VRSINGLE", 0x001B0004}, {"VRFMT", 0x00120012, 0, {width(6), decimals(3)}}, {"DTSQL", 0x00110010}};
  // The scale byte carries the sign in its top bit: 0x80 | 3 is negative with three decimals. The
  // digits 000050 then give -0.050. The total is again 18 bytes: 2 + 3 + 13.
  const std::string fmt = u8(6) + u8(0x80 | 3) + std::string("\x00\x00\x50", 3) + std::string(13, '\0');  // -0.050
  // Six 2-byte parts from year to second and a 4-byte count of milliseconds make the 16 bytes
  // (0x10) given in the type word.
  const std::string sqlts = u16(2024) + u16(2) + u16(29) + u16(23) + u16(59) + u16(59) + u32(999);
  const std::string v2 = packet(fields, {u8(0) + flags(3, {}) + f32(1.5f) + fmt + sqlts}, {}, 2);
  Dataset d = ds::ReadBinaryPacket(v2, "", kCp1252);
  EXPECT_DOUBLE_EQ(d.FieldByName("VRSINGLE").AsFloat(), 1.5);
  EXPECT_DOUBLE_EQ(d.FieldByName("VRFMT").AsFloat(), -0.05);
  EXPECT_EQ(d.FieldByName("DTSQL").AsDateTime(), kal::EncodeDateTime(2024, 2, 29, 23, 59, 59, 999));
  EXPECT_EQ(ds::WriteBinaryPacket(d, kCp1252), v2);

  // Dataset parameters (order, locale) survive as they were.
  const std::string withParams =
      packet({{"CDPRODUTO", 0x00490001, 0, {width(3)}}}, {u8(0) + flags(1, {}) + str1("001")},
             {param("DEFAULT_ORDER", 0x00820002, u32(1) + u16(1)), param("LCID", 0x00010004, i32(1046))});
  // The dataset has no field definition that could produce DEFAULT_ORDER or LCID, so they have to
  // be carried over from the packet that was read.
  EXPECT_EQ(ds::WriteBinaryPacket(ds::ReadBinaryPacket(withParams, "", kCp1252), kCp1252), withParams);
}

TEST(BinaryPacket, AFreshDatasetIsWrittenAsTheClassLibraryWritesIt) {
  // The layout the host reads back (ESTOQUE.CDS): derived from the field
  // definitions alone, with no packet read before.
  Dataset d;
  // Only names, types and text widths are given. The writer must work out the type words, the
  // subtypes and the attribute of the AutoInc field by itself.
  auto& defs = d.GetFieldDefs();
  defs.Add("CDFILIAL", FieldType::String, 4);
  defs.Add("NRSMALL", FieldType::SmallInt);
  defs.Add("NRINT", FieldType::Integer);
  defs.Add("NRAUTO", FieldType::AutoInc);
  defs.Add("VRFLOAT", FieldType::Float);
  defs.Add("VRMONEY", FieldType::Currency);
  defs.Add("BOATIVO", FieldType::Boolean);
  defs.Add("DTDIA", FieldType::Date);
  defs.Add("HRHORA", FieldType::Time);
  defs.Add("DTHORA", FieldType::DateTime);
  defs.Add("DSMEMO", FieldType::Memo);
  defs.Add("BLDADOS", FieldType::Blob);
  d.CreateDataSet();
  d.AppendRow({"0001", -2, 123456, 7, 1234.5678, 12.5, true, kal::EncodeDate(1, 1, 1), kal::EncodeTime(23, 59, 59, 999),
               kal::EncodeDateTime(1988, 5, 3, 12, 0, 0), "ação\r\nfim", std::string("\x00\x01\xFF", 3)});
  // The empty text must come out as one NUL byte and each Value() as a flag with no bytes.
  // TDateTime(0) is a real date and time and must not be taken for a NULL.
  d.AppendRow({"", 5, -1, Value(), Value(), -0.1, false, kal::TDateTime(0), kal::TDateTime(0),
               kal::EncodeDateTime(2024, 2, 29, 23, 59, 59, 999), Value(), Value()});
  auto fields = everyTypeFields();
  // Keeps the first twelve descriptors, the ones that match the definitions above. With twelve
  // fields the rows need three flag bytes, not four.
  fields.resize(12);
  const std::string row1 = u8(0) + flags(12, {}) + str1("0001") + u16(0xFFFE) + i32(123456) + i32(7) + f64(1234.5678) +
                           f64(12.5) + u16(1) + i32(1) + i32(86399999) + f64(62714347200000.0) +
                           blob("a\xE7\xE3o\r\nfim") + blob(std::string("\x00\x01\xFF", 3));
  const std::string row2 = u8(0) + flags(12, {3, 4, 10, 11}) + str1(std::string(1, '\0')) + u16(5) + i32(-1) +
                           f64(-0.1) + u16(0) + i32(693594) + i32(0) + f64(738945.0 * 86400000.0 + 86399999.0);
  EXPECT_EQ(ds::WriteBinaryPacket(d, kCp1252), packet(fields, {row1, row2}));
}

TEST(BinaryPacket, StringWidthsAroundTheTwoBytePrefix) {
  const std::string a(253, 'a'), b(254, 'b'), c(300, 'c');
  // The prefix has one byte up to a width of 253 and two from 254 on, which the low half of the
  // type word shows. The width decides, not the length of the value: each text here fills its
  // field exactly.
  const std::string bytes = packet({{"W253", 0x00490001, 0, {width(253)}},
                                    {"W254", 0x00490002, 0, {width(254)}},
                                    {"W300", 0x00490002, 0, {width(300)}}},
                                   {u8(0) + flags(3, {}) + str1(a) + str2(b) + str2(c)});
  Dataset d = ds::ReadBinaryPacket(bytes, "", kCp1252);
  EXPECT_EQ(d.FieldByName("W253").Size(), 253);
  EXPECT_EQ(d.FieldByName("W254").Size(), 254);
  EXPECT_EQ(d.FieldByName("W300").Size(), 300);
  EXPECT_EQ(d.FieldByName("W253").AsString(), a);
  EXPECT_EQ(d.FieldByName("W254").AsString(), b);
  EXPECT_EQ(d.FieldByName("W300").AsString(), c);

  Dataset fresh;
  fresh.GetFieldDefs().Add("W253", FieldType::String, 253);
  fresh.GetFieldDefs().Add("W254", FieldType::String, 254);
  fresh.GetFieldDefs().Add("W300", FieldType::String, 300);
  fresh.CreateDataSet();
  fresh.Append();
  // The extra letters must be gone before writing, or the bytes could not equal the packet built
  // above.
  fresh.FieldByName("W253").SetAsString(a + "zz");  // cut to the width
  fresh.FieldByName("W254").SetAsString(b);
  fresh.FieldByName("W300").SetAsString(c + "z");
  fresh.Post();
  EXPECT_EQ(ds::WriteBinaryPacket(fresh, kCp1252), bytes);
}

// ---- change log ----

struct ChangeLogCase {
  // Becomes the last part of the test name, so it may hold only letters and digits, and must
  // differ between the cases.
  const char* name;
  // When false, the same rows are sent without the CHANGE_LOG parameter and must still give the
  // same result.
  bool withChangeLog;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of the struct. It
// makes reports show the case name instead of raw bytes.
void PrintTo(const ChangeLogCase& c, std::ostream* os) { *os << c.name; }

class ChangeLog : public ::testing::TestWithParam<ChangeLogCase> {};

TEST_P(ChangeLog, KeepsVisibleRowsAndResolvesNotChangedFields) {
  const std::vector<pkt::Field> fields = {
      {"CDPRODUTO", 0x00490001, 0, {width(3)}}, {"NMPRODUTO", 0x00490001, 0, {width(10)}}, {"QTD", 0x00010004}};
  // Row 3 marks fields 0 and 1 as not changed and sends only the 25, so its code and name have to
  // come from row 2. Row 2 itself must then be hidden, together with the deleted and the unused
  // row. A field marked as not changed takes no bytes, just like a NULL.
  const std::vector<std::string> rows = {
      u8(0) + flags(3, {}) + str1("001") + str1("Arroz") + i32(10),
      u8(1) + flags(3, {}) + str1("002") + str1("Feijao") + i32(20),  // original of row 3
      u8(8) + flags(3, {}, {0, 1}) + i32(25),                         // modified: only QTD changed
      u8(2) + flags(3, {}) + str1("003") + str1("Sal") + i32(5),      // deleted
      u8(4) + flags(3, {2}) + str1("004") + str1("Milho"),            // inserted
      u8(0x20) + flags(3, {}) + str1("009") + str1("Lixo") + i32(0),  // unused
      u8(0) + flags(3, {}, {1}) + str1("005") + i32(1),               // NOT-CHANGED outside a modification
  };
  std::vector<std::string> params;
  // The leading 9 counts the numbers that follow, in groups of three: row, original row, status.
  // They read (3, 2, 8), (4, 0, 2) and (5, 0, 4), with rows counted from 1 and 0 for no original.
  if (GetParam().withChangeLog)
    params.push_back(param("CHANGE_LOG", 0x00820004,
                           u32(9) + u32(3) + u32(2) + u32(8) + u32(4) + u32(0) + u32(2) + u32(5) + u32(0) + u32(4)));
  Dataset d = ds::ReadBinaryPacket(packet(fields, rows, params), "log.cds", kCp1252);
  std::vector<std::string> seen;
  for (d.First(); !d.Eof(); d.Next())
    seen.push_back(d.FieldByName("CDPRODUTO").AsString() + "|" + d.FieldByName("NMPRODUTO").AsString() + "|" +
                   (d.FieldByName("QTD").IsNull() ? "null" : d.FieldByName("QTD").AsString()));
  // "005" has no original to take a name from, so the field is NULL and reads as an empty text.
  // The rewritten packet below flags it as NULL.
  EXPECT_EQ(seen, (std::vector<std::string>{"001|Arroz|10", "002|Feijao|25", "004|Milho|null", "005||1"}));

  // Written back, the packet holds only those rows, unmodified, without a log.
  const std::string rewritten = ds::WriteBinaryPacket(d, kCp1252);
  // The statuses are 0 throughout, and 002 now carries its borrowed name in full, so the new
  // packet no longer depends on the dropped rows.
  EXPECT_EQ(rewritten, packet(fields, {u8(0) + flags(3, {}) + str1("001") + str1("Arroz") + i32(10),
                                       u8(0) + flags(3, {}) + str1("002") + str1("Feijao") + i32(25),
                                       u8(0) + flags(3, {2}) + str1("004") + str1("Milho"),
                                       u8(0) + flags(3, {1}) + str1("005") + i32(1)}));
}

// The last argument names each test after its case instead of after its index.
INSTANTIATE_TEST_SUITE_P(Packets, ChangeLog,
                         ::testing::Values(ChangeLogCase{"WithChangeLog", true},
                                           ChangeLogCase{"WithoutChangeLog", false}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(BinaryPacket, AChangeLogThatLoopsGivesNullInsteadOfHanging) {
  const std::vector<pkt::Field> fields = {{"A", 0x00490001, 0, {width(3)}}, {"B", 0x00010004}};
  const std::vector<std::string> rows = {u8(8) + flags(2, {}, {0}) + i32(1), u8(8) + flags(2, {}, {0}) + i32(2)};
  // The groups are (1, 2, 8) and (2, 1, 8): each row names the other as its original. Both mark A
  // as not changed, so following the chain would never reach a value.
  const std::string log = param("CHANGE_LOG", 0x00820004, u32(6) + u32(1) + u32(2) + u32(8) + u32(2) + u32(1) + u32(8));
  Dataset d = ds::ReadBinaryPacket(packet(fields, rows, {log}), "", kCp1252);
  ASSERT_EQ(d.RecordCount(), 2);
  d.First();
  EXPECT_TRUE(d.FieldByName("A").IsNull());
  // Only the field that could not be resolved is lost; the value sent with the row itself is kept.
  EXPECT_EQ(d.FieldByName("B").AsInteger(), 1);
}

// ---- bad input ----

std::string simplePacket() {
  return packet({{"CDFILIAL", 0x00490001, 0, {width(4)}}, {"NR", 0x00010004}},
                {u8(0) + flags(2, {}) + str1("0001") + i32(1), u8(0) + flags(2, {1}) + str1("0002")});
}

TEST(BinaryPacket, EveryTruncationIsRefusedNamingTheFile) {
  const std::string full = simplePacket();
  // Makes sure the whole packet is accepted, so that the refusals below are due to the cut alone.
  ASSERT_NO_THROW(ds::ReadBinaryPacket(full, "PARAMETROSTVL.CDS", kCp1252));
  // Runs from the empty text to one byte short of the whole, so a cut falls inside each part:
  // header, descriptors, flags, prefixes and values. The row count in the header still says 2 once
  // enough of it is there.
  for (std::size_t n = 0; n < full.size(); ++n) {
    SCOPED_TRACE(n);
    try {
      ds::ReadPacket(full.substr(0, n), "PARAMETROSTVL.CDS", kCp1252);
      // Records the failure and goes on, so one run shows each length that is wrongly accepted.
      ADD_FAILURE() << "accepted a packet cut to " << n << " bytes";
    } catch (const ds::EPacketError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("PARAMETROSTVL.CDS: ", 0), 0u) << e.what();
    }
  }
}

TEST(BinaryPacket, BadPacketsGiveAClearError) {
  const std::string good = simplePacket();
  // Overwrites bytes in place, so the length of the packet stays the same. The offsets follow the
  // header: version at 4, header size at 8, row count at 14.
  const auto withHeader = [&](std::size_t at, const std::string& bytes) {
    std::string p = good;
    p.replace(at, bytes.size(), bytes);
    return p;
  };
  // Each entry breaks one thing and gives a part of the message it must cause. Sizes are chosen at
  // the limits: 86400000 ms is the first value past the end of a day. An array of 0x40000000
  // elements of 4 bytes needs 4294967296 bytes, which is 0 in 32 bits, so the product has to be
  // worked out in a wider type.
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"zero name length", packet({{"", 0x00010004}}, {}), "field 1 has an empty name (name length 0)"},
      {"length prefix past the end",
       packet({{"CDFILIAL", 0x00490001, 0, {width(4)}}}, {u8(0) + flags(1, {}) + u8(200) + "0001"}),
       "truncated packet: field CDFILIAL of row 1 needs 200 bytes"},
      {"blob length past the end", packet({{"BL", 0x004B0004}}, {u8(0) + flags(1, {}) + u32(0xFFFFFFF0u) + "ab"}),
       "truncated packet: field BL of row 1 needs 4294967280 bytes"},
      {"row count larger than the data", withHeader(14, u32(1000000)),
       "row count 1000000 is larger than the data holds"},
      {"unknown type code", packet({{"X", 0x00130004}}, {}), "field X has an unknown type code 19"},
      {"nested table", packet({{"DET", 0x040E0000}}, {}), "field DET is a nested table"},
      {"version above 3", withHeader(4, u16(4)), "packet version 4 is not supported"},
      {"bad header size", withHeader(8, u32(5000)), "header size 5000 is not valid"},
      {"not a date", packet({{"DT", 0x00060004}}, {u8(0) + flags(1, {}) + i32(0)}),
       "field DT of row 1: day number 0 is not a date"},
      {"not a time", packet({{"HR", 0x00070004}}, {u8(0) + flags(1, {}) + i32(86400000)}), "is not a time of day"},
      {"integer of 3 bytes", packet({{"N", 0x00010003}}, {}), "a signed integer of 3 bytes is not a field type"},
      {"huge array parameter", packet({{"N", 0x00010004, 0, {param("P", 0x00820004, u32(0x40000000))}}}, {}),
       "truncated packet: the elements of parameter P of field N needs 4294967296 bytes"},
      {"repeated field", packet({{"A", 0x00010004}, {"a", 0x00010004}}, {}), "Duplicate field name 'a'"},
      {"wrong signature", "\x01\x02\x03\x04rest of it", "not a data packet (neither the binary form nor XML)"},
      {"empty file", "", "empty file, not a data packet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ds::ReadPacket(c.bytes, "test.cds", kCp1252);
      ADD_FAILURE() << "accepted";
    } catch (const ds::EPacketError& e) {
      const std::string what = e.what();
      EXPECT_EQ(what.rfind("test.cds: ", 0), 0u) << what;
      // Looks for the text anywhere after the prefix, as some entries give only the end or the
      // middle of the message.
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
  }
}

// ---- XML ----

const char kFieldsXml[] =
    "<METADATA><FIELDS><FIELD attrname=\"CDFILIAL\" fieldtype=\"string\" WIDTH=\"4\"/>"
    "<FIELD attrname=\"NMPRODUTO\" fieldtype=\"string\" WIDTH=\"30\"/>"
    "<FIELD attrname=\"NMUNI\" fieldtype=\"string.uni\" WIDTH=\"20\"/>"
    "<FIELD attrname=\"QT\" fieldtype=\"r8\"/><FIELD attrname=\"NR\" fieldtype=\"i4\"/>"
    "<FIELD attrname=\"DT\" fieldtype=\"date\"/><FIELD attrname=\"HR\" fieldtype=\"time\"/>"
    "<FIELD attrname=\"DTHR\" fieldtype=\"dateTime\"/><FIELD attrname=\"DTZERO\" fieldtype=\"dateTime\"/>"
    "<FIELD attrname=\"BO\" fieldtype=\"boolean\"/>"
    "<FIELD attrname=\"BL\" fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"/>"
    "<FIELD attrname=\"MM\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"
    "<FIELD attrname=\"VR\" fieldtype=\"r8\" SUBTYPE=\"Money\"/></FIELDS><PARAMS/></METADATA>";

std::string xmlPacket(const std::string& declaration, const std::string& cedilla) {
  // Written exactly as the writer puts it, since tests compare whole outputs with it: control
  // characters and the backslash as three-digit references, and milliseconds joined to the seconds
  // without a separator. `cedilla` is passed in because its bytes depend on the encoding that
  // `declaration` announces. The second row has a single, empty attribute.
  return declaration + "<DATAPACKET Version=\"2.0\">" + kFieldsXml +
         "<ROWDATA><ROW CDFILIAL=\"0001\" NMPRODUTO=\"P&lt;&gt;&amp;&quot;&apos;&#013;&#010;&#009;&#092;" + cedilla +
         "\" NMUNI=\"A&#231;&#227;o&#8364;\" QT=\"12.5\" NR=\"-3\" DT=\"20240229\" HR=\"14:05:09123\""
         " DTHR=\"20240229T23:59:59999\" DTZERO=\"18991230\" BO=\"TRUE\" BL=\"AAH/\" MM=\"linha&#013;&#010;dois\""
         " VR=\"0.1\"/><ROW CDFILIAL=\"\"/></ROWDATA></DATAPACKET>";
}

// Declares no encoding, so without a byte order mark the texts are in the code page of the
// options.
const char kPlainDecl[] = "<?xml version=\"1.0\" standalone=\"yes\"?>";
const char kUtf8Decl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

void expectXmlValues(Dataset& d) {
  // A failed ASSERT leaves only this function; the calling test carries on.
  ASSERT_EQ(d.RecordCount(), 2);
  d.First();
  EXPECT_EQ(d.FieldByName("CDFILIAL").AsString(), "0001");
  EXPECT_EQ(d.FieldByName("NMPRODUTO").AsString(), "P<>&\"'\r\n\t\\ç");
  EXPECT_EQ(d.FieldByName("NMUNI").AsString(), "Ação€");
  // The XML gives WIDTH 20 for this wide text, in bytes as in the binary form, so ten characters.
  EXPECT_EQ(d.FieldByName("NMUNI").Size(), 10);
  EXPECT_DOUBLE_EQ(d.FieldByName("QT").AsFloat(), 12.5);
  EXPECT_EQ(d.FieldByName("NR").AsInteger(), -3);
  EXPECT_EQ(d.FieldByName("DT").AsDateTime(), kal::EncodeDate(2024, 2, 29));
  // In "14:05:09123" the last three digits are the milliseconds: 9 s and 123 ms.
  EXPECT_EQ(d.FieldByName("HR").AsDateTime(), kal::EncodeTime(14, 5, 9, 123));
  EXPECT_EQ(d.FieldByName("DTHR").AsDateTime(), kal::EncodeDateTime(2024, 2, 29, 23, 59, 59, 999));
  EXPECT_EQ(d.FieldByName("DTZERO").AsDateTime(), kal::TDateTime(0));
  // 18991230 is the zero of TDateTime. It is a date that was sent, so it must not be read as a
  // NULL.
  EXPECT_FALSE(d.FieldByName("DTZERO").IsNull());
  EXPECT_TRUE(d.FieldByName("BO").AsBoolean());
  EXPECT_EQ(d.FieldByName("BL").AsString(), std::string("\x00\x01\xFF", 3));
  EXPECT_EQ(d.FieldByName("MM").DataType(), FieldType::Memo);
  EXPECT_EQ(d.FieldByName("MM").AsString(), "linha\r\ndois");
  EXPECT_EQ(d.FieldByName("VR").DataType(), FieldType::Currency);
  d.Next();
  EXPECT_FALSE(d.FieldByName("CDFILIAL").IsNull());
  // An attribute that is present but empty is an empty text. One that is absent, like NMPRODUTO
  // below, is a NULL.
  EXPECT_EQ(d.FieldByName("CDFILIAL").AsString(), "");
  EXPECT_TRUE(d.FieldByName("NMPRODUTO").IsNull());
  EXPECT_TRUE(d.FieldByName("BO").IsNull());
}

TEST(XmlPacket, CodePageWithoutDeclarationReadsAndWritesBackTheSameBytes) {
  const std::string bytes = xmlPacket(kPlainDecl, "\xE7");
  // ReadPacket works out from the content that this is XML; the .cds name does not decide it.
  Dataset d = ds::ReadPacket(bytes, "x.cds", kCp1252);
  expectXmlValues(d);
  EXPECT_EQ(ds::WriteXmlPacket(d, false, kCp1252), bytes);
}

TEST(XmlPacket, Utf8DeclaredOrWithBomReadsAsUtf8AndWritesBack) {
  const std::string bytes = xmlPacket(kUtf8Decl, "ç");
  Dataset d = ds::ReadPacket(bytes, "x.cds", kCp1252);
  expectXmlValues(d);
  // The second argument asks for UTF-8, which changes the declaration as well as the bytes of the
  // texts.
  EXPECT_EQ(ds::WriteXmlPacket(d, true, kCp1252), bytes);

  // The declaration names no encoding here, so the byte order mark alone has to select UTF-8 over
  // the code page.
  Dataset bom = ds::ReadPacket("\xEF\xBB\xBF" + xmlPacket(kPlainDecl, "ç"), "x.cds", kCp1252);
  expectXmlValues(bom);
  // Declared UTF-8 but not valid UTF-8: the class library's code page bytes.
  Dataset lying = ds::ReadPacket(xmlPacket(kUtf8Decl, "\xE7"), "x.cds", kCp1252);
  expectXmlValues(lying);
}

TEST(XmlPacket, NumericReferencesStrayEndTagAndChangeLog) {
  // Combines forms the reader must put up with: spaces after the declaration, an upper-case
  // fieldtype, line breaks between rows and an extra </PARAMS> after an element already closed.
  // The change log reads in threes as in the binary form, and (3, 2, 8) makes row 2 the original
  // of row 3.
  const std::string bytes =
      "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
      "<FIELD attrname=\"A\" fieldtype=\"STRING\" WIDTH=\"10\"/><FIELD attrname=\"B\" fieldtype=\"string\" WIDTH=\"10\"/>"
      "<FIELD fieldname=\"C D\" attrname=\"C_D\" fieldtype=\"i2\" readonly=\"true\" required=\"true\"/>"
      "</FIELDS><PARAMS CHANGE_LOG=\"1 0 4 3 2 8 4 0 2\" LCID=\"1046\"/></PARAMS></METADATA><ROWDATA>\r\n"
      "<ROW RowState=\"4\" A=\"&#x41;&#65;&#0192;\" C_D=\"1\"/>"
      "<ROW RowState=\"1\" A=\"old\" B=\"keep\" C_D=\"2\"/>"
      "<ROW RowState=\"8\" A=\"new\"/>"
      "<ROW RowState=\"2\" A=\"gone\" C_D=\"3\"/>"
      "</ROWDATA></DATAPACKET>\r\n";
  Dataset d = ds::ReadPacket(bytes, "x.cds", kCp1252);
  // Of the four rows, the original and the deleted one are hidden. The inserted and the modified
  // one remain.
  ASSERT_EQ(d.RecordCount(), 2);
  // `fieldname` holds the real name, and `attrname` is the form usable as an XML attribute, which
  // is what the rows use.
  EXPECT_EQ(d.Fields(2).FieldName(), "C D");
  EXPECT_TRUE(d.GetFieldDefs()[2].required);
  d.First();
  // 0x41 and 65 are both "A". The leading zero of 0192 has no meaning: it is decimal 192, "À".
  EXPECT_EQ(d.FieldByName("A").AsString(), "AAÀ");
  d.Next();
  EXPECT_EQ(d.FieldByName("A").AsString(), "new");
  // Row 3 sends only A, so B and C D are taken from row 2. In a modified row a missing attribute
  // means not changed, whereas in other rows it means NULL.
  EXPECT_EQ(d.FieldByName("B").AsString(), "keep");
  EXPECT_EQ(d.FieldByName("C D").AsInteger(), 2);
  // Written back: no change log, the locale kept, the real name in fieldname.
  const std::string out = ds::WriteXmlPacket(d, false, kCp1252);
  EXPECT_NE(
      out.find("<FIELD fieldname=\"C D\" attrname=\"C_D\" fieldtype=\"i2\" readonly=\"true\" required=\"true\"/>"),
      std::string::npos)
      << out;
  EXPECT_NE(out.find("<PARAMS LCID=\"1046\"/>"), std::string::npos) << out;
  // The attributes of the written row are complete, as the original they came from is no longer in
  // the packet.
  EXPECT_NE(out.find("<ROW A=\"new\" B=\"keep\" C_D=\"2\"/>"), std::string::npos) << out;
}

TEST(XmlPacket, BadXmlGivesAClearError) {
  // `head` and `tail` leave the elements open on purpose. Each case closes what it needs, so the
  // only errors are the intended ones.
  const std::string head = std::string(kPlainDecl) + "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
  const std::string tail = "</FIELDS><PARAMS/></METADATA><ROWDATA>";
  const std::string field = "<FIELD attrname=\"A\" fieldtype=\"date\"/>";
  // The values are near misses: 20240230 has the right form but is no date, and 70000 is a number
  // but too large for an i2, which ends at 32767.
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"truncated", head + field + tail + "<ROW A=\"2024", "the value of attribute A is not closed"},
      {"ends inside", head + field + tail, "the XML ends inside <ROWDATA>"},
      {"unknown entity", head + field + tail + "<ROW A=\"&nbsp;\"/></ROWDATA></DATAPACKET>", "unknown entity &nbsp;"},
      {"bad date", head + field + tail + "<ROW A=\"20240230\"/></ROWDATA></DATAPACKET>",
       "row 1, field A: '20240230' is not a valid date value"},
      {"unknown type", head + "<FIELD attrname=\"A\" fieldtype=\"money\"/>" + tail + "</ROWDATA></DATAPACKET>",
       "field A has an unknown fieldtype 'money'"},
      {"nested", head + "<FIELD attrname=\"A\" fieldtype=\"nested\"/>" + tail + "</ROWDATA></DATAPACKET>",
       "field A is a nested table"},
      {"no attrname", head + "<FIELD fieldtype=\"i4\"/>" + tail + "</ROWDATA></DATAPACKET>", "FIELD 1 has no attrname"},
      {"bad integer",
       head + "<FIELD attrname=\"A\" fieldtype=\"i2\"/>" + tail + "<ROW A=\"70000\"/></ROWDATA></DATAPACKET>",
       "'70000' is not a valid smallint value"},
      {"mismatched", head + field + "</METADATA>", "end tag </METADATA> does not match <FIELDS>"},
      {"other document", std::string(kPlainDecl) + "<html/>", "the document element is <html>"},
      {"deep", std::string(100, '<'), "an element without a name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ds::ReadPacket(c.bytes, "bad.xml", kCp1252);
      ADD_FAILURE() << "accepted";
    } catch (const ds::EPacketError& e) {
      const std::string what = e.what();
      EXPECT_EQ(what.rfind("bad.xml: ", 0), 0u) << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
  }
  // A hundred nested elements, none of them closed. Only the type of the exception is asked for,
  // not which of the possible errors is met first.
  std::string deep = std::string(kPlainDecl);
  for (int i = 0; i < 100; ++i) deep += "<A>";
  EXPECT_THROW(ds::ReadPacket(deep, "bad.xml", kCp1252), ds::EPacketError);
}

TEST(Packets, BinaryToXmlAndBackKeepsTheBytes) {
  const std::string original = everyTypePacket();
  Dataset d = ds::ReadBinaryPacket(original, "", kCp1252);
  // The XML has to carry all that the binary writer needs, so NULLs, the empty text, the subtypes
  // and the BCD precision are all tested by the comparison that follows.
  Dataset viaXml = ds::ReadXmlPacket(ds::WriteXmlPacket(d, false, kCp1252), "", kCp1252);
  EXPECT_EQ(ds::WriteBinaryPacket(viaXml, kCp1252), original);
  // The second trip uses UTF-8. The texts must return to code page bytes when written as binary,
  // or the result would differ.
  Dataset viaUtf8 = ds::ReadXmlPacket(ds::WriteXmlPacket(d, true, kCp1252), "", kCp1252);
  EXPECT_EQ(ds::WriteBinaryPacket(viaUtf8, kCp1252), original);
}

TEST(Packets, FilesAreFoundWithoutRegardToCaseAndReplacedWhole) {
  // The process id keeps runs at the same time out of each other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("ds_packet_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  { std::ofstream(dir / "Tavolo.cds", std::ios::binary) << simplePacket(); }
  // The name asked for differs in case from the one on disk. The dataset takes the name found on
  // disk, which shows as the prefix of the error below.
  Dataset d = ds::LoadPacketFile(dir / "TAVOLO.CDS", kCp1252);
  EXPECT_EQ(d.RecordCount(), 2);
  try {
    (void)d.FieldByName("NRSERIEECF");
    ADD_FAILURE();
  } catch (const ds::EDatabaseError& e) {
    EXPECT_EQ(std::string(e.what()), (dir / "Tavolo.cds").string() + ": Field 'NRSERIEECF' not found");
  }
  ds::SavePacketFile(d, dir / "copia.cds", ds::PacketFormat::Xml, kCp1252);
  // The file holds XML under a .cds name, so the format has to be recognised on loading. The count
  // of 2 shows that both rows came back.
  EXPECT_EQ(ds::LoadPacketFile(dir / "COPIA.CDS", kCp1252).RecordCount(), 2);
  try {
    ds::LoadPacketFile(dir / "nada.cds");
    ADD_FAILURE();
  } catch (const ds::EPacketError& e) {
    // With no file found there is no name on disk to report, so the path appears as it was asked
    // for.
    EXPECT_EQ(std::string(e.what()), (dir / "nada.cds").string() + ": file not found");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
