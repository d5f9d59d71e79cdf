/*
 * Walks the card change rows once, in the dataset's own order, and writes one line per row.
 * Columns of the row are mixed with station values from `valores`, which repeat unchanged on every
 * line.
 */
#include "Cli_kal00700/registers/registro_h.h"
#include "Cli_kal00700/format/format.h"
#include "Cli_kal00700/registers/campos_paf.h"
#include "Cli_kal00700/registers/record.h"
#include "kal/text.h"

namespace cli::registers {

using detail::Cabe;
using detail::Texto;

Linhas RegistrosH2(ds::Dataset& cdsArqTrocoCart, const ValoresPaf& valores) {
  const std::string zeros(14, '0');
  Linhas linhas;
  for (cdsArqTrocoCart.First(); !cdsArqTrocoCart.Eof(); cdsArqTrocoCart.Next()) {
    const ds::Dataset& row = cdsArqTrocoCart;
    std::string administradora = Texto(row, "CDADMINCART");
    // Fourteen zeros stand for an empty administrator, as they do for an empty buyer below.
    if (kal::EmptyString(administradora)) administradora = zeros;
    std::string comprador = cli::FormataCNPJ(Texto(row, "NRINSCRCONS"));
    // Tested after FormataCNPJ, so a document that the formatting leaves empty also becomes zeros.
    if (kal::EmptyString(comprador)) comprador = zeros;

    FixedRecord r("H2", 144);
    // The amount and the buyer go through Cabe with register and column, so a value too long for
    // its field is reported under those names.
    r.put(1, 2, "H2")
        .put(3, 14, kal::TamFixoR(administradora, 14))
        .put(17, 20, kal::TamFixo(valores.nrSerieEcf, 20))
        .put(37, 1, kal::TamFixo(valores.mfAdicional, 1))
        .put(38, 7, kal::TamFixo("ECF-IF", 7))
        .put(45, 20, kal::TamFixo(valores.marca, 20))
        .put(65, 20, kal::TamFixo(valores.modelo, 20))
        .put(85, 9, kal::TamFixoR(kal::Ajusta(Texto(row, "NRCUPOMFIS"), 9), 9))
        .put(94, 9, kal::TamFixoR(kal::Ajusta(Texto(row, "NRCONTCUPOMFISC"), 9), 9))
        .put(103, 13, Cabe(Valor(row.FieldByName("VRMOVIVEND").AsFloat(), 13), 13, "H2", "VRMOVIVEND"))
        .put(116, 8, DataAAAAMMDD(row.FieldByName("DTENTRVENDA").AsDateTime()))
        .put(124, 14, Cabe(kal::Ajusta(comprador, 14), 14, "H2", "NRINSCRCONS"))
        .put(138, 7, "0000000");
    linhas.push_back(r.str());
  }
  return linhas;
}

}  // namespace cli::registers
