// The dataset text writer from small fixtures: the index line, the file
// names, the kinds and a write that fails.
#include "Cli_kal00700/products/arquivo_texto.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "kal/files.h"
#include "kal/rtl.h"
#include "kal/text.h"

using namespace cli::products;
namespace fs = std::filesystem;

namespace {

// Each inner vector is one record, its values in the order of the field definitions below: code,
// name, main flag, quantity, unit. The fields must be defined before CreateDataSet, and the
// records appended after it.
ds::Dataset indice(const std::vector<std::vector<ds::Value>>& linhas) {
  ds::Dataset d("cdsIndiceTecnico");
  auto& defs = d.GetFieldDefs();
  defs.Add("CDPRODUTO", ds::FieldType::String, 20);
  defs.Add("NMPRODUTO", ds::FieldType::String, 50);
  defs.Add("PRINCIPAL", ds::FieldType::String, 1);
  defs.Add("QUANTIDADE", ds::FieldType::Float);
  defs.Add("UNIDADE", ds::FieldType::String, 10);
  d.CreateDataSet();
  for (const auto& l : linhas) d.AppendRecord(l);
  return d;
}

// Scratch folder named after the process id, emptied on entry and removed by the destructor even
// when an ASSERT leaves the test early. Two alive at once in one process would share the path and
// delete each other's files.
struct Dir {
  fs::path path = fs::temp_directory_path() / ("arquivo_texto_" + std::to_string(getpid()));
  Dir() {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Dir() { fs::remove_all(path); }
};

}  // namespace

TEST(IndiceTecnico, LineOfEightyCharacters) {
  kal::formatSettings() = kal::FormatSettings{};
  // The widths are 14 for the code, 50 for the name, 1 for the flag, 9 for the quantity and 6 for
  // the unit: 80 in all.
  ds::Dataset d = indice({{"100100", "Feijoada completa", "S", 1.0, "UN"},
                          {"3001", "Feijão preto", "N", 2.5, "KG"},
                          {"12345678901234567", std::string(60, 'x'), "N", 0.0005, "UNIDADES"},
                          {"3002", "Carne seca", "N", 12345.678, "KG"}});
  d.First();
  // A six-character code is followed by eight blanks.
  EXPECT_EQ(LinhaIndiceTecnico(d), "100100        Feijoada completa" + std::string(33, ' ') + "S00001,000UN    ");
  d.Next();
  // Counted in characters: the accented name still takes its 50.
  EXPECT_EQ(kal::Utf8Length(LinhaIndiceTecnico(d)), 80u);
  // Position 64 is where the flag starts (14 + 50). The "ã" takes two bytes in UTF-8, so a
  // byte-based substr would start one character early here.
  EXPECT_EQ(kal::Utf8Substr(LinhaIndiceTecnico(d), 64), "N00002,500KG    ");
  d.Next();
  const std::string longa = LinhaIndiceTecnico(d);
  // Values that are too long are cut on the right: 17 digits to 14, 60 letters to 50, UNIDADES to
  // UNIDAD. The quantity is rounded to three decimals, so 0.0005 becomes 0,001.
  EXPECT_EQ(longa, "12345678901234" + std::string(50, 'x') + "N00000,001UNIDAD");
  d.Next();
  EXPECT_EQ(LinhaIndiceTecnico(d).substr(64), "N12345,678KG    ");

  // The separator comes from process-wide settings, so the defaults are put back at the end for
  // the tests that follow.
  kal::formatSettings().decimalSeparator = '.';
  d.First();
  d.Next();
  EXPECT_EQ(kal::Utf8Substr(LinhaIndiceTecnico(d), 65, 9), "00002.500");
  kal::formatSettings() = kal::FormatSettings{};
}

TEST(IndiceTecnico, KindsAndFileNames) {
  EXPECT_EQ(TipoArquivoTexto("indicetec"), "INDICETEC");
  EXPECT_EQ(TipoArquivoTexto("Sintegra"), "SINTEGRA");
  EXPECT_EQ(TipoArquivoTexto("SPED"), "");
  const kal::TDateTime agora = kal::EncodeDateTime(2024, 4, 2, 9, 7, 5);
  EXPECT_EQ(NomeArquivoTexto("INDICETEC", "ignored", agora), "INDTECNICO02042024090705.TXT");
  EXPECT_EQ(NomeArquivoTexto("sintegra", "ABC1234567", agora), "ABC123456702042024090705.TXT");
  EXPECT_EQ(NrLaudoArquivoTexto("/nonexistent/station"), "NRLAUDO_NAOENCONTRADO");
  // Slashes become underscores, which keeps the number from adding folders to the path.
  EXPECT_EQ(NomeArquivoTexto("SINTEGRA", "../ABC/12", agora), ".._ABC_1202042024090705.TXT");

  Dir dir;
  ds::Dataset d = indice({{"1", "A", "S", 1.0, "UN"}});
  EXPECT_FALSE(GravaArquivoTexto("SPED", d, dir.path, dir.path, agora));
  EXPECT_TRUE(fs::is_empty(dir.path));

  // Without DADOSTAVOLO.CDS the Sintegra file is named after the missing number.
  ds::Dataset s("cdsSintegra");
  s.GetFieldDefs().Add("DSREGARQMAG", ds::FieldType::String, 200);
  s.CreateDataSet();
  s.AppendRecord({"10 primeira linha"});
  s.AppendRecord({"90 última"});
  const auto r = GravaArquivoTexto("SINTEGRA", s, dir.path, dir.path, agora);
  // Stops here on an empty result, since the next lines dereference it.
  ASSERT_TRUE(r);
  EXPECT_EQ(r->arquivo, dir.path / "NRLAUDO_NAOENCONTRADO02042024090705.TXT");
  // The UTF-8 "ú" is written as the single byte FA, and the last record also ends in CR LF.
  EXPECT_EQ(kal::ReadFileBytes(r->arquivo), "10 primeira linha\r\n90 \xFAltima\r\n");
}

TEST(IndiceTecnico, AFailedWriteLeavesNothing) {
  Dir dir;
  ds::Dataset d = indice({{"1", "A", "S", 1.0, "UN"}});
  const fs::path falta = dir.path / "MenuFiscal";
  // Only the output folder is missing; the writer must throw rather than create it.
  EXPECT_THROW(GravaArquivoTexto("INDICETEC", d, falta, dir.path, kal::Now()), std::runtime_error);
  EXPECT_FALSE(fs::exists(falta));
  EXPECT_TRUE(fs::is_empty(dir.path));
}
