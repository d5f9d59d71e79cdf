// The card-change file ("Troco em Cartão"): for one checkout station and a
// date interval, the sales in which change was given on a payment card to a
// buyer identified by CPF/CNPJ. H1 (the establishment and its fiscal
// printer), one H2 per such movement, H9 with the count; written in one
// piece under Dados/MenuFiscal and signed by the fiscal printer layer.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Cli_kal00700/legal/campos_legais.h"
#include "Cli_kal00700/registers/valores_paf.h"
#include "Cli_kal00700/station/station.h"
#include "dataset/dataset.h"
#include "kal/datetime.h"
#include "kal/messages.h"

namespace dor00001 {
class FiscalPrinter;
}

namespace cli::legal {

// What the H lines write besides the movement rows.
struct ValoresTroco {
  registers::Estabelecimento estabelecimento;  // CNPJ zero-filled to 14, IE, IM, company name
  std::string nrSerieEcf;                      // the station serial (TAVOLO.CDS), empty without the file
  std::string mfAdicional;                     // MFADICIONAL
  int idTipoImpFis = 0;                        // brand and model by the printer type table
};

// H1, H2 for every row of cdsArqTrocoCart (CDADMINCART, NRCUPOMFIS,
// NRCONTCUPOMFISC, VRMOVIVEND, DTENTRVENDA, NRINSCRCONS) whose buyer is not
// empty, then H9 with their count. A value that does not fit its field
// (value, coupon numbers, CPF/CNPJ, count) throws
// registers::ValorForaDoCampo naming the register and the column.
std::vector<std::string> LinhasTrocoCartao(ds::Dataset& cdsArqTrocoCart, const ValoresTroco& valores);

// "TROCOCARTAO_" + branch + station + "yyyymmdd" of today + ".TXT".
std::string NomeArquivoTroco(const std::string& cdFilial, const std::string& cdCaixa, kal::TDateTime hoje);

using BuscaTrocoCartao = std::function<kal::ServerResult<ds::Dataset>(
    const std::string& cdFilial, const std::string& cdCaixa, kal::TDateTime dtIni, kal::TDateTime dtFin)>;

struct AmbienteTroco {
  const station::StationValues* station = nullptr;
  std::filesystem::path stationDir;            // TAVOLO.CDS
  std::filesystem::path diretorio;             // Dados/MenuFiscal
  dor00001::FiscalPrinter* printer = nullptr;  // the signature (route A)
  BuscaTrocoCartao busca;                      // empty: the store's getTrocoCartao
  ds::Dataset* cdsArqTrocoCart = nullptr;      // receives the packet; empty: one of the call's own
  std::function<kal::TDateTime()> agora = kal::Now;
};

// The file, written whole and signed; its full path. Any failure throws
// (kal::Abort after MensagemMetodo has shown a service error) and leaves no
// new file behind: the lines are built before anything is written.
std::filesystem::path GeraTrocoCartao(const std::string& cdFilial, const std::string& cdCaixa, kal::TDateTime dataIni,
                                      kal::TDateTime dataFin, AmbienteTroco& ambiente);

// The form's geraArqvTrocoCartao: true with the full path in fileName when
// the file was written and signed; false with the reason in motivo
// otherwise (empty when it was already shown, as a service error is).
bool geraArqvTrocoCartao(const std::string& cdFilial, const std::string& cdCaixa, kal::TDateTime dataIni,
                         kal::TDateTime dataFin, std::string& fileName, AmbienteTroco& ambiente, std::string& motivo);

}  // namespace cli::legal
