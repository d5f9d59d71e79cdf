/*
 * Formats NFC-e documents and items row by row, with small helpers that read a column, bring it to
 * its width and have it checked before put() places it. Emission date, document number and access
 * key come from the same helpers in J1 and J2, so an item repeats its document's values in the
 * same form. A row that throws ends the whole register, and the lines built before it are not
 * returned.
 */
#include "Cli_kal00700/registers/registro_j.h"
#include "Cli_kal00700/format/format.h"
#include "Cli_kal00700/registers/campos_paf.h"
#include "Cli_kal00700/registers/record.h"
#include "Cli_kal00700/registers/rules.h"
#include "kal/rtl.h"
#include "kal/text.h"

namespace cli::registers {

using detail::Cabe;
using detail::Texto;

namespace {

// The amount as the pattern writes it, the decimal separator taken out.
std::string Digitos(const ds::Dataset& row, std::string_view coluna, const char* padrao, int largura,
                    std::string_view registro) {
  // The pattern must hold as many zeros as `largura`: 1234.5 with "00000000000.00" is
  // 00000001234.50, and without the separator the 13 digits 0000000123450.
  return Cabe(cli::RetiraVirgula(kal::FormatFloat(padrao, row.FieldByName(coluna).AsFloat())), largura, registro,
              coluna);
}

std::string DataEmissao(const ds::Dataset& row, std::string_view registro) {
  const ds::Field& f = row.FieldByName("DTEMISSAONFCE");
  // Tested before the date is read, and the document number goes into the text so that the row can
  // be found.
  if (f.IsNull())
    throw ValorForaDoCampo(std::string(registro) + ": the document " + Texto(row, "NRNOTAFISCALCE") +
                           " has no emission date (DTEMISSAONFCE)");
  return DataAAAAMMDD(f.AsDateTime());
}

std::string ChaveAcesso(const ds::Dataset& row, std::string_view registro) {
  // Ajusta fills a short key up to 44 characters, which leaves Cabe to catch one that is too long.
  return Cabe(kal::Ajusta(Texto(row, "NRACESSONFCE"), 44), 44, registro, "NRACESSONFCE");
}

std::string NumeroDocumento(const ds::Dataset& row, std::string_view registro) {
  return Cabe(kal::Ajusta(Texto(row, "NRNOTAFISCALCE"), 10), 10, registro, "NRNOTAFISCALCE");
}

// The buyer's document as digits (and the letters of an alphanumeric
// CNPJ): a punctuated CPF would otherwise fill the field with its dots.
std::string Comprador(const ds::Dataset& row) {
  // Trimmed before the zero fill, since blanks around the number would count toward the 14
  // characters.
  const std::string doc = kal::Trim(cli::FormataCNPJ(Texto(row, "NRINSCRCONS")));
  return Cabe(kal::Ajusta(doc, 14), 14, "J1", "NRINSCRCONS");
}

}  // namespace

std::string TotalizadorJ2(std::string_view situacao, double aliquota) {
  // A rate of 12 gives "T1200" and two blanks. For other situations the rate is ignored.
  if (situacao == "T") return kal::TamFixo("T" + kal::Ajusta(Valor(aliquota, 4), 4), 7);
  return kal::TamFixo(situacao, 7);
}

Linhas RegistrosJ1(ds::Dataset& cdsNFCeJ1, const ValoresPaf& valores) {
  Linhas linhas;
  for (cdsNFCeJ1.First(); !cdsNFCeJ1.Eof(); cdsNFCeJ1.Next()) {
    // A reference to the dataset itself, not a copy of the record: it reads whichever row the
    // cursor is on.
    const ds::Dataset& row = cdsNFCeJ1;
    FixedRecord r("J1", 152);
    r.put(1, 2, "J1")
        .put(3, 14, kal::TamFixoR(valores.estabelecimento.cnpj, 14))
        .put(17, 8, DataEmissao(row, "J1"))
        .put(25, 14, Digitos(row, "TOTAL", "000000000000.00", 14, "J1"))
        .put(39, 13, Digitos(row, "DESCONTO", "00000000000.00", 13, "J1"))
        .put(52, 1, "V")
        .put(53, 13, Digitos(row, "ACRESCIMO", "00000000000.00", 13, "J1"))
        .put(66, 1, "V")
        .put(67, 14, Digitos(row, "TOTALLIQUIDO", "000000000000.00", 14, "J1"))
        .put(81, 1, kal::TamFixo(Texto(row, "TPEMIS"), 1))
        .put(82, 44, ChaveAcesso(row, "J1"))
        .put(126, 10, NumeroDocumento(row, "J1"))
        .put(136, 3, kal::TamFixo(Texto(row, "SERIE"), 3))
        .put(139, 14, Comprador(row));
    linhas.push_back(r.str());
  }
  return linhas;
}

Linhas RegistrosJ2(ds::Dataset& cdsNFCeJ2, const ValoresPaf& valores) {
  Linhas linhas;
  for (cdsNFCeJ2.First(); !cdsNFCeJ2.Eof(); cdsNFCeJ2.Next()) {
    const ds::Dataset& row = cdsNFCeJ2;
    FixedRecord r("J2", 255);
    // The quantity has three decimals and the unit amounts two: 2.5 is written 0002500 at 142 but
    // 00000250 at 152.
    r.put(1, 2, "J2")
        .put(3, 14, kal::TamFixoR(valores.estabelecimento.cnpj, 14))
        .put(17, 8, DataEmissao(row, "J2"))
        .put(25, 3, kal::TamFixo(Texto(row, "NRSEQUITVEND"), 3))
        .put(28, 14, kal::TamFixo(Texto(row, "CDARVPROD"), 14))
        .put(42, 100, kal::TamFixo(Texto(row, "NMPRODUTO"), 100))
        .put(142, 7, Digitos(row, "QTPRODVEND", "0000.000", 7, "J2"))
        .put(149, 3, kal::TamFixo(Texto(row, "SGUNIDADE"), 3))
        .put(152, 8, Digitos(row, "VRUNITVEND", "000000.00", 8, "J2"))
        .put(160, 8, Digitos(row, "VRDESITVEND", "000000.00", 8, "J2"))
        .put(168, 8, Digitos(row, "VRACRITVEND", "000000.00", 8, "J2"))
        .put(176, 14, Digitos(row, "TOTALLIQUIDO", "000000000000.00", 14, "J2"))
        .put(190, 7, TotalizadorJ2(Texto(row, "IDTPIMPOSFIS"), row.FieldByName("VRPEALPRODIT").AsFloat()))
        .put(197, 1, "3")
        .put(198, 1, "2")
        .put(199, 10, NumeroDocumento(row, "J2"))
        .put(209, 3, kal::TamFixo(Texto(row, "SERIE"), 3))
        .put(212, 44, ChaveAcesso(row, "J2"));
    linhas.push_back(r.str());
  }
  return linhas;
}

}  // namespace cli::registers
