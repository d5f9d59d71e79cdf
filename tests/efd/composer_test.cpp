// The EFD ICMS/IPI lines composed from a small fixture, read back by the
// independent reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "fixture.h"
#include "kal/files.h"
#include "leitor.h"
#include "tools/efd/composer.h"

namespace {

using efdtest::Fixture;

// The reader runs on every file composed through here, so a test that looks at a few lines still
// has counts, hierarchy and totals checked. EXPECT_TRUE is non-fatal: the lines come back even
// when the reader complains, and the caller's own expectations still run.
std::vector<std::string> comporLido(const efd::Arquivo& a) {
  auto linhas = efd::ComporEfd(a);
  const auto l = efdtest::Le(linhas);
  EXPECT_TRUE(l.ok()) << efdtest::Erros(l);
  return linhas;
}

// Matches the whole line, outer bars included, so one changed digit or one missing empty field
// makes it false.
bool tem(const std::vector<std::string>& linhas, const std::string& l) {
  return std::find(linhas.begin(), linhas.end(), l) != linhas.end();
}

// rfind with position 0 is a starts-with test. The bars on both sides of the code keep
// "|9900|C470|3|" out of the C470 count, since there the code is a value and not the line's own
// register.
std::size_t quantos(const std::vector<std::string>& linhas, const std::string& reg) {
  return static_cast<std::size_t>(std::count_if(
      linhas.begin(), linhas.end(), [&](const std::string& s) { return s.rfind("|" + reg + "|", 0) == 0; }));
}

// The golden lines are looked up one by one, so their order here proves nothing; the reader called
// by comporLido judges the order. Some lines are left to the counts alone, such as the C470 of
// item 2001, which shows up in "|9900|C470|3|".
TEST(EfdComposer, OneGoldenLinePerRegister) {
  const auto linhas = comporLido(Fixture());
  const char* const golden[] = {
      "|0000|020|0|01012026|31012026|RESTAURANTE EXEMPLO LTDA|11222333000181||SC|123456789|4205407|||A|1|",
      "|0001|0|",
      "|0005|EXEMPLO|88010000|RUA DAS PALMEIRAS|120||CENTRO|4833224455|||",
      "|0100|MARIA CONTADORA|12345678909|SC012345O1||88010100|RUA B|20||CENTRO|4833335555||maria@contabil.com.br|4205407|",
      "|0150|000123|EVENTOS ILHA LTDA|01058|99888777000166|||||||||",
      "|0190|KG|QUILOGRAMA|",
      "|0190|UN|UNIDADE|",
      // A "|" inside a description would split the field: it becomes a blank.
      "|0200|1001|REFRIGERANTE LATA   350ML|7890000000001||UN|00|22021000||22||17,00|0300700|",
      "|0200|2001|PRATO DO DIA|||KG|00|||||||",
      "|0990|10|",
      "|B001|1|",
      "|B990|2|",
      "|C001|0|",
      // One record, longer than a line: two literals joined. NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
      "|C100|1|0|000123|55|00|1|101|42260111222333000181550010000001011000000010|03012026|03012026|125,00|0|5,00|"
      "0,00|130,00|9|0,00|0,00|0,00|125,00|21,25|0,00|0,00|0,00|0,00|0,00|0,00|0,00|",
      "|C190|000|5102|17,00|125,00|125,00|21,25|0,00|0,00|0,00|0,00||",
      // Model 65: no participant, no ST, IPI, PIS or COFINS values.
      "|C100|1|0||65|00|1|4501|42260111222333000181650010000045011000000011|05012026|05012026|6,00|0|0,00|0,00|"
      "6,00|9|0,00|0,00|0,00|0,00|0,00||||||||",
      "|C190|060|5405|0,00|6,00|0,00|0,00|0,00|0,00|0,00|0,00||",
      // Cancelled: its identification only, no C190.
      "|C100|1|0||65|02|1|4502|42260111222333000181650010000045021000000012|||||||||||||||||||||",
      "|C400|2D|MODELO ECF X|BE0123456789012345678|1|",
      "|C405|05012026|1|120|4567|150000,00|510,00|",
      "|C420|01T1700|450,00|01||",
      "|C420|F1|50,00|||",
      "|C420|Can-T|10,00|||",
      "|C460|2D|02|4565|||||||",
      "|C460|2D|00|4566|05012026|500,00|||12345678909|JOSE DA SILVA|",
      "|C470|1001|50,000|0,000|UN|300,00|000|5102|17,00|||",
      "|C470|1001|5,000|1,000|UN|50,00|060|5405|0,00|||",
      "|C490|000|5102|17,00|450,00|450,00|76,50||",
      "|C490|060|5405|0,00|50,00|0,00|0,00||",
      "|C990|19|",
      "|D001|1|",
      "|D990|2|",
      "|E001|0|",
      "|E100|01012026|31012026|",
      // Debits: 21,25 of the NF-e's C190 and 76,50 of C490.
      "|E110|97,75|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|97,75|0,00|97,75|0,00|0,00|",
      "|E116|000|97,75|10022026|100013|||||012026|",
      "|E990|5|",
      "|G001|1|",
      "|G990|2|",
      "|H001|0|",
      "|H005|31012026|350,00|01|",
      "|H010|1001|UN|100,000|3,500000|350,00|0||||0,00|",
      "|H990|4|",
      "|K001|1|",
      "|K990|2|",
      "|1001|0|",
      "|1010|N|N|N|N|N|N|N|N|N|N|N|N|N|",
      "|1990|3|",
      "|9001|0|",
      "|9900|0000|1|",
      "|9900|C470|3|",
      "|9900|9900|42|",
      "|9990|45|",
      "|9999|94|",
  };
  for (const char* g : golden) EXPECT_TRUE(tem(linhas, g)) << g;
  // The blocks add up to the total: 10 lines in block 0, 2 in B, 19 in C, 2 in D, 5 in E, 2 in G,
  // 4 in H, 2 in K, 3 in 1 and 45 in 9 make 94. A register added to the fixture moves its block's
  // count, the 9900 lines and the 9999 together.
  EXPECT_EQ(linhas.size(), 94u);
  EXPECT_EQ(linhas.front().substr(0, 6), "|0000|");
  EXPECT_EQ(linhas.back(), "|9999|94|");
}

TEST(EfdComposer, BlockZeroHoldsOnlyWhatTheRegistersName) {
  const auto linhas = comporLido(Fixture());
  EXPECT_EQ(quantos(linhas, "0150"), 1u);  // 000999 names no document
  EXPECT_EQ(quantos(linhas, "0200"), 2u);  // 3001 was never sold
  // CX is the unit of item 3001 alone. With that item left out, its unit has to go too, so 0190
  // follows the items written and not the items given.
  EXPECT_FALSE(tem(linhas, "|0190|CX|CAIXA|"));
  // The 9900 lines count every register type present, and only those.
  EXPECT_EQ(quantos(linhas, "9900"), 42u);
  // Profile A writes no C425, and an absent register gets no 9900 line, not one with a zero.
  EXPECT_FALSE(tem(linhas, "|9900|C425|0|"));
}

TEST(EfdComposer, ProfileBSummarisesTheItemsPerTotalizerInsteadOfTheCoupons) {
  // One fixture is composed twice with only the profile changed, so differences between the two
  // files come from the profile alone.
  efd::Arquivo a = Fixture();
  const auto perfilA = comporLido(a);
  a.perfil = "B";
  const auto perfilB = comporLido(a);
  EXPECT_EQ(quantos(perfilA, "C425"), 0u);
  EXPECT_EQ(quantos(perfilA, "C460"), 2u);
  // The two C460 and three C470 give way to three C425, which takes block C from 19 lines to the
  // 17 expected in C990.
  EXPECT_EQ(quantos(perfilB, "C460"), 0u);
  EXPECT_EQ(quantos(perfilB, "C470"), 0u);
  EXPECT_TRUE(tem(perfilB,
                  "|0000|020|0|01012026|31012026|RESTAURANTE EXEMPLO LTDA|11222333000181||SC|123456789|"
                  "4205407|||B|1|"));
  // Below their totalizers, in the reduction's order.
  const auto at = [&](const std::string& l) { return std::find(perfilB.begin(), perfilB.end(), l) - perfilB.begin(); };
  const auto t17 = at("|C420|01T1700|450,00|01||"), f1 = at("|C420|F1|50,00|||");
  // Item 1001 was sold under both 01T1700 and F1, so it must appear twice, with 50,000 and 5,000
  // units. Adding it up over the whole reduction would give a single line of 55,000.
  EXPECT_EQ(at("|C425|1001|50,000|UN|300,00|||"), t17 + 1);
  EXPECT_EQ(at("|C425|2001|5,000|KG|150,00|||"), t17 + 2);
  EXPECT_EQ(at("|C425|1001|5,000|UN|50,00|||"), f1 + 1);
  // The same debits either way: they come from C490.
  EXPECT_TRUE(tem(perfilB, "|E110|97,75|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|97,75|0,00|97,75|0,00|0,00|"));
  EXPECT_TRUE(tem(perfilB, "|C990|17|"));
}

// Items and participants are supplied although nothing uses them, to show that they stay out when
// no document names them. Profile and purpose are left at the model's defaults, which the expected
// 0000 line shows as A and 0.
TEST(EfdComposer, AnEmptyPeriodCarriesTheMandatoryRegistersOnly) {
  efd::Arquivo cheio = Fixture();
  efd::Arquivo a;
  a.dtIni = kal::EncodeDate(2026, 2, 1);
  a.dtFin = kal::EncodeDate(2026, 2, 28);
  a.estabelecimento = cheio.estabelecimento;
  a.contabilista = cheio.contabilista;
  a.itens = cheio.itens;
  a.participantes = cheio.participantes;
  const auto linhas = comporLido(a);
  // Blocks E and 1 open with 0 even in an empty month, since E100, E110 and 1010 are still written
  // and count as data. No E116 follows E110, as there is no ICMS to pay.
  const std::vector<std::string> inicio = {
      "|0000|020|0|01022026|28022026|RESTAURANTE EXEMPLO LTDA|11222333000181||SC|123456789|4205407|||A|1|", "|0001|0|",
      "|0005|EXEMPLO|88010000|RUA DAS PALMEIRAS|120||CENTRO|4833224455|||",
      // One record, longer than a line: two literals joined. NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
      "|0100|MARIA CONTADORA|12345678909|SC012345O1||88010100|RUA B|20||CENTRO|4833335555||maria@contabil.com.br|"
      "4205407|",
      "|0990|5|", "|B001|1|", "|B990|2|", "|C001|1|", "|C990|2|", "|D001|1|", "|D990|2|", "|E001|0|",
      "|E100|01022026|28022026|", "|E110|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|",
      "|E990|4|", "|G001|1|", "|G990|2|", "|H001|1|", "|H990|2|", "|K001|1|", "|K990|2|", "|1001|0|",
      "|1010|N|N|N|N|N|N|N|N|N|N|N|N|N|", "|1990|3|", "|9001|0|"};
  // Has to be fatal: with fewer lines than expected, the iterator range on the next line would run
  // past the end of the vector.
  ASSERT_GE(linhas.size(), inicio.size());
  EXPECT_EQ(std::vector<std::string>(linhas.begin(), linhas.begin() + static_cast<long>(inicio.size())), inicio);
  // The 25 opening lines are 25 different registers, and 9900, 9990 and 9999 make 28 types. Block
  // 9 then holds 9001, 28 lines of 9900, 9990 and 9999, which is 31, and the file 25 + 28 + 2 =
  // 55.
  EXPECT_EQ(quantos(linhas, "9900"), 28u);
  EXPECT_TRUE(tem(linhas, "|9900|9900|28|"));
  EXPECT_EQ(linhas[linhas.size() - 2], "|9990|31|");
  EXPECT_EQ(linhas.back(), "|9999|55|");
  EXPECT_EQ(linhas.size(), 55u);
}

TEST(EfdComposer, LayoutVersionByThePeriodsFirstDay) {
  // The dates sit on the edges of the rule. Through 2011 the version is the year less 2007, 2012
  // changes from 005 to 006 in July, and from 2013 it is the year less 2006, so 2024 gives 018.
  // From 2026 on it stays at 020, which the 2031 case holds in place.
  const std::pair<kal::TDateTime, const char*> casos[] = {
      {kal::EncodeDate(2008, 5, 1), "001"},  {kal::EncodeDate(2011, 12, 1), "004"},
      {kal::EncodeDate(2012, 6, 1), "005"},  {kal::EncodeDate(2012, 7, 1), "006"},
      {kal::EncodeDate(2013, 1, 1), "007"},  {kal::EncodeDate(2016, 3, 1), "010"},
      {kal::EncodeDate(2017, 1, 1), "011"},  {kal::EncodeDate(2019, 1, 1), "013"},
      {kal::EncodeDate(2023, 12, 1), "017"}, {kal::EncodeDate(2024, 1, 1), "018"},
      {kal::EncodeDate(2025, 6, 1), "019"},  {kal::EncodeDate(2026, 1, 1), "020"},
      {kal::EncodeDate(2031, 4, 1), "020"}};
  for (const auto& [d, v] : casos) EXPECT_EQ(efd::VersaoLeiaute(d), v) << efd::DataEfd(d);
}

// Older layouts have fewer fields and blocks; the reader knows them apart.
TEST(EfdComposer, OlderPeriodsTakeTheirLayoutsFieldsAndBlocks) {
  // Both field counts include the register code itself, as Registro::campos does. The three flags
  // tell whether the block's X001 line must be present.
  struct Caso {
    int ano;
    std::size_t campos0200, campos1010;
    bool blocoB, blocoG, blocoK;
  };
  const Caso casos[] = {{2016, 12, 10, false, true, true},
                        {2018, 13, 13, false, true, true},
                        {2010, 12, 10, false, false, false},
                        {2020, 13, 14, true, true, true}};
  for (const Caso& c : casos) {
    efd::Arquivo a = Fixture();
    a.dtIni = kal::EncodeDate(c.ano, 3, 1);
    a.dtFin = kal::EncodeDate(c.ano, 3, 31);
    // The documents move to that month, their keys with them.
    const std::string aamm = std::to_string(c.ano % 100 + 100).substr(1) + "03";
    for (auto& d : a.documentos) {
      d.data = kal::EncodeDate(c.ano, 3, 5);
      // Characters 2 to 5 of the access key are its year and month, after the two digits of the
      // state. The reader compares them with the document's date, so moving one without the other
      // would be reported.
      d.chave.replace(2, 4, aamm);
    }
    for (auto& z : a.ecfs[0].reducoes) z.data = kal::EncodeDate(c.ano, 3, 5);
    // The fixture always has an inventory, so the optional can be dereferenced here.
    a.inventario->data = a.dtFin;
    // Calls the composer and the reader directly instead of comporLido, so that a failure message
    // can carry the year of the case.
    const auto linhas = efd::ComporEfd(a);
    const auto l = efdtest::Le(linhas);
    EXPECT_TRUE(l.ok()) << c.ano << "\n" << efdtest::Erros(l);
    // at(0) throws when the register is absent, which ends the test with a failure instead of
    // reading through a bad pointer.
    EXPECT_EQ(l.todos("0200").at(0)->campos.size(), c.campos0200) << c.ano;
    EXPECT_EQ(l.todos("1010").at(0)->campos.size(), c.campos1010) << c.ano;
    EXPECT_EQ(l.porTipo.count("B001") == 1, c.blocoB) << c.ano;
    EXPECT_EQ(l.porTipo.count("G001") == 1, c.blocoG) << c.ano;
    EXPECT_EQ(l.porTipo.count("K001") == 1, c.blocoK) << c.ano;
  }
}

TEST(EfdComposer, RefusesWhatTheFileCannotBeMadeFrom) {
  // Each case spoils one thing in a fresh fixture and gives a fragment the message must hold. The
  // two dates fail on opposite sides: 1 February runs into a second month, 31 December ends before
  // the period starts. Item 1001 is also in the NF-e and the inventory, yet the message expected
  // is the one that names C470.
  const std::pair<std::function<void(efd::Arquivo&)>, const char*> casos[] = {
      {[](efd::Arquivo& a) { a.dtFin = kal::EncodeDate(2026, 2, 1); }, "one calendar month"},
      {[](efd::Arquivo& a) { a.dtFin = kal::EncodeDate(2025, 12, 31); }, "one calendar month"},
      {[](efd::Arquivo& a) { a.perfil = "C"; }, "profile \"C\""},
      {[](efd::Arquivo& a) { a.codFin = "2"; }, "purpose \"2\""},
      {[](efd::Arquivo& a) { a.estabelecimento.cnpj.clear(); }, "CNPJ or its CPF"},
      {[](efd::Arquivo& a) { a.itens.erase(a.itens.begin()); }, "C470 names the item \"1001\""},
      {[](efd::Arquivo& a) { a.itens.push_back(a.itens.front()); }, "\"1001\" is given twice"},
      {[](efd::Arquivo& a) { a.participantes.clear(); }, "participant \"000123\""},
  };
  for (const auto& [muda, texto] : casos) {
    efd::Arquivo a = Fixture();
    muda(a);
    try {
      efd::ComporEfd(a);
      // Reached only if nothing was thrown. Another exception type is not caught below and escapes
      // to the test framework, which reports it as a failure, so the type is part of what is
      // tested.
      ADD_FAILURE() << "composed: " << texto;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(texto), std::string::npos) << e.what();
    }
  }
}

