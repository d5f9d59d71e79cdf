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
void addPafNfceCommands(CLI::App& app);
// Refuses a registers command on a station of the other mode, naming the
// station's mode and the command to use; nothing is written.
void RefuseWrongMode(bool nfce, const char* command);
// paf-ecf and paf-nfce: the registers file of an interval through the
// package, by its automatic entry (mode "A") or, with `menu`, along the
// operator's path through the menu (total stock).
struct RegistersRequest {
  std::string dataIni, dataFin, station;
  bool menu = false;
};
struct RegistersFile {
  std::string path;
  bool signedFile = true;  // the NFC-e file says whether route B signed it
};
// Refuses the other mode's station and a bad interval first; a file that was
// not written is said on stderr and ends the command with status 1.
RegistersFile GenerateRegistersFile(const RegistersRequest& r, bool nfce);
// Adds DATAINI, DATAFIM, --station and --menu of a registers command.
void AddRegistersOptions(CLI::App& command, RegistersRequest& r);
// movimento-ecf, troco-cartao, req-externa: the filter panel's legal files.
void addLegalFiltroCommands(CLI::App& app);
void addArquivosLegaisCommands(CLI::App& app);
void addRelatorioCommands(CLI::App& app);
// `check`: the station doctor. A settings file that cannot be read is one
// of its findings, noted here by main() instead of ending the run.
void addCheckCommands(CLI::App& app);
void NoteSettingsError(const std::string& message);
// vendas-periodo: the Sintegra or SPED file through the generator program.
void addVendasPeriodoCommands(CLI::App& app);

}  // namespace host
