// The report buttons of the form and the XML checks against a scripted
// printer and dialogs: what reaches the printer layer, and what the
// operator is told when the printer or the store fails.
#include "form_fixture.h"
#include "kal/files.h"
#include "kal/rtl.h"

namespace {

using FormReports = FormTest;

// Rebuilds the dataset with the given rows, each holding five values in the order of the fields
// below. Closing it and clearing the definitions lets a test call this twice on one dataset
// without adding the fields again. The closing First puts the cursor on row 1, where the arrow
// checks start counting.
void mesas(ds::Dataset& d, const std::vector<std::vector<ds::Value>>& rows) {
  d.Close();
  auto& f = d.GetFieldDefs();
  f.Clear();
  f.Add("NRMESA", ds::FieldType::String, 4);
  f.Add("DTHRABERMESA", ds::FieldType::DateTime);
  f.Add("DSCOMANDA", ds::FieldType::String, 50);
  f.Add("NRCOMANDA", ds::FieldType::String, 10);
  f.Add("NRVENDAREST", ds::FieldType::String, 10);
  d.CreateDataSet();
  for (const auto& r : rows) d.AppendRecord(r);
  d.First();
}

TEST_F(FormReports, ConfigurationHeadingGoesToThePrinterLayer) {
  form->station.SGESTADOFILI = "SC";
  ASSERT_TRUE(form->Click("blbParametrosConfig"));
  const auto calls = printer->ChamadasDe("Conferencia_Formatada");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].argumentos[0], "007");
  EXPECT_EQ(calls[0].argumentos[5], "0");
  // The title is centred on 48 columns: 11 spaces, 26 characters, 11 spaces. The padding counts
  // characters, not bytes, as the accented letters take two bytes each in UTF-8.
  EXPECT_EQ(calls[0].argumentos[6],
            "           Parâmetros de Configuração           \n" + std::string(48, '=') + "\nPerfil de Requisito: V");
  EXPECT_TRUE(sink.messages.empty());
  EXPECT_TRUE(form->sbtLeituraX.enabled);

  // The printer layer refusing the report is told, with its reason.
  printer->Responde("Conferencia_Formatada", false, "pouco papel");
  form->Click("blbParametrosConfig");
  ASSERT_EQ(texts(), (std::vector<std::string>{"pouco papel"}));
  EXPECT_EQ(sink.messages[0].kind, kal::TTipoMsg::Erro);
  // The menu must come back after a refusal too, or the operator could not choose anything else.
  EXPECT_TRUE(form->sbtLeituraX.enabled);
}

TEST_F(FormReports, AFailedPrinterCheckPrintsNothing) {
  for (const char* botao : {"blbParametrosConfig", "blbPaf", "blbMesasAbertas", "blbTransfMesas", "blbMeiosPagto"}) {
    SCOPED_TRACE(botao);
    sink.messages.clear();
    // The recorded calls are emptied for each button, so the loop over them below judges this
    // button alone.
    printer->chamadas.clear();
    printer->Responde("VerificaSerialImp", false);
    // Sets the menu up afresh, so that a button does not inherit the state the previous one left.
    form->PreparaBotoes();
    ASSERT_TRUE(form->Click(botao));
    EXPECT_EQ(texts(), (std::vector<std::string>{msg("ErroComando")}));
    // Only the serial check and the call for its parameters may appear; any other operation means
    // that something went to the printer after the failure.
    for (const auto& c : printer->chamadas)
      EXPECT_TRUE(c.operacao == "VerificaSerialImp" || c.operacao == "Params_VerificaSerialImp_Dor00000") << c.operacao;
    // This matters most for blbMeiosPagto, which opens the filter panel when the check passes.
    EXPECT_FALSE(form->ntbMenuFiscal.visible);
  }
}

TEST_F(FormReports, AStoreFailureIsShownAndTheMenuComesBack) {
  // No data module: the query service fails; nothing is printed.
  form->PreparaBotoes();
  for (const char* botao : {"blbPaf", "blbMesasAbertas", "blbTransfMesas"}) {
    SCOPED_TRACE(botao);
    sink.messages.clear();
    printer->chamadas.clear();
    form->Click(botao);
    // The click's own result is not tested here; the single error message is what shows that the
    // query was tried and failed.
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].kind, kal::TTipoMsg::Erro);
    for (const auto& c : printer->chamadas)  // the printer check alone
      EXPECT_TRUE(c.operacao == "VerificaSerialImp" || c.operacao == "Params_VerificaSerialImp_Dor00000") << c.operacao;
    EXPECT_TRUE(form->sbtLeituraX.enabled);
  }
}

