/*
 * Builds small in-memory datasets, feeds them to the builders of register lines R01 to R07 in
 * layouts 0206 and 0201, and compares the fixed-width text that comes back, whole or at given
 * offsets. The fixture's in-memory alteration check links data to output: a mark under a row's key
 * turns the blanks of the model field into question marks on the lines that ask about that key.
 * Keys and the R01 line are read from a dataset's current row, so the tests move the cursor before
 * asking for them. One SerieRepetida passes through R04, R05 and R06 in that order, carrying the
 * last serial written to rows that have none. Errors raised by a check end up in the recording
 * message sink, where the tests count them.
 */
#include "Cli_kal00700/registers/registro_r.h"

#include <gtest/gtest.h>

#include "kal/cripto.h"
#include "kal/datetime.h"
#include "kal/messages.h"
#include "kal/rtl.h"
#include "kal/text.h"

namespace {

using namespace cli::registers;
using ds::FieldType;
using ds::Value;
using kal::EncodeDate;
using kal::EncodeDateTime;

// The type defaults to text, so a text column is written as just {"NAME"} and only float and date
// columns need a second value.
struct Col {
  const char* name;
  FieldType type = FieldType::String;
};
constexpr FieldType F = FieldType::Float;
constexpr FieldType DT = FieldType::DateTime;

// Cells match columns by position, so a row must follow the order of the column list. Text fields
// are 60 wide and other types get size 0. The field definitions have to be complete before
// CreateDataSet, and rows can be appended only after it.
ds::Dataset Make(const char* name, std::initializer_list<Col> cols, std::initializer_list<std::vector<Value>> rows) {
  ds::Dataset d(name);
  for (const auto& c : cols) d.GetFieldDefs().Add(c.name, c.type, c.type == FieldType::String ? 60 : 0);
  d.CreateDataSet();
  for (const auto& r : rows) d.AppendRecord(r);
  return d;
}

// Text blank-filled on the right to n characters (the expected lines).
std::string pad(std::string s, std::size_t n) {
  // Resizing counts bytes and also cuts a longer text, so this suits plain ASCII values no longer
  // than n.
  s.resize(n, ' ');
  return s;
}

// The length is counted in UTF-8 characters, not bytes, so an accented letter counts as one
// position, as the layout requires. The expected size comes from TamanhoRegistro, whose own values
// are pinned in RegisterLengths below.
void ExpectLengths(const std::vector<std::string>& lines, const char* type, Leiaute l) {
  for (const auto& line : lines) {
    EXPECT_EQ(static_cast<int>(kal::Utf8Length(line)), TamanhoRegistro(type, l)) << line;
    EXPECT_EQ(line.substr(0, 3), type);
  }
}

// Type 32 yields the model "MP-4200 TH FI" when a row brings no description. "S" is the character
// written right after the serial, and "03" is the user number that follows the model in R02 to
// R07.
ValoresMovimento Valores(Leiaute l, int tipo = 32) {
  ValoresMovimento v;
  v.leiaute = l;
  v.mfAdicional = "S";
  v.idTipoImpFis = tipo;
  v.numeroUsuario = "03";
  return v;
}

// gtest makes a new object for each test, so marks, recorded questions and messages never leak
// from one test into the next.
class Registers : public ::testing::Test {
 protected:
  void SetUp() override { kal::SetMessageSink(&sink); }
  // The sink is a member of this object and dies with it, so the global pointer has to be cleared
  // before then or later messages would go to freed memory.
  void TearDown() override { kal::SetMessageSink(nullptr); }
  kal::RecordingMessageSink sink;
  // Answers the builders' alteration questions from the marks a test sets, and keeps the questions
  // asked, in order, for perguntas().
  AlteracaoEmMemoria check;
};

// ---- R01 --------------------------------------------------------------------

ds::Dataset Impfis() {
  // There is no DSMODMARCAECF column here, so R01 must take brand and model from the reductions
  // or, without any, from the printer type.
  return Make("cdsImpfis", {{"NRSERIEIMPRPERS"}, {"NRECFIMPRPERS"}}, {{"BE091234567890123456", "1"}});
}

// The first reduction is complete: its movement date is 1 March but it was issued at 00:05:10 on 2
// March, so a mix-up of the two dates would show. The second has no model and has "ERRO" or empty
// text as counters, which gives the fallback and zero cases of R02 and R03.
ds::Dataset ReducoesZ() {
  // clang-format off
  return Make("cdsReducaoZ",
              {{"CDFILIAL"}, {"CDCAIXA"}, {"NRECFREDZ"}, {"NRSERIEREDZ"}, {"DSMODMARCAECF"}, {"NRUSUARIOMFD"},
               {"NRREDREDZ"}, {"NRULTCFREDZ"}, {"NRREINIREDZ"}, {"DTREDUCAOZ", DT}, {"DTEMISREDZ", DT},
               {"VRVENBRUREDZ", F}, {"VRSTRIBREDZ", F}, {"VRISENCREDZ", F}, {"VRNINCIDREDZ", F},
               {"VRTOTCANREDZ", F}, {"VRTOTDESREDZ", F}, {"VRTOTACRREDZ", F}},
              {{"0001", "001", "001", "BE091234567890123456", "BEMATECH|MP-4200 TH FI", "000301", "0045", "001234",
                "2", EncodeDate(2024, 3, 1), EncodeDateTime(2024, 3, 2, 0, 5, 10), 1520.75, 12.5, 0.0, 0.0, 0.0,
                3.2, 0.0},
               {"0001", "001", "001", "BE091234567890123456", "", "000301", "ERRO", "", "ERRO",
                EncodeDate(2024, 3, 2), EncodeDateTime(2024, 3, 2, 23, 0, 0), 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}});
  // clang-format on
}

// The values are chosen so that the source of a field can be told from the output. The two digests
// are each other's reverse, nrEcfCaixa "7" differs from the printer row's "1", and agora differs
// from dataSBasico. imDesenvolvedora stays empty and must come out as 14 zeros.
EntradaR01 Entrada() {
  EntradaR01 e;
  e.serieEstacao = "STATION0000000000001";
  e.cnpjEmpresa = "12.345.678/0001-90";
  e.cdInscEstaEmpr = "123.456.789";
  e.dataSBasico = "15/01/2020 08:30:00";
  e.agora = EncodeDateTime(2024, 4, 2, 9, 1, 2);
  e.dataIni = EncodeDate(2024, 3, 1);
  e.dataFin = EncodeDate(2024, 3, 31);
  e.programa.cnpjDesenvolvedora = "98765432000110";
  e.programa.ieDesenvolvedora = "1234567";
  e.programa.razaoDesenvolvedora = "SOFTWARE HOUSE LTDA";
  e.programa.nomePrograma = "MENU FISCAL";
  e.programa.versaoPrograma = "1.2.3";
  e.programa.md5ArquivoTxt = "0123456789abcdef0123456789abcdef";
  e.programa.md5ArquivoExe = "fedcba9876543210fedcba9876543210";
  e.programa.nrEcfCaixa = "7";
  return e;
}

// Adjacent literals stand for consecutive fields, so a field of the wrong width shifts the rest
// and fails the comparison. Documents lose their punctuation: "123.456.789" becomes "123456789"
// filled with blanks, while the developer's "1234567" is filled with zeros on the left to 14.
TEST_F(Registers, R01BothLayouts) {
  auto impfis = Impfis();
  auto red = ReducoesZ();
  // LinhaR01 describes the printer row under the cursor, so the cursor must stand on a row before
  // the call.
  impfis.First();
  // clang-format off
  const std::string common =  // fields 11 to 18, alike in both layouts
      "12345678000190" "123456789     " "98765432000110" "00000001234567" "00000000000000" +
      pad("SOFTWARE HOUSE LTDA", 40) + pad("MENU FISCAL", 40) + "1.2.3     ";
  // clang-format on

  const std::string l0206 = LinhaR01(impfis, red, Valores(Leiaute::L0206), Entrada());
  // clang-format off
  EXPECT_EQ(l0206, "R01" "BE091234567890123456" "S" "ECF-IF " + pad("BEMATECH", 20) + pad("MP-4200 TH FI", 20) +
                       "010002    " "20200115" "083000" "001" + common + "0123456789abcdef0123456789abcdef" +
                       "20240301" "20240331" "0206");
  // clang-format on
  ExpectLengths({l0206}, "R01", Leiaute::L0206);

  // 0201: the station serial when none was typed, the station file's printer
  // number and executable digest, its own versions.
  const std::string l0201 = LinhaR01(impfis, red, Valores(Leiaute::L0201), Entrada());
  // clang-format off
  EXPECT_EQ(l0201, "R01" "STATION0000000000001" "S" "ECF-IF " + pad("BEMATECH", 20) + pad("MP-4200 TH FI", 20) +
                       "010001    " "20200115" "083000" "007" + common + "fedcba9876543210fedcba9876543210" +
                       "20240301" "20240331" "0201");
  // clang-format on
  ExpectLengths({l0201}, "R01", Leiaute::L0201);
}

// The offsets follow from the field widths: 3 for the type, 20 serial, 1 flag, 7 "ECF-IF ", 20
// brand, 20 model and 10 version put the date and time at 81. Adding 14 for these and 3 for the
// printer number gives 98, and five documents of 14 give 168 for the developer's name.
TEST_F(Registers, R01TypedSerialQuestionMarksAndFallbacks) {
  auto impfis = Impfis();
  // With no reduction rows the brand and model cannot come from a reduction, which forces the
  // lookup by printer type.
  auto empty = Make("cdsReducaoZ", {{"DSMODMARCAECF"}, {"NRUSUARIOMFD"}}, {});
  impfis.First();
  auto v = Valores(Leiaute::L0201, 31);
  v.serieDigitada = "TYPED123";
  auto e = Entrada();
  e.dataSBasico = "";
  // The two flags mark different fields: nomeAlterado fills the developer's name with question
  // marks, and identificacaoFalhou fills the model, the latter in layout 0201 only.
  e.nomeAlterado = true;
  e.identificacaoFalhou = true;
  e.programa.razaoDesenvolvedora = std::string(45, 'X');
  e.cnpjEmpresa = "";
  const std::string line = LinhaR01(impfis, empty, v, e);
  ExpectLengths({line}, "R01", Leiaute::L0201);
  EXPECT_EQ(line.substr(3, 20), pad("TYPED123", 20));
  EXPECT_EQ(line.substr(31, 20), pad("EPSON", 20));        // no reduction: the type table
  // The text itself is kept and only its padding changes: 7 characters of model plus 13 question
  // marks make the 20 of the field.
  EXPECT_EQ(line.substr(51, 20), "TM-T81F?????????????");  // identification test failed
  EXPECT_EQ(line.substr(81, 14), "20240402090102");        // no DATASBASICO: now
  EXPECT_EQ(line.substr(98, 14), "00000000000000");        // no company CNPJ
  // A name that does not fit its 40 characters is not cut when altered: the whole field becomes
  // question marks.
  EXPECT_EQ(line.substr(168, 40), std::string(40, '?'));   // 45 characters with an alteration

  // Layout 0206 does not mark the model; the typed serial wins there too.
  v.leiaute = Leiaute::L0206;
  // A short name keeps its text, and the mark shows only in the fill: 3 letters plus 37 question
  // marks make 40.
  e.programa.razaoDesenvolvedora = "ABC";
  const std::string l0206 = LinhaR01(impfis, empty, v, e);
  EXPECT_EQ(l0206.substr(3, 20), pad("TYPED123", 20));
  EXPECT_EQ(l0206.substr(51, 20), pad("TM-T81F", 20));
  EXPECT_EQ(l0206.substr(168, 40), "ABC" + std::string(37, '?'));
}

// The branch's second printer, with no reduction in the period, is described
// by its own printer row, not by the station printer's type (31, EPSON
// TM-T81F); a row without the description still falls back to the type.
TEST_F(Registers, R01OfAPrinterWithoutReductionsTakesItsOwnRow) {
  auto empty = Make("cdsReducaoZ", {{"DSMODMARCAECF"}, {"NRUSUARIOMFD"}}, {});
  // The description holds brand and model separated by "|", and each part fills its own field of
  // 20, which is why 40 characters from offset 31 are compared.
  auto impfis = Make(
      "cdsImpfis", {{"NRSERIEIMPRPERS"}, {"NRECFIMPRPERS"}, {"CDCAIXA"}, {"DSMODMARCAECF"}},
      {{"BE091410100011223344", "1", "001", "BEMATECH|MP-4200 TH FI II"}, {"DR101010000000000777", "2", "003", ""}});
  impfis.First();
  const std::string l = LinhaR01(impfis, empty, Valores(Leiaute::L0206, 31), Entrada());
  EXPECT_EQ(l.substr(31, 40), pad("BEMATECH", 20) + pad("MP-4200 TH FI II", 20));
  // Moving the cursor is all that selects the second printer; the other arguments stay the same,
  // type 31 included.
  impfis.Next();
  const std::string semDescricao = LinhaR01(impfis, empty, Valores(Leiaute::L0206, 31), Entrada());
  EXPECT_EQ(semDescricao.substr(31, 40), pad("EPSON", 20) + pad("TM-T81F", 20));
  ExpectLengths({l, semDescricao}, "R01", Leiaute::L0206);
}

// Two kinds of bad input are treated differently: a start date that cannot be read stops the line
// with an exception, while a document that is too long is cut and the line is still written.
TEST_F(Registers, R01RefusesADatasBasicoThatIsNoDateAndCutsLongDocuments) {
  auto impfis = Impfis();
  auto red = ReducoesZ();
  impfis.First();
  auto e = Entrada();
  // The expected form is day/month/year with a time, as in Entrada; year-first text is refused
  // rather than guessed at. Only an empty value falls back to the current time.
  e.dataSBasico = "2020-01-15";
  try {
    LinhaR01(impfis, red, Valores(Leiaute::L0206), e);
    FAIL() << "no error";
  } catch (const kal::EConvertError& err) {
    // The exception is caught by hand because its text matters too: it must name the field, so
    // that the user knows which station value to correct.
    EXPECT_NE(std::string(err.what()).find("DATASBASICO"), std::string::npos) << err.what();
  }
  e = Entrada();
  e.programa.imDesenvolvedora = "1234567890123456";  // 16 characters: cut so the line keeps its fields
  const std::string line = LinhaR01(impfis, red, Valores(Leiaute::L0206), e);
  ExpectLengths({line}, "R01", Leiaute::L0206);
  // The field starts 14 positions before the name at 168 and keeps the leftmost 14 of the 16
  // digits. Finding the name still at 168 shows that nothing after it moved.
  EXPECT_EQ(line.substr(154, 14), "12345678901234");
  EXPECT_EQ(line.substr(168, 19), "SOFTWARE HOUSE LTDA");
}

// Covers the questions R01 asks about whole tables, those about single rows, and the comparison of
// station values that decides whether the identification failed.
TEST_F(Registers, R01ChecksAndTheIdentificationTest) {
  EXPECT_FALSE(AlteracaoR01(check));
  // With nothing marked, the check has to go through its full list, so the count and both ends of
  // the list can be pinned. This is read before the second AlteracaoR01 call, because the recorder
  // keeps adding questions.
  EXPECT_EQ(check.perguntas().size(), 8u);
  EXPECT_EQ(check.perguntas().front(), "REDUCAOZ.NRSERIEREDZ **********");
  EXPECT_EQ(check.perguntas().back(), "FILIAL.CDFILIAL **********");
  // kChaveTabela is the key of a whole table rather than of one row; it is the row of asterisks
  // seen in the questions above.
  check.marca("MOVCAIXA", "CDTIPORECE", kChaveTabela);
  EXPECT_TRUE(AlteracaoR01(check));

  // The printer's key is branch and serial joined, "0001" + "BE0912", so the same branch with
  // another serial stays unaltered.
  check.marca("IMPFISPERS", "NRSERIEIMPRPERS", "0001BE0912");
  EXPECT_TRUE(AlteracaoImpressora(check, "0001", "BE0912"));
  EXPECT_FALSE(AlteracaoImpressora(check, "0001", "BE0913"));
  check.marca("EMPRESA", "NRINSJUREMPR", "01");
  EXPECT_TRUE(AlteracaoEmpresa(check, "01"));
  check.marca("FILIAL", "NRINSJURFILI", "0001");
  EXPECT_TRUE(AlteracaoFilial(check, "0001"));

  // The baseline passes: the program's values equal their plain copies, the two executable digests
  // agree, and the printer's serial equals the configured one.
  DadosPrograma ok;
  ok.cnpjDesenvolvedora = ok.cnpjDesenvolvedoraPlano = "98765432000110";
  ok.nomePrograma = ok.nomeProgramaPlano = "MENU FISCAL";
  ok.md5ArquivoExe = ok.md5TvlExe = "abc";
  EXPECT_FALSE(IdentificacaoFalhou(ok, "BE0912", "BE0912", false, false, false));
  struct Case {
    const char* what;
    DadosPrograma p;
    const char* configured;
    bool empresa, impressora, filial;
  };
  // Works on a copy of the passing baseline, so a case differs from it in the one value its lambda
  // changes.
  auto with = [&](auto change) {
    DadosPrograma p = ok;
    change(p);
    return p;
  };
  // Each case breaks a single condition, so a condition dropped from IdentificacaoFalhou makes
  // exactly its case fail. An empty digest counts as a mismatch, not as a check to skip.
  const Case cases[] = {
      {"other serial", ok, "BE0913", false, false, false},
      {"company altered", ok, "BE0912", true, false, false},
      {"printer altered", ok, "BE0912", false, true, false},
      {"branch altered", ok, "BE0912", false, false, true},
      {"developer CNPJ", with([](DadosPrograma& p) { p.cnpjDesenvolvedoraPlano = "1"; }), "BE0912", false, false,
       false},
      {"program name", with([](DadosPrograma& p) { p.nomeProgramaPlano = "X"; }), "BE0912", false, false, false},
      {"digest", with([](DadosPrograma& p) { p.md5TvlExe = ""; }), "BE0912", false, false, false},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(IdentificacaoFalhou(c.p, "BE0912", c.configured, c.empresa, c.impressora, c.filial)) << c.what;
}

// Covers how the three station files become DadosPrograma, and which values each layout takes.
TEST_F(Registers, StationFilesForR01) {
  const int key = 7411;
  // Encrypts a cell with the key that LeDadosPrograma is later given; with different keys the
  // values would not read back. The fields ending in _D and the digest list are stored in plain
  // text and do not go through it.
  auto c = [key](const char* s) { return Value(kal::Cripto(s, key)); };
  // clang-format off
  auto dadosTavolo = Make("DADOSTAVOLO.CDS",
                          {{"NRCNPJZELMORA"}, {"INSCESTADUAL"}, {"INSCMUNICIPAL"}, {"DSRAZAOSOCIZEL"},
                           {"DSNOMECOMERCIAL"}, {"DSVERSAOTAVOLO"}, {"NRCNPJZELMORA_D"}, {"DSNOMECOMERCIAL_D"}},
                          {{c("98765432000110"), c("1234567"), c("998"), c("SOFTWARE HOUSE LTDA"), c("MENU FISCAL"),
                            c("1.2.3"), "98765432000110", "MENU FISCAL"}});
  // clang-format on
  auto tavolo = Make("TAVOLO.CDS", {{"NRSERIEECF"}, {"MD5ARQUIVOTXT"}, {"MD5ARQUIVOEXE"}, {"NRECFCAIXA"}},
                     {{c("BE0912"), c("txtdigest"), c("exedigest"), c("2")}});
  // The wanted row is second on purpose: reading the first row instead of searching for "TVL.EXE"
  // would return "other".
  auto md5 =
      Make("ARQUIVOSTVLMD5.CDS", {{"NMARQUIVO"}, {"NUMEROMD5"}}, {{"OUTRO.DLL", "other"}, {"TVL.EXE", "exedigest"}});

  // Layout 0201 takes the executable's digest and leaves the text file's empty. The 0206 call
  // below does the reverse and also leaves the plain program name empty.
  DadosPrograma p = LeDadosPrograma(&dadosTavolo, &tavolo, &md5, Leiaute::L0201, key);
  EXPECT_EQ(p.cnpjDesenvolvedora, "98765432000110");
  EXPECT_EQ(p.imDesenvolvedora, "998");
  EXPECT_EQ(p.razaoDesenvolvedora, "SOFTWARE HOUSE LTDA");
  EXPECT_EQ(p.versaoPrograma, "1.2.3");
  EXPECT_EQ(p.cnpjDesenvolvedoraPlano, "98765432000110");
  EXPECT_EQ(p.md5ArquivoExe, "exedigest");
  EXPECT_EQ(p.nrEcfCaixa, "2");
  EXPECT_EQ(p.md5TvlExe, "exedigest");
  EXPECT_TRUE(p.md5ArquivoTxt.empty());
  EXPECT_FALSE(IdentificacaoFalhou(p, "BE0912", "BE0912", false, false, false));

  p = LeDadosPrograma(&dadosTavolo, &tavolo, &md5, Leiaute::L0206, key);
  EXPECT_EQ(p.md5ArquivoTxt, "txtdigest");
  EXPECT_TRUE(p.md5ArquivoExe.empty());
  EXPECT_TRUE(p.nomeProgramaPlano.empty());

  // Missing files leave their values empty; a digest list without the row too.
  auto other = Make("ARQUIVOSTVLMD5.CDS", {{"NMARQUIVO"}, {"NUMEROMD5"}}, {{"OUTRO.DLL", "other"}});
  // A null pointer stands for a missing file and is accepted, as is a digest list without the
  // "TVL.EXE" row; the values concerned just stay empty.
  p = LeDadosPrograma(nullptr, nullptr, &other, Leiaute::L0201, key);
  EXPECT_TRUE(p.cnpjDesenvolvedora.empty());
  EXPECT_TRUE(p.md5TvlExe.empty());

  // A listed field missing from a file is an error naming it.
  auto incomplete = Make("TAVOLO.CDS", {{"NRSERIEECF"}}, {{c("BE0912")}});
  // Unlike a missing file, a file that is present must hold its fields: a damaged or outdated one
  // raises an error instead of giving empty values.
  EXPECT_THROW(LeDadosPrograma(nullptr, &incomplete, nullptr, Leiaute::L0206, key), ds::EDatabaseError);
}

// ---- R02, R03 ---------------------------------------------------------------

TEST_F(Registers, R02BothLayoutsAndErroCounters) {
  // One line is written per reduction, without any positioning by the caller. Amounts are in cents
  // without a separator, so 1520.75 becomes "00000000152075", and only the part of the description
  // after "|" is used as the model.
  auto red = ReducoesZ();
  const auto l0206 = LinhasR02(red, Valores(Leiaute::L0206), check);
  ASSERT_EQ(l0206.size(), 2u);
  // clang-format off
  EXPECT_EQ(l0206[0], "R02" "BE091234567890123456" "S" + pad("MP-4200 TH FI", 20) +
                          "03" "000045" "000001234" "000002" "20240301" "20240302" "000510" "00000000152075" "S");
  // clang-format on
  // "ERRO" and empty counters write zeros; no model in the row: the table's.
  // clang-format off
  EXPECT_EQ(l0206[1], "R02" "BE091234567890123456" "S" + pad("MP-4200 TH FI", 20) +
                          "03" "000000" "000000000" "000000" "20240302" "20240302" "230000" "00000000000000" "S");
  // clang-format on
  ExpectLengths(l0206, "R02", Leiaute::L0206);

  // The one difference from 0206 is the coupon counter, "001234" instead of "000001234", which
  // accounts for 101 characters against 104.
  const auto l0201 = LinhasR02(red, Valores(Leiaute::L0201), check);
  ASSERT_EQ(l0201.size(), 2u);
  // clang-format off
  EXPECT_EQ(l0201[0], "R02" "BE091234567890123456" "S" + pad("MP-4200 TH FI", 20) +
                          "03" "000045" "001234" "000002" "20240301" "20240302" "000510" "00000000152075" "S");
  // clang-format on
  ExpectLengths(l0201, "R02", Leiaute::L0201);
}

TEST_F(Registers, R02TypeThirtyFourSpellingAndQuestionMarks) {
  auto red = ReducoesZ();
  red.First();
  // ChaveReducao builds the key from the current row, so after First the mark belongs to the first
  // reduction alone.
  check.marca("REDUCAOZ", "DTEMISREDZ", ChaveReducao(red));
  auto l0206 = LinhasR02(red, Valores(Leiaute::L0206, 34), check);
  EXPECT_EQ(l0206[0].substr(24, 20), "MP-4200 TH FI???????");       // the row's model, altered
  // The spelling of type 34 depends on layout and register: R02 in 0206 has a space in "MP 4200",
  // R06 in 0206 keeps the hyphen but has three blanks before "TH", and R07 uses the regular form.
  // Merging them into one text would break the expected lines.
  EXPECT_EQ(l0206[1].substr(24, 20), pad("MP 4200 TH FI II", 20));  // the table's, 0206 spelling
  auto l0201 = LinhasR02(red, Valores(Leiaute::L0201, 34), check);
  EXPECT_EQ(l0201[1].substr(24, 20), pad("MP-4200 TH FI II", 20));
}

// A failing check ends the remaining questions of its line, is reported as an error message and
// counts as not altered. The generation goes on, so both lines come out with an unmarked model.
TEST_F(Registers, R02ACheckErrorIsShownOncePerLineAndTheLinesAreWritten) {
  auto red = ReducoesZ();
  check.falhaEm("REDUCAOZ", "NRREDREDZ", "deadlock");
  red.First();
  check.marca("REDUCAOZ", "VRVENBRUREDZ", ChaveReducao(red));  // not reached: the error ends the group
  const auto lines = LinhasR02(red, Valores(Leiaute::L0206), check);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(24, 20), pad("MP-4200 TH FI", 20));
  // Two reductions that each meet the failing question give two messages; the error neither stops
  // the second line nor is repeated within a line.
  ASSERT_EQ(sink.messages.size(), 2u);
  EXPECT_EQ(sink.messages[0].text, "deadlock");
  EXPECT_EQ(sink.messages[0].kind, kal::TTipoMsg::Erro);
  EXPECT_EQ(check.perguntas().size(), 4u);  // two checks per line: the first, then the failing one
}

// "ERRO" and empty text stand for zero in R02, but other text that is no number, here "12A" as the
// last coupon, raises an error instead of writing a wrong counter.
TEST_F(Registers, R02CounterThatIsNoNumberEndsTheGeneration) {
  // clang-format off
  auto red = Make("cdsReducaoZ",
                  {{"CDFILIAL"}, {"CDCAIXA"}, {"NRECFREDZ"}, {"NRSERIEREDZ"}, {"DSMODMARCAECF"}, {"NRREDREDZ"},
                   {"NRULTCFREDZ"}, {"NRREINIREDZ"}, {"DTREDUCAOZ", DT}, {"DTEMISREDZ", DT}, {"VRVENBRUREDZ", F}},
                  {{"0001", "001", "001", "S1", "", "45", "12A", "1", EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 1),
                    0.0}});
  // clang-format on
  EXPECT_THROW(LinhasR02(red, Valores(Leiaute::L0206), check), kal::EConvertError);
}

