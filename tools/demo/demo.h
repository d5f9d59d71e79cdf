// The demo station: a store database holding one consistent month of a
// restaurant that also sells at a counter, with the station files and
// settings the module reads beside it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace demo {

struct Options {
  std::uint64_t seed = 1;
  int month = 0, year = 0;    // the month of movement; 0: the last full month before today
  int days = 0;               // days of movement from the first of the month; 0: the whole month
  std::int64_t sales = 1500;  // sales of the period (all registers)
  bool nfceStation = false;   // the station files describe the NFC-e register instead of the hall's printer
  bool altered = false;       // also store alteration counters (records changed outside the program)
  bool force = false;         // replace an existing demo store and station files
  std::string storeUrl;       // the store in this database (kal/conexao.h) instead of Dados/loja.db
};

struct Summary {
  std::filesystem::path store;  // the SQLite store (with storeUrl: the file the rows were built in)
  std::string storeDatabase;    // with storeUrl: the database written, without its password
  int month = 0, year = 0, firstDay = 0, lastDay = 0;
  std::map<std::string, std::int64_t> rows;  // rows written per table
};

// Minimum of --sales: every edge case of the month needs a sale of its own.
constexpr std::int64_t kMinSales = 100;

// Checks the options (month, days, sales) and resolves the month; throws
// std::invalid_argument naming the option that is wrong.
Options Resolve(const Options& o);

// Parses "MM/YYYY"; throws std::invalid_argument naming the text.
void ParseMonth(const std::string& text, int& month, int& year);

// Writes the store alone into `file` (which must not exist). Deterministic:
// the same resolved options give the same rows.
Summary WriteDemoStore(const std::filesystem::path& file, const Options& o);

// The whole station in `dir`: the store Dados/loja.db, the settings file
// menufiscal.conf and the station files. Refuses an existing store unless
// o.force; the store is written beside its place and renamed over it, so a
// failure leaves no half-written store. With o.storeUrl the store goes into
// that database instead (a database holding a store is refused unless
// o.force) and the settings name it in StringConexTvl.
Summary CreateDemoStation(const std::filesystem::path& dir, const Options& o);

// The station's settings file.
void WriteSettingsFile(const std::filesystem::path& dir, const Options& o);

// The station files (PARAMETROSTVL.CDS, Tavolo.cds, Dados/Cadastros/...),
// enciphered fields enciphered with the station's key.
void WriteStationFiles(const std::filesystem::path& dir, const Options& o, const Summary& s);

// The station's simulated fiscal printer, continuing the store's last
// reduction Z of its printer, and its own EAD key pair (kept when present).
void InstallStationDevices(const std::filesystem::path& dir, const Options& o, const Summary& s);

}  // namespace demo
