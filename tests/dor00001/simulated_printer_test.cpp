/*
 * Runs the simulated fiscal printer through sales, reductions Z, readings, exported files and
 * signatures, and checks the paper, the files and the counters it leaves. The printer keeps its
 * state in the station directory, so several objects on the same directory act as one printer.
 * Tests set the clock before operations, because documents carry its time and the open movement
 * day decides whether a sale is allowed. Amounts are whole cents, so 1050 prints as 10,50. Many
 * expected values follow from the three days of sales made by tresDias.
 */
#include <gtest/gtest.h>

#include <set>

#include "dataset/dataset.h"
#include "dor00001/station_record.h"
#include "kal/cripto.h"
#include "kal/datetime.h"
#include "sign/ead.h"
#include "sign/keys.h"
#include "station_fixture.h"

using namespace dor00001;

namespace {

// Three movement days, each with sales and its reduction Z; the COO run
// 1..2 (day 1), 3..4 (day 2), 5..7 (day 3, two coupons).
void tresDias(SimulatedFiscalPrinter& p) {
  // The sales are 10,00 on day 1, 20,00 on day 2 and 3,00 plus 4,00 on day 3, so the grand total
  // ends at 37,00. An ASSERT that fails in this helper leaves only the helper, not the calling
  // test.
  agora("2024-03-01 10:00:00");
  ASSERT_TRUE(p.EmiteCupom("PRATO DO DIA", 1000)) << p.UltimoErro();
  // Day 1 is reduced at 23:00 while its sale was at 10:00, so the emission time in the memory file
  // can be told from the time of the sale.
  agora("2024-03-01 23:00:00");
  ASSERT_TRUE(p.EmiteReducaoZ()) << p.UltimoErro();
  agora("2024-03-02 10:00:00");
  ASSERT_TRUE(p.EmiteCupom("REFRIGERANTE", 2000));
  ASSERT_TRUE(p.EmiteReducaoZ());
  agora("2024-03-03 10:00:00");
  ASSERT_TRUE(p.EmiteCupom("CAFE", 300));
  ASSERT_TRUE(p.EmiteCupom("SUCO", 400));
  ASSERT_TRUE(p.EmiteReducaoZ());
}

std::vector<std::string> linhas(const std::string& doc) {
  auto l = kal::Split(doc, '\n');
  // Drops the empty piece after the final newline, so that back() is the last printed line.
  if (!l.empty() && l.back().empty()) l.pop_back();
  return l;
}

VariantArray espelho(const std::string& ini, const std::string& fim, const std::string& kind) {
  // The mirror request has 11 elements, with the range at 6 and 7 and its kind at 8: "1" reads the
  // limits as dates, "2" as COO numbers.
  return {"01", "COM1", "", "001", "", "BE091234567890123456", ini, fim, kind, "1", "001"};
}

VariantArray arquivoMfd(const std::string& kind, const std::string& ini, const std::string& fim, bool mfd) {
  // The file request has 13 elements. Element 0 is "D" for a range of dates or "C" for one of COO
  // numbers, and the last one chooses between the single MFD file and the Ato Cotepe files.
  return {kind, ini, fim, "MFD", "BE091234567890123456", "01", "COM1", "", "001", "", "1", "001", mfd};
}

}  // namespace

