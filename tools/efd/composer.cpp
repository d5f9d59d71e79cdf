/*
 * Turns an Arquivo into the lines of an EFD file. ComporEfd builds a one-use Composer whose run()
 * checks the input, settles the layout version, marks what later blocks name, and then appends the
 * blocks in order to one vector. The order carries data: referencias fills the sets bloco0 prints,
 * blocoC adds up the debits and credits blocoE settles, and bloco9 counts the lines already
 * written. Linha turns typed values into field text through the exported formatters.
 */
#include "tools/efd/composer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>

#include "kal/files.h"
#include "kal/text.h"

namespace efd {

namespace {

// Formats a scaled integer without floating point: -5 with 2 decimals splits into 0 and 5, the
// fraction is padded to "05", and the result is "-0,05". Needs at least one decimal, because the
// fraction has at least one digit and the pad length is unsigned.
std::string digits(std::int64_t v, int decimals) {
  const bool neg = v < 0;
  // Negating the smallest int64 would overflow, so 1 is added before the negation and again after
  // it, unsigned: -5 becomes 4, then 5.
  const std::uint64_t u = neg ? static_cast<std::uint64_t>(-(v + 1)) + 1 : static_cast<std::uint64_t>(v);
  std::uint64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  std::string frac = std::to_string(u % scale);
  frac.insert(0, static_cast<std::size_t>(decimals) - frac.size(), '0');
  return (neg ? "-" : "") + std::to_string(u / scale) + "," + frac;
}

// Reads decimal despite the leading zeros ("013" is 13), so layouts can be compared by size; text
// that does not start with a number throws.
int versionNumber(const std::string& v) { return std::stoi(v); }

// One line of the file: its fields, in layout order.
class Linha {
 public:
  explicit Linha(std::string reg) { campos_.push_back(std::move(reg)); }
  // The other typed setters end here, so each value passes through Texto and cannot break the
  // line. The order of the chained calls is the order of the fields.
  Linha& t(std::string_view s) {
    campos_.push_back(Texto(s));
    return *this;
  }
  Linha& v(Centavos c) { return t(Valor(c)); }
  Linha& q(Milesimos m) { return t(Quantidade(m)); }
  Linha& a(Centesimos x) { return t(Aliquota(x)); }
  Linha& d(kal::TDateTime x) { return t(DataEfd(x)); }
  // Fields are known by position alone, so an absent value still needs its empty place.
  Linha& vazio(int n = 1) {
    for (int i = 0; i < n; ++i) campos_.emplace_back();
    return *this;
  }
  // Linha("C001").t("0") gives "|C001|0|"; an empty field shows as two adjacent bars.
  std::string str() const {
    std::string s = "|";
    for (const auto& c : campos_) s += c + "|";
    return s;
  }

 private:
  std::vector<std::string> campos_;
};

std::string situacao(Situacao s) {
  switch (s) {
    case Situacao::Regular: return "00";
    case Situacao::Cancelado: return "02";
    case Situacao::Denegado: return "04";
    case Situacao::Inutilizado: return "05";
  }
  return "00";
}

// The analytic rows of a document's items, one per CST x CFOP x rate, ordered.
std::vector<Analitico> analiticosDe(const std::vector<ItemDocumento>& itens) {
  // The map merges items with equal keys and sorts the rows by CST, then CFOP, then rate. Two
  // items of 1000 and 500 cents under one key become a single row of 1500.
  std::map<std::tuple<std::string, std::string, Centesimos>, Analitico> m;
  for (const auto& it : itens) {
    Analitico& a = m[{it.cst, it.cfop, it.aliq}];
    a.cst = it.cst;
    a.cfop = it.cfop;
    a.aliq = it.aliq;
    a.vlOpr += it.valor;
    a.vlBc += it.vlBc;
    a.vlIcms += it.vlIcms;
  }
  std::vector<Analitico> r;
  for (auto& [k, a] : m) r.push_back(a);
  return r;
}

std::string descricaoUnidade(const std::string& u) {
  static const std::map<std::string, std::string> nomes = {
      {"UN", "UNIDADE"}, {"UND", "UNIDADE"},  {"KG", "QUILOGRAMA"}, {"G", "GRAMA"},      {"LT", "LITRO"},
      {"L", "LITRO"},    {"ML", "MILILITRO"}, {"CX", "CAIXA"},      {"PC", "PECA"},      {"DZ", "DUZIA"},
      {"PCT", "PACOTE"}, {"GF", "GARRAFA"},   {"LATA", "LATA"},     {"PORCAO", "PORCAO"}};
  // A unit the table lacks is described by its own code.
  const auto it = nomes.find(kal::UpperCase(u));
  return it == nomes.end() ? u : it->second;
}

// The first digit of a CFOP gives the direction: 5 to 7 outbound, 1 to 3 inbound. An empty code is
// neither.
bool saida(const std::string& cfop) { return !cfop.empty() && cfop[0] >= '5' && cfop[0] <= '7'; }
bool entrada(const std::string& cfop) { return !cfop.empty() && cfop[0] >= '1' && cfop[0] <= '3'; }

// Holds a reference to the input and pointers into it, so the Arquivo must outlive it and stay
// unchanged. Serves one run(): the lines and totals accumulate and are not reset.
struct Composer {
  explicit Composer(const Arquivo& arq) : a(arq) {}
  const Arquivo& a;
  std::string ver;
  int nver = 0;
  std::vector<std::string> out;

