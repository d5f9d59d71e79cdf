// The month of the demo restaurant. Everything is drawn from one seeded
// generator in a fixed order, so one seed and month give one store.
//
// Conventions the data follows (the statements of the catalogue rely on them):
// - amounts are whole cents and quantities whole thousandths while they are
//   computed, so every total is exact; an item is worth its quantity times
//   its unit price truncated to the cent, less its discount plus its surcharge;
// - DTENTRVENDA, DTMOVIMCAIXA, DTMOVIDOCNFIS, DTREDUCAOZ and DTMOVTURCAIX
//   are days (midnight); DTVENDA, DTABERCAIX, DTHRFINEMISEFC, DTEMISREDZ
//   are instants;
// - a cancelled sale keeps its items in ITEMVENDA and has a copy of each in
//   ITVENDACAN; an item cancelled inside a valid sale is only in ITVENDACAN;
// - a reduction Z adds up the coupons of its printer and day:
//   gross = sold items (cancelled sales included) + items cancelled in valid
//   sales; gross - cancelled - discounts + surcharges = the tax bases of
//   IMPOSTOREDZ + the F, I and N totals.
#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "kal/datetime.h"
#include "kal/rtl.h"
#include "kal/text.h"
#include "tools/demo/catalogue.h"
#include "tools/demo/compradores.h"
#include "tools/demo/demo.h"
#include "tools/demo/efd_demo.h"
#include "tools/demo/generator.h"
#include "tools/demo/relatorios.h"
#include "tools/demo/rng.h"
#include "tools/demo/store_writer.h"

namespace demo {

namespace {

// Pads with zeros on the left and never truncates: pad(7, 3) gives "007", but pad(1234, 3) gives
// "1234". A sequence that outgrows its column width therefore gets longer instead of wrapping. A
// negative number would get its zeros before the sign, so callers pass counts from zero up.
std::string pad(std::int64_t n, int width) {
  std::string s = std::to_string(n);
  return s.size() >= static_cast<std::size_t>(width) ? s : std::string(width - s.size(), '0') + s;
}

// A calendar day in three forms that must agree: the parts, the date value at midnight and the
// weekday. Build it through makeDay, nextDay or prevDay, which keep the three together.
struct Day {
  int y = 0, m = 0, d = 0;
  kal::TDateTime date;
  int weekday = 0;  // 0 Sunday
};

Day makeDay(int y, int m, int d) {
  // The weekday is left at 0 here and worked out below from the day number. Day 0 is a Saturday,
  // so (0 + 6) % 7 = 6. For 2024-01-01, day 45292, the remainder by 7 is 2 and (2 + 6) % 7 = 1, a
  // Monday.
  Day r{y, m, d, kal::EncodeDate(y, m, d), 0};
  // 1899-12-30 was a Saturday.
  r.weekday = (static_cast<int>(r.date.value) % 7 + 6) % 7;
  return r;
}

// Steps through the day number and decodes it again, so ends of months, years and leap Februaries
// need no case of their own.
Day nextDay(const Day& d) {
  const kal::DateParts p = kal::DecodeDateTime(kal::TDateTime(d.date.value + 1));
  return makeDay(p.year, p.month, p.day);
}
Day prevDay(const Day& d) {
  const kal::DateParts p = kal::DecodeDateTime(kal::TDateTime(d.date.value - 1));
  return makeDay(p.year, p.month, p.day);
}

// The restaurant sales still open at the month's end are numbered apart, so
// that documents printed for them during the day can name them.
std::string openRest(int i) { return "9" + pad(i + 1, 7); }

// "yyyy-mm-dd hh:nn:ss" of a day and seconds after its midnight (may pass 24 h).
std::string stamp(const Day& day, int secs) {
  Day d = day;
  // Whole days are carried into the date first. The late reduction asks for 86400 + 9 * 3600 + 40
  // * 60 = 121200 seconds and gets 09:40:00 of the following day. The seconds must not be
  // negative, as nothing here steps back a day.
  while (secs >= 86400) {
    d = nextDay(d);
    secs -= 86400;
  }
  std::string r = "0000-00-00 00:00:00";
  // Writes the digits from right to left over the zeros of the template, so short values are
  // already padded and the separators stay untouched.
  auto put = [&r](std::size_t at, int v, int width) {
    for (int i = width - 1; i >= 0; --i, v /= 10) r[at + i] = static_cast<char>('0' + v % 10);
  };
  put(0, d.y, 4);
  put(5, d.m, 2);
  put(8, d.d, 2);
  put(11, secs / 3600, 2);
  put(14, secs / 60 % 60, 2);
  put(17, secs % 60, 2);
  return r;
}
// The midnight form, used for the columns that hold a day and not an instant.
std::string dayStamp(const Day& d) { return stamp(d, 0); }
// The day as it stands inside the CUPINICIAL counter keys, which do not use the ISO order of the
// date columns.
std::string ddmmyyyy(const Day& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.d, d.m, d.y);
  return buf;
}

// Multiplies before dividing so that only the final result is cut to the cent: 455 thousandths at
// 5990 cents are 2725450 / 1000 = 2725. Sales, discounts and the reduction Z all go through this
// rounding, which is why their totals agree.
std::int64_t itemValue(std::int64_t milli, std::int64_t cents) { return milli * cents / 1000; }

// The printer's index of a tax rate (T) and the ones of F, I and N.
std::string printerTotalizer(char tax, int rate) {
  // The numbered totalizers are positions counted from 1 in kPrinterRates. sale() turns "03" back
  // into index 2 of the day's bases, and reduction() numbers its rate rows the same way, so the
  // two lists must change together.
  switch (tax) {
    case 'T':
      switch (rate) {
        case 1700: return "01";
        case 1200: return "02";
        case 2500: return "03";
        case 700: return "04";
      }
      // A taxed product whose rate the printer does not know stops the generation, since its value
      // would have no base to be added to.
      throw std::logic_error("rate without a printer totalizer");
    case 'F': return "FF";
    case 'I': return "II";
    default: return "NN";
  }
}
// Rates in hundredths of a percent, 1700 being 17%. The order fixes the meaning of ZDay::base and
// the numbers returned by printerTotalizer.
constexpr std::array<int, 4> kPrinterRates{1700, 1200, 2500, 700};

// The edge cases that run() queues for each register. A sale gets at most one of them from
// takeSpecial(), and None leaves the sale open to the random rare cases in sale().
enum class Special {
  None,
  CancelledSale,
  CancelledItem,
  ManualSeries,
  NoCashMovement,
  CardChange,
  CardChangeNoBuyer,
  CardChangeOtherState,
  PunctuatedBuyer,
  BuyerCpf,
  BuyerCnpj,
  Discount,
  Contingency,
  CancelledNfce,
  ContingencyBuyer,
  Requisition,
};

// One line of a sale. An unset discount or surcharge is stored as an empty column and a zero as
// 0.00, so the two differ in the store although they give the same net value.
struct Item {
  const Product* p = nullptr;
  std::int64_t milli = 0, price = 0;
  std::optional<std::int64_t> disc, acr;
  bool cancelled = false;  // cancelled inside the sale
  // Value before discount and surcharge, which is what the gross total of a reduction adds up.
  std::int64_t value() const { return itemValue(milli, price); }
  // What the customer pays for the line: 2 units at 1200 cents with a discount of 480 are 2400 -
  // 480 = 1920.
  std::int64_t net() const { return value() - disc.value_or(0) + acr.value_or(0); }
};

// Running counters of one fiscal printer. Each holds the last number issued and is raised before
// use. They last the whole month, and a coo of 0 means that registerDay() has not yet drawn the
// starting values.
struct Printer {
  std::int64_t coo = 0, ccf = 0, gnf = 0, grg = 0, cdc = 0, crz = 0, doc = 0;
  std::int64_t gt = 0;
  int cro = 1;
};

// Totals of one register for one day, in cents. sale() keeps gross - cancelled - disc + acr equal
// to the sum of base, f, i and n; a new kind of item must be added on both sides of that equation.
struct ZDay {
  std::int64_t gross = 0, cancelled = 0, disc = 0, acr = 0, f = 0, i = 0, n = 0;
  std::array<std::int64_t, 4> base{};
  std::int64_t supply = 0, withdraw = 0, receipt = 0, tips = 0;
  bool anyNonFiscal = false;
  std::int64_t firstCoo = 0;
};

// The values are copies taken when the reduction is issued, because the printer's counters and the
// register's day totals move on afterwards.
struct ZInfo {  // what the stored Sintegra lines need of a reduction
  Day day;
  std::int64_t cooIni = 0, cooFin = 0, crz = 0, gross = 0, gt = 0;
  ZDay z;
};

// Holds the state that one month shares: counters, queues of edge cases and day totals. The steps
// depend on their order in run(), since later ones read what earlier ones left in the fields, so
// an object serves for a single run.
class Generator {
 public:
  // Expects resolved options with a real month, year and number of days. The store is held by
  // reference and must outlive the generator.
  Generator(StoreDb& db, const Options& o)
      : db_(db), o_(o), f_(DemoFacts()), rng_(o.seed), firstDay_(makeDay(o.year, o.month, 1)) {
    lastDay_ = firstDay_;
    // The first day is already counted, so 30 days take 29 steps; a count of 1 leaves the first
    // day as the last.
    for (int i = 1; i < o.days; ++i) lastDay_ = nextDay(lastDay_);
  }

  Summary run();

 private:
  // Master data.
  void company();
  void products();
  void prices();
  void stock();
  void restaurant();
  // Movement.
  void planDays();
  void registerDay(const Register& r, const Day& day, std::int64_t count, bool lastDay);
  void sale(const Register& r, const Day& day, int secs, const std::string& turn, Special sp, bool lastDay);
  std::vector<Item> drawItems(unsigned kind, const Register& r, int secs, const std::string& client);
  void openOrders(const Day& last);
  void retiredPrinter();
  void doc(const Register& r, const Day& day, int secs, const std::string& kind, const std::string& vendaRest,
           std::string* seqOut);
  void move(const Register& r, const Day& day, const std::string& turn, const char* kind, const std::string& tipo,
            std::int64_t cents, const std::string& venda, const std::string& docSeq);
  void reduction(const Register& r, const Day& day, int secs);
  // Month-end rows.
  void sintegra();
  void xmlFlags();
  void notes();
  void counters();

  // Raised before use, so the first order number is 04100001. openRest() numbers start with 9 and
  // stay apart from these.
  std::string nextRest() { return pad(++restSeq_, 8); }
  // One sequence for the whole store: openOrders() goes on from the last number the sales used.
  std::string nextComanda() { return pad(++comandaSeq_, 8); }
  Special takeSpecial(const Register& r);

  StoreDb& db_;
  Options o_;
  const Facts& f_;
  // sale() and drawItems() draw directly from this generator, one sale after the other. An added,
  // removed or reordered draw there changes the sales that follow for the same seed.
  Rng rng_;
  Day firstDay_, lastDay_;
  // Days with movement in date order, filled by planDays(). It is never empty after that, as a day
  // is dropped only from periods of seven days or more.
  std::vector<Day> tradingDays_;
  // Set at most once; being set is what keeps later Mondays open.
  std::optional<Day> closedDay_;
  std::optional<Day> lateZDay_;  // its reduction Z is issued the next morning

