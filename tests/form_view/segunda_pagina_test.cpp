// The menu's second page on the real window: the four further buttons come
// into sight in the first two rows, and one of them opens its panel.
#include "janela_fixture.h"
#include "qt_helpers.h"

TEST_F(JanelaTest, TheSecondPageBringsTheFourButtonsIntoSight) {
  abre();
  const char* quatro[] = {"blbMovimentoEcf", "blbMeiosPagto", "blbTrocoCartao", "blbVendaPeriodo"};
  for (const char* b : quatro) EXPECT_FALSE(janela->rect().intersects(janela->Widget(b)->geometry())) << b;
  ASSERT_TRUE(janela->Widget("blbMaisOpcoes")->isVisible());
  toca("blbMaisOpcoes");
  for (const char* b : quatro) {
    EXPECT_TRUE(janela->Widget(b)->isVisible()) << b;
    EXPECT_TRUE(janela->rect().contains(janela->Widget(b)->geometry())) << b;
  }
  EXPECT_FALSE(janela->Widget("sbtLeituraX")->isVisible());
  EXPECT_EQ(botao("blbMaisOpcoes")->text(), "Voltar");
  salva("menu_segunda_pagina");

  toca("blbTrocoCartao");
  EXPECT_EQ(paginaMostrada(), "OUTROS");
  EXPECT_EQ(paginaMostrada("ntbOpcoes"), "Data");
  EXPECT_TRUE(janela->Widget("edtDataIni")->isVisible());
  EXPECT_FALSE(janela->Widget("blbImprimir")->isVisible());
  salva("painel_troco_cartao");
}