TEST(EfdComposer, FieldFormats) {
  // Amounts are whole cents, quantities thousandths and rates hundredths of a percent, so 1500 is
  // 1,500 units and 700 is 7,00 percent. The -5 case checks that the sign survives when the
  // integer part is zero.
  EXPECT_EQ(efd::Valor(123456), "1234,56");
  EXPECT_EQ(efd::Valor(0), "0,00");
  EXPECT_EQ(efd::Valor(-5), "-0,05");
  EXPECT_EQ(efd::Valor(100000000), "1000000,00");  // no thousands separator
  EXPECT_EQ(efd::Quantidade(1500), "1,500");
  EXPECT_EQ(efd::Aliquota(700), "7,00");
  EXPECT_EQ(efd::DataEfd(kal::EncodeDate(2026, 3, 9)), "09032026");
  // The bar turns into one blank between the two already there, hence three inside the text, while
  // the blanks and the line end at the edges are trimmed. Inner blanks are not merged.
  EXPECT_EQ(efd::Texto("  Açaí | tigela\r\n"), "Açaí   tigela");
  // Latin-1 only: plain punctuation, nearest letters, "?" for the rest.
  EXPECT_EQ(efd::Texto("Pão – “caseiro” …"), "Pão - \"caseiro\" ...");
  EXPECT_EQ(efd::Texto("Crème brûlée \u20AC"), "Crème brûlée ?");
}

