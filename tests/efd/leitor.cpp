/*
 * Reads an EFD file back without using the composer's code and collects the faults as messages in
 * Leitura::erros. LeArquivo checks byte order mark and line ends, turns Latin-1 into UTF-8 and
 * hands the lines to Le. Le splits them into records and checks fields, hierarchy, blocks and
 * counts in a first pass. Only if that pass found nothing does Referencias compare codes, dates,
 * access keys and totals, because it reads fields by position and needs them to exist.
 */
#include "leitor.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <stdexcept>

namespace efdtest {

namespace {

// A version that is not a number becomes 0, so the field counts of the oldest layouts apply and
// reading goes on. The wrong text itself is reported where Le compares it with the period.
int versao(const std::string& v) {
  try {
    return std::stoi(v);
  } catch (...) {
    return 0;
  }
}

// Fields of each register (REG included) in a layout version.
int campos(const std::string& reg, int v) {
  // The opening and closing lines have the same shape in all blocks, so they are recognised by
  // their last three digits: the code and one value.
  if (reg.size() == 4 && (reg.substr(1) == "001" || reg.substr(1) == "990")) return 2;
  static const std::map<std::string, int> fixos = {
      {"0000", 15}, {"0005", 10}, {"0100", 14}, {"0150", 13}, {"0190", 3}, {"C100", 29}, {"C190", 12},
      {"C400", 5},  {"C405", 7},  {"C410", 3},  {"C420", 5},  {"C425", 7}, {"C460", 10}, {"C470", 11},
      {"C490", 8},  {"E100", 3},  {"E110", 15}, {"E116", 10}, {"H020", 4}, {"9900", 3},  {"9999", 2}};
  if (auto it = fixos.find(reg); it != fixos.end()) return it->second;
  if (reg == "0200") return v >= 11 ? 13 : 12;
  if (reg == "C170") return v >= 13 ? 38 : 37;
  if (reg == "H005") return v >= 6 ? 4 : 3;
  if (reg == "H010") return v >= 9 ? 11 : 10;
  if (reg == "1010") return v >= 14 ? 14 : v >= 12 ? 13 : 10;  // REG and 9, 12 or 13 flags
  // A negative count marks a register the tables do not know, which Le reports as such and not as
  // a wrong number of fields.
  return -1;
}

// The register each register hangs below ("" for the file's top).
std::string pai(const std::string& reg) {
  static const std::map<std::string, std::string> p = {
      {"0005", "0001"}, {"0100", "0001"}, {"0150", "0001"}, {"0190", "0001"}, {"0200", "0001"}, {"C100", "C001"},
      {"C170", "C100"}, {"C190", "C100"}, {"C400", "C001"}, {"C405", "C400"}, {"C410", "C405"}, {"C420", "C405"},
      {"C425", "C420"}, {"C460", "C405"}, {"C470", "C460"}, {"C490", "C405"}, {"E100", "E001"}, {"E110", "E100"},
      {"E116", "E110"}, {"H005", "H001"}, {"H010", "H005"}, {"H020", "H010"}, {"1010", "1001"}, {"9900", "9001"}};
  if (auto it = p.find(reg); it != p.end()) return it->second;
  if (reg == "0000") return "";
  // Codes missing from the table land here too. An unknown register is thus reported once as
  // unknown, without a second message about its parent.
  return "0000";  // X001, X990 and 9999
}

// Worked out here from the calendar and not taken from the composer, so a mistake in one does not
// hide in the other. For example, 2011 gives 4 and "004", June 2012 gives "005" and 2024 gives
// "018".
std::string versaoDoPeriodo(int ano, int mes) {
  int v;
  if (ano <= 2011) v = ano - 2007;
  else if (ano == 2012) v = mes <= 6 ? 5 : 6;
  else if (ano >= 2026) v = 20;
  else v = ano - 2006;
  std::string s = std::to_string(v);
  // The min keeps the subtraction from wrapping below zero, as the size is unsigned.
  return std::string(3 - std::min<std::size_t>(3, s.size()), '0') + s;
}

// The three outputs are set only once the text is known to be eight digits; a caller must not use
// them after an early false.
bool data(const std::string& s, int& d, int& m, int& a) {
  if (s.size() != 8) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  d = std::stoi(s.substr(0, 2));
  m = std::stoi(s.substr(2, 2));
  a = std::stoi(s.substr(4));
  static const int dias[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month's range has to be tested before the day, since it guards the index into dias.
  return m >= 1 && m <= 12 && d >= 1 && d <= dias[m - 1];
}

// The order in which blocks may appear. Le only moves forward through it, so older layouts may
// skip B, G or K, but a repeated block or one that comes too late is an error.
const char kBlocos[] = "0BCDEGHK19";

// Declared ahead because Le calls it, while its body stands in the second unnamed namespace below,
// which is the same namespace within this source file.
void Referencias(Leitura& l, const Registro& abertura);

}  // namespace

// Accepts only digits, a comma and exactly two decimals, with an optional minus; an empty field
// throws as well. The sign is applied after the two parts are joined, so "-0,05" gives -5, where
// converting "-0" alone would lose it.
std::int64_t Centavos(const std::string& c) {
  const auto v = c.find(',');
  if (v == std::string::npos || c.size() - v - 1 != 2 || v == 0) throw std::invalid_argument("value \"" + c + "\"");
  const bool neg = c[0] == '-';
  const std::string inteiro = c.substr(neg ? 1 : 0, v - (neg ? 1 : 0));
  for (char ch : inteiro + c.substr(v + 1))
    if (!std::isdigit(static_cast<unsigned char>(ch))) throw std::invalid_argument("value \"" + c + "\"");
  const std::int64_t r = std::stoll(inteiro) * 100 + std::stoll(c.substr(v + 1));
  return neg ? -r : r;
}

// The pointers lead into registros, so they hold only while that Leitura lives and its records are
// not added to or removed.
std::vector<const Registro*> Leitura::todos(const std::string& reg) const {
  std::vector<const Registro*> r;
  for (const auto& x : registros)
    if (x.reg() == reg) r.push_back(&x);
  return r;
}

std::string Erros(const Leitura& l) {
  std::string s;
  for (const auto& e : l.erros) s += e + "\n";
  return s;
}

// Faults are collected and not thrown, so one call reports as many as it can. It returns early
// only when there are no records, when the first one is not a usable 0000, or when the structural
// pass found errors.
Leitura Le(const std::vector<std::string>& linhas) {
  Leitura l;
  auto erro = [&](int n, const std::string& e) { l.erros.push_back("line " + std::to_string(n) + ": " + e); };
  int n = 0;
  for (const auto& s : linhas) {
    ++n;
    // A line without its bars is reported and left out of the records; the split below relies on
    // the closing bar.
    if (s.size() < 6 || s.front() != '|' || s.back() != '|') {
      erro(n, "not framed by |: " + s);
      continue;
    }
    Registro r;
    r.linha = n;
    // Starts after the opening bar. "|C001|0|" gives "C001" from 1 to 5 and "0" from 6 to 7, then
    // i is 8, the size, and the loop ends. As the last character is a bar, find succeeds each
    // time, and two bars in a row give an empty field.
    std::size_t i = 1;
    while (i < s.size()) {
      const auto j = s.find('|', i);
      r.campos.push_back(s.substr(i, j - i));
      i = j + 1;
    }
    for (const auto& c : r.campos) {
      if (!c.empty() && (c.front() == ' ' || c.back() == ' ')) erro(n, "a value with blanks around it: \"" + c + "\"");
      // Flags values made only of digits, points and minus signs that hold a point, such as 17.00
      // where 17,00 is due. A letter clears the flag, so an e-mail address passes.
      bool ponto = c.find('.') != std::string::npos && !c.empty();
      for (char ch : c)
        if (!std::isdigit(static_cast<unsigned char>(ch)) && ch != '.' && ch != '-') ponto = false;
      if (ponto) erro(n, "a number with a point: \"" + c + "\"");
      for (char ch : c)
        if (ch == '\r' || ch == '\n') erro(n, "a line end inside a value");
    }
    l.registros.push_back(std::move(r));
  }
  if (l.registros.empty()) {
    l.erros.push_back("an empty file");
    return l;
  }
  const Registro& abertura = l.registros.front();
  if (abertura.reg() != "0000" || abertura.campos.size() < 5) {
    erro(1, "the file does not open with 0000");
    return l;
  }
  l.versao = abertura.campo(2);
  const int v = versao(l.versao);
  int di, mi, ai, df, mf, af;
  if (!data(abertura.campo(4), di, mi, ai) || !data(abertura.campo(5), df, mf, af)) {
    erro(1, "the period's dates are not ddmmyyyy");
  } else {
    if (mi != mf || ai != af || df < di) erro(1, "the period is not inside one month");
    if (l.versao != versaoDoPeriodo(ai, mi))
      erro(1, "version " + l.versao + " for a period of " + std::to_string(mi) + "/" + std::to_string(ai));
  }
  if (l.registros.back().reg() != "9999") erro(n, "the file does not end with 9999");

  // Field counts, hierarchy, order of siblings and blocks.
  struct Aberto {
    // The stack holds the chain of registers open above the current line, each with the code of
    // its latest child. After a C470 it is 0000, C001, C400, C405, C460, C470; a C490 then pops
    // back to C405, whose latest child C460 may come before it.
    std::string reg;
    std::string ultimoFilho;
  };
  std::vector<Aberto> pilha;
  // The first position in kBlocos that the next block may take. After block B, at position 1, it
  // is 2, so a second B is refused.
  std::size_t bloco = 0;
  std::string blocoAberto;
  int inicioBloco = 0;
  for (const auto& r : l.registros) {
    ++l.porTipo[r.reg()];
    const int esperado = campos(r.reg(), v);
    if (esperado < 0) erro(r.linha, "register " + r.reg() + " unknown to the reader");
    else if (static_cast<int>(r.campos.size()) != esperado)
      erro(r.linha, r.reg() + " has " + std::to_string(r.campos.size()) + " fields; version " + l.versao + " has " +
                        std::to_string(esperado));
    // Blocks in order, each opened by X001 and closed by X990 counting its lines.
    const std::string b(1, r.reg()[0]);
    if (r.reg() != "0000" && r.reg() != "9999") {
      if (r.reg().substr(1) == "001") {
        if (!blocoAberto.empty()) erro(r.linha, "block " + blocoAberto + " not closed before " + r.reg());
        const auto pos = std::string(kBlocos).find(b);
        if (pos == std::string::npos || pos < bloco) erro(r.linha, "block " + b + " out of order");
        else bloco = pos + 1;
        blocoAberto = b;
        inicioBloco = b == "0" ? 1 : r.linha;  // block 0 counts 0000 too
      } else if (b != blocoAberto) {
        erro(r.linha, r.reg() + " outside its block's opening and closing");
      } else if (r.reg().substr(1) == "990") {
        // Block 9 counts 9999 too.
        const int noBloco = r.linha - inicioBloco + 1 + (b == "9" ? 1 : 0);
        if (r.campo(2) != std::to_string(noBloco))
          erro(r.linha, r.reg() + " counts " + r.campo(2) + " lines; the block has " + std::to_string(noBloco));
        // A block has data when it holds more than its own opening and closing; for block 0 the
        // 0000 is a third line that does not count as data.
        const bool dados = r.linha - inicioBloco + 1 > (b == "0" ? 3 : 2);
        const auto& abre = l.registros[static_cast<std::size_t>(b == "0" ? 1 : inicioBloco - 1)];
        if (b != "9" && abre.campo(2) != (dados ? "0" : "1"))
          erro(abre.linha, abre.reg() + " says IND_MOV " + abre.campo(2) +
                               (dados ? " for a block with data" : " for an empty block"));
        blocoAberto.clear();
      }
    }
    const std::string p = pai(r.reg());
    if (!p.empty()) {
      while (!pilha.empty() && pilha.back().reg != p) pilha.pop_back();
      if (pilha.empty()) {
        erro(r.linha, r.reg() + " outside a " + p);
      } else {
        // Codes under one parent must not go down, compared as text; equal codes pass, since most
        // registers may repeat.
        if (p != "0000" && r.reg() < pilha.back().ultimoFilho)  // blocks: their own order above
          erro(r.linha, r.reg() + " after " + pilha.back().ultimoFilho + " below the same " + p);
        pilha.back().ultimoFilho = r.reg();
      }
    } else if (r.linha != 1) {
      erro(r.linha, "a second 0000");
    }
    // Pushed even when it was misplaced, so that its own children find their parent and are not
    // reported as well.
    pilha.push_back({r.reg(), ""});
  }
  if (!blocoAberto.empty()) erro(n, "block " + blocoAberto + " never closed");
  for (const char* obrig : {"0000", "0001", "0005", "0100", "0990", "C001", "C990", "D001", "D990", "E001", "E100",
                            "E110", "E990", "H001", "H990", "1001", "1010", "1990", "9001", "9990", "9999"})
    if (!l.porTipo.count(obrig)) l.erros.push_back("no " + std::string(obrig));
  // These blocks depend on the version the file declares, so a file of an older layout is not
  // asked for them.
  if (v >= 13 && !l.porTipo.count("B001")) l.erros.push_back("no block B from 2019");
  if (v >= 4 && !l.porTipo.count("G001")) l.erros.push_back("no block G from 2011");
  if (v >= 10 && !l.porTipo.count("K001")) l.erros.push_back("no block K from 2016");

  // Block 9's counts.
  std::map<std::string, std::int64_t> declarado;
  for (const auto* r : l.todos("9900")) {
    // A 9900 with a wrong number of fields was already reported above, and its third field may not
    // exist.
    if (r->campos.size() != 3) continue;
    if (declarado.count(r->campo(2))) erro(r->linha, "a second 9900 for " + r->campo(2));
    try {
      // The conversion runs before the map entry is made, so a count that cannot be read leaves no
      // entry, and the register is also reported as having no 9900.
      declarado[r->campo(2)] = std::stoll(r->campo(3));
    } catch (const std::exception&) {
      erro(r->linha, "9900 with a count that is not a number: " + r->campo(3));
    }
  }
  for (const auto& [reg, q] : l.porTipo) {
    if (!declarado.count(reg)) l.erros.push_back("no 9900 for " + reg);
    else if (declarado[reg] != q)
      l.erros.push_back("9900 counts " + std::to_string(declarado[reg]) + " " + reg + "; the file has " +
                        std::to_string(q));
  }
  // The opposite direction: the loop above goes through the registers present and cannot notice a
  // 9900 for one that is absent.
  for (const auto& [reg, q] : declarado)
    if (!l.porTipo.count(reg)) l.erros.push_back("9900 for " + reg + ", which the file does not hold");
  // Adds block 9 up by register type, where the pass above went by line positions. The operator[]
  // calls create zero entries for absent types, so this has to stay after the loops over porTipo.
  if (const auto r = l.todos("9990"); r.size() == 1 && r[0]->campos.size() == 2) {
    const std::int64_t bloco9 = l.porTipo["9001"] + l.porTipo["9900"] + l.porTipo["9990"] + l.porTipo["9999"];
    if (r[0]->campo(2) != std::to_string(bloco9))
      erro(r[0]->linha, "9990 counts " + r[0]->campo(2) + "; block 9 has " + std::to_string(bloco9));
  }
  if (const auto r = l.todos("9999");
      r.size() == 1 && r[0]->campos.size() == 2 && r[0]->campo(2) != std::to_string(l.registros.size()))
    erro(r[0]->linha, "9999 counts " + r[0]->campo(2) + "; the file has " + std::to_string(l.registros.size()));
  if (!l.erros.empty()) return l;  // the rest reads fields that may be absent

  // Centavos throws on a field that is not an amount. Turned into an error here, it leaves the
  // caller with the faults found so far.
  try {
    Referencias(l, abertura);
  } catch (const std::exception& e) {
    l.erros.push_back(std::string("a value the reader cannot read: ") + e.what());
  }
  return l;
}

namespace {

// The references and the rules of documents, profiles and totals.
void Referencias(Leitura& l, const Registro& abertura) {
  auto erro = [&](int n, const std::string& e) { l.erros.push_back("line " + std::to_string(n) + ": " + e); };
  const std::string &inicio = abertura.campo(4), &fim = abertura.campo(5);
  // ddmmyyyy as yyyymmdd, for comparing.
  auto ordem = [](const std::string& d) { return d.size() == 8 ? d.substr(4) + d.substr(2, 2) + d.substr(0, 2) : d; };
  // Plain text comparison works once the year leads and the widths are fixed: 05022026 becomes
  // 20260205, which is after 20260131 and so outside January.
  auto noPeriodo = [&](const std::string& d) { return ordem(d) >= ordem(inicio) && ordem(d) <= ordem(fim); };
  // Filled before the loops that look codes up, units first because 0200 already refers to them. A
  // failed insert is how a duplicate shows.
  std::set<std::string> unidades, itens, participantes;
  for (const auto* r : l.todos("0190"))
    if (!unidades.insert(r->campo(2)).second) erro(r->linha, "unit " + r->campo(2) + " twice");
  for (const auto* r : l.todos("0200")) {
    if (!itens.insert(r->campo(2)).second) erro(r->linha, "item " + r->campo(2) + " twice");
    if (!unidades.count(r->campo(6))) erro(r->linha, "unit " + r->campo(6) + " not in 0190");
  }
  for (const auto* r : l.todos("0150")) {
    if (!participantes.insert(r->campo(2)).second) erro(r->linha, "participant " + r->campo(2) + " twice");
    if (r->campo(3).empty()) erro(r->linha, "participant without a name");
  }
  // The position of the unit differs by register: 4 in C425, 5 in C470 and 3 in H010.
  auto item = [&](const Registro* r, std::size_t campoItem, std::size_t campoUnid) {
    if (!itens.count(r->campo(campoItem))) erro(r->linha, "item " + r->campo(campoItem) + " not in 0200");
    if (!unidades.count(r->campo(campoUnid))) erro(r->linha, "unit " + r->campo(campoUnid) + " not in 0190");
  };
  for (const auto* r : l.todos("C425")) item(r, 2, 4);
  for (const auto* r : l.todos("C470")) item(r, 2, 5);
  for (const auto* r : l.todos("H010")) item(r, 2, 3);
  const std::string& perfil = abertura.campo(14);
  if (perfil == "A" && l.porTipo.count("C425")) l.erros.push_back("C425 in a profile A file");
  if (perfil == "B" && (l.porTipo.count("C460") || l.porTipo.count("C470")))
    l.erros.push_back("C460/C470 in a profile B file");

  // Sums in whole cents, so they can be compared exactly. debitos and creditos run over the whole
  // file, while opr and icms start again at each C100.
  std::int64_t debitos = 0, creditos = 0;
  const Registro* doc = nullptr;
  std::int64_t opr = 0, icms = 0;
  // A document's total can be compared only after its last C190, so this runs when the next
  // document or another register follows. It clears doc, which makes repeated calls harmless.
  auto fechaDoc = [&] {
    if (!doc) return;
    const bool regular = doc->campo(6) == "00" || doc->campo(6) == "01" || doc->campo(6) == "06" ||
                         doc->campo(6) == "07" || doc->campo(6) == "08";
    // Totals of other documents are not read, because a cancelled one has empty fields and
    // Centavos would throw on them.
    if (regular) {
      if (Centavos(doc->campo(12)) != opr) erro(doc->linha, "VL_DOC differs from the sum of its C190");
      if (Centavos(doc->campo(22)) != icms) erro(doc->linha, "VL_ICMS differs from the sum of its C190");
    }
    doc = nullptr;
  };
  const Registro* h005 = nullptr;
  std::int64_t inventario = 0;
  for (const auto& r : l.registros) {
    if (r.reg() == "C100") {
      fechaDoc();
      doc = &r;
      opr = icms = 0;
      const std::string sit = r.campo(6);
      const bool regular = sit == "00" || sit == "01" || sit == "06" || sit == "07" || sit == "08";
      if (!r.campo(4).empty() && !participantes.count(r.campo(4))) erro(r.linha, "participant not in 0150");
      if (r.campo(5) == "65") {
        if (!r.campo(4).empty()) erro(r.linha, "an NFC-e with COD_PART");
        for (std::size_t k = 23; k <= 29; ++k)
          if (!r.campo(k).empty()) erro(r.linha, "an NFC-e with field " + std::to_string(k) + " filled");
      }
      if (!regular)
        for (std::size_t k = 10; k <= 29; ++k)
          if (!r.campo(k).empty()) erro(r.linha, "a cancelled or unused document with field " + std::to_string(k));
      if (regular && r.campo(9).size() != 44) erro(r.linha, "an access key of " + std::to_string(r.campo(9).size()));
      int d, m, a;
      if (regular && !data(r.campo(10), d, m, a)) erro(r.linha, "DT_DOC not ddmmyyyy");
      else if (regular && !noPeriodo(r.campo(10))) erro(r.linha, "a regular document dated outside the period");
      // The access key tells the document's month, issuer, model, series and number.
      const std::string& k = r.campo(9);
      // With a key of another length the cuts below would miss their places, so they are skipped.
      // Series and number are padded before comparing: number 101 becomes 000000101.
      if (k.size() == 44) {
        auto zeros = [](const std::string& v, std::size_t n) {
          return std::string(n - std::min(n, v.size()), '0') + v;
        };
        if (k.substr(20, 2) != r.campo(5)) erro(r.linha, "the key's model is " + k.substr(20, 2));
        if (k.substr(22, 3) != zeros(r.campo(7), 3)) erro(r.linha, "the key's series is " + k.substr(22, 3));
        if (k.substr(25, 9) != zeros(r.campo(8), 9)) erro(r.linha, "the key's number is " + k.substr(25, 9));
        if (regular && r.campo(10).size() == 8 && k.substr(2, 4) != r.campo(10).substr(6, 2) + r.campo(10).substr(2, 2))
          erro(r.linha, "the key's month is " + k.substr(2, 4));
        // Applies only to documents issued by the shop itself, since a supplier's key names the
        // supplier. It is also skipped when 0000 carries no CNPJ to compare with.
        if (r.campo(3) == "0" && k.substr(6, 14) != abertura.campo(7) && !abertura.campo(7).empty())
          erro(r.linha, "an own document whose key names another issuer");
      }
    } else if (r.reg() == "C170") {
      if (doc && doc->campo(5) == "65") erro(r.linha, "C170 below an NFC-e");
    } else if (r.reg() == "C190") {
      if (!doc) continue;
      const bool regular = doc->campo(6) == "00" || doc->campo(6) == "01" || doc->campo(6) == "06";
      if (!regular) erro(r.linha, "C190 below a cancelled or unused document");
      opr += Centavos(r.campo(5));
      icms += Centavos(r.campo(7));
      const char c = r.campo(3)[0];
      // The first digit of the operation code gives the direction: 5 to 7 is outbound and makes a
      // debit, 1 to 3 is inbound and makes a credit. A C190 with 5102 and 21,25 of tax adds 2125
      // to debitos.
      if (c >= '5' && c <= '7') debitos += Centavos(r.campo(7));
      if (c >= '1' && c <= '3') creditos += Centavos(r.campo(7));
    } else if (r.reg() == "C490") {
      // Sales of the fiscal printers count as debits whatever their operation code. In the small
      // fixture 76,50 joins the NF-e's 21,25 to make the 97,75 of E110.
      debitos += Centavos(r.campo(7));
    } else if (r.reg() == "C405") {
      fechaDoc();
      if (!noPeriodo(r.campo(2))) erro(r.linha, "a reduction Z dated outside the period");
    } else if (r.reg() == "C460") {
      if (r.campo(3) == "02" && !r.campo(5).empty()) erro(r.linha, "a cancelled coupon with values");
    } else if (r.reg() == "H005") {
      h005 = &r;
    } else if (r.reg() == "H010") {
      inventario += Centavos(r.campo(6));
    } else if (r.reg() != "C001") {
      fechaDoc();
    }
  }
  // Closes a document that no later register has closed.
  fechaDoc();
  // Compared after the loop because the H010 lines come after their H005.
  if (h005 && Centavos(h005->campo(3)) != inventario) erro(h005->linha, "VL_INV differs from the sum of H010");
  if (const auto e110 = l.todos("E110"); e110.size() == 1) {
    if (Centavos(e110[0]->campo(2)) != debitos)
      erro(e110[0]->linha, "VL_TOT_DEBITOS " + e110[0]->campo(2) + "; the ICMS of C190 (outbound) and C490 is " +
                               std::to_string(debitos) + " cents");
    if (Centavos(e110[0]->campo(6)) != creditos)
      erro(e110[0]->linha, "VL_TOT_CREDITOS " + e110[0]->campo(6) + "; the ICMS of inbound C190 is " +
                               std::to_string(creditos) + " cents");
  } else {
    l.erros.push_back("not one E110");
  }
}

}  // namespace

Leitura LeArquivo(const std::string& bytes) {
  // A byte order mark would sit in front of the first bar, so reading stops here with that one
  // message instead of a row of faults that follow from it.
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
    Leitura l;
    l.erros.push_back("a UTF-8 byte order mark");
    return l;
  }
  std::vector<std::string> linhas;
  std::vector<std::string> erros;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto j = bytes.find('\n', i);
    if (j == std::string::npos) {
      erros.push_back("the last line has no line end");
      linhas.push_back(bytes.substr(i));
      break;
    }
    // The j == i test covers an empty line and keeps the index from going below zero on the first
    // byte. The current line is not yet in linhas, hence the 1 added to its size.
    if (j == i || bytes[j - 1] != '\r')
      erros.push_back("line " + std::to_string(linhas.size() + 1) + " ends in LF alone");
    std::string s = bytes.substr(i, j - i);
    if (!s.empty() && s.back() == '\r') s.pop_back();
    // Latin-1 to UTF-8, so the reader's checks see characters.
    std::string u;
    // Latin-1 codes equal the first 256 Unicode ones, so a byte from 80 up becomes two: C9 gives
    // C3 and 89. The loop variable must be unsigned, or such bytes could turn negative and pass as
    // plain ASCII.
    for (unsigned char c : s) {
      if (c < 0x80) u += static_cast<char>(c);
      else {
        u += static_cast<char>(0xC0 | (c >> 6));
        u += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    linhas.push_back(u);
    i = j + 1;
  }
  Leitura l = Le(linhas);
  // Faults of the bytes go in front of those of the content. They are added after Le returns, so a
  // wrong line end does not keep the content from being checked.
  l.erros.insert(l.erros.begin(), erros.begin(), erros.end());
  return l;
}

}  // namespace efdtest
