// The Movimento por ECF file: its name, an interval without movement, the
// replacement on the same day and the failures that leave no file.
#include "Cli_kal00700/registers/movimento_ecf.h"

#include <gtest/gtest.h>

#include "Srv_kal00700/services_redz.h"
#include "dor00001/scripted_printer.h"
#include "fixture.h"
#include "kal/files.h"
#include "kal/rtl.h"
#include "kal/text.h"

using namespace cli::registers;
using namespace legaltest;

// The serial takes fourteen places between the six-digit code and the date, written as ddmmyyyy. A
// longer serial keeps its end: of the twenty characters of BE091410100011223344 only the last
// fourteen, 10100011223344, go into the name.
TEST(MovimentoEcf, NameFromTheStationSerialAndToday) {
  const kal::TDateTime hoje = kal::EncodeDate(2024, 4, 2);
  // clang-format off
  EXPECT_EQ(NomeArquivoMovimentoEcf("020104", "BE091410100011223344", hoje), "02010410100011223344" "02042024.txt");
  // A short serial is filled with zeros on the left: BE0912 gets eight of them before its six
  // characters. An empty one becomes fourteen zeros, so the name keeps its length.
  EXPECT_EQ(NomeArquivoMovimentoEcf("020104", "BE0912", hoje), "02010400000000BE0912" "02042024.txt");
  // clang-format on
  EXPECT_EQ(NomeArquivoMovimentoEcf("020104", "", hoje), "020104" + Z(14) + "02042024.txt");
}

// The seven packets of an interval without movement.
std::vector<ds::Dataset> SemMovimento() {
  // The packets have neither columns nor rows. Their number comes from the service's constant
  // because a vector of another size is refused, as the failure test shows with three.
  std::vector<ds::Dataset> v(srv::kMovtoPackets);
  for (auto& d : v) d.CreateDataSet();
  return v;
}

struct MovimentoGeracao : Estacao {
  cli::station::StationValues st;
  dor00001::ScriptedFiscalPrinter printer;
  AlteracaoEmMemoria check;
  std::vector<std::string> series;  // asked of getDadosMovtoECF
  // The answer of the next service call. busca reads it when it is called, so a test may change it
  // after amb() and the same environment returns the new value.
  kal::ServerResult<std::vector<ds::Dataset>> resposta = SemMovimento();
  void SetUp() override {
    Estacao::SetUp();
    st.CDFILIAL = "0001";
    st.CDCAIXA = "001";
    st.IDESQUEMA = "007";
    st.IDTIPOIMPFIS = 34;
    st.MFADICIONAL = "S";
    st.NRSERIEECF = "BE091410100011223344";
  }
  // The environment points at members of the fixture and busca captures this, so it must not
  // outlive the fixture. The clock is fixed at 2 April 2024, which gives the 02042024 of the file
  // names.
  AmbienteMovimentoEcf amb() {
    AmbienteMovimentoEcf a;
    a.station = &st;
    a.stationDir = dir;
    a.diretorio = saida();
    a.printer = &printer;
    a.check = &check;
    a.busca = [this](const std::string&, const std::string&, const std::string& serie, const std::string&,
                     const std::string&, kal::TDateTime, kal::TDateTime) {
      series.push_back(serie);
      return resposta;
    };
    a.cnpjEmpresa = [](const std::string&) { return std::string("12.345.678/0001-95"); };
    a.verificaMovCaixa = [](std::string_view, std::string_view, std::string_view) { return false; };
    a.agora = [] { return kal::EncodeDateTime(2024, 4, 2, 9, 0, 0); };
    return a;
  }
};

