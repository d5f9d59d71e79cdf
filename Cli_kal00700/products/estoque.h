// The partial stock's product picker: the search list built from the
// station's ESTOQUE.CDS and the list of products picked for the stock file.
#pragma once

#include "dataset/dataset.h"

namespace cli::products {

// cdsProdPesq recreated empty: every column text; only code ("Código"),
// name ("Nome do Produto"), barcode ("Código de Barras"), CEST and NCM are
// visible in the search.
void CriaProdPesq(ds::Dataset& cdsProdPesq);

// cdsProdutoAux recreated empty: the columns of cdsProdPesq, CDPRODUTO of 20.
void CriaProdutoAux(ds::Dataset& cdsProdutoAux);

// cdsProdPesq recreated and filled from every row of cdsProduto (ESTOQUE.CDS),
// each column as text, cut to its size (the date of DTPOSIESTQ keeps its
// first 10 characters); CDPRODIMPFIS takes CDBARPRODUTO. Cursor on the first row.
void PreparaPesquisa(const ds::Dataset& cdsProduto, ds::Dataset& cdsProdPesq);

// Appends the row at the cursor of cdsProdPesq to cdsProdutoAux, listed
// under its barcode when it has one, else under its code.
void AdicionaEscolhido(const ds::Dataset& cdsProdPesq, ds::Dataset& cdsProdutoAux);

}  // namespace cli::products
