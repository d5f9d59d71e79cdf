/*
 * Tests how a non-fiscal print reaches its printer, from the port name to the exact bytes sent. A
 * port name is first resolved to a network address, a device, a file or a spool file, and settings
 * can redirect a name to another port. The text is then converted to the printer's code page and,
 * depending on the printer type, wrapped in ESC/POS commands or followed by a form feed. The last
 * tests send whole jobs through ConsoleDialogs to a file and to a socket on this machine.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <string>

#include "dor00002/console_dialogs.h"
#include "dor00002/impressora_nf.h"
#include "kal/files.h"
#include "kal/settings.h"

namespace fs = std::filesystem;
using namespace dor00002;

namespace {

class ImpressoraNF : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("impnf_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    kal::SetStationDir(dir);
    // Tests here set code pages and port names in the process-wide settings, so each one starts
    // and ends with none.
    kal::settings().clear();
  }
  void TearDown() override {
    kal::settings().clear();
    fs::remove_all(dir);
  }
};

// A listener on the loopback interface: its port, and the bytes of the one
// connection it accepts.
struct Ouvinte {
  int fd = -1;
  int porta = 0;
  // The port number is left at 0, so the system picks a free one, and getsockname reads back
  // which. Listening starts here, so a client can connect even before accept is called.
  Ouvinte() {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::listen(fd, 1);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    porta = ntohs(a.sin_port);
  }
  ~Ouvinte() {
    if (fd >= 0) ::close(fd);
  }
  // Accepts and reads on another thread, because the print call runs on the test's own thread. The
  // thread uses this object, so the listener must outlive the future. The future's get waits until
  // the sender closes the connection.
  std::future<std::string> recebe() {
    return std::async(std::launch::async, [this] {
      const int c = ::accept(fd, nullptr, nullptr);
      std::string bytes;
      char buf[512];
      // read gives 0 when the other side has closed and -1 on an error; both end the loop.
      for (ssize_t n; (n = ::read(c, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<std::size_t>(n));
      ::close(c);
      return bytes;
    });
  }
};

const std::string kInicio = "\x1b@\x1bt\x02";  // ESC @, ESC t 2 (code page 850)
// The string is split after "\x1b" because the following d would be taken as another hex digit.
// The length is given because the last of the 7 bytes is zero, where a plain conversion would
// stop.
const std::string kFim = std::string(
    "\x1b"
    "d\x04\x1dV\x42\x00",
    7);  // feed, partial cut

// The table covers the default port 9100, a scheme in capitals and an IPv6 host, whose brackets
// are removed.
TEST_F(ImpressoraNF, PortsLeadToNetworkDeviceFileOrSpool) {
  struct Caso {
    const char* porta;
    DestinoImpNF::Tipo tipo;
    const char* host;
    const char* tcp;
  };
  const Caso casos[] = {
      {"tcp://192.168.0.50:9100", DestinoImpNF::Tipo::Rede, "192.168.0.50", "9100"},
      {"TCP://impressora.local", DestinoImpNF::Tipo::Rede, "impressora.local", "9100"},
      {"tcp://[::1]:9101", DestinoImpNF::Tipo::Rede, "::1", "9101"},
      {"/dev/usb/lp0", DestinoImpNF::Tipo::Dispositivo, "", ""},
      {"/dev/null", DestinoImpNF::Tipo::Dispositivo, "", ""},
      {"COM1", DestinoImpNF::Tipo::Spool, "", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.porta);
    const DestinoImpNF d = ResolvePortaImpNF(c.porta, dir);
    EXPECT_EQ(d.tipo, c.tipo);
    EXPECT_EQ(d.host, c.host);
    EXPECT_EQ(d.porta, c.tcp);
  }
  EXPECT_EQ(ResolvePortaImpNF("COM1", dir).caminho, dir / "ImpressoraNF" / "COM1.txt");
  EXPECT_EQ(ResolvePortaImpNF((dir / "saida.prn").string(), dir).tipo, DestinoImpNF::Tipo::Arquivo);
  // A relative path after "arquivo:" is taken from the station directory.
  EXPECT_EQ(ResolvePortaImpNF("arquivo:ImpressoraNF/termica.prn", dir).caminho, dir / "ImpressoraNF" / "termica.prn");
  // The station's port name pointed at this machine's printer.
  kal::settings().set("PortaImpNF.USB", "tcp://10.0.0.9");
  EXPECT_EQ(ResolvePortaImpNF("USB", dir).host, "10.0.0.9");
  // Refused are an empty host, a port that is not a number, a path that climbs out of the station
  // directory and an empty path.
  for (const char* ruim : {"tcp://", "tcp://host:porta", "arquivo:../fora.prn", "arquivo:"})
    EXPECT_THROW(ResolvePortaImpNF(ruim, dir), std::invalid_argument) << ruim;
}

TEST_F(ImpressoraNF, EscPosBytesInTheCodePage) {
  // ç and ã in code page 850, and in 860 where ã has another place.
  EXPECT_EQ(BytesImpNF("1", "Ação\r\n"), kInicio + "A\x87\xC6o\r\n" + kFim);
  kal::settings().set("ImpNFCodePage", "860");
  // ESC t now selects table 3, and ã becomes 0x84 where page 850 has 0xC6. The literal is split
  // after "\x03" because A is also a hex digit.
  EXPECT_EQ(BytesImpNF("1", "Ação"),
            "\x1b@\x1bt\x03"
            "A\x87\x84o" +
                kFim);
  kal::settings().set("ImpNFCodePage", "1252");
  // CodificaImpNF converts the text alone, without the opening and closing commands that
  // BytesImpNF adds.
  EXPECT_EQ(CodificaImpNF("Ação €", 1252), "A\xE7\xE3o \x80");
  // A character the code page lacks: one question mark, or its transliteration.
  EXPECT_EQ(CodificaImpNF("a✓b", 850), "a?b");
  // The dot-matrix type: the text and a form feed, no ESC/POS.
  kal::settings().set("ImpNFCodePage", "850");
  EXPECT_EQ(BytesImpNF("4", "Mesa"), "Mesa\f");
  kal::settings().set("ImpNFEscPos.1", "N");
  // The setting ends in the printer type, so "N" turns ESC/POS off for type 1, which then gets the
  // plain text and form feed.
  EXPECT_EQ(BytesImpNF("1", "Mesa"), "Mesa\f");
  kal::settings().set("ImpNFCodePage", "65001");
  // A code page that the printer commands do not support stops the print instead of sending
  // unreadable text.
  EXPECT_THROW(BytesImpNF("1", "x"), std::runtime_error);
}

TEST_F(ImpressoraNF, PrintsToAFilePort) {
  ConsoleDialogs d(std::cin, std::cerr, dir);
  const fs::path arquivo = dir / "termica.prn";
  d.ImprimePadrao(arquivo.string(), "1", "Título\r\n");
  d.ImprimePadrao(arquivo.string(), "1", "outro");
  // The second job is appended to the first, and each has its own opening and closing commands.
  EXPECT_EQ(kal::ReadFileBytes(arquivo), kInicio + "T\xA1tulo\r\n" + kFim + kInicio + "outro" + kFim);
  kal::settings().set("PortaImpNF.USB", "arquivo:ImpressoraNF/usb.prn");
  d.ImprimePadrao("USB", "1", "x");
  EXPECT_EQ(kal::ReadFileBytes(dir / "ImpressoraNF" / "usb.prn"), kInicio + "x" + kFim);
  // A file in a folder that is not there is a printer not reached.
  EXPECT_THROW(d.ImprimePadrao((dir / "nao" / "existe.prn").string(), "1", "x"), std::runtime_error);
}

TEST_F(ImpressoraNF, PrintsToANetworkPrinterAndTellsARefusal) {
  ConsoleDialogs d(std::cin, std::cerr, dir);
  {
    Ouvinte o;
    // Receiving starts before the print. The future is declared after the listener, so it is
    // destroyed first, while the socket is still open.
    auto recebido = o.recebe();
    d.ImprimePadrao("tcp://127.0.0.1:" + std::to_string(o.porta), "1", "Mesa/Conta Cliente Abertas\r\n");
    EXPECT_EQ(recebido.get(), kInicio + "Mesa/Conta Cliente Abertas\r\n" + kFim);
  }
  // A port nobody listens on: the error names the port and the reason.
  int porta = 0;
  {
    // Binding a listener and closing it at the end of the block yields a port number that was free
    // a moment ago, so the connection should be refused.
    Ouvinte o;
    porta = o.porta;
  }
  try {
    d.ImprimePadrao("tcp://127.0.0.1:" + std::to_string(porta), "1", "x");
    // Reached only if the print returned normally, which would mean that a lost job was reported
    // as printed.
    ADD_FAILURE() << "a refused connection was taken for printed";
  } catch (const std::runtime_error& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("tcp://127.0.0.1:" + std::to_string(porta)), std::string::npos) << m;
    EXPECT_NE(m.find("não pôde ser alcançada"), std::string::npos) << m;
    EXPECT_NE(m.find("refused"), std::string::npos) << m;
  }
}

}  // namespace
