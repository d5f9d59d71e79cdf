// Registers R01 to R07: the fiscal printer movement of a date interval, in
// the two layouts (0206 in the PAF-ECF registers file, 0201 in the
// Movimento por ECF file). Each function turns the rows of the form's
// datasets into lines; the generator fetches the packets, decides which
// printers and in which order, and collects the lines.
//
// The datasets are walked from their first row (their cursor ends at Eof);
// every function reads only the columns it names.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Cli_kal00700/registers/rules.h"
#include "dataset/dataset.h"
#include "kal/datetime.h"

namespace cli::registers {

// Values every R line of one printer takes.
struct ValoresMovimento {
  Leiaute leiaute = Leiaute::L0206;
  std::string mfAdicional;           // MFADICIONAL of the station
  int idTipoImpFis = 0;              // IDTIPOIMPFIS: the fallback brand and model
  std::string numeroUsuario = "01";  // NumeroUsuarioDaImpressora of the printer's reductions
  std::string serieDigitada;         // edtNrSerieRedZ: R01 field 02 and the R07 fallback
  // DSMODMARCAECF of the printer's own row of the branch's printers: R04 to
  // R07 take it when their row has none, before the station's printer type,
  // so a second printer is not written as the station's model.
  std::string modMarcaImpressora;
};

// Characters of a line of register "R01" ... "R07" in the layout; 0 for
// another record type.
int TamanhoRegistro(std::string_view tipo, Leiaute leiaute);

// The user number of a printer: from the first row of its cdsReducaoZ
// (NRUSUARIOMFD), "01" when the interval has no reduction.
std::string NumeroUsuarioDaImpressora(ds::Dataset& cdsReducaoZ);

// The serial that R04, R05 and R06 lines repeat when their row has none:
// the one written in the last such line of the same generation (empty
// before the first). One object per generation, shared by the three.
class SerieRepetida {
 public:
  // The serial to write for a row whose serial column holds `daLinha`.
  std::string serie(std::string_view daLinha);
  const std::string& ultima() const { return ultima_; }

