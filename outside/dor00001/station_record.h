// The station's record of its fiscal printer: the serial number and the grand
// total the point of sale last read from the printer (after each reduction Z),
// kept enciphered in the registry directory as
// DSDIRCAD + "Dados/Cadastros/TOTGERECF.TXT". VerificaSerialImp compares the
// printer with this record, so a printer swapped or a memory changed behind
// the program's back is noticed before any reading is issued.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace dor00001 {

struct RegistroEcf {
  std::string nrSerieEcf;
  std::int64_t grandeTotal = 0;  // centavos
};

// The registry directory named by DSDIRCAD ('\' taken as the separator);
// the station directory when DSDIRCAD is empty; a relative one is taken from
// the station directory.
std::filesystem::path DiretorioCadastro(std::string_view dsDirCad);
std::filesystem::path CaminhoRegistroEcf(std::string_view dsDirCad);

// Nothing when the file does not exist. Throws std::runtime_error naming the
// file when it exists but cannot be read as a record.
std::optional<RegistroEcf> LeRegistroEcf(std::string_view dsDirCad);
// Writes the record in one piece, creating Dados/Cadastros when needed.
void GravaRegistroEcf(std::string_view dsDirCad, const RegistroEcf& registro);

}  // namespace dor00001
