#include "form_fixture.h"

// The menu's second page and the filter panel's three legal files: how the
// operator reaches them, what the panel offers, and the reason of a file
// not written shown after the refusal.
TEST_F(FormTest, TheSecondPageHoldsTheFourFurtherButtons) {
  const char* primeira[] = {"sbtLeituraX", "blbParametrosConfig", "sbtRegpadecf", "blbReqExterna", "blbPaf"};
  form->blbPaf.visible = true;
  ASSERT_TRUE(form->Click("blbMaisOpcoes"));
  for (const char* b : primeira) EXPECT_FALSE(form->FindControl(b)->visible) << b;
  // clang-format off
  const struct { const char* name; int left, top; } cells[] = {
      {"blbMovimentoEcf", 18, 39}, {"blbMeiosPagto", 257, 39}, {"blbTrocoCartao", 18, 84}, {"blbVendaPeriodo", 257, 84}};
  // clang-format on
  for (const auto& c : cells) {
    auto* b = form->FindControl(c.name);
    EXPECT_TRUE(b->visible) << c.name;
    EXPECT_EQ(b->geometry.left, c.left) << c.name;
    EXPECT_EQ(b->geometry.top, c.top) << c.name;
    EXPECT_LE(b->geometry.left + b->geometry.width, form->geometry.width) << c.name;
  }
  EXPECT_EQ(form->blbMaisOpcoes.caption, "Voltar");

  // Back: the first page as it was, the four beyond the window again.
  ASSERT_TRUE(form->Click("blbMaisOpcoes"));
  for (const char* b : primeira) EXPECT_TRUE(form->FindControl(b)->visible) << b;
  EXPECT_FALSE(form->blbPafNfce.visible);
  for (const auto& c : cells) EXPECT_GE(form->FindControl(c.name)->geometry.left, 937) << c.name;
  EXPECT_EQ(form->blbMaisOpcoes.caption, "Mais opções");
}

TEST_F(FormTest, MovimentoPorEcfOpensTheDatesWithTheEcfPicker) {
  ASSERT_TRUE(form->Click("blbMaisOpcoes"));
  form->edtDataIni.setText("01/01/2024");
  openFilter("blbMovimentoEcf");
  EXPECT_EQ(form->operacao, "5");
  EXPECT_EQ(form->lblOperacao.caption, msg("Movto_ECF"));
  EXPECT_EQ(form->ntbOpcoes.page, "Data");
  EXPECT_TRUE(form->edtNrSerieRedZ.visible);
  EXPECT_TRUE(form->blbEcf.visible);
  EXPECT_FALSE(form->blbImprimir.visible);
  EXPECT_TRUE(form->blbGerar.visible && form->blbGerar.enabled);
  EXPECT_FALSE(form->blbReducaoZ.visible || form->blbFiltroCoo.visible);
  EXPECT_EQ(form->edtDataIni.text, "");
  EXPECT_FALSE(form->blbMovimentoEcf.enabled);  // the menu waits for the panel
  // Pressing "Data" keeps the picker this operation needs.
  ASSERT_TRUE(form->Click("blbData"));
  EXPECT_TRUE(form->edtNrSerieRedZ.visible);

  int chamadas = 0;
  form->geraArqvVendasDigital = [&](const std::string& serie, const std::string&, const std::string&,
                                    std::string& arquivo) {
    ++chamadas;
    EXPECT_EQ(serie, "BE0912");
    arquivo = "0201040000000000BE091202042024.txt";
    return true;
  };
  form->SetText("edtDataIni", "01/03/2024");
  form->SetText("edtDataFin", "05/03/2024");
  ASSERT_TRUE(form->Click("blbGerar"));
  EXPECT_EQ(texts(), std::vector<std::string>{msg("Preenchidos_ECF")});
  EXPECT_EQ(chamadas, 0);
  sink.messages.clear();
  form->SetText("edtNrSerieRedZ", "BE0912");
  ASSERT_TRUE(form->Click("blbGerar"));
  EXPECT_EQ(chamadas, 1);
  EXPECT_EQ(texts(), std::vector<std::string>{msg("Mvto_Ecf_Gerada") + form->DiretorioMenuFiscal().string() +
                                              "Arquivo: 0201040000000000BE091202042024.txt"});
}

TEST_F(FormTest, TheReasonOfAFileNotWrittenFollowsTheRefusal) {
  ASSERT_TRUE(form->Click("blbMaisOpcoes"));
  openFilter("blbTrocoCartao");
  EXPECT_EQ(form->operacao, "9");
  EXPECT_EQ(form->lblOperacao.caption, msg("Arquivo_Cart"));
  EXPECT_FALSE(form->edtNrSerieRedZ.visible);
  form->geraArqvTrocoCartao = [&](const std::string&, const std::string&, const std::string&, const std::string&,
                                  std::string&) {
    form->motivoArquivo = "H2: VRMOVIVEND gives \"123\"";
    return false;
  };
  // No order test for the card change: the start may follow the end.
  form->SetText("edtDataIni", "10/03/2024");
  form->SetText("edtDataFin", "01/03/2024");
  ASSERT_TRUE(form->Click("blbGerar"));
  EXPECT_EQ(texts(), std::vector<std::string>{msg("Arq_Troco_Cart_N") + "\nH2: VRMOVIVEND gives \"123\""});
  EXPECT_EQ(sink.messages.back().kind, kal::TTipoMsg::Aviso);

  // A reason already shown adds nothing.
  sink.messages.clear();
  form->geraArqvTrocoCartao = [](const std::string&, const std::string&, const std::string&, const std::string&,
                                 std::string&) { return false; };
  ASSERT_TRUE(form->Click("blbGerar"));
  EXPECT_EQ(texts(), std::vector<std::string>{msg("Arq_Troco_Cart_N")});
}

TEST_F(FormTest, TheModeDecidesWhichLegalFilesAreOffered) {
  EXPECT_TRUE(form->blbMovimentoEcf.enabled);
  EXPECT_TRUE(form->blbTrocoCartao.enabled);
  EXPECT_FALSE(form->blbReqExterna.enabled);
  form->station.SISTEMATVLNFCE = true;
  form->ControleBotoes(true);
  EXPECT_FALSE(form->blbMovimentoEcf.enabled);
  EXPECT_FALSE(form->blbTrocoCartao.enabled);
  ASSERT_TRUE(form->blbReqExterna.enabled);
  // The requisitions open on the dates, whatever page the panel showed last.
  form->ntbOpcoes.page = "Coo";
  openFilter("blbReqExterna");
  EXPECT_EQ(form->operacao, "10");
  EXPECT_EQ(form->lblOperacao.caption, msg("Req_Ext"));
  EXPECT_EQ(form->ntbOpcoes.page, "Data");
  EXPECT_FALSE(form->blbImprimir.visible);
  EXPECT_FALSE(form->blbMaisOpcoes.enabled);
}