  std::map<std::string, Printer> printers_;                // by serial
  // registerDay() replaces the entry each morning, so whatever must survive the day has to be
  // copied out by reduction().
  std::map<std::string, ZDay> zday_;                       // by register, current day
  // Neither sequence restarts with a new day, so a number is used once per register in the whole
  // month.
  std::map<std::string, std::int64_t> saleSeq_, moveSeq_;  // by register
  std::map<std::string, std::vector<Special>> specials_;   // pending, by register
  // The step is the distance between edge cases and the other map counts the sales so far;
  // takeSpecial() compares the two.
  std::map<std::string, std::int64_t> specialStep_, registerSales_;
  // Seconds after midnight. Coupons and documents take at least one second more than the last one,
  // so their stamps rise in the order of their numbers even when several fall on the same instant.
  std::map<std::string, int> clock_;  // last instant used, by register
  // One entry per reduction of register 001, in date order; sintegra() turns them into its lines.
  std::vector<ZInfo> zinfo001_;
  // Last numbers used, raised before each use. The NFC-e number starts at 0 as a sign that the
  // first such sale has still to set its base.
  std::int64_t restSeq_ = 4100000, comandaSeq_ = 880000, nfceNumber_ = 0, manualOrder_ = 0, requisition_ = 0;
  // Key and value alternate in this flat list, so both must always be appended together;
  // counters() reads it two by two.
  std::vector<std::string> cupomInicial_;
  // Marks that the voided tip and the cancelled voucher have been produced, since each is wanted
  // once in the month.
  bool zeroTipWritten_ = false, ncWritten_ = false;
};

// Must be called once for each sale, also when no case is due, because it counts the sales. With
// 15 cases and 750 expected sales the step is 750 / 16 = 46, and the cases fall on sales 46, 92
// and so on up to 690.
Special Generator::takeSpecial(const Register& r) {
  auto& pending = specials_[r.caixa];
  const std::int64_t n = ++registerSales_[r.caixa];
  // run() sets a step of at least 1 before the first sale; without it the lookup would create a 0
  // and the remainder would divide by zero.
  if (pending.empty() || n % specialStep_[r.caixa] != 0) return Special::None;
  const Special s = pending.front();
  pending.erase(pending.begin());
  return s;
}

// ---------------------------------------------------------------- master data

void Generator::company() {
  const Facts& f = f_;
  db_.insert("MUNICIPIO", {{"CDMUNICIPIO", "4205407"}, {"NMMUNICIPIO", "Florianópolis"}, {"SGESTADO", "SC"}});
  db_.insert("MUNICIPIO", {{"CDMUNICIPIO", "4202305"}, {"NMMUNICIPIO", "Bombinhas"}, {"SGESTADO", "SC"}});
  // clang-format off
  db_.insert("EMPRESA", {{"CDEMPRESA", f.empresa}, {"NMRAZSOCEMPR", f.companyName},
                         {"NRINSJUREMPR", f.cnpj}, {"NRINSCESTA", f.ie}, {"CDINSCESTA", f.ie},
                         {"CDINSCMUNI", f.im}, {"DSENDEEMPR", "Rua das Palmeiras"},
                         {"NRLOGRADEMPR", "120"}, {"DSCOMPENDEMP", "Loja 2"}, {"NMBAIREMPR", "Centro"},
                         {"NRCEPEMPR", "88010000"}, {"CDMUNICIPIO", "4205407"},
                         {"NMCONTEMPR", "Roberta Vieira"}, {"NRTELEFOEMPR", "4833224455"}});
  // clang-format on
  db_.insert("PARAMEMPRESA", {{"CDEMPRESA", f.empresa}, {"IDREGIMETRIB", "3"}, {"CDCNAE", "5611201"}});
  // The picture describes a tree code of two, two and three digits; products() tests the leading
  // digits of that code for desserts and ingredients.
  db_.insert("PARAMGERAL", {{"CDPICTPROD", "99.99.999"}, {"NMSISTEMA", "Retaguarda da loja"}});
  // The branch keeps its CNPJ punctuated, as it was typed.
  // clang-format off
  db_.insert("FILIAL", {{"CDFILIAL", f.filial}, {"NMFILIAL", f.filialName}, {"CDEMPRESA", f.empresa},
                        {"NRINSJURFILI", FormatCnpj(f.cnpj)}, {"CDSEGMER", f.segment}, {"SGESTADO", f.state}});
  // The second branch is given the first twelve digits of a CNPJ and leaves the rest to
  // CnpjWithDigits.
  db_.insert("FILIAL", {{"CDFILIAL", f.filial2}, {"NMFILIAL", f.filial2Name}, {"CDEMPRESA", f.empresa},
                        {"NRINSJURFILI", CnpjWithDigits("123456780002")}, {"CDSEGMER", f.segment},
                        {"SGESTADO", f.state}});
  // clang-format on
  // clang-format off
  db_.insert("PARAVEND", {{"CDFILIAL", f.filial}, {"IDUTILMODPROD", "N"}, {"CDGRPRODPDV", f.posGroup},
                          {"CDCLIENTE", f.cliente}, {"CDLOJA", f.loja}, {"IDIMPCUPFIS", "S"},
                          {"IDENVIACDBARXML", "S"}, {"IDBAIXAESTQVND", "S"}, {"IDPERMDESCVND", "S"},
                          {"VRMAXDESCVND", 15.0}, {"IDSOLICCPFVND", "S"}, {"QTDIASVALIDPRE", 30}});
  // clang-format on
  // The beach branch names a POS group that was never created.
  // clang-format off
  db_.insert("PARAVEND", {{"CDFILIAL", f.filial2}, {"IDUTILMODPROD", "N"}, {"CDGRPRODPDV", "009"},
                          {"CDCLIENTE", f.cliente}, {"CDLOJA", "01"}, {"IDIMPCUPFIS", "S"},
                          {"IDENVIACDBARXML", "N"}});
  db_.insert("LOJA", {{"CDFILIAL", f.filial}, {"CDLOJA", "01"}, {"NMLOJA", "SALÃO"},
                      {"CDALMOXARIFE", f.almoxarife}, {"CDLOCALESTOQ", f.localEstoque}});
  db_.insert("LOJA", {{"CDFILIAL", f.filial}, {"CDLOJA", "02"}, {"NMLOJA", "BALCÃO E DELIVERY"},
                      {"CDALMOXARIFE", f.almoxarife}, {"CDLOCALESTOQ", f.localEstoque}});
  // The bar draws from stock location 02 and not from the common one; stock() puts a balance for
  // product 2101 there.
  db_.insert("LOJA", {{"CDFILIAL", f.filial}, {"CDLOJA", "03"}, {"NMLOJA", "BAR"},
                      {"CDALMOXARIFE", f.almoxarife}, {"CDLOCALESTOQ", "02"}});
  db_.insert("LOJA", {{"CDFILIAL", f.filial2}, {"CDLOJA", "01"}, {"NMLOJA", "SALÃO"},
                      {"CDALMOXARIFE", "01"}, {"CDLOCALESTOQ", "01"}});
  // clang-format on
  for (const Register& r : f.registers)
    if (!r.nfce)
      db_.insert("IMPFISPERS", {{"CDFILIAL", f.filial},
                                {"NRSERIEIMPRPERS", r.serial},
                                {"NRECFIMPRPERS", r.ecfNumber},
                                {"CDCAIXA", r.caixa},
                                {"DSMODMARCAECF", r.model}});
  // A printer registered for the beach branch alone. No sale is generated for it, so the store
  // knows it without movement.
  db_.insert("IMPFISPERS", {{"CDFILIAL", f.filial2},
                            {"NRSERIEIMPRPERS", "DR101010000000000777"},
                            {"NRECFIMPRPERS", "001"},
                            {"CDCAIXA", "001"},
                            {"DSMODMARCAECF", "DARUMA|FS600"}});
  for (const PaymentType& p : f.payments)
    db_.insert("TIPORECE", {{"CDTIPORECE", p.code},
                            {"NMTIPORECE", p.name},
                            {"IDTIPORECE", p.kind},
                            {"CDADMINCART", p.admin.empty() ? Value() : Value(p.admin)}});
  // clang-format off
  db_.insert("IMPOSTO", {{"CDIMPOSTO", "01"}, {"NMIMPOSTO", "ICMS"}, {"SGIMPOSTO", "ICMS"},
                         {"CDINTIMPOSTO", "ICMS"}, {"IDTRATIMPO", "T"}});
  // Of these taxes, code 01 is the one that the product rates, the NFC-e items, the reductions and
  // the notes refer to.
  db_.insert("IMPOSTO", {{"CDIMPOSTO", "02"}, {"NMIMPOSTO", "ISS"}, {"SGIMPOSTO", "ISS"},
                         {"CDINTIMPOSTO", "ISS"}, {"IDTRATIMPO", "S"}});
  db_.insert("IMPOSTO", {{"CDIMPOSTO", "03"}, {"NMIMPOSTO", "PIS"}, {"SGIMPOSTO", "PIS"},
                         {"CDINTIMPOSTO", "PIS"}, {"IDTRATIMPO", "F"}});
  db_.insert("IMPOSTO", {{"CDIMPOSTO", "04"}, {"NMIMPOSTO", "COFINS"}, {"SGIMPOSTO", "COFINS"},
                         {"CDINTIMPOSTO", "COFINS"}, {"IDTRATIMPO", "F"}});
  // clang-format on
  db_.insert("CLIENTE", {{"CDCLIENTE", f.cliente}, {"NMRAZSOCCLIE", "CONSUMIDOR FINAL"}});
  // The last six buyers are the companies, so size() - 6 is the first of them. sale() splits the
  // list at the same place, and notes() takes the same two documents for clients 000123 and
  // 000124.
  db_.insert("CLIENTE", {{"CDCLIENTE", "000123"},
                         {"NMRAZSOCCLIE", "Eventos Ilha Ltda"},
                         {"NRINSJURCLIE", f.buyers[f.buyers.size() - 6].document}});
  db_.insert("CLIENTE", {{"CDCLIENTE", "000124"},
                         {"NMRAZSOCCLIE", "Construtora Beira Mar S.A."},
                         {"NRINSJURCLIE", f.buyers[f.buyers.size() - 5].document}});
  // Books 11 and 12 are added later by AddEfdBooks(), so those codes stay free here.
  db_.insert("LIVROMAGNETICO", {{"CDLIVROMAG", "1"}, {"NMLIVROMAG", "REGISTRO DE SAÍDAS"}});
  db_.insert("LIVROMAGNETICO", {{"CDLIVROMAG", "2"}, {"NMLIVROMAG", "REGISTRO DE ENTRADAS"}});
  db_.insert("LIVROMAGNETICO", {{"CDLIVROMAG", "3"}, {"NMLIVROMAG", "REGISTRO DE INVENTÁRIO"}});
  db_.insert("LIVROMAGNETICO", {{"CDLIVROMAG", "10"}, {"NMLIVROMAG", "SPED FISCAL ICMS/IPI"}});
  // The notes of the month are stored under this company and series.
  db_.insert("SERIENF", {{"CDEMPRESA", f.empresa}, {"CDSERIE", "1"}, {"CDSERIENFE", "1"}, {"CDMODELONF", "55"}});
}

void Generator::products() {
  const Facts& f = f_;
  db_.insert("GRUPPROD", {{"CDGRUPPROD", f.posGroup}, {"NMGRUPPROD", "CARDÁPIO PDV"}});
  db_.insert("GRUPPROD", {{"CDGRUPPROD", "002"}, {"NMGRUPPROD", "INSUMOS"}});
  const std::string promoStart = dayStamp(firstDay_);
  // 86399 is the last second of the day; 86400 would already be carried into the day after the
  // period.
  const std::string promoEnd = stamp(lastDay_, 86399);
  for (const Product& p : f.products) {
    // Only a product of level 3 with a price can be sold. Groups and unpriced ingredients get no
    // terminal key and are marked as not printed.
    const bool sellable = p.level == 3 && p.price > 0;
    db_.insert("PRODUTO", {{"CDPRODUTO", p.code},
                           {"CDARVPROD", p.tree},
                           {"CDNVPRODUTO", p.level},
                           {"NMPRODUTO", p.name},
                           {"NMPRODIMPFIS", p.fiscalName.empty() ? Value() : Value(p.fiscalName)},
                           {"SGUNIDADE", p.unit},
                           {"CDBARPRODUTO", p.barcode.empty() ? Value() : Value(p.barcode)},
                           {"CDCEST", p.cest.empty() ? Value() : Value(p.cest)},
                           {"CDCLASFISC", p.ncm.empty() ? Value() : Value(p.ncm)},
                           {"IDPESAPROD", p.weighed ? "S" : "N"},
                           {"IDPRODATIVPR", p.active ? Value(std::string(1, p.active)) : Value()},
                           {"IDORIGPRODPR", std::string(1, p.origin)},
                           {"CDFAMILISALD", p.family.empty() ? Value() : Value(p.family)},
                           {"CDPRODINTE", p.level == 3 ? Value("I" + p.code) : Value()},
                           {"IDIMPPRODUTO", sellable ? "S" : "N"},
                           {"IDTIPOCOMPPROD", "N"},
                           {"CDPROTECLADO", sellable ? Value(p.code.substr(1)) : Value()},
                           {"QTTARAPROD", p.weighed ? Milli(15) : Milli(0)},
                           // The desserts are on promotion for the month.
                           {"DTINIVGPROMOC", p.tree.rfind("0103", 0) == 0 ? Value(promoStart) : Value()},
                           {"DTFINVGPROMOC", p.tree.rfind("0103", 0) == 0 ? Value(promoEnd) : Value()}});
    // Groups of the upper levels have only their PRODUTO row; rates, segments, models and balances
    // belong to real products.
    if (p.level != 3) continue;
    // A product without a tax letter gets no rate row. Should it be sold, printerTotalizer() puts
    // it under NN, as it does with any letter other than T, F and I.
    if (p.tax)
      for (const std::string& fil : {f.filial, f.filial2})
        db_.insert("ALIQIMPFIS", {{"CDFILIAL", fil},
                                  {"CDPRODUTO", p.code},
                                  {"CDIMPOSTO", "01"},
                                  {"IDTPIMPOSFIS", std::string(1, p.tax)},
                                  // Substituted products keep the internal rate of 17%.
                                  {"VRPEALIMPFIS", p.tax == 'T'   ? p.rate / 100.0
                                                   : p.tax == 'F' ? 17.0
                                                                  : 0.0}});
    if (!p.external.empty()) db_.insert("PRODEXTERNO", {{"CDPRODUTO", p.code}, {"CDPRODUTOEXT", p.external}});
    // Product 2303 is kept out of the segment on purpose of the test on this line, which leaves
    // the store one product without a segment row.
    if (p.code != "2303") db_.insert("PRODUTOSEG", {{"CDSEGMER", f.segment}, {"CDPRODUTO", p.code}});
    // The tree code decides, not the price: everything below 03 goes to the ingredients group and
    // the rest to the group of the point of sale.
    const bool ingredient = p.tree.rfind("03", 0) == 0;
    // Product 1301 is tied to the first branch by its code, while the others carry "P" in that
    // column.
    db_.insert("PRSUBGRPROD", {{"CDGRUPPROD", ingredient ? "002" : f.posGroup},
                               {"CDFILISUBGR", p.code == "1301" ? f.filial : std::string("P")},
                               {"CDPRODUTO", p.code}});
    // Only an explicit 'N' leaves a product out of the branch's model. A product whose flag is
    // unset keeps its row here although its IDPRODATIVPR stays empty.
    if (p.active != 'N')
      db_.insert("PRODMODFILI", {{"CDFILIAL", f.filial}, {"CDPRODUTO", p.code}, {"CDMODFILI", "01"}});
    for (const std::string& fil : {f.filial, f.filial2})
      db_.insert("FAMSALDOPROD", {{"CDFILIAL", fil}, {"CDPRODUTO", p.code}, {"CDFAMILISALD", p.family}});
  }
  // Standard recipes carry no branch; the ones after them are stored for the first branch alone.
  for (const RecipeLine& r : f.standardRecipes)
    db_.insert("ROTFABRICA",
               {{"CDPRODUTO", r.product}, {"CDSUBPRODUTO", r.component}, {"QTSUBPRODROT", Milli(r.milli)}});
  for (const RecipeLine& r : f.branchRecipes)
    db_.insert("ROTFABLOCAL", {{"CDFILIAL", f.filial},
                               {"CDPRODUTO", r.product},
                               {"CDSUBPRODLOC", r.component},
                               {"QTSUBPRODLOC", Milli(r.milli)}});
}

void Generator::prices() {
  const Facts& f = f_;
  const std::string when = stamp(firstDay_, 7 * 3600 + 15 * 60);
  for (const Product& p : f.products) {
    // The same test as for sellable products, so an article without a price has no price row
    // instead of one of zero.
    if (p.level != 3 || p.price == 0) continue;
    db_.insert("ITEMPRECO", {{"CDFILIAL", f.filial},
                             {"CDPRODUTO", p.code},
                             {"VRPRECITEM", Cents(p.price)},
                             {"VRPRECITEMCL", Cents(0)},
                             {"IDPRECVARIA", p.weighed ? "S" : "N"},
                             {"DTULTALTPRECO", when}});
    // The beach branch charges 10% more, rounded to ten cents.
    const std::int64_t beach = (p.price * 11 / 10 + 9) / 10 * 10;
    // The rounding goes up to the next ten cents: 1250 becomes 1375 and then 1380, while 2990
    // becomes 3289 and then 3290.
    db_.insert("ITEMPRECO", {{"CDFILIAL", f.filial2},
                             {"CDPRODUTO", p.code},
                             {"VRPRECITEM", Cents(beach)},
                             {"VRPRECITEMCL", Cents(0)},
                             {"IDPRECVARIA", p.weighed ? "S" : "N"},
                             {"DTULTALTPRECO", when}});
  }
  // Happy hour at the bar and in the hall, a client's agreement price and a
  // late-delivery surcharge: the sales below apply the same rules.
  int seq = 0;
  // clang-format off
  for (const char* shop : {"03", "01"})
    for (const char* beer : {"2101", "2102", "2103"})
      db_.insert("REGRAPRECO", {{"CDFILIAL", f.filial}, {"CDPRODUTO", beer}, {"NRSEQREGRA", pad(++seq, 4)},
                                {"CDLOJA", shop}, {"HRINIREGRA", "1800"}, {"HRFINREGRA", "2000"},
                                {"IDTIPOREGRA", "D"}, {"IDPERCVALOR", "P"}, {"VRREGRA", Cents(2000)}});
  // The happy-hour rules have taken numbers 0001 to 0006, so this one is 0007. drawItems() sets
  // the same 2990 cents for client 000123 and product 1002; change both together or the sales no
  // longer follow the stored rule.
  db_.insert("REGRAPRECO", {{"CDFILIAL", f.filial}, {"CDPRODUTO", "1002"}, {"NRSEQREGRA", pad(++seq, 4)},
                            {"CDCLIENTE", "000123"}, {"IDTIPOREGRA", "C"}, {"IDPERCVALOR", "V"},
                            {"VRREGRA", Cents(2990)}, {"DTINIVIGREGRA", dayStamp(firstDay_).substr(0, 10)}});
  // The surcharge of 300 cents from 22:00 in shop 02 is applied by drawItems() to the delivery
  // fee, product 4002. Shop, hour and amount must match there.
  db_.insert("REGRAPRECO", {{"CDFILIAL", f.filial}, {"CDPRODUTO", "4002"}, {"NRSEQREGRA", pad(++seq, 4)},
                            {"CDLOJA", "02"}, {"HRINIREGRA", "2200"}, {"HRFINREGRA", "2400"},
                            {"IDTIPOREGRA", "A"}, {"IDPERCVALOR", "V"}, {"VRREGRA", Cents(300)}});
  // clang-format on
}

void Generator::stock() {
  const Facts& f = f_;
  // Stock draws from a fork, so a new stocked product does not take numbers from the generator
  // that makes the sales.
  Rng r = rng_.fork(11);
  const std::string lastMove = stamp(lastDay_, 9 * 3600);
  for (const Product& p : f.products) {
    if (p.level != 3 || !p.stock) continue;
    const bool kg = p.unit == "KG" || p.unit == "LT";
    // Goods by weight or volume get 5.000 to 60.999, others 20 to 400 whole units. The draw also
    // happens for the two products replaced below, which keeps the balances after them unchanged.
    std::int64_t q = kg ? r.range(5, 60) * 1000 + r.range(0, 999) : r.range(20, 400) * 1000;
    if (p.code == "2001") q = -4000;  // sold ahead of the supplier's delivery
    if (p.code == "1301") q = 0;      // the buffet is weighed, never stocked
    // Cost is taken as 35% of the price with a floor of 1.00: a price of 4000 gives 1400, and an
    // ingredient without a price gives 100.
    const std::int64_t cost = std::max<std::int64_t>(100, p.price * 35 / 100);
    // The stored value follows the quantity, sign included: -4000 thousandths at a cost of 1400
    // are worth -5600 cents.
    auto row = [&](const std::string& fil, const std::string& local, std::int64_t qty) {
      // clang-format off
      db_.insert("POSESTATU", {{"CDFILIAL", fil}, {"CDPRODUTO", p.code}, {"CDALMOXARIFE", f.almoxarife},
                               {"CDLOCALESTOQ", local}, {"NRLOTEESTQ", "0"}, {"NRSUBLOTE", "0"},
                               {"QTTOTALESTOQ", Milli(qty)}, {"VRTOTALESTOQ", Cents(qty * cost / 1000)},
                               {"DTULTMOVIMEN", lastMove}});
      // clang-format on
    };
    row(f.filial, f.localEstoque, q);
    if (p.code == "2101") row(f.filial, "02", 48000);  // the bar's own fridge
    if (r.chance(40)) row(f.filial2, "01", r.range(10, 120) * 1000);
  }
}

void Generator::restaurant() {
  const Facts& f = f_;
  // The ranges are those sale() draws from: 1 to 24 in the hall, 25 to 30 on the deck and 31 to 40
  // at the bar. A table outside them would make orders name a table that does not exist.
  for (int n = 1; n <= 40; ++n) {
    const std::string nr = std::to_string(n);
    std::string name = n <= 24 ? "MESA " + nr : n <= 30 ? "DECK " + nr : "BALCÃO BAR " + nr;
    db_.insert("MESA", {{"CDFILIAL", f.filial},
                        {"NRMESA", nr},
                        {"NMMESA", name},
                        {"IDSTMESA", "L"},
                        {"QTLUGARMESA", n <= 30 ? 4 : 1}});
  }
  // Every delivery order of sale() and openOrders() names this table, which has no number of
  // seats.
  db_.insert("MESA", {{"CDFILIAL", f.filial}, {"NRMESA", "999"}, {"NMMESA", "DELIVERY"}, {"IDSTMESA", "L"}});
  // The beach branch needs at least table 3, where openOrders() leaves an order.
  for (int n = 1; n <= 10; ++n)
    db_.insert("MESA", {{"CDFILIAL", f.filial2},
                        {"NRMESA", std::to_string(n)},
                        {"NMMESA", "MESA " + std::to_string(n)},
                        {"IDSTMESA", "L"},
                        {"QTLUGARMESA", 4}});
}

// ---------------------------------------------------------------- movement

void Generator::planDays() {
  // The loop has no condition of its own because the last day must be handled before stopping; the
  // test at its end does that.
  for (Day d = firstDay_;; d = nextDay(d)) {
    // The restaurant closes on the first Monday of the month (a day without
    // any movement), when the period reaches it.
    if (!closedDay_ && d.weekday == 1 && o_.days >= 7) closedDay_ = d;
    else tradingDays_.push_back(d);
    // Reached also when the last day is the closed one, so the loop ends in either case.
    if (d.date == lastDay_.date) break;
  }
  // The second day's reduction Z of the hall's printer is issued the next
  // morning, before the first sale.
  if (tradingDays_.size() >= 3) lateZDay_ = tradingDays_[1];
}

Summary Generator::run() {
  // Comes first because the shares per day and the movement below work on the list of trading
  // days.
  planDays();
  company();
  products();
  prices();
  stock();
  restaurant();

  // Sales per day: weekends sell half as much again.
  std::vector<int> w;
  // Friday, Saturday and Sunday weigh 3 and the other days 2.
  for (const Day& d : tradingDays_) w.push_back(d.weekday == 0 || d.weekday == 5 || d.weekday == 6 ? 3 : 2);
  // clang-format off
  const int wsum = [&] { int s = 0; for (int x : w) s += x; return s; }();
  // clang-format on
  std::vector<std::int64_t> perDay;
  std::int64_t given = 0;
  for (int x : w) {
    // Each share is cut to a whole sale, so the sum can fall short. With 1500 sales and weights 2,
    // 2 and 3 the days get 428, 428 and 642, which is 1498.
    perDay.push_back(o_.sales * x / wsum);
    given += perDay.back();
  }
  // Hands out the missing sales one per day from the first day on; in the example the first two
  // days become 429. Fewer sales are missing than there are days, so one pass is enough.
  for (std::size_t i = 0; given < o_.sales; i = (i + 1) % perDay.size(), ++given) ++perDay[i];

  // The edge cases every month holds, spread over each register's sales.
  for (const Register& r : f_.registers) {
    // The order of each list is the order in which the cases appear in the month, and its length
    // sets the step below.
    std::vector<Special>& s = specials_[r.caixa];
    if (r.nfce)
      s = {Special::Contingency, Special::Requisition, Special::CancelledNfce, Special::ContingencyBuyer,
           Special::BuyerCpf,    Special::BuyerCnpj,   Special::Contingency,   Special::CancelledItem};
    else if (r.caixa == "001")
      s = {Special::BuyerCpf,       Special::CancelledSale,     Special::ManualSeries,
           Special::NoCashMovement, Special::CardChange,        Special::CancelledItem,
           Special::BuyerCnpj,      Special::CardChangeNoBuyer, Special::CardChangeOtherState,
           Special::Discount,       Special::PunctuatedBuyer,   Special::ManualSeries,
           Special::NoCashMovement, Special::CardChange,        Special::CancelledSale};
    else s = {Special::CardChange, Special::CancelledSale, Special::BuyerCpf, Special::CancelledItem};
    const std::int64_t expected = o_.sales * r.share / 100;
    // Dividing by one more than the number of cases leaves a stretch of ordinary sales after the
    // last: 8 cases in 400 sales give a step of 44 and end at sale 352. The minimum of 1 keeps
    // takeSpecial() from dividing by zero.
    specialStep_[r.caixa] = std::max<std::int64_t>(1, expected / static_cast<std::int64_t>(s.size() + 1));
  }

  // The movement and the rows of the month's end are written in one transaction, which ends with
  // the commit below.
  db_.begin();
  retiredPrinter();
  for (std::size_t i = 0; i < tradingDays_.size(); ++i) {
    const bool last = i + 1 == tradingDays_.size();
    // What the registers before have not taken of the day's sales.
    std::int64_t left = perDay[i];
    for (std::size_t k = 0; k < f_.registers.size(); ++k) {
      const Register& r = f_.registers[k];
      // The last register takes the remainder, so rounding loses no sale. With shares of 55, 25
      // and 20 a day of 50 sales splits into 27, 12 and 11.
      const std::int64_t n = k + 1 == f_.registers.size() ? left : perDay[i] * r.share / 100;
      left -= n;
      registerDay(r, tradingDays_[i], n, last);
    }
  }
  // Comes after all sales, so that the open orders take the highest order slips and requisition
  // numbers.
  openOrders(tradingDays_.back());
  AddReportRows(db_, f_.filial, tradingDays_.back().date);
  AddEfdBooks(db_);
  // Needs the reductions of every day, which registerDay() has collected by now.
  sintegra();
  xmlFlags();
  notes();
  counters();
  // Runs last before the commit, when the rows of all sales are in the store.
  IdentifyAlphanumericBuyers(db_);
  db_.commit();

  Summary s;
  s.month = o_.month;
  s.year = o_.year;
  s.firstDay = 1;
  // The end of the period in the calendar, which is not the last trading day when the period ends
  // on the closed Monday.
  s.lastDay = lastDay_.d;
  s.rows = db_.counts();
  return s;
}

// Issues one non-fiscal document on the register's printer and moves its counters. Callers must
// make sure that the register has a printer; seqOut, when given, receives the number that move()
// stores to tie a cash movement to the document.
void Generator::doc(const Register& r, const Day& day, int secs, const std::string& kind, const std::string& vendaRest,
                    std::string* seqOut) {
  Printer& p = printers_[r.serial];
  int& clock = clock_[r.caixa];
  // With the last instant at 43200 and another document asked for the same second, this one is
  // stamped 43201. A document asked for an earlier time is also moved behind the last one.
  clock = std::max(clock + 1, secs);
  // The receipt number is shared with the coupons, the Leitura X and the reductions, so it rises
  // with every paper of the printer. The next counter rises with the documents of this method
  // only.
  ++p.coo;
  ++p.gnf;
  // The kinds CN and NC raise neither of the two special counters, and their columns stay empty in
  // the row.
  if (kind == "RG") ++p.grg;
  if (kind == "CC") ++p.cdc;
  const std::string seq = pad(++p.doc, 8);
  db_.insert("DOCNFISCECF", {{"NRSERIEEFCDOCNF", r.serial},
                             {"NRSEQECFDOCNF", seq},
                             {"CDFILIAL", f_.filial},
                             {"CDCAIXA", r.caixa},
                             {"NRCOODOCNFIS", pad(p.coo, 6)},
                             {"NRGNFDOCNFIS", pad(p.gnf, 6)},
                             {"NRGRGDOCNFIS", kind == "RG" ? Value(pad(p.grg, 6)) : Value()},
                             {"NRCDCDOCNFIS", kind == "CC" ? Value(pad(p.cdc, 4)) : Value()},
                             {"IDTPDENOMDOCNF", kind},
                             {"DTHRFINEMISEFC", stamp(day, clock)},
                             {"DTMOVIDOCNFIS", dayStamp(day)},
                             {"NRVENDAREST", vendaRest.empty() ? Value() : Value(vendaRest)}});
  // Callers pass null for documents without a cash movement, such as table bills and card
  // vouchers.
  if (seqOut) *seqOut = seq;
}

void Generator::move(const Register& r, const Day& day, const std::string& turn, const char* kind,
                     const std::string& tipo, std::int64_t cents, const std::string& venda, const std::string& docSeq) {
  // The letter in IDTIPOMOVIVE carries the direction; the amount itself is passed without a sign.
  // The opening instant must be the one of the register's TURCAIXA row. The printer's serial is
  // stored only together with a document number.
  db_.insert("MOVCAIXA", {{"CDFILIAL", f_.filial},
                          {"CDCAIXA", r.caixa},
                          {"NRSEQMOVCAIXA", pad(++moveSeq_[r.caixa], 8)},
                          {"DTABERCAIX", turn},
                          {"DTMOVIMCAIXA", dayStamp(day)},
                          {"IDTIPOMOVIVE", kind},
                          {"CDTIPORECE", tipo},
                          {"VRMOVIVEND", Cents(cents)},
                          {"NRSEQVENDA", venda.empty() ? Value() : Value(venda)},
                          {"NRSERCAIXADOCNF", docSeq.empty() ? Value() : Value(r.serial)},
                          {"NRSEQCAIXADOCNF", docSeq.empty() ? Value() : Value(docSeq)}});
}

void Generator::registerDay(const Register& r, const Day& day, std::int64_t count, bool lastDay) {
  // The key is unique for each day and register while register numbers stay below 16. The day's
  // instants and cash amounts come from this fork, whereas the contents of the sales come from the
  // shared generator.
  Rng rng = rng_.fork(static_cast<std::uint64_t>(day.date.value) * 16 + std::stoi(r.caixa));
  // Register 001 opens at 10:31, 002 at 10:32 and so on, so no two shifts share an opening
  // instant.
  const int opening = 10 * 3600 + 30 * 60 + std::stoi(r.caixa) * 60;
  const std::string turn = stamp(day, opening);
  // The clock must go back each morning. Left at yesterday's 23:50, or at 33:40 after the late
  // reduction, it would push all of today's documents to that hour.
  clock_[r.caixa] = opening;
  zday_[r.caixa] = ZDay{};
  // References into a map stay valid when other keys are added, so this one serves until the end
  // of the day while sale() adds to the same entry.
  ZDay& z = zday_[r.caixa];
  const std::string op = f_.operators[rng.range(0, static_cast<std::int64_t>(f_.operators.size()) - 1)];
  // The shift closes five minutes after its reduction: at 23:55, or at 09:45 of the next morning
  // on the day with the late reduction.
  db_.insert("TURCAIXA", {{"CDFILIAL", f_.filial},
                          {"CDCAIXA", r.caixa},
                          {"DTABERCAIX", turn},
                          {"DTMOVTURCAIX", dayStamp(day)},
                          {"DTFECHCAIX", lateZDay_ && lateZDay_->date == day.date && r.caixa == "001"
                                             ? stamp(day, 86400 + 9 * 3600 + 45 * 60)
                                             : stamp(day, 23 * 3600 + 55 * 60)},
                          {"CDOPERADOR", op},
                          {"VRABERCAIX", Cents(20000)}});

  // The sale instants of the day, in order: lunch and dinner (the bar from
  // the afternoon on).
  std::vector<int> times;
  for (std::int64_t i = 0; i < count; ++i) {
    const bool bar = r.caixa == "003";
    const bool lunch = !bar && rng.chance(55);
    // Lunch runs from 11:00 to 15:00, dinner from 18:00 to 23:15, and the bar from 16:00 to 23:15.
    // No sale comes before 11:00, after the morning documents.
    times.push_back(lunch ? static_cast<int>(rng.range(11 * 3600, 15 * 3600))
                          : static_cast<int>(rng.range(bar ? 16 * 3600 : 18 * 3600, 23 * 3600 + 15 * 60)));
  }
  // Sorted because sale and coupon numbers are given out in this order and must rise with the
  // time.
  std::sort(times.begin(), times.end());

  // The bar's printer issues no non-fiscal document on its first day: its
  // reduction then has no non-fiscal totalizer.
  const bool noNonFiscal = r.caixa == "003" && day.date == tradingDays_.front().date;
  // Null for an NFC-e register. Every step that prints or counts on a fiscal printer tests this
  // pointer first.
  Printer* pr = r.nfce ? nullptr : &printers_[r.serial];
  // True only on the register's first trading day. From then on the counters continue from day to
  // day, as the printer entry is kept for the month.
  if (pr && pr->coo == 0) {  // the printer's counters when the month starts
    pr->coo = rng.range(20000, 40000);
    pr->ccf = rng.range(8000, 15000);
    pr->gnf = rng.range(3000, 6000);
    pr->grg = rng.range(500, 900);
    pr->cdc = rng.range(1000, 2000);
    pr->crz = rng.range(300, 600);
    pr->gt = rng.range(50000000, 90000000);
    pr->doc = rng.range(10000, 20000);
  }
  if (pr) {
    // The Leitura X of the morning fixes the day's first receipt number.
    ++pr->coo;
    // The documents that follow are stamped after this reading, two minutes past the opening.
    clock_[r.caixa] = opening + 120;
    // The key and, on the next line, its value: the day's first receipt number of this register.
    cupomInicial_.push_back("CUPINICIAL" + f_.filial + r.caixa + ddmmyyyy(day));
    cupomInicial_.push_back(kal::Ajusta(std::to_string(pr->coo), 10));
    // Kept for the 60M line of the day, which names the first and the last receipt number.
    z.firstCoo = pr->coo;
  }
  if (!noNonFiscal) {
    std::string seq;
    // Without a printer the number stays empty, and move() then stores the supply without a
    // document.
    if (pr) doc(r, day, opening + 10 * 60, "CN", "", &seq);
    move(r, day, turn, "U", "001", 20000, "", seq);
    // The same 20000 cents that the shift opened with.
    z.supply += 20000;
    // Makes reduction() write the non-fiscal totals. Where the supply is skipped, the withdrawals
    // and tips below are skipped too, so no amount is left out of a total.
    z.anyNonFiscal = true;
  }

  // The day's events in time order: the sales (index >= 0) and the
  // documents apart from them: -1 withdrawal, -2 account receipt, -3 tips,
  // -4 a voucher cancelled at once, -5 the bill of a table left open.
  std::vector<std::pair<int, int>> events;
  // The index only marks the entry as a sale by not being negative; the codes of the other
  // documents are therefore all below zero.
  for (std::size_t i = 0; i < times.size(); ++i) events.push_back({times[i], static_cast<int>(i)});
  if (!noNonFiscal) {
    // Two withdrawals a day, at 15:30 between the meals and at 23:20 after the last sale.
    events.push_back({15 * 3600 + 30 * 60, -1});
    events.push_back({23 * 3600 + 20 * 60, -1});
    if (r.caixa == "001" && rng.chance(35)) events.push_back({static_cast<int>(rng.range(12 * 3600, 22 * 3600)), -2});
    if (!r.nfce && rng.chance(40)) events.push_back({static_cast<int>(rng.range(22 * 3600, 23 * 3600)), -3});
    // Tried on each day after the first until the voucher has been written, so a period of one
    // trading day has none.
    if (r.caixa == "001" && !ncWritten_ && day.date != tradingDays_.front().date) events.push_back({17 * 3600, -4});
  }
  // The table still in conference at the month's end (the second of
  // openOrders) has its bill printed.
  if (lastDay && r.caixa == "001") events.push_back({22 * 3600 + 40 * 60, -5});
  // A stable sort keeps entries of the same second in the order they were added, sales before
  // documents, which fixes the numbering for a given seed.
  std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  for (const auto& [secs, what] : events) {
    if (what >= 0) {
      // The edge case is taken here, once per sale and in the order of time.
      sale(r, day, secs, turn, takeSpecial(r), lastDay);
      continue;
    }
    std::string seq;
    switch (-what) {
      case 1: {
        // Between 200.00 and 800.00, in whole tens.
        const std::int64_t v = rng.range(20, 80) * 1000;
        if (pr) doc(r, day, secs, "CN", "", &seq);
        move(r, day, turn, "G", "001", v, "", seq);
        z.withdraw += v;
        break;
      }
      case 2: {  // a customer pays his account
        const std::int64_t v = rng.range(8000, 45000);
        // No test for a printer is needed, as this event is added for register 001 alone.
        doc(r, day, secs, "CN", "", &seq);
        move(r, day, turn, "A", rng.chance(50) ? "001" : "002", v, "", seq);
        z.receipt += v;
        break;
      }
      case 3: {  // tips paid apart from the coupon; one of them was voided to 0
        // The first tip of register 001 becomes the voided one and draws no amount. The others are
        // at least 500 cents, so an amount of 0 identifies the voided tip on the next line.
        const std::int64_t v = !zeroTipWritten_ && r.caixa == "001" ? 0 : rng.range(500, 3000);
        if (v == 0) zeroTipWritten_ = true;
        doc(r, day, secs, "CN", "", &seq);
        move(r, day, turn, "E", "001", v, "", seq);
        z.tips += v;
        break;
      }
      case 4: {  // a receipt voucher printed by mistake and cancelled at once
        // Neither document gets a cash movement or a day total: they cancel out and only use up
        // numbers.
        doc(r, day, secs, "CN", "", nullptr);
        doc(r, day, secs + 30, "NC", "", nullptr);
        ncWritten_ = true;
        break;
      }
      // Index 1 is the second entry of the list in openOrders(), table 12. Moving that entry would
      // make this bill name another order.
      case 5: doc(r, day, secs, "RG", openRest(1), nullptr); break;
    }
  }
  // The late reduction is stamped 09:40 of the next morning but issued here, before the next day's
  // first reading, so its receipt number still comes before that day's numbers.
  if (pr)
    reduction(r, day,
              lateZDay_ && lateZDay_->date == day.date && r.caixa == "001" ? 86400 + 9 * 3600 + 40 * 60
                                                                           : 23 * 3600 + 50 * 60);
}

// Draws the lines of one sale and applies the stored price rules. sale() adds cancellations, the
// service charge and other discounts afterwards.
std::vector<Item> Generator::drawItems(unsigned kind, const Register& r, int secs, const std::string& client) {
  std::vector<const Product*> pool;
  std::vector<int> weights;
  // The kinds of a product are bits, so one product can be offered at the table, at the bar and
  // for delivery. The weights must stay in step with the pool, because a draw returns an index
  // into both.
  for (const Product& p : f_.products)
    if (p.level == 3 && (p.kinds & kind) && p.price > 0) {
      pool.push_back(&p);
      weights.push_back(p.weight);
    }
  int n = 1;
  switch (kind) {
    case kTable: n = static_cast<int>(rng_.range(2, 7)); break;
    case kAccount: n = static_cast<int>(rng_.range(1, 5)); break;
    case kDelivery: n = static_cast<int>(rng_.range(1, 4)); break;
    default: n = static_cast<int>(rng_.range(1, 3)); break;
  }
  std::vector<Item> items;
  // Products are drawn independently, so one product can stand on two lines of a sale.
  for (int i = 0; i < n; ++i) {
    Item it;
    it.p = pool[rng_.weighted(weights)];
    it.price = it.p->price;
    // Weighed goods get 250 to 950 grams in steps of 5; other products come in whole units, mostly
    // one.
    if (it.p->weighed) it.milli = rng_.range(50, 190) * 5;
    else it.milli = rng_.chance(15) ? (rng_.chance(30) ? 3000 : 2000) : 1000;
    items.push_back(it);
  }
  if (kind == kDelivery) {
    // The fee is a line of its own added after the drawn ones, so a delivery has at least two
    // lines.
    Item fee{f_.product("4002"), 1000, f_.product("4002")->price, {}, {}, false};
    if (r.loja == "02" && secs >= 22 * 3600) fee.acr = 300;  // late-delivery rule
    items.push_back(fee);
  }
  // The upper end is not included: a sale at 19:59:59 has the discount and one at 20:00:00 does
  // not. The shops, hours and beers are those of the rules written by prices().
  const bool happyHour = secs >= 18 * 3600 && secs < 20 * 3600 && (r.loja == "01" || r.loja == "03");
  for (Item& it : items) {
    // The discount is 20% of the line, cut to the cent: two beers at 1250 cents are 2500 and lose
    // 500.
    if (happyHour && (it.p->code == "2101" || it.p->code == "2102" || it.p->code == "2103"))
      it.disc = it.value() * 20 / 100;
    // Comes after the discount, which is harmless because the agreement covers a product that has
    // no happy hour.
    if (client == "000123" && it.p->code == "1002") it.price = 2990;  // the client's agreement price
  }
  return items;
}

// Builds one sale from start to end: kind, items, buyer, order, document numbers, rows, day totals
// and payments. The sequence matters, since draws, counters and the register's clock all move on
// as it goes.
void Generator::sale(const Register& r, const Day& day, int secs, const std::string& turn, Special sp, bool lastDay) {
  const Facts& f = f_;
  Rng& g = rng_;
  // What is sold.
  unsigned kind = 0;
  if (r.caixa == "001")
    kind = std::vector<unsigned>{kTable, kAccount, kCounter, kDelivery}[g.weighted({55, 20, 17, 8})];
  else if (r.caixa == "003") kind = g.chance(75) ? kBar : kAccount;
  else kind = g.chance(62) ? kCounter : kDelivery;
  // A requisition number exists only on deliveries, so this case must be one, whatever was drawn
  // above.
  if (sp == Special::Requisition) kind = kDelivery;
  // Both cases are made counter sales, which have no restaurant order behind them.
  if (sp == Special::ManualSeries || sp == Special::NoCashMovement) kind = kCounter;

  // Rare cases also happen at random, on sales without a case of their own.
  const bool plain = sp == Special::None;
  // The random part is drawn only when the tests before it hold, so an edge case of the queue is
  // not mixed with a random one. A manual sale uses no printer number and stays out of the
  // reduction Z.
  const bool manual = sp == Special::ManualSeries || (plain && r.caixa == "001" && kind == kCounter && g.chance(0.3));
  // Such a sale is billed to client 000123 and ends without any payment rows.
  const bool noCash = sp == Special::NoCashMovement || (plain && !r.nfce && g.chance(0.5));
  const bool cancelled = sp == Special::CancelledSale || sp == Special::CancelledNfce || (plain && g.chance(1));
  // A sale names the branch's consumer client unless it is billed to a client's account.
  const std::string client = noCash ? "000123" : f.cliente;
  // The client has to be settled before this call, because the agreement price depends on it.
  std::vector<Item> items = drawItems(kind, r, secs, client);
  if (sp == Special::CancelledItem || (plain && !cancelled && g.chance(2))) {
    // A sale with a single line gets a copy of it, so that one valid item remains after the other
    // is cancelled.
    if (items.size() < 2) items.push_back(items.front());
    Item& it = items[g.range(0, static_cast<std::int64_t>(items.size()) - 1)];
    it.cancelled = true;
    // A cancelled line counts with its full value, so it must not keep a happy-hour discount or a
    // late-delivery surcharge.
    it.disc.reset();
    it.acr.reset();
  }
  if (cancelled)  // a cancelled coupon carries no discount, surcharge or cancelled item
    for (Item& it : items) {
      it.cancelled = false;
      it.disc.reset();
      it.acr.reset();
    }
  // Replaces the surcharge instead of adding to it; a table sale has none before this point. Items
  // with tax letter N pay no service charge.
  if (!cancelled && kind == kTable && g.chance(35))  // the 10% service charge
    for (Item& it : items)
      if (!it.cancelled && it.p->tax != 'N') it.acr = it.value() / 10;
  // Added to a discount already there and worked out on the full value: a beer of 1250 cents with
  // 250 off in happy hour ends with 375 off.
  if (!cancelled && (sp == Special::Discount || g.chance(1.5)))  // a manager's discount of 10%
    for (Item& it : items)
      if (!it.cancelled) it.disc = it.disc.value_or(0) + it.value() / 10;
  // Comes after all discounts and surcharges, so that it fills only the gaps and changes no value.
  if (r.caixa == "003")  // the bar's terminal writes zero instead of leaving the columns empty
    for (Item& it : items) {
      if (!it.disc) it.disc = 0;
      if (!it.acr) it.acr = 0;
    }
  // Cancelled lines are left out, but a wholly cancelled sale keeps its total, since the flag was
  // removed from its lines above.
  std::int64_t total = 0;
  for (const Item& it : items)
    if (!it.cancelled) total += it.net();

  // Who buys.
  std::string buyer, buyerName, state = f.state;
  const bool wantsBuyer = sp == Special::BuyerCpf || sp == Special::BuyerCnpj || sp == Special::CardChange ||
                          sp == Special::CardChangeOtherState || sp == Special::PunctuatedBuyer ||
                          sp == Special::ContingencyBuyer || g.chance(r.nfce ? 15 : 12);
  // The second test is needed because the random chance above can also ask for a buyer in the case
  // that must have none.
  if (wantsBuyer && sp != Special::CardChangeNoBuyer) {
    // Persons come first in the list and the six companies last, so this is both the number of
    // persons and the index of the first company.
    const std::int64_t cpfs = static_cast<std::int64_t>(f.buyers.size()) - 6;
    const std::int64_t k = sp == Special::BuyerCnpj  ? g.range(cpfs, cpfs + 5)
                           : sp == Special::BuyerCpf ? g.range(0, cpfs - 1)
                                                     : g.range(0, static_cast<std::int64_t>(f.buyers.size()) - 1);
    buyer = f.buyers[k].document;
    buyerName = f.buyers[k].name;
    // Only a document of 11 digits is punctuated, 11122233344 becoming 111.222.333-44. When a
    // company is drawn, its number stays as it is.
    if (sp == Special::PunctuatedBuyer && buyer.size() == 11)
      buyer = buyer.substr(0, 3) + "." + buyer.substr(3, 3) + "." + buyer.substr(6, 3) + "-" + buyer.substr(9);
  }
  // Affects only the state stored in the sale, not the items or their tax.
  if (sp == Special::CardChangeOtherState || (plain && g.chance(1)))
    state = "PR";  // a sale billed to the Paraná office

  // The restaurant side: table, account or delivery order.
  std::string rest, mesa, comanda, dscomanda, origin = "BAL_TVL", req;
  int opened = secs;
  if (kind == kTable || kind == kAccount || kind == kDelivery) {
    rest = nextRest();
    comanda = nextComanda();
    if (kind == kTable) {
      // The prefix follows the split of restaurant(), with RES up to table 24 and PKR above it:
      // table 27 gives PKR027.
      const int t = static_cast<int>(g.range(1, 30));
      mesa = std::to_string(t);
      dscomanda = (t <= 24 ? "RES" : "PKR") + pad(t, 3);
      origin = "MES_TVL";
      opened = secs - static_cast<int>(g.range(30, 100)) * 60;
    } else if (kind == kAccount) {
      // Accounts of the bar sit at its own places 31 to 40, the others at any table.
      mesa = std::to_string(r.caixa == "003" ? g.range(31, 40) : g.range(1, 30));
      dscomanda = "CONTA " + pad(g.range(1, 999), 4);
      origin = "CMD_TVL";
      opened = secs - static_cast<int>(g.range(15, 150)) * 60;
    } else {
      mesa = "999";
      // Drops the two leading zeros of the order slip: 00880001 gives DLV_880001.
      dscomanda = "DLV_" + comanda.substr(2);
      origin = "DLV_TVL";
      opened = secs - static_cast<int>(g.range(25, 50)) * 60;
      // Only deliveries of an NFC-e register carry this number. The sequence goes on in
      // openOrders(), so no two orders share one.
      if (r.nfce && (sp == Special::Requisition || g.chance(75))) req = std::to_string(++requisition_ + 730000000);
    }
    // No order opens before 10:45. A sale at 11:05 with 60 minutes drawn would open at 10:05 and
    // is moved to 10:45.
    opened = std::max(opened, 10 * 3600 + 45 * 60);
    if (opened >= secs) opened = secs - 120;
  }

  // Documents of the fiscal printer before the coupon: the table's bill.
  if (!r.nfce && kind == kTable && !manual) doc(r, day, secs - 60, "RG", rest, nullptr);

  const std::string seq = pad(++saleSeq_[r.caixa], 8);
  Printer* pr = r.nfce ? nullptr : &printers_[r.serial];
  std::string coo, ccf, nfNumber, key, cancelKey;
  int& clock = clock_[r.caixa];
  // The bill printed just above has already moved the clock, so the coupon is stamped after it
  // even when earlier papers ran late.
  clock = std::max(clock + 1, secs);
  // A copy is needed, because the card vouchers below advance the clock while the sale's rows must
  // keep this instant.
  const int at = clock;
  // Manual sales take neither number, which leaves the printer's sequences without gaps.
  if (pr && !manual) {
    coo = pad(++pr->coo, 6);
    ccf = pad(++pr->ccf, 6);
  }
  if (r.nfce) {
    // The first number issued is 4501. The counter belongs to the generator and not to the
    // register, since all registers use the same series.
    if (nfceNumber_ == 0) nfceNumber_ = 4500;
    nfNumber = pad(++nfceNumber_, 9);
    // Contingency shows only in the emission digit of the key, 9 instead of 1.
    const bool contingency = sp == Special::Contingency || sp == Special::ContingencyBuyer || g.chance(2);
    char aamm[8];
    std::snprintf(aamm, sizeof aamm, "%02d%02d", day.y % 100, day.m);
    key = "42" + std::string(aamm) + f.cnpj + "65" + f.nfceSeries + nfNumber + (contingency ? "9" : "1") +
          pad(g.range(10000000, 99999999), 8);
    // Check digit by modulo 11: the digits are weighted 2 to 9 from the right, starting again at
    // 2. A remainder of 4 gives 11 - 4 = 7, and remainders 0 and 1 give 0.
    int sum = 0, w = 2;
    for (auto it = key.rbegin(); it != key.rend(); ++it) {
      sum += (*it - '0') * w;
      w = w == 9 ? 2 : w + 1;
    }
    const int dv = sum % 11 < 2 ? 0 : 11 - sum % 11;
    key += static_cast<char>('0' + dv);
    // Only a cancelled NFC-e has this number, 4 fixed digits and 11 drawn ones.
    if (cancelled) cancelKey = "1422" + pad(g.range(10000000000LL, 99999999999LL), 11);
  }

  // Which columns are filled tells how the sale was issued: serial and coupon numbers for the
  // printer, series D1 with an order number for a manual sale, key and note number for the NFC-e.
  // Values that do not apply are left empty and not stored as blank text.
  db_.insert("VENDA", {{"CDFILIAL", f.filial},
                       {"CDCAIXA", r.caixa},
                       {"NRSEQVENDA", seq},
                       {"DTABERTUR", turn},
                       {"DTVENDA", stamp(day, at)},
                       {"DTENTRVENDA", dayStamp(day)},
                       {"IDSITUVENDA", cancelled ? "C" : "O"},
                       {"IDORIGEMVENDA", origin},
                       {"NRSERIEIMPVND", pr && !manual ? Value(r.serial) : Value()},
                       {"NRCUPOMFIS", coo.empty() ? Value() : Value(coo)},
                       {"NRCONTCUPOMFISC", ccf.empty() ? Value() : Value(ccf)},
                       {"NRSERIEVND", manual ? Value("D1") : Value()},
                       {"NRORDEMVND", manual ? Value(pad(++manualOrder_, 6)) : Value()},
                       {"NRINSCRCONS", buyer.empty() ? Value() : Value(buyer)},
                       {"NMCONSVEND", buyerName.empty() ? Value() : Value(buyerName)},
                       {"SGESTADO", state},
                       {"CDCLIENTE", client},
                       {"CDOPERADOR", f.operators[g.range(0, static_cast<std::int64_t>(f.operators.size()) - 1)]},
                       {"VRTOTVENDA", Cents(total)},
                       {"IDTPEMISVEND", r.nfce ? "N" : "E"},
                       {"NRACESSONFCE", key.empty() ? Value() : Value(key)},
                       {"NRACESSOCANC", cancelKey.empty() ? Value() : Value(cancelKey)},
                       {"NRNOTAFISCALCE", nfNumber.empty() ? Value() : Value(nfNumber)},
                       {"DTEMISSAONFCE", r.nfce ? Value(stamp(day, at)) : Value()},
                       {"NRVENDAREST", rest.empty() ? Value() : Value(rest)},
                       {"NRMESA", mesa.empty() ? Value() : Value(mesa)},
                       {"NRCOMANDAVND", comanda.empty() ? Value() : Value(comanda)},
                       {"DSCOMANDAVND", dscomanda.empty() ? Value() : Value(dscomanda)},
                       {"NRREQEXTVND", req.empty() ? Value() : Value(req)},
                       {"DTABERVENDA", rest.empty() ? Value() : Value(stamp(day, opened))}});

  ZDay& z = zday_[r.caixa];
  // Only coupons of the printer enter the day's totals; a manual sale on the same register does
  // not.
  const bool inZ = pr && !manual;
  int order = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    // Counts cancelled lines too, and is the same in both item tables. A line cancelled in a valid
    // sale therefore leaves a gap in ITEMVENDA.
    const std::string nr = pad(static_cast<std::int64_t>(i) + 1, 3);
    // Asked for every line, also on NFC-e and manual sales, so a rate the printer does not know
    // stops the run wherever it is sold.
    const std::string tot = printerTotalizer(it.p->tax, it.p->rate);
    const double rate = it.p->tax == 'T' ? it.p->rate / 100.0 : 0.0;
    const std::string ord = pr && !manual ? pad(++order, 5) : std::string();
    // Keeps an unset amount apart from a zero, which is how the zeros of the bar's terminal reach
    // the store.
    auto money = [](const std::optional<std::int64_t>& v) { return v ? Cents(*v) : Value(); };
    if (!it.cancelled) {
      // clang-format off
      db_.insert("ITEMVENDA", {{"CDFILIAL", f.filial}, {"CDCAIXA", r.caixa}, {"NRSEQVENDA", seq},
                               {"NRSEQUITVEND", nr}, {"CDPRODUTO", it.p->code}, {"QTPRODVEND", Milli(it.milli)},
                               {"VRUNITVEND", Cents(it.price)}, {"VRUNITVENDCL", r.caixa == "003" ? Cents(0) : Value()},
                               {"VRDESITVEND", money(it.disc)}, {"VRACRITVEND", money(it.acr)},
                               {"NRORDITCUPFIS", ord.empty() ? Value() : Value(ord)},
                               {"CDORDALIQIMPR", pr ? Value(tot) : Value()}, {"VRALIQIMPR", pr ? Value(rate) : Value()},
                               {"CDFILIALEST", lastDay ? Value() : Value(f.filial)}});
      // clang-format on
      if (r.nfce)
        db_.insert("ITVENDAIMPOS", {{"CDFILIAL", f.filial},
                                    {"CDCAIXA", r.caixa},
                                    {"NRSEQVENDA", seq},
                                    {"NRSEQUITVEND", nr},
                                    {"CDIMPOSTO", "01"},
                                    {"IDTPIMPOSFIS", std::string(1, it.p->tax ? it.p->tax : 'N')},
                                    {"VRPEALPRODIT", rate},
                                    {"VRBASEPRODIT", Cents(it.p->tax == 'T' ? it.net() : 0)},
                                    {"VRIMPOSPRODIT", Cents(it.p->tax == 'T' ? it.net() * it.p->rate / 10000 : 0)}});
    }
    // clang-format off
    if (it.cancelled || cancelled)
      db_.insert("ITVENDACAN", {{"CDFILIAL", f.filial}, {"CDCAIXA", r.caixa}, {"NRSEQVENDA", seq},
                                {"NRSEQITVENDC", nr}, {"CDPRODUTO", it.p->code}, {"QTPRODVENDC", Milli(it.milli)},
                                {"VRUNITVENDC", Cents(it.price)}, {"VRDESITVENDC", money(it.disc)},
                                {"VRACRITVENDC", money(it.acr)},
                                {"NRORDITCUPFISCA", ord.empty() ? Value() : Value(ord)},
                                {"CDORDALIQIMPRIC", pr ? Value(tot) : Value()},
                                {"VRALIQIMPRIC", pr ? Value(rate) : Value()}});
    // clang-format on
    if (!inZ) continue;
    const std::int64_t v = it.value();
    // Full value, cancelled lines included. What is taken off or added goes to the totals below,
    // so that the equation of the reduction holds.
    z.gross += v;
    if (it.cancelled || cancelled) {
      z.cancelled += v;
    } else {
      z.disc += it.disc.value_or(0);
      z.acr += it.acr.value_or(0);
      const std::int64_t net = it.net();
      // Letters choose their own total, and a number becomes an index: "03" adds to base[2], the
      // 25% rate.
      if (tot == "FF") z.f += net;
      else if (tot == "II") z.i += net;
      else if (tot == "NN") z.n += net;
      else z.base[std::stoi(tot) - 1] += net;
    }
  }

