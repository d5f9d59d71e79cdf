/*
 * Clicks the fiscal menu form's buttons against a scripted printer and scripted dialogs, then
 * checks the files written, the calls recorded and the messages shown. A test scripts the
 * printer's answers or hooks first, since the click runs the whole operation before it returns.
 * Calls and messages gather in the printer, the dialogs and the sink, so tests with several runs
 * clear the sink wherever they check one run's messages. Files are read back from the station's
 * Dados/MenuFiscal directory, because a refusal must leave the right files behind as well as the
 * right message.
 */
#include <fstream>
#include <set>

#include "form_fixture.h"
#include "kal/files.h"
#include "kal/rtl.h"

TEST_F(FormTest, LeituraXRefusedByThePrinterLeavesNoTrace) {
  int recorded = 0;
  // The stub takes any arguments and reports success, so a count of zero can only mean that the
  // form did not call it.
  form->gravaCupomInicial = [&](auto&&...) -> kal::ServerResult<std::monostate> {
    ++recorded;
    return std::monostate{};
  };
  printer->Responde("Leitura_X_Imp", false);
  ASSERT_TRUE(form->Click("sbtLeituraX"));
  EXPECT_TRUE(sink.messages.empty());
  EXPECT_EQ(recorded, 0);
  // A refused reading stays silent towards the operator and the access log alike; a failure to
  // record the coupon, tested further down, is shown.
  EXPECT_TRUE(dialogs->ChamadasDe("LogControleAcess").empty());
}

TEST_F(FormTest, LeituraXRecordsTheFirstCouponAndLogsTheAccess) {
  std::vector<std::string> cupom;
  form->gravaCupomInicial = [&](const std::string& f, const std::string& c, const std::string& coo,
                                kal::TDateTime data) -> kal::ServerResult<std::monostate> {
    // The date becomes text so that one vector comparison covers all four values: EncodeDate(2024,
    // 3, 5) gives "05/03/2024", day first.
    cupom = {f, c, coo, kal::DateToStr(data)};
    return std::monostate{};
  };
  form->station.CDOPERADOR = "12";
  form->station.NMOPERADOR = "MARIA";
  // The leading zeros matter: the coupon number has to reach the store as the text "000321", not
  // as the number 321.
  printer->RespondeTexto("Nr_Cupom", "000321");
  printer->RespondeData(kal::EncodeDate(2024, 3, 5));
  ASSERT_TRUE(form->Click("sbtLeituraX"));
  EXPECT_TRUE(sink.messages.empty());
  EXPECT_EQ(cupom, (std::vector<std::string>{"0001", "001", "000321", "05/03/2024"}));
  const auto log = dialogs->ChamadasDe("LogControleAcess");
  // This has to be an ASSERT, because the next check indexes log[0] and would read past the end of
  // an empty list.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].argumentos, (std::vector<std::string>{"0001", "001", "LEI_X", "12", "MARIA", "", "LEITURA X", ""}));
}

TEST_F(FormTest, PrinterCheckFailures) {
  printer->Responde("VerificaSerialImp", false);
  ASSERT_TRUE(form->Click("blbArqMF"));
  EXPECT_EQ(texts(), std::vector<std::string>{msg("ErroComando")});
  EXPECT_EQ(sink.messages[0].kind, kal::TTipoMsg::Erro);
  // The serial check comes before the generation, so a failed check must keep GERA_MF from being
  // called.
  EXPECT_TRUE(printer->ChamadasDe("GERA_MF").empty());

  // Completa and Simplificada show ERRO_IMP, close the form and still set up the panel.
  sink.messages.clear();
  printer->Responde("VerificaSerialImp", false);
  form->sbtSimplificadaClick();
  EXPECT_EQ(texts(), std::vector<std::string>{msg("ERRO_IMP")});
  EXPECT_EQ(sink.messages[0].kind, kal::TTipoMsg::Aviso);
  EXPECT_TRUE(form->closed);
  EXPECT_EQ(form->ntbMenuFiscal.page, "OUTROS");
  EXPECT_EQ(form->operacao, "2");
}

TEST_F(FormTest, ArquivoMfdWritesItsSignatureFile) {
  openFilter("blbArquivoMfd");
  form->SetText("edtCooIni", "1");
  form->SetText("edtCooFin", "9");
  // The expected signature file is the prefix "EAD" plus these 256 characters, 259 bytes in all,
  // with no line end after them.
  printer->RespondeTexto("geraEad", std::string(256, 'A'));
  ASSERT_TRUE(form->Click("blbGerar"));
  const fs::path sig = dir / "Dados" / "MenuFiscal" / "MFDFISCAL.txt";
  const fs::path data = dir / "Dados" / "MenuFiscal" / "MFDFISCAL.MFD";
  EXPECT_EQ(kal::ReadFileBytes(sig), "EAD" + std::string(256, 'A'));
  const auto ead = printer->ChamadasDe("geraEad");
  ASSERT_EQ(ead.size(), 1u);
  // The signature is asked for over the data file, so geraEad must receive the .MFD path and not
  // that of the .txt it fills.
  EXPECT_EQ(ead[0].argumentos[0], data.string());
  EXPECT_EQ(ead[0].argumentos[1], "0");
  ASSERT_EQ(sink.messages.size(), 1u);
  // The signature path comes first, then the data path, and a space follows each, the last one
  // included.
  EXPECT_EQ(sink.messages[0].text, "Arquivo MFD gerado no diretório: " + sig.string() + " " + data.string() + " ");
  EXPECT_EQ(sink.messages[0].scheme, "");

  sink.messages.clear();
  printer->Responde("Gera_ArquivoMFD", false);
  // The range is typed again so that this run does not depend on what the first one left in the
  // fields.
  form->SetText("edtCooIni", "1");
  form->SetText("edtCooFin", "9");
  ASSERT_TRUE(form->Click("blbGerar"));
  EXPECT_EQ(texts(), std::vector<std::string>{msg("Erro_MFD")});
}

