// The card-change file: a full line of each register from a small fixture,
// the cases of its fields that the tax rules fix, and the file written
// whole and signed, or not at all.
#include "Cli_kal00700/legal/troco_cartao.h"

#include <gtest/gtest.h>

#include "Cli_kal00700/legal/campos_legais.h"
#include "dor00001/scripted_printer.h"
#include "fixture.h"
#include "kal/files.h"
#include "kal/rtl.h"
#include "kal/text.h"

using namespace cli::legal;
using namespace legaltest;
using ds::FieldType;

namespace {

// CNPJ and IE are punctuated on purpose: the lines must carry them cleaned, 255.123.456 as
// 255123456. Printer type 34 is the one that H1 turns into brand and model.
cli::station::StationValues Station() {
  cli::station::StationValues s;
  s.CDFILIAL = "0001";
  s.CDCAIXA = "001";
  s.IDESQUEMA = "007";
  s.CDINSJUREMPR = "12.345.678/0001-95";
  s.CDINSCESTAEMPR = "255.123.456";
  s.CDINSCMUNIEMPR = "0045678";
  s.NMRAZSOCEMPR = "Cantina Bela Vista Ltda";
  s.IDTIPOIMPFIS = 34;
  s.MFADICIONAL = "S";
  return s;
}

// The establishment goes through EstabelecimentoDaEstacao, so the line tests also cover the
// cleaning of the station's values. The type is a parameter for the test of a printer that the
// table does not have.
ValoresTroco Valores(int tipo = 34) {
  ValoresTroco v;
  v.estabelecimento = EstabelecimentoDaEstacao(Station());
  v.nrSerieEcf = "BE091410100011223344";
  v.mfAdicional = "S";
  v.idTipoImpFis = tipo;
  return v;
}

// The rows are positional: date, administrator, the two coupon numbers, value and buyer. A new
// column in the middle would shift the values of every test below.
ds::Dataset Movimentos(const std::vector<std::vector<ds::Value>>& rows) {
  // clang-format off
  return Make({{"DTENTRVENDA", FieldType::DateTime}, {"CDADMINCART"}, {"NRCUPOMFIS"}, {"NRCONTCUPOMFISC"},
               {"VRMOVIVEND", FieldType::Float}, {"NRINSCRCONS"}},
              rows);
  // clang-format on
}

// CNPJ, IE and IM in fourteen characters each, 42 in all, the last two filled with blanks on the
// right. H1 and H9 both carry this block right after their type.
const std::string kRegistracoes =
    "12345678000195"
    "255123456     "
    "0045678       ";

}  // namespace

TEST(TrocoCartao, OneLineOfEachRegister) {
  // Two rows with a buyer and two without, one null and one of blanks only, which must be treated
  // alike. The first row fills its coupon fields and the last has shorter numbers, 452 and 38,
  // which are filled with blanks on the left where the value is filled with zeros.
  ds::Dataset m = Movimentos({
      {kal::EncodeDateTime(2024, 3, 5, 10, 20, 0), "01.027.058/0001-91", "004521", "000387", 12.5, "100.453.756-58"},
      {kal::EncodeDateTime(2024, 3, 5, 11, 0, 0), "01027058000191", "004522", "000388", 5.0, nullptr},
      {kal::EncodeDateTime(2024, 3, 5, 11, 5, 0), "01027058000191", "004523", "000389", 5.0, "   "},
      {kal::EncodeDateTime(2024, 3, 6, 9, 0, 0), "", "452", "38", 0.0, "12345678000195"},
  });
  const auto l = LinhasTrocoCartao(m, Valores());
  // H1, two H2 and H9: four rows went in, but those without a buyer give no line.
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0], "H1" + kRegistracoes + kal::TamFixo("Cantina Bela Vista Ltda", 50) + "BE091410100011223344" + "S" +
                      "ECF-IF " + kal::TamFixo("BEMATECH", 20) + kal::TamFixo("MP-4200 TH FI II", 20));
  // The buyer's CPF without its punctuation; 12.5 as 1250.
  // clang-format off
  EXPECT_EQ(l[1], "H2" "01027058000191" "004521" "000387" "0000000001250" "20240305" "00010045375658" "0000000");
  // clang-format on
  // Rows without a buyer are neither written nor counted; an administrator
  // without CNPJ gets fourteen zeros; 0 gives thirteen zeros.
  // clang-format off
  EXPECT_EQ(l[2], "H2" + Z(14) + "   452" "    38" + Z(13) + "20240306" "12345678000195" "0000000");
  // clang-format on
  EXPECT_EQ(l[3], "H9" + kRegistracoes + "000002");
  // H1 is 2 + 42 + 50 + 20 + 1 + 7 + 20 + 20 = 162, H2 is 2 + 14 + 6 + 6 + 13 + 8 + 14 + 7 = 70
  // and H9 is 2 + 42 + 6 = 50.
  const std::size_t tamanhos[] = {162, 70, 70, 50};
  for (std::size_t i = 0; i < l.size(); ++i) EXPECT_EQ(kal::Utf8Length(l[i]), tamanhos[i]) << l[i];
}

