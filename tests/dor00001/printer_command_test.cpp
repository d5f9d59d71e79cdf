// The printer commands of the host, run as an operator runs them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>

#include "station_fixture.h"

namespace {

struct Saida {
  // Stays -1 when the program was not run or did not exit normally, so it cannot be taken for a
  // real exit code.
  int codigo = -1;
  std::string texto;  // standard output and standard error
};

// The station path is quoted for the shell but args is not, so the shell splits it into separate
// words.
Saida menufiscal(const fs::path& station, const std::string& args) {
  const char* bin = std::getenv("MENUFISCAL_TEST_BIN");
  if (!bin) return {};
  const std::string cmd =
      "'" + std::string(bin) + "/menufiscal' --station '" + station.string() + "' " + args + " 2>&1";
  FILE* f = ::popen(cmd.c_str(), "r");
  Saida s;
  std::array<char, 4096> buf{};
  while (std::size_t n = std::fread(buf.data(), 1, buf.size(), f)) s.texto.append(buf.data(), n);
  const int st = ::pclose(f);
  // WEXITSTATUS has a meaning only after a normal exit; a process ended by a signal gives -1.
  s.codigo = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return s;
}

}  // namespace

// Each command is a process of its own, so whatever one leaves for the next has to pass through
// the station directory.
TEST_F(Station, PrinterCommandsDriveTheSimulatedPrinter) {
  if (!std::getenv("MENUFISCAL_TEST_BIN")) GTEST_SKIP() << "MENUFISCAL_TEST_BIN not set (run through ctest)";
  Saida s = menufiscal(dir, "printer status");
  EXPECT_EQ(s.codigo, 1);
  EXPECT_TRUE(contem(s.texto, "no fiscal printer")) << s.texto;
  s = menufiscal(dir, "printer init");
  EXPECT_EQ(s.codigo, 1);
  EXPECT_TRUE(contem(s.texto, "no serial number")) << s.texto;

  // The sale below takes the COO from 10 to 11 and the grand total from 1.500,50 to 1.526,40.
  s = menufiscal(dir, "printer init --serial BE091234567890123456 --type 32 --grand-total 1500,5 --coo 000010");
  ASSERT_EQ(s.codigo, 0) << s.texto;
  s = menufiscal(dir, "printer sale 25,90");
  ASSERT_EQ(s.codigo, 0) << s.texto;
  EXPECT_TRUE(contem(s.texto, "coupon COO 000011")) << s.texto;
  s = menufiscal(dir, "printer status");
  EXPECT_TRUE(contem(s.texto, "grand total:   1.526,40\n")) << s.texto;
  EXPECT_TRUE(contem(s.texto, "station record: matches\n")) << s.texto;
  // With --behind the station record is not brought up to date, so the next status reports a
  // mismatch.
  s = menufiscal(dir, "printer sale 1,00 --behind");
  s = menufiscal(dir, "printer status");
  EXPECT_TRUE(contem(s.texto, "não confere")) << s.texto;

  ASSERT_EQ(menufiscal(dir, "printer jam on").codigo, 0);
  s = menufiscal(dir, "printer leiturax");
  EXPECT_EQ(s.codigo, 1);
  EXPECT_TRUE(contem(s.texto, "Papel atolado")) << s.texto;
  ASSERT_EQ(menufiscal(dir, "printer jam off").codigo, 0);
  EXPECT_EQ(menufiscal(dir, "printer leiturax").codigo, 0);
  s = menufiscal(dir, "printer paper");
  EXPECT_TRUE(contem(s.texto, "LEITURA X")) << s.texto;
  // An amount with three decimals is refused.
  EXPECT_EQ(menufiscal(dir, "printer sale 12,345").codigo, 1);
}
