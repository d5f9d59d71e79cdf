/*
 * Builds the rows that the movement tests query and turns the datasets they get back into text
 * that can be compared. Small helpers each fill one table through Insert, supplying the fixed
 * columns and leaving the telling values to the caller. FillMovement calls them with literal keys,
 * and rows of different tables belong together only because those keys repeat exactly: the turn's
 * opening, the register and day of a reduction, the sale's number, or a document's serial and
 * sequence. The tests expect exact rows and sums, so a changed value here usually changes an
 * expectation there.
 */
#include "movto_fixture.h"

#include <algorithm>
#include <cstdio>

namespace redztest {

// Names go into the SQL as they are and serve as both column and parameter, so they must be plain
// identifiers, each given once. At least one value must be non-null, or the column list would be
// empty.
void Insert(srvtest::Store& s, const std::string& table, const srv::Bindings& values) {
  std::string cols, params;
  srv::Bindings bound;
  for (const auto& [name, v] : values) {
    // Skipping before the three appends keeps columns, parameters and bound values in step. With A
    // = 1, B null and C = 2 the text becomes "(A, C) VALUES (:A, :C)" with two values bound.
    if (v.IsNull()) continue;
    cols += (cols.empty() ? "" : ", ") + name;
    params += (params.empty() ? ":" : ", :") + name;
    bound.emplace_back(name, v);
  }
  s.exec("INSERT INTO " + table + " (" + cols + ") VALUES (" + params + ")", bound);
}

namespace {

const ds::Value N = nullptr;

// The opening time is what sales and payments repeat to name their turn; the day is stored apart
// from it.
void turn(srvtest::Store& s, const char* opened, const char* day) {
  Insert(s, "TURCAIXA",
         {{"CDFILIAL", "0001"}, {"CDCAIXA", "001"}, {"DTABERCAIX", At(opened)}, {"DTMOVTURCAIX", At(day)}});
}

// Branch, register, the fixed "001" and the day are the values that the totalizers repeat to
// belong to this reduction. The day must start with yyyy-mm-dd: its first ten characters are
// reused for the emission time, so "2024-01-25 00:00:00" is emitted at 2024-01-25 23:50:00.
void reduction(srvtest::Store& s, const char* branch, const char* reg, const char* serial, const char* day,
               const char* number, ds::Value model, ds::Value user, double gross) {
  // clang-format off
  Insert(s, "REDUCAOZ",
         {{"CDFILIAL", branch}, {"CDCAIXA", reg}, {"NRECFREDZ", "001"}, {"DTREDUCAOZ", At(day)},
          {"NRSERIEREDZ", serial}, {"DSMODMARCAECF", model}, {"NRUSUARIOMFD", user}, {"NRREDREDZ", number},
          {"NRULTCFREDZ", "000300"}, {"DTEMISREDZ", At(std::string(day).substr(0, 10) + " 23:50:00")},
          {"VRVENBRUREDZ", gross}});
  // clang-format on
}

// Works for branch 0001 and register 001 only; day must be that of one of their reductions for the
// total to show beside it.
void taxTotal(srvtest::Store& s, const char* day, const char* tax, const char* seq, double rate, double base) {
  // clang-format off
  Insert(s, "IMPOSTOREDZ", {{"CDFILIAL", "0001"}, {"CDCAIXA", "001"}, {"NRECFREDZ", "001"}, {"DTREDUCAOZ", At(day)},
                            {"CDIMPOSTO", tax}, {"NRSEQALIQIMPRZ", seq}, {"VRALIQIMPRZ", rate},
                            {"VRBCALCIMPRZ", base}});
  // clang-format on
}

void nonFiscalTotal(srvtest::Store& s, const char* branch, const char* reg, const char* day, const char* nr,
                    ds::Value value) {
  // clang-format off
  Insert(s, "TOTNFISCREDZ", {{"CDFILIAL", branch}, {"CDCAIXA", reg}, {"NRECFREDZ", "001"}, {"DTREDUCAOZ", At(day)},
                             {"NRTOTNFISCRZ", nr}, {"VRACUTOTNFIS", value}});
  // clang-format on
}

struct Sale {
  const char* seq;
  const char* turnOpened;
  const char* entered;
  const char* situation;
  ds::Value serial;
  ds::Value coo;
  ds::Value ccf;
  // Null by default, so a sale written with seven values has no manual series.
  ds::Value manualSeries = nullptr;
};

// One time fills both the sale date and the entry date. The order number "77" goes in only
// together with a manual series, and only sale "1" gets a consumer, which lets a test look for
// that name and number. The comparison builds a std::string because comparing the pointers would
// not compare the text.
void sale(srvtest::Store& s, const Sale& v) {
  // clang-format off
  Insert(s, "VENDA",
         {{"CDFILIAL", "0001"}, {"CDCAIXA", "001"}, {"NRSEQVENDA", v.seq}, {"DTABERTUR", At(v.turnOpened)},
          {"DTVENDA", At(v.entered)}, {"DTENTRVENDA", At(v.entered)}, {"IDSITUVENDA", v.situation},
          {"NRSERIEIMPVND", v.serial}, {"NRCUPOMFIS", v.coo}, {"NRCONTCUPOMFISC", v.ccf},
          {"NRSERIEVND", v.manualSeries}, {"NRORDEMVND", v.manualSeries.IsNull() ? N : ds::Value("77")},
          {"NRINSCRCONS", std::string(v.seq) == "1" ? ds::Value("12345678909") : N},
          {"NMCONSVEND", std::string(v.seq) == "1" ? ds::Value("Ana") : N}});
  // clang-format on
}

// clang-format off
void item(srvtest::Store& s, const char* seq, const char* nr, const char* product, double qt, double unit,
          ds::Value discount, ds::Value surcharge, const char* order, ds::Value aliq = "01",
          ds::Value rate = 18.0) {
  Insert(s, "ITEMVENDA", {{"CDFILIAL", "0001"}, {"CDCAIXA", "001"}, {"NRSEQVENDA", seq}, {"NRSEQUITVEND", nr},
                          {"CDPRODUTO", product}, {"QTPRODVEND", qt}, {"VRUNITVEND", unit},
                          {"VRDESITVEND", discount}, {"VRACRITVEND", surcharge}, {"NRORDITCUPFIS", order},
                          {"CDORDALIQIMPR", aliq}, {"VRALIQIMPR", rate}});
}
// clang-format on

void cancelled(srvtest::Store& s, const char* seq, const char* nr, const char* product, double qt, double unit,
               ds::Value discount, ds::Value surcharge, const char* order) {
  // clang-format off
  Insert(s, "ITVENDACAN", {{"CDFILIAL", "0001"}, {"CDCAIXA", "001"}, {"NRSEQVENDA", seq}, {"NRSEQITVENDC", nr},
                           {"CDPRODUTO", product}, {"QTPRODVENDC", qt}, {"VRUNITVENDC", unit},
                           {"VRDESITVENDC", discount}, {"VRACRITVENDC", surcharge}, {"NRORDITCUPFISCA", order},
                           {"CDORDALIQIMPRIC", "01"}, {"VRALIQIMPRIC", 18.0}});
  // clang-format on
}

// The counters NRGRGDOCNFIS and NRCDCDOCNFIS follow gnf: when it is null all three stay null,
// which is how document 2 gets no counters at all.
void document(srvtest::Store& s, const char* serial, const char* seq, ds::Value coo, ds::Value gnf, const char* day) {
  // clang-format off
  Insert(s, "DOCNFISCECF",
         {{"NRSERIEEFCDOCNF", serial}, {"NRSEQECFDOCNF", seq}, {"CDFILIAL", "0001"}, {"CDCAIXA", "001"},
          {"NRCOODOCNFIS", coo}, {"NRGNFDOCNFIS", gnf}, {"NRGRGDOCNFIS", gnf.IsNull() ? N : ds::Value("000020")},
          {"NRCDCDOCNFIS", gnf.IsNull() ? N : ds::Value("000030")}, {"IDTPDENOMDOCNF", "CN"},
          {"DTHRFINEMISEFC", At(std::string(day).substr(0, 10) + " 08:05:00")}, {"DTMOVIDOCNFIS", At(day)}});
  // clang-format on
}

// A payment belongs either to a sale or to a document: pass N as the sale and give the serial and
// sequence, or give the sale and let the last two default to null.
void payment(srvtest::Store& s, const char* nr, const char* kind, const char* type, double value, ds::Value sale,
             const char* turnOpened, const char* when, ds::Value docSerial = nullptr, ds::Value docSeq = nullptr) {
  // clang-format off
  Insert(s, "MOVCAIXA", {{"CDFILIAL", "0001"}, {"CDCAIXA", "001"}, {"NRSEQMOVCAIXA", nr},
                         {"DTABERCAIX", At(turnOpened)}, {"DTMOVIMCAIXA", At(when)}, {"IDTIPOMOVIVE", kind},
                         {"CDTIPORECE", type}, {"VRMOVIVEND", value}, {"NRSEQVENDA", sale},
                         {"NRSERCAIXADOCNF", docSerial}, {"NRSEQCAIXADOCNF", docSeq}});
  // clang-format on
}

}  // namespace

void FillMovement(srvtest::Store& s) {
  // Each opening is named once and passed to turns, sales and payments alike, so that they match
  // to the second.
  const char* T1 = "2024-01-25 08:00:00";
  const char* T2 = "2024-01-24 22:00:00";
  const char* T3 = "2024-02-05 07:00:00";
  const char* T4 = "2024-02-06 07:00:00";
  turn(s, T1, "2024-01-25 00:00:00");
  turn(s, T2, "2024-01-24 00:00:00");
  turn(s, T3, "2024-02-05 00:00:00");
  turn(s, T4, "2024-02-06 00:00:00");

  Insert(s, "IMPFISPERS", {{"CDFILIAL", "0001"}, {"NRSERIEIMPRPERS", "BE0001"}, {"NRECFIMPRPERS", "001"}});
  // The first and last of these four lie just outside the period, so a wrong bound adds a row. The
  // user changes from 01 to 02 between the middle two, which shows which reduction a sale was
  // joined to.
  reduction(s, "0001", "001", "BE0001", "2024-01-24 00:00:00", "0010", "BEMATECH|MP-4000", "01", 50);
  reduction(s, "0001", "001", "BE0001", "2024-01-25 00:00:00", "0011", "BEMATECH|MP-4000", "01", 100.5);
  reduction(s, "0001", "001", "BE0001", "2024-02-05 00:00:00", "0012", "BEMATECH|MP-4000", "02", 20);
  reduction(s, "0001", "001", "BE0001", "2024-02-06 00:00:00", "0013", "BEMATECH|MP-4000", "02", 30);
  reduction(s, "0002", "002", "BE0002", "2024-01-30 00:00:00", "0100", "EPSON|TM-T81", "01", 70);
  Insert(s, "IMPOSTO", {{"CDIMPOSTO", "01"}, {"NMIMPOSTO", "ICMS"}, {"SGIMPOSTO", "ICMS"}});
  Insert(s, "IMPOSTO", {{"CDIMPOSTO", "02"}, {"NMIMPOSTO", "ISS"}, {"SGIMPOSTO", "ISS"}});
  taxTotal(s, "2024-01-24 00:00:00", "01", "01", 18, 40);
  // Sequence and tax code run in opposite directions on this day, so sorting by code instead of
  // sequence would swap the two rows.
  taxTotal(s, "2024-01-25 00:00:00", "01", "02", 18, 50);
  taxTotal(s, "2024-01-25 00:00:00", "02", "01", 5, 10);
  taxTotal(s, "2024-02-05 00:00:00", "01", "01", 18, 7);
  nonFiscalTotal(s, "0001", "001", "2024-01-24 00:00:00", "01", 99.0);
  nonFiscalTotal(s, "0001", "001", "2024-01-25 00:00:00", "01", 10.0);
  // A null total beside the 10.0 above: the day must still sum to 10.00.
  nonFiscalTotal(s, "0001", "001", "2024-01-25 00:00:00", "02", nullptr);
  nonFiscalTotal(s, "0002", "002", "2024-01-30 00:00:00", "01", 7.0);

  // clang-format off
  Insert(s, "PRODUTO", {{"CDPRODUTO", "10"}, {"CDARVPROD", "1.1.10"}, {"NMPRODUTO", "CAFE"}, {"SGUNIDADE", "UN"},
                        {"CDBARPRODUTO", "7890000000010"}, {"IDORIGPRODPR", "P"}, {"CDCEST", "03.002.00"},
                        {"CDCLASFISC", "0901.21.00"}});
  // No bar code, CEST or fiscal class, so these columns stay null for this product.
  Insert(s, "PRODUTO", {{"CDPRODUTO", "11"}, {"CDARVPROD", "1.1.11"}, {"NMPRODUTO", "PAO"}, {"SGUNIDADE", "KG"},
                        {"IDORIGPRODPR", "C"}});
  // clang-format on

  sale(s, {"1", T1, "2024-01-25 09:10:00", "O", "BE0001", "000101", "000201"});
  // Sale 1 totals 2 x 5.00 + 1 x 3.50 = 13.50, with discount 1.00 and surcharge 0.50; its items
  // come to 9.00 and 4.00 net.
  item(s, "1", "1", "10", 2, 5.0, 1.0, N, "001");
  item(s, "1", "2", "11", 1, 3.5, N, 0.5, "002", "F1", N);
  sale(s, {"2", T1, "2024-01-26 10:00:00", "C", "BE0001", "000102", "000202"});
  item(s, "2", "1", "10", 1, 5.0, N, N, "001");
  // The main texts expect 5.00 + 2 x 3.50 = 12.00 and the Oracle texts 5.00. The zeros here and
  // the nulls of the sold item must count as equal, or the sale would split into two rows.
  cancelled(s, "2", "2", "11", 2, 3.5, 0.0, 0.0, "002");
  sale(s, {"3", T3, "2024-02-05 07:30:00", "O", "BE0001", "000110", "000210"});
  item(s, "3", "1", "10", 1, 5.0, 0.5, N, "001");
  // This 3.50 is listed among the items as cancelled but stays out of the sale's total of 5.00.
  cancelled(s, "3", "2", "11", 1, 3.5, N, N, "002");
  sale(s, {"4", T1, "2024-01-27 12:00:00", "O", "BE0001", N, "000206", "D1"});
  item(s, "4", "1", "10", 3, 5.0, N, N, "001");
  sale(s, {"5", T1, "2024-01-28 12:00:00", "O", "BE0002", "000050", "000150"});
  item(s, "5", "1", "10", 1, 5.0, N, N, "001");
  sale(s, {"6", T4, "2024-02-06 08:00:00", "O", "BE0001", "000120", "000220"});
  item(s, "6", "1", "10", 1, 5.0, N, N, "001");
  sale(s, {"7", T2, "2024-01-25 00:30:00", "O", "BE0001", "000100", "000200"});
  item(s, "7", "1", "11", 2, 3.5, N, N, "001");
  sale(s, {"8", T1, "2024-01-29 11:00:00", "O", N, "000103", "000203"});
  item(s, "8", "1", "10", 1, 5.0, N, N, "001");
  sale(s, {"9", T1, "2024-01-30 09:00:00", "C", "BE0001", "000104", "000204"});
  item(s, "9", "1", "10", 1, 5.0, 0.0, 0.0, "001");
  // Identical to the sold item, zeros included, so the sale must total 5.00 and not 10.00.
  cancelled(s, "9", "1", "10", 1, 5.0, 0.0, 0.0, "001");
  sale(s, {"10", T1, "2024-01-31 09:00:00", "C", "BE0001", "000105", "000205"});
  item(s, "10", "1", "10", 2, 5.0, 1.0, 0.0, "001");
  // Only the discount differs, 0.0 against 1.0, which is enough to give two rows of 10.00 in the
  // main semantics.
  cancelled(s, "10", "1", "10", 2, 5.0, 0.0, 0.0, "001");

  document(s, "BE0001", "1", "000150", "000010", "2024-01-25 00:00:00");
  document(s, "BE0001", "2", N, N, "2024-02-05 00:00:00");
  document(s, "BE0001", "3", "000160", "000011", "2024-02-06 00:00:00");
  // No reduction of BE0001 exists for this day, so its brand and user come back null. As text "9"
  // sorts after "000150", which a numeric order would reverse.
  document(s, "BE0001", "6", "9", "000012", "2024-01-30 00:00:00");
  document(s, "BE0002", "1", "000070", "000001", "2024-01-30 00:00:00");
  // This serial appears in no other table, so the list of serials can find it only through the
  // documents.
  document(s, "BE0009", "1", "000001", "000001", "2024-01-30 00:00:00");

  Insert(s, "TIPORECE", {{"CDTIPORECE", "01"}, {"NMTIPORECE", "DINHEIRO"}});
  Insert(s, "TIPORECE", {{"CDTIPORECE", "02"}, {"NMTIPORECE", "CARTAO"}, {"IDTIPORECE", "1"}});
  payment(s, "1", "E", "01", 10, "1", T1, "2024-01-25 09:10:00");
  payment(s, "2", "E", "02", 5, "1", T1, "2024-01-25 09:10:00");
  payment(s, "3", "S", "01", 1.5, "1", T1, "2024-01-25 09:10:00");
  payment(s, "4", "E", "01", 12, "2", T1, "2024-01-26 10:00:00");
  payment(s, "5", "C", "01", 12, "2", T1, "2024-01-26 10:05:00");
  payment(s, "6", "E", "01", 20, "4", T1, "2024-01-27 12:00:00");
  payment(s, "7", "E", "01", 30, N, T1, "2024-01-25 10:00:00", "BE0001", "1");
  // Differs from payment 7 in its number alone; the main texts must list the pair once.
  payment(s, "8", "E", "01", 30, N, T1, "2024-01-25 10:00:00", "BE0001", "1");
  payment(s, "9", "E", "01", 0, N, T3, "2024-02-05 08:00:00", "BE0001", "2");
  payment(s, "10", "U", "01", 50, N, T3, "2024-02-05 08:00:00", "BE0001", "2");
  // The two G rows of document 2 are summed in the Oracle semantics: 20 + 5 = 25.00.
  payment(s, "11", "G", "01", 20, N, T3, "2024-02-05 09:00:00", "BE0001", "2");
  payment(s, "12", "G", "01", 5, N, T3, "2024-02-05 10:00:00", "BE0001", "2");
  payment(s, "13", "E", "01", 15, N, T4, "2024-02-06 08:00:00", "BE0001", "3");
  // Repeats payment 1 under another number: the main texts keep both rows, the Oracle texts merge
  // them.
  payment(s, "14", "E", "01", 10, "1", T1, "2024-01-25 09:10:00");
}

std::vector<std::string> Rows(const ds::Dataset& d, const std::vector<std::string>& columns) {
  std::vector<std::string> out;
  // Walking the rows moves the cursor, so a copy is used and the caller's dataset stays where it
  // was.
  ds::Dataset copy(d);
  for (copy.First(); !copy.Eof(); copy.Next()) {
    std::string line;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const auto& f = copy.FieldByName(columns[i]);
      std::string v;
      // Tested before the type, so that a null number shows as "-" and not as 0.00.
      if (f.IsNull()) {
        v = "-";
      } else if (ds::IsFloatType(f.DataType())) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.2f", f.AsFloat());
        v = buf;
      } else if (ds::IsDateTimeType(f.DataType())) {
        const kal::DateParts p = kal::DecodeDateTime(f.AsDateTime());
        char buf[64];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                      p.second);
        v = buf;
      } else {
        v = f.AsString();
      }
      // Values are not escaped: a brand such as BEMATECH|MP-4000 reads like two columns, and
      // expected lines must be written the same way.
      line += (i ? "|" : "") + v;
    }
    out.push_back(line);
  }
  return out;
}

std::vector<std::string> SortedRows(const ds::Dataset& d, const std::vector<std::string>& columns) {
  auto r = Rows(d, columns);
  // Sorts as text, so a line starting "10|" comes before one starting "2|"; expected lines need
  // the same sort before comparing.
  std::sort(r.begin(), r.end());
  return r;
}

std::vector<std::string> FieldNames(const ds::Dataset& d) {
  std::vector<std::string> names;
  for (int i = 0; i < d.FieldCount(); ++i) names.push_back(d.Fields(i).FieldName());
  return names;
}

}  // namespace redztest