// The row of 29 February belongs to no listed reduction, so its 99.00 must not appear; only the
// 40.00 of 1 March reaches an "OPNF" line.
ds::Dataset Totalizadores() {
  return Make("cdsTotalizadores",
              {{"CDFILIAL"}, {"CDCAIXA"}, {"NRECFREDZ"}, {"DTREDUCAOZ", DT}, {"NRSERIEREDZ"}, {"VALOR", F}},
              {{"0001", "001", "001", EncodeDate(2024, 2, 29), "BE091234567890123456", 99.0},
               {"0001", "001", "001", EncodeDate(2024, 3, 1), "BE091234567890123456", 40.0}});
}

// Two rows share the date and printer of the first reduction although their NRREDREDZ reads "45A"
// and "0045", so that text cannot be part of the match. The row of 3 March has no reduction and
// must be left out.
ds::Dataset ImpostosRedZ() {
  // clang-format off
  return Make("cdsImpostoRedZ",
              {{"CDFILIAL"}, {"CDCAIXA"}, {"NRECFREDZ"}, {"DTREDUCAOZ", DT}, {"NRSERIEREDZ"}, {"NRREDREDZ"},
               {"CDIMPOSTO"}, {"NRSEQALIQIMPRZ"}, {"VRALIQIMPRZ", F}, {"VRBCALCIMPRZ", F}},
              {{"0001", "001", "001", EncodeDate(2024, 3, 1), "BE091234567890123456", "45A", "T18", "1", 18.0, 100.0},
               {"0001", "001", "001", EncodeDate(2024, 3, 3), "BE091234567890123456", "46", "T12", "3", 12.0, 1.0},
               {"0001", "001", "001", EncodeDate(2024, 3, 1), "BE091234567890123456", "0045", "FF", "FF", 0.0,
                30.0}});
  // clang-format on
}

