/*
 * Presses the filter panel's print and file buttons with ranges typed in, then compares the
 * recorded messages, the scripted printer's calls and the form's fields. A test picks an operation
 * first, since that decides which page opens and which checks the range meets. Both records pile
 * up during a test: the messages are cleared between steps so that the whole list can be compared,
 * while the printer's calls are left to grow, so their counts are totals that also show refused
 * presses made no call.
 */
#include "form_fixture.h"

// The range checks of the filter panel: refusals keep the panel and the
// typed values; a finished action empties the range fields.
TEST_F(FormTest, ReductionChecks) {
  ASSERT_TRUE(form->Click("sbtLMF"));
  ASSERT_TRUE(form->Click("sbtSimplificada"));
  EXPECT_EQ(form->focus, "edtRedzIni");
  EXPECT_TRUE(form->blbReducaoZ.down);
  EXPECT_FALSE(form->blbGerar.visible);

  // The order is tested on numbers: as text "10" sorts before "5" and the range would pass.
  form->SetText("edtRedzIni", "10");
  form->SetText("edtRedZFin", "5");
  ASSERT_TRUE(form->Click("blbImprimir"));
  EXPECT_EQ(texts(), std::vector<std::string>{msg("Reducao_Maior")});
  // This refusal carries the scheme the fixture gives the station as IDESQUEMA, while the one for
  // empty fields, at the end of the test, carries none.
  EXPECT_EQ(sink.messages.back().scheme, "007");
  EXPECT_EQ(form->edtRedzIni.text, "10");  // kept as typed
  EXPECT_TRUE(printer->ChamadasDe("EmiteLeituraMemoriaFiscal").empty());
  EXPECT_FALSE(form->sbtLeituraX.enabled);  // stays disabled until the panel closes

  // A field that is not a number is refused as a wrong range.
  for (const char* texto : {"A", "1;3", "$1F", "-1", "1 2"}) {
    // The end still holds "5" from the step above, so only the start is wrong. A reader that
    // stopped at the first odd character would take "1;3" or "1 2" as 1 and print 1 to 5.
    sink.messages.clear();
    form->SetText("edtRedzIni", texto);
    ASSERT_TRUE(form->Click("blbImprimir"));
    EXPECT_EQ(texts(), std::vector<std::string>{msg("Reducao_Maior")}) << texto;
    EXPECT_TRUE(printer->ChamadasDe("EmiteLeituraMemoriaFiscal").empty()) << texto;
  }
  sink.messages.clear();
  // Spaces around a number are allowed: " 1 " counts as 1 and, with the end still "5", gives the
  // first range that reaches the printer.
  form->SetText("edtRedzIni", " 1 ");
  ASSERT_TRUE(form->Click("blbImprimir"));
  ASSERT_EQ(printer->ChamadasDe("EmiteLeituraMemoriaFiscal").size(), 1u);
  EXPECT_EQ(texts(), std::vector<std::string>{msg("Leitura_Memoria")});
  EXPECT_EQ(form->edtRedzIni.text, "");  // finished: emptied
  EXPECT_TRUE(form->sbtLeituraX.enabled);

  // The finished action emptied the range, so a second press meets the check for empty fields and
  // not the one for order.
  sink.messages.clear();
  ASSERT_TRUE(form->Click("blbImprimir"));
  EXPECT_EQ(texts(), std::vector<std::string>{msg("Preenchidos_Reducao")});
  EXPECT_EQ(sink.messages.back().scheme, "");
}

TEST_F(FormTest, ReductionsPassAsFourDigits) {
  ASSERT_TRUE(form->Click("sbtLMF"));
  ASSERT_TRUE(form->Click("sbtCompleta"));
  EXPECT_TRUE(form->sbtLeituraX.enabled);  // Completa enables the menu behind the panel
  form->SetText("edtRedzIni", "1");
  form->SetText("edtRedZFin", "25");
  ASSERT_TRUE(form->Click("blbImprimir"));
  const auto calls = printer->ChamadasDe("EmiteLeituraMemoriaFiscal");
  ASSERT_EQ(calls.size(), 1u);
  // The numbers are padded to four digits, 1 to "0001" and 25 to "0025". The first and fourth
  // values are the station's scheme and serial number from the fixture, "REDZ" marks a range of
  // reductions, and the last letter follows the kind of reading: "c" after sbtCompleta, "s" after
  // sbtSimplificada.
  EXPECT_EQ(calls[0].argumentos,
            (std::vector<std::string>{"007", "0001", "0025", "BE091210100011223344", "REDZ", "c"}));
}

