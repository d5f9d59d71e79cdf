/*
 * Turns open tables and their items into fixed-width S2 and S3 lines, one per dataset row, in the
 * dataset's order. Both kinds start from the same shared filling of columns 1 to 43, and each
 * function then adds its own columns from 44 on. The printer document of an S2 row comes through a
 * lookup function, which can be built beforehand from a single packet so that the row loop needs
 * no further query.
 */
#include <memory>
#include <unordered_map>

#include "Cli_kal00700/format/format.h"
#include "Cli_kal00700/registers/campos_paf.h"
#include "Cli_kal00700/registers/record.h"
#include "Cli_kal00700/registers/registro_s.h"
#include "kal/rtl.h"
#include "kal/text.h"

namespace cli::registers {

using detail::Cabe;
using detail::Texto;

namespace {

// A booking ("RES...") is written under its table number; any other account
// under its own name.
std::string MesaOuComanda(const ds::Dataset& row) {
  const std::string comanda = Texto(row, "DSCOMANDA");
  return comanda.starts_with("RES") ? Texto(row, "NRMESA") : comanda;
}

// "hh:mm:ss" without its colons: characters 1-2, 4-5 and 7-8.
std::string HoraAbertura(const ds::Dataset& row) {
  const std::string h = Texto(row, "HORA_ABERTURA");
  return kal::Utf8Substr(h, 0, 2) + kal::Utf8Substr(h, 3, 2) + kal::Utf8Substr(h, 6, 2);
}

// Fields 01 to 06, the same in S2 and S3 up to the identification, and the
// total of S2.
FixedRecord& Abertura(FixedRecord& r, const ds::Dataset& row, const ValoresPaf& valores, std::string_view reg) {
  // Positions count from 1 and each put starts where the previous one ended, so the next free
  // column is 44. Date and time go through Cabe, which refuses a text that doesn't fit instead of
  // letting it shift the line.
  r.put(1, 2, reg)
      .put(3, 14, kal::TamFixoR(valores.estabelecimento.cnpj, 14))
      .put(17, 8, Cabe(Texto(row, "DATA_ABER"), 8, reg, "DATA_ABER"))
      .put(25, 6, Cabe(HoraAbertura(row), 6, reg, "HORA_ABERTURA"))
      .put(31, 13, kal::TamFixo(MesaOuComanda(row), 13));
  return r;
}

// The mask gives eleven integer digits and two decimals, so removing the separator leaves exactly
// the 13 digits of the field: 12.5 becomes 0000000001250. A larger total yields more digits and is
// stopped by Cabe.
std::string TotalS2(const ds::Dataset& row) {
  return Cabe(cli::RetiraVirgula(kal::FormatFloat("00000000000.00", row.FieldByName("TOTIT").AsFloat())), 13, "S2",
              "TOTIT");
}

}  // namespace

Linhas RegistrosS2(ds::Dataset& cdsA2aux, const ValoresPaf& valores, const BuscaCoo& buscaCoo) {
  Linhas linhas;
  for (cdsA2aux.First(); !cdsA2aux.Eof(); cdsA2aux.Next()) {
    // The lookup must hold a callable here, since calling an empty std::function throws.
    ds::Dataset cdsCoo = buscaCoo(Texto(cdsA2aux, "NRVENDAREST"));
    cdsCoo.First();
    // Decides both document fields together, so no column is read from an answer without rows.
    const bool temDocumento = !cdsCoo.IsEmpty();
    FixedRecord r("S2", 85);
    Abertura(r, cdsA2aux, valores, "S2")
        .put(44, 13, TotalS2(cdsA2aux))
        .put(57, 9, kal::TamFixo(temDocumento ? Texto(cdsCoo, "COO_PARCIAL") : "", 9))
        .put(66, 20, kal::TamFixo(temDocumento ? Texto(cdsCoo, "ECF_PARCIAL") : "", 20));
    linhas.push_back(r.str());
  }
  return linhas;
}

Linhas RegistrosS2NFCe(ds::Dataset& cdsA2aux, const ValoresPaf& valores, const BuscaCoo& buscaCoo) {
  Linhas linhas;
  for (cdsA2aux.First(); !cdsA2aux.Eof(); cdsA2aux.Next()) {
    // The test is needed because the default argument is an empty function. An exception from the
    // lookup still ends the whole walk, although its answer is dropped.
    if (buscaCoo) buscaCoo(Texto(cdsA2aux, "NRVENDAREST"));
    FixedRecord r("S2", 65);
    Abertura(r, cdsA2aux, valores, "S2").put(44, 13, TotalS2(cdsA2aux)).put(57, 9, std::string(9, ' '));
    linhas.push_back(r.str());
  }
  return linhas;
}

BuscaCoo BuscaCooDoPacote(ds::Dataset& cooPeriodo) {
  // Each sale's (ECF_PARCIAL, COO_PARCIAL) pairs in the packet's order, and
  // an empty answer with GetCOO's fields, copied for every question.
  struct Indice {
    std::unordered_map<std::string, std::vector<std::vector<ds::Value>>> linhas;
    ds::Dataset vazio{"cdsCoo"};
  };
  // The returned function shares ownership of this index, so it and its copies stay usable after
  // this call ends, without needing the packet again.
  auto indice = std::make_shared<Indice>();
  ds::Dataset& p = cooPeriodo;  // read once, through its cursor
  // The fields are looked up once, before the loop, and read the row at the cursor as it moves.
  const ds::Field& venda = p.FieldByName("NRVENDAREST");
  const ds::Field& ecf = p.FieldByName("ECF_PARCIAL");
  const ds::Field& coo = p.FieldByName("COO_PARCIAL");
  for (p.First(); !p.Eof(); p.Next()) indice->linhas[venda.AsString()].push_back({ecf.AsValue(), coo.AsValue()});
  // The columns must be added in the order of the stored pairs, ECF before COO, because AppendRow
  // receives the values by position.
  indice->vazio.GetFieldDefs().Add("ECF_PARCIAL", ds::FieldType::String, 30);
  indice->vazio.GetFieldDefs().Add("COO_PARCIAL", ds::FieldType::String, 10);
  indice->vazio.CreateDataSet();
  return [indice](const std::string& nrVendaRest) {
    ds::Dataset resposta = indice->vazio;
    const auto it = indice->linhas.find(nrVendaRest);
    // A sale absent from the packet gets the empty answer, which still has both columns.
    if (it == indice->linhas.end()) return resposta;
    for (const auto& row : it->second) resposta.AppendRow(row);
    resposta.First();
    return resposta;
  };
}

Linhas RegistrosS3(ds::Dataset& cdsA2aux, const ValoresPaf& valores) {
  Linhas linhas;
  for (cdsA2aux.First(); !cdsA2aux.Eof(); cdsA2aux.Next()) {
    const ds::Dataset& row = cdsA2aux;
    std::string codigo = Texto(row, "CDBARPRODUTO");
    // The bar code has priority; the product code stands in only when there is none.
    if (kal::EmptyString(codigo)) codigo = Texto(row, "CDPRODUTO");
    // Six integer digits and two decimals fill the 8 columns: 3.5 becomes 00000350.
    const std::string preco =
        cli::RetiraVirgula(kal::FormatFloat("000000.00", row.FieldByName("VALOR_UNITARIO").AsFloat()));
    FixedRecord r("S3", 177);
    Abertura(r, row, valores, "S3")
        .put(44, 14, kal::TamFixo(codigo, 14))
        .put(58, 100, kal::TamFixo(Texto(row, "DESCRICAO"), 100))
        .put(158, 7, Cabe(Quantidade(row.FieldByName("QUANTIDADE").AsFloat(), 7), 7, "S3", "QUANTIDADE"))
        .put(165, 3, kal::TamFixo(Texto(row, "UNIDADE"), 3))
        .put(168, 8, Cabe(preco, 8, "S3", "VALOR_UNITARIO"))
        .put(176, 1, "3")
        .put(177, 1, "2");
    linhas.push_back(r.str());
  }
  return linhas;
}

}  // namespace cli::registers
