/*
 * Composes the Sintegra text from figures already gathered in Dados; nothing here touches a
 * database. Compor drives the work: small helpers turn values into fixed-width fields or throw
 * LayoutError, and Push checks the length of a finished line before it joins the list. The product
 * codes used by notes, coupons and manual documents gather in one set, so the product records can
 * only be written after those three groups. The closing totals count finished lines and therefore
 * come last.
 */
#include "tools/tvltab/sintegra.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "kal/files.h"
#include "kal/text.h"

namespace tvltab::sintegra {

namespace {

// The field widths inside a builder must add up to this; widening one field means narrowing
// another or its filler.
constexpr std::size_t kTamanho = 126;

// Letters with an accent and their plain letter (Latin-1 and the few of
// Latin Extended-A a Brazilian name may carry).
char PlainLetter(char32_t c) {
  // Built once, on the first call. Each entry gives exactly one output character, so a text never
  // grows here.
  static const std::map<char32_t, char> m = {
      {U'À', 'A'}, {U'Á', 'A'}, {U'Â', 'A'}, {U'Ã', 'A'}, {U'Ä', 'A'}, {U'Å', 'A'}, {U'Ç', 'C'}, {U'È', 'E'},
      {U'É', 'E'}, {U'Ê', 'E'}, {U'Ë', 'E'}, {U'Ì', 'I'}, {U'Í', 'I'}, {U'Î', 'I'}, {U'Ï', 'I'}, {U'Ñ', 'N'},
      {U'Ò', 'O'}, {U'Ó', 'O'}, {U'Ô', 'O'}, {U'Õ', 'O'}, {U'Ö', 'O'}, {U'Ù', 'U'}, {U'Ú', 'U'}, {U'Û', 'U'},
      {U'Ü', 'U'}, {U'Ý', 'Y'}, {U'à', 'a'}, {U'á', 'a'}, {U'â', 'a'}, {U'ã', 'a'}, {U'ä', 'a'}, {U'å', 'a'},
      {U'ç', 'c'}, {U'è', 'e'}, {U'é', 'e'}, {U'ê', 'e'}, {U'ë', 'e'}, {U'ì', 'i'}, {U'í', 'i'}, {U'î', 'i'},
      {U'ï', 'i'}, {U'ñ', 'n'}, {U'ò', 'o'}, {U'ó', 'o'}, {U'ô', 'o'}, {U'õ', 'o'}, {U'ö', 'o'}, {U'ù', 'u'},
      {U'ú', 'u'}, {U'û', 'u'}, {U'ü', 'u'}, {U'ý', 'y'}, {U'ÿ', 'y'}, {U'ª', 'a'}, {U'º', 'o'}};
  // Whatever is not in the table becomes a blank instead of vanishing, so the words around it stay
  // apart.
  const auto it = m.find(c);
  return it == m.end() ? ' ' : it->second;
}

// An alphanumeric field: ASCII, upper case, left-aligned, blank-filled, cut.
std::string X(const std::string& s, int n) { return kal::TamFixo(kal::UpperCase(Ascii(s)), n); }

// A numeric field: zero-filled on the left; a negative value or one wider
// than the field is refused.
std::string N(std::int64_t v, int n, const char* registro, const char* campo) {
  // The sign is refused first, because to_string would otherwise let "-5" pass as a two-character
  // field. With n = 4, 45 gives "0045", 9999 just fits and 10000 throws.
  if (v < 0)
    throw LayoutError(std::string("registro ") + registro + ", " + campo + ": valor negativo " + std::to_string(v));
  std::string s = std::to_string(v);
  if (s.size() > static_cast<std::size_t>(n))
    throw LayoutError(std::string("registro ") + registro + ", " + campo + ": " + s + " não cabe em " +
                      std::to_string(n) + " dígitos");
  return std::string(static_cast<std::size_t>(n) - s.size(), '0') + s;
}

// A numeric field from a text (CNPJ, CEP, telephone): its digits (and the
// letters of an alphanumeric CNPJ), zero-filled on the left.
std::string ND(const std::string& s, int n, const char* registro, const char* campo) {
  // Punctuation and accented bytes fall out here, so "12.345-678" fills an eight-position field as
  // "12345678". An empty text gives all zeros and does not throw; only too many characters do.
  std::string d;
  for (char c : s)
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
      d += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  if (d.size() > static_cast<std::size_t>(n))
    throw LayoutError(std::string("registro ") + registro + ", " + campo + ": " + d + " não cabe em " +
                      std::to_string(n) + " posições");
  return std::string(static_cast<std::size_t>(n) - d.size(), '0') + d;
}

// A document number: its last six digits, as the layout keeps of a longer
// (NF-e) number.
std::string Numero6(const std::string& s) {
  // Unlike ND this never throws: "000123456" becomes "123456" and "42" becomes "000042". A text
  // without digits becomes six zeros.
  std::string d;
  for (char c : s)
    if (c >= '0' && c <= '9') d += c;
  if (d.size() > 6) d = d.substr(d.size() - 6);
  return std::string(6 - d.size(), '0') + d;
}

// The state registration: its digits, or "ISENTO".
std::string Ie(const std::string& s) {
  // The digits go through X, so they are left-aligned and blank-filled, not zero-filled as in ND.
  // A text with no digit at all also ends up as "ISENTO".
  const std::string u = kal::UpperCase(kal::Trim(s));
  if (u.empty() || u == "ISENTO" || u == "ISENTA") return X("ISENTO", 14);
  std::string d;
  for (char c : u)
    if (c >= '0' && c <= '9') d += c;
  return X(d.empty() ? "ISENTO" : d, 14);
}

// With the four positions its callers ask for, the highest rate that fits is 9999, that is 99.99%.
std::string Aliquota(int bps, int n, const char* registro) { return N(bps, n, registro, "aliquota"); }

// A wrong length here is a logic_error and not a LayoutError: the helpers have already fixed each
// field's width, so it means a builder's widths do not add up, whatever the data.
void Push(std::vector<std::string>& out, std::string linha) {
  if (linha.size() != kTamanho)
    throw std::logic_error("registro " + linha.substr(0, 3) + " com " + std::to_string(linha.size()) + " posições");
  out.push_back(std::move(linha));
}

// Turns yyyymmdd into mmyyyy. Only the first six characters are read.
std::string MesAno(const std::string& yyyymmdd) { return yyyymmdd.substr(4, 2) + yyyymmdd.substr(0, 4); }

// The "0" put before each date lets stoll read an empty text as zero instead of throwing; it does
// not change the value of a real date. The same idiom is used wherever a date is written.
std::string Registro10(const Dados& d, const Opcoes& o) {
  const Informante& i = d.informante;
  return "10" + ND(i.cnpj, 14, "10", "CNPJ") + Ie(i.ie) + X(i.nome, 35) + X(i.municipio, 30) + X(i.uf, 2) +
         ND(i.fax, 10, "10", "fax") + N(std::stoll("0" + d.dataIni), 8, "10", "data inicial") +
         N(std::stoll("0" + d.dataFim), 8, "10", "data final") + o.convenio + o.natureza + o.finalidade;
}

// The street number is reduced to digits before ND sees it, since ND would keep letters: "S/N"
// must give zeros, not "000SN". When no digit is left and the complement is blank, the complement
// says "SEM NUMERO" instead.
std::string Registro11(const Informante& i) {
  std::string numero;
  for (char c : i.numero)
    if (c >= '0' && c <= '9') numero += c;
  std::string complemento = i.complemento;
  if (numero.empty() && kal::Trim(complemento).empty()) complemento = "SEM NUMERO";
  return "11" + X(i.logradouro, 34) + ND(numero, 5, "11", "numero") + X(complemento, 22) + X(i.bairro, 15) +
         ND(i.cep, 8, "11", "CEP") + X(i.contato, 28) + ND(i.telefone, 12, "11", "telefone");
}

// The value of an item that is not in the ICMS base: exempt or not levied
// (CST x30, x40, x41) or other (substituted, deferred, reduced base ...).
bool CstIsenta(const std::string& cst) {
  // Only the last two digits matter, so "040" and "140" are both exempt while "060" is not.
  const std::string t = cst.size() >= 2 ? cst.substr(cst.size() - 2) : cst;
  return t == "30" || t == "40" || t == "41";
}

// Fills two lists in one pass over the notes, because the file wants every record 50 before the
// first record 54. A note without items leaves no line in either list.
void Registros50e54(const Dados& d, std::vector<std::string>& r50, std::vector<std::string>& r54) {
  // Pointers are sorted, not the notes, so the caller's data keeps its order. Numbers compare as
  // text here, which puts "10" before "9".
  std::vector<const Nota*> notas;
  for (const Nota& n : d.notas) notas.push_back(&n);
  std::stable_sort(notas.begin(), notas.end(), [](const Nota* a, const Nota* b) {
    return std::tie(a->data, a->serie, a->numero) < std::tie(b->data, b->serie, b->numero);
  });
  for (const Nota* n : notas) {
    struct Soma {
      std::int64_t total = 0, base = 0, icms = 0, isenta = 0, outras = 0;
    };
    // Each pair of CFOP and rate becomes one record 50, so a note with items at two rates gives
    // two lines. The map's order is the order of those lines.
    std::map<std::pair<std::string, int>, Soma> grupos;  // CFOP x rate
    for (const ItemNota& it : n->itens) {
      Soma& s = grupos[{it.cfop, it.aliquota}];
      // Value 10000 less discount 1000 plus freight 500 makes a total of 9500. With a base of 9000
      // at rate 1700 the tax is 9000 * 1700 / 10000 = 1530, and the remaining 500 goes to exempt
      // or other. The division cuts the fraction item by item, before summing.
      const std::int64_t total = it.valor - it.desconto + it.frete + it.seguro + it.outrasDespesas;
      s.total += total;
      s.base += it.base;
      s.icms += it.base * it.aliquota / 10000;
      // A base above the total would give a negative remainder, which N refuses; it counts as zero
      // instead.
      const std::int64_t fora = std::max<std::int64_t>(0, total - it.base);
      (CstIsenta(it.cst) ? s.isenta : s.outras) += fora;
    }
    const std::string cabeca = ND(n->cnpj, 14, "50", "CNPJ") + Ie(n->ie);
    for (const auto& [chave, s] : grupos)
      r50.push_back("50" + cabeca + N(std::stoll("0" + n->data), 8, "50", "data") + X(n->uf, 2) +
                    ND(n->modelo, 2, "50", "modelo") + X(n->serie, 3) + Numero6(n->numero) +
                    ND(chave.first, 4, "50", "CFOP") + n->emitente + N(s.total, 13, "50", "valor total") +
                    N(s.base, 13, "50", "base") + N(s.icms, 13, "50", "ICMS") + N(s.isenta, 13, "50", "isenta") +
                    N(s.outras, 13, "50", "outras") + Aliquota(chave.second, 4, "50") + n->situacao);
    // The items of a cancelled note are not informed.
    if (n->situacao == 'S') continue;
    // Shared by the item lines and the special lines below, so that all of them point to the same
    // note.
    const std::string doc =
        ND(n->cnpj, 14, "54", "CNPJ") + ND(n->modelo, 2, "54", "modelo") + X(n->serie, 3) + Numero6(n->numero);
    std::int64_t frete = 0, seguro = 0, outras = 0;
    for (const ItemNota& it : n->itens) {
      r54.push_back("54" + doc + ND(it.cfop, 4, "54", "CFOP") + X(it.cst, 3) + N(it.item, 3, "54", "item") +
                    X(it.produto, 14) + N(it.quantidade, 11, "54", "quantidade") + N(it.valor, 12, "54", "valor") +
                    N(it.desconto, 12, "54", "desconto") + N(it.base, 12, "54", "base") +
                    N(it.baseSt, 12, "54", "base ST") + N(it.ipi, 12, "54", "IPI") + Aliquota(it.aliquota, 4, "54"));
      frete += it.frete;
      seguro += it.seguro;
      outras += it.outrasDespesas;
    }
    // Amounts of the whole note go on the special items 991 (freight), 992
    // (insurance) and 999 (other expenses).
    const std::string cfop = n->itens.empty() ? std::string("0000") : ND(n->itens.front().cfop, 4, "54", "CFOP");
    // The amount sits in the discount position, with quantity and value at zero. The fourteen
    // blanks where the product code would be keep these lines out of record 75, since Compor skips
    // blank codes.
    for (const auto& [nr, v] : {std::pair<int, std::int64_t>{991, frete}, {992, seguro}, {999, outras}})
      if (v > 0)
        r54.push_back("54" + doc + cfop + "   " + std::to_string(nr) + std::string(14, ' ') + N(0, 11, "54", "") +
                      N(0, 12, "54", "") + N(v, 12, "54", "despesas") + N(0, 12, "54", "") + N(0, 12, "54", "") +
                      N(0, 12, "54", "") + "0000");
  }
}

// The running sums behind 60D, 60R and 61R. Only 60D prints the tax; the monthly records have no
// field for it.
struct SomaItem {
  std::int64_t quantidade = 0, valor = 0, base = 0, icms = 0;
  void add(const ItemCupom& i) {
    quantidade += i.quantidade;
    valor += i.valor;
    base += i.base;
    icms += i.icms;
  }
};

// Writes straight into the file's list, so the order of the loops is the order of the lines. The
// codes it puts in usados are those of lines actually written, which is why each option adds its
// own.
void Grupo60(const Dados& d, const Opcoes& o, std::vector<std::string>& out, std::set<std::string>& usados) {
  std::vector<const Reducao*> zs;
  for (const Reducao& z : d.reducoes) zs.push_back(&z);
  std::stable_sort(zs.begin(), zs.end(), [](const Reducao* a, const Reducao* b) {
    return std::tie(a->data, a->crz) < std::tie(b->data, b->crz);
  });
  // Items by printer and day.
  std::map<std::pair<std::string, std::string>, std::vector<const ItemCupom*>> porDia;
  // Reductions look their items up by printer and day. Items whose printer and day have no
  // reduction are never reached, so they appear in neither 60D nor 60I.
  for (const ItemCupom& i : d.itensCupom) porDia[{i.serie, i.data}].push_back(&i);
  for (const Reducao* z : zs) {
    const std::string chave = N(std::stoll("0" + z->data), 8, "60M", "data") + X(z->serie, 20);
    Push(out, "60M" + chave + N(z->ordem, 3, "60M", "ordem") + X(z->modelo, 2) + N(z->cooIni, 6, "60M", "COO inicial") +
                  N(z->cooFin, 6, "60M", "COO final") + N(z->crz, 6, "60M", "CRZ") + N(z->cro, 3, "60M", "CRO") +
                  N(z->vendaBruta, 16, "60M", "venda bruta") + N(z->grandeTotal, 16, "60M", "GT") +
                  std::string(37, ' '));
    // A totalizer at zero still gets its line; nothing is filtered here.
    for (const Totalizador& t : z->totalizadores)
      Push(out, "60A" + chave + X(t.codigo, 4) + N(t.valor, 12, "60A", "valor") + std::string(79, ' '));
    const auto it = porDia.find({z->serie, z->data});
    if (it == porDia.end()) continue;
    if (o.r60D) {
      // A product sold under two situations on the same day gives two lines, for example one for
      // "1700" and one for "F".
      std::map<std::pair<std::string, std::string>, SomaItem> soma;  // product x situation
      for (const ItemCupom* i : it->second) {
        soma[{i->produto, i->situacao}].add(*i);
        usados.insert(i->produto);
      }
      for (const auto& [k, s] : soma)
        Push(out, "60D" + chave + X(k.first, 14) + N(s.quantidade, 13, "60D", "quantidade") +
                      N(s.valor, 16, "60D", "valor") + N(s.base, 16, "60D", "base") + X(k.second, 4) +
                      N(s.icms, 13, "60D", "ICMS") + std::string(19, ' '));
    }
    if (o.r60I) {
      std::vector<const ItemCupom*> itens = it->second;
      std::stable_sort(itens.begin(), itens.end(), [](const ItemCupom* a, const ItemCupom* b) {
        return std::tie(a->coo, a->item) < std::tie(b->coo, b->item);
      });
      for (const ItemCupom* i : itens) {
        usados.insert(i->produto);
        Push(out, "60I" + chave + X(z->modelo, 2) + N(i->coo, 6, "60I", "COO") + N(i->item, 3, "60I", "item") +
                      X(i->produto, 14) + N(i->quantidade, 13, "60I", "quantidade") + N(i->valor, 13, "60I", "valor") +
                      N(i->base, 12, "60I", "base") + X(i->situacao, 4) + N(i->icms, 12, "60I", "ICMS") +
                      std::string(16, ' '));
      }
    }
  }
  if (o.r60R) {
    // Only the items of coupons whose reduction is in the file.
    std::set<std::pair<std::string, std::string>> comZ;
    // Being a set, it holds a printer and day once even if two reductions share them, and the loop
    // below goes over items, so each item is added at most once.
    for (const Reducao* z : zs) comZ.insert({z->serie, z->data});
    std::map<std::tuple<std::string, std::string, std::string>, SomaItem> soma;  // month x product x situation
    for (const ItemCupom& i : d.itensCupom)
      if (comZ.count({i.serie, i.data})) {
        soma[{i.data.substr(0, 6), i.produto, i.situacao}].add(i);
        usados.insert(i.produto);
      }
    for (const auto& [k, s] : soma)
      Push(out, "60R" + MesAno(std::get<0>(k) + "01") + X(std::get<1>(k), 14) +
                    N(s.quantidade, 13, "60R", "quantidade") + N(s.valor, 16, "60R", "valor") +
                    N(s.base, 16, "60R", "base") + X(std::get<2>(k), 4) + std::string(54, ' '));
  }
}

// Feeds two summaries from the same items: one per day, document series and rate for record 61,
// one per month and product for 61R. Documents without items add nothing.
void Registros61(const Dados& d, std::vector<std::string>& out, std::set<std::string>& usados) {
  struct Soma {
    std::int64_t ini = 0, fim = 0, total = 0, base = 0, icms = 0, isenta = 0, outras = 0;
    bool vazio = true;
  };
  // Day x model x series x sub-series x rate.
  std::map<std::tuple<std::string, std::string, std::string, std::string, int>, Soma> grupos;
  std::map<std::tuple<std::string, std::string, int>, SomaItem> mensal;  // month x product x rate
  for (const DocManual& doc : d.manuais)
    for (const ItemManual& it : doc.itens) {
      // Untaxed items all go under rate 0. An exempt and a substituted item of the same series and
      // day therefore share one line, one amount under isenta and the other under outras.
      const int aliq = it.tributacao == 'T' ? it.aliquota : 0;
      Soma& s = grupos[{doc.data, doc.modelo, doc.serie, doc.subserie, aliq}];
      // The flag marks a fresh group, so the initial zero is not taken for the lowest number.
      // Documents 15, 12 and 13 give the range 12 to 15.
      s.ini = s.vazio ? doc.numero : std::min(s.ini, doc.numero);
      s.fim = s.vazio ? doc.numero : std::max(s.fim, doc.numero);
      s.vazio = false;
      s.total += it.valor;
      if (it.tributacao == 'T') {
        s.base += it.valor;
        s.icms += it.valor * aliq / 10000;
      } else if (it.tributacao == 'F') {
        s.outras += it.valor;
      } else {
        s.isenta += it.valor;
      }
      SomaItem& m = mensal[{doc.data.substr(0, 6), it.produto, aliq}];
      m.quantidade += it.quantidade;
      m.valor += it.valor;
      if (it.tributacao == 'T') m.base += it.valor;
      usados.insert(it.produto);
    }
  // The document numbers go through N and not Numero6, so a number of more than six digits is
  // refused instead of shortened.
  for (const auto& [k, s] : grupos)
    Push(out, "61" + std::string(28, ' ') + N(std::stoll("0" + std::get<0>(k)), 8, "61", "data") +
                  ND(std::get<1>(k), 2, "61", "modelo") + X(std::get<2>(k), 3) + X(std::get<3>(k), 2) +
                  N(s.ini, 6, "61", "numero inicial") + N(s.fim, 6, "61", "numero final") +
                  N(s.total, 13, "61", "valor total") + N(s.base, 13, "61", "base") + N(s.icms, 12, "61", "ICMS") +
                  N(s.isenta, 13, "61", "isenta") + N(s.outras, 13, "61", "outras") +
                  Aliquota(std::get<4>(k), 4, "61") + " ");
  for (const auto& [k, m] : mensal)
    Push(out, "61R" + MesAno(std::get<0>(k) + "01") + X(std::get<1>(k), 14) + N(m.quantidade, 13, "61R", "quantidade") +
                  N(m.valor, 16, "61R", "valor") + N(m.base, 16, "61R", "base") + Aliquota(std::get<2>(k), 4, "61R") +
                  std::string(54, ' '));
}

}  // namespace

// Gives one output byte per code point, so an accented letter of two UTF-8 bytes takes one
// position. Control characters also become blanks, so a line break inside a name cannot split a
// record. NextCodePoint moves i forward, which is what ends the loop.
std::string Ascii(const std::string& utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const char32_t c = kal::NextCodePoint(utf8, i);
    if (c >= 0x20 && c < 0x7f) out += static_cast<char>(c);
    else out += PlainLetter(c);
  }
  return out;
}

