/*
 * Builds the two text datasets of the product picker from one column table. The search list is
 * filled from the stock rows; each pick then copies its current row into the second list, which is
 * created on the first pick.
 */
#include "Cli_kal00700/products/estoque.h"

#include <string_view>

#include "kal/text.h"

namespace cli::products {

namespace {

struct Coluna {
  const char* nome;
  int tamanho;
  const char* rotulo;  // visible in the search when not null
};

// Creation, filling and copying all loop over this table, so a column added here reaches both
// datasets.
constexpr Coluna kColunas[] = {
    {"CDPRODUTO", 10, "Código"},   {"NMPRODUTO", 50, "Nome do Produto"},
    {"CDARVPROD", 20, nullptr},    {"DTPOSIESTQ", 10, nullptr},
    {"QTESTOQDIA", 13, nullptr},   {"SGUNIDADE", 10, nullptr},
    {"CDPRODUTOCR", 10, nullptr},  {"NMPRODUTOCR", 50, nullptr},
    {"CDARVPRODCR", 20, nullptr},  {"DTPOSIESTQCR", 10, nullptr},
    {"QTESTOQDIACR", 20, nullptr}, {"CDPRODIMPFIS", 20, "Código de Barras"},
    {"CDCEST", 9, "CEST"},         {"CDCLASFISC", 10, "NCM"},
};

// CDPRODUTO takes its width from the caller: the picked list needs 20, the width of CDPRODIMPFIS,
// because a barcode may replace the code there.
void Cria(ds::Dataset& d, int tamanhoCodigo, bool rotulos) {
  d.Close();
  auto& defs = d.GetFieldDefs();
  defs.Clear();
  for (const Coluna& c : kColunas)
    defs.Add(c.nome, ds::FieldType::String, std::string_view(c.nome) == "CDPRODUTO" ? tamanhoCodigo : c.tamanho);
  d.CreateDataSet();
  if (!rotulos) return;
  for (const Coluna& c : kColunas) {
    ds::Field& f = d.FieldByName(c.nome);
    f.SetVisible(c.rotulo != nullptr);
    if (c.rotulo) f.SetDisplayLabel(c.rotulo);
  }
}

// A column absent from the dataset reads as empty text instead of raising an error.
std::string Texto(const ds::Dataset& d, std::string_view field) {
  const ds::Field* f = d.FindField(field);
  return f ? f->AsString() : std::string();
}

}  // namespace

void CriaProdPesq(ds::Dataset& d) { Cria(d, 10, true); }

void CriaProdutoAux(ds::Dataset& d) {
  Cria(d, 20, false);
  d.FieldByName("NMPRODUTO").SetDisplayLabel("Nome");
}

void PreparaPesquisa(const ds::Dataset& cdsProduto, ds::Dataset& cdsProdPesq) {
  CriaProdPesq(cdsProdPesq);
  // Walking the rows moves a cursor, which the const argument does not allow.
  ds::Dataset origem(cdsProduto);
  for (origem.First(); !origem.Eof(); origem.Next()) {
    cdsProdPesq.Append();
    for (const Coluna& c : kColunas) {
      const std::string_view nome = c.nome;
      const std::string valor = Texto(origem, nome == "CDPRODIMPFIS" ? "CDBARPRODUTO" : nome);
      cdsProdPesq.FieldByName(nome).SetAsString(valor);
    }
    cdsProdPesq.Post();
  }
  cdsProdPesq.First();
}

void AdicionaEscolhido(const ds::Dataset& cdsProdPesq, ds::Dataset& cdsProdutoAux) {
  if (!cdsProdutoAux.Active()) CriaProdutoAux(cdsProdutoAux);
  cdsProdutoAux.Append();
  for (const Coluna& c : kColunas) cdsProdutoAux.FieldByName(c.nome).SetAsString(Texto(cdsProdPesq, c.nome));
  const std::string barras = Texto(cdsProdPesq, "CDPRODIMPFIS");
  // Overwrites the code the loop has just copied, so it must stay after the loop and before Post.
  // A row with code "123" and barcode "7890000000017" is listed under "7890000000017"; without a
  // barcode it stays "123".
  cdsProdutoAux.FieldByName("CDPRODUTO")
      .SetAsString(kal::EmptyString(barras) ? Texto(cdsProdPesq, "CDPRODUTO") : barras);
  cdsProdutoAux.Post();
}

}  // namespace cli::products