// A reduction gives its own totals above zero first, then "OPNF", then its tax rows. The first one
// has 12.50, 3.20, the 40.00 and two tax rows, so five lines; the second has only "OPNF", six in
// all.
TEST_F(Registers, R03LinesOfAReductionInOrder) {
  auto red = ReducoesZ();
  auto tot = Totalizadores();
  auto imp = ImpostosRedZ();
  const auto lines = LinhasR03(red, tot, imp, Valores(Leiaute::L0206), check);
  // clang-format off
  const std::string head = "R03" "BE091234567890123456" "S" + pad("MP-4200 TH FI", 20) + "03";
  // clang-format on
  ASSERT_EQ(lines.size(), 6u);
  // clang-format off
  EXPECT_EQ(lines[0], head + "000045" "F1     " "0000000001250");
  EXPECT_EQ(lines[1], head + "000045" "DT     " "0000000000320");
  // "OPNF" is written for a reduction even when it is zero, unlike the totals before it, which are
  // dropped at zero.
  EXPECT_EQ(lines[2], head + "000045" "OPNF   " "0000000004000");
  EXPECT_EQ(lines[3], head + "00045A" "01T1800" "0000000010000");  // the tax row's CRZ text, not a number
  // "F1" appears twice for this reduction, once from its own 12.50 and once from the "FF" tax row
  // of 30.00. The two are separate lines and are not added up.
  EXPECT_EQ(lines[4], head + "000045" "F1     " "0000000003000");
  // clang-format on
  // The second reduction: nothing above zero, no non-fiscal totalizer, no tax
  // rows (the row of 03/03 belongs to no reduction listed): "OPNF" alone.
  EXPECT_EQ(lines[5], head +
                          "000000"
                          "OPNF   "
                          "0000000000000");
  ExpectLengths(lines, "R03", Leiaute::L0206);
  ExpectLengths(LinhasR03(red, tot, imp, Valores(Leiaute::L0201), check), "R03", Leiaute::L0201);
}