TEST_F(FormReports, OpenTablesPanelPrintsOnTheNonFiscalPrinter) {
  form->station.SISTEMATVLNFCE = true;
  form->station.IDTIPOIMPNF3 = "3";
  form->station.CDPORTIMPNF3 = "COM4";
  // Runs after the station fields are set, so that the buttons are prepared for the NFC-e mode and
  // not for the earlier one.
  form->PreparaBotoes();
  // Empty grid: Imprimir prints nothing.
  mesas(form->cdsMesasAbertas, {});
  // The panel is shown directly, without its opener, so the test needs neither a query nor the
  // printer check.
  form->pnlMesaAber.visible = true;
  ASSERT_TRUE(form->Click("btnMesaAber"));
  EXPECT_TRUE(dialogs->ChamadasDe("ImprimePadrao").empty());

  mesas(form->cdsMesasAbertas, {{"5", *kal::TryStrToDateTime("14/03/2024 20:10"), "RES005", "1", "1"},
                                {"7", *kal::TryStrToDateTime("14/03/2024 21:00"), "RES007", "2", "2"}});
  ASSERT_TRUE(form->Click("btnMesaAberProx"));
  EXPECT_EQ(form->cdsMesasAbertas.RecNo(), 2);
  ASSERT_TRUE(form->Click("btnMesaAberAnt"));
  // Moving on and back leaves the cursor on row 1, yet the print below must list both tables.
  EXPECT_EQ(form->cdsMesasAbertas.RecNo(), 1);
  ASSERT_TRUE(form->Click("btnMesaAber"));
  const auto prints = dialogs->ChamadasDe("ImprimePadrao");
  // The earlier click on the empty grid is counted here as well, so exactly one call also confirms
  // that it printed nothing.
  ASSERT_EQ(prints.size(), 1u);
  EXPECT_EQ(prints[0].argumentos[0], "COM4");
  EXPECT_EQ(prints[0].argumentos[1], "3");
  // The non-fiscal heading is centred on 32 columns, 3 spaces on each side of 26 characters. Times
  // gain their seconds: 20:10 prints as 20:10:00.
  EXPECT_EQ(prints[0].argumentos[2], "   Mesa/Conta Cliente Abertas   \n" + std::string(32, '-') +
                                         "\n\nMesas Abertas:\nNr da Mesa       Data/Hora de abertura\n"
                                         "5             14/03/2024 20:10:00\n7             14/03/2024 21:00:00\n\n\n");
  // The printed text also lands in a file named after the port, COM4 giving COM4.txt, and must
  // equal what was passed to the call.
  EXPECT_EQ(kal::ReadFileBytes(dir / "ImpressoraNF" / "COM4.txt"), prints[0].argumentos[2]);
  ASSERT_TRUE(form->Click("btnSairCappta"));
  EXPECT_FALSE(form->pnlMesaAber.visible);
  EXPECT_TRUE(form->sbtLeituraX.enabled);
}

TEST_F(FormReports, MeansOfPaymentOpensTheFilterPanelOnDates) {
  ASSERT_TRUE(form->Click("blbMeiosPagto"));
  EXPECT_EQ(form->ntbMenuFiscal.page, "OUTROS");
  EXPECT_EQ(form->operacao, "4");
  EXPECT_EQ(form->lblOperacao.caption, "Meios de Pagamento");
  EXPECT_TRUE(form->blbImprimir.visible && form->blbImprimir.enabled);
  EXPECT_FALSE(form->blbGerar.visible);
  EXPECT_FALSE(form->blbReducaoZ.visible || form->blbFiltroCoo.visible);
  EXPECT_TRUE(form->blbData.down);
  // A refused range keeps the panel and what was typed.
  form->SetText("edtDataIni", "31/02/2024");
  form->SetText("edtDataFin", "01/03/2024");
  ASSERT_TRUE(form->Click("blbImprimir"));
  EXPECT_EQ(texts(), (std::vector<std::string>{msg("DataIni_Invalida")}));
  EXPECT_TRUE(form->ntbMenuFiscal.visible);
  // The bad date stays in its field, so the operator can correct it without typing the range
  // again.
  EXPECT_EQ(form->edtDataIni.text, "31/02/2024");
  EXPECT_TRUE(printer->ChamadasDe("RelatorioGerencial").empty());
}

TEST_F(FormReports, XmlButtonsCloseTheWaitingWindowOnEveryWayOut) {
  // No source of the pending documents: VerificaEnvio says so.
  ASSERT_TRUE(form->Click("blbFiscoRedz"));
  EXPECT_FALSE(dialogs->processoAtivo);
  // Without this count, a window that was never opened would also pass the check that it is
  // closed.
  EXPECT_EQ(dialogs->ChamadasDe("AtivaProcesso").size(), 1u);
  EXPECT_EQ(dialogs->textoProcesso, "Aguarde a verificação.");
  const auto v = dialogs->ChamadasDe("VerificaEnvio");
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].argumentos, (std::vector<std::string>{"007", "0001", "001", "reducaoz"}));
  // A source that throws: the window closes and the error is shown.
  dialogs->SetFontePendenciasXml(
      [](std::string_view, std::string_view, std::string_view, std::string_view) -> kal::ServerResult<ds::Dataset> {
        // The source throws where it could have returned an error, so the form must catch the
        // exception, close the window and show its text.
        throw std::runtime_error("conexão perdida");
      });
  sink.messages.clear();
  ASSERT_TRUE(form->Click("blbFiscoEstq"));
  EXPECT_FALSE(dialogs->processoAtivo);
  EXPECT_EQ(texts(), (std::vector<std::string>{"conexão perdida"}));
}

}  // namespace
