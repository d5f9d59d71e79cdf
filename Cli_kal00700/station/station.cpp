/*
 * Reads the station's data packets into plain values and writes one packet back, the stock list.
 * Start-up reading is driven by tables that pair a column name with a StationValues member; one
 * routine fills the members from them and ListValues walks the same tables to report the values.
 * Other reads go through StationFile, which keeps a packet loaded and answers field by field from
 * its current record. Paths are resolved without regard to case before a file is opened, and a
 * missing file leaves default values instead of failing.
 */
#include "Cli_kal00700/station/station.h"

#include <initializer_list>
#include <variant>

#include "dataset/packet.h"
#include "kal/cripto.h"
#include "kal/files.h"
#include "kal/text.h"

namespace cli::station {

namespace fs = std::filesystem;

namespace {

// dir + components, each matched without regard to case; the canonical
// spelling where nothing exists yet.
fs::path locate(const fs::path& dir, std::initializer_list<const char*> components) {
  fs::path p = dir;
  // Each component is looked up inside the directory found so far, so "Dados" asked for where the
  // disk has "DADOS" goes on inside "DADOS". Resolving the joined path in one step would not
  // follow the real spelling this way.
  for (const char* c : components) p = kal::ResolveNoCase(p, c);
  return p;
}

using Member = std::variant<std::string StationValues::*, int StationValues::*, bool StationValues::*>;
// The type of the member decides how readInto converts the field. A member of a type other than
// text, integer or boolean needs a new alternative in Member and a branch in readInto.
struct Entry {
  const char* field;
  Member member;
};
using SV = StationValues;

// The fields of each start-up file, in the order they are read.
const std::vector<Entry> kParametros = {
    // clang-format off
    {"CDFILIAL", &SV::CDFILIAL},           {"IDTIPOIMPFIS", &SV::IDTIPOIMPFIS},
    {"CDPORTAIMPFIS", &SV::CDPORTAIMPFIS}, {"IDESQUEMA", &SV::IDESQUEMA},
    {"CDLOJA", &SV::CDLOJA},               {"CDCAIXA", &SV::CDCAIXA},
    {"DSDIRCAD", &SV::DSDIRCAD},           {"CDINSJUREMPR", &SV::CDINSJUREMPR},
    {"CDINSCMUNIEMPR", &SV::CDINSCMUNIEMPR}, {"NMRAZSOCEMPR", &SV::NMRAZSOCEMPR},
    {"CDEMPRESA", &SV::CDEMPRESA},         {"CDINSCESTAEMPR", &SV::CDINSCESTAEMPR},
    {"NRECFCAIXA", &SV::NRECFCAIXA},       {"NRSERIEECF", &SV::NRSERIEECF},
    {"DATAATUIMP", &SV::DATAATUIMP},       {"REDIMP", &SV::REDIMP},
    {"BOERROIMPRESSORA", &SV::BOERROIMPRESSORA}, {"CDCLIENTE", &SV::CDCLIENTE},
    {"STPROCESSAMENTO", &SV::STPROCESSAMENTO}, {"BOEXISTEIPSERVER", &SV::BOEXISTEIPSERVER},
    {"NMCAIXA", &SV::NMCAIXA},             {"SGESTADOFILI", &SV::SGESTADOFILI},
    {"IPSERVER", &SV::IPSERVER},           {"INPORT", &SV::INPORT},
    {"IPSERVPRI", &SV::IPSERVPRI},         {"IPSERVSEC", &SV::IPSERVSEC},
    {"SISTEMATVLNFCE", &SV::SISTEMATVLNFCE}, {"IDTIPOIMPNF3", &SV::IDTIPOIMPNF3},
    // clang-format on
    {"CDPORTIMPNF3", &SV::CDPORTIMPNF3},
};
const std::vector<Entry> kUsuarioImp = {
    {"DATAUSUARIO", &SV::DATAUSUARIO}, {"DATASBASICO", &SV::DATASBASICO}, {"MFADICIONAL", &SV::MFADICIONAL}};
const std::vector<Entry> kControleAcess = {{"CDOPERADOR", &SV::CDOPERADOR}, {"NMOPERADOR", &SV::NMOPERADOR}};
// These three members are also in kParametros, so reading this table overwrites them, the printer
// type included even if it already had a value. The table is not in kStartupFiles, so ListValues
// shows the values under PARAMETROSTVL.CDS, and fromTavolo tells the difference.
const std::vector<Entry> kTavoloStartup = {
    {"CDFILIAL", &SV::CDFILIAL}, {"CDCAIXA", &SV::CDCAIXA}, {"IDTIPOIMPFIS", &SV::IDTIPOIMPFIS}};
const std::vector<Entry> kRelatorioGer = {{"STMEIOSPGTO", &SV::STMEIOSPGTO},
                                          {"STIDENTPAF", &SV::STIDENTPAF},
                                          {"STPARAMCONFIG", &SV::STPARAMCONFIG},
                                          {"STTRANSMESA", &SV::STTRANSMESA},
                                          {"STMESAABER", &SV::STMESAABER}};

struct FileTable {
  const char* file;
  const std::vector<Entry>* entries;
};
// Serves ListValues only. ReadStartupValues names its files itself, so a new start-up file has to
// be added in both places.
const FileTable kStartupFiles[] = {{"PARAMETROSTVL.CDS", &kParametros},
                                   {"UsuarioImp.cds", &kUsuarioImp},
                                   {"ControleAcess.cds", &kControleAcess},
                                   {"RelatorioGer.cds", &kRelatorioGer}};

// Loads the file when it exists and reads the listed fields of its first record.
bool readInto(StationValues& v, const fs::path& path, const std::vector<Entry>& entries) {
  // A missing file changes nothing: the members keep their defaults or what an earlier file gave
  // them.
  if (!FileExists(path)) return false;
  ds::Dataset d = ds::LoadPacketFile(path);
  d.First();
  for (const Entry& e : entries) {
    // A listed column that the file lacks throws here, which ends ReadStartupValues without a
    // result rather than with half the values.
    const ds::Field& f = d.FieldByName(e.field);
    std::visit(
        [&](auto member) {
          using T = std::remove_reference_t<decltype(v.*member)>;
          // The branch is chosen at compile time from the member's type, and the last one takes
          // what is neither text nor integer, which today is boolean.
          if constexpr (std::is_same_v<T, std::string>) v.*member = f.AsString();
          else if constexpr (std::is_same_v<T, int>) v.*member = f.AsInteger();
          else v.*member = f.AsBoolean();
        },
        e.member);
  }
  return true;
}

}  // namespace

fs::path ParametrosTvlPath(const fs::path& dir) { return locate(dir, {"PARAMETROSTVL.CDS"}); }
fs::path UsuarioImpPath(const fs::path& dir) { return locate(dir, {"Dados", "Cadastros", "UsuarioImp.cds"}); }
fs::path ControleAcessPath(const fs::path& dir) { return locate(dir, {"Dados", "Cadastros", "ControleAcess.cds"}); }
fs::path TavoloPath(const fs::path& dir) { return locate(dir, {"Tavolo.cds"}); }
fs::path RelatorioGerPath(const fs::path& dir) { return locate(dir, {"Dados", "Cadastros", "RelatorioGer.cds"}); }
// "DADOS" here and "Dados" above reach the same directory once it exists. The spelling matters
// only for a path that is not there yet.
fs::path DadosTavoloPath(const fs::path& dir) { return locate(dir, {"DADOS", "CADASTROS", "DADOSTAVOLO.CDS"}); }
fs::path ArquivosTvlMd5Path(const fs::path& dir) { return locate(dir, {"DADOS", "CADASTROS", "ARQUIVOSTVLMD5.CDS"}); }
fs::path ArquivosTvlMd5TxtPath(const fs::path& dir) {
  return locate(dir, {"DADOS", "CADASTROS", "ARQUIVOSTVLMD5.TXT"});
}
fs::path ProdutosPath(const fs::path& dir) { return locate(dir, {"DADOS", "CADASTROS", "PRODUTOS.CDS"}); }
fs::path EstoquePath(const fs::path& dir) { return locate(dir, {"DADOS", "CADASTROS", "ESTOQUE.CDS"}); }

fs::path DadosTavoloRegistryPath(std::string_view dsdircad, const fs::path& dir) {
  std::string base(dsdircad);
  // Where '/' is the separator a backslash is an ordinary character in a name, so it is replaced
  // before the text becomes a path.
  for (char& c : base)
    if (c == '\\') c = '/';
  fs::path registry(base);
  // With dir "/pdv", the text "..\Base\" leads to "/pdv/../Base/", and an empty text leads to dir
  // itself. An absolute path is kept as it is.
  if (registry.is_relative()) registry = dir / registry;
  return locate(registry, {"Dados", "Cadastros", "DadosTavolo.cds"});
}

bool FileExists(const fs::path& path) {
  const auto found = kal::FindPathNoCase(path);
  // A directory of that name does not count as the file.
  return found && fs::is_regular_file(*found);
}

bool TavoloExists(const fs::path& dir) { return FileExists(TavoloPath(dir)); }

std::vector<ListedValue> ListValues(const StationValues& values) {
  std::vector<ListedValue> out;
  // There is one entry for each table row even when the file was missing, in which case the value
  // is the member's default.
  for (const FileTable& t : kStartupFiles)
    for (const Entry& e : *t.entries)
      out.push_back({t.file, e.field, std::visit([&](auto member) { return ds::Value(values.*member); }, e.member)});
  return out;
}

StationValues ReadStartupValues(const fs::path& dir) {
  StationValues v;
  // This file has to be read before the test on CDFILIAL and CDCAIXA below, which looks at what it
  // left in them. Read later, it would find them empty and Tavolo.cds would be consulted each
  // time.
  readInto(v, ParametrosTvlPath(dir), kParametros);
  readInto(v, UsuarioImpPath(dir), kUsuarioImp);
  readInto(v, ControleAcessPath(dir), kControleAcess);
  // Only a station that says neither its branch nor its station number
  // takes them from the point-of-sale program's own record.
  if (v.CDFILIAL.empty() && v.CDCAIXA.empty()) v.fromTavolo = readInto(v, TavoloPath(dir), kTavoloStartup);
  readInto(v, RelatorioGerPath(dir), kRelatorioGer);
  return v;
}

// ---- StationFile ----

StationFile StationFile::Load(const fs::path& path) {
  StationFile f;
  // The path is kept even when nothing is loaded, because Data() names it in its error.
  f.path_ = path;
  if (FileExists(path)) {
    f.data_ = ds::LoadPacketFile(path);
    // The field readers take the current record. A caller that moves the cursor through the
    // non-const Data() changes what Text, Integer and the others return.
    f.data_->First();
  }
  return f;
}

const ds::Dataset& StationFile::Data() const {
  // Unlike the field readers, which answer with empty values, this throws without a file, so
  // callers that accept a missing one test Exists() first, as TvlExeMd5 does.
  if (!data_) throw ds::EDatabaseError(path_.string() + ": file not found");
  return *data_;
}
ds::Dataset& StationFile::Data() {
  if (!data_) throw ds::EDatabaseError(path_.string() + ": file not found");
  return *data_;
}

std::string StationFile::Text(std::string_view field) const {
  return data_ ? data_->FieldByName(field).AsString() : std::string();
}
std::string StationFile::Deciphered(std::string_view field) const {
  return data_ ? kal::UncriptoText(data_->FieldByName(field).AsString(), kal::CriptoKey(), path_.string(), field)
               : std::string();
}
int StationFile::Integer(std::string_view field) const { return data_ ? data_->FieldByName(field).AsInteger() : 0; }
bool StationFile::Boolean(std::string_view field) const { return data_ && data_->FieldByName(field).AsBoolean(); }
// False both for a missing file and for a loaded one without the column.
bool StationFile::HasField(std::string_view field) const { return data_ && data_->FindField(field) != nullptr; }

void CheckCipherKey(const fs::path& dir) {
  // Each file is loaded once and kept by value beside its list of names, so all its fields are
  // tried on the same copy.
  const struct {
    StationFile file;
    const std::vector<std::string_view>& fields;
  } files[] = {{LoadTavolo(dir), kTavoloEnciphered}, {LoadDadosTavolo(dir), kDadosTavoloEnciphered}};
  // The deciphered text is dropped, since the call is made for the exception a wrong key raises.
  // HasField goes first because Deciphered would otherwise throw the field-not-found error for a
  // column that an existing file lacks.
  for (const auto& f : files)
    for (std::string_view field : f.fields)
      if (f.file.HasField(field)) f.file.Deciphered(field);
}

StationFile LoadTavolo(const fs::path& dir) { return StationFile::Load(TavoloPath(dir)); }
StationFile LoadDadosTavolo(const fs::path& dir) { return StationFile::Load(DadosTavoloPath(dir)); }
StationFile LoadArquivosTvlMd5(const fs::path& dir) { return StationFile::Load(ArquivosTvlMd5Path(dir)); }

std::string StationSerial(const fs::path& dir) { return LoadTavolo(dir).Deciphered("NRSERIEECF"); }

std::string TvlExeMd5(const fs::path& dir) {
  StationFile f = LoadArquivosTvlMd5(dir);
  if (!f.Exists()) return "";
  ds::Dataset& d = f.Data();
  // The reference follows the dataset's cursor, so after Locate it reads the row that was found.
  // Being looked up first, a missing NUMEROMD5 column is an error even when no row matches.
  const ds::Field& md5 = d.FieldByName("NUMEROMD5");
  // Without a TVL.EXE row there is no registered digest (not the first row's).
  if (!d.Locate("NMARQUIVO", ds::Value("TVL.EXE"))) return "";
  return md5.AsString();
}

// CheckCipherKey tries the names in this list and the next one, so an enciphered column left out
// of them is not tested at that point.
const std::vector<std::string_view> kTavoloEnciphered = {"NRSERIEECF", "NRECFCAIXA", "MD5ARQUIVOEXE", "MD5ARQUIVOTXT"};
const std::vector<std::string_view> kDadosTavoloEnciphered = {
    "NRLAUDO",       "NRCNPJZELMORA", "INSCESTADUAL", "INSCMUNICIPAL",   "DSRAZAOSOCIZEL",
    "DSENDEZELMORA", "DSTELEFONEZEL", "NMRESPONSIST", "DSNOMECOMERCIAL", "DSVERSAOTAVOLO"};
const std::vector<std::string_view> kDadosTavoloPlain = {"NRCNPJZELMORA_D", "DSNOMECOMERCIAL_D", "NMEXETAVOLO"};

// ---- ESTOQUE.CDS ----

ds::FieldDefs EstoqueFieldDefs() {
  // GravaEstoqueCds builds its index list by walking these definitions and pairs the two by
  // position. The order here is also the column order of the written file.
  ds::FieldDefs defs;
  defs.Add("QTESTOQDIA", ds::FieldType::Float);
  defs.Add("DTPOSIESTQ", ds::FieldType::DateTime);
  defs.Add("QTESTOQDIACR", ds::FieldType::String, 50);
  defs.Add("DTPOSIESTQCR", ds::FieldType::String, 20);
  defs.Add("CDPRODUTO", ds::FieldType::String, 20);
  defs.Add("CDARVPROD", ds::FieldType::String, 20);
  defs.Add("NMPRODUTO", ds::FieldType::String, 50);
  defs.Add("IDPESAPROD", ds::FieldType::String, 1);
  defs.Add("SGUNIDADE", ds::FieldType::String, 10);
  defs.Add("CDPRODUTOCR", ds::FieldType::String, 20);
  defs.Add("NMPRODUTOCR", ds::FieldType::String, 50);
  defs.Add("CDARVPRODCR", ds::FieldType::String, 20);
  defs.Add("CDBARPRODUTO", ds::FieldType::String, 50);
  defs.Add("CDCEST", ds::FieldType::String, 9);
  defs.Add("CDCLASFISC", ds::FieldType::String, 10);
  return defs;
}

void GravaEstoqueCds(const ds::Dataset& produtos, const fs::path& dir) {
  ds::Dataset estoque("ESTOQUE.CDS");
  estoque.GetFieldDefs() = EstoqueFieldDefs();
  estoque.CreateDataSet();
  std::vector<int> source;
  // The source positions are found once, before any row is copied. If the list has CDPRODUTO at
  // position 2, source[4] is 2, because CDPRODUTO is the fifth declared column. A column the list
  // lacks throws here, before the file is touched.
  for (const ds::FieldDef& def : estoque.GetFieldDefs()) source.push_back(produtos.FieldByName(def.name).Index());
  // Rows are read by number, so the cursor of the caller's list does not move.
  for (int row = 0; row < produtos.RecordCount(); ++row) {
    const std::vector<ds::Value>& values = produtos.RowValues(row);
    std::vector<ds::Value> out;
    out.reserve(source.size());
    // ConvertValue fits each value to the declared column, whose type may differ from the one in
    // the list.
    for (std::size_t k = 0; k < source.size(); ++k)
      out.push_back(
          ds::ConvertValue(values[static_cast<std::size_t>(source[k])], estoque.GetFieldDefs()[static_cast<int>(k)]));
    estoque.AppendRow(std::move(out));
  }
  // Saving comes after the last row is converted, so a failure in the copy leaves an earlier
  // ESTOQUE.CDS as it was.
  ds::SavePacketFile(estoque, EstoquePath(dir), ds::PacketFormat::Binary);
}

std::optional<ds::Dataset> LoadEstoqueCds(const fs::path& dir) {
  const fs::path path = EstoquePath(dir);
  // No value means there is no file, which the caller can tell apart from a saved list without
  // rows.
  if (!FileExists(path)) return std::nullopt;
  return ds::LoadPacketFile(path);
}

}  // namespace cli::station