TEST_F(MovimentoGeracao, AnIntervalWithoutMovementGivesTheR01LineOnly) {
  AmbienteMovimentoEcf a = amb();
  std::string nome, motivo;
  ASSERT_TRUE(geraArqvVendasDigital("EP0813", "EP0813", kal::EncodeDate(2024, 3, 1), kal::EncodeDate(2024, 3, 31), nome,
                                    a, motivo))
      << motivo;
  // No TAVOLO.CDS: the station serial is empty.
  EXPECT_EQ(nome, "020104" + Z(14) + "02042024.txt");  // the national code of type 34
  // One query, made with the serial asked for and not with the station's empty one.
  EXPECT_EQ(series, std::vector<std::string>{"EP0813"});
  // The R01 line and the EAD record the scripted printer appends.
  const auto l = Lines(kal::ReadFileBytes(saida() / nome));
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[1].substr(0, 3), "EAD");
  // The last field checked below starts at 290 and takes 20 characters, two dates of eight and
  // four more, which ends the line at 310.
  EXPECT_EQ(kal::Utf8Length(l[0]), 310u);
  EXPECT_EQ(l[0].substr(0, 23), "R01EP0813              ");
  EXPECT_EQ(l[0].substr(71, 10), "010001    ");
  EXPECT_EQ(l[0].substr(290, 20),
            "20240301"
            "20240331"
            "0201");
  // The station serial differs from the configured one: the identification
  // test marks the model.
  EXPECT_EQ(l[0].substr(51, 20), "MP-4200 TH FI II????");
  ASSERT_EQ(printer.ChamadasDe("geraEad").size(), 1u);
}

TEST_F(MovimentoGeracao, GeneratingTwiceOnOneDayReplacesTheFileWhateverTheSerial) {
  AmbienteMovimentoEcf a = amb();
  std::string nome1, nome2, motivo;
  ASSERT_TRUE(geraArqvVendasDigital("EP0813", "EP0813", kal::EncodeDate(2024, 3, 1), kal::EncodeDate(2024, 3, 2), nome1,
                                    a, motivo));
  ASSERT_TRUE(geraArqvVendasDigital("BE0912", "BE0912", kal::EncodeDate(2024, 3, 1), kal::EncodeDate(2024, 3, 2), nome2,
                                    a, motivo));
  // The name depends on the station's serial and the day, not on the ECF asked for, so the second
  // call meets the file of the first.
  EXPECT_EQ(nome1, nome2);
  EXPECT_EQ(arquivos(), std::vector<std::string>{nome1});
  // The serial follows the three characters of R01. Finding the second one in the first line shows
  // that the content was replaced and not appended to.
  EXPECT_EQ(Lines(kal::ReadFileBytes(saida() / nome1))[0].substr(3, 6), "BE0912");
}

TEST_F(MovimentoGeracao, FailuresWriteNoFile) {
  AmbienteMovimentoEcf a = amb();
  std::string nome, motivo;
  // A service error: shown by MensagemMetodo, no second reason.
  resposta = kal::ErrorText{"timeout"};
  EXPECT_FALSE(geraArqvVendasDigital("EP0813", "EP0813", kal::EncodeDate(2024, 3, 1), kal::EncodeDate(2024, 3, 2), nome,
                                     a, motivo));
  EXPECT_TRUE(motivo.empty());
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_NE(sink.messages[0].text.find("getDadosMovtoEcf"), std::string::npos) << sink.messages[0].text;
  // A movement of the wrong shape.
  resposta = std::vector<ds::Dataset>(3);
  EXPECT_FALSE(geraArqvVendasDigital("EP0813", "EP0813", kal::EncodeDate(2024, 3, 1), kal::EncodeDate(2024, 3, 2), nome,
                                     a, motivo));
  EXPECT_NE(motivo.find("3 packets"), std::string::npos) << motivo;
  // A failed signature.
  resposta = SemMovimento();
  // The movement is whole again so that the run gets as far as the signature, where the scripted
  // printer refuses.
  printer.Responde("geraEad", false, "no key");
  EXPECT_FALSE(geraArqvVendasDigital("EP0813", "EP0813", kal::EncodeDate(2024, 3, 1), kal::EncodeDate(2024, 3, 2), nome,
                                     a, motivo));
  EXPECT_NE(motivo.find("no key"), std::string::npos) << motivo;
  EXPECT_TRUE(arquivos().empty());
}