  void add(const Linha& l) { out.push_back(l.str()); }
  // Closes the block that began at line `from`: its X990 counts its own lines.
  void fecha(const std::string& bloco, std::size_t from) {
    // The extra 1 is the closing line itself: an empty block has its 001 line before it, so its
    // 990 says 2.
    const auto n = static_cast<std::int64_t>(out.size() - from) + 1;
    add(Linha(bloco + "990").t(std::to_string(n)));
  }
  void vazio(const std::string& bloco) {
    const std::size_t from = out.size();
    // "1" marks a block without data; blocks with content open with "0".
    add(Linha(bloco + "001").t("1"));
    fecha(bloco, from);
  }

  // Filled by checa(), which must therefore run before any lookup by code.
  std::map<std::string, const Item*> itens;
  std::map<std::string, const Participante*> participantes;
  // Sets, so that block 0 lists each code once however often it is used, in sorted order.
  std::set<std::string> itensUsados, unidadesUsadas, participantesUsados;

  const Item& item(const std::string& codigo, const char* onde) {
    const auto it = itens.find(codigo);
    if (it == itens.end())
      throw std::invalid_argument(std::string(onde) + " names the item \"" + codigo +
                                  "\", which the file has no 0200 for");
    return *it->second;
  }
  void usaItem(const std::string& codigo, const std::string& unidade, const char* onde) {
    const Item& i = item(codigo, onde);
    itensUsados.insert(codigo);
    // Both units need a 0190 line: the item's own, which its 0200 names, and the one of the
    // movement, which may differ.
    unidadesUsadas.insert(i.unidade);
    if (!unidade.empty()) unidadesUsadas.insert(unidade);
  }
  void usaParticipante(const std::string& codigo, const char* onde) {
    // An empty code names nobody, so there is nothing to look up or list.
    if (codigo.empty()) return;
    if (!participantes.count(codigo))
      throw std::invalid_argument(std::string(onde) + " names the participant \"" + codigo +
                                  "\", which the file has no 0150 for");
    participantesUsados.insert(codigo);
  }

  void checa() {
    const auto i = kal::DecodeDateTime(a.dtIni), f = kal::DecodeDateTime(a.dtFin);
    if (i.year != f.year || i.month != f.month || a.dtFin < a.dtIni)
      throw std::invalid_argument("the period " + DataEfd(a.dtIni) + " to " + DataEfd(a.dtFin) +
                                  " is not inside one calendar month");
    if (a.perfil != "A" && a.perfil != "B")
      throw std::invalid_argument("profile \"" + a.perfil + "\": this file is made for profile A or B");
    if (a.codFin != "0" && a.codFin != "1")
      throw std::invalid_argument("purpose \"" + a.codFin + "\": 0 (original) or 1 (substitute)");
    // The two sides are equal when both are missing and also when both are given, so exactly one
    // must be filled.
    if (a.estabelecimento.cnpj.empty() == a.estabelecimento.cpf.empty())
      throw std::invalid_argument("the establishment needs its CNPJ or its CPF (one of them)");
    for (const auto& it : a.itens) {
      if (it.codigo.empty()) throw std::invalid_argument("an item without a code");
      // emplace does not replace an existing key, and its false result reveals the duplicate.
      if (!itens.emplace(it.codigo, &it).second)
        throw std::invalid_argument("the item \"" + it.codigo + "\" is given twice");
    }
    for (const auto& p : a.participantes)
      if (!participantes.emplace(p.codigo, &p).second)
        throw std::invalid_argument("the participant \"" + p.codigo + "\" is given twice");
  }

