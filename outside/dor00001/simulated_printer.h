// The simulated fiscal printer: a printer that keeps its memory and counters
// in the station directory, so that it behaves across calls and restarts as
// the station's ECF does.
//
// Files, in <station>/ImpressoraFiscal/:
//   estado.txt  counters, grand total, movement date, error state, paper jam
//   mf.txt      the fiscal memory: one line per reduction Z
//   mfd.txt     the detail tape memory: every document with its text
//   bobina.txt  the paper: every printed document as the printer prints it,
//               each followed by a line with a form feed where the paper is cut
// The memory files written for the module (MFD data, Ato Cotepe, MF) go to
// <station>/Dados/MenuFiscal, which must exist.
//
// Every operation reads the state afresh under a file lock and writes it back
// before it returns, so several instances and processes share one printer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dor00001/fiscal_printer.h"
#include "kal/datetime.h"

namespace dor00001 {

struct EstadoEcf {
  std::string nrSerie;
  int idTipoImpFis = 0;
  std::string nrEcf = "001";       // order number of the printer in the shop
  std::int64_t grandeTotal = 0;    // centavos
  std::int64_t vendaBrutaDia = 0;  // centavos since the last reduction Z
  int coo = 0, gnf = 0, ccf = 0, crz = 0, cro = 1;
  std::optional<kal::TDateTime> dataMovimento;      // open movement day
  std::optional<kal::TDateTime> dataUltimaReducao;  // movement day of the last Z
  std::string erro;                                 // not empty: the printer is in error
  bool papelAtolado = false;
  // The establishment as programmed in the printer (printed in every header).
  std::string razaoSocial, endereco, cnpj, ie, im;
};

struct ReducaoZ {
  int crz = 0, coo = 0, cro = 0;
  kal::TDateTime dataMovimento;
  kal::TDateTime emissao;
  std::int64_t grandeTotal = 0;
  std::int64_t vendaBruta = 0;
};

struct DocumentoMfd {
  int coo = 0, gnf = 0, ccf = 0, crz = 0;
  kal::TDateTime emissao;
  kal::TDateTime dataMovimento;
  // CF cupom fiscal, RZ reduction Z, LX Leitura X, MF memory reading,
  // EM Espelho MFD, RG management report.
  std::string tipo;
  std::int64_t valor = 0;  // centavos: the total of a fiscal coupon
  std::vector<std::string> linhas;
};

class SimulatedFiscalPrinter : public FiscalPrinter {
 public:
  explicit SimulatedFiscalPrinter(std::filesystem::path stationDir = {});

  std::filesystem::path Diretorio() const { return dir_; }
  std::filesystem::path ArquivoEstado() const { return dir_ / "estado.txt"; }
  std::filesystem::path ArquivoBobina() const { return dir_ / "bobina.txt"; }
  std::filesystem::path ArquivoMf() const { return dir_ / "mf.txt"; }
  std::filesystem::path ArquivoMfd() const { return dir_ / "mfd.txt"; }
  // <station>/Dados/MenuFiscal, found without regard to letter case.
  std::filesystem::path DiretorioSaida() const;

  // The fiscal intervention that makes the printer: serial, type and
  // establishment. Refused (std::runtime_error) when the printer already
  // exists, unless `substitui`; then its memory is erased.
  void Inicializa(const EstadoEcf& inicial, bool substitui = false);
  bool Inicializada() const;
  // The state as it is in the file; throws std::runtime_error when the
  // printer was not initialised or the file is damaged.
  EstadoEcf Estado() const;
  std::vector<ReducaoZ> MemoriaFiscal() const;
  std::vector<DocumentoMfd> Mfd() const;

  // The switches of the simulation.
  void SetPapelAtolado(bool atolado);
  void SetErro(const std::string& texto);  // empty: ready again

  // The point of sale's own use of the printer, so that there is movement to
  // read: one fiscal coupon of one item, and the reduction Z that closes the
  // movement day.
  bool EmiteCupom(std::string descricao, std::int64_t valorCentavos);
  bool EmiteReducaoZ();

  // FiscalPrinter
  bool Estado_Imp(std::string_view idEsquema, int p2 = 0, int p3 = 0) override;
  bool Leitura_X_Imp(std::string_view nrSerieEcf, std::string_view cdPortaImpFis, std::string_view idEsquema,
                     int p4 = 0) override;
  std::string Nr_Cupom(std::string_view cdPortaImpFis, std::string_view idEsquema) override;
  kal::TDateTime DataMoviFiscal(std::string_view idEsquema) override;
  bool EmiteLeituraMemoriaFiscal(std::string_view idEsquema, std::string_view inicio, std::string_view fim,
                                 std::string_view nrSerieEcf, std::string_view tipo, std::string_view kind) override;
  bool geraEspelhoMfd(const VariantArray& params, VariantArray& estado) override;
  bool Gera_ArquivoMFD(const VariantArray& params, VariantArray& estado) override;
  bool GERA_MF(std::string_view idEsquema, const std::filesystem::path& caminho) override;
  std::string geraEad(const std::filesystem::path& arquivo, std::string_view modo, std::string& saida) override;
  bool VerificaSerialImp(const ParamsVerificaSerial& params) override;
  std::string Codigo_Nacional_ECF(int idTipoImpFis, std::string_view padrao, std::string& saida) override;
  bool imprimeMesasAbertas(ds::Dataset& params, std::string_view cdFilial, std::string_view cdCaixa,
                           std::string_view idEsquema, std::string_view nrSerieEcf, std::string_view stMesaAber,
                           const ds::Dataset& mesasAbertas) override;
  bool imprimeProdutosTransf(std::string_view cdFilial, std::string_view cdCaixa, std::string_view idEsquema,
                             std::string_view nrSerieEcf, std::string_view stTransMesa,
                             const ds::Dataset& produtosTransf) override;
  bool ImprimeDadosPaf_Dor00000(const DadosPaf& dados, std::string& resultado) override;
  bool RelatorioGerencial(std::string_view idEsquema, std::string_view nrSerieEcf, std::string_view stRelatorio,
                          std::string_view titulo, std::string_view texto) override;
  bool Conferencia_Formatada(std::string_view idEsquema, std::string_view cdFilial, std::string_view cdCaixa,
                             std::string_view nrSerieEcf, std::string_view stParamConfig, int p6,
                             std::string& resultado, std::string_view texto) override;
  std::string UltimoErro() const override { return erro_; }

 private:
  // Runs `op` with the state loaded under the lock; refuses when the printer
  // is missing or in error, and when `imprime` and the paper is jammed.
  template <class F>
  bool executa(bool imprime, F&& op);
  bool recusa(std::string motivo);
  bool imprimeGerencial(EstadoEcf& e, std::string_view nrSerieEcf, const std::string& titulo, std::string_view formato,
                        std::vector<std::string> corpo, std::string* coo);

  std::filesystem::path station_;
  std::filesystem::path dir_;
  std::string erro_;
};

// A station whose simulated printer and records agree: makes the printer of
// `stationDir` from `inicial` (refused when one exists, unless `substitui`)
// and writes its serial and grand total into the station record of
// `dsDirCad` (the station directory when empty), as the point of sale does
// after each reduction Z.
void InstalaImpressoraSimulada(const std::filesystem::path& stationDir, const EstadoEcf& inicial,
                               std::string_view dsDirCad, bool substitui = false);
// Records the printer's present serial and grand total in the station record.
void RegistraImpressoraNaEstacao(const SimulatedFiscalPrinter& impressora, std::string_view dsDirCad);

}  // namespace dor00001
