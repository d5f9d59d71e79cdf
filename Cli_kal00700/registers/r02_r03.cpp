/*
 * Turns the printer's daily reductions into R02 and R03 lines. LinhasR02 writes one line per
 * reduction, while LinhasR03 gathers for each reduction its positive fixed totals, one non-fiscal
 * total and its tax rows. Both walk cdsReducaoZ with its cursor, and the helpers read whatever row
 * that cursor is on. The answer of the alteration checker goes with the model name into
 * PreencheInterrogacao, so it has to be obtained before the line is put together.
 */
#include "Cli_kal00700/registers/movimento.h"
#include "Cli_kal00700/registers/record.h"
#include "kal/text.h"

namespace cli::registers {
namespace {

std::string Texto(const ds::Dataset& d, std::string_view column) { return d.FieldByName(column).AsString(); }

// Only the model half of the result is used here. The grafia argument selects the spelling, which
// for R02 in layout 0206 differs from the standard one.
std::string ModeloDaReducao(const ds::Dataset& red, const ValoresMovimento& v, GrafiaModelo grafia) {
  return MarcaModeloDaLinha(Texto(red, "DSMODMARCAECF"), v.idTipoImpFis, grafia).modelo;
}

// Reads the current row of red and does not move it. The seven columns are asked under the one key
// of this reduction, so a single answer covers the whole line.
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
  const std::string modelo =
      ModeloDaReducao(red, v, l0206 ? GrafiaModelo::R02_0206 : GrafiaModelo::Padrao);
  const int coo = l0206 ? 9 : 6;  // 0201 has a six-digit COO; the fields after it move left
  // The shift is 0 in layout 0206 and 3 in 0201. The COO starts at 53; with 6 digits it ends at
  // 58, and the next field starts at 62 - 3 = 59. The closing "S" lands on 104 or 101, the two
  // sizes of R02.
  const int s = 9 - coo;
  const kal::TDateTime emissao = red.FieldByName("DTEMISREDZ").AsDateTime();