TEST_F(Station, StateSurvivesCallsAndRestarts) {
  {
    // The inner scope ends this object's life, so the checks after it can only read what was
    // stored in the directory.
    auto p = impressora();
    ASSERT_TRUE(p.EmiteCupom("PRATO", 1050));
    ASSERT_TRUE(p.EmiteCupom("PRATO", 1050));
    ASSERT_TRUE(p.Leitura_X_Imp("BE091234567890123456", "COM1", "01"));
    EXPECT_THROW(impressora(), std::runtime_error);  // a second fiscal intervention is refused
  }
  SimulatedFiscalPrinter depois(dir);
  // Two coupons and one Leitura X make COO 3. The coupons alone count in the CCF (2) and the
  // reading alone in the GNF (1).
  EXPECT_EQ(depois.Nr_Cupom("COM1", "01"), "000003");
  EstadoEcf e = depois.Estado();
  EXPECT_EQ(e.grandeTotal, 2100);
  EXPECT_EQ(e.vendaBrutaDia, 2100);
  EXPECT_EQ(e.ccf, 2);
  EXPECT_EQ(e.gnf, 1);
  EXPECT_EQ(depois.DataMoviFiscal("01"), kal::EncodeDate(2024, 3, 1));

  // The next morning the open day blocks sales until its reduction Z; a
  // late reduction Z leaves the new day open, one made on its own day closes
  // the printer until the next.
  agora("2024-03-02 08:00:00");
  // A refused sale uses no number: the seven documents counted at the end include none of the
  // refused ones.
  EXPECT_FALSE(depois.EmiteCupom("PRATO", 500));
  EXPECT_TRUE(contem(depois.UltimoErro(), "Redução Z pendente")) << depois.UltimoErro();
  ASSERT_TRUE(depois.EmiteReducaoZ());
  // The sale goes through another object on the same directory. The reduction Z that depois makes
  // next must include it, which the 500 in the second memory entry confirms.
  ASSERT_TRUE(SimulatedFiscalPrinter(dir).EmiteCupom("PRATO", 500));
  agora("2024-03-02 20:00:00");
  ASSERT_TRUE(depois.EmiteReducaoZ());
  agora("2024-03-02 21:00:00");
  EXPECT_FALSE(depois.EmiteCupom("PRATO", 500));
  EXPECT_TRUE(contem(depois.UltimoErro(), "já emitida")) << depois.UltimoErro();
  agora("2024-03-03 08:00:00");
  ASSERT_TRUE(depois.EmiteCupom("PRATO", 700)) << depois.UltimoErro();

  SimulatedFiscalPrinter outra(dir);
  const auto mf = outra.MemoriaFiscal();
  // One entry for each reduction Z. The grand total runs on across them, 2100 and then 2100 + 500
  // = 2600, while the gross sale is that of the single day.
  ASSERT_EQ(mf.size(), 2u);
  EXPECT_EQ(mf[0].crz, 1);
  EXPECT_EQ(mf[0].coo, 4);
  EXPECT_EQ(mf[0].dataMovimento, kal::EncodeDate(2024, 3, 1));
  EXPECT_EQ(mf[0].vendaBruta, 2100);
  EXPECT_EQ(mf[0].grandeTotal, 2100);
  EXPECT_EQ(mf[1].crz, 2);
  EXPECT_EQ(mf[1].dataMovimento, kal::EncodeDate(2024, 3, 2));
  EXPECT_EQ(mf[1].vendaBruta, 500);
  EXPECT_EQ(mf[1].grandeTotal, 2600);
  e = outra.Estado();
  EXPECT_EQ(e.crz, 2);
  // 2600 from the two reduced days plus the 700 of the open third day.
  EXPECT_EQ(e.grandeTotal, 3300);
  EXPECT_EQ(e.vendaBrutaDia, 700);
  EXPECT_EQ(outra.DataMoviFiscal("01"), kal::EncodeDate(2024, 3, 3));
  // Every document of the memory has its own COO, in order.
  const auto docs = outra.Mfd();
  // In order: two coupons, the Leitura X, the late reduction Z, a coupon, the second reduction Z
  // and the last coupon. That puts the reductions at indexes 3 and 5.
  ASSERT_EQ(docs.size(), 7u);
  for (std::size_t i = 0; i < docs.size(); ++i) EXPECT_EQ(docs[i].coo, static_cast<int>(i + 1));
  EXPECT_EQ(docs[3].tipo, "RZ");
  // This coupon was sold after the late reduction Z, so it belongs to the new day and not to the
  // one just closed.
  EXPECT_EQ(docs[4].dataMovimento, kal::EncodeDate(2024, 3, 2));
  EXPECT_EQ(docs[5].crz, 2);
}

TEST_F(Station, JamFailsPrintingAndKeepsMemoryReadable) {
  auto p = impressora();
  ASSERT_TRUE(p.EmiteCupom("PRATO", 1000));
  p.SetPapelAtolado(true);
  const std::string antes = bobina();
  SimulatedFiscalPrinter q(dir);  // the switch is part of the printer's state
  std::string r;
  VariantArray estado = VarArrayCreate(0, 9);
  // The lambdas capture by reference and run only in the loop below, so q, r and estado must
  // outlive this table.
  const std::vector<std::pair<const char*, std::function<bool()>>> impressoes = {
      {"Estado_Imp", [&] { return q.Estado_Imp("01"); }},
      {"Leitura_X_Imp", [&] { return q.Leitura_X_Imp("", "COM1", "01"); }},
      {"EmiteLeituraMemoriaFiscal",
       [&] { return q.EmiteLeituraMemoriaFiscal("01", "01/03/2024", "01/03/2024", "", "DATA", "c"); }},
      {"geraEspelhoMfd", [&] { return q.geraEspelhoMfd(espelho("1", "1", "2"), estado); }},
      {"Conferencia_Formatada", [&] { return q.Conferencia_Formatada("01", "1", "001", "", "02", 0, r, "x"); }},
      {"EmiteCupom", [&] { return q.EmiteCupom("PRATO", 100); }},
  };
  for (const auto& [nome, op] : impressoes) {
    EXPECT_FALSE(op()) << nome;
    EXPECT_TRUE(contem(q.UltimoErro(), "Papel atolado")) << nome << ": " << q.UltimoErro();
  }
  // A failed print leaves no partial text on the paper and takes no COO: the last number is still
  // that of the one coupon.
  EXPECT_EQ(bobina(), antes);
  EXPECT_EQ(q.Nr_Cupom("COM1", "01"), "000001");
  // Writing a file from the memory needs no paper, so it works during the jam.
  EXPECT_TRUE(q.Gera_ArquivoMFD(arquivoMfd("C", "1", "1", true), estado)) << q.UltimoErro();
  q.SetPapelAtolado(false);
  EXPECT_TRUE(q.Estado_Imp("01"));
  EXPECT_EQ(q.UltimoErro(), "");
}

