// The station files the host keeps beside its executable, as it would have
// written them for the demo station. Enciphered fields are enciphered with
// the station's key (setting CriptoKey), as the host does.
#include <algorithm>
#include <string>
#include <vector>

#include "dataset/dataset.h"
#include "dataset/packet.h"
#include "kal/cripto.h"
#include "kal/datetime.h"
#include "kal/files.h"
#include "kal/md5.h"
#include "kal/text.h"
#include "tools/demo/catalogue.h"
#include "tools/demo/demo.h"

namespace demo {

namespace {

// One field of a record together with its value, so that definition and content are listed side by
// side. For strings, size is a minimum width that record() may raise.
struct Col {
  std::string name;
  ds::FieldType type;
  int size;
  ds::Value value;
};

// One record; string fields are sized to hold their value.
ds::Dataset record(const std::string& name, const std::vector<Col>& cols) {
  ds::Dataset d(name);
  for (const Col& c : cols) {
    int size = c.size;
    // Width is measured by Utf8Length rather than in bytes, and only ever grows: a value of length
    // 56 in a field of 50 gives a field of 56, while a shorter one keeps 50. This also covers
    // enciphered text that outgrows its declared width.
    if (c.type == ds::FieldType::String && c.value.IsString())
      size = std::max<int>(size, static_cast<int>(kal::Utf8Length(c.value.GetString())));
    d.GetFieldDefs().Add(c.name, c.type, c.type == ds::FieldType::String ? size : 0);
  }
  // The field definitions must be complete before this call, and rows can only be appended after
  // it.
  d.CreateDataSet();
  // Values go in by position, so this loop has to walk cols in the same order as the definitions
  // above.
  std::vector<ds::Value> row;
  for (const Col& c : cols) row.push_back(c.value);
  d.AppendRecord(row);
  return d;
}

Col S(const char* name, int size, const std::string& v) { return {name, ds::FieldType::String, size, v}; }
Col I(const char* name, int v) { return {name, ds::FieldType::Integer, 0, v}; }
Col B(const char* name, bool v) { return {name, ds::FieldType::Boolean, 0, v}; }

// Enciphers each value on its own with the key fetched at that call, so the key setting must be in
// place before WriteStationFiles runs.
std::string cr(const std::string& plain) { return kal::Cripto(plain, kal::CriptoKey()); }

// The developer of the point-of-sale program and its registration for the
// fiscal rules.
struct Developer {
  // Every value but exe is stored through cr(); cnpj and program are stored a second time in plain
  // form, in the fields ending in _D. The version also goes into the program digests, so changing
  // it changes the digest list and Tavolo.cds too.
  std::string laudo = "ZEL0042024", cnpj = CnpjWithDigits("987654320001"), ie = "256789012", im = "0012345",
              name = "Zelmora Sistemas de Automação Ltda",
              address = "Avenida das Nações, 1500, sala 804, Florianópolis - SC", phone = "(48) 3025-1500",
              contact = "Henrique Zelmora", program = "Tavolo Restaurante", version = "4.2.17", exe = "TVL.EXE";
};

}  // namespace

// Takes the store's facts from DemoFacts() and the register from o.nfceStation; s supplies only
// the dates of the month. The register then decides the printer fields, the till name and which
// products enter the snapshot.
void WriteStationFiles(const std::filesystem::path& dir, const Options& o, const Summary& s) {
  const Facts& f = DemoFacts();
  // The result is dereferenced at once, so the demo facts must hold both registers, 001 and 002.
  const Register& r = *f.reg(o.nfceStation ? "002" : "001");
  const Developer dev;
  const std::filesystem::path cad = dir / "Dados" / "Cadastros";

  // The registry directory is the station's own, named relative to it, so a
  // copy of the station is a station of its own.
  const std::string dsdircad = "./";

  // clang-format off
  ds::SavePacketFile(
      record("PARAMETROSTVL.CDS",
             {S("CDFILIAL", 4, f.filial), I("IDTIPOIMPFIS", r.printerType),
              S("CDPORTAIMPFIS", 10, r.nfce ? "" : "COM1"), S("IDESQUEMA", 3, "001"), S("CDLOJA", 4, r.loja),
              S("CDCAIXA", 3, r.caixa), S("DSDIRCAD", 255, dsdircad), S("CDINSJUREMPR", 20, FormatCnpj(f.cnpj)),
              S("CDINSCMUNIEMPR", 20, f.im), S("NMRAZSOCEMPR", 60, f.companyName), S("CDEMPRESA", 4, f.empresa),
              S("CDINSCESTAEMPR", 20, f.ie), S("NRECFCAIXA", 3, r.ecfNumber), S("NRSERIEECF", 30, r.serial),
              S("DATAATUIMP", 20, ""), S("REDIMP", 20, ""), B("BOERROIMPRESSORA", false),
              S("CDCLIENTE", 15, f.cliente), S("STPROCESSAMENTO", 1, "N"), B("BOEXISTEIPSERVER", false),
              S("NMCAIXA", 40, r.nfce ? "CAIXA 02 - BALCÃO NFC-E" : "CAIXA 01 - SALÃO"),
              S("SGESTADOFILI", 2, f.state), S("IPSERVER", 40, "127.0.0.1"), I("INPORT", 211),
              S("IPSERVPRI", 40, ""), S("IPSERVSEC", 40, ""), B("SISTEMATVLNFCE", r.nfce),
              S("IDTIPOIMPNF3", 2, "1"), S("CDPORTIMPNF3", 20, "USB")}),
      dir / "PARAMETROSTVL.CDS");
  // clang-format on

  ds::SavePacketFile(record("UsuarioImp.cds", {S("DATAUSUARIO", 20, "05/02/2019 09:12:40"),
                                               S("DATASBASICO", 20, "14/01/2019 10:31:07"), S("MFADICIONAL", 1, "")}),
                     cad / "UsuarioImp.cds");
  // The first operator is the one recorded; operators and operatorNames are parallel lists, and
  // neither may be empty.
  ds::SavePacketFile(record("ControleAcess.cds",
                            {S("CDOPERADOR", 10, f.operators.front()), S("NMOPERADOR", 40, f.operatorNames.front())}),
                     cad / "ControleAcess.cds");
  ds::SavePacketFile(
      record("RelatorioGer.cds", {S("STMEIOSPGTO", 2, "01"), S("STIDENTPAF", 2, "02"), S("STPARAMCONFIG", 2, "03"),
                                  S("STTRANSMESA", 2, "04"), S("STMESAABER", 2, "05")}),
      cad / "RelatorioGer.cds");

  // The program's files and their digests: the text list, its registered
  // digest in Tavolo.cds, and the same list as a dataset.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"TVL.EXE", kal::MD5Print(kal::MD5String("TVL.EXE " + dev.version))},
      {"TVLTAB.EXE", kal::MD5Print(kal::MD5String("TVLTAB.EXE " + dev.version))},
      {"PKG_KAL00700.SO", kal::MD5Print(kal::MD5String("PKG_KAL00700.SO " + dev.version))},
  };
  // The digests listed are those of short texts such as "TVL.EXE 4.2.17", not of program files.
  // Each line is name, space, digest and CRLF, and those exact bytes enter the digest of the list.
  std::string list;
  for (const auto& [n, md5] : files) list += n + " " + md5 + "\r\n";
  kal::WriteFileAtomic(cad / "ARQUIVOSTVLMD5.TXT", list);
  // Taken from the file on disk, so it must follow the write above; any later change to the list
  // would no longer match the digest kept in Tavolo.cds.
  const std::string listMd5 = kal::MD5Print(kal::MD5File(cad / "ARQUIVOSTVLMD5.TXT"));
  {
    ds::Dataset d("ARQUIVOSTVLMD5.CDS");
    d.GetFieldDefs().Add("NMARQUIVO", ds::FieldType::String, 60);
    d.GetFieldDefs().Add("NUMEROMD5", ds::FieldType::String, 32);
    d.CreateDataSet();
    for (const auto& [n, md5] : files) d.AppendRecord({n, md5});
    ds::SavePacketFile(d, cad / "ARQUIVOSTVLMD5.CDS");
  }

