// Field text shared by the register files of this folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Cli_kal00700/registers/rules.h"
#include "Cli_kal00700/registers/valores_paf.h"
#include "dataset/dataset.h"
#include "kal/text.h"

namespace cli::registers::detail {

// A text the layout writes uncut must have exactly its field's width;
// otherwise the row's data is off, and the error says where.
inline const std::string& Cabe(const std::string& texto, int largura, std::string_view registro,
                               std::string_view coluna) {
  if (static_cast<int>(kal::Utf8Length(texto)) != largura)
    throw ValorForaDoCampo(std::string(registro) + ": " + std::string(coluna) + " gives \"" + texto +
                           "\", which does not fit the field of " + std::to_string(largura) + " characters");
  return texto;
}

inline std::string Texto(const ds::Dataset& row, std::string_view coluna) { return row.FieldByName(coluna).AsString(); }

// The product's fiscal code (its barcode), or its tree code when it has none.
inline std::string CodigoProduto(const ds::Dataset& row) {
  std::string codigo = Texto(row, "CDPRODIMPFIS");
  return kal::EmptyString(codigo) ? Texto(row, "CDARVPROD") : codigo;
}

// The checks of a product row: its PRODUTO record, by CDPRODUTO.
inline std::vector<Verificacao> ChecksProduto(const std::string& cdProduto) {
  return {
      {"PRODUTO", "CDPRODUTO", cdProduto}, {"PRODUTO", "CDARVPROD", cdProduto}, {"PRODUTO", "NMPRODUTO", cdProduto}};
}

}  // namespace cli::registers::detail