// The MFD pair: a new data file whose signature fails, or a printer that
// fails halfway, leaves the earlier data file and its signature as they
// were; a pair set aside by a run that was killed is put back first.
TEST_F(FormTest, ArquivoMfdKeepsTheEarlierPairWhenTheNewOneFails) {
  const fs::path out = dir / "Dados" / "MenuFiscal";
  const fs::path sig = out / "MFDFISCAL.txt", data = out / "MFDFISCAL.MFD";
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // form looks for them.
  std::ofstream(data) << "earlier data";
  std::ofstream(sig) << "EADearlier";
  // Plays the printer writing its output over the earlier file's own path. Opening the stream
  // truncates that file, so the old bytes survive only if the form set them aside beforehand.
  printer->aoGerarMfd = [&](const dor00001::VariantArray&, dor00001::VariantArray&) {
    std::ofstream(data) << "new data";
  };
  // A failed ASSERT in here returns from the lambda only; the test itself goes on to its next
  // checks.
  auto gera = [&] {
    openFilter("blbArquivoMfd");
    form->SetText("edtCooIni", "1");
    form->SetText("edtCooFin", "9");
    ASSERT_TRUE(form->Click("blbGerar"));
  };
  // Lists every entry in the directory, dot files included, so a leftover .anterior copy makes the
  // comparison with par fail.
  auto sozinhos = [&] {
    std::set<std::string> r;
    for (const auto& e : fs::directory_iterator(out)) r.insert(e.path().filename().string());
    return r;
  };
  const std::set<std::string> par = {"MFDFISCAL.MFD", "MFDFISCAL.txt"};

  // Here the data file is already replaced when the signature fails, so the form has to undo a
  // finished step.
  printer->Responde("geraEad", false);
  gera();
  EXPECT_EQ(kal::ReadFileBytes(data), "earlier data");
  EXPECT_EQ(kal::ReadFileBytes(sig), "EADearlier");
  EXPECT_EQ(sozinhos(), par);
  EXPECT_FALSE(sink.messages.empty());

  // Puts the signature back to success, leaving the refused generation as the one cause of failure
  // in this run.
  printer->Responde("geraEad", true);
  printer->Responde("Gera_ArquivoMFD", false);
  gera();
  EXPECT_EQ(kal::ReadFileBytes(data), "earlier data");
  EXPECT_EQ(kal::ReadFileBytes(sig), "EADearlier");
  EXPECT_EQ(sozinhos(), par);

  // A killed run: the earlier pair set aside, half a new data file. The
  // next run puts the pair back before it starts (its printer fails here,
  // so the pair is what it finds).
  fs::rename(data, out / ".MFDFISCAL.MFD.anterior");
  // The set-aside name is a dot, the file's own name and .anterior. It must match the name the
  // form looks for, or the recovery would not find the pair.
  fs::rename(sig, out / ".MFDFISCAL.txt.anterior");
  // The half file occupies the real name, so the recovery must replace it and not stop because the
  // target exists.
  std::ofstream(data) << "half";
  printer->Responde("Gera_ArquivoMFD", false);
  gera();
  EXPECT_EQ(kal::ReadFileBytes(data), "earlier data");
  EXPECT_EQ(kal::ReadFileBytes(sig), "EADearlier");
  EXPECT_EQ(sozinhos(), par);

  // A good run replaces the pair.
  printer->RespondeTexto("geraEad", std::string(256, 'B'));
  // Gera_ArquivoMFD is not scripted again: the run can succeed only because the refusal set for
  // the previous run does not carry over.
  gera();
  EXPECT_EQ(kal::ReadFileBytes(data), "new data");
  EXPECT_EQ(kal::ReadFileBytes(sig), "EAD" + std::string(256, 'B'));
  EXPECT_EQ(sozinhos(), par);
}

