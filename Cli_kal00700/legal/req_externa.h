// The external requisitions file ("Requisições Externas Registradas"): for
// one branch and a date interval, the delivery orders that arrived from an
// outside channel with an external requisition number, with their value and
// whether they are still open orders ("R") or became sales ("A"). W1 (the
// establishment), W2 (the developer), W3 (the program), one W4 per
// requisition, W5 with the count; written in one piece under
// Dados/MenuFiscal and signed by the station's signing library.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Cli_kal00700/registers/valores_paf.h"
#include "Cli_kal00700/station/station.h"
#include "dataset/dataset.h"
#include "kal/datetime.h"
#include "kal/messages.h"

namespace cli::legal {

// The developer and program values of DADOSTAVOLO.CDS, deciphered; empty
// without the file.
struct DesenvolvedoraW {
  std::string cnpj;    // NRCNPJZELMORA
  std::string ie;      // INSCESTADUAL
  std::string im;      // INSCMUNICIPAL
  std::string razao;   // DSRAZAOSOCIZEL
  std::string nome;    // DSNOMECOMERCIAL
  std::string versao;  // DSVERSAOTAVOLO
};
DesenvolvedoraW LeDesenvolvedora(const std::filesystem::path& stationDir);

// W1, W2, W3, a W4 for every row of cdsReqExterna (RE, STATUS, VRVENDA) in
// its order, W5 with their count. A value that does not fit its field (the
// requisition number, a value of more than twelve integer digits or a
// negative one, the count) throws registers::ValorForaDoCampo naming the
// register and the column.
std::vector<std::string> LinhasReqExterna(ds::Dataset& cdsReqExterna, const registers::Estabelecimento& e,
                                          const DesenvolvedoraW& d);

// "RequisicaoExterna_" + "yyyymmdd" of today + ".TXT".
std::string NomeArquivoReqExterna(kal::TDateTime hoje);

using BuscaReqExterna = std::function<kal::ServerResult<ds::Dataset>(const std::string& cdFilial,
                                                                     kal::TDateTime dataIni, kal::TDateTime dataFim)>;

struct AmbienteReqExterna {
  const station::StationValues* station = nullptr;
  std::filesystem::path stationDir;  // Dados/Cadastros/DADOSTAVOLO.CDS
  std::filesystem::path diretorio;   // Dados/MenuFiscal
  BuscaReqExterna busca;             // empty: the store's getReqExterna
  // The signature of the finished file; empty: InstanciageraEad (route B).
  std::function<void(const std::filesystem::path&)> assina;
  ds::Dataset* cdsReqExterna = nullptr;  // receives the packet; empty: one of the call's own
  std::function<kal::TDateTime()> agora = kal::Now;
};

// The reason given when the interval holds no requisition.
inline constexpr const char* kSemRequisicoes = "there is no external requisition in the interval";

// The file, written whole and signed; its full path. An interval without
// requisitions writes nothing and throws std::runtime_error(kSemRequisicoes
// ...); any other failure throws too (kal::Abort after MensagemMetodo has
// shown a service error).
std::filesystem::path GeraReqExterna(const std::string& cdFilial, kal::TDateTime dataIni, kal::TDateTime dataFin,
                                     AmbienteReqExterna& ambiente);

// The form's geraArqReqExterna: true with the full path in fileName; false
// with the reason in motivo (empty when it was already shown).
bool geraArqReqExterna(const std::string& cdFilial, kal::TDateTime dataIni, kal::TDateTime dataFin,
                       std::string& fileName, AmbienteReqExterna& ambiente, std::string& motivo);

}  // namespace cli::legal