 private:
  std::string ultima_;
};

// ---- R01 --------------------------------------------------------------------

// The station files' values R01 writes; empty when a file is missing.
struct DadosPrograma {
  std::string cnpjDesenvolvedora;       // NRCNPJZELMORA (deciphered)
  std::string ieDesenvolvedora;         // INSCESTADUAL
  std::string imDesenvolvedora;         // INSCMUNICIPAL
  std::string razaoDesenvolvedora;      // DSRAZAOSOCIZEL
  std::string nomePrograma;             // DSNOMECOMERCIAL
  std::string versaoPrograma;           // DSVERSAOTAVOLO
  std::string cnpjDesenvolvedoraPlano;  // NRCNPJZELMORA_D, as stored (0201)
  std::string nomeProgramaPlano;        // DSNOMECOMERCIAL_D, as stored (0201)
  std::string md5ArquivoTxt;            // MD5ARQUIVOTXT of TAVOLO.CDS (0206)
  std::string md5ArquivoExe;            // MD5ARQUIVOEXE of TAVOLO.CDS (0201)
  std::string nrEcfCaixa;               // NRECFCAIXA of TAVOLO.CDS (0201)
  std::string md5TvlExe;                // NUMEROMD5 of "TVL.EXE" in ARQUIVOSTVLMD5.CDS (0201)
};

// Reads those values from the loaded station files (nullptr for a file
// that is missing): DADOSTAVOLO.CDS, TAVOLO.CDS and, for layout 0201,
// ARQUIVOSTVLMD5.CDS. Enciphered fields are deciphered with `chave`. A
// listed field missing from a file throws the dataset's field-not-found
// error. A digest list without a "TVL.EXE" row gives an empty digest.
DadosPrograma LeDadosPrograma(const ds::Dataset* dadosTavolo, const ds::Dataset* tavolo, const ds::Dataset* arquivosMd5,
                              Leiaute leiaute, int chave);

// What R01 takes besides the printer row and its first reduction.
struct EntradaR01 {
  std::string serieEstacao;    // station serial: the 0201 fallback of field 02
  std::string cnpjEmpresa;     // getCNPJEmpresa(CDFILIAL)
  std::string cdInscEstaEmpr;  // CDINSCESTAEMPR
  std::string dataSBasico;     // DATASBASICO (a date-time text, or empty)
  kal::TDateTime agora;        // written when DATASBASICO is empty
  kal::TDateTime dataIni;
  kal::TDateTime dataFin;
  DadosPrograma programa;
  bool nomeAlterado = false;         // AlteracaoR01: question marks in the developer name
  bool identificacaoFalhou = false;  // 0201: IdentificacaoFalhou, question marks in the model
};

// The R01 checks (developer name): every table of the movement, any record.
bool AlteracaoR01(AlteracaoCheck& check);
// The checks asked before R01 in both files, each its own guarded group:
// EMPRESA.NRINSJUREMPR (key CDEMPRESA), IMPFISPERS.NRSERIEIMPRPERS (key
// CDFILIAL + typed serial), FILIAL.NRINSJURFILI (key CDFILIAL).
bool AlteracaoEmpresa(AlteracaoCheck& check, std::string_view cdEmpresa);
bool AlteracaoImpressora(AlteracaoCheck& check, std::string_view cdFilial, std::string_view serieDigitada);
bool AlteracaoFilial(AlteracaoCheck& check, std::string_view cdFilial);

// The identification test of layout 0201: fails when the station serial is
// not the configured NRSERIEECF, a plain copy differs from its deciphered
// field, the executable's digest is not the listed one, or one of the three
// records above was altered.
bool IdentificacaoFalhou(const DadosPrograma& programa, std::string_view serieEstacao,
                         std::string_view nrSerieEcfConfigurada, bool empresaAlterada, bool impressoraAlterada,
                         bool filialAlterada);

// One R01 line: the printer at the cursor of cdsImpfis (NRSERIEIMPRPERS,
// NRECFIMPRPERS) and the first row of its cdsReducaoZ (brand and model).
// A DATASBASICO that is not a date-time throws kal::EConvertError.
std::string LinhaR01(const ds::Dataset& cdsImpfis, ds::Dataset& cdsReducaoZ, const ValoresMovimento& v,
                     const EntradaR01& e);

// ---- R02, R03 ---------------------------------------------------------------

// One R02 line per reduction of cdsReducaoZ. A counter that is not an
// integer (nor empty or "ERRO") throws kal::EConvertError.
std::vector<std::string> LinhasR02(ds::Dataset& cdsReducaoZ, const ValoresMovimento& v, AlteracaoCheck& check);

// The R03 lines of every reduction of cdsReducaoZ, reduction by reduction:
// the fixed totalizers above 0, "OPNF" with the reduction's row of
// cdsTotalizadores (0 when it has none), then its tax rows of cdsImpostoRedZ.
std::vector<std::string> LinhasR03(ds::Dataset& cdsReducaoZ, ds::Dataset& cdsTotalizadores, ds::Dataset& cdsImpostoRedZ,
                                   const ValoresMovimento& v, AlteracaoCheck& check);
// The same for the reduction at the cursor of cdsReducaoZ only.
std::vector<std::string> LinhasR03DaReducao(const ds::Dataset& cdsReducaoZ, ds::Dataset& cdsTotalizadores,
                                            ds::Dataset& cdsImpostoRedZ, const ValoresMovimento& v,
                                            AlteracaoCheck& check);

// ---- R04 to R07 -------------------------------------------------------------

// VerificaMovCaixa(CDFILIAL, CDCAIXA, NRSEQVENDA): true when the sale has
// no cash movement row.
using VerificaMovCaixaFn =
    std::function<bool(std::string_view cdFilial, std::string_view cdCaixa, std::string_view nrSeqVenda)>;

// One R04 line per sale of cdsDadosVenda. Its totals are the sale's: the
// subtotal its items' sum, the net total the subtotal less the discount
// plus the surcharge; a sale without cash movement (a house account) keeps
// them, so verificaMovCaixa is no longer consulted (an empty function will
// do).
std::vector<std::string> LinhasR04(ds::Dataset& cdsDadosVenda, const ValoresMovimento& v, AlteracaoCheck& check,
                                   const VerificaMovCaixaFn& verificaMovCaixa, SerieRepetida& serie);
// One R05 line per row of cdsDetalhesVenda (cancelled items included).
std::vector<std::string> LinhasR05(ds::Dataset& cdsDetalhesVenda, const ValoresMovimento& v, AlteracaoCheck& check,
                                   SerieRepetida& serie);
// One R06 line per document of cdsDocsEmitidos.
std::vector<std::string> LinhasR06(ds::Dataset& cdsDocsEmitidos, const ValoresMovimento& v, AlteracaoCheck& check,
                                   SerieRepetida& serie);
// One R07 line per payment row of cdsMeiosPagamentos, without the rows of
// kind "G" (and, in layout 0201, "S"). A counter that is not an integer
// throws kal::EConvertError.
std::vector<std::string> LinhasR07(ds::Dataset& cdsMeiosPagamentos, const ValoresMovimento& v, AlteracaoCheck& check);

}  // namespace cli::registers
