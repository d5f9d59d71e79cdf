/*
 * Reads from the store's database all that the Sintegra file is composed of and returns it as one
 * Dados. LeDadosSintegra sets the period and calls the readers one after another on the same
 * connection; each runs its own queries for the branch and converts the rows to whole cents,
 * thousandths and hundredths of a percent. The order matters: the sales reader completes the
 * reductions read before it, and the notes reader borrows the establishment's state.
 */
#include "tools/tvltab/store_sintegra.h"

#include <cmath>
#include <map>
#include <tuple>

#include "kal/documento.h"
#include "kal/rtl.h"
#include "kal/text.h"

namespace tvltab {

namespace {

using FT = ds::FieldType;
namespace q = srv::sql;

// The column list repeats the SELECT's columns in the same order, with the type and size of each;
// a column added to the text has to be added to the list too.
q::Statement Consulta(std::string nome, std::vector<q::Param> params, std::vector<q::Column> colunas,
                      std::string texto) {
  q::Statement s;
  s.name = std::move(nome);
  s.kind = q::StatementKind::Query;
  s.params = std::move(params);
  s.columns = std::move(colunas);
  s.text = {std::move(texto)};
  return s;
}

// These parameters are shared by the queries below, and the names must match the markers in the
// SQL and in the bindings.
const q::Param kFilial{"P_CDFILIAL", q::ParamType::Text, 4};
// The start and end days are both part of the period: the queries that use the pair compare with
// >= and <=.
const q::Param kIni{"P_DTINI", q::ParamType::DateTime, 0};
const q::Param kFim{"P_DTFIM", q::ParamType::DateTime, 0};
// The day after the period, for instants (when a note was emitted).
const q::Param kDepois{"P_DTDEPOIS", q::ParamType::DateTime, 0};

// Rounding matters because a double seldom holds cents exactly: 19.99 * 100 comes out just under
// 1999 and a plain cast would lose a cent. A null counts as zero.
std::int64_t Cents(const ds::Field& f) { return f.IsNull() ? 0 : std::llround(f.AsFloat() * 100.0); }
// A quantity of 0.350 becomes 350.
std::int64_t Milli(const ds::Field& f) { return f.IsNull() ? 0 : std::llround(f.AsFloat() * 1000.0); }
// A percentage of 17.00 becomes 1700, the unit of every rate in Dados.
int Bps(const ds::Field& f) { return f.IsNull() ? 0 : static_cast<int>(std::lround(f.AsFloat() * 100.0)); }
// Null and blank both come out empty, so callers need a single test for a missing value.
std::string Texto(const ds::Field& f) { return f.IsNull() ? std::string() : kal::Trim(f.AsString()); }
// Keeps the digits alone, so a sign is lost and a text without digits gives 0. Eighteen digits
// always fit in 64 bits; a longer text keeps its last eighteen, so stoll cannot overflow.
std::int64_t Inteiro(const ds::Field& f) {
  std::string d;
  for (char c : Texto(f))
    if (c >= '0' && c <= '9') d += c;
  return d.empty() ? 0 : std::stoll(d.size() > 18 ? d.substr(d.size() - 18) : d);
}
// Makes no test for null, unlike the helpers above. It is used on date columns that the query's
// own period condition has filtered, and a null date does not pass that condition.
std::string Yyyymmdd(const ds::Field& f) { return kal::FormatDateTime("yyyymmdd", f.AsDateTime()); }

// The rate of a tax situation as the printer and the layout write it.
std::string Situacao(const std::string& totalizador, int bps) {
  // The letters are accepted single or doubled and come out single. Everything else is taken as a
  // rate, and LeItensVenda tells a taxed item by the four characters of that result.
  if (totalizador == "FF" || totalizador == "F") return "F";
  if (totalizador == "II" || totalizador == "I") return "I";
  if (totalizador == "NN" || totalizador == "N") return "N";
  return kal::Ajusta(std::to_string(bps), 4);
}

// An item's value: its quantity times its unit price cut to the cent, less
// its discount plus its surcharge.
std::int64_t ValorItem(const ds::Dataset& d, const char* qt, const char* unit, const char* desc, const char* acr) {
  // 1.5 units at 3.33 give 1500 * 333 / 1000 = 499, the half cent being cut; a discount of 0.50
  // then leaves 449. The cut comes before discount and surcharge are applied.
  const std::int64_t milli = Milli(d.FieldByName(qt));
  const std::int64_t price = Cents(d.FieldByName(unit));
  return milli * price / 1000 - Cents(d.FieldByName(desc)) + Cents(d.FieldByName(acr));
}

// Mixes two rows: CNPJ and state come from the branch where it has them, while name, address and
// contact are the company's. The fax is not read, so record 10 shows it as zeros.
void LeInformante(srv::TAdoConnection& c, const LinhaComando& l, sintegra::Dados& out) {
  static const q::Statement filial =
      Consulta("tvlFilial", {kFilial},
               {{"NRINSJURFILI", FT::String, 20}, {"SGESTADO", FT::String, 2}, {"CDEMPRESA", FT::String, 4}},
               "SELECT NRINSJURFILI, SGESTADO, CDEMPRESA FROM FILIAL WHERE CDFILIAL = :P_CDFILIAL");
  // The LEFT JOIN keeps a company whose municipality is not registered; its municipality name is
  // then empty.
  static const q::Statement empresa =
      Consulta("tvlEmpresa", {{"P_CDEMPRESA", q::ParamType::Text, 4}},
               {{"NMRAZSOCEMPR", FT::String, 60},
                {"NRINSJUREMPR", FT::String, 20},
                {"NRINSCESTA", FT::String, 20},
                {"DSENDEEMPR", FT::String, 60},
                {"NRLOGRADEMPR", FT::String, 10},
                {"DSCOMPENDEMP", FT::String, 40},
                {"NMBAIREMPR", FT::String, 40},
                {"NRCEPEMPR", FT::String, 9},
                {"NMCONTEMPR", FT::String, 40},
                {"NRTELEFOEMPR", FT::String, 20},
                {"NMMUNICIPIO", FT::String, 60},
                {"SGESTADO", FT::String, 2}},
               R"(SELECT E.NMRAZSOCEMPR, E.NRINSJUREMPR, E.NRINSCESTA, E.DSENDEEMPR, E.NRLOGRADEMPR, E.DSCOMPENDEMP,
 E.NMBAIREMPR, E.NRCEPEMPR, E.NMCONTEMPR, E.NRTELEFOEMPR, M.NMMUNICIPIO, M.SGESTADO
 FROM EMPRESA E LEFT JOIN MUNICIPIO M ON M.CDMUNICIPIO = E.CDMUNICIPIO
 WHERE E.CDEMPRESA = :P_CDEMPRESA)");
  ds::Dataset f = c.OpenQuery(filial, filial, {{"P_CDFILIAL", l.cdFilial}});
  // Without the branch or the company there is no establishment to declare, so reading stops here
  // before any movement is queried.
  if (f.RecordCount() == 0) throw DadosAusentes("filial " + l.cdFilial + " não encontrada na base");
  ds::Dataset e = c.OpenQuery(empresa, empresa, {{"P_CDEMPRESA", l.cdEmpresa}});
  if (e.RecordCount() == 0) throw DadosAusentes("empresa " + l.cdEmpresa + " não encontrada na base");
  sintegra::Informante& i = out.informante;
  // The establishment is the branch: its CNPJ, else the company's.
  i.cnpj = kal::LimpaDocumento(Texto(f.FieldByName("NRINSJURFILI")));
  if (i.cnpj.empty()) i.cnpj = kal::LimpaDocumento(Texto(e.FieldByName("NRINSJUREMPR")));
  // The registration given on the command line wins over the company's stored one.
  i.ie = !l.inscEstadual.empty() ? l.inscEstadual : Texto(e.FieldByName("NRINSCESTA"));
  i.nome = Texto(e.FieldByName("NMRAZSOCEMPR"));
  i.municipio = Texto(e.FieldByName("NMMUNICIPIO"));
  // LeNotas later copies this state to the notes, so it has to be settled first.
  i.uf = Texto(f.FieldByName("SGESTADO"));
  if (i.uf.empty()) i.uf = Texto(e.FieldByName("SGESTADO"));
  i.logradouro = Texto(e.FieldByName("DSENDEEMPR"));
  i.numero = Texto(e.FieldByName("NRLOGRADEMPR"));
  i.complemento = Texto(e.FieldByName("DSCOMPENDEMP"));
  i.bairro = Texto(e.FieldByName("NMBAIREMPR"));
  i.cep = Texto(e.FieldByName("NRCEPEMPR"));
  i.contato = Texto(e.FieldByName("NMCONTEMPR"));
  i.telefone = Texto(e.FieldByName("NRTELEFOEMPR"));
}

using ChaveZ = std::tuple<std::string, std::string, std::string>;  // register, printer number, yyyymmdd

// Gathers the first receipt numbers and the tax rows into maps first, then goes through the
// reductions and picks what belongs to each. Reductions with no recorded first receipt leave here
// with cooIni at 0, for LeItensVenda to fill.
void LeReducoes(srv::TAdoConnection& c, const LinhaComando& l, sintegra::Dados& out) {
  // clang-format off
  static const q::Statement reducoes = Consulta(
      "tvlReducoes", {kFilial, kIni, kFim},
      {{"CDCAIXA", FT::String, 3}, {"NRECFREDZ", FT::String, 3}, {"DTREDUCAOZ", FT::DateTime},
       {"NRSERIEREDZ", FT::String, 30}, {"NRREDREDZ", FT::String, 10}, {"NRULTCFREDZ", FT::String, 10},
       {"NRREINIREDZ", FT::String, 10}, {"VRVENBRUREDZ", FT::Float}, {"VRGRANTOTREDZ", FT::Float},
       {"VRSTRIBREDZ", FT::Float}, {"VRISENCREDZ", FT::Float}, {"VRNINCIDREDZ", FT::Float},
       {"VRTOTCANREDZ", FT::Float}, {"VRTOTDESREDZ", FT::Float}},
      R"(SELECT CDCAIXA, NRECFREDZ, DTREDUCAOZ, NRSERIEREDZ, NRREDREDZ, NRULTCFREDZ, NRREINIREDZ, VRVENBRUREDZ,
 VRGRANTOTREDZ, VRSTRIBREDZ, VRISENCREDZ, VRNINCIDREDZ, VRTOTCANREDZ, VRTOTDESREDZ
 FROM REDUCAOZ WHERE CDFILIAL = :P_CDFILIAL AND DTREDUCAOZ >= :P_DTINI AND DTREDUCAOZ <= :P_DTFIM
 ORDER BY DTREDUCAOZ, NRSERIEREDZ)");
  // The LEFT JOIN keeps tax rows whose tax is not registered. Their treatment is then empty, and
  // they count as ordinary rates below.
  static const q::Statement impostos = Consulta(
      "tvlImpostosReducao", {kFilial, kIni, kFim},
      {{"CDCAIXA", FT::String, 3}, {"NRECFREDZ", FT::String, 3}, {"DTREDUCAOZ", FT::DateTime},
       {"NRSEQALIQIMPRZ", FT::String, 2}, {"VRALIQIMPRZ", FT::Float}, {"VRBCALCIMPRZ", FT::Float},
       {"IDTRATIMPO", FT::String, 1}},
      R"(SELECT I.CDCAIXA, I.NRECFREDZ, I.DTREDUCAOZ, I.NRSEQALIQIMPRZ, I.VRALIQIMPRZ, I.VRBCALCIMPRZ, X.IDTRATIMPO
 FROM IMPOSTOREDZ I LEFT JOIN IMPOSTO X ON X.CDIMPOSTO = I.CDIMPOSTO
 WHERE I.CDFILIAL = :P_CDFILIAL AND I.DTREDUCAOZ >= :P_DTINI AND I.DTREDUCAOZ <= :P_DTFIM
 ORDER BY I.CDCAIXA, I.NRECFREDZ, I.DTREDUCAOZ, I.CDIMPOSTO, I.NRSEQALIQIMPRZ)");
  // The day is only a piece of text inside the counter's name, so the query cannot limit it to the
  // period. It fetches the counters by prefix and the exact name is looked up later.
  static const q::Statement inicio = Consulta(
      "tvlCupomInicial", {{"P_PREFIXO", q::ParamType::Text, 20}},
      {{"CDCONTADOR", FT::String, 120}, {"NRSEQUENCIAL", FT::String, 30}},
      "SELECT CDCONTADOR, NRSEQUENCIAL FROM NOVOCODIGO WHERE CDCONTADOR LIKE @STARTS(:P_PREFIXO)");
  // clang-format on
  const srv::Bindings periodo = {{"P_CDFILIAL", l.cdFilial}, {"P_DTINI", l.dataIni}, {"P_DTFIM", l.dataFim}};

  // The day's first receipt number, as the morning's reading recorded it.
  std::map<std::string, std::int64_t> primeiro;
  ds::Dataset ini = c.OpenQuery(inicio, inicio, {{"P_PREFIXO", "CUPINICIAL" + l.cdFilial}});
  for (ini.First(); !ini.Eof(); ini.Next())
    primeiro[Texto(ini.FieldByName("CDCONTADOR"))] = Inteiro(ini.FieldByName("NRSEQUENCIAL"));

  std::map<ChaveZ, std::vector<sintegra::Totalizador>> taxas;
  std::map<ChaveZ, std::int64_t> iss;
  ds::Dataset t = c.OpenQuery(impostos, impostos, periodo);
  for (t.First(); !t.Eof(); t.Next()) {
    const ChaveZ k{Texto(t.FieldByName("CDCAIXA")), Texto(t.FieldByName("NRECFREDZ")),
                   Yyyymmdd(t.FieldByName("DTREDUCAOZ"))};
    const std::int64_t v = Cents(t.FieldByName("VRBCALCIMPRZ"));
    // Rows marked "S" add up to a single ISS amount per reduction. The others stay one totalizer
    // per row, named by the rate: 17.00 becomes 1700 and then "1700". The amount is the tax base,
    // not the tax.
    if (Texto(t.FieldByName("IDTRATIMPO")) == "S") iss[k] += v;
    else taxas[k].push_back({kal::Ajusta(std::to_string(Bps(t.FieldByName("VRALIQIMPRZ"))), 4), v});
  }

  ds::Dataset z = c.OpenQuery(reducoes, reducoes, periodo);
  for (z.First(); !z.Eof(); z.Next()) {
    sintegra::Reducao r;
    const std::string caixa = Texto(z.FieldByName("CDCAIXA"));
    r.data = Yyyymmdd(z.FieldByName("DTREDUCAOZ"));
    r.serie = Texto(z.FieldByName("NRSERIEREDZ"));
    r.ordem = static_cast<int>(Inteiro(z.FieldByName("NRECFREDZ")));
    r.cooFin = Inteiro(z.FieldByName("NRULTCFREDZ"));
    r.crz = Inteiro(z.FieldByName("NRREDREDZ"));
    r.cro = Inteiro(z.FieldByName("NRREINIREDZ"));
    r.vendaBruta = Cents(z.FieldByName("VRVENBRUREDZ"));
    r.grandeTotal = Cents(z.FieldByName("VRGRANTOTREDZ"));
    // The counter is named after the day in the station's short date form.
    const std::string dia = kal::DateToStr(kal::DateOf(z.FieldByName("DTREDUCAOZ").AsDateTime()));
    // The name must match letter for letter: prefix, branch, register and day, with nothing
    // between them. A change of the station's date format would make the lookup miss and leave the
    // number to the fallback.
    const auto p = primeiro.find("CUPINICIAL" + l.cdFilial + caixa + dia);
    r.cooIni = p != primeiro.end() ? p->second : 0;  // else the day's first coupon (below)
    const ChaveZ k{caixa, Texto(z.FieldByName("NRECFREDZ")), r.data};
    // Indexing creates an empty list when the reduction has no tax rows, so it still gets the
    // fixed totalizers below. The order of the additions is the order of its 60A lines.
    r.totalizadores = taxas[k];
    // Added only when an ISS row exists, while the five totals below are added even at zero.
    if (iss.count(k)) r.totalizadores.push_back({"ISS", iss[k]});
    r.totalizadores.push_back({"F", Cents(z.FieldByName("VRSTRIBREDZ"))});
    r.totalizadores.push_back({"I", Cents(z.FieldByName("VRISENCREDZ"))});
    r.totalizadores.push_back({"N", Cents(z.FieldByName("VRNINCIDREDZ"))});
    r.totalizadores.push_back({"CANC", Cents(z.FieldByName("VRTOTCANREDZ"))});
    r.totalizadores.push_back({"DESC", Cents(z.FieldByName("VRTOTDESREDZ"))});
    out.reducoes.push_back(std::move(r));
  }
}

// One list for the item query, in the order of its SELECT. It is static, so the reference returned
// stays valid.
const std::vector<q::Column>& ColunasItem() {
  static const std::vector<q::Column> c = {
      {"NRSERIEIMPVND", FT::String, 30}, {"DTENTRVENDA", FT::DateTime},  {"NRCUPOMFIS", FT::String, 10},
      {"NRSERIEVND", FT::String, 5},     {"NRORDEMVND", FT::String, 10}, {"NRORDITCUPFIS", FT::String, 5},
      {"NRSEQUITVEND", FT::String, 4},   {"CDPRODUTO", FT::String, 20},  {"QTPRODVEND", FT::Float},
      {"VRUNITVEND", FT::Float},         {"VRDESITVEND", FT::Float},     {"VRACRITVEND", FT::Float},
      {"CDORDALIQIMPR", FT::String, 2},  {"VRALIQIMPR", FT::Float},      {"IDTPIMPOSFIS", FT::String, 1},
      {"VRPEALIMPFIS", FT::Float}};
  return c;
}

// Sorts each sold item into a fiscal coupon or a manual note, then uses the coupons to complete
// the reductions. It must run after LeReducoes, since that last step works on out.reducoes.
void LeItensVenda(srv::TAdoConnection& c, const LinhaComando& l, sintegra::Dados& out) {
  // The valid sales of the branch in the period: coupons of a fiscal printer
  // and sales written on a manual note.
  static const q::Statement itens =
      Consulta("tvlItensVenda", {kFilial, kIni, kFim}, ColunasItem(),
               R"(SELECT V.NRSERIEIMPVND, V.DTENTRVENDA, V.NRCUPOMFIS, V.NRSERIEVND, V.NRORDEMVND, I.NRORDITCUPFIS,
 I.NRSEQUITVEND, I.CDPRODUTO, I.QTPRODVEND, I.VRUNITVEND, I.VRDESITVEND, I.VRACRITVEND, I.CDORDALIQIMPR,
 I.VRALIQIMPR, A.IDTPIMPOSFIS, A.VRPEALIMPFIS
 FROM VENDA V JOIN ITEMVENDA I ON I.CDFILIAL = V.CDFILIAL AND I.CDCAIXA = V.CDCAIXA AND I.NRSEQVENDA = V.NRSEQVENDA
 LEFT JOIN ALIQIMPFIS A ON A.CDFILIAL = I.CDFILIAL AND A.CDPRODUTO = I.CDPRODUTO AND A.CDIMPOSTO = '01'
 WHERE V.CDFILIAL = :P_CDFILIAL AND V.DTENTRVENDA >= :P_DTINI AND V.DTENTRVENDA <= :P_DTFIM
 AND @NVL(V.IDSITUVENDA, 'O') <> 'C'
 AND ((V.NRSERIEIMPVND IS NOT NULL AND V.NRCUPOMFIS IS NOT NULL) OR V.NRSERIEVND IS NOT NULL)
 ORDER BY V.DTENTRVENDA, V.NRSERIEIMPVND, V.NRCUPOMFIS, V.NRSERIEVND, V.NRORDEMVND, I.NRSEQUITVEND)");
  ds::Dataset d =
      c.OpenQuery(itens, itens, {{"P_CDFILIAL", l.cdFilial}, {"P_DTINI", l.dataIni}, {"P_DTFIM", l.dataFim}});
  // Holds positions in out.manuais, not pointers, because adding a document may move the ones
  // already there.
  std::map<std::tuple<std::string, std::string, std::string>, std::size_t> manual;  // day, series, number
  for (d.First(); !d.Eof(); d.Next()) {
    const std::int64_t valor = ValorItem(d, "QTPRODVEND", "VRUNITVEND", "VRDESITVEND", "VRACRITVEND");
    std::string tot = Texto(d.FieldByName("CDORDALIQIMPR"));
    int bps = Bps(d.FieldByName("VRALIQIMPR"));
    if (tot.empty()) {  // no printer totalizer: the product's tax situation in the branch
      const std::string sit = Texto(d.FieldByName("IDTPIMPOSFIS"));
      tot = sit == "T" ? "01" : sit.empty() ? "N" : sit;
      bps = sit == "T" ? Bps(d.FieldByName("VRPEALIMPFIS")) : 0;
    }
    const std::string situacao = Situacao(tot, bps);
    // Rates are four characters long and the untaxed situations one, so the length alone tells
    // them apart.
    const bool tributado = situacao.size() == 4;
    const std::string data = Yyyymmdd(d.FieldByName("DTENTRVENDA"));
    const std::string serieManual = Texto(d.FieldByName("NRSERIEVND"));
    // The printer comes first: a sale with both a printer serial and a coupon number is a coupon,
    // even if it also carries a manual series.
    if (!Texto(d.FieldByName("NRSERIEIMPVND")).empty() && !Texto(d.FieldByName("NRCUPOMFIS")).empty()) {
      sintegra::ItemCupom i;
      i.data = data;
      i.serie = Texto(d.FieldByName("NRSERIEIMPVND"));
      i.coo = Inteiro(d.FieldByName("NRCUPOMFIS"));
      const std::int64_t ordem = Inteiro(d.FieldByName("NRORDITCUPFIS"));
      // The item's order on the coupon is preferred; where it is missing or zero, the item's
      // sequence in the sale stands in.
      i.item = static_cast<int>(ordem ? ordem : Inteiro(d.FieldByName("NRSEQUITVEND")));
      i.produto = Texto(d.FieldByName("CDPRODUTO"));
      i.quantidade = Milli(d.FieldByName("QTPRODVEND"));
      i.valor = valor;
      i.situacao = situacao;
      i.base = tributado ? valor : 0;
      // The fraction is cut per item: 999 cents at 1700 give 169, not 170. Untaxed items carry
      // neither base nor tax.
      i.icms = tributado ? valor * bps / 10000 : 0;
      out.itensCupom.push_back(std::move(i));
      continue;
    }
    // A manual note: its series letters, then its sub-series ("D1").
    std::size_t letras = 0;
    while (letras < serieManual.size() && !(serieManual[letras] >= '0' && serieManual[letras] <= '9')) ++letras;
    const std::int64_t numero = Inteiro(d.FieldByName("NRORDEMVND"));
    // The key uses the undivided series text and the number after conversion, so "0012" and "12"
    // are the same note. The first item of a note creates its document and later ones join it.
    const auto k = std::make_tuple(data, serieManual, std::to_string(numero));
    auto it = manual.find(k);
    if (it == manual.end()) {
      sintegra::DocManual doc;
      doc.data = data;
      doc.serie = serieManual.substr(0, letras);
      doc.subserie = serieManual.substr(letras);
      doc.numero = numero;
      out.manuais.push_back(std::move(doc));
      it = manual.emplace(k, out.manuais.size() - 1).first;
    }
    sintegra::ItemManual im;
    im.produto = Texto(d.FieldByName("CDPRODUTO"));
    im.quantidade = Milli(d.FieldByName("QTPRODVEND"));
    im.valor = valor;
    im.tributacao = tributado ? 'T' : situacao[0];
    im.aliquota = tributado ? bps : 0;
    out.manuais[it->second].itens.push_back(std::move(im));
  }
  // A reduction without the morning's first receipt starts at its day's first coupon.
  for (sintegra::Reducao& r : out.reducoes) {
    // Only the reductions LeReducoes left at zero are filled; a recorded number is kept.
    if (r.cooIni != 0) continue;
    std::int64_t menor = 0;
    for (const sintegra::ItemCupom& i : out.itensCupom)
      if (i.serie == r.serie && i.data == r.data && (menor == 0 || i.coo < menor)) menor = i.coo;
    // With no coupon found for that printer and day, the range starts and ends at the last receipt
    // number.
    r.cooIni = menor ? menor : r.cooFin;
  }
}

// Loads all items of the period into maps by series and number, then reads the notes and hands
// each its own list. This takes three queries in all, whatever the number of notes.
void LeNotas(srv::TAdoConnection& c, const LinhaComando& l, sintegra::Dados& out) {
  // clang-format off
  static const q::Statement notas = Consulta(
      "tvlNotas", {{"P_CDEMPRESA", q::ParamType::Text, 4}, kFilial, kIni, kDepois},
      {{"CDSERIE", FT::String, 3}, {"NRNOTAFISC", FT::String, 9}, {"DTEMISSAO", FT::DateTime},
       {"IDENTRSAIDOP", FT::String, 1}, {"IDSTATUS", FT::String, 1}, {"NRINSJURNF", FT::String, 20},
       {"CDSERIENFE", FT::String, 3}, {"CDMODELONF", FT::String, 2}},
      R"(SELECT N.CDSERIE, N.NRNOTAFISC, N.DTEMISSAO, N.IDENTRSAIDOP, N.IDSTATUS, N.NRINSJURNF, S.CDSERIENFE, S.CDMODELONF
 FROM NOTAFISCAL N LEFT JOIN SERIENF S ON S.CDEMPRESA = N.CDEMPRESA AND S.CDSERIE = N.CDSERIE
 WHERE N.CDEMPRESA = :P_CDEMPRESA AND N.CDFILIAL = :P_CDFILIAL AND N.DTEMISSAO >= :P_DTINI
 AND N.DTEMISSAO < :P_DTDEPOIS
 ORDER BY N.DTEMISSAO, N.CDSERIE, N.NRNOTAFISC)");
  // Both item queries have the same shape and differ only in name and tables, so one lambda writes
  // them. Only fixed table names are joined into the text; branch, company and dates go in as
  // parameters.
  auto itensDe = [](const char* nome, const std::string& item, const std::string& imposto) {
    return Consulta(
        nome, {{"P_CDEMPRESA", q::ParamType::Text, 4}, kFilial, kIni, kDepois},
        {{"CDSERIE", FT::String, 3}, {"NRNOTAFISC", FT::String, 9}, {"NRSEQITPROD", FT::String, 4},
         {"CDPRODUTO", FT::String, 20}, {"QTITEMPROD", FT::Float}, {"VRUNITITEM", FT::Float},
         {"VRDESCITEM", FT::Float}, {"VRFRETEITEM", FT::Float}, {"VRSEGURITEM", FT::Float},
         {"VROUTRASDESPITEM", FT::Float}, {"CDFISOPENTF", FT::String, 5}, {"CDSITUTRIBITNFE", FT::String, 3},
         {"VRALIQITEM", FT::Float}, {"VRBASEITEM", FT::Float}},
        "SELECT I.CDSERIE, I.NRNOTAFISC, I.NRSEQITPROD, I.CDPRODUTO, I.QTITEMPROD, I.VRUNITITEM, I.VRDESCITEM,"
        " I.VRFRETEITEM, I.VRSEGURITEM, I.VROUTRASDESPITEM, I.CDFISOPENTF, T.CDSITUTRIBITNFE, T.VRALIQITEM,"
        " T.VRBASEITEM\n FROM " + item + " I JOIN NOTAFISCAL N ON N.CDEMPRESA = I.CDEMPRESA AND N.CDSERIE = I.CDSERIE"
        " AND N.NRNOTAFISC = I.NRNOTAFISC\n LEFT JOIN " + imposto + " T ON T.CDEMPRESA = I.CDEMPRESA AND"
        " T.CDSERIE = I.CDSERIE AND T.NRNOTAFISC = I.NRNOTAFISC AND T.NRSEQITPROD = I.NRSEQITPROD AND T.CDIMPOSTO = '01'\n"
        " WHERE N.CDEMPRESA = :P_CDEMPRESA AND N.CDFILIAL = :P_CDFILIAL AND N.DTEMISSAO >= :P_DTINI"
        " AND N.DTEMISSAO < :P_DTDEPOIS\n ORDER BY I.CDSERIE, I.NRNOTAFISC, I.NRSEQITPROD");
  };
  // clang-format on
  static const q::Statement itens = itensDe("tvlItensNota", "ITEMPRODUTO", "ITEMPROIMPOS");
  // Notes brought in from elsewhere keep their items in the AUX tables.
  static const q::Statement itensAux = itensDe("tvlItensNotaAux", "ITEMPRODUTOAUX", "ITEMPROIMPOSAUX");
  // Notes carry a time of day, so the upper limit is the midnight after the last day, tested with
  // <. TDateTime counts in days, hence the + 1; a note of 18:00 on the last day stays in.
  const srv::Bindings b = {{"P_CDEMPRESA", l.cdEmpresa},
                           {"P_CDFILIAL", l.cdFilial},
                           {"P_DTINI", l.dataIni},
                           {"P_DTDEPOIS", kal::TDateTime(l.dataFim.value + 1)}};
  std::map<std::pair<std::string, std::string>, std::vector<sintegra::ItemNota>> porNota, porNotaAux;
  for (auto [st, destino] : {std::pair{&itens, &porNota}, std::pair{&itensAux, &porNotaAux}}) {
    ds::Dataset d = c.OpenQuery(*st, *st, b);
    for (d.First(); !d.Eof(); d.Next()) {
      sintegra::ItemNota it;
      // Record 54 has three positions for the item, so item 1001 is written as 1.
      it.item = static_cast<int>(Inteiro(d.FieldByName("NRSEQITPROD")) % 1000);
      it.produto = Texto(d.FieldByName("CDPRODUTO"));
      it.quantidade = Milli(d.FieldByName("QTITEMPROD"));
      // Cut to the cent as in ValorItem, but the discount stays apart: record 54 shows it in its
      // own field and record 50 subtracts it, so taking it off here would count it twice.
      it.valor = it.quantidade * Cents(d.FieldByName("VRUNITITEM")) / 1000;
      it.desconto = Cents(d.FieldByName("VRDESCITEM"));
      it.frete = Cents(d.FieldByName("VRFRETEITEM"));
      it.seguro = Cents(d.FieldByName("VRSEGURITEM"));
      it.outrasDespesas = Cents(d.FieldByName("VROUTRASDESPITEM"));
      it.cfop = Texto(d.FieldByName("CDFISOPENTF"));
      it.cst = Texto(d.FieldByName("CDSITUTRIBITNFE"));
      it.aliquota = Bps(d.FieldByName("VRALIQITEM"));
      it.base = Cents(d.FieldByName("VRBASEITEM"));
      (*destino)[{Texto(d.FieldByName("CDSERIE")), Texto(d.FieldByName("NRNOTAFISC"))}].push_back(std::move(it));
    }
  }
  ds::Dataset n = c.OpenQuery(notas, notas, b);
  for (n.First(); !n.Eof(); n.Next()) {
    sintegra::Nota nota;
    const std::pair<std::string, std::string> k{Texto(n.FieldByName("CDSERIE")), Texto(n.FieldByName("NRNOTAFISC"))};
    nota.cnpj = kal::LimpaDocumento(Texto(n.FieldByName("NRINSJURNF")));
    nota.ie = "ISENTO";  // the store keeps no state registration of the other party
    nota.data = Yyyymmdd(n.FieldByName("DTEMISSAO"));
    nota.modelo = Texto(n.FieldByName("CDMODELONF"));
    if (nota.modelo.empty()) nota.modelo = "55";
    nota.serie = Texto(n.FieldByName("CDSERIENFE"));
    // The electronic series is preferred; the store's own series code serves when the series is
    // not registered or has none.
    if (nota.serie.empty()) nota.serie = k.first;
    nota.numero = k.second;
    nota.emitente = Texto(n.FieldByName("IDENTRSAIDOP")) == "E" ? 'T' : 'P';
    // Cancelled notes are kept, because record 50 still declares them with this mark; only their
    // items are left out of record 54.
    nota.situacao = Texto(n.FieldByName("IDSTATUS")) == "C" ? 'S' : 'N';
    // The AUX items are used only when the main table has none for this note; the two are never
    // mixed. A note found in neither gets an empty list.
    nota.itens = porNota.count(k) ? porNota[k] : porNotaAux[k];
    // Operations abroad (CFOP 3xxx, 7xxx) name the state "EX"; the store
    // keeps no state of the other party, so the others take the branch's.
    const std::string cfop = nota.itens.empty() ? std::string() : nota.itens.front().cfop;
    // The first item's CFOP decides for the whole note, and the test for empty has to come before
    // its first character is read.
    nota.uf = !cfop.empty() && (cfop[0] == '3' || cfop[0] == '7') ? "EX" : out.informante.uf;
    out.notas.push_back(std::move(nota));
  }
}

// Reads the whole product table, sold or not; Compor picks the codes that the other records used.
void LeProdutos(srv::TAdoConnection& c, const LinhaComando& l, sintegra::Dados& out) {
  // clang-format off
  static const q::Statement produtos = Consulta(
      "tvlProdutos", {kFilial},
      {{"CDPRODUTO", FT::String, 20}, {"NMPRODUTO", FT::String, 50}, {"SGUNIDADE", FT::String, 10},
       {"CDCLASFISC", FT::String, 10}, {"IDTPIMPOSFIS", FT::String, 1}, {"VRPEALIMPFIS", FT::Float}},
      R"(SELECT P.CDPRODUTO, P.NMPRODUTO, P.SGUNIDADE, P.CDCLASFISC, A.IDTPIMPOSFIS, A.VRPEALIMPFIS
 FROM PRODUTO P LEFT JOIN ALIQIMPFIS A ON A.CDFILIAL = :P_CDFILIAL AND A.CDPRODUTO = P.CDPRODUTO AND A.CDIMPOSTO = '01'
 ORDER BY P.CDPRODUTO)");
  ds::Dataset d = c.OpenQuery(produtos, produtos, {{"P_CDFILIAL", l.cdFilial}});
  // clang-format on
  for (d.First(); !d.Eof(); d.Next()) {
    sintegra::Produto p;
    p.codigo = Texto(d.FieldByName("CDPRODUTO"));
    p.descricao = Texto(d.FieldByName("NMPRODUTO"));
    p.unidade = Texto(d.FieldByName("SGUNIDADE"));
    p.ncm = Texto(d.FieldByName("CDCLASFISC"));
    const std::string sit = Texto(d.FieldByName("IDTPIMPOSFIS"));
    // Unlike in the sales items, a substituted product ("F") keeps its rate here, as record 75
    // describes the product and not a sale.
    p.aliquotaIcms = sit == "T" || sit == "F" ? Bps(d.FieldByName("VRPEALIMPFIS")) : 0;
    // The key is looked up before the assignment moves p, so p.codigo is still whole when it is
    // read. The key is the trimmed code, the form Compor searches by.
    out.produtos[p.codigo] = std::move(p);
  }
}

}  // namespace

// Establishment before notes, reductions before sales: in both pairs the second reader uses what
// the first left in d. Products depend on nothing before them.
sintegra::Dados LeDadosSintegra(srv::TAdoConnection& loja, const LinhaComando& linha) {
  sintegra::Dados d;
  d.dataIni = kal::FormatDateTime("yyyymmdd", linha.dataIni);
  d.dataFim = kal::FormatDateTime("yyyymmdd", linha.dataFim);
  LeInformante(loja, linha, d);
  LeReducoes(loja, linha, d);
  LeItensVenda(loja, linha, d);
  LeNotas(loja, linha, d);
  LeProdutos(loja, linha, d);
  return d;
}

}  // namespace tvltab
