// The Sintegra layout from a small fixture store: one golden line per
// record type, the order of group 60, and the totals of record 90.
#include <gtest/gtest.h>

#include "tools/tvltab/sintegra.h"

namespace {

using namespace tvltab::sintegra;

// Numbers are integers with implied decimals: quantity 1000 is 1.000, value 5490 is 54.90, rate
// 1700 is 17%. The golden lines and counts below are worked out from these figures, so changing
// one here changes several of them.
Dados Fixture() {
  Dados d;
  d.dataIni = "20260301";
  d.dataFim = "20260331";
  // clang-format off
  d.informante = {"12.345.678/0001-95", "255.123.456", "Cantina Bela Vista Comércio de Alimentos", "Florianópolis",
                  "SC", "", "Rua das Palmeiras", "120", "Loja 2", "Centro", "88010-000", "Roberta Vieira",
                  "(48) 3322-4455"};
  // clang-format on
  Nota n;
  n.cnpj = "30004711000103";
  // An empty registration comes out as ISENTO in record 50.
  n.ie = "";
  n.data = "20260303";
  n.uf = "SC";
  n.modelo = "55";
  n.serie = "1";
  n.numero = "000000101";
  ItemNota a{"5102", "000", "1001", 1, 11000, 25254, 0, 25254, 0, 0, 1700, 0, 0, 0};
  // The 500 is freight. It joins the item's value in the rate 0 line of record 50, 1794 + 500 =
  // 2294, and gets a line of its own in record 54.
  ItemNota b{"5102", "060", "2001", 2, 26000, 1794, 0, 0, 0, 0, 0, 500, 0, 0};
  n.itens = {a, b};
  d.notas.push_back(n);
  // The figures agree with each other: 10000 + 1500 + 500 make the day's 12000, and 978000 + 12000
  // make the grand total of 990000. The COO range 101 to 150 follows on from the 50 to 100 of z1.
  Reducao z2{"20260302", "BE091410100011223344", 1, "2D", 101, 150, 537, 1, 12000, 990000, {}};
  z2.totalizadores = {{"1700", 10000}, {"F", 1500}, {"I", 0}, {"N", 0}, {"CANC", 500}, {"DESC", 0}};
  Reducao z1{"20260301", "BE091410100011223344", 1, "2D", 50, 100, 536, 1, 8000, 978000, {}};
  z1.totalizadores = {{"1700", 8000}};
  d.reducoes = {z2, z1};  // stored out of order: the file sorts them by date
  // COO 60 and 61 fall in the range of z1, and 120 in that of z2. Item 2 of COO 120 is stored
  // before item 1 so that the sorting shows.
  d.itensCupom = {
      {"20260301", "BE091410100011223344", 60, 1, "1001", 1000, 5490, 5490, 933, "1700"},
      {"20260301", "BE091410100011223344", 61, 1, "1001", 2000, 10980, 10980, 1866, "1700"},
      {"20260302", "BE091410100011223344", 120, 2, "2001", 3000, 2070, 0, 0, "F"},
      {"20260302", "BE091410100011223344", 120, 1, "1001", 1000, 5490, 5490, 933, "1700"},
  };
  DocManual m{"20260307", "02", "D", "1", 1, {{"1104", 2000, 4980, 'T', 1700}, {"2001", 1000, 690, 'F', 0}}};
  d.manuais = {m};
  d.produtos["1001"] = {"1001", "0000.00.00", "Feijoada completa", "UN", 1700};
  d.produtos["1104"] = {"1104", "", "Pão de queijo", "UN", 1700};
  d.produtos["2001"] = {"2001", "2202.10.00", "Refrigerante lata", "UN", 1700};
  return d;
}

// Matches at the start of the line only. "61" therefore also returns the 61R lines, but those come
// after the 61, so front() is still a 61.
std::vector<std::string> Tipo(const std::vector<std::string>& linhas, const std::string& inicio) {
  std::vector<std::string> r;
  for (const std::string& l : linhas)
    if (l.rfind(inicio, 0) == 0) r.push_back(l);
  return r;
}

}  // namespace

