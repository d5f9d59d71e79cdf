// The simulated printer's memory on disk.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "dor00001/sim_internal.h"
#include "kal/files.h"
#include "kal/rtl.h"
#include "kal/settings.h"
#include "kal/text.h"

namespace dor00001::sim {

namespace fs = std::filesystem;

std::string DataCompacta(kal::TDateTime d) { return kal::FormatDateTime("yyyymmdd", d); }
std::string DataHoraCompacta(kal::TDateTime d) { return kal::FormatDateTime("yyyymmddhhnnss", d); }

// Accepts 8 digits as a date and 14 as a date with time. Another length, a character that is not a
// digit or an impossible day such as 20240230 gives no value, and the callers turn that into an
// error naming the file.
std::optional<kal::TDateTime> LeDataCompacta(std::string_view s) {
  if (s.size() != 8 && s.size() != 14) return std::nullopt;
  int y = 0, mo = 0, d = 0;
  if (!kal::LeDigitos(s, 0, 4, y) || !kal::LeDigitos(s, 4, 2, mo) || !kal::LeDigitos(s, 6, 2, d)) return std::nullopt;
  auto date = kal::TryEncodeDate(y, mo, d);
  if (!date) return std::nullopt;
  if (s.size() == 8) return date;
  int h = 0, m = 0, sec = 0;
  if (!kal::LeDigitos(s, 8, 2, h) || !kal::LeDigitos(s, 10, 2, m) || !kal::LeDigitos(s, 12, 2, sec))
    return std::nullopt;
  // Hours, minutes and seconds are checked here before they are encoded, so 24:00:00 and second 60
  // are turned down.
  if (h > 23 || m > 59 || sec > 59) return std::nullopt;
  return kal::TDateTime(date->value + kal::EncodeTime(h, m, sec).value);
}

// The directory must exist already, because the lock file is created inside it. The lock belongs
// to this opening of the file, so a second Trava on the same directory waits even within one
// process: code that holds one must not call a method that takes another.
Trava::Trava(const fs::path& dir) {
  const fs::path p = dir / ".trava";
  // O_CLOEXEC keeps the descriptor out of programs started meanwhile, which would otherwise go on
  // holding the lock after this object is gone.
  fd_ = ::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) throw std::runtime_error("cannot lock " + p.string() + ": " + std::strerror(errno));
  // Another process's command waits its turn, for a bounded time: a
  // printer held longer than the setting ImpFiscalLockTimeout (seconds) is
  // reported busy instead of keeping the operator waiting for ever.
  const int segundos = kal::settings().intValue("ImpFiscalLockTimeout", 30);
  // The steady clock makes the limit immune to changes of the system time. A setting of zero or
  // less means one attempt without waiting.
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(segundos < 0 ? 0 : segundos);
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK && std::chrono::steady_clock::now() < limite) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    // The cause is saved before close, which may overwrite errno. The descriptor must be closed
    // here because the destructor does not run when the constructor throws.
    const bool ocupada = errno == EWOULDBLOCK;
    const std::string why = std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
    if (ocupada)
      throw std::runtime_error("Impressora fiscal ocupada: outro processo usa o ECF há mais de " +
                               std::to_string(segundos) + " segundos (" + p.string() + ")");
    throw std::runtime_error("cannot lock " + p.string() + ": " + why);
  }
}

Trava::~Trava() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

