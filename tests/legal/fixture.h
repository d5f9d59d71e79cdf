// Small rows for the legal files' tests, and a station directory of their own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dataset/dataset.h"
#include "kal/messages.h"
#include "kal/settings.h"

namespace legaltest {

namespace fs = std::filesystem;

// A column of a test table; the type defaults to text, so most columns need a name alone.
struct Col {
  const char* name;
  ds::FieldType type = ds::FieldType::String;
};

// Builds a dataset in memory. The fields must be defined before CreateDataSet, and each row gives
// its values in the order of cols. Text fields get a size of 120, the other types 0.
inline ds::Dataset Make(const std::vector<Col>& cols, const std::vector<std::vector<ds::Value>>& rows) {
  ds::Dataset d("cds");
  for (const auto& c : cols) d.GetFieldDefs().Add(c.name, c.type, c.type == ds::FieldType::String ? 120 : 0);
  d.CreateDataSet();
  for (const auto& r : rows) d.AppendRecord(r);
  return d;
}

// n must not be negative: the cast would turn it into a huge size.
inline std::string Sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
inline std::string Z(int n) { return std::string(static_cast<std::size_t>(n), '0'); }

// Splits at CR LF and keeps a last piece that has no line end, as the EAD record. A final CR LF
// adds no empty line: "A\r\nB" gives two lines, "A\r\n" one.
inline std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> r;
  std::size_t p = 0;
  while (p < bytes.size()) {
    const std::size_t e = bytes.find("\r\n", p);
    if (e == std::string::npos) {
      r.push_back(bytes.substr(p));
      break;
    }
    r.push_back(bytes.substr(p, e - p));
    p = e + 2;
  }
  return r;
}

// A station directory with Dados/MenuFiscal, messages recorded.
struct Estacao : ::testing::Test {
  fs::path dir;
  kal::RecordingMessageSink sink;
  // The station directory, the settings and the message sink are shared by the whole process, so
  // each test starts by setting all three; settings left by an earlier test would change what is
  // written.
  void SetUp() override {
    dir = fs::temp_directory_path() / ("legal_test_" + std::to_string(getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "Dados" / "MenuFiscal");
    kal::SetStationDir(dir);
    kal::settings().clear();
    kal::SetMessageSink(&sink);
  }
  void TearDown() override {
    // The sink is a member of this fixture, so it is detached before the fixture goes away;
    // otherwise the process would keep a pointer to a destroyed object.
    kal::SetMessageSink(nullptr);
    kal::SetStationDir({});
    fs::remove_all(dir);
  }
  fs::path saida() const { return dir / "Dados" / "MenuFiscal"; }
  // Names of the files in the output directory (stray temporary files included).
  std::vector<std::string> arquivos() const {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(saida())) r.push_back(e.path().filename().string());
    // A directory is listed in no fixed order; sorting lets a test compare with a literal list.
    std::sort(r.begin(), r.end());
    return r;
  }
};

}  // namespace legaltest