TEST_F(FormTest, DateChecksOfThePrintAction) {
  ASSERT_TRUE(form->Click("sbtLMF"));
  ASSERT_TRUE(form->Click("sbtSimplificada"));
  ASSERT_TRUE(form->Click("blbData"));
  EXPECT_EQ(form->ntbOpcoes.page, "Data");
  EXPECT_FALSE(form->blbReducaoZ.down);
  // clang-format off
  const struct { const char* ini; const char* fim; const char* key; const char* focus; } cases[] = {
      {"", "01/03/2024", "Preenchidos_Data", nullptr},
      {"31/02/2024", "01/03/2024", "DataIni_Invalida", "edtDataIni"},
      {"01/03/2024", "1/13/2024", "DataFin_Invalida", "edtDataFin"},
      {"02/03/2024", "01/03/2024", "DATAFIN_MENOR", "edtDataIni"},
  };
  // clang-format on
  for (const auto& c : cases) {
    // The rows fail one check each: an empty start, a day February does not have, a month 13, and
    // two valid dates in the wrong order, 2 March before 1 March. For wrong order the focus goes
    // to the start field; the row without a focus leaves it untested.
    sink.messages.clear();
    form->focus.clear();
    form->SetText("edtDataIni", c.ini);
    form->SetText("edtDataFin", c.fim);
    // Cleared again after the typing, so that a focus found below can only come from the press.
    form->focus.clear();
    ASSERT_TRUE(form->Click("blbImprimir"));
    EXPECT_EQ(texts(), std::vector<std::string>{msg(c.key)}) << c.ini << " " << c.fim;
    if (c.focus) {
      EXPECT_EQ(form->focus, c.focus) << c.key;
    }
  }
  EXPECT_TRUE(printer->ChamadasDe("EmiteLeituraMemoriaFiscal").empty());
  form->SetText("edtDataIni", "01/03/2024");
  form->SetText("edtDataFin", "31/03/2024");
  ASSERT_TRUE(form->Click("blbImprimir"));
  const auto calls = printer->ChamadasDe("EmiteLeituraMemoriaFiscal");
  // One call in all, so the four refused rows sent nothing. Dates go in the same places as
  // reductions but as typed, without padding, and "DATA" takes the place of "REDZ".
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].argumentos[1], "01/03/2024");
  EXPECT_EQ(calls[0].argumentos[4], "DATA");
  EXPECT_EQ(calls[0].argumentos[5], "s");
}

TEST_F(FormTest, CooChecksAndTheFileActionFrame) {
  openFilter("blbEspelhoMfd");
  EXPECT_EQ(form->lblOperacao.caption, msg("Espelho_Mfd"));
  // This operation only writes a file, so the print button stays disabled and the presses below
  // use blbGerar.
  EXPECT_FALSE(form->blbImprimir.enabled);
  EXPECT_TRUE(form->blbFiltroCoo.down);
  EXPECT_EQ(form->focus, "edtCooIni");
  // Two presses with empty fields: the refusal twice, the waiting window closed each time.
  ASSERT_TRUE(form->Click("blbGerar"));
  ASSERT_TRUE(form->Click("blbGerar"));
  EXPECT_EQ(texts(), (std::vector<std::string>{msg("Preenchidos_COO"), msg("Preenchidos_COO")}));
  EXPECT_FALSE(dialogs->processoAtivo);
  // The waiting window opens even for a press that is then refused, so each opening needs its own
  // closing; equal counts show that the refusal does not skip it.
  EXPECT_EQ(dialogs->ChamadasDe("AtivaProcesso").size(), 2u);
  EXPECT_EQ(dialogs->ChamadasDe("DesativaProcesso").size(), 2u);

  sink.messages.clear();
  form->SetText("edtCooIni", "000010");
  form->SetText("edtCooFin", "000009");
  ASSERT_TRUE(form->Click("blbGerar"));
  EXPECT_EQ(texts(), std::vector<std::string>{msg("COO_Maior")});
  EXPECT_TRUE(printer->ChamadasDe("geraEspelhoMfd").empty());

  // Text that is not a number is a wrong range, not the first COO alone.
  for (const char* texto : {"0305;3", "30533a", "0x10", "$1F"}) {
    // With the start at 10, each of these ends would pass if read loosely: 305 or 30533 from the
    // leading digits, 16 or 31 from the hexadecimal forms.
    sink.messages.clear();
    form->SetText("edtCooIni", "000010");
    form->SetText("edtCooFin", texto);
    ASSERT_TRUE(form->Click("blbGerar"));
    EXPECT_EQ(texts(), std::vector<std::string>{msg("COO_Maior")}) << texto;
    EXPECT_TRUE(printer->ChamadasDe("geraEspelhoMfd").empty()) << texto;
  }

  sink.messages.clear();
  // The start is still "000010", so the range is now 10 to 20 and the single call below belongs to
  // this press.
  form->SetText("edtCooFin", "000020");
  ASSERT_TRUE(form->Click("blbGerar"));
  const auto calls = printer->ChamadasDe("geraEspelhoMfd");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(texts().empty());  // no message on success
  EXPECT_EQ(form->edtCooIni.text, "");
  // The refused presses opened the window too, so the last call is the one to read. Its text joins
  // the general waiting message and the name of the operation.
  EXPECT_EQ(dialogs->ChamadasDe("AtivaProcesso").back().argumentos[1],
            msg("Aguarde_Gerando") + " " + msg("Espelho_Mfd"));
}

