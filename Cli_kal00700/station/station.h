// The station files: the data packets the host keeps beside its executable
// (branch, station, fiscal printer, company, operator, developer and program
// identification, product and stock snapshots). The module reads them and
// writes only ESTOQUE.CDS.
//
// Every file is found without regard to letter case. A file that does not
// exist gives empty values; a file that exists but lacks a field that is
// read fails with the dataset's error "<file>: Field 'NAME' not found"
// (ds::EDatabaseError); a file that is not a data packet fails at loading
// (ds::EPacketError naming the file).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/dataset.h"
#include "kal/settings.h"

namespace cli::station {

// Where each file lives: the existing spelling when there is one, else the
// canonical name under `dir` (the station directory by default).
std::filesystem::path ParametrosTvlPath(const std::filesystem::path& dir = kal::StationDir());
std::filesystem::path UsuarioImpPath(const std::filesystem::path& dir = kal::StationDir());
std::filesystem::path ControleAcessPath(const std::filesystem::path& dir = kal::StationDir());
std::filesystem::path TavoloPath(const std::filesystem::path& dir = kal::StationDir());
std::filesystem::path RelatorioGerPath(const std::filesystem::path& dir = kal::StationDir());
std::filesystem::path DadosTavoloPath(const std::filesystem::path& dir = kal::StationDir());
std::filesystem::path ArquivosTvlMd5Path(const std::filesystem::path& dir = kal::StationDir());
std::filesystem::path ArquivosTvlMd5TxtPath(const std::filesystem::path& dir = kal::StationDir());
std::filesystem::path ProdutosPath(const std::filesystem::path& dir = kal::StationDir());
std::filesystem::path EstoquePath(const std::filesystem::path& dir = kal::StationDir());

// The registry directory (`DSDIRCAD`, a path ending in a separator, with
// '\' read as the directory separator) + "Dados\Cadastros\DadosTavolo.cds".
// A relative or empty registry directory is taken from `dir`.
std::filesystem::path DadosTavoloRegistryPath(std::string_view dsdircad,
                                              const std::filesystem::path& dir = kal::StationDir());

bool FileExists(const std::filesystem::path& path);
// Tavolo.cds exists: the station has been configured.
bool TavoloExists(const std::filesystem::path& dir = kal::StationDir());

// The values read at start-up and kept by the form for its whole life.
struct StationValues {
  // PARAMETROSTVL.CDS
  std::string CDFILIAL;
  int IDTIPOIMPFIS = 0;
  std::string CDPORTAIMPFIS, IDESQUEMA, CDLOJA, CDCAIXA, DSDIRCAD, CDINSJUREMPR, CDINSCMUNIEMPR, NMRAZSOCEMPR,
      CDEMPRESA, CDINSCESTAEMPR, NRECFCAIXA, NRSERIEECF, DATAATUIMP, REDIMP;
  bool BOERROIMPRESSORA = false;
  std::string CDCLIENTE, STPROCESSAMENTO;
  bool BOEXISTEIPSERVER = false;
  std::string NMCAIXA, SGESTADOFILI, IPSERVER;
  int INPORT = 0;
  std::string IPSERVPRI, IPSERVSEC;
  bool SISTEMATVLNFCE = false;
  std::string IDTIPOIMPNF3, CDPORTIMPNF3;
  // UsuarioImp.cds
  std::string DATAUSUARIO, DATASBASICO, MFADICIONAL;
  // ControleAcess.cds
  std::string CDOPERADOR, NMOPERADOR;
  // RelatorioGer.cds
  std::string STMEIOSPGTO, STIDENTPAF, STPARAMCONFIG, STTRANSMESA, STMESAABER;

