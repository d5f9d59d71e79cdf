/*
 * Exercises the reading and writing of a station's data files in a scratch folder that each test
 * fills itself. Start-up values come from PARAMETROSTVL.CDS and three files under Dados/Cadastros;
 * Tavolo.cds steps in for branch, station and printer type when branch and station are both empty.
 * An absent file yields empty values, while a present one that lacks a listed field is an error.
 * Enciphered columns are written with the key that kal::CriptoKey() gives at that moment, so
 * reading them back needs the same key.
 */
#include "Cli_kal00700/station/station.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dataset/packet.h"
#include "kal/cripto.h"
#include "kal/files.h"
#include "kal/settings.h"

namespace {

namespace fs = std::filesystem;
namespace st = cli::station;
using ds::FieldType;
using ds::Value;

struct Col {
  const char* name;
  FieldType type;
  int size = 0;
};

class Station : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("station_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was cut short can leave files behind under the same name, and several tests
    // depend on a file being absent.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A one-row station file at dir/relative (folders created as spelled).
  void write(const std::string& relative, const std::vector<Col>& cols, const std::vector<std::vector<Value>>& rows,
             ds::PacketFormat format = ds::PacketFormat::Binary) {
    ds::Dataset d;
    for (const Col& c : cols) d.GetFieldDefs().Add(c.name, c.type, c.size);
    d.CreateDataSet();
    for (const auto& r : rows) d.AppendRecord(r);
    // On a file system that tells case apart, another spelling of the same path makes a second
    // file, so a test that means to rewrite a file repeats its name exactly.
    fs::create_directories((dir_ / relative).parent_path());
    ds::SavePacketFile(d, dir_ / relative, format);
  }

  // PARAMETROSTVL.CDS with every listed field; `skip` leaves one out.
  void writeParametros(const std::string& filial, const std::string& caixa, const char* skip = nullptr,
                       const std::string& name = "PARAMETROSTVL.CDS") {
    // Printer type 12 tells this file's value from the 1 and 5 that the tests put in Tavolo.cds.
    const std::vector<std::pair<Col, Value>> all = {
        // clang-format off
        {{"CDFILIAL", FieldType::String, 4}, filial},     {{"IDTIPOIMPFIS", FieldType::Integer}, 12},
        {{"CDPORTAIMPFIS", FieldType::String, 10}, "COM1"}, {{"IDESQUEMA", FieldType::String, 3}, "007"},
        {{"CDLOJA", FieldType::String, 4}, "0002"},       {{"CDCAIXA", FieldType::String, 3}, caixa},
        {{"DSDIRCAD", FieldType::String, 60}, "C:\\Tavolo\\"}, {{"CDINSJUREMPR", FieldType::String, 20}, "12.345.678/0001-95"},
        {{"CDINSCMUNIEMPR", FieldType::String, 20}, "998877"}, {{"NMRAZSOCEMPR", FieldType::String, 60}, "Padaria São João Ltda"},
        {{"CDEMPRESA", FieldType::String, 4}, "0001"},    {{"CDINSCESTAEMPR", FieldType::String, 20}, "0731234500123"},
        {{"NRECFCAIXA", FieldType::String, 3}, "001"},    {{"NRSERIEECF", FieldType::String, 20}, "BE091234567890123456"},
        {{"DATAATUIMP", FieldType::String, 10}, "01/03/2024"}, {{"REDIMP", FieldType::String, 10}, "S"},
        {{"BOERROIMPRESSORA", FieldType::Boolean}, true}, {{"CDCLIENTE", FieldType::String, 10}, "C1"},
        {{"STPROCESSAMENTO", FieldType::String, 1}, "N"}, {{"BOEXISTEIPSERVER", FieldType::Boolean}, false},
        {{"NMCAIXA", FieldType::String, 20}, "Caixa 1"},  {{"SGESTADOFILI", FieldType::String, 2}, "DF"},
        {{"IPSERVER", FieldType::String, 15}, "10.0.0.1"}, {{"INPORT", FieldType::Integer}, 211},
        {{"IPSERVPRI", FieldType::String, 15}, "10.0.0.2"}, {{"IPSERVSEC", FieldType::String, 15}, "10.0.0.3"},
        {{"SISTEMATVLNFCE", FieldType::Boolean}, true},   {{"IDTIPOIMPNF3", FieldType::String, 3}, "T20"},
        // clang-format on
        {{"CDPORTIMPNF3", FieldType::String, 10}, "USB"},
    };
    std::vector<Col> cols;
    std::vector<Value> row;
    // A skipped field loses its column and its value together, so the row still matches the
    // columns.
    for (const auto& [c, v] : all)
      if (!skip || std::string(skip) != c.name) {
        cols.push_back(c);
        row.push_back(v);
      }
    write(name, cols, {row});
  }

  // Branch, station and printer type are stored plain, the other four columns enciphered. The
  // serial is the one enciphered value a caller chooses, so it shows which version of the file was
  // read.
  void writeTavolo(const std::string& name, const std::string& filial, const std::string& caixa, int tipo,
                   const std::string& serie) {
    const int key = kal::CriptoKey();
    // clang-format off
    write(name,
          {{"CDFILIAL", FieldType::String, 4}, {"CDCAIXA", FieldType::String, 3}, {"IDTIPOIMPFIS", FieldType::Integer},
           {"NRSERIEECF", FieldType::String, 80}, {"NRECFCAIXA", FieldType::String, 40},
           {"MD5ARQUIVOEXE", FieldType::String, 80}, {"MD5ARQUIVOTXT", FieldType::String, 80}},
          {{filial, caixa, tipo, kal::Cripto(serie, key), kal::Cripto("003", key), kal::Cripto("ABC123", key),
            kal::Cripto("def456", key)}});
    // clang-format on
  }

  fs::path dir_;
};

TEST_F(Station, NoFilesLeaveEveryValueEmpty) {
  const st::StationValues v = st::ReadStartupValues(dir_);
  // Each kind has its own empty value: an empty text, 0 or false. The last branch takes whatever
  // is neither text nor integer as a boolean.
  for (const auto& listed : st::ListValues(v)) {
    SCOPED_TRACE(listed.field);
    if (listed.value.IsString()) EXPECT_EQ(listed.value.GetString(), "");
    else if (listed.value.IsInt()) EXPECT_EQ(listed.value.GetInt(), 0);
    else EXPECT_FALSE(listed.value.GetBool());
  }
  // One value per listed field: 29 from PARAMETROSTVL.CDS, 3 from UsuarioImp.cds, 2 from
  // ControleAcess.cds and 5 from RelatorioGer.cds, 39 in all. A field added to a list has to be
  // counted here as well.
  EXPECT_EQ(st::ListValues(v).size(), 29u + 3 + 2 + 5);
  EXPECT_FALSE(v.fromTavolo);
  EXPECT_FALSE(st::TavoloExists(dir_));
  EXPECT_EQ(st::StationSerial(dir_), "");
  EXPECT_EQ(st::TvlExeMd5(dir_), "");
  EXPECT_FALSE(st::LoadDadosTavolo(dir_).Exists());
  EXPECT_EQ(st::LoadDadosTavolo(dir_).Deciphered("NRLAUDO"), "");
  EXPECT_FALSE(st::LoadEstoqueCds(dir_).has_value());
}

TEST_F(Station, StartupReadsEveryFileInItsTypes) {
  writeParametros("0001", "01");
  // The loader takes the XML form too.
  write("Dados/Cadastros/UsuarioImp.cds",
        {{"DATAUSUARIO", FieldType::String, 10},
         {"DATASBASICO", FieldType::String, 10},
         {"MFADICIONAL", FieldType::String, 1}},
        {{"01/01/2024", "02/02/2024", "A"}}, ds::PacketFormat::Xml);
  write("Dados/Cadastros/ControleAcess.cds",
        {{"CDOPERADOR", FieldType::String, 4}, {"NMOPERADOR", FieldType::String, 30}}, {{"0042", "Maria"}});
  write("Dados/Cadastros/RelatorioGer.cds",
        {{"STMEIOSPGTO", FieldType::String, 2},
         {"STIDENTPAF", FieldType::String, 2},
         {"STPARAMCONFIG", FieldType::String, 2},
         {"STTRANSMESA", FieldType::String, 2},
         {"STMESAABER", FieldType::String, 2}},
        {{"01", "02", "03", "04", "05"}});
  // Present but unused, since branch and station are already set. A reader that took it would give
  // branch 9999 and printer type 1 instead of 0001 and 12.
  writeTavolo("Tavolo.cds", "9999", "99", 1, "X");
  const st::StationValues v = st::ReadStartupValues(dir_);
  EXPECT_EQ(v.CDFILIAL, "0001");
  EXPECT_EQ(v.CDCAIXA, "01");
  EXPECT_EQ(v.IDTIPOIMPFIS, 12);  // not Tavolo.cds's
  EXPECT_FALSE(v.fromTavolo);
  EXPECT_EQ(v.DSDIRCAD, "C:\\Tavolo\\");
  EXPECT_EQ(v.NMRAZSOCEMPR, "Padaria São João Ltda");
  EXPECT_EQ(v.NRSERIEECF, "BE091234567890123456");
  EXPECT_TRUE(v.BOERROIMPRESSORA);
  EXPECT_FALSE(v.BOEXISTEIPSERVER);
  EXPECT_EQ(v.INPORT, 211);
  EXPECT_TRUE(v.SISTEMATVLNFCE);
  EXPECT_EQ(v.CDPORTIMPNF3, "USB");
  EXPECT_EQ(v.DATASBASICO, "02/02/2024");
  EXPECT_EQ(v.MFADICIONAL, "A");
  EXPECT_EQ(v.NMOPERADOR, "Maria");
  EXPECT_EQ(v.STMEIOSPGTO, "01");
  EXPECT_EQ(v.STMESAABER, "05");
  EXPECT_TRUE(st::TavoloExists(dir_));
}

// One filled value is enough to keep Tavolo.cds out, and the other then stays empty: branch 0001
// without a station gives an empty station and printer type 12, not 77 and 5. A missing
// PARAMETROSTVL.CDS counts as both empty.
TEST_F(Station, TavoloFillsBranchStationAndPrinterOnlyWhenBothAreEmpty) {
  const struct {
    const char* name;
    bool parametros;
    const char* filial;
    const char* caixa;
    bool fromTavolo;
  } cases[] = {
      {"both empty", true, "", "", true},
      {"no PARAMETROSTVL.CDS", false, "", "", true},
      {"branch without station", true, "0001", "", false},
      {"station without branch", true, "", "01", false},
      {"both set", true, "0001", "01", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's files; without this the case with no PARAMETROSTVL.CDS would find
    // the one written just before.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    if (c.parametros) writeParametros(c.filial, c.caixa);
    writeTavolo("TAVOLO.CDS", "0777", "77", 5, "SERIE");
    const st::StationValues v = st::ReadStartupValues(dir_);
    EXPECT_EQ(v.fromTavolo, c.fromTavolo);
    EXPECT_EQ(v.CDFILIAL, c.fromTavolo ? "0777" : c.filial);
    EXPECT_EQ(v.CDCAIXA, c.fromTavolo ? "77" : c.caixa);
    EXPECT_EQ(v.IDTIPOIMPFIS, c.fromTavolo ? 5 : (c.parametros ? 12 : 0));
  }
}

TEST_F(Station, APresentFileWithoutAListedFieldFailsNamingFieldAndFile) {
  writeParametros("0001", "01", "IPSERVSEC", "parametrostvl.cds");
  try {
    st::ReadStartupValues(dir_);
    FAIL() << "read a file without IPSERVSEC";
  } catch (const ds::EDatabaseError& e) {
    EXPECT_EQ(std::string(e.what()), (dir_ / "parametrostvl.cds").string() + ": Field 'IPSERVSEC' not found");
  }
  // Has to go first, or the next call would stop at the same missing field again. With it gone,
  // branch and station are both empty, which is what makes the reader turn to Tavolo.cds.
  fs::remove(dir_ / "parametrostvl.cds");
  write("Tavolo.cds", {{"CDFILIAL", FieldType::String, 4}, {"CDCAIXA", FieldType::String, 3}}, {{"0001", "01"}});
  try {
    st::ReadStartupValues(dir_);
    FAIL() << "read a Tavolo.cds without IDTIPOIMPFIS";
  } catch (const ds::EDatabaseError& e) {
    EXPECT_EQ(std::string(e.what()), (dir_ / "Tavolo.cds").string() + ": Field 'IDTIPOIMPFIS' not found");
  }
  // The generators fail the same way on the field they read.
  EXPECT_THROW(st::StationSerial(dir_), ds::EDatabaseError);

  // Contents that are no packet at all raise EPacketError, where a missing field raises
  // EDatabaseError; the message names the file in both cases.
  std::ofstream(dir_ / "PARAMETROSTVL.CDS") << "not a packet";
  try {
    st::ReadStartupValues(dir_);
    FAIL();
  } catch (const ds::EPacketError& e) {
    EXPECT_NE(std::string(e.what()).find("PARAMETROSTVL.CDS: not a data packet"), std::string::npos) << e.what();
  }
}

TEST_F(Station, FileNamesAreFoundWithoutRegardToCase) {
  writeParametros("0001", "01", nullptr, "ParametrosTvl.Cds");
  write("DADOS/cadastros/USUARIOIMP.CDS",
        {{"DATAUSUARIO", FieldType::String, 10},
         {"DATASBASICO", FieldType::String, 10},
         {"MFADICIONAL", FieldType::String, 1}},
        {{"x", "y", "Z"}});
  writeTavolo("tavolo.CDS", "", "", 0, "BE0001");
  const st::StationValues v = st::ReadStartupValues(dir_);
  EXPECT_EQ(v.CDFILIAL, "0001");
  EXPECT_EQ(v.MFADICIONAL, "Z");
  EXPECT_EQ(st::StationSerial(dir_), "BE0001");
  // The path comes back as the disk spells it. For a file that does not exist yet, the folders
  // that do exist keep their spelling on disk and the file name is the built-in one, ESTOQUE.CDS.
  EXPECT_EQ(st::UsuarioImpPath(dir_), dir_ / "DADOS" / "cadastros" / "USUARIOIMP.CDS");
  // Where nothing exists yet, the name as the host spells it.
  EXPECT_EQ(st::EstoquePath(dir_), dir_ / "DADOS" / "cadastros" / "ESTOQUE.CDS");
}

TEST_F(Station, EncipheredFieldsAreDecipheredAndReadAfresh) {
  writeTavolo("Tavolo.cds", "", "", 0, "BE091234567890123456");
  st::StationFile t = st::LoadTavolo(dir_);
  EXPECT_EQ(t.Deciphered("NRSERIEECF"), "BE091234567890123456");
  EXPECT_EQ(t.Deciphered("NRECFCAIXA"), "003");
  EXPECT_EQ(t.Deciphered("MD5ARQUIVOEXE"), "ABC123");
  EXPECT_EQ(t.Deciphered("MD5ARQUIVOTXT"), "def456");
  // Text returns the column as stored and Deciphered applies the key, so an enciphered column read
  // through Text hands on the cipher text without any error.
  EXPECT_NE(t.Text("NRSERIEECF"), "BE091234567890123456");  // stored enciphered

  // The generators read the file at each call.
  writeTavolo("Tavolo.cds", "", "", 0, "OUTRA");
  // t was loaded before the rewrite, whereas StationSerial takes just the folder, opens the file
  // anew and sees OUTRA.
  EXPECT_EQ(st::StationSerial(dir_), "OUTRA");

  // Written with another key, the field deciphers to bytes that are not
  // text: an error naming the file and the field, and the key.
  write("Tavolo.cds", {{"NRSERIEECF", FieldType::String, 80}}, {{kal::Cripto("BE0912", kal::CriptoKey() + 1)}});
  // The serial was enciphered with the key plus one. Without the check in the reader, a wrong
  // CriptoKey setting would pass on a garbled serial as if it were real.
  try {
    st::StationSerial(dir_);
    ADD_FAILURE() << "a serial deciphered with the wrong key was accepted";
  } catch (const std::runtime_error& e) {
    const std::string m = e.what();
    for (const char* part : {"Tavolo.cds", "NRSERIEECF", "CriptoKey"})
      EXPECT_NE(m.find(part), std::string::npos) << part << " not in: " << m;
  }
  EXPECT_THROW(st::CheckCipherKey(dir_), std::runtime_error);

  const int key = kal::CriptoKey();
  std::vector<Col> cols;
  std::vector<Value> row;
  // The columns come from the module's own lists, so a name added there is written here without a
  // change. Each value carries its column's name, such as NRLAUDO claro, so a value taken from the
  // wrong column shows.
  for (auto f : st::kDadosTavoloEnciphered) {
    cols.push_back({f.data(), FieldType::String, 100});
    row.push_back(kal::Cripto(std::string(f) + " claro", key));
  }
  for (auto f : st::kDadosTavoloPlain) {
    cols.push_back({f.data(), FieldType::String, 100});
    row.push_back(std::string(f) + " claro");
  }
  write("DADOS/CADASTROS/DADOSTAVOLO.CDS", cols, {row});
  st::StationFile d = st::LoadDadosTavolo(dir_);
  ASSERT_TRUE(d.Exists());
  EXPECT_EQ(d.Deciphered("NRLAUDO"), "NRLAUDO claro");
  EXPECT_EQ(d.Deciphered("DSNOMECOMERCIAL"), "DSNOMECOMERCIAL claro");
  EXPECT_EQ(d.Text("NRCNPJZELMORA_D"), "NRCNPJZELMORA_D claro");
  EXPECT_EQ(d.Text("NMEXETAVOLO"), "NMEXETAVOLO claro");

  // The identification report reads it under the registry directory.
  EXPECT_EQ(st::DadosTavoloRegistryPath("", dir_), dir_ / "DADOS" / "CADASTROS" / "DADOSTAVOLO.CDS");
  // A folder given with a closing backslash leads to the same file as an empty one, so the
  // backslash has to be read as a separator and not as part of the folder's name.
  EXPECT_EQ(st::DadosTavoloRegistryPath((dir_.string() + "\\"), dir_),
            dir_ / "DADOS" / "CADASTROS" / "DADOSTAVOLO.CDS");
}

TEST_F(Station, TvlExeDigestComesFromItsOwnRow) {
  const std::vector<Col> cols = {{"NMARQUIVO", FieldType::String, 40}, {"NUMEROMD5", FieldType::String, 32}};
  // TVLTAB.EXE stands first and shares its opening letters with TVL.EXE, so taking the first row
  // or matching on a prefix would return the digest made of ones.
  write("DADOS/CADASTROS/ARQUIVOSTVLMD5.CDS", cols,
        {{"TVLTAB.EXE", "11111111111111111111111111111111"}, {"TVL.EXE", "0123456789abcdef0123456789abcdef"}});
  EXPECT_EQ(st::TvlExeMd5(dir_), "0123456789abcdef0123456789abcdef");
  write("DADOS/CADASTROS/ARQUIVOSTVLMD5.CDS", cols, {{"TVLTAB.EXE", "11111111111111111111111111111111"}});
  EXPECT_EQ(st::TvlExeMd5(dir_), "");
  // A list without a row for TVL.EXE gives an empty digest, just as no file does, but a list
  // without the NUMEROMD5 column is an error.
  write("DADOS/CADASTROS/ARQUIVOSTVLMD5.CDS", {{"NMARQUIVO", FieldType::String, 40}}, {{"TVL.EXE"}});
  EXPECT_THROW(st::TvlExeMd5(dir_), ds::EDatabaseError);
}

TEST_F(Station, EstoqueIsWrittenWithTheDeclaredColumns) {
  // The product list as the query hands it over: other order, one more column.
  ds::Dataset produtos("cdsProduto");
  // Fourteen text columns here and two typed ones below make 16. EXTRA is not among the declared
  // columns and must not reach the file, which leaves the 15 counted later.
  const char* names[] = {"CDPRODUTO",    "NMPRODUTO",   "CDARVPROD",    "IDPESAPROD",   "SGUNIDADE",
                         "CDBARPRODUTO", "CDCEST",      "CDCLASFISC",   "QTESTOQDIACR", "CDPRODUTOCR",
                         "NMPRODUTOCR",  "CDARVPRODCR", "DTPOSIESTQCR", "EXTRA"};
  for (const char* n : names) produtos.GetFieldDefs().Add(n, FieldType::String, 60);
  produtos.GetFieldDefs().Add("QTESTOQDIA", FieldType::Float);
  produtos.GetFieldDefs().Add("DTPOSIESTQ", FieldType::DateTime);
  produtos.CreateDataSet();
  // The quantity is given twice, as the number 2.5 and enciphered as text in QTESTOQDIACR. The
  // writer must pass the enciphered text on unchanged, since it is deciphered to 2,5 further down.
  produtos.AppendRecord({"123", "Pão francês com um nome comprido demais para cinquenta caracteres", "1.1", "S", "KG",
                         "7891234567895", "1234567", "19052090", kal::Cripto("2,5", kal::CriptoKey()), "1", "A", "1",
                         "A", "ignored", 2.5, kal::EncodeDateTime(2024, 3, 1, 8, 30, 0)});
  fs::create_directories(dir_ / "Dados" / "Cadastros");
  // An older file under another spelling has to be replaced and not joined by a second
  // ESTOQUE.CDS. The check after the write lets both names exist if they are one file, as on a
  // file system that ignores case.
  std::ofstream(dir_ / "Dados" / "Cadastros" / "estoque.cds") << "old";
  st::GravaEstoqueCds(produtos, dir_);

  EXPECT_FALSE(
      fs::exists(dir_ / "Dados" / "Cadastros" / "ESTOQUE.CDS") &&
      fs::exists(dir_ / "Dados" / "Cadastros" / "estoque.cds") &&
      !fs::equivalent(dir_ / "Dados" / "Cadastros" / "ESTOQUE.CDS", dir_ / "Dados" / "Cadastros" / "estoque.cds"));
  const std::string bytes = kal::ReadFileBytes(dir_ / "Dados" / "Cadastros" / "estoque.cds");
  // Stops at a short file, because substr throws when its start lies past the end. The first
  // descriptor begins at offset 24 and takes 19 bytes: one for the length of the name, 10 for the
  // name and 8 for what follows it.
  ASSERT_GE(bytes.size(), 24u);
  // The length 8 is passed because the literal holds zero bytes, and a plain C string would end at
  // the first of them.
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x96\x19\xE0\xBD\x01\x00\x00\x00", 8));  // version 1
  // First descriptor: QTESTOQDIA, float 0x00040008, no attributes, no parameters.
  EXPECT_EQ(bytes.substr(24, 19), std::string("\x0AQTESTOQDIA\x08\x00\x04\x00\x00\x00\x00\x00", 19));

  auto estoque = st::LoadEstoqueCds(dir_);
  ASSERT_TRUE(estoque.has_value());
  ASSERT_EQ(estoque->FieldCount(), 15);
  const ds::FieldDefs declared = st::EstoqueFieldDefs();
  // Compares by position, so the declared order counts as much as the names. A writer that copied
  // the product list in its own order would put CDPRODUTO where QTESTOQDIA belongs.
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(estoque->Fields(i).FieldName(), declared[i].name);
    EXPECT_EQ(estoque->Fields(i).DataType(), declared[i].type);
    EXPECT_EQ(estoque->Fields(i).Size(), declared[i].size);
  }
  EXPECT_EQ(estoque->FindField("EXTRA"), nullptr);
  estoque->First();
  EXPECT_EQ(estoque->FieldByName("QTESTOQDIA").AsString(), "2,5");
  EXPECT_EQ(estoque->FieldByName("DTPOSIESTQ").AsString(), "01/03/2024 08:30:00");
  EXPECT_EQ(estoque->FieldByName("NMPRODUTO").AsString(),
            "Pão francês com um nome comprido demais para cinqu");  // 50 characters
  EXPECT_EQ(kal::Uncripto(estoque->FieldByName("QTESTOQDIACR").AsString(), kal::CriptoKey()), "2,5");

  // A product list that lacks declared columns is refused without harm to the file on disk: the
  // count at the end still finds the one row written earlier. The message names the dataset, since
  // no file is being read.
  ds::Dataset incompleto("cdsProduto");
  incompleto.GetFieldDefs().Add("CDPRODUTO", FieldType::String, 20);
  incompleto.CreateDataSet();
  try {
    st::GravaEstoqueCds(incompleto, dir_);
    FAIL();
  } catch (const ds::EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "cdsProduto: Field 'QTESTOQDIA' not found");
  }
  EXPECT_EQ(st::LoadEstoqueCds(dir_)->RecordCount(), 1);  // the earlier file is intact
}

TEST_F(Station, TheStationDirectoryIsTheDefault) {
  writeParametros("0123", "09");
  // Calls without a folder argument use this one; the other tests pass dir_ and do not depend on
  // it.
  kal::SetStationDir(dir_);
  EXPECT_EQ(st::ReadStartupValues().CDFILIAL, "0123");
}

}  // namespace