std::vector<std::string> Registros90(const std::vector<std::string>& linhas, const std::string& cnpj,
                                     const std::string& ie) {
  // Every subtype of a group counts under the group's type (60M, 60A ... as 60).
  std::map<std::string, std::int64_t> porTipo;
  for (const std::string& l : linhas) {
    const std::string tipo = l.substr(0, 2);
    // Records 10, 11 and 90 get no pair of their own but still count in the "99" total.
    if (tipo != "10" && tipo != "11" && tipo != "90") ++porTipo[tipo];
  }
  std::vector<std::string> pares;
  for (const auto& [tipo, n] : porTipo) pares.push_back(tipo + N(n, 8, "90", "total"));
  // Worked out before the "99" pair is added, because that total includes these very lines. Five
  // types give (5 + 1 + 8) / 9 = 1 line; nine types give 18 / 9 = 2.
  const std::size_t n90 = (pares.size() + 1 + 8) / 9;  // the "99" pair too, nine a line
  pares.push_back("99" + N(static_cast<std::int64_t>(linhas.size() + n90), 8, "90", "total geral"));
  // The number of record 90 lines has a single position at the end of each line.
  if (n90 > 9) throw LayoutError("registro 90: mais de nove linhas");
  std::vector<std::string> out;
  const std::string cabeca = "90" + ND(cnpj, 14, "90", "CNPJ") + Ie(ie);
  for (std::size_t l = 0; l < n90; ++l) {
    std::string corpo;
    for (std::size_t p = l * 9; p < std::min(pares.size(), l * 9 + 9); ++p) corpo += pares[p];
    // Nine pairs of ten characters take 90 of the 95 positions; the rest, and any unused pairs,
    // are blanks.
    Push(out, cabeca + kal::TamFixo(corpo, 95) + std::to_string(n90));
  }
  return out;
}