TEST_F(Registers, R03QuestionMarksFollowEachLinesOwnChecks) {
  auto red = ReducoesZ();
  auto tot = Totalizadores();
  auto imp = ImpostosRedZ();
  // The key comes from the current tax row, so the cursor goes to the 18% row before the mark is
  // set.
  imp.First();
  check.marca("IMPOSTOREDZ", "VRALIQIMPRZ", ChaveImposto(imp));  // the 18% row only
  red.Next();
  check.marca("TOTNFISCREDZ", "NRTOTNFISCRZ", ChaveReducao(red));  // the second reduction's OPNF
  const auto lines = LinhasR03(red, tot, imp, Valores(Leiaute::L0206), check);
  ASSERT_EQ(lines.size(), 6u);
  const std::string clean = pad("MP-4200 TH FI", 20);
  const std::string marked = "MP-4200 TH FI???????";
  // Index 3 is the 18% tax row and index 5 the second reduction's "OPNF". Index 2 is also an
  // "OPNF" line but belongs to the first reduction, whose key is not marked.
  const std::string expected[] = {clean, clean, clean, marked, clean, marked};
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].substr(24, 20), expected[i]) << i;

  // A reduction-level alteration marks every line of that reduction.
  AlteracaoEmMemoria all;
  // LinhasR03DaReducao writes only the reduction under the cursor, five lines here, whereas
  // LinhasR03 walks through them all. A new check object is used because the fixture's already
  // holds the marks set above.
  red.First();
  all.marca("REDUCAOZ", "NRREDREDZ", ChaveReducao(red));
  const auto first = LinhasR03DaReducao(red, tot, imp, Valores(Leiaute::L0206), all);
  ASSERT_EQ(first.size(), 5u);
  for (const auto& l : first) EXPECT_EQ(l.substr(24, 20), marked);
}

