/*
 * Checks the form outside the range checks: which buttons a station enables, where they stand,
 * what the keys do, and how clicks and pickers behave. The tests change the station, a notebook
 * page or a scripted answer, act through Click, FormKeyDown or ControleBotoes, and read the
 * controls back. Station changes show on the buttons once ControleBotoes runs again.
 */
#include "form_fixture.h"

using cli::form::Key;

// ControleBotoes(E) for ECF and NFC-e mode and printer types 16/26/30: one row per button.
TEST_F(FormTest, EnablingTable) {
  struct Mode {
    bool nfce;
    int type;
  };
  const Mode modes[] = {{false, 32}, {false, 16}, {false, 26}, {false, 30}, {true, 32}, {true, 16}};
  // Expected enabled state per mode above, for E = true.
  const struct {
    const char* button;
    // One column per entry of modes, in the same order. For example blbTransfMesas, {1, 0, 0, 0,
    // 1, 0}, is enabled for type 32 in both modes and disabled for the other types, while blbPaf
    // follows the mode alone.
    bool expected[6];
  } rows[] = {
      {"sbtLeituraX", {1, 1, 1, 1, 1, 1}},         {"blbVendaCPFCNPJ", {1, 1, 1, 1, 1, 1}},
      {"sbtRegpadecf", {1, 1, 1, 1, 1, 1}},        {"blbEspelhoMfd", {1, 0, 0, 0, 0, 0}},
      {"blbArquivoMfd", {1, 0, 0, 0, 0, 0}},       {"blbVendaPeriodo", {1, 0, 0, 0, 0, 0}},
      {"blbIndiceProd", {1, 0, 0, 0, 0, 0}},       {"blbTransfMesas", {1, 0, 0, 0, 1, 0}},
      {"blbMesasAbertas", {1, 0, 0, 0, 1, 0}},     {"blbPaf", {1, 1, 1, 1, 0, 0}},
      {"blbParametrosConfig", {1, 1, 1, 1, 0, 0}}, {"sbtLMF", {1, 1, 1, 1, 0, 0}},
      {"blbArqAc1704", {1, 1, 1, 1, 0, 0}},        {"blbFiscoRedz", {1, 1, 1, 1, 0, 0}},
      {"blbFiscoEstq", {1, 1, 1, 1, 0, 0}},        {"blbArqMF", {1, 1, 1, 1, 0, 0}},
      {"blbPafNfce", {0, 0, 0, 0, 1, 1}},          {"blbReqExterna", {0, 0, 0, 0, 1, 1}},
  };
  // The index m picks both the mode and its column, so a new mode needs a new value in every row
  // and a higher limit here.
  for (int m = 0; m < 6; ++m) {
    form->station.SISTEMATVLNFCE = modes[m].nfce;
    form->station.IDTIPOIMPFIS = modes[m].type;
    form->ControleBotoes(true);
    for (const auto& r : rows)
      EXPECT_EQ(form->FindControl(r.button)->enabled, r.expected[m])
          << r.button << " nfce=" << modes[m].nfce << " type=" << modes[m].type;
    // False disables every listed button, whatever the mode and type allow.
    form->ControleBotoes(false);
    for (const auto& r : rows) EXPECT_FALSE(form->FindControl(r.button)->enabled) << r.button;
  }
}

TEST_F(FormTest, MainMenuLayout) {
  EXPECT_EQ(form->Caption, "Relatórios");
  EXPECT_EQ(form->geometry.width, 484);
  EXPECT_EQ(form->geometry.height, 412);
  // clang-format off
  const struct { const char* name; const char* caption; int left, top; } cells[] = {
      {"sbtLeituraX", "L&X", 18, 39},          {"blbParametrosConfig", "Parâmetros de &Configuração", 257, 39},
      {"sbtRegpadecf", "Registros do PA&F - ECF", 257, 84}, {"blbArqAc1704", "Arq. AC 17/04", 18, 218},
      {"blbReqExterna", "Requisições Externas Registradas", 257, 353},
      {"blbIndiceProd", "Tab. Índice Técnico Pro&dução", 18, 353}};
  // clang-format on
  for (const auto& c : cells) {
    auto* b = dynamic_cast<cli::form::Button*>(form->FindControl(c.name));
    // Stops the test on a missing name or a control that is no button, before the pointer is used.
    ASSERT_NE(b, nullptr) << c.name;
    EXPECT_EQ(b->caption, c.caption);
    EXPECT_EQ(b->geometry.left, c.left) << c.name;
    EXPECT_EQ(b->geometry.top, c.top) << c.name;
    EXPECT_EQ(b->geometry.width, 210);
    EXPECT_EQ(b->geometry.height, 42);
  }
  // The window is 484 wide, so the button stays out of sight until the second page of the menu
  // moves it in.
  EXPECT_GE(form->blbVendaPeriodo.geometry.left, 937);  // outside the window
}

