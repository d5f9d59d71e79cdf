/*
 * Maps the registry directory setting to one small text file and keeps a printer serial and grand
 * total there as NAME=ciphertext lines. Reader and writer share the path lookup and
 * kal::CriptoKey(), so a record must be read under the key it was written with. Reading yields a
 * record only when both values are present and the total is a non-negative integer.
 */
#include "dor00001/station_record.h"

#include <stdexcept>

#include "kal/cripto.h"
#include "kal/files.h"
#include "kal/rtl.h"
#include "kal/settings.h"
#include "kal/text.h"

namespace dor00001 {

namespace fs = std::filesystem;

fs::path DiretorioCadastro(std::string_view dsDirCad) {
  std::string d(kal::Trim(dsDirCad));
  for (char& c : d)
    if (c == '\\') c = '/';
  if (d.empty()) return kal::StationDir();
  // A relative registry directory is the station's own ("./"), so a copied
  // station keeps its records apart from the original's.
  const fs::path p(d);
  // With the station in /loja/pdv, "..\cad" becomes /loja/cad.
  return p.is_relative() ? (kal::StationDir() / p).lexically_normal() : p;
}

fs::path CaminhoRegistroEcf(std::string_view dsDirCad) {
  const fs::path base = DiretorioCadastro(dsDirCad);
  const fs::path dados = kal::ResolveNoCase(base, "Dados");
  const fs::path cadastros = kal::ResolveNoCase(dados, "Cadastros");
  return kal::ResolveNoCase(cadastros, "TOTGERECF.TXT");
}

std::optional<RegistroEcf> LeRegistroEcf(std::string_view dsDirCad) {
  const fs::path path = CaminhoRegistroEcf(dsDirCad);
  std::error_code ec;
  if (!fs::exists(path, ec)) return std::nullopt;
  const std::string bytes = kal::ReadFileBytes(path);
  std::optional<std::string> serie, total;
  for (std::string line : kal::Split(bytes, '\n')) {
    line = kal::Trim(line);
    if (line.empty()) continue;
    // The first '=' ends the name, so the ciphertext may itself contain one.
    const auto eq = line.find('=');
    if (eq == std::string::npos) throw std::runtime_error(path.string() + ": unreadable line");
    const std::string key = line.substr(0, eq);
    const std::string plain = kal::UncriptoText(line.substr(eq + 1), kal::CriptoKey(), path.string(), key);
    // A repeated key replaces the earlier value; other names are deciphered and then ignored.
    if (key == "NRSERIEECF") serie = plain;
    else if (key == "VRTOTGER") total = plain;
  }
  if (!serie || !total) throw std::runtime_error(path.string() + ": serial number or grand total missing");
  auto gt = kal::TryStrToInt64(*total);
  if (!gt || *gt < 0) throw std::runtime_error(path.string() + ": the grand total is not readable (wrong CriptoKey?)");
  return RegistroEcf{*serie, *gt};
}

void GravaRegistroEcf(std::string_view dsDirCad, const RegistroEcf& r) {
  const fs::path path = CaminhoRegistroEcf(dsDirCad);
  fs::create_directories(path.parent_path());
  const int key = kal::CriptoKey();
  // The total is enciphered as decimal centavos, 12,34 as "1234". It must not be negative, since
  // LeRegistroEcf refuses such a record.
  kal::WriteFileAtomic(path, "NRSERIEECF=" + kal::Cripto(r.nrSerieEcf, key) + "\n" +
                                 "VRTOTGER=" + kal::Cripto(std::to_string(r.grandeTotal), key) + "\n");
}

}  // namespace dor00001