  // The order behind a restaurant sale stays, paid (or cancelled), with its items.
  if (!rest.empty()) {
    db_.insert("VENDAREST", {{"CDFILIAL", f.filial},
                             {"NRVENDAREST", rest},
                             {"NRMESA", mesa},
                             {"DTHRABERMESA", stamp(day, opened)},
                             {"IDSTMESAAUX", "F"},
                             {"QTPESMESA", kind == kTable ? static_cast<int>(g.range(1, 6)) : 1}});
    // The order slip repeats the numbers written in the sale row, so the two can be joined by
    // order, slip or requisition.
    db_.insert("COMANDAVEN", {{"CDFILIAL", f.filial},
                              {"NRVENDAREST", rest},
                              {"NRCOMANDA", comanda},
                              {"DSCOMANDA", dscomanda},
                              {"IDORGCMDVENDA", origin},
                              {"IDSTCOMANDA", cancelled ? "5" : "P"},
                              {"NRREQEXTCMD", req.empty() ? Value() : Value(req)},
                              {"DTHRABERCMD", stamp(day, opened)}});
    // Counts only the lines stored here, so after a cancelled item this number differs from the
    // one in ITEMVENDA.
    int nr = 0;
    const bool transfer = kind == kTable && g.chance(3);
    for (const Item& it : items) {
      if (it.cancelled) continue;
      // In a transfer only the first line is marked as coming from another table.
      const bool moved = transfer && nr == 0;
      // clang-format off
      db_.insert("ITCOMANDAVEN", {{"CDFILIAL", f.filial}, {"NRVENDAREST", rest}, {"NRCOMANDA", comanda},
                                  {"NRPRODCOMVEN", pad(++nr, 3)}, {"CDPRODUTO", it.p->code},
                                  {"QTPRODCOMVEN", Milli(it.milli)}, {"VRPRECCOMVEN", Cents(it.price)},
                                  {"VRDESCCOMVEN", it.disc ? Cents(*it.disc) : Value()},
                                  {"VRACRCOMVEN", it.acr ? Cents(*it.acr) : Value()}, {"IDSTPRCOMVEN", "2"},
                                  {"NRMESADSCOMORIT", moved ? Value(std::to_string(g.range(1, 24))) : Value()},
                                  {"DTHRINCCOMVEN", stamp(day, opened + 60 * nr)}});
      // clang-format on
    }
    // clang-format off
    if (g.chance(5))  // an item cancelled in the kitchen before the bill
      db_.insert("ITCOMANDAVEN", {{"CDFILIAL", f.filial}, {"NRVENDAREST", rest}, {"NRCOMANDA", comanda},
                                  {"NRPRODCOMVEN", pad(++nr, 3)}, {"CDPRODUTO", items.front().p->code},
                                  {"QTPRODCOMVEN", Milli(1000)}, {"VRPRECCOMVEN", Cents(items.front().price)},
                                  {"IDSTPRCOMVEN", "6"}, {"DTHRINCCOMVEN", stamp(day, opened + 30)}});
    // Deliveries have no table to open and close, so they get no row here.
    if (kind != kDelivery)
      db_.insert("REGISTROMESA", {{"CDFILIAL", f.filial}, {"NRVENDAREST", rest}, {"NRMESA", mesa},
                                  {"IDSITUACAO", cancelled ? "C" : "F"}, {"DTHRABERTURA", stamp(day, opened)},
                                  {"DTHRFECHAMENTO", stamp(day, at)}, {"VRTOTAL", Cents(total)}});
    // clang-format on
  }