// ---- R04 to R07 -------------------------------------------------------------

ds::Dataset Vendas() {
  // clang-format off
  return Make("cdsDadosVenda",
              {{"CDFILIAL"}, {"CDCAIXA"}, {"NRSEQVENDA"}, {"NRSERIEIMP"}, {"DSMODMARCAECF"}, {"NRCONTCUPOMFISC"},
               {"NRCUPOMFIS"}, {"DTVENDA", DT}, {"VRPARCIAL", F}, {"VRDESCONTOT", F}, {"VRACRESTOTAL", F},
               {"IDSITUVENDA"}, {"NMCONSVEND"}, {"NRINSCRCONS"}},
              {{"0001", "001", "1001", "BE0912", "", "321", "1234", EncodeDateTime(2024, 3, 1, 10, 0, 0), 100.0,
                10.0, 0.0, "O", "JOAO DA SILVA", "12345678909"},
               {"0001", "001", "1002", "", "", "322", "1235", EncodeDateTime(2024, 3, 1, 11, 0, 0), 50.0, 0.0, 5.0,
                "C", "", ""},
               {"0001", "001", "1003", "BE0913", "", "323", "1236", EncodeDateTime(2024, 3, 2, 9, 0, 0), 80.0, 0.0,
                0.0, "O", "", "12.ABC.345/01DE-35"},
               {"0001", "001", "1004", "BE0913", "", "324", "1237", EncodeDateTime(2024, 3, 2, 9, 5, 0), 20.0, 5.0,
                1.0, "O", "", "100.907.512-80"}});
  // clang-format on
}

// VerificaMovCaixa answering true (no cash movement) for the sale 1003 only:
// the lines must not depend on it.
bool MovCaixa(std::string_view f, std::string_view c, std::string_view s) {
  return f == "0001" && c == "001" && s == "1003";
}

// Subtotal and net total have 14 digits, discount and surcharge 13, all in cents. The two layouts
// also differ in the kind letters and in how the order letter is chosen, so the same four sales
// are checked in both.
TEST_F(Registers, R04BothLayouts) {
  auto vendas = Vendas();
  // Passed by reference and updated as lines are written: sale 1002 has no serial and takes
  // "BE0912" from the line before it. Each layout's run gets its own object, so the second does
  // not start with the serial the first ended on.
  SerieRepetida serie;
  const auto l0206 = LinhasR04(vendas, Valores(Leiaute::L0206), check, MovCaixa, serie);
  const std::string head = "S" + pad("MP-4200 TH FI", 20) + "03";
  ASSERT_EQ(l0206.size(), 4u);
  // Subtotal 100, discount 10: net 90, discount kind "V", order "D".
  // clang-format off
  EXPECT_EQ(l0206[0], "R04" + pad("BE0912", 20) + head + "000000321" "000001234" "20240301" "00000000010000"
                      "0000000001000" "V" "0000000000000" " " "00000000009000" "N" "0000000000000" "D" +
                          pad("JOAO DA SILVA", 40) + "00012345678909");
  // clang-format on
  // No serial: the last one written; surcharge 5 on 50: net 55, order "A";
  // cancelled; no buyer document: zeros.
  // clang-format off
  EXPECT_EQ(l0206[1], "R04" + pad("BE0912", 20) + head + "000000322" "000001235" "20240301" "00000000005000"
                      "0000000000000" " " "0000000000500" "V" "00000000005500" "S" "0000000000000" "A" +
                          std::string(40, ' ') + "00000000000000");
  // clang-format on
  // A sale without cash movement (a house account) is still a sale of its
  // items: its own subtotal and net total. A CNPJ with letters keeps them,
  // without its punctuation.
  // clang-format off
  EXPECT_EQ(l0206[2], "R04" + pad("BE0913", 20) + head + "000000323" "000001236" "20240302" "00000000008000"
                      "0000000000000" " " "0000000000000" " " "00000000008000" "N" "0000000000000" " " +
                          std::string(40, ' ') + "12ABC34501DE35");
  // clang-format on
  // Discount 5 and surcharge 1 on 20: both apply, net 16; the order "A" (a
  // surcharge exists); a punctuated CPF is written as digits.
  // clang-format off
  EXPECT_EQ(l0206[3].substr(72, 71), "00000000002000" "0000000000500" "V" "0000000000100" "V" "00000000001600" "N"
                                     "0000000000000" "A");
  // clang-format on
  EXPECT_EQ(l0206[3].substr(183), "00010090751280");
  ExpectLengths(l0206, "R04", Leiaute::L0206);

  SerieRepetida serie2;
  const auto l0201 = LinhasR04(vendas, Valores(Leiaute::L0201), check, MovCaixa, serie2);
  ASSERT_EQ(l0201.size(), 4u);
  // clang-format off
  EXPECT_EQ(l0201[0], "R04" + pad("BE0912", 20) + head + "321   " "1234  " "20240301" "00000000010000"
                      "0000000001000" "V" "0000000000000" "V" "00000000009000" "N" "0000000000000" "D" +
                          pad("JOAO DA SILVA", 40) + "00012345678909");
  // clang-format on
  EXPECT_EQ(l0201[1].substr(122, 1), "S");  // cancelled
  // Both counters are 3 shorter in 0201, so these offsets are 6 lower than in 0206. The order
  // letter compares the amounts here: sale 1004 with 5 off and 1 added gets "D", although 0206
  // gives it "A". Without either amount 0201 still writes "D", where 0206 leaves a blank.
  EXPECT_EQ(l0201[1].substr(136, 1), "A");  // discount 0 < surcharge 5
  EXPECT_EQ(l0201[2].substr(136, 1), "D");  // 0 < 0 is false
  EXPECT_EQ(l0201[3].substr(136, 1), "D");  // 5 < 1 is false
  EXPECT_EQ(l0201[2].substr(93, 1), "V");   // kinds always "V"
  EXPECT_EQ(l0201[2].substr(107, 1), "V");
  ExpectLengths(l0201, "R04", Leiaute::L0201);
}