TEST_F(Station, PrinterInErrorOrMissingAnswersNothing) {
  // Building the object in a station without a printer does not throw; each operation reports the
  // lack instead.
  SimulatedFiscalPrinter nenhuma(dir);
  EXPECT_FALSE(nenhuma.Estado_Imp("01"));
  EXPECT_TRUE(contem(nenhuma.UltimoErro(), "nenhuma impressora fiscal")) << nenhuma.UltimoErro();
  EXPECT_EQ(nenhuma.Nr_Cupom("COM1", "01"), "");

  auto p = impressora();
  // Unlike a paper jam, an error state also stops the queries and the files. Text answers come
  // back empty, the date comes back as a default value, and no memory file is left behind.
  p.SetErro("ECF desligado");
  std::string r;
  EXPECT_FALSE(p.Estado_Imp("01"));
  EXPECT_EQ(p.UltimoErro(), "ECF desligado");
  EXPECT_EQ(p.Nr_Cupom("COM1", "01"), "");
  EXPECT_EQ(p.DataMoviFiscal("01"), kal::TDateTime());
  EXPECT_FALSE(p.VerificaSerialImp({true, "", "01", ""}));
  EXPECT_FALSE(p.GERA_MF("01", dir / "Dados" / "MenuFiscal" / "MFISCAL.MF"));
  EXPECT_FALSE(fs::exists(dir / "Dados" / "MenuFiscal" / "MFISCAL.MF"));
  p.SetErro("");
  EXPECT_TRUE(p.Estado_Imp("01"));
}

TEST_F(Station, LeituraXIsPrintedAsTheStationsPrinterPrintsIt) {
  auto p = impressora();
  ASSERT_TRUE(p.EmiteCupom("PRATO", 1050));
  // The serial is checked before anything is printed. The refused reading takes no number, so the
  // one below gets COO 2, right after the coupon.
  EXPECT_FALSE(p.Leitura_X_Imp("BE000000000000000001", "COM1", "01"));
  EXPECT_TRUE(contem(p.UltimoErro(), "não é o deste ECF"));
  agora("2024-03-01 09:30:15");
  ASSERT_TRUE(p.Leitura_X_Imp("BE091234567890123456", "COM1", "01"));
  const std::string doc = ultimoDocumento();
  const auto l = linhas(doc);
  // The name has 24 characters, so centring it in 48 columns puts (48 - 24) / 2 = 12 blanks before
  // it.
  EXPECT_EQ(l.front(), "            RESTAURANTE EXEMPLO LTDA");
  EXPECT_TRUE(contem(doc, "\nCNPJ:12345678000195\nIE:0123456789\n"));
  EXPECT_TRUE(contem(doc, "\n" + lv("01/03/2024 09:30:15", "GNF:000001 COO:000002") + "\n")) << doc;
  EXPECT_TRUE(contem(doc, "\n                   LEITURA X\n"));
  EXPECT_TRUE(contem(doc, "\n" + lv("MOVIMENTO DO DIA:", "01/03/2024") + "\n")) << doc;
  EXPECT_TRUE(contem(doc, "\n" + lv("CONTADOR DE CUPOM FISCAL (CCF):", "000001") + "\n")) << doc;
  EXPECT_TRUE(contem(doc, "\n" + lv("GRANDE TOTAL:", "10,50") + "\n")) << doc;
  EXPECT_TRUE(contem(doc, "\n" + lv("BEMATECH MP-4200 TH FI ECF-IF", "ECF:001") + "\n")) << doc;
  EXPECT_EQ(l.back(), lv("FAB:BE091234567890123456", "BR"));
  // Width is counted in characters, not bytes, because an accented letter takes two bytes in UTF-8
  // but one column on paper.
  for (const auto& x : l) EXPECT_LE(kal::Utf8Length(x), 48u) << x;
}

TEST_F(Station, MemoryReadingsByReductionsAndByDates) {
  auto p = impressora();
  tresDias(p);
  agora("2024-03-04 09:00:00");
  // Both ends of the range are included: reductions 1 and 2 add up to 10,00 + 20,00 = 30,00.
  ASSERT_TRUE(p.EmiteLeituraMemoriaFiscal("01", "0001", "0002", "BE091234567890123456", "REDZ", "c")) << p.UltimoErro();
  std::string doc = ultimoDocumento();
  EXPECT_TRUE(contem(doc, "LEITURA DA MEMÓRIA FISCAL\n"));
  EXPECT_TRUE(contem(doc, "COMPLETA\n"));
  EXPECT_TRUE(contem(doc, "INTERVALO: CRZ 0001 A 0002\n"));
  EXPECT_TRUE(contem(doc, "\n" + lv("CRZ:0001 COO:000002 CRO:0001", "01/03/2024") + "\n")) << doc;
  EXPECT_TRUE(contem(doc, "\n" + lv("CRZ:0002 COO:000004 CRO:0001", "02/03/2024") + "\n"));
  EXPECT_FALSE(contem(doc, "CRZ:0003"));
  EXPECT_TRUE(contem(doc, "\n" + lv("VENDA BRUTA NO INTERVALO:", "30,00") + "\n")) << doc;

  ASSERT_TRUE(p.EmiteLeituraMemoriaFiscal("01", "0001", "0002", "BE091234567890123456", "REDZ", "s"));
  doc = ultimoDocumento();
  EXPECT_TRUE(contem(doc, "SIMPLIFICADA\n"));
  EXPECT_FALSE(contem(doc, "CRZ:0001 COO:")) << "the simplified reading gives the totals only";
  EXPECT_TRUE(contem(doc, "\n" + lv("VENDA BRUTA NO INTERVALO:", "30,00") + "\n"));

  // Dates may be typed without leading zeros and are printed in full. They select by movement day,
  // so days 2 and 3 give 20,00 + 7,00 = 27,00.
  ASSERT_TRUE(p.EmiteLeituraMemoriaFiscal("01", "02/03/2024", "3/3/2024", "", "DATA", "c"));
  doc = ultimoDocumento();
  EXPECT_TRUE(contem(doc, "INTERVALO: DATA 02/03/2024 A 03/03/2024\n"));
  EXPECT_FALSE(contem(doc, "CRZ:0001 "));
  EXPECT_TRUE(contem(doc, "CRZ:0002 ") && contem(doc, "CRZ:0003 "));
  EXPECT_TRUE(contem(doc, "\n" + lv("VENDA BRUTA NO INTERVALO:", "27,00") + "\n"));

  struct Caso {
    const char *ini, *fim, *tipo, *kind, *motivo;
  };
  // The refusals fall into groups: limits that cannot be read or run backwards, such as 31
  // February; valid ranges that hold no reduction; and an unknown range type or reading kind. Each
  // must be reported with its own message.
  const Caso recusas[] = {
      {"000A", "0005", "REDZ", "c", "Intervalo inválido"},
      {"0010", "0005", "REDZ", "c", "Intervalo inválido"},
      {"31/02/2024", "03/03/2024", "DATA", "c", "Intervalo inválido"},
      {"03/03/2024", "01/03/2024", "DATA", "s", "Intervalo inválido"},
      {"0009", "0010", "REDZ", "c", "Não há reduções Z"},
      {"01/01/2024", "31/01/2024", "DATA", "c", "Não há reduções Z"},
      {"0001", "0002", "COO", "c", "Intervalo de leitura inválido"},
      {"0001", "0002", "REDZ", "x", "Tipo de leitura inválido"},
  };
  // Taken before the refusals and compared after them, so that a document printed by any of them
  // would show.
  const std::string coo = p.Nr_Cupom("COM1", "01");
  for (const auto& c : recusas) {
    EXPECT_FALSE(p.EmiteLeituraMemoriaFiscal("01", c.ini, c.fim, "", c.tipo, c.kind)) << c.ini << " " << c.fim;
    EXPECT_TRUE(contem(p.UltimoErro(), c.motivo)) << c.ini << " " << c.fim << ": " << p.UltimoErro();
  }
  EXPECT_EQ(p.Nr_Cupom("COM1", "01"), coo) << "a refused reading prints nothing";
}