  // Payments.
  if (noCash) return;
  struct Pay {
    std::string tipo;
    std::int64_t v;
  };
  std::vector<Pay> pays;
  std::int64_t change = 0;
  std::string changeTipo = "001";
  // A punctuated buyer also gets change on a card, so that document is found among the sales with
  // such change.
  const bool cardChange = sp == Special::CardChange || sp == Special::CardChangeNoBuyer ||
                          sp == Special::CardChangeOtherState || sp == Special::PunctuatedBuyer ||
                          (plain && !cancelled && g.chance(1));
  // A cancelled sale falls to the ordinary payments, as it gives no change.
  if (cardChange && !cancelled) {
    changeTipo = g.chance(60) ? "002" : "003";
    change = g.range(1, 5) * 1000;
    // The card is charged more than the sale and the difference goes out again as the same payment
    // type: with a total of 4570 and change of 2000, 6570 comes in and 2000 goes out.
    pays.push_back({changeTipo, total + change});
  } else {
    // Results 0 to 5 are positions in the list below; 6 stands for a split payment and has no
    // entry there.
    const std::size_t m = g.weighted({28, 25, 20, 5, 8, 12, 6});
    const char* tipos[] = {"001", "002", "003", "004", "005", "006"};
    if (m == 6 && total >= 200) {  // part in cash, the rest on a card
      // Half the total cut to a whole unit of money: 4570 gives 2200 in cash and 2370 on the card.
      // The minimum of 200 cents above keeps the cash part from becoming zero.
      const std::int64_t cash = total / 2 / 100 * 100;
      pays.push_back({"001", cash});
      pays.push_back({"002", total - cash});
    } else if (m == 0 || m == 6) {
      // Takes in the split of a total that is too small, which must not reach the list with index
      // 6. The customer hands over the next multiple of the step: 4570 with a step of 1000 is paid
      // with 5000 and has 430 in change.
      const std::int64_t step = total < 2000 ? 500 : total < 10000 ? 1000 : 5000;
      const std::int64_t paid = g.chance(40) ? total : (total + step - 1) / step * step;
      pays.push_back({"001", paid});
      change = paid - total;
    } else {
      pays.push_back({tipos[m], total});
    }
  }
  // Each payment is stored as received; less the change below, the sum is the total of the sale.
  for (const Pay& p : pays) {
    move(r, day, turn, "E", p.tipo, p.v, seq, "");
    if (pr && !manual && (p.tipo == "002" || p.tipo == "003" || p.tipo == "004"))
      doc(r, day, at + 20, "CC", "", nullptr);  // the card voucher
  }
  // Change leaves the register under the payment type it was given in, cash unless the card case
  // chose another.
  if (change > 0 && !cancelled) move(r, day, turn, "S", changeTipo, change, seq, "");
  // Reverses each payment in full. No change was recorded for a cancelled sale, so its movements
  // add up to zero.
  if (cancelled)
    for (const Pay& p : pays) move(r, day, turn, "C", p.tipo, p.v, seq, "");
}

