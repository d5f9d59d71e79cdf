#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <filesystem>
#include <memory>

#include "Cli_kal00700/form/frm_rel_fiscais.h"
#include "Cli_kal00700/form/view/janela_menu_fiscal.h"
#include "dor00001/scripted_printer.h"
#include "dor00002/qt/botao_toque.h"
#include "dor00002/scripted_dialogs.h"
#include "kal/messages.h"
#include "kal/settings.h"

namespace fs = std::filesystem;

// The window over a form on a temporary station (scripted printer and
// dialogs, messages recorded), shown and active on the offscreen screen.
struct JanelaTest : ::testing::Test {
  fs::path dir;
  std::unique_ptr<dor00001::ScriptedFiscalPrinter> printer;
  std::unique_ptr<dor00002::ScriptedDialogs> scripted;
  dor00002::Dialogs* dialogs = nullptr;  // what the form calls: the scripted ones unless a test sets others
  kal::RecordingMessageSink sink;
  std::unique_ptr<cli::form::TfrmRelFiscais> form;
  std::unique_ptr<cli::form::view::JanelaMenuFiscal> janela;

  void SetUp() override {
    dir = fs::temp_directory_path() / ("form_view_test_" + std::to_string(getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "Dados" / "MenuFiscal");
    kal::SetStationDir(dir);
    kal::settings().clear();
    printer = std::make_unique<dor00001::ScriptedFiscalPrinter>();
    scripted = std::make_unique<dor00002::ScriptedDialogs>(dir);
    kal::SetMessageSink(&sink);
  }

  // The form of an ECF station (printer type 32) or an NFC-e one, prepared
  // as the start-up prepares it, and its window.
  void abre(bool nfce = false, dor00002::Dialogs* d = nullptr) {
    cli::form::Outside outside;
    outside.printer = printer.get();
    outside.dialogs = d ? d : scripted.get();
    form = std::make_unique<cli::form::TfrmRelFiscais>(outside);
    auto& s = form->station;
    s.CDFILIAL = "0001";
    s.CDCAIXA = "001";
    s.IDESQUEMA = "007";
    s.NRSERIEECF = "BE091210100011223344";
    s.CDPORTAIMPFIS = "COM1";
    s.IDTIPOIMPFIS = 32;
    s.SISTEMATVLNFCE = nfce;
    form->lblCodTela.caption = "KAL00700";
    form->PreparaBotoes();
    janela = std::make_unique<cli::form::view::JanelaMenuFiscal>(*form);
    janela->show();
    janela->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
  }

  void TearDown() override {
    janela.reset();
    form.reset();
    kal::SetMessageSink(nullptr);
    kal::SetStationDir({});
    fs::remove_all(dir);
  }

  dor00002::qt::BotaoToque* botao(const char* nome) const {
    auto* b = janela->WidgetComo<dor00002::qt::BotaoToque>(nome);
    EXPECT_NE(b, nullptr) << nome;
    return b;
  }
  QLineEdit* campo(const char* nome) const {
    auto* e = janela->WidgetComo<QLineEdit>(nome);
    EXPECT_NE(e, nullptr) << nome;
    return e;
  }
  // A finger on the button: press and release in its middle.
  void toca(const char* nome) { QTest::mouseClick(botao(nome), Qt::LeftButton); }
  // The page the working notebook shows ("" for none).
  QString paginaMostrada(const char* notebook = "ntbMenuFiscal") const {
    auto* pilha = janela->WidgetComo<QStackedWidget>(notebook);
    return pilha->currentWidget()->property("pagina").toString();
  }
  // Saves the window as a test artifact in the build folder.
  void salva(const QString& nome) {
    const QString arquivo = QStringLiteral(MENUFISCAL_SHOTS "/") + nome + QStringLiteral(".png");
    ASSERT_TRUE(janela->Imagem().save(arquivo)) << arquivo.toStdString();
  }
};
