#include "tools/demo/compradores.h"

#include <sqlite3.h>

#include <stdexcept>

#include "kal/documento.h"
#include "tools/demo/store_writer.h"

namespace demo {

namespace {

Buyer firm(const std::string& base12, const char* name) { return {base12 + kal::DigitosCNPJ(base12), name}; }

void check(sqlite3* db, int rc, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(std::string("demo store: ") + what + ": " + sqlite3_errmsg(db));
}

}  // namespace

const std::vector<Buyer>& AlphanumericBuyers() {
  static const std::vector<Buyer> buyers = {
      firm("A1B2C3D40001", "Lagoa Eventos e Festas Ltda"),
      firm("SC9TUR2X0001", "Sul Turismo Alfa Ltda"),
      firm("MARPONTA0001", "Marina Ponta das Canas Ltda"),
  };
  return buyers;
}

void IdentifyAlphanumericBuyers(StoreDb& store) {
  sqlite3* db = store.handle();
  // The k-th plain sale of the register: valid, no buyer, no change given.
  const char* sql =
      "UPDATE VENDA SET NRINSCRCONS = :doc, NMCONSVEND = :name WHERE rowid = ("
      "SELECT v.rowid FROM VENDA v WHERE v.CDCAIXA = :caixa AND v.IDSITUVENDA = 'O' AND v.NRINSCRCONS IS NULL"
      " AND NOT EXISTS (SELECT 1 FROM MOVCAIXA m WHERE m.CDFILIAL = v.CDFILIAL AND m.CDCAIXA = v.CDCAIXA"
      " AND m.NRSEQVENDA = v.NRSEQVENDA AND m.IDTIPOMOVIVE = 'S')"
      " ORDER BY v.NRSEQVENDA LIMIT 1 OFFSET :k)";
  sqlite3_stmt* st = nullptr;
  check(db, sqlite3_prepare_v2(db, sql, -1, &st, nullptr), "preparing the alphanumeric buyers");
  struct Step {
    const char* caixa;
    std::size_t buyer;
    int k;
  };
  // The first buyer twice at the hall, so one of them has a month's total
  // of more than one sale.
  const Step steps[] = {{"001", 0, 7}, {"001", 0, 20}, {"001", 1, 33}, {"002", 2, 5}, {"002", 1, 17}};
  try {
    for (const Step& s : steps) {
      const Buyer& b = AlphanumericBuyers()[s.buyer];
      sqlite3_reset(st);
      check(db, sqlite3_bind_text(st, sqlite3_bind_parameter_index(st, ":doc"), b.document.c_str(), -1, SQLITE_TRANSIENT),
            "binding");
      check(db, sqlite3_bind_text(st, sqlite3_bind_parameter_index(st, ":name"), b.name.c_str(), -1, SQLITE_TRANSIENT),
            "binding");
      check(db, sqlite3_bind_text(st, sqlite3_bind_parameter_index(st, ":caixa"), s.caixa, -1, SQLITE_TRANSIENT),
            "binding");
      check(db, sqlite3_bind_int(st, sqlite3_bind_parameter_index(st, ":k"), s.k), "binding");
      check(db, sqlite3_step(st), "giving a sale an alphanumeric buyer");
    }
  } catch (...) {
    sqlite3_finalize(st);
    throw;
  }
  sqlite3_finalize(st);
}

}  // namespace demo
