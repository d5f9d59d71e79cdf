// menufiscal printer ...: the station's simulated fiscal printer, driven as
// the point of sale drives it (sales, reduction Z, Leitura X) and switched
// into the states a real printer gets into (paper jam, error), so that the
// Menu Fiscal can be tried and tested on a station without a printer.
#include <iostream>
#include <memory>
#include <optional>

#include "dataset/packet.h"
#include "dor00001/printer_types.h"
#include "dor00001/simulated_printer.h"
#include "dor00001/station_record.h"
#include "host/commands.h"
#include "kal/files.h"
#include "kal/rtl.h"
#include "kal/settings.h"
#include "kal/text.h"

namespace host {

namespace {

using dor00001::EstadoEcf;
using dor00001::SimulatedFiscalPrinter;

// What PARAMETROSTVL.CDS of the station says about its printer.
struct Parametros {
  // An empty string means the station does not give the value, whether the file, the record, the
  // field or its content is absent. cnpj holds digits only.
  std::string serie, razao, cnpj, ie, im, nrEcf, dsDirCad;
  int tipo = 0;
};

// Reads only the first record. With no file or no record it returns the defaults instead of
// failing, so callers decide whether a missing value matters.
Parametros leParametros() {
  Parametros p;
  auto file = kal::FindPathNoCase(kal::StationDir() / "PARAMETROSTVL.CDS");
  if (!file) return p;
  ds::Dataset d = ds::LoadPacketFile(*file);
  d.First();
  if (d.Eof()) return p;
  // A field absent from the packet reads as empty text, the same as a blank one, so callers need a
  // single test for both.
  auto txt = [&](const char* f) {
    const ds::Field* x = d.FindField(f);
    return x ? kal::Trim(x->AsString()) : std::string();
  };
  p.serie = txt("NRSERIEECF");
  p.razao = txt("NMRAZSOCEMPR");
  // Drops the punctuation: "12.345.678/0001-90" becomes "12345678000190".
  for (char c : txt("CDINSJUREMPR"))
    if (c >= '0' && c <= '9') p.cnpj += c;
  p.ie = txt("CDINSCESTAEMPR");
  p.im = txt("CDINSCMUNIEMPR");
  p.nrEcf = txt("NRECFCAIXA");
  p.dsDirCad = txt("DSDIRCAD");
  // A missing or null type leaves tipo at 0.
  if (const ds::Field* t = d.FindField("IDTIPOIMPFIS"); t && !t->IsNull()) p.tipo = t->AsInteger();
  return p;
}

// "1234,56", "1234.56" or "1234" reais as centavos.
std::int64_t centavos(const std::string& texto, const char* opcao) {
  // Works in integers so that no centavo is lost to rounding. casas is -1 until a separator is
  // seen, then counts the decimals read: "1234,56" gives inteiro 1234 and frac 56, hence 123456.
  const std::string t = kal::Trim(texto);
  std::int64_t inteiro = 0, frac = 0;
  int casas = -1;
  bool algum = false;
  for (char c : t) {
    // Only the first comma or point is a separator. A second one falls through to the refusal
    // below, and "1.234,56" is refused even earlier, at the 4, as a third decimal.
    if ((c == ',' || c == '.') && casas < 0) {
      casas = 0;
      continue;
    }
    // Also refuses signs and inner spaces. The limit is tested before a digit is added, so inteiro
    // can reach at most 90,000,000,000,009; times 100 that still fits 64 bits.
    if (c < '0' || c > '9' || casas >= 2 || inteiro > 9'000'000'000'000LL)
      throw std::runtime_error(std::string(opcao) + ": \"" + texto + "\" is not an amount in reais (1234,56)");
    algum = true;
    if (casas < 0) inteiro = inteiro * 10 + (c - '0');
    else frac = frac * 10 + (c - '0'), ++casas;
  }
  // Catches empty text and a lone separator, which pass the loop without a digit. ",50" is
  // accepted as 50 centavos and "12," as 1200.
  if (!algum) throw std::runtime_error(std::string(opcao) + ": \"" + texto + "\" is not an amount in reais (1234,56)");
  // A single decimal means tenths: "25,9" has frac 9, which becomes 90, giving 2590.
  if (casas == 1) frac *= 10;
  return inteiro * 100 + frac;
}

// For display only. Amounts stay integer centavos everywhere else, and the division by 100 happens
// just before formatting.
std::string reais(std::int64_t c) { return kal::FormatFloat("#,##0.00", static_cast<double>(c) / 100.0); }

// Entry point of the subcommands that work on an existing printer. It refuses a station with a
// driver configured before the simulated printer is opened; init makes its own test because it
// creates the printer.
SimulatedFiscalPrinter impressora() {
  const std::string driver = kal::Trim(kal::settings().value("ImpFiscalDriver"));
  if (!driver.empty())
    throw std::runtime_error("this station prints through the driver " + driver +
                             "; the printer commands drive the simulated printer only");
  return SimulatedFiscalPrinter(kal::StationDir());
}

// The option wins, and PARAMETROSTVL.CDS is read only without it. The result is empty when neither
// gives a directory.
std::string cadastro(const std::string& opcao) {
  if (!opcao.empty()) return opcao;
  return leParametros().dsDirCad;
}

// A refused command ends the process with the printer's reason.
void confere(bool ok, const SimulatedFiscalPrinter& p) {
  // The command has already run as the argument ok, so p must be the same object that ran it for
  // UltimoErro to give the matching reason.
  if (!ok) throw std::runtime_error("the fiscal printer refused: " + p.UltimoErro());
}

}  // namespace

// Only declares the subcommands. Their options are bound to objects held by shared_ptr and
// captured in the callbacks, since parsing fills them after this function returns. Each callback
// opens its own printer object when it runs.
void addPrinterCommands(CLI::App& app) {
  auto* printer = app.add_subcommand("printer", "The station's simulated fiscal printer (ECF)");
  printer->require_subcommand(1);

  struct Init {
    // Empty text means "not given" and lets the callback fall back to the station's value. total
    // stays text because centavos accepts a decimal comma.
    std::string serie, razao, cnpj, ie, im, nrEcf, total = "0", dsDirCad;
    // -1 stands for "not given", since 0 could be a typed value.
    int tipo = -1;
    std::string coo = "0", crz = "0";  // as the store keeps them, with leading zeros
    bool force = false;
  };
  auto init = std::make_shared<Init>();
  auto* i = printer->add_subcommand(
      "init",
      "Make the station's printer, taking serial, type and establishment from PARAMETROSTVL.CDS, "
      "and record its serial and grand total in the station");
  i->add_option("--serial", init->serie, "serial number (default: NRSERIEECF of the station)");
  i->add_option("--type", init->tipo, "printer type IDTIPOIMPFIS (default: the station's)");
  i->add_option("--grand-total", init->total, "grand total in reais, e.g. 15234,90 (default 0)");
  i->add_option("--coo", init->coo, "last COO already used");
  i->add_option("--crz", init->crz, "reductions Z already made");
  i->add_option("--company", init->razao, "company name in the header (default: NMRAZSOCEMPR)");
  i->add_option("--cnpj", init->cnpj, "CNPJ in the header (default: CDINSJUREMPR)");
  i->add_option("--ie", init->ie, "state registration (default: CDINSCESTAEMPR)");
  i->add_option("--ecf", init->nrEcf, "order number of the printer (default: NRECFCAIXA, else 001)");
  i->add_option("--dsdircad", init->dsDirCad, "registry directory of the station record (default: DSDIRCAD)");
  i->add_flag("--force", init->force, "replace an existing printer, erasing its memory");
  // Resolves and checks the options first and calls InstalaImpressoraSimulada last, so a refused
  // option leaves an existing printer as it was, even with --force.
  i->callback([init] {
    const Parametros par = leParametros();
    EstadoEcf e;
    e.nrSerie = init->serie.empty() ? par.serie : init->serie;
    if (e.nrSerie.empty())
      throw std::runtime_error("no serial number: give --serial or set NRSERIEECF in PARAMETROSTVL.CDS");
    if (init->tipo >= 0 && !dor00001::TipoImpressoraFiscal(init->tipo)) {
      std::string known;
      // Probes the codes 0 to 999 to list the accepted types in the message; a type numbered 1000
      // or more would be missing from that list.
      for (int t = 0; t < 1000; ++t)
        if (dor00001::TipoImpressoraFiscal(t)) known += (known.empty() ? "" : ", ") + std::to_string(t);
      throw std::runtime_error("--type " + std::to_string(init->tipo) +
                               " is not a printer type of the table (IDTIPOIMPFIS: " + known + ")");
    }
    e.idTipoImpFis = init->tipo >= 0 ? init->tipo : par.tipo;
    e.grandeTotal = centavos(init->total, "--grand-total");
    // Turns the text into a number, so "000123" counts as 123; negative values and text that is
    // not an integer are refused with the option's name.
    auto contador = [](const std::string& t, const char* opcao) {
      auto n = kal::TryStrToInt(kal::Trim(t));
      if (!n || *n < 0) throw std::runtime_error(std::string(opcao) + ": \"" + t + "\" is not a counter");
      return *n;
    };
    e.coo = contador(init->coo, "--coo");
    e.crz = contador(init->crz, "--crz");
    e.razaoSocial = init->razao.empty() ? par.razao : init->razao;
    e.cnpj = init->cnpj.empty() ? par.cnpj : init->cnpj;
    e.ie = init->ie.empty() ? par.ie : init->ie;
    e.im = par.im;
    // Three steps: --ecf, then NRECFCAIXA, then "001", so the order number is never empty.
    e.nrEcf = !init->nrEcf.empty() ? init->nrEcf : !par.nrEcf.empty() ? par.nrEcf : "001";
    if (!kal::settings().value("ImpFiscalDriver").empty())
      throw std::runtime_error("this station prints through a driver (ImpFiscalDriver); no simulated printer is made");
    const std::string cad = init->dsDirCad.empty() ? par.dsDirCad : init->dsDirCad;
    dor00001::InstalaImpressoraSimulada(kal::StationDir(), e, cad, init->force);
    // Without a registry directory the path shown is built on the station directory, with the
    // slash added because the value is passed as a directory prefix.
    std::cout << "fiscal printer " << e.nrSerie << " ready in "
              << SimulatedFiscalPrinter(kal::StationDir()).Diretorio().string() << "; station record "
              << dor00001::CaminhoRegistroEcf(cad.empty() ? kal::StationDir().string() + "/" : cad).string() << "\n";
  });

  auto statusDir = std::make_shared<std::string>();
  auto* st =
      printer->add_subcommand("status", "Show the printer's counters, state and whether the station record matches");
  st->add_option("--dsdircad", *statusDir, "registry directory of the station record (default: DSDIRCAD)");
  st->callback([statusDir] {
    SimulatedFiscalPrinter p = impressora();
    const EstadoEcf e = p.Estado();
    const auto t = dor00001::TipoImpressoraFiscal(e.idTipoImpFis);
    // A type not found in the table is shown by its number alone. An error text takes precedence
    // over a paper jam, so a printer with both shows only the error.
    std::cout << "printer:       " << p.Diretorio().string() << "\n"
              << "serial:        " << e.nrSerie << "\n"
              << "type:          " << e.idTipoImpFis << (t ? " (" + t->marca + " " + t->modelo + ")" : "") << "\n"
              << "COO " << kal::Ajusta(std::to_string(e.coo), 6) << "  GNF " << kal::Ajusta(std::to_string(e.gnf), 6)
              << "  CCF " << kal::Ajusta(std::to_string(e.ccf), 6) << "  CRZ " << kal::Ajusta(std::to_string(e.crz), 4)
              << "  CRO " << kal::Ajusta(std::to_string(e.cro), 4) << "\n"
              << "grand total:   " << reais(e.grandeTotal) << "\n"
              << "day's sales:   " << reais(e.vendaBrutaDia) << "\n"
              << "movement day:  "
              << (e.dataMovimento ? kal::FormatDateTime("dd/mm/yyyy", *e.dataMovimento) : std::string("none open"))
              << "\n"
              << "state:         "
              << (!e.erro.empty()  ? "error: " + e.erro
                  : e.papelAtolado ? std::string("paper jammed")
                                   : std::string("ready"))
              << "\n";
    const std::string cad = cadastro(*statusDir);
    // A mismatch is a finding here, not a failure: its reason is printed and the command ends
    // normally. This local bool hides the function confere inside the callback.
    const bool confere = p.VerificaSerialImp({true, cad, "", ""});
    std::cout << "station record: " << (confere ? std::string("matches") : p.UltimoErro()) << "\n";
  });

  struct Venda {
    std::string valor, descricao = "ITEM";
    bool behind = false;
    std::string dsDirCad;
  };
  auto venda = std::make_shared<Venda>();
  auto* s = printer->add_subcommand("sale", "Print a fiscal coupon of one item (the point of sale's sale)");
  s->add_option("VALUE", venda->valor, "amount in reais, e.g. 25,90")->required();
  s->add_option("--item", venda->descricao, "item description");
  s->add_flag("--behind", venda->behind, "do not update the station record, as a sale made behind the program's back");
  s->add_option("--dsdircad", venda->dsDirCad, "registry directory of the station record (default: DSDIRCAD)");
  s->callback([venda] {
    SimulatedFiscalPrinter p = impressora();
    // confere throws on a refusal, so the station record is updated only after a coupon was really
    // issued. Swapping the two steps would record the grand total from before the sale.
    confere(p.EmiteCupom(venda->descricao, centavos(venda->valor, "VALUE")), p);
    if (!venda->behind) dor00001::RegistraImpressoraNaEstacao(p, cadastro(venda->dsDirCad));
    std::cout << "coupon COO " << p.Nr_Cupom("", "") << "\n";
  });

  auto zDir = std::make_shared<std::string>();
  auto* z = printer->add_subcommand("reducaoz", "Close the movement day with a reduction Z");
  z->add_option("--dsdircad", *zDir, "registry directory of the station record (default: DSDIRCAD)");
  z->callback([zDir] {
    SimulatedFiscalPrinter p = impressora();
    // As with a sale, a refused reduction stops before the station record is touched. The state is
    // read again afterwards, so the CRZ printed is the one after the reduction.
    confere(p.EmiteReducaoZ(), p);
    dor00001::RegistraImpressoraNaEstacao(p, cadastro(*zDir));
    std::cout << "reduction Z " << kal::Ajusta(std::to_string(p.Estado().crz), 4) << "\n";
  });

  auto* lx = printer->add_subcommand("leiturax", "Print a Leitura X");
  lx->callback([] {
    SimulatedFiscalPrinter p = impressora();
    // Unlike sale and reducaoz, this leaves the station record alone.
    confere(p.Leitura_X_Imp("", "", ""), p);
    std::cout << "Leitura X COO " << p.Nr_Cupom("", "") << "\n";
  });

  auto jam = std::make_shared<std::string>();
  auto* j =
      printer->add_subcommand("jam", "Jam the paper (on) or clear it (off): printing then fails as on a real printer");
  // The check rejects other words during parsing, so the callback can take whatever is not "on" as
  // "off".
  j->add_option("STATE", *jam, "on or off")->required()->check(CLI::IsMember({"on", "off"}));
  j->callback([jam] {
    SimulatedFiscalPrinter p = impressora();
    p.SetPapelAtolado(*jam == "on");
    std::cout << "fiscal printer " << p.Estado().nrSerie << ": paper " << (*jam == "on" ? "jammed" : "cleared") << "\n";
  });

  auto erro = std::make_shared<std::string>();
  auto* er = printer->add_subcommand(
      "error", "Put the printer in error with TEXT (every command fails), or ready again without TEXT");
  er->add_option("TEXT", *erro, "the printer's error text");
  er->callback([erro] {
    SimulatedFiscalPrinter p = impressora();
    // Without TEXT the string is empty, and an empty error text is what status reads as no error.
    p.SetErro(*erro);
    std::cout << "fiscal printer " << p.Estado().nrSerie << ": "
              << (erro->empty() ? std::string("ready") : "in error \"" + *erro + "\"") << "\n";
  });

  auto regDir = std::make_shared<std::string>();
  auto* rg = printer->add_subcommand("register", "Record the printer's serial and grand total in the station");
  rg->add_option("--dsdircad", *regDir, "registry directory of the station record (default: DSDIRCAD)");
  // Issues no document; it copies the printer's present serial and grand total, for instance to
  // bring the record up to date after a sale with --behind.
  rg->callback([regDir] {
    const SimulatedFiscalPrinter p = impressora();
    const std::string cad = cadastro(*regDir);
    dor00001::RegistraImpressoraNaEstacao(p, cad);
    const EstadoEcf e = p.Estado();
    std::cout << "station record " << dor00001::CaminhoRegistroEcf(cad).string() << ": serial " << e.nrSerie
              << ", grand total " << reais(e.grandeTotal) << "\n";
  });

  auto* paper = printer->add_subcommand("paper", "Print the paper roll (every document printed so far)");
  paper->callback([] {
    const SimulatedFiscalPrinter p = impressora();
    // When no roll file is found the command prints nothing and still succeeds. The bytes go out
    // as stored, without conversion.
    if (auto f = kal::FindPathNoCase(p.ArquivoBobina())) std::cout << kal::ReadFileBytes(*f);
  });
}

}  // namespace host
