// menufiscal cds ... as an integrator runs it: the real executable.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include "run_menufiscal.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "kal/files.h"
#include "packet_bytes.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace pkt;

using testcli::Outcome;
// Gives no standard input, so the commands tested here take their data from the files named in
// `args`.
Outcome run(const std::string& args) { return testcli::RunMenufiscal(args); }

// Each test gets a directory of its own, made before its body and removed after it, so a check
// that out.cds does not exist cannot be upset by a file from another test.
class CdsCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps apart runs that go on at the same time, and the test name keeps apart
    // the tests of one process.
    dir_ = fs::temp_directory_path() / ("cds_cli_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

// A packet as the host writes it: the common field types, a NULL, an empty text.
std::string hostPacket() {
  // The low half of a type word is the byte count of the value, or of its length prefix for texts
  // and blobs: 0x00010004 goes with i32, 0x00490001 with str1 and 0x004B0004 with the 4-byte count
  // of blob.
  const std::vector<Field> fields = {{"CDPRODUTO", 0x00490001, 0, {width(20)}},
                                     {"NMPRODUTO", 0x00490001, 0, {width(50)}},
                                     {"QTESTOQDIA", 0x00040008},
                                     {"NRORDEM", 0x00010004},
                                     {"BOATIVO", 0x00030002},
                                     {"DTDIA", 0x00060004},
                                     {"HRHORA", 0x00070004},
                                     {"DTPOSIESTQ", 0x00080008},
                                     {"BLDADOS", 0x004B0004, 0, {subtype("Binary")}}};
  // A row is a status byte, the flag bytes and then the values that are not NULL. Nine fields take
  // (9 + 3) / 4 = 3 flag bytes. In the second row fields 2 and 4 to 8 are NULL and take no bytes,
  // so the i32(0) after the two texts belongs to field 3, NRORDEM.
  return packet(fields, {u8(0) + flags(9, {}) + str1("0001") + str1("P\xE3o") + f64(2.5) + i32(-7) + u16(1) +
                             i32(738945) + i32(50709123) + f64(62714347200000.0) + blob(std::string("\0\1\xFF", 3)),
                         u8(0) + flags(9, {2, 4, 5, 6, 7, 8}) + str1("0002") + str1(std::string(1, '\0')) + i32(0)});
}

TEST_F(CdsCli, DumpPrintsFieldsAndRowsAsJson) {
  // The stream is a temporary, closed at the end of the statement, so the bytes are on disk before
  // the program starts. The name differs in case from the one asked for on the next line, which
  // must still find it.
  std::ofstream(dir_ / "Estoque.CDS", std::ios::binary) << hostPacket();
  const Outcome r = run("cds dump " + path("ESTOQUE.cds"));
  ASSERT_EQ(r.status, 0) << r.out;
  const json j = json::parse(r.out);
  EXPECT_EQ(j["fields"][0], json({{"name", "CDPRODUTO"}, {"type", "string"}, {"size", 20}}));
  EXPECT_EQ(j["fields"][2]["type"], "float");
  EXPECT_EQ(j["fields"][7]["type"], "datetime");
  const json& row = j["rows"][0];
  // The packet holds the single byte E3; the dump must turn it into UTF-8, as JSON requires.
  EXPECT_EQ(row["NMPRODUTO"], "Pão");
  EXPECT_EQ(row["QTESTOQDIA"], 2.5);
  EXPECT_EQ(row["NRORDEM"], -7);
  EXPECT_EQ(row["BOATIVO"], true);
  EXPECT_EQ(row["DTDIA"], "2024-02-29");
  // 50709123 ms is 14 h (50400000) + 5 min (300000) + 9 s (9000) + 123 ms.
  EXPECT_EQ(row["HRHORA"], "14:05:09.123");
  EXPECT_EQ(row["DTPOSIESTQ"], "1988-05-03T12:00:00");
  EXPECT_EQ(row["BLDADOS"], "AAH/");
  // A text of one NUL byte is an empty text, which must stay distinct from the NULLs checked next.
  EXPECT_EQ(j["rows"][1]["NMPRODUTO"], "");
  EXPECT_TRUE(j["rows"][1]["QTESTOQDIA"].is_null());
  EXPECT_TRUE(j["rows"][1]["DTPOSIESTQ"].is_null());
}

TEST_F(CdsCli, FromJsonAndConvertGiveBackTheHostsBytes) {
  const std::string original = hostPacket();
  std::ofstream(dir_ / "in.cds", std::ios::binary) << original;
  const Outcome dump = run("cds dump " + path("in.cds"));
  ASSERT_EQ(dump.status, 0) << dump.out;
  std::ofstream(dir_ / "in.json") << dump.out;
  const Outcome built = run("cds from-json " + path("in.json") + " " + path("built.cds"));
  ASSERT_EQ(built.status, 0) << built.out;
  // Without `--to` the result is binary. Equal bytes mean that the JSON kept widths, subtypes,
  // NULLs and the empty text.
  EXPECT_EQ(kal::ReadFileBytes(dir_ / "built.cds"), original);

  ASSERT_EQ(run("cds convert " + path("in.cds") + " " + path("x.xml") + " --to xml").status, 0);
  const std::string xml = kal::ReadFileBytes(dir_ / "x.xml");
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\">", 0), 0u) << xml;
  EXPECT_NE(xml.find("NMPRODUTO=\"P\xE3o\""), std::string::npos) << xml;  // the code page, as the host writes it
  ASSERT_EQ(run("cds convert " + path("x.xml") + " " + path("back.cds") + " --to binary").status, 0);
  EXPECT_EQ(kal::ReadFileBytes(dir_ / "back.cds"), original);

  ASSERT_EQ(run("cds from-json " + path("in.json") + " " + path("u.xml") + " --to xml-utf8").status, 0);
  EXPECT_NE(kal::ReadFileBytes(dir_ / "u.xml").find("encoding=\"UTF-8\""), std::string::npos);
}

