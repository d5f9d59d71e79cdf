/*
 * Carries out the commands of a fiscal printer on files in the station's directory: state, fiscal
 * memory, detail tape memory and paper. Commands that need the printer go through executa, which
 * takes the directory's lock, loads the state, refuses when the printer is absent, faulty or
 * jammed, and then calls the command's own code. Documents end in emite, which numbers them and
 * writes state, memory and paper in that order. A refusal returns false or an empty value with the
 * reason in erro_, while wrongly shaped parameters are thrown. Inicializa must have created the
 * state file first.
 */
#include "dor00001/simulated_printer.h"

#include <algorithm>

#include "dataset/dataset.h"
#include "dor00001/ead_route.h"
#include "dor00001/printer_types.h"
#include "dor00001/sim_internal.h"
#include "dor00001/station_record.h"
#include "kal/cripto.h"
#include "kal/files.h"
#include "kal/rtl.h"
#include "kal/settings.h"
#include "kal/text.h"

namespace dor00001 {

namespace fs = std::filesystem;
using sim::Zeros;

namespace {

constexpr const char* kPastaImpressora = "ImpressoraFiscal";

// A range the operator typed: numbers (reductions, COO) or dates.
struct Intervalo {
  // Tells which pair counts: dIni and dFim when true, ini and fim when false. The other pair keeps
  // its initial values.
  bool porData = false;
  long long ini = 0, fim = 0;
  kal::TDateTime dIni, dFim;
  std::string texto;