// The second item brings the exceptions together: no serial, a blank printer code, no
// classification codes, tax "FF" and a cancellation with a surcharge of 0.50.
ds::Dataset Itens() {
  // clang-format off
  return Make("cdsDetalhesVenda",
              {{"CDFILIAL"}, {"CDCAIXA"}, {"NRSEQVENDA"}, {"NRSEQUITVEND"}, {"CDPRODUTO"}, {"NRSERIEIMP"},
               {"DSMODMARCAECF"}, {"NRCUPOMFIS"}, {"NRCONTCUPOMFISC"}, {"NRORDEMCUPOM"}, {"CDPRODIMPFIS"},
               {"CDARVPROD"}, {"CDCEST"}, {"CDCLASFISC"}, {"NMPRODUTO"}, {"QTPRODVEND", F}, {"SGUNIDADE"},
               {"VRUNITVEND", F}, {"CDORDALIQIMPR"}, {"VRALIQIMPR", F}, {"IDCANCELADO"}, {"VRACRITVEND", F},
               {"IDORIGPRODPR"}},
              {{"0001", "001", "1001", "1", "P001", "BE0912", "", "1234", "321", "00001", "7891234567895", "P001",
                "28.038.00", "22021000", "REFRIGERANTE LATA", 2.0, "UN", 4.5, "1", 18.0, "N", 0.0, "T"},
               {"0001", "001", "1002", "2", "P002", "", "", "1235", "322", "00002", "  ", "P002", "", "", "PAO",
                1.5, "KG", 10.0, "FF", 0.0, "S", 0.5, "P"}});
  // clang-format on
}

TEST_F(Registers, R05BothLayoutsWithACancelledItem) {
  auto itens = Itens();
  SerieRepetida serie;
  // R05 writes NRCUPOMFIS before NRCONTCUPOMFISC, the reverse of R04. The description joins two
  // codes and the name with "#", so an item without codes reads "###PAO". Quantities have three
  // decimals and prices two: 2 becomes "0002000" and 4.50 "00000450".
  const auto l0206 = LinhasR05(itens, Valores(Leiaute::L0206), check, serie);
  const std::string head = "S" + pad("MP-4200 TH FI", 20) + "03";
  ASSERT_EQ(l0206.size(), 2u);
  // clang-format off
  EXPECT_EQ(l0206[0], "R05" + pad("BE0912", 20) + head + "000001234" "000000321" "001" + pad("7891234567895", 14) +
                          pad("#2803800#22021000#REFRIGERANTE LATA", 100) + "0002000" "UN " "00000450" "00000000"
                          "00000000" "00000000000900" "01T1800" "N" "0000000" "0000000000000" "0000000000000"
                          "TT32");
  // clang-format on
  // Cancelled: quantity and value kept, zeros in fields 19 and 20, its
  // surcharge in 21; a blank printer code gives the product's own code.
  // clang-format off
  EXPECT_EQ(l0206[1], "R05" + pad("BE0912", 20) + head + "000001235" "000000322" "002" + pad("P002", 14) +
                          pad("###PAO", 100) + "0001500" "KG " "00001000" "00000000" "00000000" "00000000001500"
                          "F1     " "S" "0000000" "0000000000000" "0000000000050" "TP32");
  // clang-format on
  ExpectLengths(l0206, "R05", Leiaute::L0206);

  SerieRepetida serie2;
  const auto l0201 = LinhasR05(itens, Valores(Leiaute::L0201), check, serie2);
  ASSERT_EQ(l0201.size(), 2u);
  EXPECT_EQ(l0201[0].substr(0, 81), "R05" + pad("BE0912", 20) + head +
                                        "1234  "
                                        "321   "
                                        "001" +
                                        pad("7891234567895", 20));
  // The two counters lose 3 characters each in 0201 and the product code gains 6, going from 14 to
  // 20. The sums cancel out, so both layouts reach offset 81 at the same field and have the same
  // total length.
  EXPECT_EQ(l0201[0].substr(81), l0206[0].substr(81));  // description onwards keeps its positions
  ExpectLengths(l0201, "R05", Leiaute::L0201);
}

// The line declares truncation ("T"): the net total is cut after the cents,
// so the coupon's subtotal (the sum of its items, each cut) matches its R05
// lines. 1.5 x 12.33 = 18.495 and 0.333 x 9.99 = 3.32667 would round up;
// 3 x 4.15 is held as 12.4499... and is still 12.45.
TEST_F(Registers, R05NetTotalIsCutAfterTheCents) {
  struct Caso {
    double quantidade, unitario;
    const char* liquido;
  };
  // The cases cover a product just below half a cent, one with many decimals, one that binary
  // storage puts slightly under the exact cent, and an exact 9.00. A plain cut would turn the
  // third into 12.44, so the builder has to allow for the storage error before cutting.
  for (const Caso& c : {Caso{1.5, 12.33, "00000000001849"}, Caso{0.333, 9.99, "00000000000332"},
                        Caso{3.0, 4.15, "00000000001245"}, Caso{2.0, 4.5, "00000000000900"}}) {
    auto itens = Itens();
    itens.First();
    // A stored row can be changed only between Edit and Post; the builder then reads the new
    // quantity and price from the dataset.
    itens.Edit();
    itens.FieldByName("QTPRODVEND").SetAsFloat(c.quantidade);
    itens.FieldByName("VRUNITVEND").SetAsFloat(c.unitario);
    itens.Post();
    SerieRepetida serie;
    const auto l = LinhasR05(itens, Valores(Leiaute::L0206), check, serie);
    // From 81, the description takes 100, the quantity 7, the unit 3 and three fields 8 each,
    // which puts the net total at 215. The letter that declares truncation follows at 270.
    EXPECT_EQ(l[0].substr(215, 14), c.liquido) << c.quantidade << " x " << c.unitario;
    EXPECT_EQ(l[0].substr(270, 1), "T");
  }
}

