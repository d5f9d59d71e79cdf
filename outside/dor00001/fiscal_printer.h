// The fiscal printer package (Dor00001): every operation the Menu Fiscal
// asks of the station's fiscal printer (ECF), with the arguments in the order
// the module passes them. The station's printer is one implementation of this
// interface: the simulated printer by default, a printer driver loaded from
// a shared library when the setting ImpFiscalDriver names one, or scripted
// answers in tests.
//
// Results: true when the printer did what was asked. A refused command
// returns false and leaves the printer's reason in UltimoErro(); the module
// decides which message the operator sees.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "dor00001/variant.h"
#include "kal/datetime.h"
#include "kal/files.h"

namespace dor00001 {

// The parameter packet of VerificaSerialImp, built by
// Params_VerificaSerialImp_Dor00000 from the station's values.
struct ParamsVerificaSerial {
  bool verifica = true;
  std::string dsDirCad;    // registry directory of the station (DSDIRCAD)
  std::string idEsquema;   // IDESQUEMA
  std::string nrSerieEcf;  // NRSERIEECF of the station
};

// The eight values of ImprimeDadosPaf_Dor00000, in the order they are passed.
struct DadosPaf {
  std::string cdFilial;
  std::string cdCaixa;
  std::string idEsquema;
  const ds::Dataset* identPaf = nullptr;   // DADOSTAVOLO.CDS, fields still enciphered
  const ds::Dataset* seriesEcf = nullptr;  // NRSERIEIMPRPERS of the branch's printers
  std::string nrSerieEcf;
  int idTipoImpFis = 0;
  std::string stIdentPaf;  // number of the management report format
};

class FiscalPrinter {
 public:
  virtual ~FiscalPrinter() = default;

  // Ready to print.
  virtual bool Estado_Imp(std::string_view idEsquema, int p2 = 0, int p3 = 0) = 0;
  virtual bool Leitura_X_Imp(std::string_view nrSerieEcf, std::string_view cdPortaImpFis, std::string_view idEsquema,
                             int p4 = 0) = 0;
  // The current COO as six digits; empty when the printer cannot answer.
  virtual std::string Nr_Cupom(std::string_view cdPortaImpFis, std::string_view idEsquema) = 0;
  // The date of the fiscal movement; the zero date when the printer cannot answer.
  virtual kal::TDateTime DataMoviFiscal(std::string_view idEsquema) = 0;
  // Memory reading: tipo "REDZ" (inicio, fim: reductions as 4 digits) or
  // "DATA" (dates dd/mm/yyyy as typed); kind "c" complete, "s" simplified.
  virtual bool EmiteLeituraMemoriaFiscal(std::string_view idEsquema, std::string_view inicio, std::string_view fim,
                                         std::string_view nrSerieEcf, std::string_view tipo, std::string_view kind) = 0;
  // Espelho MFD: the 11 values of the form (IDESQUEMA, CDPORTAIMPFIS,
  // DATAATUIMP, NRECFCAIXA, REDIMP, NRSERIEECF, start, end, "2" COO / "1"
  // dates, CDFILIAL, CDCAIXA) and the state array.
  virtual bool geraEspelhoMfd(const VariantArray& params, VariantArray& estado) = 0;
  // Arquivo MFD (element 12 true) or the Ato Cotepe 17/04 files (false): the
  // 13 values of the form ("C"/"D", start, end, "MFD", NRSERIEECF, IDESQUEMA,
  // CDPORTAIMPFIS, DATAATUIMP, NRECFCAIXA, REDIMP, CDFILIAL, CDCAIXA, flag).
  // The MFD data file is Dados/MenuFiscal/MFDFISCAL.MFD of the station; the
  // Ato Cotepe files are left there as BEJ15444.*. Element 1 of the state
  // array then holds the name of the (first) file written.
  virtual bool Gera_ArquivoMFD(const VariantArray& params, VariantArray& estado) = 0;
  // Writes the fiscal memory file at `caminho`.
  virtual bool GERA_MF(std::string_view idEsquema, const std::filesystem::path& caminho) = 0;
  // Route A of the EAD signature. Mode "1" appends the EAD record to the
  // file; mode "0" leaves the file as it is. Either way the signature text is
  // returned and put in `saida`. A failure throws (the callers let it
  // through).
  virtual std::string geraEad(const std::filesystem::path& arquivo, std::string_view modo, std::string& saida) = 0;
  virtual ParamsVerificaSerial Params_VerificaSerialImp_Dor00000(bool verifica, std::string_view dsDirCad,
                                                                 std::string_view idEsquema,
                                                                 std::string_view nrSerieEcf);
  // The printer's serial number and grand total match the station's records.
  virtual bool VerificaSerialImp(const ParamsVerificaSerial& params) = 0;
  // The six-digit national code of the printer type; `padrao` for a type
  // without one. The code is also put in `saida`.
  virtual std::string Codigo_Nacional_ECF(int idTipoImpFis, std::string_view padrao, std::string& saida) = 0;

  // Management reports composed by the printer package from the module's data.
  virtual bool imprimeMesasAbertas(ds::Dataset& params, std::string_view cdFilial, std::string_view cdCaixa,
                                   std::string_view idEsquema, std::string_view nrSerieEcf, std::string_view stMesaAber,
                                   const ds::Dataset& mesasAbertas) = 0;
  virtual bool imprimeProdutosTransf(std::string_view cdFilial, std::string_view cdCaixa, std::string_view idEsquema,
                                     std::string_view nrSerieEcf, std::string_view stTransMesa,
                                     const ds::Dataset& produtosTransf) = 0;
  virtual bool ImprimeDadosPaf_Dor00000(const DadosPaf& dados, std::string& resultado) = 0;
  // The configuration parameters report: the module's heading text followed
  // by what the printer package adds.
  virtual bool Conferencia_Formatada(std::string_view idEsquema, std::string_view cdFilial, std::string_view cdCaixa,
                                     std::string_view nrSerieEcf, std::string_view stParamConfig, int p6,
                                     std::string& resultado, std::string_view texto) = 0;

  // A management report (Relatório Gerencial) of a text the module composed
  // itself (the means-of-payment totals): `titulo` heads it, `texto` is its
  // body, lines ended by LF. `stRelatorio` is the report's format number of
  // RelatorioGer.cds. A printer layer without free management reports
  // throws std::runtime_error saying so.
  virtual bool RelatorioGerencial(std::string_view idEsquema, std::string_view nrSerieEcf, std::string_view stRelatorio,
                                  std::string_view titulo, std::string_view texto);

  // The printer's reason for the last refused command; empty after success.
  virtual std::string UltimoErro() const = 0;
};

// The station's printer: the driver named by the setting ImpFiscalDriver
// (an absolute path to a shared library with the operations of
// mf_printer_abi.h), else the simulated printer of the station directory.
// Throws std::runtime_error naming the library and what is wrong with it when
// the driver cannot be used; a configured driver is never silently replaced
// by the simulation.
std::unique_ptr<FiscalPrinter> CriaImpressoraFiscal();

// The signature step of the signed writes (kal::WriteFileAtomic and
// kal::WriteLegalFile with a step) through the printer's route A: geraEad in
// mode "1" on the complete temporary file, before it takes the legal name.
kal::SignStep AssinaturaEad(FiscalPrinter& printer);

}  // namespace dor00001