TEST_F(Station, EspelhoMfdPrintsTheDocumentsOfTheRange) {
  auto p = impressora();
  tresDias(p);
  agora("2024-03-04 09:00:00");
  VariantArray estado = VarArrayCreate(0, 9);
  // COO 3 and 4 are the coupon and the reduction Z of day 2, so the texts of the other days must
  // not appear.
  ASSERT_TRUE(p.geraEspelhoMfd(espelho("3", "4", "2"), estado)) << p.UltimoErro();
  std::string doc = ultimoDocumento();
  EXPECT_TRUE(contem(doc, "ESPELHO MFD\n"));
  EXPECT_TRUE(contem(doc, "INTERVALO: COO 000003 A 000004\nDOCUMENTOS: 2\n"));
  EXPECT_TRUE(contem(doc, "CCF:000002 COO:000003\n"));
  EXPECT_TRUE(contem(doc, "REFRIGERANTE"));
  EXPECT_TRUE(contem(doc, "COO:000004\n                   REDUÇÃO Z\n")) << doc;
  EXPECT_FALSE(contem(doc, "PRATO DO DIA"));
  EXPECT_FALSE(contem(doc, "CAFE"));

  // The same three days selected by date: day 3 holds both the coffee and the juice coupon.
  ASSERT_TRUE(p.geraEspelhoMfd(espelho("03/03/2024", "03/03/2024", "1"), estado));
  doc = ultimoDocumento();
  EXPECT_TRUE(contem(doc, "CAFE") && contem(doc, "SUCO"));
  EXPECT_FALSE(contem(doc, "REFRIGERANTE"));

  EXPECT_FALSE(p.geraEspelhoMfd(espelho("500", "600", "2"), estado));
  EXPECT_TRUE(contem(p.UltimoErro(), "Não há documentos")) << p.UltimoErro();
  // An array that is not the form's is the caller's fault, not the printer's.
  VariantArray curto(10);
  // Ten elements where the request needs eleven. A malformed request throws, while a well-formed
  // range without documents only returns false.
  EXPECT_THROW(p.geraEspelhoMfd(curto, estado), std::invalid_argument);
  EXPECT_THROW(p.geraEspelhoMfd(espelho("1", "2", "3"), estado), std::invalid_argument);
}

