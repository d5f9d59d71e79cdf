// A temporary station with a pinned clock, for the printer tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dor00001/ead_route.h"
#include "dor00001/simulated_printer.h"
#include "kal/files.h"
#include "kal/settings.h"
#include "kal/text.h"

namespace fs = std::filesystem;

// Pins the station clock.
inline void agora(const char* quando) { ::setenv("MENUFISCAL_NOW", quando, 1); }

// Gives each test its own station directory, empty settings and a fixed clock. The printer that
// impressora returns is built on the same directory, and bobina and ultimoDocumento read the paper
// back from there.
class Station : public ::testing::Test {
 protected:
  fs::path dir;

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps test processes that run at the same time out of each other's
    // directories.
    dir = fs::temp_directory_path() /
          ("dor00001_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "Dados" / "MenuFiscal");
    kal::SetStationDir(dir);
    kal::settings().clear();
    agora("2024-03-01 09:00:00");
  }
  void TearDown() override {
    dor00001::SetEadSigner({});
    ::unsetenv("MENUFISCAL_NOW");
    // The settings are shared by the whole process, so they are cleared at both ends.
    kal::settings().clear();
    fs::remove_all(dir);
  }

  dor00001::SimulatedFiscalPrinter impressora(int tipo = 32) {
    dor00001::SimulatedFiscalPrinter p(dir);
    dor00001::EstadoEcf e;
    e.nrSerie = "BE091234567890123456";
    e.idTipoImpFis = tipo;
    e.razaoSocial = "RESTAURANTE EXEMPLO LTDA";
    e.endereco = "RUA DAS FLORES, 100 - CENTRO";
    e.cnpj = "12345678000195";
    e.ie = "0123456789";
    p.Inicializa(e);
    return p;
  }

  // A printer that has not printed yet has no paper file, which reads as an empty string.
  std::string bobina() const {
    const fs::path b = dir / "ImpressoraFiscal" / "bobina.txt";
    return fs::exists(b) ? kal::ReadFileBytes(b) : std::string();
  }
  // The last document on the paper (each is followed by the cut, "\f\n").
  std::string ultimoDocumento() const {
    // Cuts off the final "\f\n", then takes what follows the one before it: "A\f\nB\f\n" becomes
    // "A\f\nB", which gives "B". A single document has no earlier cut and is returned whole.
    std::string b = bobina();
    if (b.size() < 2) return b;
    b.resize(b.size() - 2);
    const auto at = b.rfind("\f\n");
    return at == std::string::npos ? b : b.substr(at + 2);
  }
};

// A label and its value on one line of the paper: the value right-aligned.
inline std::string lv(const std::string& rotulo, const std::string& valor, std::size_t w = 48) {
  // The padding counts characters, not bytes, so accented labels still line up: 5 and 4 characters
  // leave 39 spaces of 48. The subtraction is unsigned, so label and value together must not
  // exceed w.
  return rotulo + std::string(w - kal::Utf8Length(rotulo) - kal::Utf8Length(valor), ' ') + valor;
}

inline bool contem(const std::string& texto, const std::string& parte) {
  return texto.find(parte) != std::string::npos;
}
