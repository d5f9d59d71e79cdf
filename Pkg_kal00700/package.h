// The package's C entries and globals: what the point-of-sale host binds
// when it loads libPkg_kal00700.so. Each entry is exported under its plain
// name and under its unit-qualified name.
#pragma once

#ifdef __cplusplus
namespace cli::form {
class TfrmRelFiscais;
}
namespace srv {
class TrdmRelFiscais;
}
using MenuFiscalForm = cli::form::TfrmRelFiscais;
using MenuFiscalDataModule = srv::TrdmRelFiscais;
extern "C" {
#else
typedef struct MenuFiscalForm MenuFiscalForm;
typedef struct MenuFiscalDataModule MenuFiscalDataModule;
#endif

// The one data module and the one form; null while none exists.
extern MenuFiscalDataModule* rdmRelFiscais;
extern MenuFiscalForm* frmRelFiscais;
// Where every generated file is written (no trailing separator).
extern const char* stDiretorioMenuFiscal;
// Exported for the host; the module never assigns them.
extern const char* stVrTotGer;
extern const char* stNrSerieECF;
extern const char* stBuscaTotGer;
extern const char* stBuscaNrSerieEcf;

// Shows the Menu Fiscal modally. Never lets an exception reach the host.
void RelFiscais(void);
void Cli_kal00700_RelFiscais(void);

// Generates the "Registros do PAF-ECF" file of the interval ("dd/mm/yyyy").
// Mode "A" (the host's automatic call) creates the form and initialises it
// for the call and frees it afterwards (the data module stays for the next
// entry); an empty mode uses the open menu's form. Interactive "S" shows
// the waiting window and the final message. Never lets an exception reach
// the host: failures are shown as messages.
void Gera_PAF_ECF(const char* dataIni, const char* dataFin, const char* modo, const char* interativo);
void Cli_kal00700_Gera_PAF_ECF(const char* dataIni, const char* dataFin, const char* modo, const char* interativo);
// The full path of the last registers file written in this process (by
// Gera_PAF_ECF or from the menu); "" when none was.
const char* MenuFiscal_ArquivoPAFECF(void);

// Generates the "Registros do PAF-NFC-e" file of the interval ("dd/mm/yyyy")
// of a station in NFC-e mode, signed through the station's signing library.
// Mode "A" fetches the stock rows itself. With the menu open its form runs
// the generation; otherwise a form is created for the call and freed
// afterwards. The waiting window and the final message show in every mode.
// Never lets an exception reach the host.
void Gera_PAF_NFCE(const char* dataIni, const char* dataFin, const char* modo, const char* interativo);
void Cli_kal00700_Gera_PAF_NFCE(const char* dataIni, const char* dataFin, const char* modo, const char* interativo);
// The full path of the last PAF-NFC-e file written in this process (by
// Gera_PAF_NFCE or from the menu); "" when none was. Whether that file
// carries its EAD record: 1 signed, 0 left unsigned.
const char* MenuFiscal_ArquivoPAFNFCE(void);
int MenuFiscal_AssinadoPAFNFCE(void);

// How RelFiscais shows the form in this process: "window" (the default:
// the Qt window, modal, when a display is available; without one it runs
// as "headless"), "headless" (says so on standard error and completes the
// lifecycle), "script" (drives the form from the script file `arg`, "-" for
// standard input, printing what the script asks on standard output).
// Returns 0, or -1 for an unknown mode.
int MenuFiscal_DefineVisao(const char* mode, const char* arg);
// The exit status of the last scripted run: 0 when the script ran to its end.
int MenuFiscal_ResultadoScript(void);

// Draws the Menu Fiscal window of the station into the PNG file `arquivo`,
// offscreen: the station files' start-up values without a database, in
// NFC-e mode when `nfce`, with the page or panel `pagina` open when not
// null or empty. Returns 0, or 1 after saying why on standard error.
int MenuFiscal_Imagem(const char* arquivo, const char* pagina, int nfce);

#ifdef __cplusplus
}
#endif