// Closes the printer's day: it must run after the day's last sale and before the printer starts
// the next one, because it reads the day totals and advances the shared counters.
void Generator::reduction(const Register& r, const Day& day, int secs) {
  Printer& p = printers_[r.serial];
  ZDay& z = zday_[r.caixa];
  int& clock = clock_[r.caixa];
  clock = std::max(clock + 1, secs);
  // The reduction takes a receipt number itself, and that number is the last one of its day.
  ++p.coo;
  ++p.crz;
  // The grand total grows by the gross value, cancelled sales included, and is never reduced.
  p.gt += z.gross;
  const std::string dt = dayStamp(day);
  // True for the last three calendar days of the period: with the 30th as the last day, for the
  // 28th, 29th and 30th.
  const bool lastDays = day.date.value > lastDay_.date.value - 3;
  // The day of the late reduction is tested first, so its flag stays empty on every printer, even
  // when it is also among the last days.
  const Value sent = lateZDay_ && lateZDay_->date == day.date ? Value() : lastDays ? Value("N") : Value("S");
  // clang-format off
  db_.insert("REDUCAOZ", {{"CDFILIAL", f_.filial}, {"CDCAIXA", r.caixa}, {"NRECFREDZ", r.ecfNumber},
                          {"DTREDUCAOZ", dt}, {"NRSERIEREDZ", r.serial}, {"DSMODMARCAECF", r.model},
                          {"NRUSUARIOMFD", "0001"}, {"NRREDREDZ", pad(p.crz, 4)}, {"NRULTCFREDZ", pad(p.coo, 6)},
                          {"NRREINIREDZ", pad(p.cro, 3)}, {"DTEMISREDZ", stamp(day, clock)},
                          {"VRVENBRUREDZ", Cents(z.gross)}, {"VRGRANTOTREDZ", Cents(p.gt)},
                          {"VRSTRIBREDZ", Cents(z.f)}, {"VRISENCREDZ", Cents(z.i)}, {"VRNINCIDREDZ", Cents(z.n)},
                          {"VRTOTCANREDZ", Cents(z.cancelled)}, {"VRTOTDESREDZ", Cents(z.disc)},
                          {"VRTOTACRREDZ", Cents(z.acr)}, {"IDENVIOXMLREDZ", sent}});
  // All four rates get a row each day, with zeros where nothing was sold. The tax is cut to the
  // cent: a base of 12345 at 1700 gives 2098.
  for (std::size_t k = 0; k < kPrinterRates.size(); ++k)
    db_.insert("IMPOSTOREDZ", {{"CDFILIAL", f_.filial}, {"CDCAIXA", r.caixa}, {"NRECFREDZ", r.ecfNumber},
                               {"DTREDUCAOZ", dt}, {"CDIMPOSTO", "01"}, {"NRSEQALIQIMPRZ", pad(static_cast<std::int64_t>(k) + 1, 2)},
                               {"VRALIQIMPRZ", kPrinterRates[k] / 100.0}, {"VRBCALCIMPRZ", Cents(z.base[k])},
                               {"VRIMPOSTORZ", Cents(z.base[k] * kPrinterRates[k] / 10000)}});
  // clang-format on
  if (z.anyNonFiscal) {
    // The position in this list is the number of the totalizer, so the order must stay the same
    // from day to day; totals of zero are written as well.
    const std::pair<const char*, std::int64_t> tots[] = {
        {"SUPRIMENTO", z.supply}, {"SANGRIA", z.withdraw}, {"RECEBIMENTO", z.receipt}, {"GORJETA", z.tips}};
    int n = 0;
    for (const auto& [name, v] : tots) {
      ++n;
      // clang-format off
      db_.insert("TOTNFISCREDZ", {{"CDFILIAL", f_.filial}, {"CDCAIXA", r.caixa}, {"NRECFREDZ", r.ecfNumber},
                                  {"DTREDUCAOZ", dt}, {"NRTOTNFISCRZ", pad(n, 2)}, {"NRSERIEREDZ", r.serial},
                                  {"DSTOTNFISCRZ", name}, {"VRACUTOTNFIS", Cents(v)}});
      // clang-format on
    }
  }
  // Only the hall's printer is wanted by sintegra(). The totals are copied, since the next day
  // replaces them.
  if (r.caixa == "001") zinfo001_.push_back({day, z.firstCoo, p.coo, p.crz, z.gross, p.gt, z});
}

