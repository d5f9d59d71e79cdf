// A demo station (a few days of March 2024) with its store connected, its
// simulated fiscal printer, scripted dialogs with a price source, and the
// Menu Fiscal form initialised on it; the messages are recorded.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Cli_kal00700/form/frm_rel_fiscais.h"
#include "dor00001/fiscal_printer.h"
#include "dor00002/scripted_dialogs.h"
#include "kal/messages.h"

namespace fs = std::filesystem;

// One register line of a file: its record type and its text.
struct Linha {
  std::string tipo;
  std::string texto;  // the line's bytes in the file's code page, without CR LF
};

struct ArquivoPaf {
  std::vector<Linha> linhas;  // the register lines, without the EAD record
  std::string ead;            // the last line
  bool crlf = true;           // every register line ended in CR LF
  int conta(const std::string& tipo) const;
};

// Reads a registers file: lines split at CR LF, the last one the EAD record.
ArquivoPaf LeArquivo(const fs::path& path);

class PafEcfTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A station of `days` days of March 2024 (the NFC-e register's with
  // `nfce`); the form is made by novoForm().
  void criaEstacao(int days = 5, bool altered = false, bool nfce = false);
  void novoForm();
  std::vector<std::string> textos() const;
  // Reductions Z of the station's printer whose day lies in the interval.
  int reducoes(const std::string& ini, const std::string& fin);

  fs::path dir;
  kal::RecordingMessageSink sink;
  std::unique_ptr<dor00001::FiscalPrinter> printer;
  std::unique_ptr<dor00002::ScriptedDialogs> dialogs;
  std::unique_ptr<cli::form::TfrmRelFiscais> form;
  std::vector<std::string> horasPreco;  // the "hhmm" of every price asked
};