TEST_F(FormTest, EscClosesThePanelFirstThenTheForm) {
  ASSERT_TRUE(form->Click("blbEspelhoMfd"));
  ASSERT_TRUE(form->ntbMenuFiscal.visible);
  EXPECT_FALSE(form->sbtLeituraX.enabled);
  // Puts a value in the field so that closing the panel has something to empty.
  form->edtCooIni.setText("10");
  form->FormKeyDown(Key::Esc);
  EXPECT_FALSE(form->ntbMenuFiscal.visible);
  EXPECT_EQ(form->ntbMenuFiscal.page, "");
  EXPECT_TRUE(form->sbtLeituraX.enabled);
  EXPECT_EQ(form->edtCooIni.text, "");
  EXPECT_FALSE(form->closed);
  form->FormKeyDown(Key::Esc);
  EXPECT_TRUE(form->closed);
}

TEST_F(FormTest, FunctionKeysOnlyOnTheirPages) {
  int sintegra = 0, sped = 0, pesquisa = 0;
  // Counters replace the buttons' actions, so a key shows that it reached its button without any
  // file being generated.
  form->SetAction("sbtGeraSintegra", [&] { ++sintegra; });
  form->SetAction("sbtGeraSped", [&] { ++sped; });
  form->SetAction("sbtProdPesq", [&] { ++pesquisa; });
  form->ntbMenuFiscal.visible = true;
  // F2 and F3 depend on two notebooks: the outer page must be SINTEGRA, and the inner page decides
  // which of the two keys works.
  form->ntbMenuFiscal.page = "SINTEGRA";
  form->ntbGeracao.page = "Sintegra";
  form->FormKeyDown(Key::F3);  // the SPED key on the Sintegra page does nothing
  EXPECT_EQ(sped, 0);
  form->FormKeyDown(Key::F2);
  EXPECT_EQ(sintegra, 1);
  form->ntbGeracao.page = "sped";  // names compared in upper case
  form->FormKeyDown(Key::F3);
  EXPECT_EQ(sped, 1);
  // F6 belongs to the outer page ESTOQUEPARC, so it does nothing here and works after the change
  // below.
  form->FormKeyDown(Key::F6);
  EXPECT_EQ(pesquisa, 0);
  form->ntbMenuFiscal.page = "ESTOQUEPARC";
  form->FormKeyDown(Key::F6);
  EXPECT_EQ(pesquisa, 1);
}

TEST_F(FormTest, ClicksOnDisabledOrHiddenButtonsDoNothing) {
  form->station.SISTEMATVLNFCE = true;
  form->ControleBotoes(true);
  // Click returns true for a disabled button as well, so its result does not prove that the action
  // ran; the checks that follow look at the effects.
  EXPECT_TRUE(form->Click("blbEspelhoMfd"));  // has an action, but is disabled
  EXPECT_FALSE(form->ntbMenuFiscal.visible);
  EXPECT_TRUE(printer->chamadas.empty());
  // An unknown name throws, so a misspelt button in a test cannot pass for a click without effect.
  EXPECT_THROW(form->Click("noSuchButton"), std::invalid_argument);
}

TEST_F(FormTest, NumericPickersFillOnlyWhenConfirmed) {
  form->edtCooIni.setText("5");
  // The answer is set before the click that asks for it. A cancelled keypad must leave the "5"
  // alone.
  dialogs->CancelaTeclado();
  ASSERT_TRUE(form->Click("blbCooIni"));
  EXPECT_EQ(form->edtCooIni.text, "5");
  dialogs->RespondeTeclado("000123");
  ASSERT_TRUE(form->Click("blbCooIni"));
  EXPECT_EQ(form->edtCooIni.text, "000123");
  const auto calls = dialogs->ChamadasDe("TecladoNumerico");
  // The cancelled keypad was recorded too, so the confirmed one is calls[1].
  ASSERT_EQ(calls.size(), 2u);
  // value, title (key + "1"), prompt (base key), empty-value text (key + "2"), 10
  EXPECT_EQ(calls[1].argumentos[1], msg("COO_INICIAL1"));
  EXPECT_EQ(calls[1].argumentos[2], msg("COO_INICIAL"));
  EXPECT_EQ(calls[1].argumentos[3], msg("COO_INICIAL2"));
  dialogs->RespondeCalendario("05/03/2024");
  ASSERT_TRUE(form->Click("blbPesqDataFin"));
  EXPECT_EQ(form->edtDataFin.text, "05/03/2024");
}