  bool contemNumero(long long n) const { return n >= ini && n <= fim; }
  // Both ends belong to the range and whole days are compared, so a range that ends on 02/03 still
  // includes a document of 18:00 on that day.
  bool contemData(kal::TDateTime d) const {
    const double dia = kal::DateOf(d).value;
    return dia >= kal::DateOf(dIni).value && dia <= kal::DateOf(dFim).value;
  }
};

// Gives no value for text that is not a number, for negatives and for a start above the end; the
// caller turns that into a refusal. Equal ends are a valid range of one. For CRZ 5 to 12 with
// largura 4 the description reads CRZ 0005 A 0012.
std::optional<Intervalo> intervaloNumeros(std::string_view ini, std::string_view fim, std::string_view nome,
                                          int largura) {
  auto a = kal::TryStrToInt64(kal::Trim(ini));
  auto b = kal::TryStrToInt64(kal::Trim(fim));
  if (!a || !b || *a < 0 || *b < 0 || *a > *b) return std::nullopt;
  Intervalo r;
  r.ini = *a, r.fim = *b;
  r.texto = std::string(nome) + " " + Zeros(*a, largura) + " A " + Zeros(*b, largura);
  return r;
}

std::optional<Intervalo> intervaloDatas(std::string_view ini, std::string_view fim) {
  auto a = kal::TryStrToDate(ini);
  auto b = kal::TryStrToDate(fim);
  // The order is checked on whole days, so one day may be both start and end.
  if (!a || !b || kal::DateOf(*a) > kal::DateOf(*b)) return std::nullopt;
  Intervalo r;
  r.porData = true;
  r.dIni = *a, r.dFim = *b;
  r.texto = "DATA " + kal::FormatDateTime("dd/mm/yyyy", *a) + " A " + kal::FormatDateTime("dd/mm/yyyy", *b);
  return r;
}

std::string recusaIntervalo(std::string_view ini, std::string_view fim) {
  return "Intervalo inválido: \"" + std::string(ini) + "\" a \"" + std::string(fim) + "\"";
}

// Must run before the array is indexed, because the elements are then read by fixed position.
// Longer arrays pass.
void exigeElementos(const VariantArray& params, std::size_t n, const char* operacao) {
  if (params.size() < n)
    throw sim::ParametrosInvalidos(std::string(operacao) + " takes " + std::to_string(n) + " values, got " +
                                   std::to_string(params.size()));
}

// Makes room for the results written by position, such as estado[1]. A longer array from the
// caller keeps its size.
void preparaEstado(VariantArray& estado) {
  if (estado.size() < 10) estado.resize(10);
}

// The printer answers for its own serial number only.
std::optional<std::string> serieDiferente(const EstadoEcf& e, std::string_view nrSerieEcf) {
  const std::string s = kal::Trim(nrSerieEcf);
  // A blank number means that the caller names no printer, and it is accepted. The value returned
  // is the reason for refusing; no value means that the command may go on.
  if (s.empty() || s == e.nrSerie) return std::nullopt;
  return "O número de série " + s + " não é o deste ECF (" + e.nrSerie + ")";
}

// A field that was not found arrives as a null pointer and reads as an empty text.
std::string texto(const ds::Field* f) { return f ? f->AsString() : std::string(); }

}  // namespace

// dir_ is worked out from station_, so station_ must stay declared before it in the class: members
// are initialised in the order of declaration. The directory is not created here but in
// Inicializa.
SimulatedFiscalPrinter::SimulatedFiscalPrinter(fs::path stationDir)
    : station_(stationDir.empty() ? kal::StationDir() : std::move(stationDir)),
      dir_(kal::ResolveNoCase(station_, kPastaImpressora)) {}

fs::path SimulatedFiscalPrinter::DiretorioSaida() const {
  return kal::ResolveNoCase(kal::ResolveNoCase(station_, "Dados"), "MenuFiscal");
}

// The state file alone decides whether there is a printer. With the error code, a path that cannot
// be examined counts as no printer instead of throwing.
bool SimulatedFiscalPrinter::Inicializada() const {
  std::error_code ec;
  return fs::is_regular_file(ArquivoEstado(), ec);
}

// The values are checked before the disk is touched, so bad data leaves an existing printer as it
// was. A replacement drops the fiscal memory, the detail tape and the paper, and starts from the
// given state.
void SimulatedFiscalPrinter::Inicializa(const EstadoEcf& inicial, bool substitui) {
  const std::string serie = kal::Trim(inicial.nrSerie);
  if (serie.empty() || kal::Utf8Length(serie) > 20)
    throw std::runtime_error("the serial number of a fiscal printer has 1 to 20 characters, got \"" + serie + "\"");
  // A line break would split the line of the state file, and the semicolon separates the fields of
  // the memory files.
  for (char c : serie)
    if (static_cast<unsigned char>(c) < 0x20 || c == ';')
      throw std::runtime_error("the serial number \"" + serie + "\" holds a character a printer cannot have");
  if (inicial.grandeTotal < 0 || inicial.coo < 0 || inicial.crz < 0)
    throw std::runtime_error("counters and grand total of a new printer cannot be negative");
  // The directory comes first because Trava creates its lock file inside it.
  fs::create_directories(dir_);
  sim::Trava trava(dir_);
  // Tested under the lock, so two processes that install at the same moment cannot both find the
  // place empty.
  if (Inicializada() && !substitui) throw std::runtime_error("a fiscal printer already exists in " + dir_.string());
  // Removing a file that does not exist is no error, so a first installation passes through here
  // too.
  for (const fs::path& p : {ArquivoMf(), ArquivoMfd(), ArquivoBobina()}) fs::remove(p);
  EstadoEcf e = inicial;
  e.nrSerie = serie;
  if (e.nrEcf.empty()) e.nrEcf = "001";
  if (e.cro < 1) e.cro = 1;
  sim::GravaEstado(ArquivoEstado(), e);
}

// The test comes before the lock, since without the directory the lock file could not be opened. A
// missing printer is thrown here, whereas MemoriaFiscal and Mfd answer with an empty list. Calling
// it from inside a command would wait for the lock that the command itself holds.
EstadoEcf SimulatedFiscalPrinter::Estado() const {
  if (!Inicializada()) throw std::runtime_error("no fiscal printer in " + dir_.string());
  sim::Trava trava(dir_);
  return sim::LeEstado(ArquivoEstado());
}

std::vector<ReducaoZ> SimulatedFiscalPrinter::MemoriaFiscal() const {
  if (!Inicializada()) return {};
  sim::Trava trava(dir_);
  return sim::LeMf(ArquivoMf());
}

std::vector<DocumentoMfd> SimulatedFiscalPrinter::Mfd() const {
  if (!Inicializada()) return {};
  sim::Trava trava(dir_);
  return sim::LeMfd(ArquivoMfd());
}

// The constant false lets a command store its reason and refuse in a single return.
bool SimulatedFiscalPrinter::recusa(std::string motivo) {
  erro_ = std::move(motivo);
  return false;
}

// Runs op on the state while the lock is held, so reading a counter and saving its new value are
// one step for other processes. The state is a local copy: a change made by op lasts only if op
// saves it, as emite does.
template <class F>
bool SimulatedFiscalPrinter::executa(bool imprime, F&& op) {
  // Clears the reason left by an earlier command, so that after a success erro_ is empty.
  erro_.clear();
  try {
    if (!Inicializada()) return recusa("ECF sem comunicação: nenhuma impressora fiscal em " + dir_.string());
    sim::Trava trava(dir_);
    EstadoEcf e = sim::LeEstado(ArquivoEstado());
    // A stored fault stops commands that merely read as well; jammed paper stops the ones called
    // with imprime true.
    if (!e.erro.empty()) return recusa(e.erro);
    if (imprime && e.papelAtolado) return recusa("Papel atolado: verifique a bobina do ECF");
    return op(e);
  } catch (const sim::ParametrosInvalidos&) {
    // This handler must stand before the next one, which would also catch the type and turn the
    // caller's mistake into a refusal of the printer.
    throw;
  } catch (const std::exception& ex) {
    // Damaged files, failed writes and a lock that was not obtained in time end up here as
    // ordinary refusals.
    return recusa(ex.what());
  }
}

namespace {

// Gives a document its counters, records the new state and then the
// document, in the detail tape memory and on the paper. The state goes
// first: a document lost to a failure leaves a gap in the COO, never two
// documents with one COO.
DocumentoMfd emite(const SimulatedFiscalPrinter& p, EstadoEcf& e, std::string tipo, std::string_view titulo,
                   const std::vector<std::string>& corpo, std::int64_t valor = 0,
                   std::optional<kal::TDateTime> movimento = std::nullopt) {
  // The clock is read once, so the issue time and the default movement day cannot fall on two
  // sides of midnight.
  const kal::TDateTime agora = kal::Now();
  DocumentoMfd d;
  d.tipo = std::move(tipo);
  d.valor = valor;
  // The state holds the last COO used: with 41 stored, this document gets 42.
  d.coo = ++e.coo;
  // A coupon advances the CCF, a reduction Z neither counter, and other documents the GNF.
  if (d.tipo == "CF") d.ccf = ++e.ccf;
  else if (d.tipo != "RZ") d.gnf = ++e.gnf;
  // A document carries the CRZ of the reduction that will close its day. With 11 in the state a
  // coupon gets 12; the reduction has by then raised the state to 12 and carries 12 too.
  d.crz = d.tipo == "RZ" ? e.crz : e.crz + 1;
  d.emissao = agora;
  // The reduction hands in its day because it has already cleared the one in the state. Otherwise
  // the open movement counts, or today if there is none.
  d.dataMovimento = movimento ? *movimento : e.dataMovimento.value_or(kal::DateOf(agora));
  // The layout needs the finished counters, and it comes before the first write, so an error in it
  // leaves the files unchanged.
  d.linhas = sim::Documento(e, d, titulo, corpo);
  sim::GravaEstado(p.ArquivoEstado(), e);
  sim::AnexaMfd(p.ArquivoMfd(), d);
  sim::AnexaBobina(p.ArquivoBobina(), d.linhas);
  return d;
}

}  // namespace

// Loads, changes and saves under one lock, so a counter raised by another process in between is
// not overwritten with an old value.
void SimulatedFiscalPrinter::SetPapelAtolado(bool atolado) {
  if (!Inicializada()) throw std::runtime_error("no fiscal printer in " + dir_.string());
  sim::Trava trava(dir_);
  EstadoEcf e = sim::LeEstado(ArquivoEstado());
  e.papelAtolado = atolado;
  sim::GravaEstado(ArquivoEstado(), e);
}

// Does not use executa, which refuses while a fault is stored and would make it impossible to
// clear one. A blank text is trimmed to nothing and so removes the fault.
void SimulatedFiscalPrinter::SetErro(const std::string& texto) {
  if (!Inicializada()) throw std::runtime_error("no fiscal printer in " + dir_.string());
  sim::Trava trava(dir_);
  EstadoEcf e = sim::LeEstado(ArquivoEstado());
  e.erro = kal::Trim(texto);
  sim::GravaEstado(ArquivoEstado(), e);
}

// Issues a coupon with a single item paid in cash. The refusals come before the state is changed,
// so a refused sale uses no counter.
bool SimulatedFiscalPrinter::EmiteCupom(std::string descricao, std::int64_t valorCentavos) {
  return executa(true, [&](EstadoEcf& e) {
    if (valorCentavos <= 0) return recusa("Valor do item inválido");
    const kal::TDateTime hoje = kal::Date();
    // A movement left open on an earlier day must be closed first: opened on 14/03, it blocks
    // sales on 15/03 until the reduction Z is issued.
    if (e.dataMovimento && kal::DateOf(*e.dataMovimento) < hoje)
      return recusa("Redução Z pendente: emita a Redução Z do dia " +
                    kal::FormatDateTime("dd/mm/yyyy", *e.dataMovimento));
    // Once the movement of 15/03 is closed, no new one opens before 16/03. The comparison also
    // blocks sales when the clock stands earlier than the last reduction.
    if (!e.dataMovimento && e.dataUltimaReducao && kal::DateOf(*e.dataUltimaReducao) >= hoje)
      return recusa("Redução Z do dia já emitida: ECF bloqueado até o próximo dia");
    // The first coupon opens the day's movement; later ones keep it.
    if (!e.dataMovimento) e.dataMovimento = hoje;
    const int w = ColunasImpressora(e.idTipoImpFis);
    const std::string valor = sim::Valor(valorCentavos);
    std::vector<std::string> corpo;
    corpo.push_back("ITEM CÓDIGO DESCRIÇÃO");
    for (auto& l : sim::Rotulo("QTD.UN. X VL UNIT(R$) ST", "VL ITEM(R$)", w)) corpo.push_back(l);
    corpo.push_back("001 0000000001 " + kal::Utf8Substr(descricao.empty() ? "ITEM" : descricao, 0, 30));
    for (auto& l : sim::Rotulo("      1UN X " + valor + " T01", valor, w)) corpo.push_back(l);
    for (auto& l : sim::Rotulo("TOTAL R$", valor, w)) corpo.push_back(l);
    for (auto& l : sim::Rotulo("Dinheiro", valor, w)) corpo.push_back(l);
    // The totals are raised before emite because it is emite that saves the state. Raised
    // afterwards, they would be lost with the local copy.
    e.grandeTotal += valorCentavos;
    e.vendaBrutaDia += valorCentavos;
    emite(*this, e, "CF", "CUPOM FISCAL", corpo, valorCentavos);
    return true;
  });
}

// Copies the day's totals into z and then closes the movement. With no movement open it closes
// today, and EmiteCupom then refuses sales until tomorrow.
bool SimulatedFiscalPrinter::EmiteReducaoZ() {
  return executa(true, [&](EstadoEcf& e) {
    const kal::TDateTime movimento = e.dataMovimento.value_or(kal::Date());
    const int w = ColunasImpressora(e.idTipoImpFis);
    ReducaoZ z;
    z.crz = e.crz + 1;
    // emite raises the COO by one under this same lock, so the number is known in advance: 41 in
    // the state gives 42 both here and in the document. EscreveAtoCotepe relies on the two being
    // equal.
    z.coo = e.coo + 1;
    z.cro = e.cro;
    z.dataMovimento = movimento;
    z.grandeTotal = e.grandeTotal;
    z.vendaBruta = e.vendaBrutaDia;
    std::vector<std::string> corpo;
    for (auto& l : sim::Rotulo("MOVIMENTO DO DIA:", kal::FormatDateTime("dd/mm/yyyy", movimento), w))
      corpo.push_back(l);
    for (auto& l : sim::Rotulo("CONTADOR DE REDUÇÕES Z (CRZ):", Zeros(z.crz, 4), w)) corpo.push_back(l);
    for (auto& l : sim::Rotulo("CONTADOR DE REINÍCIO (CRO):", Zeros(z.cro, 4), w)) corpo.push_back(l);
    for (auto& l : sim::Rotulo("VENDA BRUTA DIÁRIA:", sim::Valor(z.vendaBruta), w)) corpo.push_back(l);
    for (auto& l : sim::Rotulo("GRANDE TOTAL:", sim::Valor(z.grandeTotal), w)) corpo.push_back(l);
    // These changes come after the old values went into z and the body, and before emite, which
    // saves them and takes the new CRZ for the document.
    e.crz = z.crz;
    e.vendaBrutaDia = 0;
    e.dataMovimento.reset();
    e.dataUltimaReducao = movimento;
    const DocumentoMfd d = emite(*this, e, "RZ", "REDUÇÃO Z", corpo, 0, movimento);
    // The issue time is known once emite has read the clock, so the fiscal memory gets its record
    // last, with the same time as the document.
    z.emissao = d.emissao;
    sim::AnexaMf(ArquivoMf(), z);
    return true;
  });
}

// Prints nothing. Passing true adds the test for jammed paper, so success means a printer that is
// present, has no stored fault and can print.
bool SimulatedFiscalPrinter::Estado_Imp(std::string_view, int, int) {
  return executa(true, [](EstadoEcf&) { return true; });
}

// Leaves totals and movement as they are; what changes in the state are the COO and the GNF,
// raised by emite.
bool SimulatedFiscalPrinter::Leitura_X_Imp(std::string_view nrSerieEcf, std::string_view, std::string_view, int) {
  return executa(true, [&](EstadoEcf& e) {
    if (auto m = serieDiferente(e, nrSerieEcf)) return recusa(*m);
    const int w = ColunasImpressora(e.idTipoImpFis);
    std::vector<std::string> corpo;
    auto add = [&](std::string_view r, std::string_view v) {
      for (auto& l : sim::Rotulo(r, v, w)) corpo.push_back(l);
    };
    add("MOVIMENTO DO DIA:",
        e.dataMovimento ? kal::FormatDateTime("dd/mm/yyyy", *e.dataMovimento) : std::string("SEM MOVIMENTO"));
    add("CONTADOR DE REDUÇÕES Z (CRZ):", Zeros(e.crz, 4));
    add("CONTADOR DE REINÍCIO (CRO):", Zeros(e.cro, 4));
    add("CONTADOR DE CUPOM FISCAL (CCF):", Zeros(e.ccf, 6));
    // The body is built before emite raises the GNF, so the coming number is worked out here: with
    // 7 in the state, body and heading both show 8.
    add("CONTADOR GERAL NÃO FISCAL (GNF):", Zeros(e.gnf + 1, 6));
    add("VENDA BRUTA DIÁRIA:", sim::Valor(e.vendaBrutaDia));
    add("GRANDE TOTAL:", sim::Valor(e.grandeTotal));
    emite(*this, e, "LX", "LEITURA X", corpo);
    return true;
  });
}

// Gives the COO of the last document of whatever type, not just of a coupon. After a refusal the
// text is empty.
std::string SimulatedFiscalPrinter::Nr_Cupom(std::string_view, std::string_view) {
  std::string coo;
  executa(false, [&](EstadoEcf& e) {
    coo = Zeros(e.coo, 6);
    return true;
  });
  return coo;
}

// With no movement open the answer is today. After a refusal the date keeps its default value, so
// the caller has to look at the reason to tell the cases apart.
kal::TDateTime SimulatedFiscalPrinter::DataMoviFiscal(std::string_view) {
  kal::TDateTime d;
  executa(false, [&](EstadoEcf& e) {
    d = e.dataMovimento.value_or(kal::Date());
    return true;
  });
  return d;
}

// tipo decides how inicio and fim are read, REDZ as CRZ numbers and DATA as movement dates; kind
// chooses the complete (C) or the simplified (S) reading. The checks stand before emite, so a
// refused reading uses no COO.
bool SimulatedFiscalPrinter::EmiteLeituraMemoriaFiscal(std::string_view, std::string_view inicio, std::string_view fim,
                                                       std::string_view nrSerieEcf, std::string_view tipo,
                                                       std::string_view kind) {
  return executa(true, [&](EstadoEcf& e) {
    if (auto m = serieDiferente(e, nrSerieEcf)) return recusa(*m);
    const std::string t = kal::UpperCase(tipo);
    const std::string k = kal::UpperCase(kind);
    if (k != "C" && k != "S") return recusa("Tipo de leitura inválido: \"" + std::string(kind) + "\"");
    std::optional<Intervalo> r;
    if (t == "REDZ") r = intervaloNumeros(inicio, fim, "CRZ", 4);
    else if (t == "DATA") r = intervaloDatas(inicio, fim);
    else return recusa("Intervalo de leitura inválido: \"" + std::string(tipo) + "\"");
    if (!r) return recusa(recusaIntervalo(inicio, fim));
    std::vector<ReducaoZ> sel;
    for (const auto& z : sim::LeMf(ArquivoMf()))
      if (r->porData ? r->contemData(z.dataMovimento) : r->contemNumero(z.crz)) sel.push_back(z);
    // The summary below takes the first and the last element, which requires at least one
    // reduction.
    if (sel.empty()) return recusa("Não há reduções Z no intervalo " + r->texto);
    const int w = ColunasImpressora(e.idTipoImpFis);
    std::vector<std::string> corpo;
    auto add = [&](std::string_view rot, std::string_view v) {
      for (auto& l : sim::Rotulo(rot, v, w)) corpo.push_back(l);
    };
    corpo.push_back(kal::TrimRight(kal::Centraliza(k == "C" ? "COMPLETA" : "SIMPLIFICADA", w)));
    corpo.push_back("INTERVALO: " + r->texto);
    corpo.push_back(kal::Replicate("-", w));
    std::int64_t soma = 0;
    // The sum stays in whole centavos and is formatted once at the end, so no rounding builds up.
    for (const auto& z : sel) soma += z.vendaBruta;
    if (k == "C") {
      // The complete reading lists every reduction of the range.
      for (const auto& z : sel) {
        add("CRZ:" + Zeros(z.crz, 4) + " COO:" + Zeros(z.coo, 6) + " CRO:" + Zeros(z.cro, 4),
            kal::FormatDateTime("dd/mm/yyyy", z.dataMovimento));
        add("  VENDA BRUTA DIÁRIA:", sim::Valor(z.vendaBruta));
        add("  GRANDE TOTAL:", sim::Valor(z.grandeTotal));
      }
      corpo.push_back(kal::Replicate("-", w));
    }
    add("REDUÇÕES Z NO INTERVALO:", std::to_string(sel.size()));
    // First and last follow the order of the file, to which EmiteReducaoZ appends with a rising
    // CRZ.
    add("PRIMEIRA / ÚLTIMA CRZ:", Zeros(sel.front().crz, 4) + " / " + Zeros(sel.back().crz, 4));
    add("PERÍODO:", kal::FormatDateTime("dd/mm/yyyy", sel.front().dataMovimento) + " A " +
                        kal::FormatDateTime("dd/mm/yyyy", sel.back().dataMovimento));
    add("VENDA BRUTA NO INTERVALO:", sim::Valor(soma));
    add("GRANDE TOTAL FINAL:", sim::Valor(sel.back().grandeTotal));
    emite(*this, e, "MF", "LEITURA DA MEMÓRIA FISCAL", corpo);
    return true;
  });
}

namespace {

// Dates are compared with the movement day and numbers with the COO. The order of the memory is
// kept, and no match gives an empty list.
std::vector<DocumentoMfd> documentosNoIntervalo(const std::vector<DocumentoMfd>& todos, const Intervalo& r) {
  std::vector<DocumentoMfd> sel;
  for (const auto& d : todos)
    if (r.porData ? r.contemData(d.dataMovimento) : r.contemNumero(d.coo)) sel.push_back(d);
  return sel;
}

}  // namespace

// Prints stored documents again inside a new one. Elements 6 and 7 hold the range, 8 its kind and
// 5 the serial number. The shape of the array is checked outside executa, so a mistake there is
// thrown without taking the lock.
bool SimulatedFiscalPrinter::geraEspelhoMfd(const VariantArray& params, VariantArray& estado) {
  exigeElementos(params, 11, "geraEspelhoMfd");
  const std::string kind = kal::Trim(VarToStr(params[8]));
  if (kind != "1" && kind != "2")
    throw sim::ParametrosInvalidos("geraEspelhoMfd: element 8 must be \"1\" (dates) or \"2\" (COO), got \"" + kind +
                                   "\"");
  preparaEstado(estado);
  const std::string ini = VarToStr(params[6]), fim = VarToStr(params[7]);
  return executa(true, [&](EstadoEcf& e) {
    if (auto m = serieDiferente(e, VarToStr(params[5]))) return recusa(*m);
    auto r = kind == "2" ? intervaloNumeros(ini, fim, "COO", 6) : intervaloDatas(ini, fim);
    if (!r) return recusa(recusaIntervalo(ini, fim));
    // The memory is read before emite adds this document, so the mirror does not contain itself,
    // though earlier mirrors in the range are repeated like other documents.
    const auto docs = documentosNoIntervalo(sim::LeMfd(ArquivoMfd()), *r);
    if (docs.empty()) return recusa("Não há documentos na MFD no intervalo " + r->texto);
    const int w = ColunasImpressora(e.idTipoImpFis);
    std::vector<std::string> corpo;
    corpo.push_back("INTERVALO: " + r->texto);
    corpo.push_back("DOCUMENTOS: " + std::to_string(docs.size()));
    for (const auto& d : docs) {
      corpo.push_back(kal::Replicate("=", w));
      for (const auto& l : d.linhas) corpo.push_back(l);
    }
    corpo.push_back(kal::Replicate("=", w));
    emite(*this, e, "EM", "ESPELHO MFD", corpo);
    return true;
  });
}

// Element 0 gives the kind of range, 1 and 2 its ends, 4 the serial number and 12 the format: true
// for the single text file, false for the daily Ato Cotepe files. Nothing is printed, so jammed
// paper does not stop it and no COO is used.
bool SimulatedFiscalPrinter::Gera_ArquivoMFD(const VariantArray& params, VariantArray& estado) {
  exigeElementos(params, 13, "Gera_ArquivoMFD");
  const std::string kind = kal::UpperCase(kal::Trim(VarToStr(params[0])));
  if (kind != "C" && kind != "D")
    throw sim::ParametrosInvalidos("Gera_ArquivoMFD: element 0 must be \"C\" (COO) or \"D\" (dates), got \"" +
                                   VarToStr(params[0]) + "\"");
  bool arquivoMfd = false;
  try {
    arquivoMfd = VarToBool(params[12]);
  } catch (const std::invalid_argument& ex) {
    // The conversion error is given the type that marks a caller's mistake, in line with the other
    // shape checks.
    throw sim::ParametrosInvalidos(std::string("Gera_ArquivoMFD: element 12: ") + ex.what());
  }
  preparaEstado(estado);
  const std::string ini = VarToStr(params[1]), fim = VarToStr(params[2]);
  return executa(false, [&](EstadoEcf& e) {
    if (auto m = serieDiferente(e, VarToStr(params[4]))) return recusa(*m);
    auto r = kind == "C" ? intervaloNumeros(ini, fim, "COO", 6) : intervaloDatas(ini, fim);
    if (!r) return recusa(recusaIntervalo(ini, fim));
    const fs::path saida = DiretorioSaida();
    std::error_code ec;
    // The output directory has to exist already; it is not created here.
    if (!fs::is_directory(saida, ec)) return recusa("O diretório " + saida.string() + " não existe");
    const auto docs = documentosNoIntervalo(sim::LeMfd(ArquivoMfd()), *r);
    if (docs.empty()) return recusa("Não há documentos na MFD no intervalo " + r->texto);
    if (arquivoMfd) {
      sim::EscreveArquivoMfd(saida / "MFDFISCAL.MFD", e, docs, r->texto);
      estado[1] = std::string("MFDFISCAL.MFD");
    } else {
      const auto nomes = sim::EscreveAtoCotepe(saida, e, docs, sim::LeMf(ArquivoMf()));
      // docs has at least one element at this point, so there is a first name. It belongs to the
      // earliest day: three days write .001, .002 and .003, and the caller is told .001.
      estado[1] = nomes.front();
    }
    return true;
  });
}

// Takes the path as given and writes the file even when there are no reductions yet. An exception
// while writing becomes a refusal in executa.
bool SimulatedFiscalPrinter::GERA_MF(std::string_view, const fs::path& caminho) {
  return executa(false, [&](EstadoEcf& e) {
    sim::EscreveArquivoMf(caminho, e, sim::LeMf(ArquivoMf()));
    return true;
  });
}

// Works on the file alone: no lock is taken, erro_ stays as it was and an exception reaches the
// caller. The same text goes to saida and to the return value.
std::string SimulatedFiscalPrinter::geraEad(const fs::path& arquivo, std::string_view modo, std::string& saida) {
  saida = AssinaEad(arquivo, modo);
  return saida;
}

// The number the caller names is compared in both modes. With verifica false that is enough;
// otherwise the station's record must exist and agree in serial number and grand total.
bool SimulatedFiscalPrinter::VerificaSerialImp(const ParamsVerificaSerial& p) {
  return executa(false, [&](EstadoEcf& e) {
    if (auto m = serieDiferente(e, p.nrSerieEcf)) return recusa(*m);
    if (!p.verifica) return true;
    const auto registro = LeRegistroEcf(p.dsDirCad);
    if (!registro) return recusa("A estação não tem registro do ECF (" + CaminhoRegistroEcf(p.dsDirCad).string() + ")");
    if (registro->nrSerieEcf != e.nrSerie)
      return recusa("O número de série do ECF (" + e.nrSerie + ") não confere com o registro da estação");
    // Whole centavos are compared exactly. A record made at 1.000,00 no longer agrees after a sale
    // of 15,00, until the record is brought up to date.
    if (registro->grandeTotal != e.grandeTotal)
      return recusa("O Grande Total do ECF (" + sim::Valor(e.grandeTotal) +
                    ") não confere com o registro da estação (" + sim::Valor(registro->grandeTotal) + ")");
    return true;
  });
}

std::string SimulatedFiscalPrinter::Codigo_Nacional_ECF(int idTipoImpFis, std::string_view padrao, std::string& saida) {
  saida = CodigoNacional(idTipoImpFis, padrao);
  return saida;
}

// Shared ending of the management reports, to be called from inside executa, which supplies the
// loaded state and holds the lock. The body is taken by value because a title line is put in front
// of it. coo may be null when the number is not wanted, and is left alone on a refusal.
bool SimulatedFiscalPrinter::imprimeGerencial(EstadoEcf& e, std::string_view nrSerieEcf, const std::string& titulo,
                                              std::string_view formato, std::vector<std::string> corpo,
                                              std::string* coo) {
  if (auto m = serieDiferente(e, nrSerieEcf)) return recusa(*m);
  const int w = ColunasImpressora(e.idTipoImpFis);
  const std::string f = kal::Trim(formato);
  corpo.insert(corpo.begin(), kal::TrimRight(kal::Centraliza(f.empty() ? titulo : f + " " + titulo, w)));
  const DocumentoMfd d = emite(*this, e, "RG", "RELATÓRIO GERENCIAL", corpo);
  if (coo) *coo = Zeros(d.coo, 6);
  return true;
}

bool SimulatedFiscalPrinter::imprimeMesasAbertas(ds::Dataset&, std::string_view cdFilial, std::string_view cdCaixa,
                                                 std::string_view, std::string_view nrSerieEcf,
                                                 std::string_view stMesaAber, const ds::Dataset& mesas) {
  // The rows are read before the printer is touched: a packet without the
  // columns of the open-tables query is the caller's error and is thrown.
  struct Mesa {
    std::string grupo, numero, abertura;
  };
  std::vector<Mesa> linhas;
  // Reading moves the cursor, so the rows are walked on a copy and the caller's const dataset is
  // left in place.
  ds::Dataset m(mesas);
  // A dataset that is not active counts as one without rows: the report is still printed, with the
  // line saying that nothing is open.
  if (m.Active()) {
    for (m.First(); !m.Eof(); m.Next()) {
      const std::string comanda = m.FieldByName("DSCOMANDA").AsString();
      const std::string prefixo = kal::UpperCase(kal::Utf8Substr(comanda, 0, 3));
      Mesa x;
      // The first three letters of DSCOMANDA, in upper case, choose the group and the number
      // shown: RES and PKR show the table, DLV the order, and the rest are customer accounts shown
      // by DSCOMANDA itself.
      if (prefixo == "RES" || prefixo == "PKR")
        x.grupo = "MESAS ABERTAS", x.numero = m.FieldByName("NRMESA").AsString();
      else if (prefixo == "DLV") x.grupo = "PEDIDOS ABERTOS", x.numero = m.FieldByName("NRCOMANDA").AsString();
      else x.grupo = "CONTAS CLIENTE ABERTAS", x.numero = comanda;
      x.abertura = m.FieldByName("DTHRABERMESA").AsString();
      linhas.push_back(std::move(x));
    }
  }
  return executa(true, [&](EstadoEcf& e) {
    const int w = ColunasImpressora(e.idTipoImpFis);
    std::vector<std::string> corpo;
    corpo.push_back("FILIAL: " + std::string(cdFilial) + "  CAIXA: " + std::string(cdCaixa));
    if (linhas.empty()) corpo.push_back("NENHUMA MESA, PEDIDO OU CONTA ABERTA");
    std::string grupo;
    for (const auto& x : linhas) {
      // A heading is printed when the group differs from that of the row before. Nothing is sorted
      // here, so the order of the rows in the dataset decides how the groups appear.
      if (x.grupo != grupo) {
        grupo = x.grupo;
        corpo.push_back("");
        corpo.push_back(grupo + ":");
        for (auto& l : sim::Rotulo("NÚMERO", "ABERTURA", w)) corpo.push_back(l);
      }
      for (auto& l : sim::Rotulo(x.numero, x.abertura, w)) corpo.push_back(l);
    }
    return imprimeGerencial(e, nrSerieEcf, "MESAS ABERTAS", stMesaAber, corpo, nullptr);
  });
}

// The rows are copied into itens before executa is entered; inside it, an error over a missing
// column would be caught and become a refusal of the printer.
bool SimulatedFiscalPrinter::imprimeProdutosTransf(std::string_view cdFilial, std::string_view cdCaixa,
                                                   std::string_view, std::string_view nrSerieEcf,
                                                   std::string_view stTransMesa, const ds::Dataset& produtos) {
  struct Item {
    std::string destino, origem, codigo, nome;
    double quantidade = 0, preco = 0;
  };
  std::vector<Item> itens;
  ds::Dataset p(produtos);
  if (p.Active()) {
    for (p.First(); !p.Eof(); p.Next())
      itens.push_back({p.FieldByName("NRMESA").AsString(), p.FieldByName("NRMESADSCOMORIT").AsString(),
                       p.FieldByName("CDPRODUTO").AsString(), p.FieldByName("NMPRODUTO").AsString(),
                       p.FieldByName("QTPRODCOMVEN").AsFloat(), p.FieldByName("VRPRECCOMVEN").AsFloat()});
  }
  return executa(true, [&](EstadoEcf& e) {
    const int w = ColunasImpressora(e.idTipoImpFis);
    std::vector<std::string> corpo;
    corpo.push_back("FILIAL: " + std::string(cdFilial) + "  CAIXA: " + std::string(cdCaixa));
    if (itens.empty()) corpo.push_back("NENHUM PRODUTO TRANSFERIDO");
    std::string chave;
    bool primeiro = true;
    for (const auto& i : itens) {
      // The separator keeps the pair apart in the joined key: destination 1 with origin 23 must
      // not equal destination 12 with origin 3. As with the open tables, a heading follows a
      // change from the row before.
      if (primeiro || i.destino + "\x1f" + i.origem != chave) {
        chave = i.destino + "\x1f" + i.origem;
        primeiro = false;
        corpo.push_back("");
        corpo.push_back("ORIGEM: " + i.origem + " -> DESTINO: " + i.destino);
        for (auto& l : sim::Rotulo("CÓDIGO DESCRIÇÃO QTDE.", "VL UNIT(R$)", w)) corpo.push_back(l);
      }
      // The unit price is printed as it comes, not multiplied by the quantity.
      const std::string valor = kal::FormatFloat("#,##0.00", i.preco);
      const std::string esquerda =
          i.codigo + " " + kal::TamFixo(i.nome, 19) + " " + kal::FormatFloat("0.000", i.quantidade);
      for (auto& l : sim::Rotulo(esquerda, valor, w)) corpo.push_back(l);
    }
    return imprimeGerencial(e, nrSerieEcf, "TRANSFERÊNCIA DE MESAS", stTransMesa, corpo, nullptr);
  });
}

bool SimulatedFiscalPrinter::ImprimeDadosPaf_Dor00000(const DadosPaf& dados, std::string& resultado) {
  // DADOSTAVOLO.CDS holds the identification enciphered (the executable's
  // name plain); a field the packet lacks prints empty.
  const int key = kal::CriptoKey();
  auto campo = [&](const char* nome, bool cifrado) -> std::string {
    // A missing, inactive or empty packet makes each field empty, so the report still prints its
    // labels.
    if (!dados.identPaf || !dados.identPaf->Active() || dados.identPaf->IsEmpty()) return {};
    const std::string v = texto(dados.identPaf->FindField(nome));
    return cifrado ? kal::Uncripto(v, key) : v;
  };
  const std::string laudo = campo("NRLAUDO", true), cnpj = campo("NRCNPJZELMORA", true),
                    razao = campo("DSRAZAOSOCIZEL", true), endereco = campo("DSENDEZELMORA", true),
                    telefone = campo("DSTELEFONEZEL", true), contato = campo("NMRESPONSIST", true),
                    nome = campo("DSNOMECOMERCIAL", true), versao = campo("DSVERSAOTAVOLO", true),
                    executavel = campo("NMEXETAVOLO", false);
  std::vector<std::string> series;
  if (dados.seriesEcf && dados.seriesEcf->Active()) {
    // A copy again, so that the caller's cursor does not move.
    ds::Dataset s(*dados.seriesEcf);
    for (s.First(); !s.Eof(); s.Next()) series.push_back(s.FieldByName("NRSERIEIMPRPERS").AsString());
  }
  return executa(true, [&](EstadoEcf& e) {
    std::vector<std::string> corpo;
    corpo.push_back("Nº DO LAUDO: " + laudo);
    corpo.push_back("");
    corpo.push_back("EMPRESA DESENVOLVEDORA");
    corpo.push_back("CNPJ: " + cnpj);
    corpo.push_back("RAZÃO SOCIAL: " + razao);
    corpo.push_back("ENDEREÇO: " + endereco);
    corpo.push_back("TELEFONE: " + telefone);
    corpo.push_back("CONTATO: " + contato);
    corpo.push_back("");
    corpo.push_back("PROGRAMA");
    corpo.push_back("NOME COMERCIAL: " + nome);
    corpo.push_back("VERSÃO: " + versao);
    corpo.push_back("PRINCIPAL EXECUTÁVEL: " + executavel);
    corpo.push_back("");
    corpo.push_back("ECF AUTORIZADOS PARA USO (" + std::to_string(series.size()) + ")");
    for (const auto& s : series) corpo.push_back(s);
    corpo.push_back("");
    // Brand and serial number here come from the caller's data, not from the state.
    // imprimeGerencial then refuses if that serial number is neither blank nor the printer's own.
    const auto t = TipoImpressoraFiscal(dados.idTipoImpFis);
    corpo.push_back("ECF DO CAIXA: " + std::string(kal::Trim(dados.nrSerieEcf)));
    if (t) corpo.push_back("MARCA/MODELO: " + t->marca + " " + t->modelo);
    corpo.push_back("FILIAL: " + dados.cdFilial + "  CAIXA: " + dados.cdCaixa);
    std::string coo;
    // resultado is written after the document was issued; a refusal leaves the caller's text
    // unchanged.
    if (!imprimeGerencial(e, dados.nrSerieEcf, "IDENTIFICAÇÃO DO PAF-ECF", dados.stIdentPaf, corpo, &coo)) return false;
    resultado = coo;
    return true;
  });
}

bool SimulatedFiscalPrinter::Conferencia_Formatada(std::string_view, std::string_view cdFilial,
                                                   std::string_view cdCaixa, std::string_view nrSerieEcf,
                                                   std::string_view stParamConfig, int, std::string& resultado,
                                                   std::string_view texto) {
  return executa(true, [&](EstadoEcf& e) {
    const int w = ColunasImpressora(e.idTipoImpFis);
    // The width depends on the printer type in the state, so the text can be cut only after
    // executa has loaded it.
    std::vector<std::string> corpo = sim::Quebra(texto, w);
    corpo.push_back(kal::Replicate("-", w));
    const auto t = TipoImpressoraFiscal(e.idTipoImpFis);
    if (t) corpo.push_back("ECF: " + t->marca + " " + t->modelo);
    // The serial number comes from the state, so it is printed even when the caller leaves
    // nrSerieEcf blank.
    corpo.push_back("NÚMERO DE FABRICAÇÃO: " + e.nrSerie);
    corpo.push_back("FILIAL: " + std::string(cdFilial) + "  CAIXA: " + std::string(cdCaixa));
    std::string coo;
    if (!imprimeGerencial(e, nrSerieEcf, "PARÂMETROS DE CONFIGURAÇÃO", stParamConfig, corpo, &coo)) return false;
    resultado = coo;
    return true;
  });
}

// Prints a free text under its title in upper case. The number of the document is not handed back,
// hence the null pointer at the end.
bool SimulatedFiscalPrinter::RelatorioGerencial(std::string_view, std::string_view nrSerieEcf,
                                                std::string_view stRelatorio, std::string_view titulo,
                                                std::string_view texto) {
  return executa(true, [&](EstadoEcf& e) {
    const int w = ColunasImpressora(e.idTipoImpFis);
    return imprimeGerencial(e, nrSerieEcf, kal::UpperCase(titulo), stRelatorio, sim::Quebra(texto, w), nullptr);
  });
}

// Estado takes the lock and gives it back before the record is written, and throws when there is
// no printer. The record is a snapshot of serial number and grand total, the two values
// VerificaSerialImp compares later.
void RegistraImpressoraNaEstacao(const SimulatedFiscalPrinter& impressora, std::string_view dsDirCad) {
  const EstadoEcf e = impressora.Estado();
  GravaRegistroEcf(dsDirCad, {e.nrSerie, e.grandeTotal});
}

// The printer comes first because the record is read back from its saved state, where the serial
// number is already trimmed. If Inicializa throws, the station's record is not touched.
void InstalaImpressoraSimulada(const fs::path& stationDir, const EstadoEcf& inicial, std::string_view dsDirCad,
                               bool substitui) {
  SimulatedFiscalPrinter p(stationDir);
  p.Inicializa(inicial, substitui);
  const std::string cadastro = kal::Trim(dsDirCad).empty() ? stationDir.string() + "/" : std::string(dsDirCad);
  RegistraImpressoraNaEstacao(p, cadastro);
}

}  // namespace dor00001
