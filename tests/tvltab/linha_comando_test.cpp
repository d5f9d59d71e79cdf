// The generator's command line as the Menu Fiscal builds it.
#include <gtest/gtest.h>

#include "kal/rtl.h"
#include "tools/tvltab/linha_comando.h"

using tvltab::LeLinhaComando;
using tvltab::LinhaComandoInvalida;

TEST(LinhaComando, TheMenusTextReadBack) {
  // Nine fields joined by underscores, with one more after the last.
  const std::string t =
      tvltab::MontaLinhaComando({"SINTEGRA", "1", "1/3/2026", "31/03/26", "255123456", "A", "0001", "001", "01"});
  EXPECT_EQ(t, "SINTEGRA_1_1/3/2026_31/03/26_255123456_A_0001_001_01_");
  const tvltab::LinhaComando l = LeLinhaComando(t);
  EXPECT_EQ(l.tipo, "SINTEGRA");
  EXPECT_EQ(l.cdEmpresa, "1");
  EXPECT_EQ(l.dataIniTexto, "1/3/2026");  // kept as typed
  // The day comes first: 1/3/2026 is the first of March. Below, the two-digit year 26 is read as
  // 2026.
  EXPECT_EQ(kal::FormatDateTime("yyyymmdd", l.dataIni), "20260301");
  EXPECT_EQ(kal::FormatDateTime("yyyymmdd", l.dataFim), "20260331");
  EXPECT_EQ(l.inscEstadual, "255123456");
  EXPECT_EQ(l.livro, "A");
  EXPECT_EQ(l.cdFilial, "0001");
  EXPECT_EQ(l.cdCaixa, "001");
  EXPECT_EQ(l.cdLoja, "01");
  // The type is accepted in lower case and returned in capitals; the double underscore is an empty
  // state registration, which is allowed.
  EXPECT_EQ(LeLinhaComando("sped_1_01/03/2026_31/03/2026__10_0001_001_01_").tipo, "SPED");
  EXPECT_EQ(LeLinhaComando("DIGITAL_1_01/03/2026_31/03/2026_1_10_0001_001_01_").livro, "10");
}

TEST(LinhaComando, WhatIsWrongIsNamed) {
  // One fault per line. The second lacks the loja and so has 8 fields, the third has one too many;
  // unlike the registration, an empty filial is refused.
  const std::pair<const char*, const char*> casos[] = {
      {"SINTEGRA_1_01/03/2026_31/03/2026_1_A_0001_001_01", "terminar em \"_\""},
      {"SINTEGRA_1_01/03/2026_31/03/2026_1_A_0001_001_", "8 campos"},
      {"SINTEGRA_1_01/03/2026_31/03/2026_1_A_0001_001_01_X_", "10 campos"},
      {"NFCE_1_01/03/2026_31/03/2026_1_A_0001_001_01_", "tipo de arquivo desconhecido \"NFCE\""},
      {"SINTEGRA_1_2026-03-01_31/03/2026_1_A_0001_001_01_", "data inicial inválida \"2026-03-01\""},
      {"SINTEGRA_1_01/03/2026_31/02/2026_1_A_0001_001_01_", "data final inválida"},
      {"SINTEGRA_1_31/03/2026_01/03/2026_1_A_0001_001_01_", "anterior à inicial"},
      {"SINTEGRA_1_01/03/2026_31/03/2026_1_A__001_01_", "filial vazio"},
      {"", "terminar em"},
  };
  for (const auto& [texto, erro] : casos) {
    try {
      LeLinhaComando(texto);
      // ADD_FAILURE lets the loop go on to the remaining cases. An exception of another type is
      // not caught here and fails the test.
      ADD_FAILURE() << "accepted: " << texto;
    } catch (const LinhaComandoInvalida& e) {
      EXPECT_NE(std::string(e.what()).find(erro), std::string::npos) << texto << ": " << e.what();
    }
  }
}