// The hall's previous printer, replaced before the month: the store knows
// it only by the last documents it printed (no registration, no sale).
void Generator::retiredPrinter() {
  // The day before the period, so these papers lie outside the month's movement.
  const Day d = prevDay(firstDay_);
  const std::pair<const char*, int> docs[] = {{"RG", 10 * 3600}, {"CN", 10 * 3600 + 300}};
  int n = 0;
  for (const auto& [kind, secs] : docs) {
    ++n;
    // The numbers are fixed and drawn from nothing, so the rows are alike for every seed; a bill
    // number is stored for the RG document only.
    db_.insert("DOCNFISCECF", {{"NRSERIEEFCDOCNF", f_.oldSerial},
                               {"NRSEQECFDOCNF", pad(98000 + n, 8)},
                               {"CDFILIAL", f_.filial},
                               {"CDCAIXA", "001"},
                               {"NRCOODOCNFIS", pad(771200 + n, 6)},
                               {"NRGNFDOCNFIS", pad(40100 + n, 6)},
                               {"NRGRGDOCNFIS", std::string(kind) == "RG" ? Value(pad(5100, 6)) : Value()},
                               {"IDTPDENOMDOCNF", kind},
                               {"DTHRFINEMISEFC", stamp(d, secs)},
                               {"DTMOVIDOCNFIS", dayStamp(d)}});
  }
}