  // MD5ARQUIVOEXE takes the first entry of files, so TVL.EXE has to stay at the head of that list.
  // The serial and the printer number are enciphered here, while PARAMETROSTVL.CDS holds the same
  // two in plain form.
  ds::SavePacketFile(
      record("Tavolo.cds", {S("CDFILIAL", 4, f.filial), S("CDCAIXA", 3, r.caixa), I("IDTIPOIMPFIS", r.printerType),
                            S("NRSERIEECF", 50, cr(r.serial)), S("NRECFCAIXA", 20, cr(r.ecfNumber)),
                            S("MD5ARQUIVOEXE", 80, cr(files.front().second)), S("MD5ARQUIVOTXT", 80, cr(listMd5))}),
      dir / "Tavolo.cds");

  ds::SavePacketFile(
      record("DADOSTAVOLO.CDS",
             {S("NRLAUDO", 100, cr(dev.laudo)), S("NRCNPJZELMORA", 50, cr(dev.cnpj)),
              S("NRCNPJZELMORA_D", 50, dev.cnpj), S("INSCESTADUAL", 50, cr(dev.ie)), S("INSCMUNICIPAL", 50, cr(dev.im)),
              S("DSRAZAOSOCIZEL", 50, cr(dev.name)), S("DSENDEZELMORA", 100, cr(dev.address)),
              S("DSTELEFONEZEL", 50, cr(dev.phone)), S("NMRESPONSIST", 50, cr(dev.contact)),
              S("DSNOMECOMERCIAL", 50, cr(dev.program)), S("DSNOMECOMERCIAL_D", 50, dev.program),
              S("DSVERSAOTAVOLO", 50, cr(dev.version)), S("NMEXETAVOLO", 50, dev.exe)}),
      cad / "DADOSTAVOLO.CDS");

