/*
 * Calls a fiscal printer through C functions looked up at run time in a shared library, turning
 * C++ arguments into C texts, variants and packets, and the driver's answers back into C++ values.
 * The constructor vets the path, opens the library, fills the Api table and compares interface
 * versions, so a constructed object has its required pointers set. A command then converts its
 * arguments into temporaries or locals that live until the driver returns, and passes the int
 * answer through resultado, which sets erro_. That text is shared by the commands, so UltimoErro
 * must be read before the next one overwrites it.
 */
#include "dor00001/plugin_printer.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <stdexcept>
#include <vector>

#include "dataset/dataset.h"
#include "dataset/packet.h"
#include "dor00001/ead_route.h"
#include "dor00001/mf_printer_abi.h"

namespace dor00001 {

namespace fs = std::filesystem;

// The pointers into the loaded library, usable while handle_ is open. Their types come from the
// declarations in mf_printer_abi.h by decltype, which does not evaluate its operand, so the
// program needs no definition of these functions at link time. A changed declaration there makes
// the calls below fail to compile instead of passing wrong arguments.
struct PluginFiscalPrinter::Api {
  decltype(&mf_printer_abi_version) abi_version = nullptr;
  decltype(&mf_printer_Estado_Imp) Estado_Imp = nullptr;
  decltype(&mf_printer_Leitura_X_Imp) Leitura_X_Imp = nullptr;
  decltype(&mf_printer_Nr_Cupom) Nr_Cupom = nullptr;
  decltype(&mf_printer_DataMoviFiscal) DataMoviFiscal = nullptr;
  decltype(&mf_printer_EmiteLeituraMemoriaFiscal) EmiteLeituraMemoriaFiscal = nullptr;
  decltype(&mf_printer_geraEspelhoMfd) geraEspelhoMfd = nullptr;
  decltype(&mf_printer_Gera_ArquivoMFD) Gera_ArquivoMFD = nullptr;
  decltype(&mf_printer_GERA_MF) GERA_MF = nullptr;
  decltype(&mf_printer_VerificaSerialImp) VerificaSerialImp = nullptr;
  decltype(&mf_printer_Codigo_Nacional_ECF) Codigo_Nacional_ECF = nullptr;
  decltype(&mf_printer_imprimeMesasAbertas) imprimeMesasAbertas = nullptr;
  decltype(&mf_printer_imprimeProdutosTransf) imprimeProdutosTransf = nullptr;
  decltype(&mf_printer_ImprimeDadosPaf) ImprimeDadosPaf = nullptr;
  decltype(&mf_printer_Conferencia_Formatada) Conferencia_Formatada = nullptr;
  decltype(&mf_printer_geraEad) geraEad = nullptr;                        // optional
  decltype(&mf_printer_last_error) last_error = nullptr;                  // optional
  decltype(&mf_printer_RelatorioGerencial) RelatorioGerencial = nullptr;  // optional
};

namespace {

// Capacity in bytes of each text handed to the driver, the terminator included: a terminated
// answer holds at most 4095 characters.
constexpr std::size_t kTamanhoTexto = 4096;

// An out text for the driver, read back after the call.
struct Saida {
  std::vector<char> buf = std::vector<char>(kTamanhoTexto, '\0');
  // The result borrows buf, so it is valid while this Saida exists and its buffer is neither
  // resized nor replaced.
  mf_text text() { return mf_text{buf.data(), buf.size()}; }
  // Takes the bytes before the first NUL. The search is bounded by the buffer size, so an answer
  // that fills all 4096 bytes without a terminator is returned whole instead of being read past
  // its end.
  std::string str() const {
    std::size_t n = 0;
    while (n < buf.size() && buf[n] != '\0') ++n;
    return std::string(buf.data(), n);
  }
};

// The parameter array in C form; the texts live as long as this object.
struct Parametros {
  std::vector<std::string> textos;
  std::vector<mf_variant> valores;
  explicit Parametros(const VariantArray& a) {
    textos.reserve(a.size());
    // Both vectors get one entry per parameter, with an empty string standing in for a value that
    // is not text, so the same index serves both. The first kind that matches wins, and a value of
    // no listed kind stays MF_EMPTY.
    for (const Variant& v : a) {
      textos.push_back(v.IsString() ? v.GetString() : std::string());
      mf_variant m{MF_EMPTY, "", 0, 0.0};
      if (v.IsString()) m.kind = MF_TEXT;
      else if (v.IsBool()) m.kind = MF_BOOL, m.integer = v.GetBool() ? 1 : 0;
      else if (v.IsInt()) m.kind = MF_INT, m.integer = v.GetInt();
      else if (v.IsDouble()) m.kind = MF_FLOAT, m.real = v.GetDouble();
      else if (v.IsDateTime()) m.kind = MF_DATE, m.real = v.GetDateTime().value;
      valores.push_back(m);
    }
    // Text pointers are taken once textos has its final content. A pointer into a string that is
    // later moved could dangle, since short strings keep their characters inside the object
    // itself.
    for (std::size_t k = 0; k < valores.size(); ++k)
      if (valores[k].kind == MF_TEXT) valores[k].text = textos[k].c_str();
  }
};

// Ten out texts for the driver to fill. The entries of textos point into the buffers of saidas, so
// a copy of this object would still point at the buffers of the first one; use it in place.
struct Estado {
  std::vector<Saida> saidas = std::vector<Saida>(10);
  std::vector<mf_text> textos;
  Estado() {
    for (auto& s : saidas) textos.push_back(s.text());
  }
  // Merges the answers into the caller's array: it grows to ten entries if shorter, is not cut if
  // longer, and a slot the driver left empty keeps what it had. If the driver writes slots 0 and
  // 3, the other eight stay as they were.
  void copiaPara(VariantArray& estado) const {
    if (estado.size() < 10) estado.resize(10);
    for (std::size_t i = 0; i < 10; ++i)
      if (const std::string s = saidas[i].str(); !s.empty()) estado[i] = s;
  }
};

// A null or inactive dataset becomes an empty string, which reaches the driver as a packet of size
// 0.
std::string pacote(const ds::Dataset* d) {
  if (!d || !d->Active()) return {};
  return ds::WriteBinaryPacket(*d);
}
// The packet borrows the bytes without copying, so callers keep the string in a named local until
// the driver call has returned.
mf_packet comoPacote(const std::string& bytes) {
  return mf_packet{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
}

// Runs before dlopen because loading a library already executes its initialisers, so a refusal
// after loading would come too late. The checks go from the path itself to the file and then to
// its directory.
void confereSeguranca(const fs::path& lib) {
  const std::string nome = lib.string();
  if (!lib.is_absolute())
    throw std::runtime_error("fiscal printer driver " + nome +
                             ": the setting ImpFiscalDriver must give an absolute path");
  struct stat st {};
  // stat follows symbolic links, so the type and mode tested are those of the target file.
  if (::stat(lib.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    throw std::runtime_error("fiscal printer driver " + nome + ": no such file");
  // Write permission for the group or for others is enough to refuse: mode 0755 passes, 0775 does
  // not.
  if (st.st_mode & (S_IWGRP | S_IWOTH))
    throw std::runtime_error("fiscal printer driver " + nome + ": the file can be changed by other users");
  struct stat sd {};
  // A directory open to others is accepted when it has the sticky bit, which stops users from
  // renaming or deleting files they do not own: 0777 is refused, 1777 passes.
  if (::stat(lib.parent_path().c_str(), &sd) == 0 && (sd.st_mode & S_IWOTH) && !(sd.st_mode & S_ISVTX))
    throw std::runtime_error("fiscal printer driver " + nome + ": its directory can be changed by other users");
}

}  // namespace

// An exception here means the destructor does not run, so each failure after dlopen has to close
// the handle itself, which fecha does.
PluginFiscalPrinter::PluginFiscalPrinter(const fs::path& biblioteca)
    : biblioteca_(biblioteca), api_(std::make_unique<Api>()) {
  confereSeguranca(biblioteca_);
  // RTLD_NOW resolves the library's undefined functions at once, so an incomplete driver fails
  // here and not in the middle of a sale. RTLD_LOCAL keeps its symbols from being used to resolve
  // those of libraries loaded later.
  handle_ = ::dlopen(biblioteca_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    // dlerror clears its message when read, so the pointer is kept and tested instead of calling
    // it twice.
    const char* why = ::dlerror();
    throw std::runtime_error("fiscal printer driver " + biblioteca_.string() +
                             " cannot be loaded: " + (why ? why : "unknown reason"));
  }
  std::string faltando;
  // Looks up one symbol and stores it under the type of the target pointer. Missing required names
  // are gathered in faltando instead of throwing at the first, so one message lists them together,
  // such as "missing a, b". A missing optional function leaves a null pointer, which its caller
  // must test.
  auto liga = [&](auto& ptr, const char* nome, bool obrigatorio) {
    ::dlerror();
    void* sym = ::dlsym(handle_, nome);
    if (!sym && obrigatorio) faltando += (faltando.empty() ? "" : ", ") + std::string(nome);
    ptr = reinterpret_cast<std::remove_reference_t<decltype(ptr)>>(sym);
  };
  liga(api_->abi_version, "mf_printer_abi_version", true);
  liga(api_->Estado_Imp, "mf_printer_Estado_Imp", true);
  liga(api_->Leitura_X_Imp, "mf_printer_Leitura_X_Imp", true);
  liga(api_->Nr_Cupom, "mf_printer_Nr_Cupom", true);
  liga(api_->DataMoviFiscal, "mf_printer_DataMoviFiscal", true);
  liga(api_->EmiteLeituraMemoriaFiscal, "mf_printer_EmiteLeituraMemoriaFiscal", true);
  liga(api_->geraEspelhoMfd, "mf_printer_geraEspelhoMfd", true);
  liga(api_->Gera_ArquivoMFD, "mf_printer_Gera_ArquivoMFD", true);
  liga(api_->GERA_MF, "mf_printer_GERA_MF", true);
  liga(api_->VerificaSerialImp, "mf_printer_VerificaSerialImp", true);
  liga(api_->Codigo_Nacional_ECF, "mf_printer_Codigo_Nacional_ECF", true);
  liga(api_->imprimeMesasAbertas, "mf_printer_imprimeMesasAbertas", true);
  liga(api_->imprimeProdutosTransf, "mf_printer_imprimeProdutosTransf", true);
  liga(api_->ImprimeDadosPaf, "mf_printer_ImprimeDadosPaf", true);
  liga(api_->Conferencia_Formatada, "mf_printer_Conferencia_Formatada", true);
  liga(api_->geraEad, "mf_printer_geraEad", false);
  liga(api_->last_error, "mf_printer_last_error", false);
  liga(api_->RelatorioGerencial, "mf_printer_RelatorioGerencial", false);
  // Closes the library and then throws, so code after a call to it is not reached.
  auto fecha = [&](const std::string& why) {
    ::dlclose(handle_);
    handle_ = nullptr;
    throw std::runtime_error("fiscal printer driver " + biblioteca_.string() + ": " + why);
  };
  // Must come before the version test, which calls through abi_version and would use a null
  // pointer if that function were missing.
  if (!faltando.empty()) fecha("missing " + faltando);
  if (const int v = api_->abi_version(); v != MF_PRINTER_ABI_VERSION)
    fecha("interface version " + std::to_string(v) + ", this station needs " + std::to_string(MF_PRINTER_ABI_VERSION));
}

PluginFiscalPrinter::~PluginFiscalPrinter() {
  if (handle_) ::dlclose(handle_);
}

// Turns the driver's int into a bool, where nonzero means done, and keeps erro_ in step: cleared
// on success, filled on refusal. Commands pass their answer through here straight away, so
// last_error is asked before another command reaches the driver.
bool PluginFiscalPrinter::resultado(int r) {
  if (r != 0) {
    erro_.clear();
    return true;
  }
  erro_ = "the fiscal printer driver refused the command";
  if (api_->last_error) {
    Saida s;
    // The driver's own text replaces the general one only if last_error answers nonzero and the
    // text is not empty.
    if (api_->last_error(s.text()) != 0 && !s.str().empty()) erro_ = s.str();
  }
  return false;
}

bool PluginFiscalPrinter::Estado_Imp(std::string_view idEsquema, int p2, int p3) {
  // A string_view need not end in NUL, hence the std::string copy. The temporary lives to the end
  // of the full expression, after the driver has returned; the other commands rely on the same
  // rule.
  return resultado(api_->Estado_Imp(std::string(idEsquema).c_str(), p2, p3));
}

bool PluginFiscalPrinter::Leitura_X_Imp(std::string_view serie, std::string_view porta, std::string_view esquema,
                                        int p4) {
  return resultado(
      api_->Leitura_X_Imp(std::string(serie).c_str(), std::string(porta).c_str(), std::string(esquema).c_str(), p4));
}

std::string PluginFiscalPrinter::Nr_Cupom(std::string_view porta, std::string_view esquema) {
  Saida s;
  // A refusal gives an empty string. Since the driver may also succeed with an empty text,
  // UltimoErro tells the two apart.
  if (!resultado(api_->Nr_Cupom(std::string(porta).c_str(), std::string(esquema).c_str(), s.text()))) return {};
  return s.str();
}

kal::TDateTime PluginFiscalPrinter::DataMoviFiscal(std::string_view esquema) {
  double d = 0;
  // A refusal gives a default TDateTime, whatever the driver may have written to d.
  if (!resultado(api_->DataMoviFiscal(std::string(esquema).c_str(), &d))) return kal::TDateTime();
  return kal::TDateTime(d);
}

bool PluginFiscalPrinter::EmiteLeituraMemoriaFiscal(std::string_view esquema, std::string_view inicio,
                                                    std::string_view fim, std::string_view serie, std::string_view tipo,
                                                    std::string_view kind) {
  return resultado(api_->EmiteLeituraMemoriaFiscal(std::string(esquema).c_str(), std::string(inicio).c_str(),
                                                   std::string(fim).c_str(), std::string(serie).c_str(),
                                                   std::string(tipo).c_str(), std::string(kind).c_str()));
}

bool PluginFiscalPrinter::geraEspelhoMfd(const VariantArray& params, VariantArray& estado) {
  Parametros p(params);
  Estado e;
  // The 10 must equal the number of texts in Estado, as the driver has no other way to know how
  // many it may fill.
  const bool ok = resultado(api_->geraEspelhoMfd(p.valores.data(), p.valores.size(), e.textos.data(), 10));
  // Copied whatever the result, so texts the driver left before refusing still reach the caller.
  e.copiaPara(estado);
  return ok;
}

bool PluginFiscalPrinter::Gera_ArquivoMFD(const VariantArray& params, VariantArray& estado) {
  Parametros p(params);
  Estado e;
  const bool ok = resultado(api_->Gera_ArquivoMFD(p.valores.data(), p.valores.size(), e.textos.data(), 10));
  // As in geraEspelhoMfd, the out texts are handed over even when the command was refused.
  e.copiaPara(estado);
  return ok;
}

bool PluginFiscalPrinter::GERA_MF(std::string_view esquema, const fs::path& caminho) {
  return resultado(api_->GERA_MF(std::string(esquema).c_str(), caminho.c_str()));
}

std::string PluginFiscalPrinter::geraEad(const fs::path& arquivo, std::string_view modo, std::string& saida) {
  // Without the optional driver function the record is made by AssinaEad, and erro_ is not
  // touched. On either path the record is both returned and stored in saida.
  if (!api_->geraEad) {
    saida = AssinaEad(arquivo, modo);
    return saida;
  }
  Saida s;
  // A refusal throws instead of returning an empty record, and saida keeps its earlier value.
  if (!resultado(api_->geraEad(arquivo.c_str(), std::string(modo).c_str(), s.text())))
    throw std::runtime_error("EAD of " + arquivo.string() + ": " + erro_);
  saida = s.str();
  return saida;
}

bool PluginFiscalPrinter::VerificaSerialImp(const ParamsVerificaSerial& p) {
  return resultado(
      api_->VerificaSerialImp(p.verifica ? 1 : 0, p.dsDirCad.c_str(), p.idEsquema.c_str(), p.nrSerieEcf.c_str()));
}

std::string PluginFiscalPrinter::Codigo_Nacional_ECF(int tipo, std::string_view padrao, std::string& saida) {
  Saida s;
  saida =
      resultado(api_->Codigo_Nacional_ECF(tipo, std::string(padrao).c_str(), s.text())) ? s.str() : std::string(padrao);
  return saida;
}

// The first dataset is not passed on: the C function receives the texts and the packet of mesas.
bool PluginFiscalPrinter::imprimeMesasAbertas(ds::Dataset&, std::string_view filial, std::string_view caixa,
                                              std::string_view esquema, std::string_view serie, std::string_view st,
                                              const ds::Dataset& mesas) {
  const std::string bytes = pacote(&mesas);
  return resultado(api_->imprimeMesasAbertas(std::string(filial).c_str(), std::string(caixa).c_str(),
                                             std::string(esquema).c_str(), std::string(serie).c_str(),
                                             std::string(st).c_str(), comoPacote(bytes)));
}

bool PluginFiscalPrinter::imprimeProdutosTransf(std::string_view filial, std::string_view caixa,
                                                std::string_view esquema, std::string_view serie, std::string_view st,
                                                const ds::Dataset& produtos) {
  const std::string bytes = pacote(&produtos);
  return resultado(api_->imprimeProdutosTransf(std::string(filial).c_str(), std::string(caixa).c_str(),
                                               std::string(esquema).c_str(), std::string(serie).c_str(),
                                               std::string(st).c_str(), comoPacote(bytes)));
}

bool PluginFiscalPrinter::ImprimeDadosPaf_Dor00000(const DadosPaf& d, std::string& resultadoTexto) {
  // Two named strings, since both packets must stay valid during the call.
  const std::string ident = pacote(d.identPaf), series = pacote(d.seriesEcf);
  Saida s;
  const bool ok = resultado(api_->ImprimeDadosPaf(d.cdFilial.c_str(), d.cdCaixa.c_str(), d.idEsquema.c_str(),
                                                  comoPacote(ident), comoPacote(series), d.nrSerieEcf.c_str(),
                                                  d.idTipoImpFis, d.stIdentPaf.c_str(), s.text()));
  // Set on refusal too, and then empty if the driver wrote nothing. The parameter is not called
  // resultado as in the header because that name would hide the member function used above.
  resultadoTexto = s.str();
  return ok;
}

bool PluginFiscalPrinter::Conferencia_Formatada(std::string_view esquema, std::string_view filial,
                                                std::string_view caixa, std::string_view serie, std::string_view st,
                                                int p6, std::string& resultadoTexto, std::string_view texto) {
  Saida s;
  // The out text goes before the input text in the C function, the same order as the last two
  // parameters here.
  const bool ok = resultado(api_->Conferencia_Formatada(
      std::string(esquema).c_str(), std::string(filial).c_str(), std::string(caixa).c_str(), std::string(serie).c_str(),
      std::string(st).c_str(), p6, s.text(), std::string(texto).c_str()));
  resultadoTexto = s.str();
  return ok;
}

bool PluginFiscalPrinter::RelatorioGerencial(std::string_view esquema, std::string_view serie, std::string_view st,
                                             std::string_view titulo, std::string_view texto) {
  // Throws instead of answering false, so that a driver lacking this operation is not mistaken for
  // one that refused the command.
  if (!api_->RelatorioGerencial)
    throw std::runtime_error("o driver da impressora fiscal " + biblioteca_.string() +
                             " não imprime relatórios gerenciais livres (mf_printer_RelatorioGerencial)");
  return resultado(api_->RelatorioGerencial(std::string(esquema).c_str(), std::string(serie).c_str(),
                                            std::string(st).c_str(), std::string(titulo).c_str(),
                                            std::string(texto).c_str()));
}

}  // namespace dor00001