  // What the registers below block 0 name, so that block 0 holds only that.
  void referencias() {
    for (const auto& d : a.documentos) usaParticipante(d.codPart, "C100");
    for (const auto& e : a.ecfs)
      for (const auto& z : e.reducoes) {
        // The conditions here mirror those in c400. If the two drift apart, block 0 lacks an item
        // that a line names, or lists one that none does.
        if (a.perfil == "B")
          for (const auto& t : z.totalizadores)
            for (const auto& r : t.itens) usaItem(r.codItem, r.unidade, "C425");
        if (a.perfil == "A")
          for (const auto& c : z.cupons)
            if (!c.cancelado)
              for (const auto& it : c.itens) usaItem(it.codItem, it.unidade, "C470");
      }
    if (a.inventario)
      for (const auto& h : a.inventario->itens) {
        usaItem(h.codItem, h.unidade, "H010");
        // With "0" blocoH leaves the participant field empty, so no 0150 is called for.
        if (h.indProp != "0") usaParticipante(h.codPart, "H010");
      }
  }

  void bloco0() {
    const std::size_t from = out.size();
    const Estabelecimento& e = a.estabelecimento;
    // clang-format off
    add(Linha("0000").t(ver).t(a.codFin).d(a.dtIni).d(a.dtFin).t(e.nome).t(e.cnpj).t(e.cpf).t(e.uf).t(e.ie)
            .t(e.codMun).t(e.im).t(e.suframa).t(a.perfil).t(a.indAtiv));
    // clang-format on
    add(Linha("0001").t("0"));
    // clang-format off
    add(Linha("0005").t(e.fantasia).t(e.cep).t(e.endereco).t(e.numero).t(e.complemento).t(e.bairro).t(e.fone)
            .t(e.fax).t(e.email));
    // clang-format on
    const Contabilista& c = a.contabilista;
    // clang-format off
    add(Linha("0100").t(c.nome).t(c.cpf).t(c.crc).t(c.cnpj).t(c.cep).t(c.endereco).t(c.numero).t(c.complemento)
            .t(c.bairro).t(c.fone).t(c.fax).t(c.email).t(c.codMun));
    // clang-format on
    for (const auto& p : a.participantes) {
      // Participants keep the order of the input, while units and items below follow their sorted
      // sets.
      if (!participantesUsados.count(p.codigo)) continue;
      // clang-format off
      add(Linha("0150").t(p.codigo).t(p.nome).t(p.codPais).t(p.cnpj).t(p.cpf).t(p.ie).t(p.codMun).t(p.suframa)
              .t(p.endereco).t(p.numero).t(p.complemento).t(p.bairro));
      // clang-format on
    }
    for (const auto& u : unidadesUsadas) add(Linha("0190").t(u).t(descricaoUnidade(u)));
    for (const auto& codigo : itensUsados) {
      // at() finds each code, since usaItem records only codes that item() has looked up.
      const Item& i = *itens.at(codigo);
      // The field before the rate takes the first two digits of the NCM after one empty place:
      // "22030000" gives "22", and a shorter code gives nothing. A missing rate leaves its field
      // empty, which differs from a rate of zero, printed "0,00".
      Linha l("0200");
      // clang-format off
      l.t(i.codigo).t(i.descricao).t(i.codBarra).vazio().t(i.unidade).t(i.tipo).t(i.ncm).vazio()
          .t(i.ncm.size() >= 2 ? i.ncm.substr(0, 2) : "").vazio();
      // clang-format on
      if (i.aliqIcms) l.a(*i.aliqIcms);
      else l.vazio();
      // Older layouts end the line one field earlier, so the field is left out rather than written
      // empty.
      if (nver >= 11) l.t(i.cest);  // CEST from the 2017 layout
      add(l);
    }
    fecha("0", from);
  }

  // Running ICMS totals in cents. c100 and c400 add to them and blocoE reads them, so block C must
  // be composed first.
  Centavos debitos = 0, creditos = 0;

