// The dataset text writer: a legal file of one line per record of a client
// dataset, of two kinds. "SINTEGRA" writes the stored lines of the Sintegra
// or SPED file (the field DSREGARQMAG) unchanged; "INDICETEC" writes the
// technical production index, 80 characters a line. The file is written
// whole into the Menu Fiscal directory; signing it and telling the operator
// are the form's.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/dataset.h"
#include "kal/datetime.h"
#include "kal/files.h"

namespace cli::products {

// The kind as the writer knows it (compared in upper case): "SINTEGRA",
// "INDICETEC", or empty for any other text.
std::string TipoArquivoTexto(std::string_view tipo);

// The index line of the dataset's current record: CDPRODUTO (14),
// NMPRODUTO (50), PRINCIPAL (1), QUANTIDADE with "#0.000" and the station's
// decimal separator zero-filled to 9, UNIDADE (6).
std::string LinhaIndiceTecnico(const ds::Dataset& indice);

// Every line of the kind, from the first record to the last (the cursor is
// left at the end).
std::vector<std::string> LinhasArquivoTexto(std::string_view tipo, ds::Dataset& dados);

// NRLAUDO of DADOSTAVOLO.CDS under the station directory, deciphered;
// "NRLAUDO_NAOENCONTRADO" when that file does not exist.
std::string NrLaudoArquivoTexto(const std::filesystem::path& stationDir);

// "INDTECNICO" or the report number, then "ddmmyyyyhhnnss" of `agora`, then
// ".TXT". A separator of directories in the number becomes "_".
std::string NomeArquivoTexto(std::string_view tipo, std::string_view nrLaudo, kal::TDateTime agora);

struct ArquivoTexto {
  std::filesystem::path arquivo;  // the full path
  std::size_t linhas = 0;
};

// Writes the file of the kind into `diretorio` in one piece (an existing
// file of the name is replaced; a failed write leaves nothing behind and
// raises std::runtime_error naming the path). Nothing for an unknown kind.
// With a signature step the file is signed before it takes its name: a
// failed signature leaves an earlier file of the name as it was.
std::optional<ArquivoTexto> GravaArquivoTexto(std::string_view tipo, ds::Dataset& dados,
                                              const std::filesystem::path& diretorio,
                                              const std::filesystem::path& stationDir, kal::TDateTime agora,
                                              const kal::SignStep& assina = {});

}  // namespace cli::products