  FixedRecord r("R02", TamanhoRegistro("R02", v.leiaute));
  // DTEMISREDZ supplies both the date and the time field, while DTREDUCAOZ gives only a date.
  // numeroUsuario is put without fitting, so it must already have 2 characters.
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
  // R03 has the same positions in both layouts: the value starts at 60 and its 13 characters end
  // at 72. valor is written as received, so callers format it to 13 beforehand.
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

// Two rows belong to the same reduction when branch, till, printer number and serial agree as
// texts and the reduction date agrees as a date value. Comparing the date as a value keeps its
// text format out of the decision.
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

// The lines come in a fixed order: the totals of the reduction row, then OPNF, then the tax rows.
// The cursors of cdsTotalizadores and cdsImpostoRedZ are moved on the way, but red stays on its
// row, so the caller can go on walking it.
std::vector<std::string> LinhasR03DaReducao(const ds::Dataset& red, ds::Dataset& cdsTotalizadores,
                                            ds::Dataset& cdsImpostoRedZ, const ValoresMovimento& v,
                                            AlteracaoCheck& check) {
  std::vector<std::string> lines;
  const std::string k = ChaveReducao(red);
  const std::vector<Verificacao> base = {{"REDUCAOZ", "NRSERIEREDZ", k}, {"REDUCAOZ", "NRREDREDZ", k}};
  // Copies the two checks common to R03 and adds those of the line at hand, leaving base unchanged
  // for the next line.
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
  // The order of this table is the order of the lines in the file. A new total needs its code, at
  // most 7 characters to fit the field, and its column in the reduction row.
  for (const Fixo f : {Fixo{"F1", "VRSTRIBREDZ"}, Fixo{"I1", "VRISENCREDZ"}, Fixo{"N1", "VRNINCIDREDZ"},
                       Fixo{"Can-T", "VRTOTCANREDZ"}, Fixo{"DT", "VRTOTDESREDZ"}, Fixo{"AT", "VRTOTACRREDZ"}}) {
    const double valor = red.FieldByName(f.coluna).AsFloat();
    // Zero and negative totals get no line, so a reduction with F1 = 10, I1 = 0 and DT = 2 yields
    // F1 and DT here.
    if (valor <= 0) continue;
    const bool alterado = VerificaGrupo(check, base);
    lines.push_back(LinhaR03(serie, PreencheInterrogacao(modelo, 20, alterado), crz, f.codigo, Valor(valor, 13), v));
  }

  // The reduction's non-fiscal total; a reduction without non-fiscal
  // totalizers has no row and writes 0.
  double opnf = 0;
  // Five columns identify the reduction. If Locate fails, VALOR is not read at all, since the
  // cursor would then be on a row that is not this reduction's.
  if (cdsTotalizadores.Locate("CDFILIAL;CDCAIXA;NRECFREDZ;DTREDUCAOZ;NRSERIEREDZ",
                              {red.FieldByName("CDFILIAL").AsValue(), red.FieldByName("CDCAIXA").AsValue(),
                               red.FieldByName("NRECFREDZ").AsValue(), red.FieldByName("DTREDUCAOZ").AsValue(),
                               red.FieldByName("NRSERIEREDZ").AsValue()}))
    opnf = cdsTotalizadores.FieldByName("VALOR").AsFloat();
  {
    // Unlike the totals above, OPNF is written even when it is 0, so a reduction has at least this
    // one R03 line.
    const bool alterado = VerificaGrupo(check, grupo({{"TOTNFISCREDZ", "NRTOTNFISCRZ", k}}));
    lines.push_back(LinhaR03(serie, PreencheInterrogacao(modelo, 20, alterado), crz, "OPNF", Valor(opnf, 13), v));
  }

  // The whole tax dataset is scanned again for each reduction, and MesmaReducao picks out the
  // rows. That way the tax rows need not be sorted or grouped.
  for (cdsImpostoRedZ.First(); !cdsImpostoRedZ.Eof(); cdsImpostoRedZ.Next()) {
    if (!MesmaReducao(cdsImpostoRedZ, red)) continue;
    // The tax row has a key of its own, used for its two columns; the checks from base keep the
    // reduction's key.
    const std::string kt = ChaveImposto(cdsImpostoRedZ);
    const bool alterado = VerificaGrupo(
        check, grupo({{"IMPOSTOREDZ", "NRSEQALIQIMPRZ", kt}, {"IMPOSTOREDZ", "VRALIQIMPRZ", kt}}));
    // The tax row's CRZ is its text, not read as a number.
    const std::string crzImposto = kal::Ajusta(kal::Utf8Substr(Texto(cdsImpostoRedZ, "NRREDREDZ"), 0, 6), 6);
    // The serial and the CRZ come from the tax row, the model from the reduction. A CRZ text "12"
    // becomes "000012", and one longer than 6 characters keeps its first 6. Unlike OPNF, a tax
    // base of 0 does not suppress the line here.
    lines.push_back(LinhaR03(Texto(cdsImpostoRedZ, "NRSERIEREDZ"), PreencheInterrogacao(modelo, 20, alterado),
                             crzImposto,
                             CodigoTotalizador(Texto(cdsImpostoRedZ, "NRSEQALIQIMPRZ"),
                                               cdsImpostoRedZ.FieldByName("VRALIQIMPRZ").AsFloat()),
                             Valor(cdsImpostoRedZ.FieldByName("VRBCALCIMPRZ").AsFloat(), 13), v));
  }
  return lines;
}

// Finishes one reduction before going to the next, so the R03 lines are grouped by reduction and
// not by totalizer code.
std::vector<std::string> LinhasR03(ds::Dataset& cdsReducaoZ, ds::Dataset& cdsTotalizadores,
                                   ds::Dataset& cdsImpostoRedZ, const ValoresMovimento& v, AlteracaoCheck& check) {
  std::vector<std::string> lines;
  for (cdsReducaoZ.First(); !cdsReducaoZ.Eof(); cdsReducaoZ.Next()) {
    auto part = LinhasR03DaReducao(cdsReducaoZ, cdsTotalizadores, cdsImpostoRedZ, v, check);
    lines.insert(lines.end(), part.begin(), part.end());
  }
  return lines;
}

}  // namespace cli::registers
