// The sales-by-CPF/CNPJ file ("Vendas Identificadas pelo CPF/CNPJ"): for one
// month of the cash register, Z1 (the establishment), Z2 (the developer),
// Z3 (the program), one Z4 per buyer with the month's total, and the Z9
// trailer; written in one piece as Dados/MenuFiscal/VendasCPFCNPJ<ddmmyyyy>.txt
// and signed through the station's signing library (route B).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Cli_kal00700/station/station.h"
#include "dataset/dataset.h"
#include "kal/datetime.h"

namespace cli::legal {

// ---- the period "mm/yyyy" ----

enum class PeriodoVenda {
  Valido,
  Vazio,      // "Periodo_Vazio"
  Posterior,  // a later year, or a later month of this year: "Data_NPerm"
  Invalido,   // passes those checks but is no real month (00/2024, 1/2024): "DATA_INVALIDA"
};

// The fiscal rules' checks against today's date as the station writes it
// ("dd/mm/yyyy"): year, then month, compared as text; then whether the text
// is a month at all (two digits 01 to 12, a slash, four digits).
PeriodoVenda ValidaPeriodoVenda(std::string_view periodo, std::string_view hoje);
// The catalogue key of a refusal; empty for a valid period.
std::string_view ChaveRecusaPeriodo(PeriodoVenda p);

// ---- the records ----

struct EstabelecimentoZ {
  std::string cnpj, ie, im, nome;
};

// The company of the branch (cdsArqEmpresa: NRINSJUREMPR, NRINSCESTA,
// CDINSCMUNI, NMRAZSOCEMPR), each column over the station's value when it
// is not empty; CNPJ, IE and IM without punctuation (letters kept), the
// CNPJ zero-filled on the left to 14.
EstabelecimentoZ EstabelecimentoDe(const ds::Dataset& empresa, const station::StationValues& st);

// The developer and the program, from DADOSTAVOLO.CDS (deciphered); all
// empty when the file does not exist.
struct DesenvolvedorZ {
  std::string cnpj, ie, im, razaoSocial, nomeComercial, versao, laudo;
};
DesenvolvedorZ DesenvolvedorDe(const station::StationFile& dadosTavolo);

// The dates every Z4 of one file carries: the period's first and last day,
// the generation's day ("yyyymmdd") and time ("hhnnss"). Throws
// kal::EConvertError when "01/" + the period is no date.
struct DatasZ4 {
  std::string inicio, fim, geracao, hora;
};
DatasZ4 DatasDoPeriodo(std::string_view periodo, kal::TDateTime agora);

std::string RegistroZ1(const EstabelecimentoZ& e);                                     // 94 characters
std::string RegistroZ2(const DesenvolvedorZ& d);                                       // 94
std::string RegistroZ3(const DesenvolvedorZ& d);                                       // 72
std::string RegistroZ4(std::string_view cpfCnpj, double total, const DatasZ4& datas);  // 60
std::string RegistroZ9(const DesenvolvedorZ& d, int quantidadeZ4);                     // 36

// Z1, Z2, Z3, a Z4 for every buyer of `vendas` (NRINSCRCONS, TOTAL) from
// the first row, none skipped (rows of one document written with and
// without punctuation are one buyer, their totals added), and Z9.
std::vector<std::string> LinhasVendasCPFCNPJ(const EstabelecimentoZ& e, const DesenvolvedorZ& d, ds::Dataset& vendas,
                                             const DatasZ4& datas);

// "VendasCPFCNPJ" + "ddmmyyyy" of the day + ".txt".
std::string NomeArquivoVendasCPFCNPJ(kal::TDateTime hoje);

// ---- the generation ----

struct AmbienteVendasCPFCNPJ {
  const station::StationValues* station = nullptr;
  std::filesystem::path stationDir;  // DADOSTAVOLO.CDS under Dados/Cadastros
  std::filesystem::path diretorio;   // where the file goes (Dados/MenuFiscal)
  // The form's datasets that receive the packets and the station file.
  ds::Dataset* cdsArqEmpresa = nullptr;
  ds::Dataset* cdsVendaCPFCNPJ = nullptr;
  ds::Dataset* cdsTavolo = nullptr;
  std::function<kal::TDateTime()> agora = kal::Now;
  // Route B of the signature (InstanciageraEad with mode "1").
  std::function<void(const std::filesystem::path&)> assina;
};

// Fetches the company and the month's buyers (selector "T": every buyer,
// else that one CPF/CNPJ as stored) through MensagemMetodo, builds the lines,
// writes the file whole and signs it; the full path. Any failure raises
// (kal::Abort after a service's error was shown) and leaves no new file.
std::filesystem::path GeraVendasCPFCNPJ(const std::string& periodo, const std::string& selecao,
                                        AmbienteVendasCPFCNPJ& amb);

}  // namespace cli::legal
