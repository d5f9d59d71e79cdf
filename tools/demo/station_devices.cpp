// The devices of the demo station: a simulated fiscal printer whose serial,
// counters and grand total continue the store's last reduction Z of the
// station's printer, so the menu's printer check passes; and a fresh EAD key
// pair of its own, so its legal files can be signed and checked.
#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "dor00001/simulated_printer.h"
#include "kal/rtl.h"
#include "sign/keys.h"
#include "tools/demo/catalogue.h"
#include "tools/demo/demo.h"

namespace demo {
namespace {

struct LastReduction {
  bool found = false;
  std::int64_t grandTotal = 0;  // centavos
  int coo = 0, crz = 0, cro = 1;
  kal::TDateTime day;
};

int counter(const unsigned char* text) {
  if (!text) return 0;
  auto n = kal::TryStrToInt(reinterpret_cast<const char*>(text));
  return n ? *n : 0;
}

LastReduction lastReduction(const std::filesystem::path& store, const std::string& serial) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    const std::string why = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw std::runtime_error("cannot open the demo store " + store.string() + ": " + why);
  }
  sqlite3_stmt* st = nullptr;
  const char* sql =
      "SELECT VRGRANTOTREDZ, NRULTCFREDZ, NRREDREDZ, NRREINIREDZ, julianday(DTREDUCAOZ) - julianday('1899-12-30') "
      "FROM REDUCAOZ WHERE NRSERIEREDZ = :SERIE ORDER BY DTREDUCAOZ DESC LIMIT 1";
  LastReduction r;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(st, sqlite3_bind_parameter_index(st, ":SERIE"), serial.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) {
      r.found = true;
      r.grandTotal = std::llround(sqlite3_column_double(st, 0) * 100.0);
      r.coo = counter(sqlite3_column_text(st, 1));
      r.crz = counter(sqlite3_column_text(st, 2));
      r.cro = std::max(1, counter(sqlite3_column_text(st, 3)));
      r.day = kal::TDateTime(sqlite3_column_double(st, 4));
    }
  }
  const std::string why = sqlite3_errmsg(db);
  const int rc = sqlite3_finalize(st);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error("cannot read the last reduction Z of the demo store: " + why);
  return r;
}

}  // namespace

void InstallStationDevices(const std::filesystem::path& dir, const Options& o, const Summary& s) {
  const Facts& f = DemoFacts();
  const Register& reg = *f.reg(o.nfceStation ? "002" : "001");
  if (!reg.serial.empty()) {
    dor00001::EstadoEcf e;
    e.nrSerie = reg.serial;
    e.idTipoImpFis = reg.printerType;
    e.nrEcf = reg.ecfNumber.empty() ? "001" : reg.ecfNumber;
    const LastReduction z = lastReduction(s.store, reg.serial);
    if (z.found) {
      e.grandeTotal = z.grandTotal;
      e.coo = z.coo + 1;  // the reduction Z's own COO
      e.crz = z.crz;
      e.cro = z.cro;
      e.dataUltimaReducao = z.day;
    }
    e.razaoSocial = f.companyName;
    e.cnpj = f.cnpj;
    e.ie = f.ie;
    e.im = f.im;
    std::string dsdircad = std::filesystem::absolute(dir).lexically_normal().string();
    if (dsdircad.empty() || dsdircad.back() != '/') dsdircad += '/';
    dor00001::InstalaImpressoraSimulada(dir, e, dsdircad, o.force);
  }
  // A station replaced with --force keeps the key pair it already has.
  if (!std::filesystem::exists(dir / sign::kPrivateKeyFileName)) sign::GenerateKeyFiles(dir);
}

}  // namespace demo