void Generator::openOrders(const Day& last) {
  const Facts& f = f_;
  // The hall at the month's end.
  struct Open {
    // In req any text that is not empty asks for a requisition number; the text itself is not
    // stored. The state goes to both the order and its slips.
    std::string fil, mesa, ds, origin, state, req;
    int daysBefore, secs, orders;
  };
  // The position in this list gives the order number, so new entries belong at the end. The second
  // one must stay table 12, whose bill registerDay() prints on the last day.
  const std::vector<Open> open = {
      {f.filial, "5", "RES005", "MES_TVL", "A", "", 0, 20 * 3600 + 10 * 60, 2},
      {f.filial, "12", "RES012", "MES_TVL", "C", "", 0, 21 * 3600, 1},
      {f.filial, "27", "PKR027", "MES_TVL", "A", "", 0, 21 * 3600 + 35 * 60, 1},
      {f.filial, "33", "CONTA 0457", "CMD_TVL", "A", "", 3, 19 * 3600, 1},
      {f.filial, "14", "CONTA 0612", "CMD_TVL", "A", "", 0, 22 * 3600 + 5 * 60, 1},
      {f.filial, "999", "DLV_", "DLV_TVL", "A", "REQ", 0, 22 * 3600 + 50 * 60, 1},
      {f.filial, "999", "DLV_", "DLV_TVL", "A", "REQ", 1, 23 * 3600, 1},
      {f.filial, "999", "DLV_", "DLV_TVL", "A", "", 0, 22 * 3600 + 55 * 60, 1},
      {f.filial2, "3", "RES003", "MES_TVL", "A", "", 0, 20 * 3600 + 45 * 60, 1},
  };
  // A fork of its own keeps these draws apart from the ones of the sales.
  Rng g = rng_.fork(97);
  for (const Open& o : open) {
    Day day = last;
    // Stops at the first day of the period, so in a short period an order meant to be three days
    // old is opened on that first day.
    for (int i = 0; i < o.daysBefore && day.date.value > firstDay_.date.value; ++i) day = prevDay(day);
    // The index comes from the element's address, which works only while the loop takes the
    // entries by reference.
    const std::string rest = openRest(static_cast<int>(&o - open.data()));
    // clang-format off
    db_.insert("VENDAREST", {{"CDFILIAL", o.fil}, {"NRVENDAREST", rest}, {"NRMESA", o.mesa},
                             {"DTHRABERMESA", stamp(day, o.secs)}, {"IDSTMESAAUX", o.state}, {"QTPESMESA", 3}});
    // clang-format on
    for (int k = 0; k < o.orders; ++k) {
      const std::string comanda = nextComanda();
      // Deliveries are named after their slip, and a second slip of a table gets a suffix: RES005
      // and RES005/2.
      const std::string ds = o.ds == "DLV_" ? "DLV_" + comanda.substr(2) : k ? o.ds + "/2" : o.ds;
      const std::string req = o.req.empty() ? "" : std::to_string(++requisition_ + 730000000);
      // clang-format off
      db_.insert("COMANDAVEN", {{"CDFILIAL", o.fil}, {"NRVENDAREST", rest}, {"NRCOMANDA", comanda},
                                {"DSCOMANDA", ds}, {"IDORGCMDVENDA", o.origin}, {"IDSTCOMANDA", o.state},
                                {"NRREQEXTCMD", req.empty() ? Value() : Value(req)},
                                {"DTHRABERCMD", stamp(day, o.secs + 60 * k)}});
      // clang-format on
      const unsigned kind = o.origin == "MES_TVL" ? kTable : o.origin == "CMD_TVL" ? kAccount : kDelivery;
      // The same choice of products as in drawItems(), but without the price rules and without the
      // delivery fee.
      std::vector<const Product*> pool;
      std::vector<int> weights;
      for (const Product& p : f.products)
        if (p.level == 3 && (p.kinds & kind) && p.price > 0) {
          pool.push_back(&p);
          weights.push_back(p.weight);
        }
      const int n = static_cast<int>(g.range(2, 5));
      for (int i = 0; i < n; ++i) {
        const Product* p = pool[g.weighted(weights)];
        // On the first table: an item moved from table 9 and one cancelled.
        const bool moved = o.ds == "RES005" && k == 0 && i == 0;
        // Slip 1 is the second one, so the moved and the cancelled item stand on different slips
        // of the same table.
        const bool dropped = o.ds == "RES005" && k == 1 && i == 0;
        // Items are stored at list price and two minutes apart, the first one two minutes after
        // the opening.
        db_.insert("ITCOMANDAVEN", {{"CDFILIAL", o.fil},
                                    {"NRVENDAREST", rest},
                                    {"NRCOMANDA", comanda},
                                    {"NRPRODCOMVEN", pad(i + 1, 3)},
                                    {"CDPRODUTO", p->code},
                                    {"QTPRODCOMVEN", Milli(p->weighed ? 500 : 1000 * g.range(1, 2))},
                                    {"VRPRECCOMVEN", Cents(p->price)},
                                    {"IDSTPRCOMVEN", dropped ? "6" : "1"},
                                    {"NRMESADSCOMORIT", moved ? Value("9") : Value()},
                                    {"DTHRINCCOMVEN", stamp(day, o.secs + 120 * (i + 1))}});
      }
    }
  }
}

