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
  // The set of the register's sales that gave change is built once (the
  // store's indexes come after its rows), and the sale is found before it
  // is changed, so neither is read again for every sale.
  const char* escolhe =
      "SELECT v.rowid FROM VENDA v WHERE v.CDCAIXA = :caixa AND v.IDSITUVENDA = 'O' AND v.NRINSCRCONS IS NULL"
      // (one key of branch and sale: SQLite searches a set of pairs row by row)
      " AND v.CDFILIAL || '/' || v.NRSEQVENDA NOT IN (SELECT m.CDFILIAL || '/' || m.NRSEQVENDA FROM MOVCAIXA m"
      " WHERE m.CDCAIXA = :caixa AND m.IDTIPOMOVIVE = 'S' AND m.CDFILIAL IS NOT NULL AND m.NRSEQVENDA IS NOT NULL)"
      " ORDER BY v.NRSEQVENDA LIMIT 1 OFFSET :k";
  const char* identifica = "UPDATE VENDA SET NRINSCRCONS = :doc, NMCONSVEND = :name WHERE rowid = :id";
  sqlite3_stmt* sel = nullptr;
  sqlite3_stmt* upd = nullptr;
  struct Fecha {
    sqlite3_stmt*& a;
    sqlite3_stmt*& b;
    ~Fecha() {
      sqlite3_finalize(a);
      sqlite3_finalize(b);
    }
  } fecha{sel, upd};
  check(db, sqlite3_prepare_v2(db, escolhe, -1, &sel, nullptr), "preparing the alphanumeric buyers");
  check(db, sqlite3_prepare_v2(db, identifica, -1, &upd, nullptr), "preparing the alphanumeric buyers");
  struct Step {
    const char* caixa;
    std::size_t buyer;
    int k;
  };
  // The first buyer twice at the hall, so one of them has a month's total
  // of more than one sale.
  const Step steps[] = {{"001", 0, 7}, {"001", 0, 20}, {"001", 1, 33}, {"002", 2, 5}, {"002", 1, 17}};
  for (const Step& s : steps) {
    const Buyer& b = AlphanumericBuyers()[s.buyer];
    sqlite3_reset(sel);
    check(db, sqlite3_bind_text(sel, sqlite3_bind_parameter_index(sel, ":caixa"), s.caixa, -1, SQLITE_TRANSIENT),
          "binding");
    check(db, sqlite3_bind_int(sel, sqlite3_bind_parameter_index(sel, ":k"), s.k), "binding");
    const int rc = sqlite3_step(sel);
    check(db, rc, "choosing a sale for an alphanumeric buyer");
    if (rc != SQLITE_ROW) continue;  // a month too short to hold that sale
    const sqlite3_int64 id = sqlite3_column_int64(sel, 0);
    sqlite3_reset(upd);
    check(db,
          sqlite3_bind_text(upd, sqlite3_bind_parameter_index(upd, ":doc"), b.document.c_str(), -1, SQLITE_TRANSIENT),
          "binding");
    check(db, sqlite3_bind_text(upd, sqlite3_bind_parameter_index(upd, ":name"), b.name.c_str(), -1, SQLITE_TRANSIENT),
          "binding");
    check(db, sqlite3_bind_int64(upd, sqlite3_bind_parameter_index(upd, ":id"), id), "binding");
    check(db, sqlite3_step(upd), "giving a sale an alphanumeric buyer");
  }
}

}  // namespace demo
