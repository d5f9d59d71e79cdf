/*
 * Turns a port name into a destination, a text into printer bytes, and delivers those bytes. The
 * resolver tries the port's setting, then tests the target by prefix and picks network, device,
 * file or spool; the sender switches on that kind. Encoding is separate: the text is converted to
 * the configured code page and, for ESC/POS types, wrapped in printer commands. Each send opens
 * its own descriptor and closes it on success and failure, so no connection is kept between
 * prints. Failures to reach the printer all leave through one function that adds the port
 * description.
 */
#include "dor00002/impressora_nf.h"

#include <fcntl.h>
#include <iconv.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "kal/settings.h"
#include "kal/text.h"

namespace dor00002 {

namespace fs = std::filesystem;

namespace {

// Never returns, so callers need no code after it. An open descriptor must be closed before the
// call.
[[noreturn]] void falha(const DestinoImpNF& d, const std::string& motivo) {
  throw std::runtime_error("Impressora não fiscal " + d.descricao + " não pôde ser alcançada: " + motivo);
}

bool comeca(std::string_view s, std::string_view p) { return s.size() >= p.size() && s.substr(0, p.size()) == p; }

// The ESC t value of the code page.
char tabelaEscPos(int codePage) {
  // Has to cover the code pages CodePageImpNF accepts; one added there without a case here would
  // print with the table of 850.
  switch (codePage) {
    case 437: return 0;
    case 860: return 3;
    case 858: return 19;
    case 1252: return 16;
    default: return 2;  // 850
  }
}

// On failure it closes fd itself before throwing, so callers close it only after a normal return.
void escreveTudo(int fd, std::string_view bytes, const DestinoImpNF& d) {
  std::size_t feito = 0;
  while (feito < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + feito, bytes.size() - feito);
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::string why = std::strerror(errno);
      ::close(fd);
      falha(d, why);
    }
    feito += static_cast<std::size_t>(n);
  }
}

// At least one second: a zero would make poll give up at once and would switch the send timeout
// off, and a negative value would make poll wait without end.
int segundosEspera() { return std::max(1, kal::settings().intValue("ImpNFTimeout", 5)); }

// A rate that is not listed falls back to 9600 instead of failing.
speed_t velocidade(int baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B9600;
  }
}

void enviaRede(const DestinoImpNF& d, std::string_view bytes) {
  addrinfo dica{};
  // Accepts both IPv4 and IPv6 addresses.
  dica.ai_family = AF_UNSPEC;
  dica.ai_socktype = SOCK_STREAM;
  addrinfo* lista = nullptr;
  if (const int r = ::getaddrinfo(d.host.c_str(), d.porta.c_str(), &dica, &lista); r != 0) falha(d, ::gai_strerror(r));
  // Keeps the reason of the latest failed attempt, which is the one reported when no address
  // answers.
  std::string motivo = "sem endereço";
  int fd = -1;
  // In milliseconds, and applied to each address: a host with three silent addresses can take 15 s
  // at the default of 5.
  const int espera = segundosEspera() * 1000;
  for (addrinfo* a = lista; a; a = a->ai_next) {
    // Non-blocking so that connect returns at once and the wait can be limited by poll.
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) {
      motivo = std::strerror(errno);
      continue;
    }
    int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
    if (r != 0 && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      r = ::poll(&p, 1, espera);
      if (r == 0) {
        motivo = "sem resposta em " + std::to_string(espera / 1000) + " s";
        r = -1;
      } else if (r > 0) {
        // A socket also becomes writable when the connection was refused, so the real outcome has
        // to be read from SO_ERROR.
        int erro = 0;
        socklen_t len = sizeof erro;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &erro, &len);
        if (erro != 0) motivo = std::strerror(erro);
        r = erro == 0 ? 0 : -1;
      } else {
        motivo = std::strerror(errno);
      }
    } else if (r != 0) {
      motivo = std::strerror(errno);
    }
    if (r == 0) break;
    ::close(fd);
    // Marks the attempt as failed; after the last address this value leads to the error below.
    fd = -1;
  }
  ::freeaddrinfo(lista);
  if (fd < 0) falha(d, motivo);
  // Blocking from here, each write bounded by the same wait.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  timeval tv{segundosEspera(), 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
#ifdef SO_NOSIGPIPE
  int um = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &um, sizeof um);
#endif
  std::size_t feito = 0;
  while (feito < bytes.size()) {
    // MSG_NOSIGNAL turns a connection closed by the printer into an error code; otherwise SIGPIPE
    // could end the process.
    const ssize_t n = ::send(fd, bytes.data() + feito, bytes.size() - feito, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      // On a blocking socket these codes mean that the send timeout ran out.
      const std::string why =
          errno == EAGAIN || errno == EWOULDBLOCK ? "a impressora parou de receber" : std::strerror(errno);
      ::close(fd);
      falha(d, why);
    }
    feito += static_cast<std::size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  // The shutdown before this tells the printer that no more bytes follow.
  if (::close(fd) != 0) falha(d, std::strerror(errno));
}