TEST_F(Station, ArquivoMfdAndAtoCotepeFiles) {
  auto p = impressora();
  tresDias(p);
  const fs::path saida = dir / "Dados" / "MenuFiscal";
  VariantArray estado = VarArrayCreate(0, 9);
  // Two days hold four documents, COO 1 to 4: a coupon and a reduction Z for each.
  ASSERT_TRUE(p.Gera_ArquivoMFD(arquivoMfd("D", "01/03/2024", "02/03/2024", true), estado)) << p.UltimoErro();
  EXPECT_EQ(VarToStr(estado[1]), "MFDFISCAL.MFD");
  const std::string mfd = kal::ReadFileBytes(saida / "MFDFISCAL.MFD");
  // A search allowed to start only at position 0 tests for a prefix, so the expected result is 0.
  EXPECT_EQ(mfd.rfind("MEMORIA DE FITA DETALHE\r\nECF: BE091234567890123456\r\n", 0), 0u) << mfd.substr(0, 80);
  EXPECT_TRUE(contem(mfd, "INTERVALO: DATA 01/03/2024 A 02/03/2024\r\nDOCUMENTOS: 4\r\n"));
  EXPECT_TRUE(contem(mfd, "DOC COO:000001 GNF:000000 CCF:000001 CRZ:0001 TIPO:CF EMISSAO:01/03/2024 10:00:00\r\n"));
  EXPECT_FALSE(contem(mfd, "COO:000005"));
  // Visits each newline and requires a carriage return before it. The header checked above starts
  // with a letter, so i - 1 does not go below zero.
  for (std::size_t i = mfd.find('\n'); i != std::string::npos; i = mfd.find('\n', i + 1)) ASSERT_EQ(mfd[i - 1], '\r');
  // The same memory and range give the same bytes.
  ASSERT_TRUE(p.Gera_ArquivoMFD(arquivoMfd("D", "01/03/2024", "02/03/2024", true), estado));
  EXPECT_EQ(kal::ReadFileBytes(saida / "MFDFISCAL.MFD"), mfd);

  estado = VarArrayCreate(0, 9);
  // COO 3 to 7 cover movement days 2 and 3. Without the MFD flag the printer writes one file for
  // each day, numbered .001 and .002, and reports the first name in element 1.
  ASSERT_TRUE(p.Gera_ArquivoMFD(arquivoMfd("C", "3", "7", false), estado)) << p.UltimoErro();
  EXPECT_EQ(VarToStr(estado[1]), "BEJ15444.001");
  std::set<std::string> nomes;
  for (const auto& e : fs::directory_iterator(saida)) nomes.insert(e.path().filename().string());
  // Comparing the whole directory also catches stray files. The MFD file is still there from the
  // first part of the test.
  EXPECT_EQ(nomes, (std::set<std::string>{"BEJ15444.001", "BEJ15444.002", "MFDFISCAL.MFD"}));
  const std::string dia2 = kal::ReadFileBytes(saida / "BEJ15444.001");
  const std::string dia3 = kal::ReadFileBytes(saida / "BEJ15444.002");
  const std::string serie = "BE091234567890123456";
  // The fields have fixed widths without separators. Brand and model are padded to 20 characters:
  // BEMATECH has 8 and gets 12 blanks, MP-4200 TH FI has 13 and gets 7.
  EXPECT_EQ(dia2.rfind("E01" + serie + "ECF-IF " + "BEMATECH" + std::string(12, ' ') + "MP-4200 TH FI" +
                           std::string(7, ' ') + "001" + "000002" + "000002" + "20240302" + "20240302\r\n",
                       0),
            0u)
      << dia2.substr(0, 120);
  // Reduction 2: CRZ, COO, CRO, movement day, emission, day's sales, grand total.
  EXPECT_TRUE(contem(dia2, "\r\nE12" + serie + "000002" + "000004" + "000001" + "20240302" + "20240302100000" +
                               "00000000002000" + "000000000000003000\r\n"))
      << dia2;
  // The coupon line holds the CCF before the COO. The sale of day 2 is the second coupon but the
  // third document, because the reduction Z of day 1 took COO 2.
  EXPECT_TRUE(contem(dia2, "\r\nE14" + serie + "000002" + "000003" + "20240302" + "00000000002000\r\n")) << dia2;
  EXPECT_FALSE(contem(dia2, "E12BE091234567890123456000003"));
  EXPECT_TRUE(contem(dia3, "E12BE091234567890123456000003000007"));
  // The two coupons of day 3 have CCF 3 and 4 with COO 5 and 6; the reduction Z above follows with
  // COO 7.
  EXPECT_TRUE(contem(dia3, "E14BE091234567890123456000003000005") &&
              contem(dia3, "E14BE091234567890123456000004000006"));

  // A missing output directory is reported and not created, so the test has to make it again
  // before going on.
  fs::remove_all(saida);
  EXPECT_FALSE(p.Gera_ArquivoMFD(arquivoMfd("C", "3", "7", true), estado));
  EXPECT_TRUE(contem(p.UltimoErro(), "não existe")) << p.UltimoErro();
  fs::create_directories(saida);
  // The Ato Cotepe range as typed: a start COO without an end is refused by the printer.
  EXPECT_FALSE(p.Gera_ArquivoMFD(arquivoMfd("C", "5", "", false), estado));
  EXPECT_TRUE(fs::is_empty(saida));
  EXPECT_THROW(p.Gera_ArquivoMFD(arquivoMfd("X", "5", "6", false), estado), std::invalid_argument);
  VariantArray semFlag = arquivoMfd("C", "5", "6", false);
  // Element 12 must hold a truth value. Text that is not one is the caller's error and throws.
  semFlag[12] = "talvez";
  EXPECT_THROW(p.Gera_ArquivoMFD(semFlag, estado), std::invalid_argument);
}

