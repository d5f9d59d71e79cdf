// The "Registros do PAF-ECF" file of a date interval: U1, A2, P2, E2, E3,
// H2, S2, S3 and R01 to R07 (layout 0206) of the branch, written in one
// piece under Dados/MenuFiscal and signed through the fiscal printer layer.
//
// The generation fetches every packet through the query services, in the
// order the file needs them, into the datasets it is given (the form's, left
// holding the last packets), and hands the rows to the register functions.
// What is shown on the form before and after (the waiting window, the final
// message, the page) is the form's; this unit only reports its progress.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Cli_kal00700/registers/rules.h"
#include "Cli_kal00700/station/station.h"
#include "dataset/dataset.h"
#include "kal/datetime.h"

namespace dor00001 {
class FiscalPrinter;
}

namespace cli::registers {

// The serial part of the file name: a serial of at most 14 characters
// zero-filled on the left to 14, a longer one's last 14 characters.
std::string ParteSerieArquivo(std::string_view serie);
// National code + serial part + date "ddmmyyyy" + ".txt".
std::string NomeArquivoPafEcf(std::string_view codigoNacional, std::string_view serie, kal::TDateTime data);

// The registers in the order of the file, as the progress names them.
const std::vector<std::string>& EtapasPafEcf();

// The datasets that receive the packets of the generation.
struct DadosPafEcf {
  ds::Dataset cdsArqEmpresa{"cdsArqEmpresa"}, cdsA2{"cdsA2"}, cdsPrimRedz{"cdsPrimRedz"},
      cdsArqTrocoCart{"cdsArqTrocoCart"}, cdsA2aux{"cdsA2aux"}, cdsCoo{"cdsCoo"}, cdsImpfis{"cdsImpfis"},
      cdsReducaoZ{"cdsReducaoZ"}, cdsImpostoRedZ{"cdsImpostoRedZ"}, cdsDadosVenda{"cdsDadosVenda"},
      cdsDetalhesVenda{"cdsDetalhesVenda"}, cdsDocsEmitidos{"cdsDocsEmitidos"},
      cdsMeiosPagamentos{"cdsMeiosPagamentos"}, cdsMeiosPagamentosAux{"cdsMeiosPagamentosAux"},
      cdsTotalizadores{"cdsTotalizadores"};
};

// The arguments of Gera_PAF_ECF and what the form adds to them.
struct PedidoPafEcf {
  std::string dataIni, dataFin;  // "dd/mm/yyyy"
  std::string modo;              // "A": the host's automatic call; empty from the form
  std::string interativo;        // "S": progress and final message on the form
  std::string dataCampo;         // text of the form's start-date field (edtdata1)
  std::string serieDigitada;     // text of the form's reduction serial field (edtNrSerieRedZ)
};

// What the generation works with.
struct AmbientePafEcf {
  const station::StationValues* station = nullptr;
  std::filesystem::path stationDir;            // the station files (TAVOLO.CDS, DADOSTAVOLO.CDS)
  std::filesystem::path diretorio;             // where the file is written (Dados/MenuFiscal)
  dor00001::FiscalPrinter* printer = nullptr;  // national code and signature (route A)
  AlteracaoCheck* check = nullptr;             // the alteration checks of the registers
  DadosPafEcf* dados = nullptr;
  ds::Dataset* cdsProdutosKal = nullptr;     // P2: filled by carregaProdutos
  ds::Dataset* cdsProdutoEstoque = nullptr;  // E2: filled by the caller (from the form) or here (mode "A")
  ds::Dataset* cdsProdutoAux = nullptr;      // the partial stock's picks
  std::function<void()> carregaProdutos;     // CarregaProdutos into cdsProdutosKal
  // Called as each register begins: its position (1-based), the count, its name.
  std::function<void(int, int, std::string_view)> progresso;
  std::function<kal::TDateTime()> agora = kal::Now;
};

struct ResultadoPafEcf {
  std::filesystem::path arquivo;  // the full path, also when the save failed
  bool gravado = false;           // the file was written, signed
  bool assinado = false;          // its EAD record appended (with gravado)
  std::size_t linhas = 0;         // register lines (without the EAD record)
};

// Gera_PAF_ECF's generation. A service error (shown by MensagemMetodo, or
// thrown with the service's error text), a start or end date that is not a
// date, a counter that is no number, a printer type without a national code
// or a file name that would leave the directory ends it by an exception. The
// file is signed before it takes its name: a failed save or signature is
// shown (kind 3) and gives gravado = false, an earlier file of that name is
// left as it was, and nothing is reported as generated.
ResultadoPafEcf GeraPafEcf(const PedidoPafEcf& pedido, AmbientePafEcf& ambiente);

// ---- alteration checks over the store ----

// One query per check (getVerificaAlteracao).
class AlteracaoPorConsulta : public AlteracaoCheck {
 public:
  bool alterado(std::string_view tabela, std::string_view campo, std::string_view chave) override;
};

// Every counter of a (table, column) in one query, the first time it is
// asked (AlteracaoPrefetch over the store's counters).
std::unique_ptr<AlteracaoPrefetch> AlteracaoDaLoja();

// Counts the checks passed on and the time they take.
class AlteracaoCronometrada : public AlteracaoCheck {
 public:
  explicit AlteracaoCronometrada(AlteracaoCheck& inner) : inner_(inner) {}
  bool alterado(std::string_view tabela, std::string_view campo, std::string_view chave) override;
  long long chamadas() const { return chamadas_; }
  std::chrono::nanoseconds tempo() const { return tempo_; }

 private:
  AlteracaoCheck& inner_;
  long long chamadas_ = 0;
  std::chrono::nanoseconds tempo_{0};
};

}  // namespace cli::registers