TEST_F(FormTest, ExceptionInTheFileActionIsShownAndButtonsStayDisabled) {
  openFilter("blbEspelhoMfd");
  form->SetText("edtCooIni", "1");
  form->SetText("edtCooFin", "2");
  // The hook throws from inside the printer's call. The action has to catch it, show its text as
  // an error and still close the waiting window; the menu buttons stay disabled, as after a
  // refusal.
  printer->aoGerarMfd = [](const dor00001::VariantArray&, dor00001::VariantArray&) {
    throw std::runtime_error("porta COM1 ocupada");
  };
  ASSERT_TRUE(form->Click("blbGerar"));
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].text, "porta COM1 ocupada");
  EXPECT_EQ(sink.messages[0].kind, kal::TTipoMsg::Erro);
  EXPECT_EQ(sink.messages[0].scheme, "002");
  EXPECT_FALSE(form->sbtLeituraX.enabled);
  EXPECT_FALSE(dialogs->processoAtivo);
}

TEST_F(FormTest, AtoCotepeWithOneCooPassesTheRangeAsTyped) {
  openFilter("blbArqAc1704");
  // Only the start is filled: this operation accepts a single COO and passes the end as an empty
  // string. Leading zeros are kept, so "000123" arrives unchanged.
  form->SetText("edtCooIni", "000123");
  ASSERT_TRUE(form->Click("blbGerar"));
  const auto calls = printer->ChamadasDe("Gera_ArquivoMFD");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].argumentos[0], "C");
  EXPECT_EQ(calls[0].argumentos[1], "000123");
  EXPECT_EQ(calls[0].argumentos[2], "");
  EXPECT_EQ(calls[0].argumentos[12], "False");  // the Ato Cotepe files, not the MFD file

  sink.messages.clear();
  // The end is empty, yet a malformed start is still refused as a wrong range. The count of one
  // below is the earlier call.
  form->SetText("edtCooIni", "0305;3");
  ASSERT_TRUE(form->Click("blbGerar"));
  EXPECT_EQ(texts(), std::vector<std::string>{msg("COO_Maior")});
  EXPECT_EQ(printer->ChamadasDe("Gera_ArquivoMFD").size(), 1u);
}

TEST_F(FormTest, RequisitionsMakeNoOrderTest) {
  bool called = false;
  form->geraArqReqExterna = [&](const std::string& filial, const std::string& ini, const std::string& fim,
                                std::string& arquivo) {
    // The checks in this callback run only if it is called, so the flag proves that they ran.
    called = true;
    EXPECT_EQ(filial, "0001");
    EXPECT_EQ(ini, "10/03/2024");
    EXPECT_EQ(fim, "01/03/2024");
    // The callback hands the file name back through this reference, and the form adds it to the
    // success message.
    arquivo = "RequisicaoExterna_20240310.TXT";
    return true;
  };
  // The operation is set and the handler called directly, because in the fixture's ECF mode
  // blbReqExterna is disabled and a click on it would do nothing.
  form->operacao = "10";
  form->SetText("edtDataIni", "10/03/2024");
  form->SetText("edtDataFin", "01/03/2024");
  form->blbGerarClick();
  EXPECT_TRUE(called);
  EXPECT_EQ(texts(), std::vector<std::string>{msg("Arq_RE") + "RequisicaoExterna_20240310.TXT"});
}