// The first document has no serial and no model. The second has counters longer than their fields,
// which shows which end is cut.
ds::Dataset Documentos() {
  // clang-format off
  return Make("cdsDocsEmitidos",
              {{"NRSERIEEFCDOCNF"}, {"NRSEQECFDOCNF"}, {"DSMODMARCAECF"}, {"NRCOODOCNFIS"}, {"NRGNFDOCNFIS"},
               {"NRGRGDOCNFIS"}, {"NRCDCDOCNFIS"}, {"IDTPDENOMDOCNF"}, {"DTHRFINEMISEFC", DT}},
              {{"", "17", "", "1240", "12", "0", "0", "RG", EncodeDateTime(2024, 3, 1, 18, 30, 15)},
               {"BE0914", "18", "X|TM-1", "12345678901", "1234567", "5", "12345", "CC",
                EncodeDateTime(2024, 3, 2, 7, 0, 0)}});
  // clang-format on
}

TEST_F(Registers, R06BothLayoutsAndTheTypeThirtyFourSpelling) {
  auto docs = Documentos();
  SerieRepetida serie;
  // Asking for a non-empty serial also stores it, so the first document, which has none, gets
  // "BE0912" as if R05 had just been written.
  serie.serie("BE0912");  // written by an earlier R05 line
  const auto l0206 = LinhasR06(docs, Valores(Leiaute::L0206, 34), check, serie);
  ASSERT_EQ(l0206.size(), 2u);
  // clang-format off
  EXPECT_EQ(l0206[0], "R06" + pad("BE0912", 20) + "S" + pad("MP-4200   TH FI II", 20) +
                          "03" "000001240" "000012" "000000" "0000" "RG" "20240301" "183015");
  // Values too long for their field keep their leftmost digits: "12345678901" becomes "123456789"
  // and "12345" becomes "1234".
  EXPECT_EQ(l0206[1], "R06" + pad("BE0914", 20) + "S" + pad("TM-1", 20) +
                          "03" "123456789" "123456" "000005" "1234" "CC" "20240302" "070000");
  // clang-format on
  ExpectLengths(l0206, "R06", Leiaute::L0206);

  // Nothing has been written through this new object, so the first document's serial stays blank
  // instead of repeating "BE0912".
  SerieRepetida serie2;
  const auto l0201 = LinhasR06(docs, Valores(Leiaute::L0201, 34), check, serie2);
  ASSERT_EQ(l0201.size(), 2u);
  // clang-format off
  EXPECT_EQ(l0201[0], "R06" + std::string(20, ' ') + "S" + pad("MP-4200 TH FI II", 20) +
                          "03" "001240" "000012" "000000" "0000" "RG" "20240301" "183015");
  // clang-format on
  EXPECT_EQ(l0201[1].substr(46, 6), "123456");
  ExpectLengths(l0201, "R06", Leiaute::L0201);
}

// The three groups share one SerieRepetida and must run in file order, because a row without a
// serial depends on whichever line was written just before it, even one from another register.
TEST_F(Registers, SerialRepeatsAcrossR04R05AndR06) {
  // clang-format off
  auto vendas = Make("cdsDadosVenda",
                     {{"CDFILIAL"}, {"CDCAIXA"}, {"NRSEQVENDA"}, {"NRSERIEIMP"}, {"DSMODMARCAECF"},
                      {"NRCONTCUPOMFISC"}, {"NRCUPOMFIS"}, {"DTVENDA", DT}, {"VRPARCIAL", F}, {"VRDESCONTOT", F},
                      {"VRACRESTOTAL", F}, {"IDSITUVENDA"}, {"NMCONSVEND"}, {"NRINSCRCONS"}},
                     {{"0001", "001", "1", "", "", "1", "1", EncodeDate(2024, 3, 1), 1.0, 0.0, 0.0, "O", "", ""},
                      {"0001", "001", "2", "BE0912", "", "2", "2", EncodeDate(2024, 3, 1), 1.0, 0.0, 0.0, "O", "", ""},
                      {"0001", "001", "3", "", "", "3", "3", EncodeDate(2024, 3, 1), 1.0, 0.0, 0.0, "O", "", ""}});
  // clang-format on
  auto itens = Itens();
  auto docs = Documentos();
  SerieRepetida serie;
  auto never = [](std::string_view, std::string_view, std::string_view) { return false; };
  const auto r04 = LinhasR04(vendas, Valores(Leiaute::L0206), check, never, serie);
  EXPECT_EQ(r04[0].substr(3, 20), std::string(20, ' '));  // nothing written before the first
  EXPECT_EQ(r04[1].substr(3, 20), pad("BE0912", 20));
  EXPECT_EQ(r04[2].substr(3, 20), pad("BE0912", 20));
  // The next group goes on from the last line of the previous one.
  const auto r05 = LinhasR05(itens, Valores(Leiaute::L0206), check, serie);
  EXPECT_EQ(r05[1].substr(3, 20), pad("BE0912", 20));
  const auto r06 = LinhasR06(docs, Valores(Leiaute::L0206), check, serie);
  EXPECT_EQ(r06[0].substr(3, 20), pad("BE0912", 20));
  // The last document has its own serial, and that replaces the one carried so far.
  EXPECT_EQ(serie.ultima(), "BE0914");
}

// The rows cover a payment, a refund "C" without a serial, movements "G" and "S", and a non-fiscal
// document, recognisable by its blank sale number, whose coupon text is "ERRO".
ds::Dataset Pagamentos() {
  // clang-format off
  return Make("cdsMeiosPagamentos",
              {{"CDFILIAL"}, {"CDCAIXA"}, {"NRSEQVENDA"}, {"NRSERIEREDZ"}, {"NRSERIEEFCDOCNF"}, {"NRSEQECFDOCNF"},
               {"DSMODMARCAECF"}, {"NRCUPOMFIS"}, {"NRCONTCUPOMFISC"}, {"NRGNFDOCNFIS"}, {"NMTIPORECE"},
               {"VRMOVIVEND", F}, {"IDTIPOMOVIVE"}},
              {{"0001", "001", "1001", "BE0912", "0", "0", "", "1234", "321", "0", "DINHEIRO", 100.0, "E"},
               {"0001", "001", "1002", "", "0", "0", "", "1235", "322", "0", "CARTAO CREDITO VISA", 15.0, "C"},
               {"0001", "001", "1002", "BE0912", "0", "0", "", "1235", "322", "0", "SANGRIA", 7.0, "G"},
               {"0001", "001", "1003", "BE0912", "0", "0", "", "1236", "323", "0", "TROCO", 2.0, "S"},
               {"0001", "001", " ", "BE0912", "BE0912", "44", "", "ERRO", "0", "000077", "CHEQUE", 30.0, "E"}});
  // clang-format on
}