  // Whether branch, station and printer type came from Tavolo.cds.
  bool fromTavolo = false;
};

// One station value with the file and field it comes from, in reading order.
struct ListedValue {
  std::string file;  // "PARAMETROSTVL.CDS", "UsuarioImp.cds" ...
  std::string field;
  ds::Value value;  // text, integer or boolean
};
std::vector<ListedValue> ListValues(const StationValues& values);

// The start-up reading, in its order: PARAMETROSTVL.CDS, UsuarioImp.cds,
// ControleAcess.cds, then Tavolo.cds for branch, station and printer type
// only when branch and station are both still empty, then RelatorioGer.cds.
StationValues ReadStartupValues(const std::filesystem::path& dir = kal::StationDir());

// A station file read afresh: its first record, field by field.
class StationFile {
 public:
  // Loads the file when it exists; a missing file reads as empty values.
  static StationFile Load(const std::filesystem::path& path);

  bool Exists() const { return data_.has_value(); }
  const std::filesystem::path& Path() const { return path_; }
  // The loaded packet (throws ds::EDatabaseError when the file is missing).
  const ds::Dataset& Data() const;
  ds::Dataset& Data();

  // The field of the first record as text / deciphered text (kal::Uncripto
  // with kal::CriptoKey()) / integer / boolean; empty, 0 or false when the
  // file is missing; the field-not-found error when the file lacks it. A
  // field that does not decipher to text (a wrong CriptoKey) throws
  // std::runtime_error naming the file and the field (kal::UncriptoText).
  std::string Text(std::string_view field) const;
  std::string Deciphered(std::string_view field) const;
  int Integer(std::string_view field) const;
  bool Boolean(std::string_view field) const;
  bool HasField(std::string_view field) const;

 private:
  std::filesystem::path path_;
  std::optional<ds::Dataset> data_;
};

// The generators' reads, each afresh from the file.
StationFile LoadTavolo(const std::filesystem::path& dir = kal::StationDir());
StationFile LoadDadosTavolo(const std::filesystem::path& dir = kal::StationDir());
StationFile LoadArquivosTvlMd5(const std::filesystem::path& dir = kal::StationDir());

// The station serial: NRSERIEECF of Tavolo.cds, deciphered; empty without the file.
std::string StationSerial(const std::filesystem::path& dir = kal::StationDir());
// Deciphers every enciphered field of Tavolo.cds and DADOSTAVOLO.CDS that the
// files hold, so that a wrong CriptoKey stops the start-up with the file and
// the field named (StationFile::Deciphered) before any of it reaches a file.
void CheckCipherKey(const std::filesystem::path& dir = kal::StationDir());
// NUMEROMD5 of the ARQUIVOSTVLMD5.CDS row whose NMARQUIVO is "TVL.EXE";
// empty without the file or without such a row.
std::string TvlExeMd5(const std::filesystem::path& dir = kal::StationDir());

// The enciphered fields of Tavolo.cds and of DADOSTAVOLO.CDS, and the plain ones.
extern const std::vector<std::string_view> kTavoloEnciphered;       // NRSERIEECF NRECFCAIXA MD5ARQUIVOEXE MD5ARQUIVOTXT
extern const std::vector<std::string_view> kDadosTavoloEnciphered;  // NRLAUDO ... DSVERSAOTAVOLO
extern const std::vector<std::string_view> kDadosTavoloPlain;       // NRCNPJZELMORA_D DSNOMECOMERCIAL_D NMEXETAVOLO

// ESTOQUE.CDS: the declared columns of the product-stock list, in order.
ds::FieldDefs EstoqueFieldDefs();
// Writes the product-stock list as ESTOQUE.CDS (binary packet, the file
// replaced whole). The rows are copied column by column, by name, into the
// declared columns, so the file has exactly those whatever the list holds
// besides; a declared column the list lacks fails with the field-not-found
// error. The directory must exist.
void GravaEstoqueCds(const ds::Dataset& produtos, const std::filesystem::path& dir = kal::StationDir());
// ESTOQUE.CDS as saved, or nothing when it does not exist.
std::optional<ds::Dataset> LoadEstoqueCds(const std::filesystem::path& dir = kal::StationDir());

}  // namespace cli::station
