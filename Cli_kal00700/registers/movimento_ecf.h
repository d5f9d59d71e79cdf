// The "Movimento por ECF" file: the movement of one fiscal printer over a
// date interval, R01 to R07 in layout 0201 from the seven packets of one
// getDadosMovtoECF call, written in one piece under Dados/MenuFiscal and
// signed by the fiscal printer layer.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Cli_kal00700/registers/gera_paf_ecf.h"
#include "Cli_kal00700/registers/registro_r.h"
#include "Cli_kal00700/station/station.h"
#include "dataset/dataset.h"
#include "kal/datetime.h"
#include "kal/messages.h"

namespace dor00001 {
class FiscalPrinter;
}

namespace cli::registers {

// National code + the station serial as 14 characters (zero-filled when it
// has at most 14, else its last 14) + today's date "ddmmyyyy" + ".txt".
std::string NomeArquivoMovimentoEcf(std::string_view codigoNacional, std::string_view serieEstacao,
                                    kal::TDateTime hoje);

using BuscaMovtoEcf = std::function<kal::ServerResult<std::vector<ds::Dataset>>(
    const std::string& cdFilial, const std::string& cdCaixa, const std::string& nrSerie, const std::string& cdFilialMov,
    const std::string& cdCaixaMov, kal::TDateTime dtIni, kal::TDateTime dtFin)>;

struct AmbienteMovimentoEcf {
  const station::StationValues* station = nullptr;
  std::filesystem::path stationDir;            // TAVOLO.CDS, DADOSTAVOLO.CDS, ARQUIVOSTVLMD5.CDS
  std::filesystem::path diretorio;             // Dados/MenuFiscal
  dor00001::FiscalPrinter* printer = nullptr;  // national code and signature (route A)
  AlteracaoCheck* check = nullptr;             // null: the store's counters
  DadosPafEcf* dados = nullptr;                // receives the packets; null: the call's own
  // The store's services unless set.
  BuscaMovtoEcf busca;
  VerificaMovCaixaFn verificaMovCaixa;
  std::function<std::string(const std::string& cdFilial)> cnpjEmpresa;
  std::function<kal::TDateTime()> agora = kal::Now;
};

// The file of the printer `serie` (the panel's ECF serial field, also
// passed as `serieCampo`: R01 and R07 write it, the queries use it when not
// empty, else `serie`); its name without directory. Any failure throws
// (kal::Abort after MensagemMetodo has shown a service error; a counter
// that is no number, a value too wide for its field, a failed save or
// signature) and leaves no new file behind.
std::string GeraMovimentoEcf(const std::string& serie, const std::string& serieCampo, kal::TDateTime dataIni,
                             kal::TDateTime dataFin, AmbienteMovimentoEcf& ambiente);

// The form's geraArqvVendasDigital: true with the file name (without
// directory) in fileName; false with the reason in motivo (empty when it
// was already shown).
bool geraArqvVendasDigital(const std::string& serie, const std::string& serieCampo, kal::TDateTime dataIni,
                           kal::TDateTime dataFin, std::string& fileName, AmbienteMovimentoEcf& ambiente,
                           std::string& motivo);

}  // namespace cli::registers
