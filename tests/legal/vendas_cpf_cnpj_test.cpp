// The records of the sales-by-CPF/CNPJ file from small fixtures, and the
// checks of its period.
#include "Cli_kal00700/legal/vendas_cpf_cnpj.h"

#include <gtest/gtest.h>

#include "kal/rtl.h"
#include "kal/text.h"

using namespace cli::legal;

namespace {

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Twenty characters hold a punctuated CNPJ, which has eighteen. The documents are stored as given,
// since their cleaning is what the tests look at.
ds::Dataset vendas(const std::vector<std::pair<std::string, double>>& linhas) {
  ds::Dataset d("cdsVendaCPFCNPJ");
  d.GetFieldDefs().Add("NRINSCRCONS", ds::FieldType::String, 20);
  d.GetFieldDefs().Add("TOTAL", ds::FieldType::Float);
  d.CreateDataSet();
  for (const auto& [doc, total] : linhas) d.AppendRecord({doc, total});
  return d;
}

// Start, end, day of generation and time, in the order in which Z4 writes them. Together they are
// its last thirty characters.
const DatasZ4 kDatas{"20240301", "20240331", "20240402", "090705"};

}  // namespace

TEST(PeriodoVendaCPFCNPJ, ChecksOfThePeriodAgainstToday) {
  // The year and then the month are compared as text with today's, and only what is not later is
  // checked as a date. That is why 13/2023 is invalid, its year being past, and why 03/202 is
  // invalid while 03/24 counts as later: "202" sorts before "2024".
  const struct {
    const char* periodo;
    PeriodoVenda esperado;
  } casos[] = {
      {"", PeriodoVenda::Vazio},
      {"   ", PeriodoVenda::Vazio},
      {"03/2024", PeriodoVenda::Valido},
      {"04/2024", PeriodoVenda::Valido},     // the month under way
      {"12/2023", PeriodoVenda::Valido},     // a higher month number of last year
      {"05/2024", PeriodoVenda::Posterior},  // a later month of this year
      {"01/2025", PeriodoVenda::Posterior},  // a later year
      {"00/2024", PeriodoVenda::Invalido},   // passes the text checks, no month
      {"13/2023", PeriodoVenda::Invalido},
      {"1/2024", PeriodoVenda::Invalido},
      {"ab/2024", PeriodoVenda::Posterior},  // the text checks come first: "ab" > "04"
      {"/12024", PeriodoVenda::Invalido},
      {"03-2024", PeriodoVenda::Invalido},
      {"03/2024 ", PeriodoVenda::Invalido},
      {"03/24", PeriodoVenda::Posterior},  // "24" > "2024" as text
      {"03/202", PeriodoVenda::Invalido},
  };
  for (const auto& c : casos) EXPECT_EQ(ValidaPeriodoVenda(c.periodo, "02/04/2024"), c.esperado) << c.periodo;
  // The key of the message that the page shows for each refusal. A valid period has an empty key.
  EXPECT_EQ(ChaveRecusaPeriodo(PeriodoVenda::Vazio), "Periodo_Vazio");
  EXPECT_EQ(ChaveRecusaPeriodo(PeriodoVenda::Posterior), "Data_NPerm");
  EXPECT_EQ(ChaveRecusaPeriodo(PeriodoVenda::Invalido), "DATA_INVALIDA");
  EXPECT_EQ(ChaveRecusaPeriodo(PeriodoVenda::Valido), "");
}

TEST(VendasCPFCNPJ, EstablishmentFromTheCompanyOrTheStation) {
  ds::Dataset empresa("cdsArqEmpresa");
  for (const char* f : {"NRINSJUREMPR", "NRINSCESTA", "CDINSCMUNI", "NMRAZSOCEMPR"})
    empresa.GetFieldDefs().Add(f, ds::FieldType::String, 60);
  empresa.CreateDataSet();
  // The IE is left empty to show that the choice is made column by column: that value comes from
  // the station, the other three from this row.
  empresa.AppendRecord({"12.ABC.345/01DE-35", "", "004.567-8", "Cantina Bela Vista Ltda"});
  cli::station::StationValues st;
  st.CDINSJUREMPR = "1.234.567/0001-00";
  st.CDINSCESTAEMPR = "255.123.456";
  st.CDINSCMUNIEMPR = "999";
  st.NMRAZSOCEMPR = "Estação";

  const EstabelecimentoZ e = EstabelecimentoDe(empresa, st);
  EXPECT_EQ(e.cnpj, "12ABC34501DE35");  // the letters of a new CNPJ stay
  EXPECT_EQ(e.ie, "255123456");         // the station's, the column being empty
  EXPECT_EQ(e.im, "0045678");
  EXPECT_EQ(e.nome, "Cantina Bela Vista Ltda");
  // Three registrations of fourteen characters and a name of fifty: the 23 of the name and 27
  // blanks.
  EXPECT_EQ(RegistroZ1(e), "Z112ABC34501DE35255123456     0045678       Cantina Bela Vista Ltda" + blanks(27));

  // Without a company row every value is the station's; the CNPJ is zero-filled.
  const EstabelecimentoZ s = EstabelecimentoDe(ds::Dataset("vazio"), st);
  // The station's CNPJ has thirteen digits once cleaned, 1234567000100, so one zero goes in front.
  EXPECT_EQ(s.cnpj, "01234567000100");
  EXPECT_EQ(kal::Utf8Length(RegistroZ1(s)), 94u);
  EXPECT_EQ(RegistroZ1(s).substr(44), "Estação" + blanks(43));
}