std::vector<std::string> Compor(const Dados& dados, const Opcoes& opcoes) {
  std::vector<std::string> linhas;
  Push(linhas, Registro10(dados, opcoes));
  Push(linhas, Registro11(dados.informante));
  std::set<std::string> usados;
  std::vector<std::string> r50, r54;
  Registros50e54(dados, r50, r54);
  for (std::string& l : r50) Push(linhas, std::move(l));
  for (std::string& l : r54) {
    // The product code starts after 37 characters: type 2, CNPJ 14, model 2, series 3, number 6,
    // CFOP 4, CST 3 and item 3. A change to record 54's layout must be followed here.
    const std::string codigo = kal::Trim(l.substr(37, 14));
    if (!codigo.empty()) usados.insert(codigo);
    Push(linhas, std::move(l));
  }
  Grupo60(dados, opcoes, linhas, usados);
  Registros61(dados, linhas, usados);
  // Record 75: one per code used, sorted by code, valid for the whole period.
  std::set<std::string> codigos;
  // Codes from notes have already passed through X while the others are raw. Passing all of them
  // through it merges spellings that would print alike, so no code gets two records.
  for (const std::string& c : usados) codigos.insert(X(c, 14));
  for (const std::string& c : codigos) {
    const auto it = dados.produtos.find(kal::Trim(c));
    // A code missing from the catalogue still gets its record, with blank description and unit and
    // a zero rate.
    const Produto p = it == dados.produtos.end() ? Produto{kal::Trim(c), "", "", "", 0} : it->second;
    std::string ncm;
    for (char ch : p.ncm)
      if (ch >= '0' && ch <= '9') ncm += ch;
    Push(linhas, "75" + N(std::stoll("0" + dados.dataIni), 8, "75", "data inicial") +
                     N(std::stoll("0" + dados.dataFim), 8, "75", "data final") + c + X(ncm, 8) + X(p.descricao, 53) +
                     X(p.unidade, 6) + N(0, 5, "75", "IPI") + Aliquota(p.aliquotaIcms, 4, "75") +
                     N(0, 5, "75", "reducao") + N(0, 13, "75", "base ST"));
  }
  // Registros90 returns its whole list before the loop starts, so it counts the lines as they
  // stood before any record 90 was added. Its lines have already been through Push.
  for (std::string& l : Registros90(linhas, dados.informante.cnpj, dados.informante.ie)) linhas.push_back(std::move(l));
  return linhas;
}

}  // namespace tvltab::sintegra
