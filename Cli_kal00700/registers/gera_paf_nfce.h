// The "Registros do PAF-NFC-e" file of a date interval: U1, A2, P2, E2, S2,
// S3, J1 and J2 of the branch, written in one piece under Dados/MenuFiscal
// as "RegistroPAFNFCE" + today + ".txt" and signed through the station's
// signing library (route B).
//
// No alteration check is made: every value is written as stored. The
// generation fetches each packet through the query services into the
// datasets it is given; the waiting window and the final message are the
// form's.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Cli_kal00700/station/station.h"
#include "dataset/dataset.h"
#include "kal/datetime.h"

namespace cli::registers {

// "RegistroPAFNFCE" + the day as "ddmmyyyy" + ".txt".
std::string NomeArquivoPafNfce(kal::TDateTime hoje);

// The registers in the order of the file, as the progress names them.
const std::vector<std::string>& EtapasPafNfce();

// The datasets that receive the packets of the generation.
struct DadosPafNfce {
  ds::Dataset cdsArqEmpresa{"cdsArqEmpresa"}, cdsA2{"cdsA2"}, cdsA2aux{"cdsA2aux"}, cdsCoo{"cdsCoo"},
      cdsNFCeJ1{"cdsNFCeJ1"}, cdsNFCeJ2{"cdsNFCeJ2"};
};

// The arguments of Gera_PAF_NFCE. The mode matters only for E2 ("A": the
// stock rows are fetched here); the interactive flag is not read.
struct PedidoPafNfce {
  std::string dataIni, dataFin;  // "dd/mm/yyyy"
  std::string modo;
  std::string interativo;
};

// The signature of the finished file: true when its EAD record was
// appended, false when no signing library is there to append it. A library
// that fails throws.
using AssinaArquivo = std::function<bool(const std::filesystem::path&)>;

// Route B: InstanciageraEad(file, "1", text); the library leaves the text
// untouched when it is missing or incomplete.
bool AssinaRotaB(const std::filesystem::path& arquivo);

struct AmbientePafNfce {
  const station::StationValues* station = nullptr;
  std::filesystem::path diretorio;  // where the file is written (Dados/MenuFiscal)
  DadosPafNfce* dados = nullptr;
  ds::Dataset* cdsProdutosKal = nullptr;     // P2: filled by carregaProdutos
  ds::Dataset* cdsProdutoEstoque = nullptr;  // E2: filled by the caller (from the form) or here (mode "A")
  ds::Dataset* cdsProdutoAux = nullptr;      // the partial stock's picks
  std::function<void()> carregaProdutos;     // CarregaProdutos into cdsProdutosKal
  AssinaArquivo assina = AssinaRotaB;
  std::function<void(int, int, std::string_view)> progresso;
  std::function<kal::TDateTime()> agora = kal::Now;
};

struct ResultadoPafNfce {
  std::filesystem::path arquivo;  // the full path
  bool gravado = false;           // the file was written
  bool assinado = false;          // and its EAD record appended
  std::string erroAssinatura;     // why the signing library did not sign, when it failed
  std::size_t linhas = 0;         // register lines (without the EAD record)
};

// Gera_PAF_NFCE's generation. A service error (shown by MensagemMetodo, or
// thrown with the service's error text), a date that is not a date, a value
// that does not fit its field or a failed save ends it by an exception and
// nothing is written. The written file is then signed; a file left
// unsigned (no library, or the library's error in erroAssinatura) stays
// in place for the operator to see.
ResultadoPafNfce GeraPafNfce(const PedidoPafNfce& pedido, AmbientePafNfce& ambiente);

}  // namespace cli::registers