TEST(VendasCPFCNPJ, DeveloperProgramBuyersAndTrailer) {
  // The report number is the last value here but the first in Z3, where ten characters of it stand
  // before the program name and the version.
  DesenvolvedorZ d{"11222333000181",   "ISENTO", "12345",      "Sistemas Ágeis ltda",
                   "menu fiscal açaí", "2.10.4", "ABC1234567X"};
  EXPECT_EQ(RegistroZ2(d), "Z211222333000181ISENTO        12345         SISTEMAS ÁGEIS LTDA" + blanks(31));
  // The report number is cut to its 10 characters; only a to z are upper-cased.
  EXPECT_EQ(RegistroZ3(d), "Z3ABC1234567MENU FISCAL AçAí" + blanks(34) + "2.10.4    ");
  EXPECT_EQ(kal::Utf8Length(RegistroZ3(d)), 72u);

  // The totals cover a plain value, one below 1 and one with a third decimal: 98765.432 is rounded
  // to cents and written as 9876543. The CPF gets three zeros in front to fill fourteen places.
  ds::Dataset v = vendas({{"529.982.247-25", 1234.5}, {"12ABC34501DE35", 0.5}, {"11222333000181", 98765.432}});
  const std::vector<std::string> linhas = LinhasVendasCPFCNPJ({"1", "2", "3", "N"}, d, v, kDatas);
  ASSERT_EQ(linhas.size(), 7u);
  EXPECT_EQ(linhas[3], "Z40005299822472500000000123450202403012024033120240402090705");
  EXPECT_EQ(linhas[4], "Z412ABC34501DE3500000000000050202403012024033120240402090705");
  EXPECT_EQ(linhas[5], "Z41122233300018100000009876543202403012024033120240402090705");
  // Z4 has only ASCII characters, so its byte size can stand for its length: 2 + 14 + 14 + 30.
  for (int i = 3; i < 6; ++i) EXPECT_EQ(linhas[static_cast<std::size_t>(i)].size(), 60u);
  // The trailer carries the developer's CNPJ and IE, not the establishment's.
  EXPECT_EQ(linhas[6], "Z911222333000181ISENTO        000003");
}

TEST(VendasCPFCNPJ, MonthWithoutBuyersAndStationWithoutDeveloperFile) {
  ds::Dataset v = vendas({});
  // Loading a file that does not exist must not throw. It gives empty values, which Z2, Z3 and Z9
  // write as blanks; even the CNPJ is not filled with zeros, as an empty buyer document is in Z4.
  const DesenvolvedorZ d = DesenvolvedorDe(cli::station::StationFile::Load("/nonexistent/DADOSTAVOLO.CDS"));
  const std::vector<std::string> linhas = LinhasVendasCPFCNPJ({"1", "2", "3", "N"}, d, v, kDatas);
  ASSERT_EQ(linhas.size(), 4u);
  EXPECT_EQ(linhas[1], "Z2" + blanks(92));
  EXPECT_EQ(linhas[2], "Z3" + blanks(70));
  EXPECT_EQ(linhas[3], "Z9" + blanks(28) + "000000");
}

TEST(VendasCPFCNPJ, DatesOfThePeriodAndFileName) {
  const kal::TDateTime agora = kal::EncodeDateTime(2024, 4, 2, 9, 7, 5);
  const DatasZ4 fev = DatasDoPeriodo("02/2024", agora);
  EXPECT_EQ(fev.inicio, "20240201");
  // The last day comes from the calendar: 2024 is a leap year, so February ends on the 29th.
  EXPECT_EQ(fev.fim, "20240229");
  EXPECT_EQ(fev.geracao, "20240402");
  EXPECT_EQ(fev.hora, "090705");
  // A month 00 cannot be turned into a date and throws, so the period has to pass
  // ValidaPeriodoVenda first.
  EXPECT_THROW(DatasDoPeriodo("00/2024", agora), kal::EConvertError);
  EXPECT_EQ(NomeArquivoVendasCPFCNPJ(agora), "VendasCPFCNPJ02042024.txt");
}

TEST(VendasCPFCNPJ, OneDocumentStoredTwoWaysIsOneBuyer) {
  // The two spellings are the same once cleaned, so they are added into one line, 10.25 + 5.5 =
  // 15.75, written as 1575. The trailer counts buyers and not rows: 2 for three rows.
  ds::Dataset v = vendas({{"100.340.317-40", 10.25}, {"10034031740", 5.5}, {"12ABC34501DE35", 1}});
  const std::vector<std::string> linhas = LinhasVendasCPFCNPJ({"1", "2", "3", "N"}, {}, v, kDatas);
  ASSERT_EQ(linhas.size(), 6u);
  EXPECT_EQ(linhas[3].substr(0, 30), "Z40001003403174000000000001575");
  EXPECT_EQ(linhas[4].substr(0, 30), "Z412ABC34501DE3500000000000100");
  EXPECT_EQ(linhas[5].substr(30), "000002");
}

TEST(VendasCPFCNPJ, ADocumentLongerThanItsFieldIsAnError) {
  try {
    // Without punctuation this is sixteen digits for fourteen places. The error quotes the
    // document as it was stored, so that it can be searched for.
    RegistroZ4("123.456.789/0001-234", 1, kDatas);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("123.456.789/0001-234"), std::string::npos) << e.what();
  }
  // An empty document is no error: it becomes fourteen zeros.
  EXPECT_EQ(RegistroZ4("", 0, kDatas).substr(0, 30), "Z40000000000000000000000000000");
}