TEST(Sintegra, OneGoldenLinePerRecordType) {
  Opcoes o;
  o.r60I = o.r60R = true;
  const std::vector<std::string> l = Compor(Fixture(), o);
  for (const std::string& s : l) {
    EXPECT_EQ(s.size(), 126u) << s;
    // Printable ASCII only, so the 126 bytes checked above are also 126 characters.
    for (char c : s) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << s;
  }
  // Record 10 shows the name cut at 35 characters and an empty number filled with zeros. The 60D
  // sums product 1001 over the first day, 5490 + 10980 = 16470 with tax 933 + 1866 = 2799; the 60R
  // adds the second day's sale for the month, 21960.
  const std::pair<const char*, const char*> golden[] = {
      // clang-format off
      {"10", "1012345678000195255123456     CANTINA BELA VISTA COMERCIO DE ALIMFLORIANOPOLIS                 SC00000000002026030120260331331"},
      {"11", "11RUA DAS PALMEIRAS                 00120LOJA 2                CENTRO         88010000ROBERTA VIEIRA              004833224455"},
      {"50", "5030004711000103ISENTO        20260303SC551  0001015102P000000000229400000000000000000000000000000000000000000000000022940000N"},
      {"54", "5430004711000103551  00010151020000011001          000000110000000000252540000000000000000000252540000000000000000000000001700"},
      {"60M", "60M20260301BE0914101000112233440012D00005000010000053600100000000000080000000000000978000                                     "},
      {"60A", "60A20260301BE0914101000112233441700000000008000                                                                               "},
      {"60D", "60D20260301BE0914101000112233441001          00000000030000000000000016470000000000001647017000000000002799                   "},
      {"60I", "60I20260301BE0914101000112233442D0000600011001          000000000100000000000054900000000054901700000000000933                "},
      {"60R", "60R0320261001          0000000004000000000000002196000000000000219601700                                                      "},
      {"61", "61                            2026030702D  1 00000100000100000000006900000000000000000000000000000000000000000000000006900000 "},
      {"61R", "61R0320261104          0000000002000000000000000498000000000000049801700                                                      "},
      {"75", "7520260301202603311001          00000000FEIJOADA COMPLETA                                    UN    000001700000000000000000000"},
      // clang-format on
  };
  // (the first 61 is the note's substituted item, at rate 0)
  for (const auto& [tipo, linha] : golden) {
    const std::vector<std::string> t = Tipo(l, tipo);
    ASSERT_FALSE(t.empty()) << tipo;
    EXPECT_EQ(t.front(), linha) << tipo;
  }
}

TEST(Sintegra, Group60ByReductionThen60RAndTheOrderOfTheRecords) {
  Opcoes o;
  o.r60I = o.r60R = true;
  const std::vector<std::string> l = Compor(Fixture(), o);
  std::vector<std::string> tipos;
  for (const std::string& s : l) {
    // Groups 60 and 61R are told apart by three characters, the others by two. Repeats in a row
    // are collapsed, so 60M appearing twice in the list proves that each reduction is followed by
    // its own details.
    std::string t = s.substr(0, 2) == "60" || s.substr(0, 3) == "61R" ? s.substr(0, 3) : s.substr(0, 2);
    if (tipos.empty() || tipos.back() != t) tipos.push_back(t);
  }
  // Each 60M is followed by its own 60A, 60D and 60I (the newer validator's
  // order), the days in order; every 60R after the last reduction.
  const std::vector<std::string> esperado = {"10",  "11",  "50",  "54",  "60M", "60A", "60D", "60I", "60M",
                                             "60A", "60D", "60I", "60R", "61",  "61R", "75",  "90"};
  EXPECT_EQ(tipos, esperado);
  EXPECT_EQ(Tipo(l, "60M")[0].substr(3, 8), "20260301");
  EXPECT_EQ(Tipo(l, "60M")[1].substr(3, 8), "20260302");
  // Inside a reduction the 60I follow COO and item number.
  const std::vector<std::string> i = Tipo(l, "60I");
  ASSERT_EQ(i.size(), 4u);
  // Position 33 comes after type, date, serial and model (3 + 8 + 20 + 2); there stand six digits
  // of COO and three of item number. The first two 60I belong to the first day.
  EXPECT_EQ(i[2].substr(33, 9), "000120001");
  EXPECT_EQ(i[3].substr(33, 9), "000120002");
  // 75 once per code used, sorted; the manual note's product too.
  const std::vector<std::string> p = Tipo(l, "75");
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].substr(18, 4), "1001");
  EXPECT_EQ(p[1].substr(18, 4), "1104");
  EXPECT_EQ(p[2].substr(18, 4), "2001");
  // The default state asks for 60D only.
  const std::vector<std::string> d = Compor(Fixture(), Opcoes{});
  EXPECT_TRUE(Tipo(d, "60I").empty());
  EXPECT_TRUE(Tipo(d, "60R").empty());
  EXPECT_EQ(Tipo(d, "60D").size(), 3u);
}