void enviaDispositivo(const DestinoImpNF& d, std::string_view bytes) {
  // Opened without waiting for a carrier; writes then block as the printer takes the bytes.
  const int fd = ::open(d.caminho.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) falha(d, std::strerror(errno));
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Only a serial line has speed and mode settings; a USB or parallel printer device skips this
  // step.
  if (::isatty(fd)) {
    termios t{};
    // Raw mode keeps the terminal layer from altering the bytes, such as turning a line feed into
    // CR LF. If the settings cannot be read, the line is used as it stands.
    if (::tcgetattr(fd, &t) == 0) {
      ::cfmakeraw(&t);
      const speed_t v = velocidade(kal::settings().intValue("ImpNFBaud", 9600));
      ::cfsetispeed(&t, v);
      ::cfsetospeed(&t, v);
      // CLOCAL ignores the modem control lines, so a printer without a carrier signal can be
      // written to.
      t.c_cflag |= CLOCAL | CREAD;
      ::tcsetattr(fd, TCSANOW, &t);
    }
  }
  escreveTudo(fd, bytes, d);
  // Waits until the serial line has sent its buffered bytes before the descriptor is closed.
  if (::isatty(fd)) ::tcdrain(fd);
  if (::close(fd) != 0) falha(d, std::strerror(errno));
}

void enviaArquivo(const DestinoImpNF& d, std::string_view bytes) {
  if (d.criaPasta) {
    // The error code is not examined here; a folder that could not be made shows up as the failure
    // of open.
    std::error_code ec;
    fs::create_directories(d.caminho.parent_path(), ec);
  }
  const int fd = ::open(d.caminho.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) falha(d, std::strerror(errno));
  escreveTudo(fd, bytes, d);
  if (::close(fd) != 0) falha(d, std::strerror(errno));
}

// Uses the same character rule as Dialogs::ArquivoSpool, so a change to one belongs in the other
// too.
std::string nomeSpool(std::string_view cdPorta) {
  // A port name becomes one file name of safe characters, never a path.
  std::string nome;
  for (char c : kal::Trim(cdPorta)) {
    const bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    nome += ok ? c : '_';
  }
  while (!nome.empty() && nome.front() == '.') nome.front() = '_';
  if (nome.empty()) nome = "SEM_PORTA";
  return nome + ".txt";
}

}  // namespace

DestinoImpNF ResolvePortaImpNF(std::string_view cdPorta, const fs::path& stationDir) {
  const std::string porta = kal::Trim(cdPorta);
  std::string alvo = porta;
  if (!porta.empty())
    if (auto v = kal::settings().get("PortaImpNF." + porta)) alvo = kal::Trim(*v);
  DestinoImpNF d;
  d.descricao = "(porta " + (porta.empty() ? std::string("vazia") : porta) + (alvo != porta ? ", " + alvo : "") + ")";
  // Used only to compare prefixes; host and path are cut from alvo, which keeps its case.
  const std::string minusc = kal::LowerCase(alvo);
  if (comeca(minusc, "tcp://")) {
    std::string resto = alvo.substr(6);
    while (!resto.empty() && resto.back() == '/') resto.pop_back();
    std::string host = resto, p = "9100";
    if (!resto.empty() && resto.front() == '[') {  // [::1]:9100
      const auto fim = resto.find(']');
      if (fim == std::string::npos) throw std::invalid_argument("porta da impressora não fiscal inválida: " + alvo);
      // The brackets are dropped, so "[::1]:9101" gives host "::1" and port "9101". They are
      // needed because the colons of an IPv6 address would otherwise be read as the port
      // separator.
      host = resto.substr(1, fim - 1);
      if (fim + 1 < resto.size() && resto[fim + 1] == ':') p = resto.substr(fim + 2);
    } else if (const auto dp = resto.rfind(':'); dp != std::string::npos) {
      host = resto.substr(0, dp);
      p = resto.substr(dp + 1);
    }
    // Catches an empty host, a trailing colon with no port, and a port with anything but digits.
    if (host.empty() || p.empty() || p.find_first_not_of("0123456789") != std::string::npos)
      throw std::invalid_argument("porta da impressora não fiscal inválida: " + alvo + " (tcp://host:porta)");
    d.tipo = DestinoImpNF::Tipo::Rede;
    d.host = host;
    d.porta = p;
    return d;
  }
  if (comeca(minusc, "arquivo:") || comeca(minusc, "file:")) {
    // Normalised before the test, so "a/../../x" becomes "../x" and is rejected by its first
    // component.
    const fs::path rel = fs::path(alvo.substr(alvo.find(':') + 1)).lexically_normal();
    if (rel.empty() || rel.is_absolute() || *rel.begin() == "..")
      throw std::invalid_argument("porta da impressora não fiscal inválida: " + alvo +
                                  " (um arquivo dentro da estação)");
    d.tipo = DestinoImpNF::Tipo::Arquivo;
    d.caminho = stationDir / rel;
    d.criaPasta = true;
    return d;
  }
  if (!alvo.empty() && alvo.front() == '/') {
    d.caminho = fs::path(alvo);
    // Follows symbolic links, so a link to a character device counts as the device.
    struct stat st {};
    const bool existe = ::stat(d.caminho.c_str(), &st) == 0;
    // A device that is not there is an unplugged printer, not a file to create.
    d.tipo = (existe && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) || (!existe && comeca(alvo, "/dev/"))
                 ? DestinoImpNF::Tipo::Dispositivo
                 : DestinoImpNF::Tipo::Arquivo;
    return d;
  }
  // Reached by names that match no form above, and by an empty target. The file is named after the
  // port, not after its setting.
  d.tipo = DestinoImpNF::Tipo::Spool;
  d.caminho = stationDir / "ImpressoraNF" / nomeSpool(porta);
  d.criaPasta = true;
  return d;
}