  // The station's product snapshot: what the register sells, taken some
  // days ago (one dish was renamed in the store since, and a dish since
  // removed from the store is still listed).
  const kal::TDateTime first = kal::EncodeDate(s.year, s.month, 1);
  // Midnight at the start of the last day; the times used below are added to it as fractions of a
  // day.
  const kal::TDateTime last = kal::EncodeDate(s.year, s.month, s.lastDay);
  {
    ds::Dataset d("PRODUTOS.CDS");
    auto& defs = d.GetFieldDefs();
    // clang-format off
    for (const auto& [n, w] : std::vector<std::pair<const char*, int>>{
             {"CDPRODUTO", 20}, {"NMPRODUTO", 50}, {"CDARVPROD", 20}, {"CDBARPRODUTO", 50}, {"IDPESAPROD", 1},
             {"CDFAMILISALD", 3}, {"SGUNIDADE", 10}, {"CDPRODINTE", 20}, {"IDIMPPRODUTO", 1},
             {"IDTIPOCOMPPROD", 1}, {"CDPROTECLADO", 20}, {"IDORIGPRODPR", 1}})
      defs.Add(n, ds::FieldType::String, w);
    // clang-format on
    defs.Add("QTTARAPROD", ds::FieldType::Float);
    // The end of the promotion is defined before its start, and add() must give its values in that
    // same order.
    defs.Add("DTFINVGPROMOC", ds::FieldType::DateTime);
    defs.Add("DTINIVGPROMOC", ds::FieldType::DateTime);
    d.CreateDataSet();
    // The name is passed apart from the product so that a row can differ from the catalogue. Code
    // 1003 yields the internal code "I1003" and the keyboard code "003"; an empty code would make
    // substr(1) throw. A missing barcode becomes an empty Value, not an empty string.
    auto add = [&](const Product& p, const std::string& name) {
      // Products whose tree code starts with 0103 get a promotion over the whole month: from the
      // first day at 00:00:00 to the last day at 23:59:59, which is 86399 of 86400 seconds. The
      // others get empty dates.
      const bool promo = p.tree.rfind("0103", 0) == 0;
      d.AppendRecord({p.code, name, p.tree, p.barcode.empty() ? ds::Value() : ds::Value(p.barcode),
                      p.weighed ? "S" : "N", p.family, p.unit, "I" + p.code, "S", "N", p.code.substr(1),
                      std::string(1, p.origin), p.weighed ? 0.015 : 0.0,
                      promo ? ds::Value(kal::TDateTime(last.value + 86399.0 / 86400)) : ds::Value(),
                      promo ? ds::Value(first) : ds::Value()});
    };
    // A product needs level 3, a price and an active state, plus at least one kind in common with
    // the register. 4002 is let in whatever its kinds, but still has to pass the other tests.
    for (const Product& p : f.products)
      if (p.level == 3 && p.price > 0 && p.active != 'N' && ((p.kinds & r.kinds) != 0 || p.code == "4002"))
        add(p, p.code == "1003" ? "File a parmegiana" : p.name);
    // Works on a copy, so the catalogue keeps 1007 unchanged; the row differs from it only in
    // code, tree and name, and comes last in the snapshot.
    Product gone = *f.product("1007");
    gone.code = "1999";
    gone.tree = "0101999";
    add(gone, "Prato do dia (antigo)");
    ds::SavePacketFile(d, cad / "PRODUTOS.CDS");
  }