// The reader is the tests' judge: it must see the faults a validator refuses.
TEST(EfdReader, FindsTheFaultsOfABrokenFile) {
  const auto bom = efd::ComporEfd(Fixture());
  ASSERT_TRUE(efdtest::Le(bom).ok());
  // Swaps one line for another and so keeps the number of lines; the file's counts stay right
  // unless the swapped line is itself a count or a register of another type. The inner check
  // reports a golden line that no longer exists, which would otherwise leave the file unbroken.
  auto troca = [&](const std::string& de, const std::string& para) {
    auto l = bom;
    auto it = std::find(l.begin(), l.end(), de);
    EXPECT_NE(it, l.end()) << de;
    if (it != l.end()) *it = para;
    return l;
  };
  const std::string nfe =
      "|C100|1|0|000123|55|00|1|101|42260111222333000181550010000001011000000010|03012026|03012026|125,00|0|5,00|"
      "0,00|130,00|9|0,00|0,00|0,00|125,00|21,25|0,00|0,00|0,00|0,00|0,00|0,00|0,00|";
  // Removing a line also upsets the 9990 and 9999 counts. That does no harm, because a case only
  // asks that its own message be among the errors.
  auto sem = [&](const std::string& de) {
    auto l = bom;
    l.erase(std::remove(l.begin(), l.end(), de), l.end());
    return l;
  };
  // The reader stops after its structural pass if that finds errors. Cases about totals, dates,
  // keys and references therefore keep field counts, order and block 9 right, or their message
  // would never be reached. The E110 of 21,25, for example, is well formed and only lacks the
  // 76,50 of C490.
  const std::pair<std::vector<std::string>, const char*> casos[] = {
      {troca("|C990|19|", "|C990|18|"), "C990 counts 18"},
      {troca("|9999|94|", "|9999|95|"), "9999 counts 95"},
      {sem("|9900|C470|3|"), "no 9900 for C470"},
      {troca("|9900|C470|3|", "|9900|C470|2|"), "9900 counts 2 C470"},
      {troca("|E110|97,75|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|97,75|0,00|97,75|0,00|0,00|",
             "|E110|21,25|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|21,25|0,00|21,25|0,00|0,00|"),
       "VL_TOT_DEBITOS 21,25"},
      {troca("|C490|000|5102|17,00|450,00|450,00|76,50||", "|C490|000|5102|17.00|450,00|450,00|76,50||"),
       "a number with a point"},
      {troca("|0200|2001|PRATO DO DIA|||KG|00|||||||", "|0200|2001|PRATO DO DIA|||KG|00||||||"), "0200 has 12 fields"},
      {troca("|C470|1001|50,000|0,000|UN|300,00|000|5102|17,00|||",
             "|C470|9999|50,000|0,000|UN|300,00|000|5102|17,00|||"),
       "item 9999 not in 0200"},
      {troca("|C470|1001|5,000|1,000|UN|50,00|060|5405|0,00|||", "|C425|1001|1,000|UN|1,00|||"), "C425 outside a C420"},
      {troca("|C190|060|5405|0,00|6,00|0,00|0,00|0,00|0,00|0,00|0,00||",
             "|C190|060|5405|0,00|7,00|0,00|0,00|0,00|0,00|0,00|0,00||"),
       "VL_DOC differs"},
      {troca("|C100|1|0||65|00|1|4501|42260111222333000181650010000045011000000011|05012026|05012026|6,00|0|0,00|"
             "0,00|6,00|9|0,00|0,00|0,00|0,00|0,00||||||||",
             "|C100|1|0|000123|65|00|1|4501|42260111222333000181650010000045011000000011|05012026|05012026|6,00|0|0,00|"
             "0,00|6,00|9|0,00|0,00|0,00|0,00|0,00||||||||"),
       "an NFC-e with COD_PART"},
      {troca("|D001|1|", "|D001|0|"), "IND_MOV 0 for an empty block"},
      {troca("|C405|05012026|1|120|4567|150000,00|510,00|", "|C405|05022026|1|120|4567|150000,00|510,00|"),
       "a reduction Z dated outside the period"},
      {troca(nfe, std::string(nfe).replace(nfe.find("|101|"), 5, "|102|")), "the key's number is 000000101"},
      {troca(nfe, std::string(nfe).replace(nfe.find("|03012026|03012026|"), 19, "|03022026|03022026|")),
       "dated outside the period"},
      {troca("|9900|C470|3|", "|9900|C470|três|"), "not a number"},
      {troca("|H005|31012026|350,00|01|", "|H005|31012026|351,00|01|"), "VL_INV differs"},
  };
  for (const auto& [linhas, texto] : casos) {
    const auto l = efdtest::Le(linhas);
    EXPECT_NE(efdtest::Erros(l).find(texto), std::string::npos) << texto << "\n" << efdtest::Erros(l);
  }
}