  void c100(const Documento& d) {
    const bool nfce = d.modelo == "65";
    // Model 65 drops the participant, and an unused number has no key to show.
    Linha l("C100");
    // clang-format off
    l.t(d.saida ? "1" : "0").t(d.emissaoPropria ? "0" : "1").t(nfce ? "" : d.codPart).t(d.modelo)
        .t(situacao(d.situacao)).t(d.serie).t(d.numero).t(d.situacao == Situacao::Inutilizado ? "" : d.chave);
    // clang-format on
    if (d.situacao != Situacao::Regular) {  // cancelled, denied and unused numbers: identification only
      // 20 is the 13 fields written for a regular document plus the 7 that close it, so the field
      // count stays the same. The return also keeps these documents out of C190 and of the ICMS
      // totals.
      l.vazio(20);
      add(l);
      return;
    }
    Centavos doc = 0, desc = 0, bc = 0, icms = 0;
    for (const auto& it : d.itens) {
      doc += it.valor;
      desc += it.desconto;
      bc += it.vlBc;
      icms += it.vlIcms;
    }
    // Item values are taken as net of discount, so the goods total adds it back: 900 with a
    // discount of 100 gives "9,00" for the document and "10,00" for the goods.
    l.d(d.data).d(d.data).v(doc).t("0").v(desc).v(0).v(doc + desc).t("9").v(0).v(0).v(0).v(bc).v(icms);
    if (nfce) l.vazio(7);
    else l.v(0).v(0).v(0).v(0).v(0).v(0).v(0);
    add(l);
    for (const auto& an : analiticosDe(d.itens)) {
      // clang-format off
      add(Linha("C190").t(an.cst).t(an.cfop).a(an.aliq).v(an.vlOpr).v(an.vlBc).v(an.vlIcms).v(0).v(0).v(0).v(0)
              .vazio());
      // clang-format on
      if (d.saida && saida(an.cfop)) debitos += an.vlIcms;
      // Document and CFOP must agree on the direction, here as in the debit test above; a row
      // where they disagree is written but enters neither total.
      if (!d.saida && entrada(an.cfop)) creditos += an.vlIcms;
    }
  }

  // The loops follow the file's hierarchy: a child line carries no key to its parent and belongs
  // to the nearest parent above it, so the order of the add calls matters.
  void c400(const Ecf& e) {
    add(Linha("C400").t(e.codMod).t(e.modelo).t(e.serie).t(e.caixa));
    for (const auto& z : e.reducoes) {
      add(Linha("C405").d(z.data).t(z.cro).t(z.crz).t(z.cooFin).v(z.gtFin).v(z.vlBrt));
      for (const auto& t : z.totalizadores) {
        add(Linha("C420").t(t.codigo).v(t.valor).t(t.nrTot).t(t.descricao));
        if (a.perfil == "B")
          for (const auto& r : t.itens) add(Linha("C425").t(r.codItem).q(r.qtd).t(r.unidade).v(r.valor).vazio(2));
      }
      if (a.perfil == "A")
        for (const auto& c : z.cupons) {
          Linha l("C460");
          l.t(e.codMod).t(c.cancelado ? "02" : "00").t(c.coo);
          if (c.cancelado) {
            // Stands for the date, value, two empty fields, document number and name of a valid
            // coupon. Skipping the items matches referencias, which does not mark them as used.
            l.vazio(6);
            add(l);
            continue;
          }
          l.d(c.data).v(c.valor).vazio(2).t(c.cpfCnpj).t(c.nome);
          add(l);
          // clang-format off
          for (const auto& it : c.itens)
            add(Linha("C470").t(it.codItem).q(it.qtd).q(it.qtdCanc).t(it.unidade).v(it.valor).t(it.cst).t(it.cfop)
                    .a(it.aliq).vazio(2));
          // clang-format on
        }
      for (const auto& an : z.analiticos) {
        add(Linha("C490").t(an.cst).t(an.cfop).a(an.aliq).v(an.vlOpr).v(an.vlBc).v(an.vlIcms).vazio());
        // Each C490 row counts as a debit, with no test of its CFOP.
        debitos += an.vlIcms;
      }
    }
  }