TEST(TrocoCartao, AnIntervalWithoutMovementGivesHeaderAndTrailer) {
  ds::Dataset m = Movimentos({});
  const auto l = LinhasTrocoCartao(m, Valores());
  // No rows is a valid result here and not an error: the trailer simply counts 000000.
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].substr(0, 2), "H1");
  EXPECT_EQ(l[1], "H9" + kRegistracoes + "000000");
}

TEST(TrocoCartao, APrinterTypeOutsideTheTableLeavesBrandAndModelBlank) {
  ds::Dataset m = Movimentos({});
  const auto l = LinhasTrocoCartao(m, Valores(20));
  // Brand and model start at 122, after type, registrations, name, serial, additional letter and
  // the seven characters of the printer kind. They are blanked and not left out, so the line keeps
  // its 162 characters.
  EXPECT_EQ(kal::Utf8Substr(l[0], 122, 40), Sp(40));
  EXPECT_EQ(kal::Utf8Length(l[0]), 162u);
}

TEST(TrocoCartao, AValueTooWideForItsFieldStopsTheFile) {
  // Each row has one value that does not fit: twelve integer digits make fourteen with the cents,
  // for thirteen places; a coupon number of seven digits for six; and two documents of fifteen for
  // fourteen. Cutting them would write a wrong number, so the whole file stops.
  const struct {
    const char* coluna;
    std::vector<ds::Value> row;
  } cases[] = {
      {"VRMOVIVEND", {kal::EncodeDate(2024, 3, 5), "1", "1", "1", 123456789012.0, "12345678909"}},
      {"NRCUPOMFIS", {kal::EncodeDate(2024, 3, 5), "1", "1234567", "1", 1.0, "12345678909"}},
      {"NRINSCRCONS", {kal::EncodeDate(2024, 3, 5), "1", "1", "1", 1.0, "123456789012345"}},
      {"CDADMINCART", {kal::EncodeDate(2024, 3, 5), "123456789012345", "1", "1", 1.0, "12345678909"}},
  };
  for (const auto& c : cases) {
    ds::Dataset m = Movimentos({c.row});
    try {
      LinhasTrocoCartao(m, Valores());
      ADD_FAILURE() << c.coluna << ": no error";
    } catch (const cli::registers::ValorForaDoCampo& e) {
      // The message must name register and column, so that the user can find the value that
      // stopped the file.
      EXPECT_NE(std::string(e.what()).find(std::string("H2: ") + c.coluna), std::string::npos) << e.what();
    }
  }
}

TEST(TrocoCartao, NameOfTheFile) {
  // Branch, cash desk and the day of generation as yyyymmdd, with no separator between them. The
  // interval is not part of the name.
  EXPECT_EQ(NomeArquivoTroco("0001", "001", kal::EncodeDate(2024, 4, 2)), "TROCOCARTAO_000100120240402.TXT");
}

// ---- the generation ---------------------------------------------------------

struct TrocoGeracao : Estacao {
  cli::station::StationValues st = Station();
  dor00001::ScriptedFiscalPrinter printer;
  // One movement with a buyer, so the default file has one H2. The tests assign another packet
  // before the call, and busca returns the one held at that moment.
  ds::Dataset pacote = Movimentos(
      {{kal::EncodeDateTime(2024, 3, 5, 10, 0, 0), "01027058000191", "004521", "000387", 20.0, "12345678909"}});
  AmbienteTroco amb() {
    AmbienteTroco a;
    a.station = &st;
    a.stationDir = dir;
    a.diretorio = saida();
    a.printer = &printer;
    a.busca = [this](const std::string&, const std::string&, kal::TDateTime, kal::TDateTime) {
      return kal::ServerResult<ds::Dataset>(pacote);
    };
    a.agora = [] { return kal::EncodeDateTime(2024, 4, 2, 9, 0, 0); };
    return a;
  }
};

