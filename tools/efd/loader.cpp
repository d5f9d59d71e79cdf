// The values of the EFD file from the store and the station's settings.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>

#include "Srv_kal00700/connection.h"
#include "Srv_kal00700/sql/catalogue.h"
#include "kal/rtl.h"
#include "kal/text.h"
#include "tools/efd/composer.h"
#include "tools/efd/efd.h"

namespace efd {

namespace {

// Each query of this loader passes through here: the statement is looked up by name in the
// catalogue and the values go in as bindings.
ds::Dataset abre(srv::TAdoConnection& c, const char* nome, const srv::Bindings& b) {
  const auto& s = srv::sql::TheCatalogue().at(nome);
  return c.OpenQuery(s, s, b);
}

// The trim matters because these texts become map keys and are tested for emptiness; padded column
// text would miss its match.
std::string texto(const ds::Dataset& d, const char* campo) { return kal::Trim(d.FieldByName(campo).AsString()); }
// A null amount reads as zero. Where null must mean "compute it instead", the caller asks nulo
// first, as for VRIMPOSTORZ or VRBASEPRODIT.
double numero(const ds::Dataset& d, const char* campo) {
  const auto& f = d.FieldByName(campo);
  return f.IsNull() ? 0.0 : f.AsFloat();
}
bool nulo(const ds::Dataset& d, const char* campo) { return d.FieldByName(campo).IsNull(); }
// The time of day is cut off, since sales and reductions are matched by calendar day.
kal::TDateTime data(const ds::Dataset& d, const char* campo) { return kal::DateOf(d.FieldByName(campo).AsDateTime()); }

// Rounds to the nearest unit, halves away from zero. It also turns a percentage into hundredths:
// 17.0 becomes 1700, so rates are read with it too.
Centavos centavos(double v) { return std::llround(v * 100.0); }
Milesimos milesimos(double v) { return std::llround(v * 1000.0); }

// Letters and digits only, letters in upper case (CPF, CNPJ, IE, CEP, phone).
std::string limpa(std::string_view s) {
  std::string r;
  for (char c : s)
    if (std::isalnum(static_cast<unsigned char>(c)))
      r += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}
// For codes made of digits alone. Documents that may hold letters, such as a CNPJ, go through
// limpa, because letters would be lost here.
std::string soDigitos(std::string_view s) {
  std::string r;
  for (char c : s)
    if (std::isdigit(static_cast<unsigned char>(c))) r += c;
  return r;
}
// "000123" gives "123" and "000" gives "0", but an empty text stays empty, so a caller can still
// tell a missing number from zero.
std::string semZerosAEsquerda(const std::string& s) {
  const auto p = s.find_first_not_of('0');
  return p == std::string::npos ? (s.empty() ? s : "0") : s.substr(p);
}

// An item's value as the printer totals it: quantity x price cut to the
// cent, less its discount, plus its surcharge.
Centavos valorItem(double qtd, double preco, double desconto, double acrescimo) {
  // Price is rounded to cents before multiplying, and the integer division then truncates. 1.235
  // at 3,99 is 1235 * 399 = 492765, over 1000 gives 492, that is 4,92 and not 4,93.
  const Milesimos q = milesimos(qtd);
  const Centavos p = centavos(preco);
  return q * p / 1000 - centavos(desconto) + centavos(acrescimo);
}

// The ICMS treatment of a sale item: situation, CFOP and rate.
struct Tributo {
  std::string cst, cfop;
  Centesimos aliq = 0;
};
// The rate survives for 'T' alone; the other kinds get zero whatever is passed in. An unknown
// letter falls to the default, the same treatment as 'N'.
Tributo tributo(char tipo, Centesimos aliq) {
  switch (tipo) {
    case 'T': return {"000", "5102", aliq};
    case 'F': return {"060", "5405", 0};
    case 'I': return {"040", "5102", 0};
    default: return {"041", "5102", 0};
  }
}

// Builds the totalizer code: position "1", kind 'T' and rate 1700 give "01T1700"; a rate of 500 is
// padded to "0500". leReducoes matches sale items to totalizers by this exact text, so both sides
// must use this function.
std::string codigoAliquota(const std::string& pos, char kind, Centesimos aliq) {
  std::string a = std::to_string(aliq);
  a.insert(0, a.size() < 4 ? 4 - a.size() : 0, '0');
  std::string p = pos;
  p.insert(0, p.size() < 2 ? 2 - p.size() : 0, '0');
  return p + kind + a;
}

// Tax kind and rate from the product's own record, used when a sale row does not carry them. The
// defaults make an unknown product fall to 'N'.
struct Produto {
  char tipo = 'N';
  Centesimos aliq = 0;
};

// Fills the item list and, beside it, the tax map by product code. leNfce and leReducoes look
// products up in that map and leInventario reads the item list, so this runs before them.
void leItens(srv::TAdoConnection& c, const Pedido& p, Arquivo& a, std::map<std::string, Produto>& tributos) {
  ds::Dataset d = abre(c, "adqEfdProdutos", {{"P_CDFILIAL", p.cdFilial}});
  for (d.First(); !d.Eof(); d.Next()) {
    Item i;
    i.codigo = texto(d, "CDPRODUTO");
    i.descricao = texto(d, "NMPRODUTO");
    if (i.descricao.empty()) i.descricao = texto(d, "NMPRODIMPFIS");
    i.codBarra = texto(d, "CDBARPRODUTO");
    i.unidade = texto(d, "SGUNIDADE");
    if (i.unidade.empty()) i.unidade = "UN";
    const std::string ncm = soDigitos(texto(d, "CDCLASFISC"));
    // A code of another length is left out rather than written in part; the same goes for the
    // seven digits of CEST below.
    if (ncm.size() == 8) i.ncm = ncm;
    const std::string cest = soDigitos(texto(d, "CDCEST"));
    if (cest.size() == 7) i.cest = cest;
    const std::string t = kal::UpperCase(texto(d, "IDTPIMPOSFIS"));
    Produto pr;
    pr.tipo = t.empty() ? 'N' : t[0];
    pr.aliq = centavos(numero(d, "VRPEALIMPFIS"));
    // The rate stays unset, not zero, for other kinds or a missing rate. An 'F' product keeps its
    // rate here, although tributo gives its sales a rate of zero.
    if ((pr.tipo == 'T' || pr.tipo == 'F') && pr.aliq > 0) i.aliqIcms = pr.aliq;
    tributos[i.codigo] = pr;
    a.itens.push_back(std::move(i));
  }
}

void leEstabelecimento(srv::TAdoConnection& c, const Pedido& p, const kal::Settings& s, Arquivo& a) {
  ds::Dataset d = abre(c, "adqEfdEstabelecimento", {{"P_CDEMPRESA", p.cdEmpresa}, {"P_CDFILIAL", p.cdFilial}});
  d.First();
  // A request for an unknown branch stops here, before any movement is read.
  if (d.Eof()) throw std::invalid_argument("the store has no branch " + p.cdFilial + " of the company " + p.cdEmpresa);
  Estabelecimento& e = a.estabelecimento;
  e.nome = texto(d, "NMRAZSOCEMPR");
  std::string doc = limpa(texto(d, "NRINSJURFILI"));
  // The branch's own registration goes first and the company's fills in when it is blank. A text
  // of 11 characters is taken as a CPF; any other length, even an empty one, goes to the cnpj
  // field.
  if (doc.empty()) doc = limpa(texto(d, "NRINSJUREMPR"));
  (doc.size() == 11 ? e.cpf : e.cnpj) = doc;
  e.uf = kal::UpperCase(texto(d, "SGESTADO"));
  // The registration typed in the request wins over the one in the store.
  e.ie = limpa(p.cdInscEsta);
  if (e.ie.empty()) e.ie = limpa(texto(d, "NRINSCESTA"));
  e.codMun = soDigitos(texto(d, "CDMUNICIPIO"));
  e.im = limpa(texto(d, "CDINSCMUNI"));
  e.fantasia = texto(d, "NMFILIAL");
  e.cep = soDigitos(texto(d, "NRCEPEMPR"));
  e.endereco = texto(d, "DSENDEEMPR");
  e.numero = texto(d, "NRLOGRADEMPR");
  e.complemento = texto(d, "DSCOMPENDEMP");
  e.bairro = texto(d, "NMBAIREMPR");
  e.fone = soDigitos(texto(d, "NRTELEFOEMPR"));
  e.email = s.value("Sped.Email");

  Contabilista& k = a.contabilista;
  k.nome = s.value("Sped.ContabilistaNome");
  k.cpf = soDigitos(s.value("Sped.ContabilistaCpf"));
  k.crc = s.value("Sped.ContabilistaCrc");
  k.cnpj = limpa(s.value("Sped.ContabilistaCnpj"));
  k.cep = soDigitos(s.value("Sped.ContabilistaCep"));
  k.endereco = s.value("Sped.ContabilistaEndereco");
  k.numero = s.value("Sped.ContabilistaNumero");
  k.complemento = s.value("Sped.ContabilistaComplemento");
  k.bairro = s.value("Sped.ContabilistaBairro");
  k.fone = soDigitos(s.value("Sped.ContabilistaFone"));
  k.email = s.value("Sped.ContabilistaEmail");
  k.codMun = soDigitos(s.value("Sped.ContabilistaCodMun"));
}

// Sets the purpose and profile and returns whether to load the inventory. Either the book or the
// setting can switch the inventory on; a book without "S" does not override a setting that is on.
bool leLivro(srv::TAdoConnection& c, const Pedido& p, const kal::Settings& s, Arquivo& a) {
  ds::Dataset d = abre(c, "adqEfdLivro", {{"P_CDLIVROMAG", kal::Trim(p.cdLivroMag)}});
  d.First();
  if (d.Eof()) throw std::invalid_argument("the store has no electronic tax book \"" + p.cdLivroMag + "\"");
  const std::string fin = texto(d, "IDFINALIDADE");
  a.codFin = fin.empty() ? "0" : fin;
  const std::string perfil = kal::UpperCase(texto(d, "IDPERFIL"));
  a.perfil = perfil.empty() ? kal::UpperCase(kal::Trim(s.value("Sped.Perfil", "A"))) : perfil;
  return kal::UpperCase(texto(d, "IDINVENTARIO")) == "S" || s.boolValue("Sped.Inventario", false);
}

using ChaveDia = std::pair<std::string, std::int32_t>;  // printer serial, day

// Works in three passes that build on one another: the reductions with their unrated totals, the
// rated totals, then the coupon items. The later passes find their reduction by printer serial and
// day.
void leReducoes(srv::TAdoConnection& c, const Pedido& p, const srv::Bindings& periodo, Arquivo& a,
                const std::map<std::string, Produto>& tributos) {
  srv::Bindings b = periodo;
  b.emplace_back("P_CDFILIAL", p.cdFilial);
  // Holds pointers into the vectors inside a.ecfs. They stay good as long as no printer or
  // reduction is added, so the map is filled after the first pass is complete.
  std::map<ChaveDia, ReducaoZ*> porDia;
  {
    ds::Dataset d = abre(c, "adqEfdReducoes", b);
    // Keeps positions and not pointers, because a.ecfs may move its elements while it grows.
    std::map<std::string, std::size_t> ecfs;
    for (d.First(); !d.Eof(); d.Next()) {
      const std::string serie = texto(d, "NRSERIEREDZ");
      if (!ecfs.count(serie)) {
        ecfs[serie] = a.ecfs.size();
        Ecf e;
        e.serie = serie;
        e.modelo = texto(d, "DSMODMARCAECF");
        e.caixa = texto(d, "NRECFREDZ");
        // The register's code stands in when the reduction does not give the printer's number.
        if (e.caixa.empty()) e.caixa = texto(d, "CDCAIXA");
        a.ecfs.push_back(std::move(e));
      }
      ReducaoZ z;
      z.data = data(d, "DTREDUCAOZ");
      z.cro = semZerosAEsquerda(texto(d, "NRREINIREDZ"));
      z.crz = semZerosAEsquerda(texto(d, "NRREDREDZ"));
      z.cooFin = semZerosAEsquerda(texto(d, "NRULTCFREDZ"));
      z.gtFin = centavos(numero(d, "VRGRANTOTREDZ"));
      z.vlBrt = centavos(numero(d, "VRVENBRUREDZ"));
      // The totalizers without a rate; the rated ones come below.
      const std::tuple<const char*, const char*, const char*, const char*> outros[] = {
          {"VRSTRIBREDZ", "F1", "060", "5405"},
          {"VRISENCREDZ", "I1", "040", "5102"},
          {"VRNINCIDREDZ", "N1", "041", "5102"}};
      for (const auto& [col, cod, cst, cfop] : outros) {
        const Centavos v = centavos(numero(d, col));
        // A total that is zero or negative yields neither a totalizer nor an analytic row.
        if (v <= 0) continue;
        z.totalizadores.push_back({cod, v, "", "", {}});
        // These sales have an operation value but no rate, base or tax: 150,00 in VRSTRIBREDZ
        // gives totalizer F1 with 15000 and a row 060/5405 with vlOpr 15000 and zeros after it.
        z.analiticos.push_back({cst, cfop, 0, v, 0, 0});
      }
      const std::pair<const char*, const char*> ajustes[] = {
          {"VRTOTCANREDZ", "Can-T"}, {"VRTOTDESREDZ", "DT"}, {"VRTOTACRREDZ", "AT"}};
      // Cancellations, discounts and surcharges become totalizers but get no analytic row, as they
      // are not sales under a situation and CFOP.
      for (const auto& [col, cod] : ajustes)
        if (const Centavos v = centavos(numero(d, col)); v > 0) z.totalizadores.push_back({cod, v, "", "", {}});
      a.ecfs[ecfs[serie]].reducoes.push_back(std::move(z));
    }
    // Done once all reductions are in place; taking these addresses inside the loop above would
    // leave them dangling after the next push_back.
    for (auto& e : a.ecfs)
      for (auto& z : e.reducoes) porDia[{e.serie, kal::DateToDayNumber(z.data)}] = &z;
  }
  {
    ds::Dataset d = abre(c, "adqEfdImpostosRedz", b);
    // Gathers each day's rated totalizers first, so they can be put in front as one block.
    // Inserting them one at a time at the front would reverse the order of the rows.
    std::map<ChaveDia, std::vector<Totalizador>> taxados;
    for (d.First(); !d.Eof(); d.Next()) {
      const auto it = porDia.find({texto(d, "NRSERIEREDZ"), kal::DateToDayNumber(data(d, "DTREDUCAOZ"))});
      // A rated total whose printer and day have no reduction is skipped.
      if (it == porDia.end()) continue;
      ReducaoZ& z = *it->second;
      // A treatment other than "T" gets an 'S' code: it is listed as a totalizer but adds no ICMS
      // row.
      const bool icms = texto(d, "IDTRATIMPO") == "T";
      const std::string pos = texto(d, "NRSEQALIQIMPRZ");
      const Centesimos aliq = centavos(numero(d, "VRALIQIMPRZ"));
      const Centavos base = centavos(numero(d, "VRBCALCIMPRZ"));
      // A stored tax is taken as it is, even when zero. A null one is computed and truncated: base
      // 12345 at 1700 is 20986500 / 10000 = 2098, that is 20,98.
      const Centavos imposto = nulo(d, "VRIMPOSTORZ") ? base * aliq / 10000 : centavos(numero(d, "VRIMPOSTORZ"));
      taxados[it->first].push_back({codigoAliquota(pos, icms ? 'T' : 'S', aliq), base, pos, "", {}});
      if (icms && base > 0) z.analiticos.insert(z.analiticos.begin(), {"000", "5102", aliq, base, base, imposto});
    }
    // The rated totalizers first, in the printer's order.
    for (auto& [k, ts] : taxados) {
      auto& dst = porDia[k]->totalizadores;
      // This grows the totalizer list inside a reduction, not the list of reductions, so the
      // pointers in porDia still hold.
      dst.insert(dst.begin(), ts.begin(), ts.end());
    }
    // Orders the rows by situation, CFOP and rate once rated and unrated ones are both present;
    // the front insertion above therefore has no bearing on the final order.
    for (auto& [k, z] : porDia)
      std::sort(z->analiticos.begin(), z->analiticos.end(), [](const Analitico& x, const Analitico& y) {
        return std::tie(x.cst, x.cfop, x.aliq) < std::tie(y.cst, y.cfop, y.aliq);
      });
  }
  {
    ds::Dataset d = abre(c, "adqEfdItensCupom", b);
    // Maps a sale to its position in the coupon list of its own day, not to a position in the
    // whole file.
    std::map<std::tuple<std::string, std::string, std::string>, std::size_t> cupons;  // serial, register, sale
    // Sums items by reduction, totalizer code and product across the day's coupons. It is attached
    // to the totalizers after the loop, when all sums are final.
    std::map<std::pair<ReducaoZ*, std::string>, std::map<std::string, ItemResumo>> resumo;
    for (d.First(); !d.Eof(); d.Next()) {
      const std::string serie = texto(d, "NRSERIEIMPVND");
      const auto z = porDia.find({serie, kal::DateToDayNumber(data(d, "DTENTRVENDA"))});
      if (z == porDia.end()) continue;  // a day without its reduction Z has no C405 to carry it
      const auto chave = std::make_tuple(serie, texto(d, "CDCAIXA"), texto(d, "NRSEQVENDA"));
      auto& cupomZ = z->second->cupons;
      // The query gives one row per item, so the first row of a sale creates the coupon and the
      // following ones add to it.
      if (!cupons.count(chave)) {
        Cupom novo;
        novo.cancelado = texto(d, "IDSITUVENDA") == "C";
        novo.coo = semZerosAEsquerda(texto(d, "NRCUPOMFIS"));
        novo.data = data(d, "DTENTRVENDA");
        novo.cpfCnpj = limpa(texto(d, "NRINSCRCONS"));
        novo.nome = texto(d, "NMCONSVEND");
        cupons[chave] = cupomZ.size();
        cupomZ.push_back(std::move(novo));
      }
      // Fetched again for each row, since adding a coupon may move the ones already stored.
      Cupom* cp = &cupomZ[cupons[chave]];
      ItemDocumento it;
      it.codItem = texto(d, "CDPRODUTO");
      it.qtd = milesimos(numero(d, "QTPRODVEND"));
      it.unidade = texto(d, "SGUNIDADE");
      if (it.unidade.empty()) it.unidade = "UN";
      it.valor = valorItem(numero(d, "QTPRODVEND"), numero(d, "VRUNITVEND") + numero(d, "VRUNITVENDCL"),
                           numero(d, "VRDESITVEND"), numero(d, "VRACRITVEND"));
      // The item's totalizer in the printer: a rate position, FF, II or NN.
      const std::string ord = kal::UpperCase(texto(d, "CDORDALIQIMPR"));
      Tributo t;
      std::string tot;
      if (ord == "FF" || ord == "II" || ord == "NN") {
        // The first letter picks both the treatment and the code: "FF" gives 060/5405 and
        // totalizer "F1".
        t = tributo(ord[0], 0);
        tot = std::string(1, ord[0]) + "1";
      } else if (!ord.empty()) {
        // Position "01" with rate 17 gives "01T1700", the same text the second pass built, which
        // is how the item finds its totalizer.
        t = tributo('T', centavos(numero(d, "VRALIQIMPR")));
        tot = codigoAliquota(ord, 'T', t.aliq);
      } else {
        // With no position on the row, the product's record decides. A taxed product still needs
        // the position, so the loop below looks for a 'T' totalizer of the same rate in that day's
        // reduction.
        const auto pr = tributos.find(it.codItem);
        const Produto prod = pr == tributos.end() ? Produto{} : pr->second;
        t = tributo(prod.tipo, prod.aliq);
        tot = prod.tipo == 'T' ? "" : std::string(1, prod.tipo == 'F' || prod.tipo == 'I' ? prod.tipo : 'N') + "1";
        if (prod.tipo == 'T')
          for (const auto& zt : z->second->totalizadores)
            if (zt.codigo.size() == 7 && zt.codigo[2] == 'T' && std::stoll(zt.codigo.substr(3)) == prod.aliq)
              tot = zt.codigo;
        // A taxed product whose rate has no totalizer that day is summed under N1; its situation,
        // CFOP and rate stay those of the taxed sale.
        if (tot.empty()) tot = "N1";
      }
      it.cst = t.cst;
      it.cfop = t.cfop;
      it.aliq = t.aliq;
      // The skip comes after the coupon was created, so a cancelled coupon still appears with its
      // number and a value of zero.
      if (cp->cancelado) continue;  // a cancelled coupon carries no items
      cp->valor += it.valor;
      // The summary and the coupon's value must be updated before the item is moved into the
      // coupon below, as the move empties its texts.
      ItemResumo& r = resumo[{z->second, tot}][it.codItem];
      r.codItem = it.codItem;
      r.unidade = it.unidade;
      r.qtd += it.qtd;
      r.valor += it.valor;
      cp->itens.push_back(std::move(it));
    }
    for (auto& [chave, porItem] : resumo) {
      const auto& k = chave;  // a lambda may not capture a structured binding in clang 14
      auto& ts = k.first->totalizadores;
      auto t = std::find_if(ts.begin(), ts.end(), [&](const Totalizador& x) { return x.codigo == k.second; });
      if (t == ts.end()) {
        // Items on a totalizer the reduction does not show: it is shown with their sum.
        Centavos soma = 0;
        for (const auto& [cod, r] : porItem) soma += r.valor;
        ts.push_back({k.second, soma, "", "", {}});
        // push_back may move the whole list, so the iterator is taken anew before it is used.
        t = ts.end() - 1;
      }
      for (auto& [cod, r] : porItem) t->itens.push_back(r);
    }
  }
}

// Turns item rows into NFC-e documents, grouped by register and sale. The documents are appended
// behind those leNfe has already stored, so the map holds positions in the shared list.
void leNfce(srv::TAdoConnection& c, const Pedido& p, const srv::Bindings& periodo, Arquivo& a,
            const std::map<std::string, Produto>& tributos) {
  srv::Bindings b = periodo;
  b.emplace_back("P_CDFILIAL", p.cdFilial);
  ds::Dataset d = abre(c, "adqEfdItensNfce", b);
  std::map<std::pair<std::string, std::string>, std::size_t> docs;
  for (d.First(); !d.Eof(); d.Next()) {
    const auto chave = std::make_pair(texto(d, "CDCAIXA"), texto(d, "NRSEQVENDA"));
    if (!docs.count(chave)) {
      docs[chave] = a.documentos.size();
      Documento doc;
      doc.modelo = "65";
      doc.chave = soDigitos(texto(d, "NRACESSONFCE"));
      // A full access key has 44 digits, with the series in the three from offset 22 and the
      // number in the nine from offset 25. "001" there gives series "1"; a key of another length
      // is not cut, as substr could run past its end.
      doc.serie = doc.chave.size() == 44 ? semZerosAEsquerda(doc.chave.substr(22, 3)) : "";
      doc.numero = semZerosAEsquerda(texto(d, "NRNOTAFISCALCE"));
      if (doc.numero.empty() && doc.chave.size() == 44) doc.numero = semZerosAEsquerda(doc.chave.substr(25, 9));
      doc.situacao = texto(d, "IDSITUVENDA") == "C" ? Situacao::Cancelado : Situacao::Regular;
      // The sale's date stands in when no issue date is stored.
      doc.data = nulo(d, "DTEMISSAONFCE") ? data(d, "DTENTRVENDA") : data(d, "DTEMISSAONFCE");
      a.documentos.push_back(std::move(doc));
    }
    Documento& doc = a.documentos[docs[chave]];
    ItemDocumento it;
    it.codItem = texto(d, "CDPRODUTO");
    it.qtd = milesimos(numero(d, "QTPRODVEND"));
    it.unidade = texto(d, "SGUNIDADE");
    it.valor = valorItem(numero(d, "QTPRODVEND"), numero(d, "VRUNITVEND") + numero(d, "VRUNITVENDCL"),
                         numero(d, "VRDESITVEND"), numero(d, "VRACRITVEND"));
    // Kept for information beside the value, which is already net of it; subtracting it again
    // would count the discount twice.
    it.desconto = centavos(numero(d, "VRDESITVEND"));
    std::string tipo = kal::UpperCase(texto(d, "IDTPIMPOSFIS"));
    Centesimos aliq = centavos(numero(d, "VRPEALPRODIT"));
    // The treatment stored with the sale wins. When it is blank, kind and rate are both taken from
    // the product, so they do not mix two sources. An unknown product becomes 'N', which also
    // keeps tipo[0] valid below.
    if (tipo.empty()) {
      const auto pr = tributos.find(it.codItem);
      tipo = pr == tributos.end() ? "N" : std::string(1, pr->second.tipo);
      if (pr != tributos.end()) aliq = pr->second.aliq;
    }
    const Tributo t = tributo(tipo[0], aliq);
    it.cst = t.cst;
    it.cfop = t.cfop;
    it.aliq = t.aliq;
    // Other kinds keep a zero base and tax. For a taxed item a null base becomes the net value and
    // a null tax is computed: 25,00 at 18% is 2500 * 1800 / 10000 = 450, that is 4,50. A stored
    // zero is respected.
    if (tipo[0] == 'T') {
      it.vlBc = nulo(d, "VRBASEPRODIT") ? it.valor : centavos(numero(d, "VRBASEPRODIT"));
      it.vlIcms = nulo(d, "VRIMPOSPRODIT") ? it.vlBc * aliq / 10000 : centavos(numero(d, "VRIMPOSPRODIT"));
    }
    doc.itens.push_back(std::move(it));
  }
}

// Any other status, an empty one included, counts as regular.
Situacao situacaoNfe(const std::string& s) {
  if (s == "C") return Situacao::Cancelado;
  if (s == "D") return Situacao::Denegado;
  if (s == "I") return Situacao::Inutilizado;
  return Situacao::Regular;
}

// Groups the rows into notes by series and number, and then reads the clients those notes name.
void leNfe(srv::TAdoConnection& c, const Pedido& p, const srv::Bindings& periodo, Arquivo& a) {
  srv::Bindings b = periodo;
  b.emplace_back("P_CDFILIAL", p.cdFilial);
  b.emplace_back("P_CDEMPRESA", p.cdEmpresa);
  ds::Dataset d = abre(c, "adqEfdItensNfe", b);
  std::map<std::pair<std::string, std::string>, std::size_t> docs;
  std::set<std::string> clientes;
  for (d.First(); !d.Eof(); d.Next()) {
    const auto chave = std::make_pair(texto(d, "CDSERIE"), texto(d, "NRNOTAFISC"));
    if (!docs.count(chave)) {
      docs[chave] = a.documentos.size();
      Documento doc;
      doc.modelo = texto(d, "CDMODELONF").empty() ? "55" : texto(d, "CDMODELONF");
      // Anything but "E" is treated as an outgoing note, a blank included.
      doc.saida = kal::UpperCase(texto(d, "IDENTRSAIDOP")) != "E";
      doc.codPart = texto(d, "CDCLIENTE");
      doc.situacao = situacaoNfe(kal::UpperCase(texto(d, "IDSTATUS")));
      doc.serie = semZerosAEsquerda(texto(d, "CDSERIENFE").empty() ? chave.first : texto(d, "CDSERIENFE"));
      doc.numero = semZerosAEsquerda(chave.second);
      doc.chave = soDigitos(texto(d, "NRACESSONFE"));
      doc.data = data(d, "DTEMISSAO");
      if (doc.modelo == "65") doc.codPart.clear();
      // A set, so a client named by several notes is read and listed once.
      if (doc.situacao == Situacao::Regular && !doc.codPart.empty()) clientes.insert(doc.codPart);
      a.documentos.push_back(std::move(doc));
    }
    // Tested after the note was created: a note without items, such as a voided number, may come
    // as a row with no product and must still be listed.
    if (nulo(d, "CDPRODUTO")) continue;
    Documento& doc = a.documentos[docs[chave]];
    ItemDocumento it;
    it.codItem = texto(d, "CDPRODUTO");
    it.qtd = milesimos(numero(d, "QTITEMPROD"));
    it.unidade = texto(d, "SGUNIDADE");
    it.valor = valorItem(numero(d, "QTITEMPROD"), numero(d, "VRUNITITEM"), numero(d, "VRDESCITEM"), 0);
    it.desconto = centavos(numero(d, "VRDESCITEM"));
    // The code is brought to three digits: "41" becomes "041", and a blank one is taken as "041".
    it.cst = soDigitos(texto(d, "CDSITUTRIBITNFE"));
    if (it.cst.empty()) it.cst = "041";
    it.cst.insert(0, it.cst.size() < 3 ? 3 - it.cst.size() : 0, '0');
    it.cfop = soDigitos(texto(d, "CDFISOPENTF"));
    it.aliq = centavos(numero(d, "VRALIQITEM"));
    // Base and tax are taken as stored; unlike in leNfce, a null is read as zero and nothing is
    // computed.
    it.vlBc = centavos(numero(d, "VRBASEITEM"));
    it.vlIcms = centavos(numero(d, "VRIMPOSITEM"));
    doc.itens.push_back(std::move(it));
  }
  // Notes that are not regular name no participant. Their clients were not collected above, so a
  // code left here could point to a participant that is not in the list.
  for (auto& doc : a.documentos)
    if (doc.situacao != Situacao::Regular) doc.codPart.clear();
  for (const std::string& cod : clientes) {
    ds::Dataset cl = abre(c, "adqEfdCliente", {{"P_CDCLIENTE", cod}});
    cl.First();
    // The participant is added even if the store has no such client, with the code as its name, so
    // that the code on the note has an entry to refer to.
    Participante pa;
    pa.codigo = cod;
    if (!cl.Eof()) {
      pa.nome = texto(cl, "NMRAZSOCCLIE");
      const std::string doc = limpa(texto(cl, "NRINSJURCLIE"));
      (doc.size() == 11 ? pa.cpf : pa.cnpj) = doc;
    }
    if (pa.nome.empty()) pa.nome = cod;
    a.participantes.push_back(std::move(pa));
  }
}

// Needs the item list and the end date already loaded: units come from the items, and stock of a
// product outside that list is passed over.
void leInventario(srv::TAdoConnection& c, const Pedido& p, Arquivo& a) {
  Inventario inv;
  inv.data = a.dtFin;
  std::set<std::string> conhecidos;
  std::map<std::string, std::string> unidades;
  for (const auto& i : a.itens) unidades[i.codigo] = i.unidade;
  ds::Dataset d = abre(c, "adqEfdInventario", {{"P_CDFILIAL", p.cdFilial}});
  for (d.First(); !d.Eof(); d.Next()) {
    const auto u = unidades.find(texto(d, "CDPRODUTO"));
    const Milesimos q = milesimos(numero(d, "QTESTOQUE"));
    if (u == unidades.end() || q <= 0) continue;  // the inventory holds what is in stock
    ItemInventario h;
    h.codItem = u->first;
    h.unidade = u->second;
    h.qtd = q;
    // A negative stock value is raised to zero.
    h.vlItem = std::max<Centavos>(centavos(numero(d, "VRESTOQUE")), 0);
    // Derived from the total, so that quantity times unit value gives it back: 10,00 over 3 units
    // is 3.333333... The quantity is above zero here, since the check above dropped the rest.
    h.vlUnit = static_cast<double>(h.vlItem) / 100.0 / (static_cast<double>(q) / 1000.0);
    inv.itens.push_back(std::move(h));
  }
  // Set even when no product is in stock, so an inventory that was asked for but is empty differs
  // from one not asked for.
  a.inventario = std::move(inv);
}

// Converts the operator's text to a day; `qual` names the offending date in the message.
kal::TDateTime dataDoPedido(const std::string& t, const char* qual) {
  const auto d = kal::TryStrToDate(t);
  if (!d) throw std::invalid_argument(std::string(qual) + " \"" + t + "\" is not a date");
  return kal::DateOf(*d);
}

}  // namespace

// Loads everything in an order the steps depend on: dates first, as the queries bind them; items
// before the sales and the inventory that look products up; and leNfe before the other documents,
// because its closing loop runs over the whole document list.
Arquivo CarregaEfd(srv::TAdoConnection& c, const Pedido& p, const kal::Settings& s) {
  Arquivo a;
  a.dtIni = dataDoPedido(p.dataIni, "the start date");
  a.dtFin = dataDoPedido(p.dataFim, "the end date");
  a.digital = p.digital;
  a.indAtiv = kal::Trim(s.value("Sped.Atividade", "1"));
  a.obrigacao.codRec = s.value("Sped.CodReceita");
  a.obrigacao.diaVencimento = s.intValue("Sped.DiaVencimento", 10);
  // Read early so that an unknown book fails before the larger queries run; the answer is kept
  // until the inventory step at the end.
  const bool inventario = leLivro(c, p, s, a);
  leEstabelecimento(c, p, s, a);
  std::map<std::string, Produto> tributos;
  leItens(c, p, a, tributos);
  const srv::Bindings periodo{{"P_DTINI", a.dtIni}, {"P_DTFIN", a.dtFin}};
  leNfe(c, p, periodo, a);
  leNfce(c, p, periodo, a, tributos);
  leReducoes(c, p, periodo, a, tributos);
  if (inventario) leInventario(c, p, a);
  return a;
}

// The count is checked first, so the indexing below stays in range. Apart from the first, the
// fields are copied untouched; the dates are parsed later, in CarregaEfd.
Pedido PedidoDosCampos(const std::vector<std::string>& campos) {
  if (campos.size() != 9)
    throw std::invalid_argument("the SPED request has " + std::to_string(campos.size()) +
                                " fields; it takes nine (SPED or DIGITAL and eight more)");
  const std::string tipo = kal::UpperCase(kal::Trim(campos[0]));
  if (tipo != "SPED" && tipo != "DIGITAL")
    throw std::invalid_argument("the request \"" + campos[0] + "\" is neither SPED nor DIGITAL");
  Pedido p;
  p.digital = tipo == "DIGITAL";
  p.cdEmpresa = campos[1];
  p.dataIni = campos[2];
  p.dataFim = campos[3];
  p.cdInscEsta = campos[4];
  p.cdLivroMag = campos[5];
  p.cdFilial = campos[6];
  p.cdCaixa = campos[7];
  p.cdLoja = campos[8];
  return p;
}

// All values are loaded before composing starts, so a failing query yields no partial list of
// lines.
std::vector<std::string> GeraEfd(srv::TAdoConnection& c, const Pedido& p, const kal::Settings& s) {
  return ComporEfd(CarregaEfd(c, p, s));
}

std::vector<std::string> GeraEfd(srv::TAdoConnection& c, const Pedido& p) { return GeraEfd(c, p, kal::settings()); }

}  // namespace efd
