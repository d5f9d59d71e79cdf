// Pieces of the simulated printer shared by its sources: the memory files
// and the paper layout.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dor00001/simulated_printer.h"

namespace dor00001::sim {

// A parameter array that does not have the shape the operation takes: a fault
// of the caller, not a refusal of the printer, so it is thrown.
struct ParametrosInvalidos : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// yyyymmdd and yyyymmddhhnnss, the forms the memory files keep dates in.
std::string DataCompacta(kal::TDateTime d);
std::string DataHoraCompacta(kal::TDateTime d);
std::optional<kal::TDateTime> LeDataCompacta(std::string_view s);

// An exclusive lock on the printer's directory for the life of the object.
class Trava {
 public:
  explicit Trava(const std::filesystem::path& dir);
  ~Trava();
  Trava(const Trava&) = delete;
  Trava& operator=(const Trava&) = delete;

 private:
  int fd_ = -1;
};

EstadoEcf LeEstado(const std::filesystem::path& arquivo);
void GravaEstado(const std::filesystem::path& arquivo, const EstadoEcf& e);
std::vector<ReducaoZ> LeMf(const std::filesystem::path& arquivo);
void AnexaMf(const std::filesystem::path& arquivo, const ReducaoZ& r);
std::vector<DocumentoMfd> LeMfd(const std::filesystem::path& arquivo);
void AnexaMfd(const std::filesystem::path& arquivo, const DocumentoMfd& d);
// Appends the document's lines to the paper, then the cut (a form feed line).
void AnexaBobina(const std::filesystem::path& arquivo, const std::vector<std::string>& linhas);

// Paper layout.
std::string Valor(std::int64_t centavos);  // 1.234,56
std::string Zeros(long long n, int largura);
// Label left, value right, in `colunas` characters; a pair that does not fit
// takes two lines.
std::vector<std::string> Rotulo(std::string_view rotulo, std::string_view valor, int colunas);
// Lines of a text handed over by the module: split at LF (a CR next to it is
// part of the terminator), each cut into lines of `colunas` characters.
std::vector<std::string> Quebra(std::string_view texto, int colunas);
// The whole document as printed: establishment header, date-time and
// counters, title, body, printer footer.
std::vector<std::string> Documento(const EstadoEcf& e, const DocumentoMfd& d, std::string_view titulo,
                                   const std::vector<std::string>& corpo);

// Memory files written for the module.
void EscreveArquivoMfd(const std::filesystem::path& destino, const EstadoEcf& e, const std::vector<DocumentoMfd>& docs,
                       std::string_view intervalo);
// One file per movement day of the documents, BEJ15444.001, .002 ...; the
// names written, in order.
std::vector<std::string> EscreveAtoCotepe(const std::filesystem::path& dir, const EstadoEcf& e,
                                          const std::vector<DocumentoMfd>& docs, const std::vector<ReducaoZ>& reducoes);
void EscreveArquivoMf(const std::filesystem::path& destino, const EstadoEcf& e, const std::vector<ReducaoZ>& reducoes);

}  // namespace dor00001::sim