TEST_F(FormTest, AtoCotepeRenamesThePrinterFiles) {
  const fs::path out = dir / "Dados" / "MenuFiscal";
  // The printer leaves three numbered files but reports just the first through estado[1], so the
  // form has to find .002 and .003 itself.
  printer->aoGerarMfd = [&](const dor00001::VariantArray&, dor00001::VariantArray& estado) {
    std::ofstream(out / "BEJ15444.001") << "a";
    std::ofstream(out / "BEJ15444.002") << "b";
    std::ofstream(out / "BEJ15444.003") << "c";
    estado[1] = std::string("BEJ15444.001");
  };
  std::ofstream(out / "Ato_Cotepe2.txt") << "old";  // the second target already exists
  openFilter("blbArqAc1704");
  form->SetText("edtDataIni", "01/03/2024");
  form->SetText("edtDataFin", "31/03/2024");
  ASSERT_TRUE(form->Click("blbGerar"));
  EXPECT_EQ(kal::ReadFileBytes(out / "Ato_Cotepe1.txt"), "a");
  EXPECT_EQ(kal::ReadFileBytes(out / "Ato_Cotepe2.txt"), "old");
  EXPECT_TRUE(fs::exists(out / "BEJ15444.002"));  // its rename failed: the source stays
  // One failed rename does not stop the rest, and the numbers do not shift: .003 still becomes
  // Ato_Cotepe3.txt although Ato_Cotepe2.txt was taken.
  EXPECT_EQ(kal::ReadFileBytes(out / "Ato_Cotepe3.txt"), "c");
  ASSERT_EQ(sink.messages.size(), 1u);
  // The message names the file where it is now.
  EXPECT_EQ(sink.messages[0].text, msg("Arq_Ato_Cotepe") + " " + out.string() + "/Ato_Cotepe1.txt");
  const auto calls = printer->ChamadasDe("Gera_ArquivoMFD");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].argumentos[0], "D");
  EXPECT_EQ(calls[0].argumentos[12], "False");
}

// A second run finds Ato_Cotepe1.txt taken: the printer's file keeps its
// first name, and the message names it and says why.
TEST_F(FormTest, AtoCotepeSecondRunNamesTheFileThatIsThere) {
  const fs::path out = dir / "Dados" / "MenuFiscal";
  printer->aoGerarMfd = [&](const dor00001::VariantArray&, dor00001::VariantArray& estado) {
    std::ofstream(out / "BEJ15444.001") << "novo";
    estado[1] = std::string("BEJ15444.001");
  };
  for (int run = 1; run <= 2; ++run) {
    // Clearing at the start of each pass means that after the loop the sink holds the second run's
    // message alone, which the last check reads.
    sink.messages.clear();
    openFilter("blbArqAc1704");
    form->SetText("edtCooIni", "1");
    form->SetText("edtCooFin", "9");
    ASSERT_TRUE(form->Click("blbGerar"));
    ASSERT_EQ(sink.messages.size(), 1u) << "run " << run;
    form->FormKeyDown(cli::form::Key::Esc);
  }
  EXPECT_TRUE(fs::exists(out / "BEJ15444.001"));
  EXPECT_EQ(kal::ReadFileBytes(out / "Ato_Cotepe1.txt"), "novo");  // the first run's
  EXPECT_EQ(sink.messages[0].text, msg("Arq_Ato_Cotepe") + " " + out.string() +
                                       "/BEJ15444.001\nO arquivo Ato_Cotepe1.txt já existe e não foi substituído; "
                                       "o arquivo gerado ficou com o nome BEJ15444.001.");
}

TEST_F(FormTest, MfFileAndItsMessageUnderTheRegistryDirectory) {
  printer->RespondeTexto("geraEad", std::string(256, 'B'));
  ASSERT_TRUE(form->Click("blbArqMF"));
  // The signature is read under the test's own directory while the message below names /opt/loja,
  // so the path shown and the path written are separate values.
  EXPECT_EQ(kal::ReadFileBytes(dir / "Dados" / "MenuFiscal" / "MFISCAL.txt"), "EAD" + std::string(256, 'B'));
  ASSERT_EQ(sink.messages.size(), 1u);
  // The data file is named before its signature, the reverse of the MFD message, and no space
  // follows the last path.
  EXPECT_EQ(sink.messages[0].text,
            "Arquivo de memória fiscal criado com sucesso no diretório: /opt/loja/Dados/MenuFiscal/MFISCAL.MF "
            "/opt/loja/Dados/MenuFiscal/MFISCAL.txt");
  EXPECT_EQ(sink.messages[0].kind, kal::TTipoMsg::Aviso);
  EXPECT_TRUE(form->lblOperacao.visible);
  EXPECT_FALSE(dialogs->processoAtivo);
  EXPECT_TRUE(form->sbtLeituraX.enabled);  // the MF file does not disable the menu
}

TEST_F(FormTest, LeituraXWhoseCouponCannotBeRecordedSaysSo) {
  form->gravaCupomInicial = [](auto&&...) -> kal::ServerResult<std::monostate> {
    // The store's error text must reach the operator word for word, without a prefix or a general
    // message in its place.
    return kal::ErrorText{"no such table: CUPOMINICIAL"};
  };
  ASSERT_TRUE(form->Click("sbtLeituraX"));
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].text, "no such table: CUPOMINICIAL");
  // The access is logged only once the coupon is recorded, so a failure there leaves no log entry.
  EXPECT_TRUE(dialogs->ChamadasDe("LogControleAcess").empty());
}
