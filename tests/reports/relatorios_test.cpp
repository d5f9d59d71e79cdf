/*
 * Checks the report texts whole, character by character, because column padding and line breaks
 * are part of what goes to the printer. Small in-memory datasets are built row by row and passed
 * to the Texto functions together with a Geometria, which holds the column count and the line
 * break. Other tests read that geometry from the fiscal and the non-fiscal printer tables. The
 * settings and the number and date formats are shared by the process, so the fixture resets both
 * before a test runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Cli_kal00700/reports/relatorios.h"
#include "kal/rtl.h"
#include "kal/settings.h"
#include "kal/text.h"

using namespace cli::reports;

namespace {

// The result of the parse is dereferenced unchecked, so the text must be a valid day-first date. A
// date without a time, such as 15/03/2024, gives midnight.
kal::TDateTime At(const char* text) { return *kal::TryStrToDateTime(text); }

// The fields must be defined before CreateDataSet, and the values of a row must follow the order
// of the definitions here. Rows keep the order given, which the grouping tests depend on.
ds::Dataset Mesas(const std::vector<std::vector<ds::Value>>& rows) {
  ds::Dataset d("cdsMesasAbertas");
  auto& f = d.GetFieldDefs();
  f.Add("NRMESA", ds::FieldType::String, 4);
  f.Add("DTHRABERMESA", ds::FieldType::DateTime);
  f.Add("DSCOMANDA", ds::FieldType::String, 50);
  f.Add("NRCOMANDA", ds::FieldType::String, 10);
  f.Add("NRVENDAREST", ds::FieldType::String, 10);
  d.CreateDataSet();
  for (const auto& r : rows) d.AppendRecord(r);
  return d;
}

// NRMESA is the destination and NRMESADSCOMORIT the origin: the row {"5", "12", ...} is printed as
// "Mes Origem: 12 -> Mesa Destino: 5".
ds::Dataset Transf(const std::vector<std::vector<ds::Value>>& rows) {
  ds::Dataset d("cdsProdTransf");
  auto& f = d.GetFieldDefs();
  f.Add("NRMESA", ds::FieldType::String, 4);
  f.Add("NRMESADSCOMORIT", ds::FieldType::String, 50);
  f.Add("CDPRODUTO", ds::FieldType::String, 20);
  f.Add("NMPRODUTO", ds::FieldType::String, 50);
  f.Add("QTPRODCOMVEN", ds::FieldType::Float);
  f.Add("VRPRECCOMVEN", ds::FieldType::Float);
  d.CreateDataSet();
  for (const auto& r : rows) d.AppendRecord(r);
  return d;
}

class Relatorios : public ::testing::Test {
 protected:
  // Without this, an entry such as ImpNF.9, set by one test, would still be there for the next one
  // in the same process.
  void SetUp() override {
    kal::settings().clear();
    kal::formatSettings() = kal::FormatSettings{};
  }
};

const Geometria k48{48, "\r\n"};

TEST_F(Relatorios, OpenTablesTextByGroup) {
  // The title has 26 characters, so 48 columns leave 22 blanks, 11 on either side.
  const std::string titulo = "           Mesa/Conta Cliente Abertas           \r\n" + std::string(48, '-') + "\r\n";
  {
    // No rows give an empty text, without even the title, so a caller can tell that there is
    // nothing to print.
    ds::Dataset vazio = Mesas({});
    EXPECT_EQ(TextoMesasAbertas(vazio, k48), "");
  }
  {
    // Tables only; the one opened at midnight shows its date alone.
    ds::Dataset d = Mesas({{"5", At("14/03/2024 20:10:00"), "RES005", "0101", "90000001"},
                           {"27", At("15/03/2024"), "PKR027", "0102", "90000002"}});
    // The gap after the table number is a fixed run of blanks, not padding to a column: the date
    // of table 27 starts one place further right than that of table 5.
    EXPECT_EQ(TextoMesasAbertas(d, k48), titulo +
                                             "\r\nMesas Abertas:\r\nNr da Mesa       Data/Hora de abertura\r\n"
                                             "5             14/03/2024 20:10:00\r\n"
                                             "27             15/03/2024\r\n"
                                             "\r\n\r\n");
  }
  {
    // Two blocks, each after an empty line; an order block between.
    ds::Dataset d = Mesas({{"14", At("14/03/2024 22:05:00"), "CONTA 0612", "0201", "90000003"},
                           {"999", At("14/03/2024 22:50:00"), "DLV_0301", "0301", "90000004"},
                           {"5", At("14/03/2024 20:10:00"), "RES005", "0101", "90000001"}});
    // Blocks come out in the order of the rows, not sorted. The account line shows its DSCOMANDA,
    // "CONTA 0612", and not its table number 14, while the order DLV_0301 is shown as 0301.
    EXPECT_EQ(TextoMesasAbertas(d, k48),
              titulo +
                  "\r\nConta Cliente Abertas:\r\nNr da Conta Cliente    Data/Hora de abertura\r\n"
                  "CONTA 0612             14/03/2024 22:05:00\r\n"
                  "\r\nPedidos Abertos:\r\nNr do Pedido     Data/Hora de abertura\r\n"
                  "0301       14/03/2024 22:50:00\r\n"
                  "\r\nMesas Abertas:\r\nNr da Mesa       Data/Hora de abertura\r\n"
                  "5             14/03/2024 20:10:00\r\n\r\n\r\n");
  }
  {
    // Rows of one group apart repeat the heading; the width follows the printer.
    ds::Dataset d = Mesas({{"1", At("14/03/2024 10:00:00"), "RES001", "1", "1"},
                           {"2", At("14/03/2024 10:00:00"), "CONTA 1", "2", "2"},
                           {"3", At("14/03/2024 10:00:00"), "RES003", "3", "3"}});
    const std::string t = TextoMesasAbertas(d, Geometria{32, "\n"});
    // 66 is two lines of 32 characters, each with a one-byte break. The title now gets 3 blanks on
    // either side.
    EXPECT_EQ(t.substr(0, 66), "   Mesa/Conta Cliente Abertas   \n" + std::string(32, '-') + "\n");
    std::size_t n = 0;
    // Searching again from at + 1 steps past the heading just found. The rows run table, account,
    // table, so the heading is expected twice.
    for (std::size_t at = t.find("Mesas Abertas:"); at != std::string::npos; at = t.find("Mesas Abertas:", at + 1)) ++n;
    EXPECT_EQ(n, 2u);
  }
}

TEST_F(Relatorios, TransfersTextGroupsByOriginAndDestination) {
  {
    ds::Dataset vazio = Transf({});
    EXPECT_EQ(TextoProdutosTransf(vazio, k48), "");
  }
  // Both table pairs join to the same digits, 5 with 12 and 51 with 2 both giving 512, so a group
  // key made by plain joining would merge the last row into the first group.
  ds::Dataset d = Transf({{"5", "12", "000123", "REFRIGERANTE LATA 350ML GELADO", 2.0, 6.5},
                          {"5", "12", "77", "AGUA", 1.5, 1234.5},
                          {"51", "2", "1234567890123456", "PRATO EXECUTIVO DO DIA", 1000.0, 12345678.9}});
  const std::string t = TextoProdutosTransf(d, k48);
  // A line is 37 characters of code, name and quantity, one blank, and 10 of price. In the last
  // row the code takes 16, a blank 1, the name 19 and a blank 1, which is already 37, so its
  // quantity 1.000,000 drops out entirely. Its price R$ 12.345.678,90 is cut to "R$ 12.345.", and
  // R$ 1.234,50, being 11 long, loses its last digit.
  const std::string esperado = "           Transferência de produtos            \r\n" + std::string(48, '-') + "\r\n" +
                               "Mes Origem: 12 -> Mesa Destino: 5\r\n"
                               "Código  -  Nome Produto   -    Qtde. -  Vr Unit.\r\n"
                               // the name cut to 19, the whole first part brought to 37
                               "000123 REFRIGERANTE LATA 3 2,000      "
                               "   R$ 6,50\r\n"
                               "77 AGUA                1,500          "
                               "R$ 1.234,5\r\n"  // a price longer than 10 is cut as TamFixoR cuts
                               "\r\n"
                               // 5 and 12 are another pair than 51 and 2
                               "Mes Origem: 2 -> Mesa Destino: 51\r\n"
                               "Código  -  Nome Produto   -    Qtde. -  Vr Unit.\r\n"
                               "1234567890123456 PRATO EXECUTIVO DO  "
                               " R$ 12.345.\r\n"
                               "\r\n\r\n";
  EXPECT_EQ(t, esperado);
  // The width counts characters, not bytes: the accented letter takes two bytes in UTF-8, so
  // size() would give 49 for a heading that fills 48 columns.
  EXPECT_EQ(kal::Utf8Length("Código  -  Nome Produto   -    Qtde. -  Vr Unit."), 48u);
}

TEST_F(Relatorios, ConfigurationHeadingByPrinterTypeAndState) {
  struct Caso {
    int tipo;
    const char* uf;
    int w;
    std::string nl;
    const char* perfil;
  };
  // The printer type decides only the width and the line break, the state only the profile letter.
  // The state is matched without regard to case, as "sc" gives V just like "SC". Types 17 and 25
  // use LF before CR, the reverse of the usual pair.
  const Caso casos[] = {
      {32, "SC", 48, "\n", "Perfil de Requisito: V"},    {1, "MS", 48, "\n", "Perfil de Requisito: W"},
      {2, "PI", 48, "\n", "Perfil de Requisito: W"},     {28, "TO", 46, "\n", "Perfil de Requisito: T"},
      {17, "SP", 57, "\n\r", "Perfil de Requisito: ND"}, {25, "sc", 57, "\n\r", "Perfil de Requisito: V"},
      {99, "RJ", 48, "\n", "Perfil de Requisito: ND"},  // outside the table: the 48-column row
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tipo);
    const Geometria g = GeometriaImpFiscal(c.tipo);
    EXPECT_EQ(g.colunas, c.w);
    EXPECT_EQ(g.nl, c.nl);
    const std::string t = TextoParametrosConfig(c.tipo, c.uf);
    // The profile is the last thing in the text, with no line break after it.
    EXPECT_EQ(t, kal::Centraliza("Parâmetros de Configuração", c.w) + c.nl + std::string(c.w, '=') + c.nl + c.perfil);
  }
  const std::string t = TextoParametrosConfig(32, "SC");
  // The loop builds its expected title with Centraliza itself, so a wrong centring would agree
  // with itself there. This literal pins it: 26 characters, 11 blanks on either side, although the
  // accents make the title 29 bytes long.
  EXPECT_EQ(t.substr(0, t.find('\n') + 1), "           Parâmetros de Configuração           \n");
}

TEST_F(Relatorios, NonFiscalGeometryFromThePrinterTable) {
  // The fixture has cleared the settings, so these two rows come from the built-in table.
  EXPECT_EQ(GeometriaImpNF("1").colunas, 48);
  EXPECT_EQ(GeometriaImpNF("1").nl, "\r\n");
  EXPECT_EQ(GeometriaImpNF("3").colunas, 32);
  EXPECT_EQ(GeometriaImpNF("3").nl, "\n");
  // The printer type follows the dot in the key, and the value is the width, a comma and the name
  // of the line break.
  kal::settings().set("ImpNF.9", "42,CR");
  EXPECT_EQ(GeometriaImpNF("9").colunas, 42);
  EXPECT_EQ(GeometriaImpNF("9").nl, "\r");
}

TEST_F(Relatorios, MeansOfPaymentTotalsPerDay) {
  ds::Dataset a2("cdsA2");
  auto& f = a2.GetFieldDefs();
  f.Add("IDTIPORECE", ds::FieldType::String, 1);
  f.Add("NMTIPORECE", ds::FieldType::String, 40);
  f.Add("TOTAL", ds::FieldType::Float);
  f.Add("DATA_MOVIMENTO", ds::FieldType::String, 30);
  f.Add("TIPO", ds::FieldType::String, 1);
  a2.CreateDataSet();
  // The rows are out of date order on purpose, and the dates are yyyymmdd text, which sorts by day
  // as it stands.
  a2.AppendRecord({"1", "DINHEIRO", 150.0, "20240302", "1"});
  a2.AppendRecord({"2", "CARTAO CREDITO", 1234.56, "20240301", "1"});
  a2.AppendRecord({"1", "DINHEIRO", 20.0, "20240301", "2"});
  a2.AppendRecord({"1", "DINHEIRO", 80.5, "20240301", "1"});
  const std::string t = TextoMeiosPagamento(a2, "01/03/2024", "02/03/2024", false, Geometria{40, "\n"});
  // Days come out ascending, and within a day the lines go by name and then by TIPO, where 1 is
  // printed as Cupom Fiscal and 2 as Comprov. Não Fiscal. The first day is 1234.56 + 80.50 + 20.00
  // = 1335.06, and with the 150.00 of the second the period gives 1485.06.
  EXPECT_EQ(t,
            "           Meios de Pagamento           \n"
            "    Período: 01/03/2024 a 02/03/2024    \n" +
                std::string(40, '-') + "\n" +
                "Data: 01/03/2024\n"
                "CARTAO CREDITO - Cupom Fiscal   1.234,56\n"
                "DINHEIRO - Cupom Fiscal            80,50\n"
                "DINHEIRO - Comprov. Não Fiscal     20,00\n"
                "Total do dia                    1.335,06\n"
                "\n"
                "Data: 02/03/2024\n"
                "DINHEIRO - Cupom Fiscal           150,00\n"
                "Total do dia                      150,00\n"
                "\n" +
                std::string(40, '-') + "\n" + "Total do período                1.485,06\n");
  // Only the rows go; the field definitions stay, so the same dataset serves for the empty case.
  // That one still prints a period total, of 0,00.
  a2.EmptyDataSet();
  const std::string nada = TextoMeiosPagamento(a2, "01/03/2024", "02/03/2024", true, Geometria{40, "\n"});
  EXPECT_NE(nada.find("Nenhum pagamento no período\n"), std::string::npos);
  EXPECT_NE(nada.find("Total do período                    0,00\n"), std::string::npos);
  // Under a management report's own title.
  const std::string semTitulo = TextoMeiosPagamento(a2, "01/03/2024", "02/03/2024", false, Geometria{40, "\n"}, false);
  // rfind with position 0 can match only at the start, so this asks whether the text begins with
  // the period line, the title being left out.
  EXPECT_EQ(semTitulo.rfind("    Período: 01/03/2024 a 02/03/2024    \n", 0), 0u) << semTitulo;
}

}  // namespace