namespace {

// The files are read back line by line, so a line break inside a value would begin a false key or
// record. It becomes a blank instead.
std::string linhaUnica(std::string s) {
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

// LeEstado reads the empty text back as no date. The time of day is not kept.
std::string dataOpcional(const std::optional<kal::TDateTime>& d) { return d ? DataCompacta(*d) : ""; }

// The flush comes before the test so that a failed write is noticed here and thrown; the
// destructor of the stream would pass over it in silence.
void anexa(const fs::path& arquivo, const std::string& bytes) {
  std::ofstream out(arquivo, std::ios::binary | std::ios::app);
  out << bytes;
  out.flush();
  if (!out) throw std::runtime_error("cannot append to " + arquivo.string());
}

// Being noreturn, it lets callers use an optional value straight after the check that calls it.
[[noreturn]] void danificado(const fs::path& arquivo, int linha, const std::string& what) {
  throw std::runtime_error(arquivo.string() + ":" + std::to_string(linha) + ": " + what);
}

}  // namespace

// The lines go into a map first, so their order does not matter, a repeated key keeps its last
// value and an unknown key is ignored. A missing or empty number takes its default, but one that
// cannot be read is thrown, and so is a missing serial number.
EstadoEcf LeEstado(const fs::path& arquivo) {
  std::map<std::string, std::string> v;
  int n = 0;
  for (std::string line : kal::Split(kal::ReadFileBytes(arquivo), '\n')) {
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    // The first equals sign divides the line, so a value may itself contain one.
    const auto eq = line.find('=');
    if (eq == std::string::npos) danificado(arquivo, n, "expected key=value");
    v[line.substr(0, eq)] = line.substr(eq + 1);
  }
  auto inteiro = [&](const char* k, long long def) -> long long {
    auto it = v.find(k);
    if (it == v.end() || it->second.empty()) return def;
    auto x = kal::TryStrToInt64(it->second);
    if (!x) throw std::runtime_error(arquivo.string() + ": " + k + " is not a number");
    return *x;
  };
  auto data = [&](const char* k) -> std::optional<kal::TDateTime> {
    auto it = v.find(k);
    if (it == v.end() || it->second.empty()) return std::nullopt;
    auto d = LeDataCompacta(it->second);
    if (!d) throw std::runtime_error(arquivo.string() + ": " + k + " is not a date");
    return d;
  };
  EstadoEcf e;
  e.nrSerie = v["NRSERIE"];
  if (e.nrSerie.empty()) throw std::runtime_error(arquivo.string() + ": the serial number is missing");
  e.idTipoImpFis = static_cast<int>(inteiro("IDTIPOIMPFIS", 0));
  // The default applies when the key is absent; a key that is present but empty stays empty. The
  // test uses count because v[...] would create the key.
  e.nrEcf = v.count("NRECF") ? v["NRECF"] : "001";
  e.grandeTotal = inteiro("GT", 0);
  e.vendaBrutaDia = inteiro("VENDABRUTA", 0);
  e.coo = static_cast<int>(inteiro("COO", 0));
  e.gnf = static_cast<int>(inteiro("GNF", 0));
  e.ccf = static_cast<int>(inteiro("CCF", 0));
  e.crz = static_cast<int>(inteiro("CRZ", 0));
  e.cro = static_cast<int>(inteiro("CRO", 1));
  e.dataMovimento = data("DATAMOVIMENTO");
  e.dataUltimaReducao = data("DATAULTIMAREDUCAO");
  e.erro = v["ERRO"];
  e.papelAtolado = inteiro("PAPELATOLADO", 0) != 0;
  e.razaoSocial = v["RAZAOSOCIAL"];
  e.endereco = v["ENDERECO"];
  e.cnpj = v["CNPJ"];
  e.ie = v["IE"];
  e.im = v["IM"];
  return e;
}

// The keys written here must match the ones LeEstado looks up, since a key it does not find falls
// back to a default or an empty text in nearly silent fashion.
void GravaEstado(const fs::path& arquivo, const EstadoEcf& e) {
  std::ostringstream o;
  o << "NRSERIE=" << linhaUnica(e.nrSerie) << "\n"
    << "IDTIPOIMPFIS=" << e.idTipoImpFis << "\n"
    << "NRECF=" << linhaUnica(e.nrEcf) << "\n"
    << "GT=" << e.grandeTotal << "\n"
    << "VENDABRUTA=" << e.vendaBrutaDia << "\n"
    << "COO=" << e.coo << "\n"
    << "GNF=" << e.gnf << "\n"
    << "CCF=" << e.ccf << "\n"
    << "CRZ=" << e.crz << "\n"
    << "CRO=" << e.cro << "\n"
    << "DATAMOVIMENTO=" << dataOpcional(e.dataMovimento) << "\n"
    << "DATAULTIMAREDUCAO=" << dataOpcional(e.dataUltimaReducao) << "\n"
    << "ERRO=" << linhaUnica(e.erro) << "\n"
    << "PAPELATOLADO=" << (e.papelAtolado ? 1 : 0) << "\n"
    << "RAZAOSOCIAL=" << linhaUnica(e.razaoSocial) << "\n"
    << "ENDERECO=" << linhaUnica(e.endereco) << "\n"
    << "CNPJ=" << linhaUnica(e.cnpj) << "\n"
    << "IE=" << linhaUnica(e.ie) << "\n"
    << "IM=" << linhaUnica(e.im) << "\n";
  kal::WriteFileAtomic(arquivo, o.str());
}

// A missing file is an empty memory, the case of a printer before its first reduction Z. A damaged
// line is thrown, not skipped.
std::vector<ReducaoZ> LeMf(const fs::path& arquivo) {
  std::vector<ReducaoZ> r;
  std::error_code ec;
  if (!fs::exists(arquivo, ec)) return r;
  int n = 0;
  for (const std::string& line : kal::Split(kal::ReadFileBytes(arquivo), '\n')) {
    // Blank lines are counted too, so an error names the true line of the file.
    ++n;
    if (line.empty()) continue;
    const auto f = kal::Split(line, ';');
    if (f.size() != 7) danificado(arquivo, n, "expected 7 fields");
    auto i = [&](std::size_t k) {
      auto x = kal::TryStrToInt64(f[k]);
      if (!x) danificado(arquivo, n, "field " + std::to_string(k + 1) + " is not a number");
      return *x;
    };
    auto mov = LeDataCompacta(f[3]);
    auto emi = LeDataCompacta(f[4]);
    if (!mov || !emi) danificado(arquivo, n, "bad date");
    // The values are placed by position: the order must agree with the members of ReducaoZ and
    // with AnexaMf, which writes the grand total before the gross sales.
    r.push_back({static_cast<int>(i(0)), static_cast<int>(i(1)), static_cast<int>(i(2)), *mov, *emi, i(5), i(6)});
  }
  return r;
}

// The movement keeps the day alone, while the issue keeps its time as well.
void AnexaMf(const fs::path& arquivo, const ReducaoZ& z) {
  anexa(arquivo, std::to_string(z.crz) + ";" + std::to_string(z.coo) + ";" + std::to_string(z.cro) + ";" +
                     DataCompacta(z.dataMovimento) + ";" + DataHoraCompacta(z.emissao) + ";" +
                     std::to_string(z.grandeTotal) + ";" + std::to_string(z.vendaBruta) + "\n");
}

// Reads with one open document at a time in atual: a #DOC line opens it, lines with a bar add text
// and #FIM moves it to the result. A line out of turn is thrown with its number.
std::vector<DocumentoMfd> LeMfd(const fs::path& arquivo) {
  std::vector<DocumentoMfd> docs;
  std::error_code ec;
  if (!fs::exists(arquivo, ec)) return docs;
  std::optional<DocumentoMfd> atual;
  int n = 0;
  for (const std::string& line : kal::Split(kal::ReadFileBytes(arquivo), '\n')) {
    ++n;
    if (line.empty()) continue;
    if (line.rfind("#DOC;", 0) == 0) {
      if (atual) danificado(arquivo, n, "document not closed");
      const auto f = kal::Split(line, ';');
      // The marker itself counts as the first field, so the COO is f[1] and the ninth field, the
      // amount, is f[8].
      if (f.size() != 9) danificado(arquivo, n, "expected 9 fields");
      DocumentoMfd d;
      auto i = [&](std::size_t k) {
        auto x = kal::TryStrToInt(f[k]);
        if (!x) danificado(arquivo, n, "field " + std::to_string(k + 1) + " is not a number");
        return *x;
      };
      d.coo = i(1), d.gnf = i(2), d.ccf = i(3), d.crz = i(4);
      auto emi = LeDataCompacta(f[5]);
      auto mov = LeDataCompacta(f[6]);
      if (!emi || !mov) danificado(arquivo, n, "bad date");
      d.emissao = *emi;
      d.dataMovimento = *mov;
      d.tipo = f[7];
      auto valor = kal::TryStrToInt64(f[8]);
      if (!valor) danificado(arquivo, n, "field 9 is not a number");
      d.valor = *valor;
      atual = std::move(d);
    } else if (line == "#FIM") {
      if (!atual) danificado(arquivo, n, "#FIM without a document");
      docs.push_back(std::move(*atual));
      atual.reset();
    } else if (line[0] == '|') {
      if (!atual) danificado(arquivo, n, "text outside a document");
      // The bar is taken off again, so a stored line may be empty or begin with # without being
      // mistaken for a marker.
      atual->linhas.push_back(line.substr(1));
    } else {
      danificado(arquivo, n, "unexpected line");
    }
  }
  // A document cut short by a crash is not part of the memory.
  return docs;
}

// Header, text and #FIM are joined first and appended in one call; LeMfd accepts a document once
// it meets that last line.
void AnexaMfd(const fs::path& arquivo, const DocumentoMfd& d) {
  std::string s = "#DOC;" + std::to_string(d.coo) + ";" + std::to_string(d.gnf) + ";" + std::to_string(d.ccf) + ";" +
                  std::to_string(d.crz) + ";" + DataHoraCompacta(d.emissao) + ";" + DataCompacta(d.dataMovimento) +
                  ";" + d.tipo + ";" + std::to_string(d.valor) + "\n";
  for (const auto& l : d.linhas) s += "|" + linhaUnica(l) + "\n";
  s += "#FIM\n";
  anexa(arquivo, s);
}

// The paper has no markers or counters of its own, so the form feed is what separates documents
// here.
void AnexaBobina(const fs::path& arquivo, const std::vector<std::string>& linhas) {
  std::string s;
  for (const auto& l : linhas) s += l + "\n";
  s += "\f\n";  // the cut between two documents
  anexa(arquivo, s);
}

}  // namespace dor00001::sim
