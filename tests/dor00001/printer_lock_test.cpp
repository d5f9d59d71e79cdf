// A printer command waits a bounded time for the printer another process is
// using, then says the printer is busy; a free printer is used at once.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>

#include "station_fixture.h"

using namespace dor00001;

TEST_F(Station, APrinterHeldByAnotherProcessIsReportedBusy) {
  auto p = impressora();
  kal::settings().set("ImpFiscalLockTimeout", "1");
  const fs::path trava = dir / "ImpressoraFiscal" / ".trava";
  ASSERT_TRUE(fs::exists(trava));
  // Another open of the lock file holds it, as another process would.
  const int fd = ::open(trava.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  const auto inicio = std::chrono::steady_clock::now();
  EXPECT_FALSE(p.EmiteCupom("PRATO", 1000));
  const auto espera = std::chrono::steady_clock::now() - inicio;
  EXPECT_NE(p.UltimoErro().find("Impressora fiscal ocupada"), std::string::npos) << p.UltimoErro();
  EXPECT_GE(espera, std::chrono::milliseconds(900));
  EXPECT_LT(espera, std::chrono::seconds(5));
  ::close(fd);
  EXPECT_TRUE(p.EmiteCupom("PRATO", 1000)) << p.UltimoErro();
}