  void blocoC() {
    // Decided before the first line is written, because C001 must already say whether data
    // follows.
    if (a.documentos.empty() && a.ecfs.empty()) return vazio("C");
    const std::size_t from = out.size();
    add(Linha("C001").t("0"));
    for (const auto& d : a.documentos) c100(d);
    for (const auto& e : a.ecfs) c400(e);
    fecha("C", from);
  }

  void blocoE() {
    const std::size_t from = out.size();
    add(Linha("E001").t("0"));
    add(Linha("E100").d(a.dtIni).d(a.dtFin));
    // At most one of the two results is above zero. Debits of 1000 and credits of 700 give 300 due
    // and nothing to carry; swapped, nothing is due and 300 is carried forward.
    const Centavos saldo = debitos - creditos;
    const Centavos apurado = std::max<Centavos>(saldo, 0);
    const Centavos transportar = std::max<Centavos>(-saldo, 0);
    // clang-format off
    add(Linha("E110").v(debitos).v(0).v(0).v(0).v(creditos).v(0).v(0).v(0).v(0).v(apurado).v(0).v(apurado)
            .v(transportar).v(0));
    // clang-format on
    if (apurado > 0) {
      const auto p = kal::DecodeDateTime(a.dtIni);
      // The tax falls due in the month after the period, so December rolls over to January of the
      // next year.
      const int y = p.month == 12 ? p.year + 1 : p.year, m = p.month == 12 ? 1 : p.month + 1;
      // Keeps the due day inside that month: 31 becomes 30 in April, and 0 becomes 1.
      const int dia = std::clamp(a.obrigacao.diaVencimento, 1, kal::DaysInMonth(y, m));
      char mesRef[8];
      std::snprintf(mesRef, sizeof mesRef, "%02d%04d", p.month, p.year);
      // clang-format off
      add(Linha("E116").t(a.obrigacao.codOr).v(apurado).d(kal::EncodeDate(y, m, dia)).t(a.obrigacao.codRec)
              .vazio(4).t(mesRef));
      // clang-format on
    }
    fecha("E", from);
  }

  void blocoH() {
    if (!a.inventario) return vazio("H");
    const std::size_t from = out.size();
    const Inventario& inv = *a.inventario;
    add(Linha("H001").t("0"));
    Centavos total = 0;
    // Summed from the same items as the H010 lines, so the header always agrees with its details.
    for (const auto& h : inv.itens) total += h.vlItem;
    Linha h005("H005");
    h005.d(inv.data).v(total);
    if (nver >= 6) h005.t(inv.motivo);  // the reason from July 2012
    add(h005);
    for (const auto& h : inv.itens) {
      // The unit value is floating point rather than a scaled integer, so it bypasses digits():
      // 1.5 is printed with six decimals and becomes "1,500000".
      char unit[64];
      std::snprintf(unit, sizeof unit, "%.6f", h.vlUnit);
      std::string vu = unit;
      std::replace(vu.begin(), vu.end(), '.', ',');
      Linha l("H010");
      l.t(h.codItem).t(h.unidade).q(h.qtd).t(vu).v(h.vlItem).t(h.indProp).t(h.indProp == "0" ? "" : h.codPart).vazio(2);
      if (nver >= 9) l.v(0);  // VL_ITEM_IR from 2015
      add(l);
    }
    fecha("H", from);
  }

  void bloco1() {
    const std::size_t from = out.size();
    add(Linha("1001").t("0"));
    // The number of flags grew with the layout: 9 up to version 11, 12 in versions 12 and 13, and
    // 13 from version 14.
    const int flags = nver >= 14 ? 13 : nver >= 12 ? 12 : 9;
    Linha l("1010");
    for (int i = 0; i < flags; ++i) l.t("N");
    add(l);
    fecha("1", from);
  }