// The file as the station writes it: CR LF, Latin-1.
TEST(EfdReader, ReadsTheWrittenBytes) {
  efd::Arquivo a = Fixture();
  // The two accented letters need one byte each in Latin-1 but two in UTF-8, so they show which of
  // the two was written.
  a.estabelecimento.nome = "PÃO & CAFÉ LTDA";
  const auto linhas = efd::ComporEfd(a);
  std::string bytes;
  for (const auto& l : linhas) bytes += kal::EncodeCodePage(l, kal::CodePage::Latin1) + "\r\n";
  // In UTF-8 the byte C3 would be followed by 83 and not by the letter O, so this search succeeds
  // only on Latin-1 bytes.
  EXPECT_NE(bytes.find("P\xC3O & CAF\xC9 LTDA"), std::string::npos);
  const auto l = efdtest::LeArquivo(bytes);
  EXPECT_TRUE(l.ok()) << efdtest::Erros(l);
  EXPECT_EQ(l.registros.front().campo(6), "PÃO & CAFÉ LTDA");
  std::string soLf = bytes;
  soLf.erase(soLf.find('\r'), 1);
  EXPECT_NE(efdtest::Erros(efdtest::LeArquivo(soLf)).find("line 1 ends in LF alone"), std::string::npos);
}

}  // namespace