int CodePageImpNF() {
  // Checked on each print, so a wrong setting stops the print with a clear message before bytes
  // are sent.
  const int cp = kal::settings().intValue("ImpNFCodePage", 850);
  if (cp != 437 && cp != 850 && cp != 858 && cp != 860 && cp != 1252)
    throw std::runtime_error("setting ImpNFCodePage must be 437, 850, 858, 860 or 1252, not " + std::to_string(cp));
  return cp;
}

std::string CodificaImpNF(std::string_view texto, int codePage) {
  const std::string nome = "CP" + std::to_string(codePage) + "//TRANSLIT";
  iconv_t cd = ::iconv_open(nome.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1))  // NOLINT(performance-no-int-to-ptr): iconv_open's failure value
    throw std::runtime_error("code page " + std::to_string(codePage) + " is not available on this machine");
  std::string out;
  out.reserve(texto.size());
  // iconv takes a pointer to non-const characters, so it works on a copy.
  std::string entrada(texto);
  char* in = entrada.data();
  std::size_t inLeft = entrada.size();
  char buf[1024];
  while (inLeft > 0) {
    char* o = buf;
    std::size_t oLeft = sizeof buf;
    const std::size_t r = ::iconv(cd, &in, &inLeft, &o, &oLeft);
    // Kept even when the call failed, since iconv may have converted part of the input before it
    // stopped.
    out.append(buf, static_cast<std::size_t>(o - buf));
    if (r == static_cast<std::size_t>(-1)) {
      // The buffer is full, not the input wrong: the loop continues with an empty buffer where
      // iconv stopped.
      if (errno == E2BIG) continue;
      // A character without a form in the code page (or a byte that is not
      // UTF-8): one "?" for the whole character.
      out += '?';
      // The first byte tells the length of a UTF-8 character: E4 B8 AD starts with E4, so three
      // bytes are skipped for one "?". A byte below C0 skips only itself.
      std::size_t salto = 1;
      const auto c = static_cast<unsigned char>(*in);
      if (c >= 0xF0) salto = 4;
      else if (c >= 0xE0) salto = 3;
      else if (c >= 0xC0) salto = 2;
      // A character cut off at the end must not take inLeft below zero, which would wrap around as
      // it is unsigned.
      salto = std::min(salto, inLeft);
      in += salto;
      inLeft -= salto;
    }
  }
  ::iconv_close(cd);
  return out;
}

bool EscPosImpNF(std::string_view idTipoImpNf) {
  // Trimmed because it becomes part of the setting name. Without a setting, type "4" is the only
  // one that gets plain text.
  const std::string tipo = kal::Trim(idTipoImpNf);
  return kal::settings().boolValue("ImpNFEscPos." + tipo, tipo != "4");
}

std::string BytesImpNF(std::string_view idTipoImpNf, std::string_view texto) {
  const int cp = CodePageImpNF();
  const std::string corpo = CodificaImpNF(texto, cp);
  // The form feed ejects the page, as these printers get no cut command.
  if (!EscPosImpNF(idTipoImpNf)) return corpo + "\f";
  std::string b = "\x1b@";                       // ESC @: initialise
  b += std::string("\x1bt") + tabelaEscPos(cp);  // ESC t n: character code table
  b += corpo;
  // The literal is split because "d" is a hexadecimal digit and would be read as part of the \x1b
  // escape.
  b += "\x1b"
       "d\x04";                          // ESC d 4: feed four lines past the cutter
  // The length is given because the command ends in a zero byte, which a plain C string would
  // drop.
  b += std::string("\x1dV\x42\x00", 4);  // GS V 66 0: partial cut
  return b;
}

void EnviaImpNF(const DestinoImpNF& d, std::string_view bytes) {
  switch (d.tipo) {
    case DestinoImpNF::Tipo::Rede: enviaRede(d, bytes); break;
    case DestinoImpNF::Tipo::Dispositivo: enviaDispositivo(d, bytes); break;
    case DestinoImpNF::Tipo::Arquivo:
    // A spool destination is appended to like a file; Dialogs::ImprimePadrao handles that kind
    // itself and does not come here with it.
    case DestinoImpNF::Tipo::Spool: enviaArquivo(d, bytes); break;
  }
}

}  // namespace dor00002
