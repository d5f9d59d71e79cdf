// The tests' main: one QApplication for the whole run, on the offscreen
// platform unless the environment names another.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <filesystem>
#include <string_view>

#include "dor00002/qt/estilo.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (!getenv("XDG_RUNTIME_DIR")) {
    const auto dir = std::filesystem::temp_directory_path() / ("menufiscal-xdg-" + std::to_string(getuid()));
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  }
  ::testing::InitGoogleMock(&argc, argv);
  QApplication app(argc, argv);
  dor00002::qt::AplicaEstilo(app);
  return RUN_ALL_TESTS();
}