TEST_F(Station, MfFileHoldsTheWholeFiscalMemory) {
  auto p = impressora();
  tresDias(p);
  const fs::path mf = dir / "Dados" / "MenuFiscal" / "MFISCAL.MF";
  ASSERT_TRUE(p.GERA_MF("01", mf)) << p.UltimoErro();
  const std::string t = kal::ReadFileBytes(mf);
  EXPECT_TRUE(contem(t, "MEMORIA FISCAL\r\nECF: BE091234567890123456\r\n"));
  // The header gives the state after all three reductions: 10,00 + 20,00 + 7,00 = 37,00.
  EXPECT_TRUE(contem(t, "CRO: 0001  CRZ: 0003  GT: 37,00\r\nREDUCOES: 3\r\n")) << t;
  // The fields run CRZ, COO, CRO, movement day, emission time, day's sales and grand total. On the
  // first day both amounts are 10,00, but their widths differ.
  EXPECT_TRUE(contem(t, std::string("\r\nRZ") + "000001" + "000002" + "000001" + "20240301" + "20240301230000" +
                            "00000000001000" + "000000000000001000\r\n"))
      << t;
  EXPECT_EQ(t.substr(t.size() - 2), "\r\n");
  // The directory of the target must exist beforehand; the error names the path that could not be
  // written.
  EXPECT_FALSE(p.GERA_MF("01", dir / "semdiretorio" / "MFISCAL.MF"));
  EXPECT_TRUE(contem(p.UltimoErro(), "semdiretorio")) << p.UltimoErro();
}

TEST_F(Station, VerificaSerialImpComparesWithTheStationRecord) {
  auto p = impressora();
  ASSERT_TRUE(p.EmiteCupom("PRATO", 1000));
  const std::string cad = (dir / "cadastro").string() + "/";
  // A station without a record fails the check even though the serial is the right one.
  EXPECT_FALSE(p.VerificaSerialImp(p.Params_VerificaSerialImp_Dor00000(true, cad, "01", "BE091234567890123456")));
  EXPECT_TRUE(contem(p.UltimoErro(), "não tem registro do ECF")) << p.UltimoErro();

  // The record holds the serial and the grand total in cents, here equal to the one sale of 10,00.
  // Both must agree with the printer for the check to pass.
  GravaRegistroEcf(cad, {"BE091234567890123456", 1000});
  EXPECT_TRUE(fs::exists(dir / "cadastro" / "Dados" / "Cadastros" / "TOTGERECF.TXT"));
  // The record is enciphered: neither the serial nor the total shows.
  const std::string bruto = kal::ReadFileBytes(dir / "cadastro" / "Dados" / "Cadastros" / "TOTGERECF.TXT");
  EXPECT_FALSE(contem(bruto, "BE0912"));
  EXPECT_TRUE(p.VerificaSerialImp(p.Params_VerificaSerialImp_Dor00000(true, cad, "01", "BE091234567890123456")))
      << p.UltimoErro();
  EXPECT_TRUE(p.VerificaSerialImp({true, cad, "01", ""})) << "an empty station serial leaves the record to decide";

  EXPECT_FALSE(p.VerificaSerialImp({true, cad, "01", "BE000000000000000009"}));
  ASSERT_TRUE(p.EmiteCupom("PRATO", 1));  // the memory moved on behind the station's back
  EXPECT_FALSE(p.VerificaSerialImp({true, cad, "01", "BE091234567890123456"}));
  EXPECT_TRUE(contem(p.UltimoErro(), "Grande Total do ECF (10,01) não confere")) << p.UltimoErro();
  // The total now matches again at 1001, so the wrong serial alone can cause the refusal.
  GravaRegistroEcf(cad, {"BE091234567890123499", 1001});
  EXPECT_FALSE(p.VerificaSerialImp({true, cad, "01", ""}));
  EXPECT_TRUE(contem(p.UltimoErro(), "número de série")) << p.UltimoErro();

  // A record written with another cipher key is not a record of this station.
  GravaRegistroEcf("", {"BE091234567890123456", 1001});
  EXPECT_TRUE(p.VerificaSerialImp({true, "", "01", ""})) << p.UltimoErro();
  kal::settings().set("CriptoKey", "1234");
  // The same call succeeded just before the key was changed, so nothing but the key can make it
  // fail.
  EXPECT_FALSE(p.VerificaSerialImp({true, "", "01", ""}));
}