TEST_F(CdsCli, BadInputIsReportedAndNothingIsWritten) {
  std::ofstream(dir_ / "bad.cds") << "nonsense";
  Outcome r = run("cds dump " + path("bad.cds"));
  EXPECT_EQ(r.status, 1);
  // The whole output is compared, so nothing else may be printed on either stream.
  EXPECT_EQ(r.out, "menufiscal: " + path("bad.cds") + ": not a data packet (neither the binary form nor XML)\n");

  r = run("cds convert " + path("bad.cds") + " " + path("out.cds") + " --to binary");
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(dir_ / "out.cds"));
  EXPECT_NE(run("cds convert " + path("bad.cds") + " " + path("out.cds") + " --to pdf").status, 0);

  // 2024 is a leap year, but February still has no day 30. The value in QT is good, so the message
  // has to single out DT.
  std::ofstream(dir_ / "wrong.json")
      << R"({"fields":[{"name":"QT","type":"float"},{"name":"DT","type":"date"}],"rows":[{"QT":1.5,"DT":"2024-02-30"}]})";
  r = run("cds from-json " + path("wrong.json") + " " + path("out.cds"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("wrong.json: row 1, field DT: expected a date"), std::string::npos) << r.out;
  // A row key that matches no field is refused, not ignored.
  std::ofstream(dir_ / "typo.json") << R"({"fields":[{"name":"QT","type":"float"}],"rows":[{"QTD":1}]})";
  r = run("cds from-json " + path("typo.json") + " " + path("out.cds"));
  EXPECT_NE(r.out.find("row 1: no field 'QTD'"), std::string::npos) << r.out;
  std::ofstream(dir_ / "type.json") << R"({"fields":[{"name":"QT","type":"money"}]})";
  r = run("cds from-json " + path("type.json") + " " + path("out.cds"));
  EXPECT_NE(r.out.find("field 1: Unknown field type 'money'"), std::string::npos) << r.out;
  // Each failed command above named the same out.cds, so one look at the end covers them all.
  EXPECT_FALSE(fs::exists(dir_ / "out.cds"));
}

}  // namespace