  // The stock list as the module saves it from the branch's product list
  // (the active products of its POS group and segment), with the placeholders
  // of that statement.
  {
    ds::Dataset d("ESTOQUE.CDS");
    auto& defs = d.GetFieldDefs();
    defs.Add("QTESTOQDIA", ds::FieldType::Float);
    defs.Add("DTPOSIESTQ", ds::FieldType::DateTime);
    // clang-format off
    for (const auto& [n, w] : std::vector<std::pair<const char*, int>>{
             {"QTESTOQDIACR", 50}, {"DTPOSIESTQCR", 20}, {"CDPRODUTO", 20}, {"CDARVPROD", 20}, {"NMPRODUTO", 50},
             {"IDPESAPROD", 1}, {"SGUNIDADE", 10}, {"CDPRODUTOCR", 20}, {"NMPRODUTOCR", 50}, {"CDARVPRODCR", 20},
             {"CDBARPRODUTO", 50}, {"CDCEST", 9}, {"CDCLASFISC", 10}})
      defs.Add(n, ds::FieldType::String, w);
    // clang-format on
    d.CreateDataSet();
    // 23 * 60 + 58 is 1438 of the 1440 minutes in a day, so the list is stamped 23:58 on the last
    // day.
    const kal::TDateTime saved(last.value + (23 * 60 + 58) / 1440.0);
    // Holds pointers into f.products, which must not change until the rows are written. Unlike the
    // snapshot above, neither price nor register kind matters here; tree codes starting with 03
    // and product 2303 are left out.
    std::vector<const Product*> stocked;
    for (const Product& p : f.products)
      if (p.level == 3 && p.active != 'N' && p.tree.rfind("03", 0) != 0 && p.code != "2303") stocked.push_back(&p);
    // Codes compare as text, which matches numeric order only while they have equal length:
    // "10000" would come before "2001".
    std::sort(stocked.begin(), stocked.end(), [](const Product* a, const Product* b) { return a->code < b->code; });
    // Values follow the definitions by position: two typed fields, then thirteen strings. The
    // fiscal name is preferred, with the plain name used when it is empty; a missing barcode, CEST
    // or NCM becomes an empty Value.
    for (const Product* p : stocked)
      d.AppendRecord(
          {0.0, saved, "A", "A", p->code, p->tree, p->fiscalName.empty() ? p->name : p->fiscalName,
           p->weighed ? "S" : "N", p->unit, "1", "A", "1", p->barcode.empty() ? ds::Value() : ds::Value(p->barcode),
           p->cest.empty() ? ds::Value() : ds::Value(p->cest), p->ncm.empty() ? ds::Value() : ds::Value(p->ncm)});
    ds::SavePacketFile(d, cad / "ESTOQUE.CDS");
  }
}

}  // namespace demo
