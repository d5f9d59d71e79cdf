// The command line of the host stand-in. Each area adds its subcommands to
// the one CLI::App; main() runs what was chosen.
#pragma once

#include <CLI/CLI.hpp>

namespace host {

void addCriptoCommands(CLI::App& app);
void addFormCommands(CLI::App& app);
void addEadCommands(CLI::App& app);
void addSqlCommands(CLI::App& app);
void addDemoCommands(CLI::App& app);
void addPrinterCommands(CLI::App& app);
void addQueryCommands(CLI::App& app);
void addCdsCommands(CLI::App& app);
void addStationCommands(CLI::App& app);
void addWindowCommands(CLI::App& app);
// The window needs a display: DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM.
bool DisplayAvailable();
// Opens the Menu Fiscal window through the package; its exit status.
int OpenWindow();
void addPafEcfCommands(CLI::App& app);
// `check`: the station doctor. A settings file that cannot be read is one
// of its findings, noted here by main() instead of ending the run.
void addCheckCommands(CLI::App& app);
void NoteSettingsError(const std::string& message);

}  // namespace host