TEST_F(TrocoGeracao, WrittenSignedAndReplacedOnTheSameDay) {
  AmbienteTroco a = amb();
  std::string arquivo, motivo;
  ASSERT_TRUE(
      geraArqvTrocoCartao("0001", "001", kal::EncodeDate(2024, 3, 1), kal::EncodeDate(2024, 3, 31), arquivo, a, motivo))
      << motivo;
  EXPECT_EQ(arquivo, (saida() / "TROCOCARTAO_000100120240402.TXT").string());
  EXPECT_EQ(printer.ChamadasDe("geraEad").size(), 1u);
  EXPECT_EQ(printer.ChamadasDe("geraEad")[0].argumentos[1], "1");
  // The scripted printer appends its EAD record as a signer does.
  auto linhas = Lines(kal::ReadFileBytes(arquivo));
  // H1, H2, H9 and the EAD record. The trailer counts the H2 lines only, hence 000001.
  ASSERT_EQ(linhas.size(), 4u);
  EXPECT_EQ(linhas[2], "H9" + kRegistracoes + "000001");
  EXPECT_EQ(linhas[3].substr(0, 3), "EAD");

  // Again on the same day, with another interval: the first file is replaced.
  pacote = Movimentos({});
  // The packet is empty this time, so the line count tells the two files apart: H1, H9 and EAD,
  // three lines and not four.
  ASSERT_TRUE(
      geraArqvTrocoCartao("0001", "001", kal::EncodeDate(2024, 2, 1), kal::EncodeDate(2024, 2, 2), arquivo, a, motivo));
  linhas = Lines(kal::ReadFileBytes(arquivo));
  ASSERT_EQ(linhas.size(), 3u);
  EXPECT_EQ(linhas[1], "H9" + kRegistracoes + "000000");
  // A single entry also shows that no temporary file stays behind.
  EXPECT_EQ(arquivos(), std::vector<std::string>{"TROCOCARTAO_000100120240402.TXT"});
}

TEST_F(TrocoGeracao, AFailedSignatureLeavesTheOlderFileAndGivesItsReason) {
  const fs::path antigo = saida() / "TROCOCARTAO_000100120240402.TXT";
  // The older file has the very name that the generation will use, so a run that wrote over it
  // before the signature was done would lose this content.
  kal::WriteFileAtomic(antigo, "older\r\n");
  printer.Responde("geraEad", false, "no key");
  AmbienteTroco a = amb();
  std::string arquivo, motivo;
  EXPECT_FALSE(geraArqvTrocoCartao("0001", "001", kal::EncodeDate(2024, 3, 1), kal::EncodeDate(2024, 3, 31), arquivo, a,
                                   motivo));
  EXPECT_NE(motivo.find("no key"), std::string::npos) << motivo;
  EXPECT_EQ(kal::ReadFileBytes(antigo), "older\r\n");
  EXPECT_EQ(arquivos(), std::vector<std::string>{"TROCOCARTAO_000100120240402.TXT"});
}

TEST_F(TrocoGeracao, AValueTooWideWritesNothing) {
  // 1e13 has fourteen integer digits, already more than the thirteen places before the cents are
  // added.
  pacote = Movimentos({{kal::EncodeDate(2024, 3, 5), "1", "1", "1", 1e13, "12345678909"}});
  AmbienteTroco a = amb();
  std::string arquivo, motivo;
  EXPECT_FALSE(geraArqvTrocoCartao("0001", "001", kal::EncodeDate(2024, 3, 1), kal::EncodeDate(2024, 3, 31), arquivo, a,
                                   motivo));
  EXPECT_NE(motivo.find("H2: VRMOVIVEND"), std::string::npos) << motivo;
  EXPECT_TRUE(arquivos().empty());
  // The lines are built before the printer is asked to sign, so a value that does not fit never
  // gets as far as geraEad.
  EXPECT_TRUE(printer.ChamadasDe("geraEad").empty());
}

TEST_F(TrocoGeracao, AServiceErrorIsShownOnceAndWritesNothing) {
  AmbienteTroco a = amb();
  // Replaces the stub of amb() for this test alone. An ErrorText in the result stands for a call
  // that failed, not for an empty packet.
  a.busca = [](const std::string&, const std::string&, kal::TDateTime, kal::TDateTime) {
    return kal::ServerResult<ds::Dataset>(kal::ErrorText{"connection refused"});
  };
  std::string arquivo, motivo;
  EXPECT_FALSE(geraArqvTrocoCartao("0001", "001", kal::EncodeDate(2024, 3, 1), kal::EncodeDate(2024, 3, 31), arquivo, a,
                                   motivo));
  EXPECT_TRUE(motivo.empty());  // already shown
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_NE(sink.messages[0].text.find("connection refused"), std::string::npos);
  EXPECT_NE(sink.messages[0].text.find("getTrocoCartao"), std::string::npos);
  EXPECT_TRUE(arquivos().empty());
}