// ---------------------------------------------------------------- month end

void Generator::sintegra() {
  // The lines the Sintegra generator left for the hall's printer: header,
  // address, one 60M per reduction with its 60A totals, and the trailer.
  const Facts& f = f_;
  std::vector<std::string> lines;
  const std::string ini = kal::FormatDateTime("yyyymmdd", firstDay_.date);
  const std::string fin = kal::FormatDateTime("yyyymmdd", lastDay_.date);
  // L brings text and N a number to a fixed width. The fields are found by position, so a wrong
  // width shifts all that follows in the line.
  auto L = [](const std::string& s, int n) { return kal::TamFixo(s, n); };
  auto N = [](std::int64_t v, int n) { return kal::Ajusta(std::to_string(v), n); };
  lines.push_back("10" + f.cnpj + L(f.ie, 14) + L("CANTINA BELA VISTA COM DE ALIMENTOS", 35) + L("FLORIANOPOLIS", 30) +
                  "SC" + N(0, 10) + ini + fin + "331");
  lines.push_back("11" + L("RUA DAS PALMEIRAS", 34) + N(120, 5) + L("LOJA 2", 22) + L("CENTRO", 15) + "88010000" +
                  L("ROBERTA VIEIRA", 28) + N(4833224455LL, 12));
  // Counts the 60M and 60A lines together, since the trailer gives one total for type 60.
  int n60 = 0;
  for (const ZInfo& z : zinfo001_) {
    const std::string d = kal::FormatDateTime("yyyymmdd", z.day.date);
    const Register& r = *f.reg("001");
    // The widths add up to 126 characters, blanks at the end included: 3 + 8 + 20 + 3 + 2 + 6 + 6
    // + 6 + 3 + 16 + 16 + 37.
    lines.push_back("60M" + d + L(r.serial, 20) + N(1, 3) + "2D" + N(z.cooIni, 6) + N(z.cooFin, 6) + N(z.crz, 6) +
                    N(1, 3) + N(z.gross, 16) + N(z.gt, 16) + std::string(37, ' '));
    ++n60;
    // One line per rate, also when its base is zero. With the five totals after them, each
    // reduction gives 1 + 4 + 5 = 10 lines.
    for (std::size_t k = 0; k < kPrinterRates.size(); ++k) {
      lines.push_back("60A" + d + L(r.serial, 20) + N(kPrinterRates[k], 4) + N(z.z.base[k], 12) + std::string(79, ' '));
      ++n60;
    }
    // The codes are filled with blanks to four characters, because they stand where the lines
    // above have the four digits of the rate.
    for (const auto& [code, v] : {std::pair<const char*, std::int64_t>{"F   ", z.z.f},
                                  {"I   ", z.z.i},
                                  {"N   ", z.z.n},
                                  {"CANC", z.z.cancelled},
                                  {"DESC", z.z.disc}}) {
      lines.push_back("60A" + d + L(r.serial, 20) + code + N(v, 12) + std::string(79, ' '));
      ++n60;
    }
  }
  // The grand total adds the header, the address and the trailer itself: 26 reductions give 260
  // lines of type 60 and 263 in all.
  std::string trailer = "90" + f.cnpj + L(f.ie, 14) + "60" + N(n60, 8) + "99" + N(n60 + 3, 8);
  // The last character is the number of trailer lines and must stand in column 126, hence the
  // filling to 125.
  trailer = kal::TamFixo(trailer, 125) + "1";
  lines.push_back(trailer);
  // The generator wrote the trailer first and the header last, so the rows
  // are not in their sequence order on disk.
  std::vector<int> order;
  for (std::size_t i = 0; i < lines.size(); ++i) order.push_back(static_cast<int>(i));
  std::reverse(order.begin(), order.end());
  // The stored sequence number is the line's place in the file, so a reader has to sort by it and
  // not trust the order of the rows.
  for (int i : order)
    db_.insert("ARQSSINTEGRA", {{"CDFILIAL", f.filial},
                                {"CDLOJA", f.reg("001")->loja},
                                {"CDCAIXA", "001"},
                                {"NRSEQSINTEGRA", i + 1},
                                {"DSARQSINTEGRA", lines[i]}});
}

void Generator::xmlFlags() {
  // Stock documents of the last months: sent, sent, never marked, not sent.
  const char* flags[] = {"S", "S", nullptr, "N"};
  for (int i = 0; i < 4; ++i) {
    // Runs from three months back up to the month itself. For February the first value is -1,
    // which the loop below turns into November of the year before.
    int y = o_.year, m = o_.month - 3 + i;
    while (m < 1) {
      m += 12;
      --y;
    }
    // The last day differs from month to month, so it is asked for after the year has been
    // settled.
    const Day d = makeDay(y, m, kal::DaysInMonth(y, m));
    db_.insert("XMLESTOQUE", {{"CDFILIAL", f_.filial},
                              {"NRSEQXMLESTQ", pad(i + 1, 6)},
                              {"DTGERXMLESTQ", stamp(d, 23 * 3600 + 58 * 60)},
                              {"IDENVIOXMLESTQ", flags[i] ? Value(flags[i]) : Value()}});
  }
}

void Generator::notes() {
  // A few NF-e notes of the month: two sales to companies (one cancelled),
  // one purchase, and one imported note whose items live in the AUX tables.
  const Facts& f = f_;
  // clang-format off
  struct Note { const char* number; const char* inout; const char* status; const char* client; bool aux; int day; };
  // clang-format on
  const Note list[] = {{"000000101", "S", "A", "000123", false, 3},
                       {"000000102", "S", "C", "000124", false, 9},
                       {"000000103", "E", "A", "000124", false, 15},
                       {"000000104", "S", "A", "000123", true, 22}};
  // The quantities and key digits of the notes come from their own fork and leave the sales as
  // they are.
  Rng g = rng_.fork(55);
  for (const Note& n : list) {
    // Keeps every note inside a shortened period: with 5 days the notes fall on days 3, 5, 5 and
    // 5.
    const int dd = std::min(n.day, lastDay_.d);
    const Day day = makeDay(o_.year, o_.month, dd);
    // Must be the same document that company() stored for the client, or note and client would
    // disagree.
    const std::string clientDoc = std::string(n.client) == "000123" ? f.buyers[f.buyers.size() - 6].document
                                                                    : f.buyers[f.buyers.size() - 5].document;
    std::int64_t total = 0;
    const int items = 3;
    // The lines are drawn before anything is written, because the header row comes first and
    // already needs their total.
    std::vector<std::pair<const Product*, std::int64_t>> its;
    for (int i = 0; i < items; ++i) {
      const Product* p = f.product(i == 0 ? "1001" : i == 1 ? "2001" : "1201");
      const std::int64_t q = g.range(10, 60) * 1000;
      its.push_back({p, q});
      total += itemValue(q, p->price);
    }
    char aamm[8];
    std::snprintf(aamm, sizeof aamm, "%02d%02d", day.y % 100, day.m);
    // clang-format off
    db_.insert("NOTAFISCAL", {{"CDEMPRESA", f.empresa}, {"CDSERIE", "1"}, {"NRNOTAFISC", n.number},
                              {"CDFILIAL", f.filial}, {"DTEMISSAO", stamp(day, 14 * 3600)},
                              {"IDENTRSAIDOP", n.inout}, {"IDSTATUS", n.status}, {"IDSTATUSNFE", n.status},
                              {"CDCLIENTE", n.client}, {"NRINSJURNF", clientDoc},
                              {"NRACESSONFE", "42" + std::string(aamm) + f.cnpj + "55001" + n.number + "1" +
                                                  pad(g.range(10000000, 99999999), 8) + "0"},
                              {"VRPRODUTOS", Cents(total)}, {"VRNOTAFISC", Cents(total)}});
    // clang-format on
    for (int i = 0; i < items; ++i) {
      // Reads the quantities kept above instead of drawing again, so the lines add up to the total
      // in the header.
      const auto& [p, q] = its[i];
      const std::string seq = pad(i + 1, 4);
      // clang-format off
      db_.insert(n.aux ? "ITEMPRODUTOAUX" : "ITEMPRODUTO",
                 {{"CDEMPRESA", f.empresa}, {"CDSERIE", "1"}, {"NRNOTAFISC", n.number}, {"NRSEQITPROD", seq},
                  {"CDPRODUTO", p->code}, {"QTITEMPROD", Milli(q)}, {"VRUNITITEM", Cents(p->price)},
                  {"VRDESCITEM", Cents(0)}, {"VRENCARGODESC", Cents(0)}, {"VRFRETEITEM", Cents(0)},
                  {"VRSEGURITEM", Cents(0)}, {"VROUTRASDESPITEM", Cents(0)},
                  {"CDFISOPENTF", std::string(n.inout) == "S" ? "5102" : "1102"}});
      // clang-format on
      const bool st = p->tax == 'F';
      // clang-format off
      db_.insert(n.aux ? "ITEMPROIMPOSAUX" : "ITEMPROIMPOS",
                 {{"CDEMPRESA", f.empresa}, {"CDSERIE", "1"}, {"NRNOTAFISC", n.number}, {"NRSEQITPROD", seq},
                  {"CDIMPOSTO", "01"}, {"CDSITUTRIBITNFE", st ? "060" : "000"}, {"VRALIQITEM", st ? 0.0 : 17.0},
                  {"VRBASEITEM", Cents(st ? 0 : itemValue(q, p->price))},
                  {"VRIMPOSITEM", Cents(st ? 0 : itemValue(q, p->price) * 17 / 100)}});
      // clang-format on
    }
  }
}

void Generator::counters() {
  // Takes the list in pairs, one row for each printer and trading day.
  for (std::size_t i = 0; i + 1 < cupomInicial_.size(); i += 2)
    db_.insert("NOVOCODIGO", {{"CDCONTADOR", cupomInicial_[i]}, {"NRSEQUENCIAL", cupomInicial_[i + 1]}});
  // Everything below is written only on request; without it the store shows no record as changed
  // outside the program.
  if (!o_.altered) return;
  // Records changed outside the program, as the store's triggers record them.
  const Facts& f = f_;
  // Each key joins table, column and the key of a record, and the value is the column's name. The
  // parts have to match rows written earlier: the third sale of register 001, for example, is
  // named with the same eight digits as in VENDA.
  const std::vector<std::pair<std::string, std::string>> altered = {
      {"HTVLPRODUTOCDPRODUTO**********", "CDPRODUTO"},
      {"HTVLPRODUTONMPRODUTO1003", "NMPRODUTO"},
      {"HTVLPOSESTATUQTTOTALESTOQ" + f.filial + "2102", "QTTOTALESTOQ"},
      {"HTVLALIQIMPFISVRPEALIMPFIS" + f.filial + "230301", "VRPEALIMPFIS"},
      {"HTVLITEMPRECOVRPRECITEM" + f.filial + "2401", "VRPRECITEM"},
      {"HTVLVENDANRCUPOMFIS" + f.filial + "001" + pad(3, 8), "NRCUPOMFIS"},
      {"HTVLREDUCAOZVRVENBRUREDZ" + f.filial + "001" + f.reg("001")->ecfNumber +
           kal::FormatDateTime("ddmmyyyy", tradingDays_.front().date),
       "VRVENBRUREDZ"},
  };
  for (const auto& [k, col] : altered) db_.insert("NOVOCODIGO", {{"CDCONTADOR", k}, {"NRSEQUENCIAL", col}});
}

}  // namespace

// Uses a new generator each time, so that every counter starts afresh and the same seed gives the
// same rows. The options must have been resolved before.
Summary GenerateMonth(StoreDb& db, const Options& resolved) {
  Generator g(db, resolved);
  return g.run();
}

}  // namespace demo