TEST(Sintegra, Record90CountsEveryLineAndPairsNineALine) {
  Opcoes o;
  o.r60I = o.r60R = true;
  const std::vector<std::string> l = Compor(Fixture(), o);
  const std::vector<std::string> t = Tipo(l, "90");
  ASSERT_EQ(t.size(), 1u);
  // 50: 2 (two rates), 54: 3 (two items and the freight of item 991),
  // 60: 2 60M + 7 60A + 3 60D + 4 60I + 2 60R, 61: 2 61 + 2 61R, 75: 3,
  // 99: every line, the 90 included.
  EXPECT_EQ(t[0].substr(30, 50), "50000000025400000003600000001861000000047500000003");
  EXPECT_EQ(t[0].substr(80, 10), "99" + std::string("000000") + std::to_string(l.size()));
  EXPECT_EQ(t[0].back(), '1');
  ASSERT_EQ(l.back(), t[0]);

  // Ten types present: nine pairs on the first line, the tenth and "99" on a
  // second; both carry the count of 90 lines, and "99" counts both.
  std::vector<std::string> linhas = {std::string(126, ' '), std::string(126, ' ')};
  linhas[0].replace(0, 2, "10");
  linhas[1].replace(0, 2, "11");
  for (const char* tp : {"50", "51", "53", "54", "55", "56", "60", "61", "70", "71"})
    for (int k = 0; k < 2; ++k) linhas.push_back(tp + std::string(124, ' '));
  const std::vector<std::string> r = Registros90(linhas, "12345678000195", "255123456");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].substr(0, 30), "9012345678000195255123456     ");
  EXPECT_EQ(r[0].substr(30, 20), "50000000025100000002");
  EXPECT_EQ(r[0].substr(110, 10), "7000000002");
  // Nine pairs end at position 120; five blanks follow, and the last character is the number of 90
  // lines.
  EXPECT_EQ(r[0].substr(120), "     2");
  EXPECT_EQ(r[1].substr(30, 20), "71000000029900000024");
  EXPECT_EQ(r[1].substr(50), std::string(75, ' ') + "2");
  // Eight pairs and "99" fill one line exactly.
  linhas.resize(2 + 16);
  EXPECT_EQ(Registros90(linhas, "12345678000195", "").size(), 1u);
  EXPECT_EQ(Registros90(linhas, "12345678000195", "")[0].substr(110, 16), "9900000019     1");
}

TEST(Sintegra, ValuesThatDoNotFitAreRefusedNamingTheField) {
  Dados d = Fixture();
  // The field has six digits. A longer number must raise an error that names the record and field,
  // since cutting it or letting it widen the line would give a wrong file.
  d.reducoes[0].cooFin = 1234567;
  try {
    Compor(d, Opcoes{});
    FAIL() << "a COO of seven digits was written";
  } catch (const LayoutError& e) {
    EXPECT_NE(std::string(e.what()).find("60M, COO final"), std::string::npos) << e.what();
  }
  // A fresh fixture, so that the oversized COO cannot be what causes the next exception.
  d = Fixture();
  d.reducoes[0].totalizadores[0].valor = -1;
  EXPECT_THROW(Compor(d, Opcoes{}), LayoutError);
}

// Each accented letter becomes one plain letter although it takes several bytes in UTF-8, and
// letter case is kept. The dash becomes a blank, which with the two around it gives three.
TEST(Sintegra, AsciiDropsAccents) { EXPECT_EQ(Ascii("Pão de açúcar – Ñandú ª"), "Pao de acucar   Nandu a"); }