  void bloco9() {
    // The register types in order of first appearance, with their counts.
    std::vector<std::string> ordem;
    std::map<std::string, std::int64_t> n;
    for (const auto& l : out) {
      // Skips the leading bar and takes the four-character register code: "|C100|..." gives
      // "C100".
      const std::string reg = l.substr(1, 4);
      if (!n.count(reg)) ordem.push_back(reg);
      ++n[reg];
    }
    // Block 9 must count itself, but its lines do not exist yet, so its four types are added by
    // hand.
    ordem.push_back("9001");
    ordem.push_back("9900");
    ordem.push_back("9990");
    ordem.push_back("9999");
    n["9001"] = 1;
    n["9990"] = 1;
    n["9999"] = 1;
    // There is one 9900 line per type, its own included: 20 types in the earlier blocks make 24
    // lines.
    n["9900"] = static_cast<std::int64_t>(ordem.size());
    add(Linha("9001").t("0"));
    for (const auto& reg : ordem) add(Linha("9900").t(reg).t(std::to_string(n[reg])));
    // The 3 are 9001, 9990 and 9999, so 24 lines of 9900 give 27.
    add(Linha("9990").t(std::to_string(n["9900"] + 3)));
    // The size is read before this line is appended; the 1 adds it to the total of the file.
    add(Linha("9999").t(std::to_string(out.size() + 1)));
  }

  std::vector<std::string> run() {
    checa();
    // A version given in the input wins over the one derived from the period.
    ver = a.versao.empty() ? VersaoLeiaute(a.dtIni) : a.versao;
    nver = versionNumber(ver);
    referencias();
    bloco0();
    // Below its version a block is left out altogether, not written as empty; the same holds for G
    // and K.
    if (nver >= 13) vazio("B");  // from 2019
    blocoC();
    vazio("D");
    blocoE();
    if (nver >= 4) vazio("G");  // from 2011
    blocoH();
    if (nver >= 10) vazio("K");  // from 2016
    bloco1();
    bloco9();
    // out is a member, so a plain return would copy it.
    return std::move(out);
  }
};

}  // namespace

std::string VersaoLeiaute(kal::TDateTime dtIni) {
  const auto p = kal::DecodeDateTime(dtIni);
  int v;
  // 2008 gives 1 and 2011 gives 4, with earlier years held at 1. As 2012 uses two versions, 5
  // until June and 6 from July, later years subtract 2006 instead of 2007.
  if (p.year <= 2011) v = std::max(1, p.year - 2007);
  else if (p.year == 2012) v = p.month <= 6 ? 5 : 6;
  else v = std::min(20, p.year - 2006);  // 2013: 007 ... 2026 onwards: 020
  const std::string s = std::to_string(v);
  // Pads to three digits: "7" becomes "007".
  return std::string(3 - std::min<std::size_t>(3, s.size()), '0') + s;
}

std::string Valor(Centavos v) { return digits(v, 2); }
std::string Quantidade(Milesimos q) { return digits(q, 3); }
std::string Aliquota(Centesimos a) { return digits(a, 2); }

std::string DataEfd(kal::TDateTime d) {
  const auto p = kal::DecodeDateTime(d);
  char s[16];
  std::snprintf(s, sizeof s, "%02d%02d%04d", p.day, p.month, p.year);
  return s;
}

std::string Texto(std::string_view s) {
  // The layout's text is Latin-1: typographic punctuation becomes its plain
  // form, another character the code page lacks its nearest letter (or "?").
  std::string plano;
  // No increment here: NextCodePoint moves i past the character it read.
  for (std::size_t i = 0; i < s.size();) {
    const char32_t c = kal::NextCodePoint(s, i);
    switch (c) {
      case U'\u2013':
      case U'\u2014': plano += '-'; break;
      case U'\u2018':
      case U'\u2019': plano += '\''; break;
      case U'\u201C':
      case U'\u201D': plano += '"'; break;
      case U'\u2026': plano += "..."; break;
      default: kal::AppendUtf8(plano, c);
    }
  }
  // The round trip lets the encoder replace what Latin-1 lacks, then returns to UTF-8 for the next
  // pass.
  const std::string latin =
      kal::DecodeCodePage(kal::EncodeCodePage(plano, kal::CodePage::Latin1), kal::CodePage::Latin1);
  // Runs after the round trip, so a bar or control character produced by a replacement is blanked
  // too.
  std::string r;
  for (std::size_t i = 0; i < latin.size();) {
    const char32_t c = kal::NextCodePoint(latin, i);
    if (c == U'|' || c < 0x20 || (c >= 0x7F && c <= 0x9F)) r += ' ';  // a "|" would split the field
    else kal::AppendUtf8(r, c);
  }
  // Trimmed last, so that blanks made from control characters at either end go as well.
  return kal::Trim(r);
}

std::vector<std::string> ComporEfd(const Arquivo& a) { return Composer(a).run(); }

}  // namespace efd
