// menufiscal station show as an integrator runs it: the real executable.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include "run_menufiscal.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "dataset/packet.h"
#include "kal/cripto.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using ds::FieldType;

using testcli::Outcome;
Outcome run(const std::string& args) { return testcli::RunMenufiscal(args); }

// A scratch station folder, named after the process so that runs side by side do not share it. The
// destructor removes it with all its files, also when a failed ASSERT leaves the test early.
struct Dir {
  fs::path path = fs::temp_directory_path() / ("station_cli_" + std::to_string(::getpid()));
  Dir() { fs::create_directories(path); }
  ~Dir() { fs::remove_all(path); }
};

// Writes a file with a single row, whose values must stand in the order of cols. Text columns get
// size 80 and the others 0.
void save(const fs::path& file, const std::vector<std::pair<const char*, FieldType>>& cols,
          const std::vector<ds::Value>& row) {
  ds::Dataset d;
  for (const auto& [name, type] : cols) d.GetFieldDefs().Add(name, type, type == FieldType::String ? 80 : 0);
  d.CreateDataSet();
  d.AppendRecord(row);
  fs::create_directories(file.parent_path());
  ds::SavePacketFile(d, file, ds::PacketFormat::Binary, {kal::CodePage::Windows1252});
}

TEST(StationCli, ShowPrintsStartupValuesAndDecipheredGeneratorFields) {
  Dir st;
  // The executable takes its key from this file, so it must be the same 321 that the kal::Cripto
  // calls below use. The temporary stream closes at the end of the statement, before anything is
  // run.
  std::ofstream(st.path / "menufiscal.conf") << "CriptoKey = 321\n";
  // Branch and station empty in PARAMETROSTVL.CDS: Tavolo.cds gives them.
  std::vector<std::pair<const char*, FieldType>> cols;
  std::vector<ds::Value> row;
  std::vector<std::string> texts;
  std::vector<int> kinds;
  // Builds the row from the field names: the two integers get 3, SISTEMATVLNFCE and the names
  // starting with BO get true, and the rest their first four letters, so NMRAZSOCEMPR holds NMRA.
  // Branch and station stay empty, which sends the reader on to Tavolo.cds.
  for (const char* f :
       {"CDFILIAL",        "IDTIPOIMPFIS",     "CDPORTAIMPFIS",  "IDESQUEMA",    "CDLOJA",           "CDCAIXA",
        "DSDIRCAD",        "CDINSJUREMPR",     "CDINSCMUNIEMPR", "NMRAZSOCEMPR", "CDEMPRESA",        "CDINSCESTAEMPR",
        "NRECFCAIXA",      "NRSERIEECF",       "DATAATUIMP",     "REDIMP",       "BOERROIMPRESSORA", "CDCLIENTE",
        "STPROCESSAMENTO", "BOEXISTEIPSERVER", "NMCAIXA",        "SGESTADOFILI", "IPSERVER",         "INPORT",
        "IPSERVPRI",       "IPSERVSEC",        "SISTEMATVLNFCE", "IDTIPOIMPNF3", "CDPORTIMPNF3"}) {
    const std::string name = f;
    const bool integer = name == "IDTIPOIMPFIS" || name == "INPORT";
    const bool boolean = name.rfind("BO", 0) == 0 || name == "SISTEMATVLNFCE";
    cols.push_back({f, integer ? FieldType::Integer : boolean ? FieldType::Boolean : FieldType::String});
    texts.push_back(name == "CDFILIAL" || name == "CDCAIXA" ? "" : name.substr(0, 4));
    kinds.push_back(integer ? 1 : boolean ? 2 : 0);
  }
  for (std::size_t i = 0; i < kinds.size(); ++i)
    row.emplace_back(kinds[i] == 1 ? ds::Value(3) : kinds[i] == 2 ? ds::Value(true) : ds::Value(texts[i]));
  save(st.path / "PARAMETROSTVL.CDS", cols, row);
  // clang-format off
  save(st.path / "TAVOLO.CDS",
       {{"CDFILIAL", FieldType::String}, {"CDCAIXA", FieldType::String}, {"IDTIPOIMPFIS", FieldType::Integer},
        {"NRSERIEECF", FieldType::String}, {"NRECFCAIXA", FieldType::String}, {"MD5ARQUIVOEXE", FieldType::String}},
       {"0005", "02", 9, kal::Cripto("BE091234567890123456", 321), kal::Cripto("001", 321), kal::Cripto("abc", 321)});
  // clang-format on
  save(st.path / "Dados" / "Cadastros" / "ArquivosTvlMd5.cds",
       {{"NMARQUIVO", FieldType::String}, {"NUMEROMD5", FieldType::String}}, {"TVL.EXE", "00ff"});

  // The option is accepted before and after the command, with the same result.
  for (const std::string& args :
       {"station show --station " + st.path.string(), "--station " + st.path.string() + " station show"}) {
    SCOPED_TRACE(args);
    const Outcome r = run(args);
    ASSERT_EQ(r.status, 0) << r.out;
    const json j = json::parse(r.out);
    EXPECT_EQ(j["values"]["CDFILIAL"], "0005");
    EXPECT_EQ(j["values"]["CDCAIXA"], "02");
    // The 9 is the printer type of Tavolo.cds; PARAMETROSTVL.CDS holds 3 there, as it does for
    // INPORT, which Tavolo.cds does not replace.
    EXPECT_EQ(j["values"]["IDTIPOIMPFIS"], 9);
    EXPECT_EQ(j["values"]["INPORT"], 3);
    EXPECT_EQ(j["values"]["SISTEMATVLNFCE"], true);
    EXPECT_EQ(j["values"]["NMRAZSOCEMPR"], "NMRA");
    EXPECT_EQ(j["values"]["MFADICIONAL"], "");  // UsuarioImp.cds missing
    EXPECT_EQ(j["fromTavolo"], true);
    EXPECT_EQ(j["tavolo"]["NRSERIEECF"], "BE091234567890123456");
    EXPECT_EQ(j["tavolo"]["NRECFCAIXA"], "001");
    EXPECT_TRUE(j["tavolo"]["MD5ARQUIVOTXT"].is_null());  // not in this Tavolo.cds
    EXPECT_TRUE(j["dadosTavolo"]["file"].is_null());
    EXPECT_EQ(j["dadosTavolo"]["NRLAUDO"], "");
    EXPECT_EQ(j["tvlExeMd5"], "00ff");
  }

  // While this file was missing, the command succeeded with an empty MFADICIONAL. Once it exists
  // without a listed field, the command ends with status 1 and one line that names the file and
  // the field.
  save(st.path / "Dados" / "Cadastros" / "UsuarioImp.cds", {{"DATAUSUARIO", FieldType::String}}, {"x"});
  const Outcome r = run("station show --station " + st.path.string());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "menufiscal: " + (st.path / "Dados" / "Cadastros" / "UsuarioImp.cds").string() +
                       ": Field 'DATASBASICO' not found\n");
}

}  // namespace