TEST_F(Station, ReportsHandedOverByTheModule) {
  auto p = impressora(17);  // 57 columns, lines ended by LF CR
  std::string coo;
  // The module hands over text with the LF CR endings of this printer type. The paper must show
  // plain newlines, and the carriage return check further down covers the whole roll.
  const std::string texto = kal::Centraliza("Parâmetros de Configuração", 57) + "\n\r" + std::string(57, '=') + "\n\r" +
                            "Perfil de Requisito: V";
  ASSERT_TRUE(p.Conferencia_Formatada("01", "1", "001", "BE091234567890123456", "02", 0, coo, texto));
  EXPECT_EQ(coo, "000001");
  std::string doc = ultimoDocumento();
  EXPECT_TRUE(contem(doc, "RELATÓRIO GERENCIAL\n"));
  EXPECT_TRUE(contem(doc, "02 PARÂMETROS DE CONFIGURAÇÃO\n"));
  EXPECT_TRUE(contem(doc, "\n" + kal::Centraliza("Parâmetros de Configuração", 57) + "\n" + std::string(57, '=') +
                              "\nPerfil de Requisito: V\n"))
      << doc;
  EXPECT_TRUE(contem(doc, "NÚMERO DE FABRICAÇÃO: BE091234567890123456\n"));
  EXPECT_FALSE(contem(bobina(), "\r"));

  ds::Dataset mesas("cdsMesasAbertas");
  auto& f = mesas.GetFieldDefs();
  f.Add("NRMESA", ds::FieldType::String, 4);
  f.Add("DTHRABERMESA", ds::FieldType::DateTime);
  f.Add("DSCOMANDA", ds::FieldType::String, 50);
  f.Add("NRCOMANDA", ds::FieldType::String, 10);
  f.Add("NRVENDAREST", ds::FieldType::String, 10);
  mesas.CreateDataSet();
  // The four rows come out under three headings: customer accounts, orders and tables. The two
  // table rows are listed by their NRMESA.
  mesas.AppendRecord({"0012", kal::EncodeDateTime(2024, 3, 1, 12, 30, 0), "CONTA JOAO", "", ""});
  mesas.AppendRecord({"0000", kal::EncodeDateTime(2024, 3, 1, 13, 0, 0), "DLV-77", "77", ""});
  mesas.AppendRecord({"0005", kal::EncodeDate(2024, 3, 1), "RES05", "", ""});
  mesas.AppendRecord({"0006", kal::EncodeDateTime(2024, 3, 1, 11, 15, 0), "PKR06", "", ""});
  ds::Dataset params;
  ASSERT_TRUE(p.imprimeMesasAbertas(params, "1", "001", "01", "", "03", mesas));
  doc = ultimoDocumento();
  // Each line fills the 57 columns of this printer type, with the opening time at the right edge:
  // 10 characters of name + 28 blanks + 19 of date and time. A time of midnight is left out, so
  // table 0005 has 4 + 43 + 10.
  const std::string esperado = "\n\nCONTAS CLIENTE ABERTAS:\nNÚMERO" + std::string(43, ' ') + "ABERTURA\nCONTA JOAO" +
                               std::string(28, ' ') + "01/03/2024 12:30:00\n\nPEDIDOS ABERTOS:\n";
  EXPECT_TRUE(contem(doc, esperado)) << doc;
  EXPECT_TRUE(contem(doc, "\n\nMESAS ABERTAS:\nNÚMERO" + std::string(43, ' ') + "ABERTURA\n0005" +
                              std::string(43, ' ') + "01/03/2024\n0006" + std::string(34, ' ') +
                              "01/03/2024 11:15:00\n"))
      << doc;
  // Printing reads all the rows, yet the cursor must be back on row 4, where the last append left
  // it.
  EXPECT_EQ(mesas.RecNo(), 4) << "the module's dataset keeps its cursor";

  // A packet without the columns of the open-tables query is not printed.
  ds::Dataset errado;
  errado.GetFieldDefs().Add("NRMESA", ds::FieldType::String, 4);
  errado.CreateDataSet();
  errado.AppendRecord({"0001"});
  const std::string antes = bobina();
  // The missing columns must be noticed before the first line is printed, so the paper stays as it
  // was.
  EXPECT_THROW(p.imprimeMesasAbertas(params, "1", "001", "01", "", "03", errado), ds::EDatabaseError);
  EXPECT_EQ(bobina(), antes);
}

TEST_F(Station, PafIdentificationIsDeciphered) {
  auto p = impressora();
  // The cells are enciphered with the same key the printer reads from the settings; another key
  // would give unreadable text in the report.
  const int key = kal::CriptoKey();
  ds::Dataset ident("cdsIdentPaf");
  auto& f = ident.GetFieldDefs();
  for (const char* n : {"NRLAUDO", "NRCNPJZELMORA", "DSRAZAOSOCIZEL", "DSTELEFONEZEL", "DSENDEZELMORA", "NMRESPONSIST",
                        "DSVERSAOTAVOLO", "NMEXETAVOLO", "DSNOMECOMERCIAL"})
    f.Add(n, ds::FieldType::String, 100);
  ident.CreateDataSet();
  // The executable name is the one cell stored in plain text, and it must be printed unchanged.
  ident.AppendRecord({kal::Cripto("ABC1234567", key), kal::Cripto("11222333000181", key),
                      kal::Cripto("Software Exemplo Ltda", key), kal::Cripto("(11) 5555-0000", key),
                      kal::Cripto("Av. Central, 1", key), kal::Cripto("Maria", key), kal::Cripto("5.2", key), "TVL.EXE",
                      kal::Cripto("Sistema Exemplo", key)});
  ds::Dataset series("cdsBuscaNrSerieEcf");
  series.GetFieldDefs().Add("NRSERIEIMPRPERS", ds::FieldType::String, 20);
  series.CreateDataSet();
  series.AppendRecord({"BE091234567890123456"});
  series.AppendRecord({"BE091234567890123457"});
  // The structure holds plain pointers to the datasets, so they must stay alive for as long as it
  // is used.
  DadosPaf d{"1", "001", "01", &ident, &series, "BE091234567890123456", 32, "04"};
  std::string r;
  ASSERT_TRUE(p.ImprimeDadosPaf_Dor00000(d, r)) << p.UltimoErro();
  EXPECT_EQ(r, "000001");
  const std::string doc = ultimoDocumento();
  // Most fragments end in a newline, so text left over after a value would also fail the test.
  for (const char* parte : {"04 IDENTIFICAÇÃO DO PAF-ECF\n", "Nº DO LAUDO: ABC1234567\n", "CNPJ: 11222333000181\n",
                            "RAZÃO SOCIAL: Software Exemplo Ltda\n", "CONTATO: Maria\n",
                            "NOME COMERCIAL: Sistema Exemplo\n", "VERSÃO: 5.2\n", "PRINCIPAL EXECUTÁVEL: TVL.EXE\n",
                            "ECF AUTORIZADOS PARA USO (2)\nBE091234567890123456\nBE091234567890123457\n",
                            "ECF DO CAIXA: BE091234567890123456\nMARCA/MODELO: BEMATECH MP-4200 TH FI\n"})
    EXPECT_TRUE(contem(doc, parte)) << parte << "\n" << doc;
  // Without the identification file the report still names its captions.
  ds::Dataset vazio;
  d.identPaf = &vazio;
  ASSERT_TRUE(p.ImprimeDadosPaf_Dor00000(d, r));
  EXPECT_TRUE(contem(ultimoDocumento(), "\nNº DO LAUDO: \n"));
}

