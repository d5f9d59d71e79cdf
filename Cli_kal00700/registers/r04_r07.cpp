/*
 * Turns sales, sale items, issued documents and payments into the R04, R05, R06 and R07 lines. The
 * Linhas functions walk a dataset from its first row and hand the current row to the matching
 * Linha function, which asks the alteration checker, derives the values and fills a fixed-width
 * record. R04, R05 and R06 take their serial through a SerieRepetida owned by the caller, so their
 * result depends on row order and on what was built before. R07 uses no such memory and is the one
 * that leaves out rows by type.
 */
#include <cmath>

#include "Cli_kal00700/format/format.h"
#include "Cli_kal00700/registers/movimento.h"
#include "Cli_kal00700/registers/record.h"
#include "kal/rtl.h"
#include "kal/text.h"

namespace cli::registers {
namespace {

std::string Texto(const ds::Dataset& d, std::string_view column) { return d.FieldByName(column).AsString(); }
double Numero(const ds::Dataset& d, std::string_view column) { return d.FieldByName(column).AsFloat(); }

// A row without brand and model falls back to the printer's value in v. The flag goes to
// PreencheInterrogacao before the text is fitted, so the result has the 20 characters that the
// record field takes.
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
  // Rounding at the sixth decimal of the cents removes the binary error before the cut. 3 x 4.15
  // gives about 1244.9999999 cents, which rounds to 1245 and stays 12.45; cutting directly would
  // give 12.44. 1.5 x 12.33 gives 1849.5 cents, which is really a half cent and is cut to 1849.
  const double centavos = std::round(value * 100 * 1e6) / 1e6;
  return std::trunc(centavos) / 100;
}

// Calls serie.serie, which updates the remembered serial, so it must run once for each sale and in
// dataset order. d itself is only read.
std::string LinhaR04(const ds::Dataset& d, const ValoresMovimento& v, AlteracaoCheck& check,
                     SerieRepetida& serie) {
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

  std::string subtotalTxt = subtotal == 0 ? std::string(14, '0') : Valor(subtotal, 14);
  // With a subtotal of 0 the net total stays at zeros, whatever discount or surcharge the row
  // carries. This also keeps a lone discount from producing a negative number.
  std::string liquido(14, '0');
  if (subtotal != 0) {
    // 100.00 less 10.00 plus 2.50 is 92.50; without its separator it is 9250, and filled with
    // zeros it is "00000000009250". The format "#.00" writes no leading zero, so 0.05 leaves "05",
    // is read as 5 and still ends as 14 characters.
    const double total = subtotal - desconto + acrescimo;
    // The digits read back as a number lose their leading zeros.
    liquido = kal::Ajusta(std::to_string(kal::StrToInt64(cli::RetiraVirgula(kal::FormatFloat("#.00", total)))), 14);
  }

  // The layouts choose differently when both amounts are present. With a discount of 5 and a
  // surcharge of 3, layout 0206 writes "A" because a surcharge exists, while 0201 writes "D"
  // because the discount is not smaller. With neither, 0206 writes a blank and 0201 writes "D".
  std::string ordem;
  if (l0206)
    ordem = acrescimo != 0 ? "A" : desconto != 0 ? "D" : " ";
  else
    ordem = desconto < acrescimo ? "A" : "D";

  // The buyer's document as digits (and the letters of a new CNPJ), as H2
  // writes it: the store may hold it punctuated.
  const std::string inscricao = cli::SoDigitosELetras(Texto(d, "NRINSCRCONS"));
  const int w = l0206 ? 9 : 6;  // COO and CCF; the fields after them move 6 left in 0201
  // Two numbers lose 3 characters each, so the shift is 6 in layout 0201. They then occupy 47 to
  // 52 and 53 to 58, and the date starts at 65 - 6 = 59. The last field ends at 197 or 191, the
  // two sizes of R04.
  const int s = 2 * (9 - w);

  FixedRecord r("R04", TamanhoRegistro("R04", v.leiaute));
  // NRCONTCUPOMFISC comes before NRCUPOMFIS here, the reverse of R05 and R07. The "V" after the
  // discount and the surcharge is unconditional in 0201 but needs a non-zero amount in 0206. Only
  // the situation "O" writes "N"; another value, an empty one included, writes "S". An empty buyer
  // document becomes 14 zeros.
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

// Builds one item line from a row that carries both sale and item columns. Like LinhaR04 it
// advances the remembered serial, so it must be called once per row.
std::string LinhaR05(const ds::Dataset& d, const ValoresMovimento& v, AlteracaoCheck& check, SerieRepetida& serie) {
  const bool l0206 = v.leiaute == Leiaute::L0206;
  // The item's keys extend the sale's (ChaveItem, ChaveItemCancelado).
  const std::string kv = ChaveVenda(d);
  // The keys grow by plain joining: the sale's key, then the item's sequence, then the product
  // code. The order of the parts matters, because a key put together differently would not match
  // the one asked for elsewhere.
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

  // The code registered for the fiscal printer is preferred, and CDARVPROD is used when that one
  // is blank.
  std::string codigo = Texto(d, "CDPRODIMPFIS");
  if (kal::EmptyString(codigo)) codigo = Texto(d, "CDARVPROD");
  // The dots are removed so the description starts with bare digits: CEST "17.001.00", class
  // "17049010" and product "BALA" give "#1700100#17049010#BALA". Empty parts still keep their #
  // marks. The field holds 100 characters, so in a long description the end of the product name is
  // what gets lost.
  std::string cest = Texto(d, "CDCEST");
  std::erase(cest, '.');
  const std::string descricao = "#" + cest + "#" + Texto(d, "CDCLASFISC") + "#" + Texto(d, "NMPRODUTO");
  const double quantidade = Numero(d, "QTPRODVEND");
  const double unitario = Numero(d, "VRUNITVEND");
  const bool cancelado = Texto(d, "IDCANCELADO") == "S";
  const int w = l0206 ? 9 : 6;   // COO and CCF
  // The two widths balance out. In 0206 the numbers take 18 characters, the item order 3 and the
  // code 14; in 0201 they take 12, 3 and 20. Both add up to 35, so the description starts at 82 in
  // either layout and R05 has one size, 274. Changing w without wc would open a gap or an overlap
  // before 82.
  const int wc = l0206 ? 14 : 20;  // the product code takes the six characters 0201 saves

  FixedRecord r("R05", TamanhoRegistro("R05", v.leiaute));
  // The item order skips the first two characters of NRORDEMCUPOM and takes the next three, so
  // "00012" gives "012". The total is quantity times unit price cut by Trunca2, in agreement with
  // the "T" at 271. VRACRITVEND is written at 258 only for a cancelled item; other items have
  // zeros there.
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
  // The cut comes before the filling. With n = 6, "12" becomes "000012" and "1234567" becomes
  // "123456", so the last digits of a longer text are dropped.
  return kal::Ajusta(kal::Utf8Substr(Texto(d, column), 0, n), n);
}

// The counters are taken as text through Primeiros, not read as numbers, so a column holding
// letters does not raise a conversion error here. The serial again passes through the remembered
// one.
std::string LinhaR06(const ds::Dataset& d, const ValoresMovimento& v, AlteracaoCheck& check, SerieRepetida& serie) {
  const bool l0206 = v.leiaute == Leiaute::L0206;
  const std::string k = ChaveDocumento(d);
  const bool alterado = VerificaGrupo(check, {{"DOCNFISCECF", "NRSERIEEFCDOCNF", k},
                                              {"DOCNFISCECF", "NRCOODOCNFIS", k},
                                              {"DOCNFISCECF", "NRGNFDOCNFIS", k},
                                              {"DOCNFISCECF", "NRCDCDOCNFIS", k},
                                              {"DOCNFISCECF", "IDTPDENOMDOCNF", k},
                                              {"DOCNFISCECF", "DTHRFINEMISEFC", k}});
  const kal::TDateTime fim = d.FieldByName("DTHRFINEMISEFC").AsDateTime();
  const int w = l0206 ? 9 : 6;  // COO; the fields after it move 3 left in 0201
  // The shift is 3 in layout 0201: the COO takes 47 to 52 and the next field starts at 56 - 3 =
  // 53. The time ends at 87 or 84, the two sizes of R06.
  const int s = 9 - w;

  FixedRecord r("R06", TamanhoRegistro("R06", v.leiaute));
  // The end of emission supplies both the date and the time. The model spelling has a variant of
  // its own for R06 in layout 0206; layout 0201 uses the standard one.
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

// Writes one payment. The document it belongs to decides which tables are checked for alteration,
// but the record's fields are filled the same way in both cases.
std::string LinhaR07(const ds::Dataset& d, const ValoresMovimento& v, AlteracaoCheck& check) {
  const bool l0206 = v.leiaute == Leiaute::L0206;
  const std::string kd = ChaveDocumento(d);
  bool alterado;
  // The test compares text, so only exactly "0" marks a payment without a fiscal coupon; an empty
  // column or "00" takes the coupon branch. That branch checks the sale under the sale's key and
  // the GNF under the document's key, and the other one uses the document's key alone.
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

  // A payment without a serial takes the typed one, not the serial of the row before. If that is
  // empty too, the field is written blank.
  std::string serie = Texto(d, "NRSERIEREDZ");
  if (serie.empty()) serie = v.serieDigitada;
  const double valor = Numero(d, "VRMOVIVEND");
  // A row of type "C" is a reversal: its amount appears both as the payment and in the reversal
  // field at the end. A payment of 25.00 of another type has "N" there, followed by 13 zeros.
  const bool estorno = Texto(d, "IDTIPOMOVIVE") == "C";
  const int w = l0206 ? 9 : 6;  // COO and CCF
  // As in R04, two shortened numbers move the later fields 6 to the left in 0201, so the last one
  // ends at 112 or 106. The counters go through Contador here, which takes the field and not its
  // text.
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

// Restarts the dataset from its first row and leaves it at the end. Rows are taken in the order
// they arrive, and that order decides which serial a blank one inherits.
std::vector<std::string> LinhasR04(ds::Dataset& cdsDadosVenda, const ValoresMovimento& v, AlteracaoCheck& check,
                                   const VerificaMovCaixaFn& /*not consulted*/, SerieRepetida& serie) {
  std::vector<std::string> lines;
  for (cdsDadosVenda.First(); !cdsDadosVenda.Eof(); cdsDadosVenda.Next())
    lines.push_back(LinhaR04(cdsDadosVenda, v, check, serie));
  return lines;
}

// serie should be the object already used for R04: if the first item has no serial, it inherits
// the last one that the sales left behind. An empty dataset gives no lines and leaves the
// remembered serial as it was.
std::vector<std::string> LinhasR05(ds::Dataset& cdsDetalhesVenda, const ValoresMovimento& v, AlteracaoCheck& check,
                                   SerieRepetida& serie) {
  std::vector<std::string> lines;
  for (cdsDetalhesVenda.First(); !cdsDetalhesVenda.Eof(); cdsDetalhesVenda.Next())
    lines.push_back(LinhaR05(cdsDetalhesVenda, v, check, serie));
  return lines;
}

// Continues with the serial left by the item lines, so a document without one inherits it in turn.
std::vector<std::string> LinhasR06(ds::Dataset& cdsDocsEmitidos, const ValoresMovimento& v, AlteracaoCheck& check,
                                   SerieRepetida& serie) {
  std::vector<std::string> lines;
  for (cdsDocsEmitidos.First(); !cdsDocsEmitidos.Eof(); cdsDocsEmitidos.Next())
    lines.push_back(LinhaR06(cdsDocsEmitidos, v, check, serie));
  return lines;
}

// No SerieRepetida is needed, because LinhaR07 finds a missing serial in v.
std::vector<std::string> LinhasR07(ds::Dataset& cdsMeiosPagamentos, const ValoresMovimento& v,
                                   AlteracaoCheck& check) {
  std::vector<std::string> lines;
  for (cdsMeiosPagamentos.First(); !cdsMeiosPagamentos.Eof(); cdsMeiosPagamentos.Next()) {
    const std::string tipo = Texto(cdsMeiosPagamentos, "IDTIPOMOVIVE");
    // Type "G" is left out in both layouts and type "S" only in 0201, so the same payments can
    // give fewer R07 lines there. The skip comes before LinhaR07, so the checker is not asked
    // about these rows.
    if (tipo == "G" || (v.leiaute == Leiaute::L0201 && tipo == "S")) continue;
    lines.push_back(LinhaR07(cdsMeiosPagamentos, v, check));
  }
  return lines;
}

}  // namespace cli::registers
