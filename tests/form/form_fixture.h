/*
 * Gives each test a new form on an empty station directory, with every outside effect recorded.
 * SetUp points the process-wide station directory and message sink at this test, then builds the
 * form on the scripted printer and dialogs; TearDown undoes the global part. Tests click and type,
 * then read the recorded calls and texts().
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "Cli_kal00700/form/frm_rel_fiscais.h"
#include "Cli_kal00700/messages/catalogue.h"
#include "dor00001/scripted_printer.h"
#include "dor00002/scripted_dialogs.h"
#include "kal/messages.h"
#include "kal/settings.h"

namespace fs = std::filesystem;

// A form on a temporary station, with a scripted printer and dialogs and
// the messages recorded.
struct FormTest : ::testing::Test {
  fs::path dir;
  std::unique_ptr<dor00001::ScriptedFiscalPrinter> printer;
  std::unique_ptr<dor00002::ScriptedDialogs> dialogs;
  kal::RecordingMessageSink sink;
  // Declared last so that it is destroyed first, before the printer and dialogs it was given as
  // plain pointers.
  std::unique_ptr<cli::form::TfrmRelFiscais> form;

  void SetUp() override {
    dir = fs::temp_directory_path() / ("form_test_" + std::to_string(getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "Dados" / "MenuFiscal");
    kal::SetStationDir(dir);
    kal::settings().clear();
    printer = std::make_unique<dor00001::ScriptedFiscalPrinter>();
    dialogs = std::make_unique<dor00002::ScriptedDialogs>(dir);
    kal::SetMessageSink(&sink);
    cli::form::Outside outside;
    outside.printer = printer.get();
    outside.dialogs = dialogs.get();
    form = std::make_unique<cli::form::TfrmRelFiscais>(outside);
    auto& s = form->station;
    s.CDFILIAL = "0001";
    s.CDCAIXA = "001";
    s.IDESQUEMA = "007";
    s.NRSERIEECF = "BE091210100011223344";
    s.CDPORTAIMPFIS = "COM1";
    s.DSDIRCAD = "/opt/loja/";
    s.IDTIPOIMPFIS = 32;
    // Runs after the station is filled, because the enabled buttons depend on its printer type and
    // mode.
    form->ControleBotoes(true);
  }
  void TearDown() override {
    kal::SetMessageSink(nullptr);
    kal::SetStationDir({});
    fs::remove_all(dir);
  }

  std::vector<std::string> texts() const {
    std::vector<std::string> r;
    for (const auto& m : sink.messages) r.push_back(m.text);
    return r;
  }
  static std::string msg(const char* key) { return cli::msgPadrao().Msg(key); }
  // The filter panel opened for an operation the way its button opens it.
  void openFilter(const char* button) {
    // A failed assertion here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(form->Click(button));
    ASSERT_EQ(form->ntbMenuFiscal.page, "OUTROS");
  }
};
