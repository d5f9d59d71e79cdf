/*
 * Builds the fixed-width text lines of registers R01 to R07 from dataset rows, in layout 0206 or
 * 0201. From R02 on, a LinhasRnn function walks its dataset from the first row and passes rows to
 * a builder, which puts the fields at 1-based positions in a FixedRecord. Each line also carries
 * the answer of the AlteracaoCheck, shown as question marks in the model. Narrower counters in
 * 0201 move later fields left, so positions and TamanhoRegistro must change together. R04, R05 and
 * R06 share one SerieRepetida, so the order of those calls decides which serial a row without one
 * receives.
 */
#include <cmath>

#include "Cli_kal00700/format/format.h"
#include "Cli_kal00700/registers/record.h"
#include "Cli_kal00700/registers/registro_r.h"
#include "kal/cripto.h"
#include "kal/rtl.h"
#include "kal/text.h"

namespace cli::registers {

// Each length is the end of the last field its builder puts: R04 ends at 184 + 14 - 1 = 197 in
// 0206, and two counters that lose three characters each bring it to 191 in 0201. R05 stays at 274
// because its product code widens by the six characters saved. Moving or resizing a field means
// changing the number here as well.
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

// Leaves the cursor of cdsReducaoZ on its first row. LinhaR01, LinhasR02 and LinhasR03 start over
// with First and are not affected, but a caller in the middle of its own walk would lose its
// place.
std::string NumeroUsuarioDaImpressora(ds::Dataset& cdsReducaoZ) {
  cdsReducaoZ.First();
  if (cdsReducaoZ.Eof()) return "01";
  return NumeroUsuario(cdsReducaoZ.FieldByName("NRUSUARIOMFD").AsString());
}

// A row with its own serial replaces the remembered one first, so the sequence A, empty, B, empty
// comes out as A, A, B, B. Call it once for each line and in the order the lines are written,
// since a call can change what the next row gets.
std::string SerieRepetida::serie(std::string_view daLinha) {
  if (!daLinha.empty()) ultima_ = std::string(daLinha);
  return ultima_;
}

// A null pointer or an empty dataset leaves its members as empty strings, and the other files are
// still read. The datasets arrive as const, so each block moves the cursor of a local copy.
DadosPrograma LeDadosPrograma(const ds::Dataset* dadosTavolo, const ds::Dataset* tavolo, const ds::Dataset* arquivosMd5,
                              Leiaute leiaute, int chave) {
  DadosPrograma p;
  const bool l0201 = leiaute == Leiaute::L0201;
  // A field that does not decipher to text (a wrong key) names its file.
  auto dec = [chave](const ds::Dataset& d, std::string_view f) {
    // The two station files are told apart by a column: a dataset that has NRSERIEECF is named
    // Tavolo.cds, the other DADOSTAVOLO.CDS. The name serves the error message and does not change
    // which column is read.
    const bool doTavolo = d.FindField("NRSERIEECF") != nullptr;
    return kal::UncriptoText(d.FieldByName(f).AsString(), chave, doTavolo ? "Tavolo.cds" : "DADOSTAVOLO.CDS", f);
  };
  if (dadosTavolo && !dadosTavolo->IsEmpty()) {
    ds::Dataset d(*dadosTavolo);
    d.First();
    p.cnpjDesenvolvedora = dec(d, "NRCNPJZELMORA");
    p.ieDesenvolvedora = dec(d, "INSCESTADUAL");
    p.imDesenvolvedora = dec(d, "INSCMUNICIPAL");
    p.razaoDesenvolvedora = dec(d, "DSRAZAOSOCIZEL");
    p.nomePrograma = dec(d, "DSNOMECOMERCIAL");
    p.versaoPrograma = dec(d, "DSVERSAOTAVOLO");
    // The two plain copies are read without deciphering because IdentificacaoFalhou compares them
    // as stored with the deciphered values above. In 0206 they stay empty, so that comparison has
    // a meaning for 0201 only.
    if (l0201) {
      p.cnpjDesenvolvedoraPlano = d.FieldByName("NRCNPJZELMORA_D").AsString();
      p.nomeProgramaPlano = d.FieldByName("DSNOMECOMERCIAL_D").AsString();
    }
  }
  if (tavolo && !tavolo->IsEmpty()) {
    ds::Dataset t(*tavolo);
    t.First();
    // Each layout reads only its own columns. As a missing column throws, a 0206 run does not
    // depend on MD5ARQUIVOEXE or NRECFCAIXA being there, nor a 0201 run on MD5ARQUIVOTXT.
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

// All eight tables are asked with kChaveTabela, where the checks made for single lines pass the
// key of one record. The answer reaches LinhaR01 as nomeAlterado and marks the developer's name,
// not the model.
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

// The key is the branch followed directly by the typed serial, without a separator: branch 0001
// and serial ABC give 0001ABC. The order of the two parts matters.
bool AlteracaoImpressora(AlteracaoCheck& check, std::string_view cdFilial, std::string_view serieDigitada) {
  return VerificaGrupo(check, {{"IMPFISPERS", "NRSERIEIMPRPERS", std::string(cdFilial) + std::string(serieDigitada)}});
}

bool AlteracaoFilial(AlteracaoCheck& check, std::string_view cdFilial) {
  return VerificaGrupo(check, {{"FILIAL", "NRINSJURFILI", std::string(cdFilial)}});
}

// One difference is enough for true. The texts are compared exactly, so punctuation or letter case
// counts as a difference. A digest list without the TVL.EXE row leaves md5TvlExe empty, which
// differs from whatever digest md5ArquivoExe holds.
bool IdentificacaoFalhou(const DadosPrograma& programa, std::string_view serieEstacao,
                         std::string_view nrSerieEcfConfigurada, bool empresaAlterada, bool impressoraAlterada,
                         bool filialAlterada) {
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

// The caller places the cursor of cdsImpfis on the printer; cdsReducaoZ is moved to its first row
// here. The layout changes where some contents come from, but not the positions: the line has 310
// characters in both.
std::string LinhaR01(const ds::Dataset& cdsImpfis, ds::Dataset& cdsReducaoZ, const ValoresMovimento& v,
                     const EntradaR01& e) {
  const bool l0206 = v.leiaute == Leiaute::L0206;

  // A typed serial wins in both layouts. Without one, 0206 describes the printer at the cursor and
  // 0201 the station's own.
  std::string serie = v.serieDigitada;
  if (serie.empty()) serie = l0206 ? cdsImpfis.FieldByName("NRSERIEIMPRPERS").AsString() : e.serieEstacao;

  std::string modMarca;
  cdsReducaoZ.First();
  if (!cdsReducaoZ.Eof()) modMarca = cdsReducaoZ.FieldByName("DSMODMARCAECF").AsString();
  // A printer without a reduction in the period is still described by its
  // own row of the branch's printers, not by the station printer's type.
  if (l0206 && kal::EmptyString(modMarca) && !cdsImpfis.Eof())
    if (const ds::Field* f = cdsImpfis.FindField("DSMODMARCAECF")) modMarca = f->AsString();
  // Brand and model come from the same text. When no row supplied one, idTipoImpFis is the
  // fallback.
  const MarcaModelo mm = MarcaModeloDaLinha(modMarca, v.idTipoImpFis);
  // Only 0201 marks the model of R01, through identificacaoFalhou. The developer's name is marked
  // in both layouts, through nomeAlterado.
  const std::string modelo = l0206 ? mm.modelo : PreencheInterrogacao(mm.modelo, 20, e.identificacaoFalhou);

  // The moment supplied by the caller stands when DATASBASICO is empty. A text that does not
  // convert stops the line, and the error is thrown again with the field's name in front so that
  // the message tells which value was wrong.
  kal::TDateTime basico = e.agora;
  if (!e.dataSBasico.empty()) {
    try {
      basico = kal::StrToDateTime(e.dataSBasico);
    } catch (const kal::EConvertError& err) {
      throw kal::EConvertError(std::string("DATASBASICO: ") + err.what());
    }
  }

  const std::string numeroEcf = l0206 ? cdsImpfis.FieldByName("NRECFIMPRPERS").AsString() : e.programa.nrEcfCaixa;

  // The fields written through Documento14 are zero-filled, so a document of 12 digits gets two
  // zeros in front. The one at position 113 goes through TamFixo alone and gets no such filling
  // here.
  FixedRecord r("R01", TamanhoRegistro("R01", v.leiaute));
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

namespace {

std::string Texto(const ds::Dataset& d, std::string_view column) { return d.FieldByName(column).AsString(); }

// An empty DSMODMARCAECF falls back directly to the printer type. The printer's own
// modMarcaImpressora, which Modelo tries for R04 to R07, is not consulted for reductions.
std::string ModeloDaReducao(const ds::Dataset& red, const ValoresMovimento& v, GrafiaModelo grafia) {
  return MarcaModeloDaLinha(Texto(red, "DSMODMARCAECF"), v.idTipoImpFis, grafia).modelo;
}

// The seven checks share the key of one reduction and give a single answer. It shows in the model
// field only; the counters, dates and total are written from the row either way.
std::string LinhaR02(const ds::Dataset& red, const ValoresMovimento& v, AlteracaoCheck& check) {
  const bool l0206 = v.leiaute == Leiaute::L0206;
  const std::string k = ChaveReducao(red);
  const bool alterado = VerificaGrupo(check, {{"REDUCAOZ", "NRSERIEREDZ", k},
                                              {"REDUCAOZ", "NRREDREDZ", k},
                                              {"REDUCAOZ", "NRULTCFREDZ", k},
                                              {"REDUCAOZ", "NRREINIREDZ", k},
                                              {"REDUCAOZ", "DTREDUCAOZ", k},
                                              {"REDUCAOZ", "DTEMISREDZ", k},
                                              {"REDUCAOZ", "VRVENBRUREDZ", k}});
  const std::string modelo = ModeloDaReducao(red, v, l0206 ? GrafiaModelo::R02_0206 : GrafiaModelo::Padrao);
  const int coo = l0206 ? 9 : 6;  // 0201 has a six-digit COO; the fields after it move left
  // The shift is 0 in 0206 and 3 in 0201. The counter at 53 then ends at 58 instead of 61, and the
  // next field starts at 62 - 3 = 59, leaving no gap. Every field after the counter has to
  // subtract it.
  const int s = 9 - coo;
  const kal::TDateTime emissao = red.FieldByName("DTEMISREDZ").AsDateTime();

  FixedRecord r("R02", TamanhoRegistro("R02", v.leiaute));
  r.put(1, 3, "R02")
      .put(4, 20, kal::TamFixo(Texto(red, "NRSERIEREDZ"), 20))
      .put(24, 1, kal::TamFixo(v.mfAdicional, 1))
      .put(25, 20, kal::TamFixo(PreencheInterrogacao(modelo, 20, alterado), 20))
      .put(45, 2, v.numeroUsuario)
      .put(47, 6, kal::TamFixoR(Contador(red.FieldByName("NRREDREDZ"), 6), 6))
      .put(53, coo, kal::TamFixoR(Contador(red.FieldByName("NRULTCFREDZ"), coo), coo))
      .put(62 - s, 6, kal::TamFixoR(Contador(red.FieldByName("NRREINIREDZ"), 6), 6))
      .put(68 - s, 8, DataAAAAMMDD(red.FieldByName("DTREDUCAOZ").AsDateTime()))
      .put(76 - s, 8, DataAAAAMMDD(emissao))
      .put(84 - s, 6, HoraHHNNSS(emissao))
      .put(90 - s, 14, Valor(red.FieldByName("VRVENBRUREDZ").AsFloat(), 14))
      .put(104 - s, 1, "S");
  return r.str();
}

// One R03 line; the serial and CRZ texts are the caller's (the tax lines
// take them from the tax row).
std::string LinhaR03(std::string_view serie, std::string_view modelo, std::string_view crz,
                     std::string_view totalizador, std::string_view valor, const ValoresMovimento& v) {
  // The value arrives already formatted to 13 characters by the caller and is put as it is. At 60
  // + 13 - 1 = 72 it closes the line, whose positions are the same in both layouts.
  FixedRecord r("R03", TamanhoRegistro("R03", v.leiaute));
  r.put(1, 3, "R03")
      .put(4, 20, kal::TamFixo(serie, 20))
      .put(24, 1, kal::TamFixo(v.mfAdicional, 1))
      .put(25, 20, kal::TamFixo(modelo, 20))
      .put(45, 2, v.numeroUsuario)
      .put(47, 6, kal::TamFixoR(crz, 6))
      .put(53, 7, kal::TamFixo(totalizador, 7))
      .put(60, 13, valor);
  return r.str();
}

// The date is compared as a date-time value and the other four columns as text. These are the same
// five columns that locate the OPNF row, so totalizers and tax rows are tied to a reduction by one
// rule.
bool MesmaReducao(const ds::Dataset& a, const ds::Dataset& b) {
  for (const char* c : {"CDFILIAL", "CDCAIXA", "NRECFREDZ", "NRSERIEREDZ"})
    if (Texto(a, c) != Texto(b, c)) return false;
  return a.FieldByName("DTREDUCAOZ").AsDateTime() == b.FieldByName("DTREDUCAOZ").AsDateTime();
}

}  // namespace

std::vector<std::string> LinhasR02(ds::Dataset& cdsReducaoZ, const ValoresMovimento& v, AlteracaoCheck& check) {
  std::vector<std::string> lines;
  for (cdsReducaoZ.First(); !cdsReducaoZ.Eof(); cdsReducaoZ.Next()) lines.push_back(LinhaR02(cdsReducaoZ, v, check));
  return lines;
}

// The reduction is only read, so a caller can be walking it, while the cursors of the other two
// datasets are moved. A reduction with its six fixed totals at zero and no tax rows still yields
// one line, OPNF.
std::vector<std::string> LinhasR03DaReducao(const ds::Dataset& red, ds::Dataset& cdsTotalizadores,
                                            ds::Dataset& cdsImpostoRedZ, const ValoresMovimento& v,
                                            AlteracaoCheck& check) {
  std::vector<std::string> lines;
  const std::string k = ChaveReducao(red);
  const std::vector<Verificacao> base = {{"REDUCAOZ", "NRSERIEREDZ", k}, {"REDUCAOZ", "NRREDREDZ", k}};
  // Returns a copy of the two checks common to the reduction with the line's own checks added at
  // the end. The base list itself must stay unchanged, as each later line starts from it again.
  auto grupo = [&base](std::vector<Verificacao> extra) {
    std::vector<Verificacao> g = base;
    g.insert(g.end(), extra.begin(), extra.end());
    return g;
  };
  const std::string serie = Texto(red, "NRSERIEREDZ");
  const std::string modelo = ModeloDaReducao(red, v, GrafiaModelo::Padrao);
  const std::string crz = Contador(red.FieldByName("NRREDREDZ"), 6);

  struct Fixo {
    const char* codigo;
    const char* coluna;
  };
  // The order of this list is the order of the lines in the register. The column names the total
  // read from the reduction, and the code goes into the seven-character totalizer field.
  for (const Fixo f : {Fixo{"F1", "VRSTRIBREDZ"}, Fixo{"I1", "VRISENCREDZ"}, Fixo{"N1", "VRNINCIDREDZ"},
                       Fixo{"Can-T", "VRTOTCANREDZ"}, Fixo{"DT", "VRTOTDESREDZ"}, Fixo{"AT", "VRTOTACRREDZ"}}) {
    const double valor = red.FieldByName(f.coluna).AsFloat();
    // Totals of zero or less produce no line. The test comes before the check, so alterations are
    // asked about only for lines that are written.
    if (valor <= 0) continue;
    const bool alterado = VerificaGrupo(check, base);
    lines.push_back(LinhaR03(serie, PreencheInterrogacao(modelo, 20, alterado), crz, f.codigo, Valor(valor, 13), v));
  }

  // The reduction's non-fiscal total; a reduction without non-fiscal
  // totalizers has no row and writes 0.
  double opnf = 0;
  // The key values follow the order of the column names, so both lists must be changed together.
  // When no row matches, the total keeps its 0 instead of taking the value of another reduction's
  // row.
  if (cdsTotalizadores.Locate("CDFILIAL;CDCAIXA;NRECFREDZ;DTREDUCAOZ;NRSERIEREDZ",
                              {red.FieldByName("CDFILIAL").AsValue(), red.FieldByName("CDCAIXA").AsValue(),
                               red.FieldByName("NRECFREDZ").AsValue(), red.FieldByName("DTREDUCAOZ").AsValue(),
                               red.FieldByName("NRSERIEREDZ").AsValue()}))
    opnf = cdsTotalizadores.FieldByName("VALOR").AsFloat();
  {
    // This line does not depend on the search above: the check is made and OPNF is written even
    // with a total of 0.
    const bool alterado = VerificaGrupo(check, grupo({{"TOTNFISCREDZ", "NRTOTNFISCRZ", k}}));
    lines.push_back(LinhaR03(serie, PreencheInterrogacao(modelo, 20, alterado), crz, "OPNF", Valor(opnf, 13), v));
  }

  // The whole dataset is scanned for each reduction and rows of other reductions are skipped
  // rather than ending the loop. The tax rows therefore need not be grouped or sorted, and keep
  // their dataset order in the output.
  for (cdsImpostoRedZ.First(); !cdsImpostoRedZ.Eof(); cdsImpostoRedZ.Next()) {
    if (!MesmaReducao(cdsImpostoRedZ, red)) continue;
    const std::string kt = ChaveImposto(cdsImpostoRedZ);
    const bool alterado =
        VerificaGrupo(check, grupo({{"IMPOSTOREDZ", "NRSEQALIQIMPRZ", kt}, {"IMPOSTOREDZ", "VRALIQIMPRZ", kt}}));
    // The tax row's CRZ is its text, not read as a number.
    const std::string crzImposto = kal::Ajusta(kal::Utf8Substr(Texto(cdsImpostoRedZ, "NRREDREDZ"), 0, 6), 6);
    // The serial and the CRZ come from the tax row, but the model is the one worked out from the
    // reduction. The amount is VRBCALCIMPRZ, while VRALIQIMPRZ serves only to form the totalizer
    // code.
    lines.push_back(LinhaR03(
        Texto(cdsImpostoRedZ, "NRSERIEREDZ"), PreencheInterrogacao(modelo, 20, alterado), crzImposto,
        CodigoTotalizador(Texto(cdsImpostoRedZ, "NRSEQALIQIMPRZ"), cdsImpostoRedZ.FieldByName("VRALIQIMPRZ").AsFloat()),
        Valor(cdsImpostoRedZ.FieldByName("VRBCALCIMPRZ").AsFloat(), 13), v));
  }
  return lines;
}

// The cursor of cdsReducaoZ must not move during the inner call, which is why the reduction is
// passed on as const and only the other two datasets are walked there.
std::vector<std::string> LinhasR03(ds::Dataset& cdsReducaoZ, ds::Dataset& cdsTotalizadores, ds::Dataset& cdsImpostoRedZ,
                                   const ValoresMovimento& v, AlteracaoCheck& check) {
  std::vector<std::string> lines;
  for (cdsReducaoZ.First(); !cdsReducaoZ.Eof(); cdsReducaoZ.Next()) {
    auto part = LinhasR03DaReducao(cdsReducaoZ, cdsTotalizadores, cdsImpostoRedZ, v, check);
    lines.insert(lines.end(), part.begin(), part.end());
  }
  return lines;
}

namespace {

double Numero(const ds::Dataset& d, std::string_view column) { return d.FieldByName(column).AsFloat(); }

// Tries the row's brand and model, then those of the printer, then the printer type. The question
// marks are applied before the final fitting, so the result has the width of the field with or
// without them.
std::string Modelo(const ds::Dataset& d, const ValoresMovimento& v, GrafiaModelo grafia, bool alterado) {
  std::string modMarca = Texto(d, "DSMODMARCAECF");
  if (kal::EmptyString(modMarca)) modMarca = v.modMarcaImpressora;
  const std::string m = MarcaModeloDaLinha(modMarca, v.idTipoImpFis, grafia).modelo;
  return kal::TamFixo(PreencheInterrogacao(m, 20, alterado), 20);
}

// The coupon numbers of R04 and R05: zero-filled to 9 in layout 0206, the
// column's text in 6 characters in layout 0201.
std::string NumeroCupom(const ds::Dataset& d, std::string_view column, bool l0206) {
  return l0206 ? kal::TamFixo(kal::Ajusta(Texto(d, column), 9), 9) : kal::TamFixo(Texto(d, column), 6);
}

// A value cut after the cents, as the lines that declare truncation ("T")
// ask; the product is first taken to six decimals, so 3 x 4.15 (held as
// 12.4499999...) is 12.45 and 1.5 x 12.33 is 18.49.
double Trunca2(double value) {
  // Rounding to six decimals happens on the cents. A binary error such as 1244.9999999999998
  // becomes 1245 and does not lose a cent, while a real half cent as in 1849.5 survives and is
  // left for the truncation to drop.
  const double centavos = std::round(value * 100 * 1e6) / 1e6;
  return std::trunc(centavos) / 100;
}

// The line keeps the order in which the sale's two coupon numbers are put: NRCONTCUPOMFISC first,
// then NRCUPOMFIS. R05 and R07 put them the other way round, so the pair cannot be copied between
// builders.
std::string LinhaR04(const ds::Dataset& d, const ValoresMovimento& v, AlteracaoCheck& check, SerieRepetida& serie) {
  const bool l0206 = v.leiaute == Leiaute::L0206;
  const std::string k = ChaveVenda(d);
  const bool alterado = VerificaGrupo(check, {{"VENDA", "NRSERIEIMPVND", k},
                                              {"VENDA", "NRCONTCUPOMFISC", k},
                                              {"VENDA", "NRCUPOMFIS", k},
                                              {"VENDA", "IDSITUVENDA", k},
                                              {"ITEMVENDA", "QTPRODVEND", k},
                                              {"ITEMVENDA", "VRUNITVEND", k}});

  const double desconto = Numero(d, "VRDESCONTOT");
  const double acrescimo = Numero(d, "VRACRESTOTAL");
  // The totals are the sale's own, whether or not it moved the cash (a
  // house account's coupon is still a sale of its items): the subtotal is
  // the sum of its items, the net total that subtotal less the discount
  // plus the surcharge, both applied.
  const double subtotal = Numero(d, "VRPARCIAL");

  // A subtotal of zero writes 14 zeros here and in the net total. The discount and surcharge then
  // have no part in the net total, but their own fields are still written.
  std::string subtotalTxt = subtotal == 0 ? std::string(14, '0') : Valor(subtotal, 14);
  std::string liquido(14, '0');
  if (subtotal != 0) {
    // A subtotal of 100.00 with a discount of 10.00 and a surcharge of 5.00 gives 95.00, read back
    // as the number 9500 and filled to 00000000009500.
    const double total = subtotal - desconto + acrescimo;
    // The digits read back as a number lose their leading zeros.
    liquido = kal::Ajusta(std::to_string(kal::StrToInt64(cli::RetiraVirgula(kal::FormatFloat("#.00", total)))), 14);
  }

  std::string ordem;
  // In 0206 a surcharge takes precedence when both are present, and a blank says there is neither.
  // In 0201 the larger of the two decides and there is no blank: equal amounts, two zeros
  // included, give D.
  if (l0206) ordem = acrescimo != 0 ? "A" : desconto != 0 ? "D" : " ";
  else ordem = desconto < acrescimo ? "A" : "D";

  // The buyer's document as digits (and the letters of a new CNPJ), as H2
  // writes it: the store may hold it punctuated.
  const std::string inscricao = cli::SoDigitosELetras(Texto(d, "NRINSCRCONS"));
  const int w = l0206 ? 9 : 6;  // COO and CCF; the fields after them move 6 left in 0201
  // Both counters shrink by three characters in 0201, so the shift is 6: the second one ends at 58
  // and the date starts at 65 - 6 = 59.
  const int s = 2 * (9 - w);

  // The V flags beside the discount and the surcharge are fixed in 0201 but in 0206 appear only
  // with an amount other than zero. Only the state O writes N at position 129 less the shift;
  // another state, or an empty one, writes S.
  FixedRecord r("R04", TamanhoRegistro("R04", v.leiaute));
  r.put(1, 3, "R04")
      .put(4, 20, kal::TamFixo(serie.serie(Texto(d, "NRSERIEIMP")), 20))
      .put(24, 1, kal::TamFixo(v.mfAdicional, 1))
      .put(25, 20, Modelo(d, v, GrafiaModelo::Padrao, alterado))
      .put(45, 2, v.numeroUsuario)
      .put(47, w, NumeroCupom(d, "NRCONTCUPOMFISC", l0206))
      .put(47 + w, w, NumeroCupom(d, "NRCUPOMFIS", l0206))
      .put(65 - s, 8, DataAAAAMMDD(d.FieldByName("DTVENDA").AsDateTime()))
      .put(73 - s, 14, subtotalTxt)
      .put(87 - s, 13, Valor(desconto, 13))
      .put(100 - s, 1, !l0206 || desconto != 0 ? "V" : " ")
      .put(101 - s, 13, Valor(acrescimo, 13))
      .put(114 - s, 1, !l0206 || acrescimo != 0 ? "V" : " ")
      .put(115 - s, 14, liquido)
      .put(129 - s, 1, Texto(d, "IDSITUVENDA") == "O" ? "N" : "S")
      .put(130 - s, 13, std::string(13, '0'))
      .put(143 - s, 1, ordem)
      .put(144 - s, 40, kal::TamFixo(Texto(d, "NMCONSVEND"), 40))
      .put(184 - s, 14, inscricao.empty() ? std::string(14, '0') : kal::TamFixo(kal::Ajusta(inscricao, 14), 14));
  return r.str();
}

std::string LinhaR05(const ds::Dataset& d, const ValoresMovimento& v, AlteracaoCheck& check, SerieRepetida& serie) {
  const bool l0206 = v.leiaute == Leiaute::L0206;
  // The item's keys extend the sale's (ChaveItem, ChaveItemCancelado).
  const std::string kv = ChaveVenda(d);
  // The keys grow by plain concatenation: sale, then item sequence, then product code for the
  // cancelled-item check. Each table must be asked with the key of its own level, so changing the
  // order of the parts would look up another record.
  const std::string ki = kv + Texto(d, "NRSEQUITVEND");
  const std::string kc = ki + Texto(d, "CDPRODUTO");
  const bool alterado = VerificaGrupo(check, {{"VENDA", "NRSERIEIMPVND", kv},
                                              {"VENDA", "NRCONTCUPOMFISC", kv},
                                              {"VENDA", "NRCUPOMFIS", kv},
                                              {"ITEMVENDA", "CDPRODUTO", ki},
                                              {"ITEMVENDA", "QTPRODVEND", ki},
                                              {"ITEMVENDA", "VRUNITVEND", ki},
                                              {"ITEMVENDA", "CDORDALIQIMPR", ki},
                                              {"ITVENDACAN", "ITVENDACAN", kc}});

  // The product code falls back to CDARVPROD when CDPRODIMPFIS is empty, so the line still
  // identifies its item.
  std::string codigo = Texto(d, "CDPRODIMPFIS");
  if (kal::EmptyString(codigo)) codigo = Texto(d, "CDARVPROD");
  std::string cest = Texto(d, "CDCEST");
  std::erase(cest, '.');
  // The two codes go in front of the name, each closed by a number sign. With 100 characters
  // available, an overlong text loses the end of the name and not the codes; an empty code still
  // leaves its signs in place.
  const std::string descricao = "#" + cest + "#" + Texto(d, "CDCLASFISC") + "#" + Texto(d, "NMPRODUTO");
  const double quantidade = Numero(d, "QTPRODVEND");
  const double unitario = Numero(d, "VRUNITVEND");
  const bool cancelado = Texto(d, "IDCANCELADO") == "S";
  const int w = l0206 ? 9 : 6;     // COO and CCF
  // The widening keeps the description at 82 in both layouts: 50 + 18 + 14 in 0206 and 50 + 12 +
  // 20 in 0201. No later field needs a shift.
  const int wc = l0206 ? 14 : 20;  // the product code takes the six characters 0201 saves

  // The item total is truncated by Trunca2 to agree with the T written at position 271.
  // VRACRITVEND is written only for an item whose IDCANCELADO is S; other items get zeros there.
  FixedRecord r("R05", TamanhoRegistro("R05", v.leiaute));
  r.put(1, 3, "R05")
      .put(4, 20, kal::TamFixo(serie.serie(Texto(d, "NRSERIEIMP")), 20))
      .put(24, 1, kal::TamFixo(v.mfAdicional, 1))
      .put(25, 20, Modelo(d, v, GrafiaModelo::Padrao, alterado))
      .put(45, 2, v.numeroUsuario)
      .put(47, w, NumeroCupom(d, "NRCUPOMFIS", l0206))
      .put(47 + w, w, NumeroCupom(d, "NRCONTCUPOMFISC", l0206))
      .put(47 + 2 * w, 3, kal::TamFixo(kal::Utf8Substr(Texto(d, "NRORDEMCUPOM"), 2, 3), 3))
      .put(50 + 2 * w, wc, kal::TamFixo(codigo, wc))
      .put(82, 100, kal::TamFixo(descricao, 100))
      .put(182, 7, Quantidade(quantidade, 7))
      .put(189, 3, kal::TamFixo(Texto(d, "SGUNIDADE"), 3))
      .put(192, 8, Valor(unitario, 8))
      .put(200, 8, std::string(8, '0'))
      .put(208, 8, std::string(8, '0'))
      .put(216, 14, Valor(Trunca2(quantidade * unitario), 14))
      .put(230, 7, kal::TamFixo(CodigoTotalizador(Texto(d, "CDORDALIQIMPR"), Numero(d, "VRALIQIMPR")), 7))
      .put(237, 1, kal::TamFixo(Texto(d, "IDCANCELADO"), 1))
      .put(238, 7, std::string(7, '0'))
      .put(245, 13, std::string(13, '0'))
      .put(258, 13, cancelado ? Valor(Numero(d, "VRACRITVEND"), 13) : std::string(13, '0'))
      .put(271, 1, "T")
      .put(272, 1, kal::TamFixo(Texto(d, "IDORIGPRODPR"), 1))
      .put(273, 1, "3")
      .put(274, 1, "2");
  return r.str();
}

// The first n characters of a column, zero-filled to n.
std::string Primeiros(const ds::Dataset& d, std::string_view column, int n) {
  // The text is cut before it is filled: a longer number keeps its leading characters, and 123
  // taken to six gives 000123. The text is not converted to a number, unlike the counters that go
  // through Contador.
  return kal::Ajusta(kal::Utf8Substr(Texto(d, column), 0, n), n);
}

// Takes part in the serial repetition with R04 and R05, so a document without a serial can receive
// the one last written by either of them.
std::string LinhaR06(const ds::Dataset& d, const ValoresMovimento& v, AlteracaoCheck& check, SerieRepetida& serie) {
  const bool l0206 = v.leiaute == Leiaute::L0206;
  const std::string k = ChaveDocumento(d);
  const bool alterado = VerificaGrupo(check, {{"DOCNFISCECF", "NRSERIEEFCDOCNF", k},
                                              {"DOCNFISCECF", "NRCOODOCNFIS", k},
                                              {"DOCNFISCECF", "NRGNFDOCNFIS", k},
                                              {"DOCNFISCECF", "NRCDCDOCNFIS", k},
                                              {"DOCNFISCECF", "IDTPDENOMDOCNF", k},
                                              {"DOCNFISCECF", "DTHRFINEMISEFC", k}});
  // Date and time of the line are both taken from this one value, so they belong to the same
  // moment.
  const kal::TDateTime fim = d.FieldByName("DTHRFINEMISEFC").AsDateTime();
  const int w = l0206 ? 9 : 6;  // COO; the fields after it move 3 left in 0201
  // Only one counter narrows in this register, so the shift is 3: it ends at 52 in 0201 and the
  // next field starts at 56 - 3 = 53.
  const int s = 9 - w;

  FixedRecord r("R06", TamanhoRegistro("R06", v.leiaute));
  r.put(1, 3, "R06")
      .put(4, 20, kal::TamFixo(serie.serie(Texto(d, "NRSERIEEFCDOCNF")), 20))
      .put(24, 1, kal::TamFixo(v.mfAdicional, 1))
      .put(25, 20, Modelo(d, v, l0206 ? GrafiaModelo::R06_0206 : GrafiaModelo::Padrao, alterado))
      .put(45, 2, v.numeroUsuario)
      .put(47, w, Primeiros(d, "NRCOODOCNFIS", w))
      .put(56 - s, 6, Primeiros(d, "NRGNFDOCNFIS", 6))
      .put(62 - s, 6, Primeiros(d, "NRGRGDOCNFIS", 6))
      .put(68 - s, 4, Primeiros(d, "NRCDCDOCNFIS", 4))
      .put(72 - s, 2, kal::TamFixo(Texto(d, "IDTPDENOMDOCNF"), 2))
      .put(74 - s, 8, DataAAAAMMDD(fim))
      .put(82 - s, 6, HoraHHNNSS(fim));
  return r.str();
}

std::string LinhaR07(const ds::Dataset& d, const ValoresMovimento& v, AlteracaoCheck& check) {
  const bool l0206 = v.leiaute == Leiaute::L0206;
  const std::string kd = ChaveDocumento(d);
  bool alterado;
  // The text 0 marks a payment without a fiscal coupon, and then only the document's record is
  // checked. Another text, an empty one included, takes the branch that checks the sale as well.
  if (Texto(d, "NRCONTCUPOMFISC") != "0") {  // a fiscal coupon
    const std::string kv = ChaveVenda(d);
    alterado = VerificaGrupo(check, {{"VENDA", "NRSERIEIMPVND", kv},
                                     {"VENDA", "NRCONTCUPOMFISC", kv},
                                     {"VENDA", "NRCUPOMFIS", kv},
                                     {"DOCNFISCECF", "NRGNFDOCNFIS", kd}});
  } else {
    alterado = VerificaGrupo(check, {{"DOCNFISCECF", "NRSERIEEFCDOCNF", kd},
                                     {"DOCNFISCECF", "NRCOODOCNFIS", kd},
                                     {"DOCNFISCECF", "NRGNFDOCNFIS", kd}});
  }

  // The fallback is the typed serial, not the one remembered by SerieRepetida: payment lines
  // neither use nor change the repetition shared by R04 to R06.
  std::string serie = Texto(d, "NRSERIEREDZ");
  if (serie.empty()) serie = v.serieDigitada;
  const double valor = Numero(d, "VRMOVIVEND");
  // A row of kind C writes S and repeats its amount in the last field. Other rows write N and
  // zeros there, while the payment amount itself is written in both cases.
  const bool estorno = Texto(d, "IDTIPOMOVIVE") == "C";
  const int w = l0206 ? 9 : 6;  // COO and CCF
  const int s = 2 * (9 - w);

  FixedRecord r("R07", TamanhoRegistro("R07", v.leiaute));
  r.put(1, 3, "R07")
      .put(4, 20, kal::TamFixo(serie, 20))
      .put(24, 1, kal::TamFixo(v.mfAdicional, 1))
      .put(25, 20, Modelo(d, v, GrafiaModelo::Padrao, alterado))
      .put(45, 2, v.numeroUsuario)
      .put(47, w, Contador(d.FieldByName("NRCUPOMFIS"), w))
      .put(47 + w, w, Contador(d.FieldByName("NRCONTCUPOMFISC"), w))
      .put(65 - s, 6, Contador(d.FieldByName("NRGNFDOCNFIS"), 6))
      .put(71 - s, 15, kal::TamFixo(Texto(d, "NMTIPORECE"), 15))
      .put(86 - s, 13, Valor(valor, 13))
      .put(99 - s, 1, estorno ? "S" : "N")
      .put(100 - s, 13, estorno ? Valor(valor, 13) : std::string(13, '0'));
  return r.str();
}

}  // namespace

// A row with its own serial updates the object passed in. It must therefore be the one later given
// to LinhasR05 and LinhasR06, or their rows without a serial would not continue from these sales.
std::vector<std::string> LinhasR04(ds::Dataset& cdsDadosVenda, const ValoresMovimento& v, AlteracaoCheck& check,
                                   const VerificaMovCaixaFn& /*not consulted*/, SerieRepetida& serie) {
  std::vector<std::string> lines;
  for (cdsDadosVenda.First(); !cdsDadosVenda.Eof(); cdsDadosVenda.Next())
    lines.push_back(LinhaR04(cdsDadosVenda, v, check, serie));
  return lines;
}

std::vector<std::string> LinhasR05(ds::Dataset& cdsDetalhesVenda, const ValoresMovimento& v, AlteracaoCheck& check,
                                   SerieRepetida& serie) {
  std::vector<std::string> lines;
  for (cdsDetalhesVenda.First(); !cdsDetalhesVenda.Eof(); cdsDetalhesVenda.Next())
    lines.push_back(LinhaR05(cdsDetalhesVenda, v, check, serie));
  return lines;
}

std::vector<std::string> LinhasR06(ds::Dataset& cdsDocsEmitidos, const ValoresMovimento& v, AlteracaoCheck& check,
                                   SerieRepetida& serie) {
  std::vector<std::string> lines;
  for (cdsDocsEmitidos.First(); !cdsDocsEmitidos.Eof(); cdsDocsEmitidos.Next())
    lines.push_back(LinhaR06(cdsDocsEmitidos, v, check, serie));
  return lines;
}

// The skipped kinds are tested before the line is built, so their counters are not converted and
// cannot throw. Kind S is left out in 0201 but written in 0206, so the two layouts can give
// different numbers of lines for the same rows.
std::vector<std::string> LinhasR07(ds::Dataset& cdsMeiosPagamentos, const ValoresMovimento& v, AlteracaoCheck& check) {
  std::vector<std::string> lines;
  for (cdsMeiosPagamentos.First(); !cdsMeiosPagamentos.Eof(); cdsMeiosPagamentos.Next()) {
    const std::string tipo = Texto(cdsMeiosPagamentos, "IDTIPOMOVIVE");
    if (tipo == "G" || (v.leiaute == Leiaute::L0201 && tipo == "S")) continue;
    lines.push_back(LinhaR07(cdsMeiosPagamentos, v, check));
  }
  return lines;
}

}  // namespace cli::registers
