/*
 * Builds the single 94-character U1 line from the prepared establishment values, marking the
 * company name when the check reports a change.
 */
#include "Cli_kal00700/registers/registro_u.h"
#include "Cli_kal00700/registers/record.h"
#include "kal/rtl.h"
#include "kal/text.h"

namespace cli::registers {

std::string RegistroU1(const ValoresPaf& valores, AlteracaoCheck* check) {
  const Estabelecimento& e = valores.estabelecimento;
  // A null check short-circuits to false, leaving the name unmarked.
  const bool alterado = check && VerificaGrupo(*check, {{"PRODUTO", "CDPRODUTO", std::string(kChaveTabela)}});
  FixedRecord r("U1", 94);
  r.put(1, 2, "U1")
      .put(3, 14, kal::TamFixoR(e.cnpj, 14))
      .put(17, 14, kal::TamFixo(e.ie, 14))
      .put(31, 14, kal::TamFixo(e.im, 14))
      .put(45, 50, kal::TamFixo(PreencheInterrogacao(e.razaoSocial, 50, alterado), 50));
  return r.str();
}

}  // namespace cli::registers