TEST_F(Registers, R07BothLayoutsRefundsAndSkippedRows) {
  auto pag = Pagamentos();
  auto v = Valores(Leiaute::L0206, 34);
  // R07 takes no SerieRepetida: a row without a serial uses the typed one rather than the serial
  // of the line before.
  v.serieDigitada = "ZZ99";
  const auto l0206 = LinhasR07(pag, v, check);
  const std::string head = "S" + pad("MP-4200 TH FI II", 20) + "03";
  ASSERT_EQ(l0206.size(), 4u);  // "G" skipped
  // clang-format off
  EXPECT_EQ(l0206[0], "R07" + pad("BE0912", 20) + head + "000001234" "000000321" "000000" + pad("DINHEIRO", 15) +
                          "0000000010000" "N" "0000000000000");
  // clang-format on
  // A refund "C" of 15.00: "S" and the value twice; no serial: the typed one.
  // clang-format off
  EXPECT_EQ(l0206[1], "R07" + pad("ZZ99", 20) + head + "000001235" "000000322" "000000" "CARTAO CREDITO " +
                          "0000000001500" "S" "0000000001500");
  // clang-format on
  EXPECT_EQ(l0206[2].substr(85, 13), "0000000000200");  // "S" is written in 0206
  // clang-format off
  EXPECT_EQ(l0206[3], "R07" + pad("BE0912", 20) + head + "000000000" "000000000" "000077" + pad("CHEQUE", 15) +
                          "0000000003000" "N" "0000000000000");
  // clang-format on
  ExpectLengths(l0206, "R07", Leiaute::L0206);

  v.leiaute = Leiaute::L0201;
  const auto l0201 = LinhasR07(pag, v, check);
  // With "S" left out, the non-fiscal document moves up from index 3 to index 2. Counters are
  // filled with zeros here, "001234", unlike those of R04 and R05 in the same layout, which are
  // filled with blanks as "1234  ".
  ASSERT_EQ(l0201.size(), 3u);  // "G" and "S" skipped
  // clang-format off
  EXPECT_EQ(l0201[0], "R07" + pad("BE0912", 20) + head + "001234" "000321" "000000" + pad("DINHEIRO", 15) +
                          "0000000010000" "N" "0000000000000");
  EXPECT_EQ(l0201[2].substr(46, 18), "000000" "000000" "000077");
  // clang-format on
  ExpectLengths(l0201, "R07", Leiaute::L0201);
}

TEST_F(Registers, R07ChecksOfFiscalAndNonFiscalRows) {
  // clang-format off
  auto pag = Make("cdsMeiosPagamentos",
                  {{"CDFILIAL"}, {"CDCAIXA"}, {"NRSEQVENDA"}, {"NRSERIEREDZ"}, {"NRSERIEEFCDOCNF"}, {"NRSEQECFDOCNF"},
                   {"DSMODMARCAECF"}, {"NRCUPOMFIS"}, {"NRCONTCUPOMFISC"}, {"NRGNFDOCNFIS"}, {"NMTIPORECE"},
                   {"VRMOVIVEND", F}, {"IDTIPOMOVIVE"}},
                  {{"0001", "001", "1001", "S1", "0", "0", "", "1", "5", "0", "A", 1.0, "E"},
                   {"0001", "001", " ", "S1", "S1", "44", "", "9", "0", "3", "B", 1.0, "E"}});
  // clang-format on
  const auto lines = LinhasR07(pag, Valores(Leiaute::L0206), check);
  // The sale key joins branch, till and sale, "0001" + "001" + "1001"; the document key joins
  // serial and sequence, "S1" + "44". A row with a sale asks three sale questions and one about
  // its document, here the key "00". A row with a blank sale asks only about its document.
  EXPECT_EQ(check.perguntas(),
            (std::vector<std::string>{"VENDA.NRSERIEIMPVND 00010011001", "VENDA.NRCONTCUPOMFISC 00010011001",
                                      "VENDA.NRCUPOMFIS 00010011001", "DOCNFISCECF.NRGNFDOCNFIS 00",
                                      "DOCNFISCECF.NRSERIEEFCDOCNF S144", "DOCNFISCECF.NRCOODOCNFIS S144",
                                      "DOCNFISCECF.NRGNFDOCNFIS S144"}));
  AlteracaoEmMemoria marked;
  // Only the second row has this document key, so the first line must stay unmarked although it
  // also asks about DOCNFISCECF.
  marked.marca("DOCNFISCECF", "NRCOODOCNFIS", "S144");
  const auto again = LinhasR07(pag, Valores(Leiaute::L0206), marked);
  EXPECT_EQ(again[0].substr(24, 20), pad("MP-4200 TH FI", 20));
  EXPECT_EQ(again[1].substr(24, 20), "MP-4200 TH FI???????");
}

// Marks one row in each of three datasets and checks that the neighbouring rows stay clean. The
// key functions read the current row, hence First or Last before each mark.
TEST_F(Registers, QuestionMarksOfR04R05AndR06) {
  auto vendas = Vendas();
  auto itens = Itens();
  auto docs = Documentos();
  vendas.First();
  check.marca("ITEMVENDA", "VRUNITVEND", ChaveVenda(vendas));  // R04 asks it with the sale key
  itens.Last();
  // A cancelled item is asked about under a key of its own, so the mark reaches the second item
  // and not the first, which was not cancelled.
  check.marca("ITVENDACAN", "ITVENDACAN", ChaveItemCancelado(itens));
  docs.Last();
  check.marca("DOCNFISCECF", "DTHRFINEMISEFC", ChaveDocumento(docs));
  SerieRepetida serie;
  auto never = [](std::string_view, std::string_view, std::string_view) { return false; };
  const auto r04 = LinhasR04(vendas, Valores(Leiaute::L0206), check, never, serie);
  const auto r05 = LinhasR05(itens, Valores(Leiaute::L0206), check, serie);
  const auto r06 = LinhasR06(docs, Valores(Leiaute::L0206), check, serie);
  const std::string marked = "MP-4200 TH FI???????";
  EXPECT_EQ(r04[0].substr(24, 20), marked);
  EXPECT_EQ(r04[1].substr(24, 20), pad("MP-4200 TH FI", 20));
  EXPECT_EQ(r05[0].substr(24, 20), pad("MP-4200 TH FI", 20));
  EXPECT_EQ(r05[1].substr(24, 20), marked);
  EXPECT_EQ(r06[0].substr(24, 20), pad("MP-4200 TH FI", 20));
  EXPECT_EQ(r06[1].substr(24, 20), "TM-1????????????????");
  // Marks are ordinary answers, not errors, so nothing may have been shown to the user.
  EXPECT_TRUE(sink.messages.empty());
}

// The layouts differ in length only through the counters: one counter 3 shorter in R02 and R06,
// two in R04 and R07. R05 makes up for the loss with a longer product code. A type without a known
// length, such as "U1", gives 0 rather than an error.
TEST(RegisterLengths, OfEveryRegisterInBothLayouts) {
  struct Case {
    const char* type;
    int l0206, l0201;
  } cases[] = {{"R01", 310, 310}, {"R02", 104, 101}, {"R03", 72, 72},   {"R04", 197, 191},
               {"R05", 274, 274}, {"R06", 87, 84},   {"R07", 112, 106}, {"U1", 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(TamanhoRegistro(c.type, Leiaute::L0206), c.l0206) << c.type;
    EXPECT_EQ(TamanhoRegistro(c.type, Leiaute::L0201), c.l0201) << c.type;
  }
}

// The two-digit user number is taken out of the longer text "000301". A printer without any
// reduction has nothing to read and gets "01".
TEST(UserNumber, FromThePrintersFirstReduction) {
  auto red = ReducoesZ();
  red.Last();
  EXPECT_EQ(NumeroUsuarioDaImpressora(red), "03");
  auto none = Make("cdsReducaoZ", {{"NRUSUARIOMFD"}}, {});
  EXPECT_EQ(NumeroUsuarioDaImpressora(none), "01");
}

}  // namespace