TEST_F(Station, GeraEadSignsThroughTheStationSigner) {
  auto p = impressora();
  ASSERT_TRUE(p.EmiteCupom("PRATO", 1000));
  ASSERT_TRUE(p.EmiteReducaoZ());
  const fs::path mf = dir / "Dados" / "MenuFiscal" / "MFISCAL.MF";
  ASSERT_TRUE(p.GERA_MF("01", mf));
  std::vector<std::pair<std::string, std::string>> chamadas;
  // A recording signer takes the place of the station's own. It refers to the local chamadas, so
  // it must be removed before this test ends, which happens below once the calls are checked.
  SetEadSigner([&](const fs::path& a, std::string_view m) {
    chamadas.emplace_back(a.string(), std::string(m));
    return std::string(256, 'A');
  });
  std::string saida;
  EXPECT_EQ(p.geraEad(mf, "0", saida), std::string(256, 'A'));
  EXPECT_EQ(saida, std::string(256, 'A'));
  ASSERT_EQ(chamadas.size(), 1u);
  EXPECT_EQ(chamadas[0], std::make_pair(mf.string(), std::string("0")));
  // Neither a missing file nor an unknown mode may reach the signer, so the count of calls stays
  // at one.
  EXPECT_THROW(p.geraEad(dir / "nao existe.txt", "1", saida), std::runtime_error);
  EXPECT_THROW(p.geraEad(mf, "2", saida), std::runtime_error);
  EXPECT_EQ(chamadas.size(), 1u);

  // The station's own signer: key from the settings, mode "0" leaves the
  // file and gives the text of its separate signature file.
  SetEadSigner({});
  sign::GenerateKeyFiles(dir);
  kal::settings().set(sign::kSettingKeyFile, "ead_private.pem");
  // Mode "0" is tested before mode "1" because the latter changes the file, and the detached
  // signature covers the bytes as they are now.
  const std::string antes = kal::ReadFileBytes(mf);
  const std::string assinatura = p.geraEad(mf, "0", saida);
  EXPECT_EQ(kal::ReadFileBytes(mf), antes);
  EXPECT_EQ(assinatura.size(), 256u);
  // The separate file holds the letters EAD followed by the signature, the form that the detached
  // check reads.
  kal::WriteFileAtomic(dir / "Dados" / "MenuFiscal" / "MFISCAL.txt", "EAD" + assinatura);
  const auto v = sign::VerifyDetached(mf, dir / "Dados" / "MenuFiscal" / "MFISCAL.txt", sign::PublicKeyFromSettings());
  EXPECT_TRUE(v.valid) << v.reason;
  // Mode "1" appends the record to the file itself.
  p.geraEad(mf, "1", saida);
  EXPECT_TRUE(sign::VerifyFile(mf, sign::PublicKeyFromSettings()).valid);
}

TEST_F(Station, InstalledPrinterMatchesItsStation) {
  EstadoEcf e;
  e.nrSerie = "BE091410100011223344";
  e.idTipoImpFis = 34;
  e.grandeTotal = 56875898;
  e.coo = 28987;
  e.crz = 412;
  // Installing writes the printer's state and the matching station record together, so the check
  // passes at once.
  InstalaImpressoraSimulada(dir, e, "");
  SimulatedFiscalPrinter p(dir);
  EXPECT_TRUE(p.VerificaSerialImp({true, "", "01", "BE091410100011223344"})) << p.UltimoErro();
  // The COO is given as six digits with leading zeros, 28987 as "028987".
  EXPECT_EQ(p.Nr_Cupom("", ""), "028987");
  ASSERT_TRUE(p.EmiteCupom("PRATO", 100));
  // The sale raised the printer's grand total but not the one in the station record. They disagree
  // until the printer is registered again.
  EXPECT_FALSE(p.VerificaSerialImp({true, "", "01", ""}));
  RegistraImpressoraNaEstacao(p, "");
  EXPECT_TRUE(p.VerificaSerialImp({true, "", "01", ""}));
  // An installed printer is not overwritten unless the last argument asks for it. The replacement
  // drops the sale made above, so the COO returns from 28988 to 28987 and the document memory is
  // empty.
  EXPECT_THROW(InstalaImpressoraSimulada(dir, e, ""), std::runtime_error);
  InstalaImpressoraSimulada(dir, e, "", true);
  EXPECT_EQ(SimulatedFiscalPrinter(dir).Nr_Cupom("", ""), "028987") << "a replaced printer starts from its new state";
  EXPECT_TRUE(SimulatedFiscalPrinter(dir).Mfd().empty());
  e.nrSerie = "BE0914101000112233445";  // 21 characters
  // The serial field holds at most 20 characters, and the permission to replace does not lift that
  // limit.
  EXPECT_THROW(InstalaImpressoraSimulada(dir, e, "", true), std::runtime_error);
}
