/*
 * Expands each product of a list into recipe rows in one result dataset. getIndiceTecProducao has
 * criaRetorno rebuild that dataset, then looks for a branch recipe and, failing that, a standard
 * one, and passes the one found to acrescentaReceita. The rows are built in the data module's
 * cdsRetorno, so a further call on the same module replaces them.
 */
#include "Srv_kal00700/indice_tecnico.h"

#include <stdexcept>

#include "Srv_kal00700/data_module.h"

namespace srv {

namespace {

using FT = ds::FieldType;

void criaRetorno(ds::Dataset& r) {
  // Closed before its definitions are changed. The order of the fields below is the order in which
  // acrescentaReceita lists its values, so the two must change together.
  r.Close();
  ds::FieldDefs& defs = r.GetFieldDefs();
  defs.Clear();
  // The code is as wide as the store's, so no code is cut before the file
  // gives it its 14 characters.
  defs.Add("CDPRODUTO", FT::String, 20);
  defs.Add("NMPRODUTO", FT::String, 50);
  defs.Add("PRINCIPAL", FT::String, 1);
  defs.Add("QUANTIDADE", FT::Float);
  defs.Add("UNIDADE", FT::String, 10);
  r.CreateDataSet();
}

// The header row of the made product, then one row per component.
void acrescentaReceita(ds::Dataset& r, const ds::Dataset& produtos, ds::Dataset& receita, const char* componente,
                       const char* quantidade) {
  r.AppendRecord({produtos.FieldByName("CDPRODUTO").AsString(), produtos.FieldByName("NMPRODUTO").AsString(), "S", 1.0,
                  produtos.FieldByName("SGUNIDADE").AsString()});
  for (receita.First(); !receita.Eof(); receita.Next())
    r.AppendRecord({receita.FieldByName(componente).AsString(), receita.FieldByName("NMPRODUTO").AsString(), "N",
                    receita.FieldByName(quantidade).AsFloat(), receita.FieldByName("SGUNIDADE").AsString()});
}

}  // namespace

Packet getIndiceTecProducao(const std::string& cdFilial, ds::Dataset& produtos) {
  try {
    ds::Dataset& r = DataModule().cdsRetorno;
    criaRetorno(r);
    if (!produtos.Active())
      throw std::runtime_error(produtos.Name() + ": the product list is not open (no PRODUTOS.CDS was loaded)");
    for (produtos.First(); !produtos.Eof(); produtos.Next()) {
      const std::string cdProduto = produtos.FieldByName("CDPRODUTO").AsString();
      ds::Dataset local = OpenDataset("adqComposicaoLocal", {{"P_CDFILIAL", cdFilial}, {"P_CDPRODUTO", cdProduto}});
      // One branch row is enough to set the whole standard recipe aside; the two are not merged. A
      // branch recipe of 1 component against a standard one of 5 gives 2 rows, header included.
      if (!local.IsEmpty()) {
        acrescentaReceita(r, produtos, local, "CDSUBPRODLOC", "QTSUBPRODLOC");
        continue;
      }
      ds::Dataset padrao = OpenDataset("adqComposicaoPadrao", {{"P_CDPRODUTO", cdProduto}});
      // A product with neither recipe adds nothing, not even a header row.
      if (!padrao.IsEmpty()) acrescentaReceita(r, produtos, padrao, "CDSUBPRODUTO", "QTSUBPRODROT");
    }
    r.First();
    return r;
  } catch (const std::exception& e) {
    return ErrorTextOf(e, ErrorForm::E);
  }
}

}  // namespace srv
