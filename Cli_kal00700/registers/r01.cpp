/*
 * Holds what the record builders have in common and builds the R01 line, which identifies the
 * printer, the user company, the developer and the program. LeDadosPrograma turns station datasets
 * into plain texts, the Alteracao functions ask the checker about groups of table columns, and
 * IdentificacaoFalhou combines such answers with direct comparisons. LinhaR01 takes these results
 * ready-made in EntradaR01, so the caller has to fill that structure first. The layout, 0201 or
 * 0206, decides which source several fields come from.
 */
#include "Cli_kal00700/format/format.h"
#include "Cli_kal00700/registers/movimento.h"
#include "Cli_kal00700/registers/record.h"
#include "kal/cripto.h"
#include "kal/rtl.h"
#include "kal/text.h"

namespace cli::registers {

// Each size must equal the last position written by the matching builder. For R04 the last field
// starts at 184 and is 14 wide, giving 197 in 0206; in 0201 it starts 6 earlier, giving 191. A
// change to a field's width has to be made in both places. An unknown type gives 0.
int TamanhoRegistro(std::string_view tipo, Leiaute leiaute) {
  const bool l0206 = leiaute == Leiaute::L0206;
  if (tipo == "R01") return 310;
  if (tipo == "R02") return l0206 ? 104 : 101;
  if (tipo == "R03") return 72;
  if (tipo == "R04") return l0206 ? 197 : 191;
  if (tipo == "R05") return 274;
  if (tipo == "R06") return l0206 ? 87 : 84;
  if (tipo == "R07") return l0206 ? 112 : 106;
  return 0;
}

// Leaves the cursor on the first row, so it must not be called in the middle of a walk over the
// same dataset. An interval without reductions gives user "01".
std::string NumeroUsuarioDaImpressora(ds::Dataset& cdsReducaoZ) {
  cdsReducaoZ.First();
  if (cdsReducaoZ.Eof()) return "01";
  return NumeroUsuario(cdsReducaoZ.FieldByName("NRUSUARIOMFD").AsString());
}

// Rows with the serials "A", "", "B" give "A", "A", "B". The answer depends on earlier calls, so
// call it once per row and in row order.
std::string SerieRepetida::serie(std::string_view daLinha) {
  if (!daLinha.empty()) ultima_ = std::string(daLinha);
  return ultima_;
}

// A null or empty dataset is skipped and its fields keep their defaults. Only the columns of the
// requested layout are read, so a dataset may lack those of the other one.
DadosPrograma LeDadosPrograma(const ds::Dataset* dadosTavolo, const ds::Dataset* tavolo,
                              const ds::Dataset* arquivosMd5, Leiaute leiaute, int chave) {
  DadosPrograma p;
  const bool l0201 = leiaute == Leiaute::L0201;
  // A field that does not decipher to text (a wrong key) names its file.
  auto dec = [chave](const ds::Dataset& d, std::string_view f) {
    // The presence of NRSERIEECF tells the two datasets apart, and this serves only to name the
    // right file in the error.
    const bool doTavolo = d.FindField("NRSERIEECF") != nullptr;
    return kal::UncriptoText(d.FieldByName(f).AsString(), chave, doTavolo ? "Tavolo.cds" : "DADOSTAVOLO.CDS", f);
  };
  if (dadosTavolo && !dadosTavolo->IsEmpty()) {
    // First moves the cursor and the source is const, so the work is done on a copy.
    ds::Dataset d(*dadosTavolo);
    d.First();
    p.cnpjDesenvolvedora = dec(d, "NRCNPJZELMORA");
    p.ieDesenvolvedora = dec(d, "INSCESTADUAL");
    p.imDesenvolvedora = dec(d, "INSCMUNICIPAL");
    p.razaoDesenvolvedora = dec(d, "DSRAZAOSOCIZEL");
    p.nomePrograma = dec(d, "DSNOMECOMERCIAL");
    p.versaoPrograma = dec(d, "DSVERSAOTAVOLO");
    if (l0201) {
      // The two _D columns are read as they stand, without deciphering. IdentificacaoFalhou later
      // compares them with the deciphered texts, so passing them through dec would break that
      // comparison.
      p.cnpjDesenvolvedoraPlano = d.FieldByName("NRCNPJZELMORA_D").AsString();
      p.nomeProgramaPlano = d.FieldByName("DSNOMECOMERCIAL_D").AsString();
    }
  }
  if (tavolo && !tavolo->IsEmpty()) {
    ds::Dataset t(*tavolo);
    t.First();
    if (l0201) {
      p.md5ArquivoExe = dec(t, "MD5ARQUIVOEXE");
      p.nrEcfCaixa = dec(t, "NRECFCAIXA");
    } else {
      p.md5ArquivoTxt = dec(t, "MD5ARQUIVOTXT");
    }
  }
  if (l0201 && arquivosMd5 && !arquivosMd5->IsEmpty()) {
    ds::Dataset a(*arquivosMd5);
    // An exact search; without the row the digest stays empty instead of
    // being read from whatever row the cursor was on.
    if (a.Locate("NMARQUIVO", ds::Value("TVL.EXE"))) p.md5TvlExe = a.FieldByName("NUMEROMD5").AsString();
  }
  return p;
}

// Asks about eight columns under the one key kChaveTabela, not under the key of a particular row.
// The result reaches R01 as nomeAlterado and affects the developer's company name there.
bool AlteracaoR01(AlteracaoCheck& check) {
  const std::string k(kChaveTabela);
  return VerificaGrupo(check, {{"REDUCAOZ", "NRSERIEREDZ", k},
                               {"DOCNFISCECF", "NRSERIEEFCDOCNF", k},
                               {"IMPOSTOREDZ", "NRSEQALIQIMPRZ", k},
                               {"TOTNFISCREDZ", "NRSERIEREDZ", k},
                               {"MOVCAIXA", "CDTIPORECE", k},
                               {"ITEMVENDA", "CDPRODUTO", k},
                               {"VENDA", "NRSEQVENDA", k},
                               {"FILIAL", "CDFILIAL", k}});
}

bool AlteracaoEmpresa(AlteracaoCheck& check, std::string_view cdEmpresa) {
  return VerificaGrupo(check, {{"EMPRESA", "NRINSJUREMPR", std::string(cdEmpresa)}});
}

// The key is the branch code followed directly by the typed serial, so "0001" and "ABC" give
// "0001ABC". With an empty serial the key is the branch code alone.
bool AlteracaoImpressora(AlteracaoCheck& check, std::string_view cdFilial, std::string_view serieDigitada) {
  return VerificaGrupo(check,
                       {{"IMPFISPERS", "NRSERIEIMPRPERS", std::string(cdFilial) + std::string(serieDigitada)}});
}

bool AlteracaoFilial(AlteracaoCheck& check, std::string_view cdFilial) {
  return VerificaGrupo(check, {{"FILIAL", "NRINSJURFILI", std::string(cdFilial)}});
}

// One difference is enough. The texts are compared exactly, so case and trailing blanks count,
// while two values that are both empty are equal. A digest present on one side only counts as a
// failure.
bool IdentificacaoFalhou(const DadosPrograma& programa, std::string_view serieEstacao,
                         std::string_view nrSerieEcfConfigurada, bool empresaAlterada,
                         bool impressoraAlterada, bool filialAlterada) {
  return serieEstacao != nrSerieEcfConfigurada || empresaAlterada ||
         programa.cnpjDesenvolvedora != programa.cnpjDesenvolvedoraPlano ||
         programa.nomePrograma != programa.nomeProgramaPlano || programa.md5ArquivoExe != programa.md5TvlExe ||
         impressoraAlterada || filialAlterada;
}

namespace {
// Zero-filled on the left to 14; a longer value is cut to 14 so the fields
// after it keep their positions.
std::string Documento14(std::string_view s) { return kal::TamFixo(kal::Ajusta(s, 14), 14); }
}  // namespace

// Moves cdsReducaoZ to its first row. In layout 0201 no column of cdsImpfis is read, which is why
// the caller may pass a dataset without fields.
std::string LinhaR01(const ds::Dataset& cdsImpfis, ds::Dataset& cdsReducaoZ, const ValoresMovimento& v,
                     const EntradaR01& e) {
  const bool l0206 = v.leiaute == Leiaute::L0206;

  // A typed serial wins in both layouts. Without one, 0206 takes the serial of the printer row and
  // 0201 that of the station.
  std::string serie = v.serieDigitada;
  if (serie.empty()) serie = l0206 ? cdsImpfis.FieldByName("NRSERIEIMPRPERS").AsString() : e.serieEstacao;

  std::string modMarca;
  cdsReducaoZ.First();
  if (!cdsReducaoZ.Eof()) modMarca = cdsReducaoZ.FieldByName("DSMODMARCAECF").AsString();
  // A printer without a reduction in the period is still described by its
  // own row of the branch's printers, not by the station printer's type.
  if (l0206 && kal::EmptyString(modMarca) && !cdsImpfis.Eof())
    if (const ds::Field* f = cdsImpfis.FindField("DSMODMARCAECF")) modMarca = f->AsString();
  const MarcaModelo mm = MarcaModeloDaLinha(modMarca, v.idTipoImpFis);
  const std::string modelo = l0206 ? mm.modelo : PreencheInterrogacao(mm.modelo, 20, e.identificacaoFalhou);

  // An empty DATASBASICO falls back to the time given in e.agora. A text that is no date stops the
  // record, and the error is thrown again with the column's name in front, since the bare
  // conversion message would not say which value was bad.
  kal::TDateTime basico = e.agora;
  if (!e.dataSBasico.empty()) {
    try {
      basico = kal::StrToDateTime(e.dataSBasico);
    } catch (const kal::EConvertError& err) {
      throw kal::EConvertError(std::string("DATASBASICO: ") + err.what());
    }
  }

  const std::string numeroEcf = l0206 ? cdsImpfis.FieldByName("NRECFIMPRPERS").AsString() : e.programa.nrEcfCaixa;

  FixedRecord r("R01", TamanhoRegistro("R01", v.leiaute));
  // Positions count from 1 and each field starts where the previous one ends: 307 plus 4
  // characters ends at 310, the size of R01. The field at 113 is fitted by TamFixo alone, without
  // the zero filling that Documento14 gives the other 14-character documents.
  r.put(1, 3, "R01")
      .put(4, 20, kal::TamFixo(serie, 20))
      .put(24, 1, kal::TamFixo(v.mfAdicional, 1))
      .put(25, 7, kal::TamFixo("ECF-IF", 7))
      .put(32, 20, kal::TamFixo(mm.marca, 20))
      .put(52, 20, kal::TamFixo(modelo, 20))
      .put(72, 10, kal::TamFixo(l0206 ? "010002" : "010001", 10))
      .put(82, 8, DataAAAAMMDD(basico))
      .put(90, 6, HoraHHNNSS(basico))
      .put(96, 3, kal::TamFixoR(kal::Ajusta(numeroEcf, 3), 3))
      .put(99, 14, Documento14(cli::FormataCNPJ(e.cnpjEmpresa)))
      .put(113, 14, kal::TamFixo(cli::FormataCNPJ(e.cdInscEstaEmpr), 14))
      .put(127, 14, Documento14(e.programa.cnpjDesenvolvedora))
      .put(141, 14, Documento14(e.programa.ieDesenvolvedora))
      .put(155, 14, Documento14(e.programa.imDesenvolvedora))
      .put(169, 40, kal::TamFixo(PreencheInterrogacao(e.programa.razaoDesenvolvedora, 40, e.nomeAlterado), 40))
      .put(209, 40, kal::TamFixo(e.programa.nomePrograma, 40))
      .put(249, 10, kal::TamFixo(e.programa.versaoPrograma, 10))
      .put(259, 32, kal::TamFixo(l0206 ? e.programa.md5ArquivoTxt : e.programa.md5ArquivoExe, 32))
      .put(291, 8, DataAAAAMMDD(e.dataIni))
      .put(299, 8, DataAAAAMMDD(e.dataFin))
      .put(307, 4, l0206 ? "0206" : "0201");
  return r.str();
}

}  // namespace cli::registers
