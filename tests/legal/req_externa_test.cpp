// The external requisitions file: a full line of each register from a small
// fixture, the W4 cases the tax rules fix, and the file written whole and
// signed by its route, or not at all.
#include "Cli_kal00700/legal/req_externa.h"

#include <gtest/gtest.h>

#include "Cli_kal00700/legal/campos_legais.h"
#include "fixture.h"
#include "kal/cripto.h"
#include "kal/files.h"
#include "kal/rtl.h"
#include "kal/text.h"

using namespace cli::legal;
using namespace legaltest;
using ds::FieldType;

namespace {

// CNPJ, IE, IM and name, in the order in which W1 writes them. The first three take fourteen
// characters each and the name fifty, which with the two of the register type makes 94.
cli::registers::Estabelecimento Loja() { return {"12345678000195", "255123456", "0045678", "Cantina Bela Vista Ltda"}; }

// The accented name is there for the upper-case rule of W2. The last two values, program and
// version, go to W3.
DesenvolvedoraW Desenvolvedora() {
  return {"98765432000198",     "256789012", "0012345", "Zelmora Sistemas de Automação Ltda",
          "Tavolo Restaurante", "4.2.17"};
}

// The rows are positional and must follow this column order. Only VRVENDA is given a type, as it
// is the one value that is scaled to cents.
ds::Dataset Requisicoes(const std::vector<std::vector<ds::Value>>& rows) {
  return Make({{"RE"}, {"PEDIDO"}, {"ORIGEM"}, {"STATUS"}, {"VRVENDA", FieldType::Float}}, rows);
}

}  // namespace

TEST(ReqExterna, OneLineOfEachRegister) {
  // The first row shows the filling and the second the limits. RE 123 becomes 000000123, while
  // 730000002 already has the nine digits; 45.9 becomes 4590 in fourteen digits and 0 gives
  // fourteen zeros. Both origins, DLV_TVL and DLV, are written as Internet, and PEDIDO does not
  // appear in the line.
  ds::Dataset r = Requisicoes({{"123", "00880001", "DLV_TVL", "R", 45.9}, {"730000002", "00880002", "DLV", "A", 0.0}});
  const auto l = LinhasReqExterna(r, Loja(), Desenvolvedora());
  ASSERT_EQ(l.size(), 6u);
  // clang-format off
  EXPECT_EQ(l[0], "W1" "12345678000195" "255123456     " "0045678       " + kal::TamFixo("Cantina Bela Vista Ltda", 50));
  // clang-format on
  // Upper case for the ASCII letters only: the accented ones stay as they are.
  // clang-format off
  EXPECT_EQ(l[1], "W2" "98765432000198" "256789012     " "0012345       " +
                      kal::TamFixo("ZELMORA SISTEMAS DE AUTOMAçãO LTDA", 50));
  // clang-format on
  EXPECT_EQ(l[2], "W3" + kal::TamFixo("TAVOLO RESTAURANTE", 50) + "4.2.17    ");
  // clang-format off
  EXPECT_EQ(l[3], "W4" "Internet" + Sp(12) + "R" "000000123" + Z(23) + "00000000004590");
  EXPECT_EQ(l[4], "W4" "Internet" + Sp(12) + "A" "730000002" + Z(23) + Z(14));
  // clang-format on
  // The trailer carries CNPJ and IE of the establishment, not the IM.
  // clang-format off
  EXPECT_EQ(l[5], "W5" "12345678000195" "255123456     " "000002");
  // clang-format on
  const std::size_t tamanhos[] = {94, 94, 62, 69, 69, 36};
  // Characters are counted, not bytes: the accented letters of W2 take two bytes each in UTF-8, so
  // its byte size is more than 94.
  for (std::size_t i = 0; i < l.size(); ++i) EXPECT_EQ(kal::Utf8Length(l[i]), tamanhos[i]) << l[i];
}

TEST(ReqExterna, TwelveIntegerDigitsFillTheValueAndMoreStopTheFile) {
  ds::Dataset cheio = Requisicoes({{"1", "", "", "A", 999999999999.99}});
  EXPECT_EQ(LinhasReqExterna(cheio, Loja(), Desenvolvedora())[3].substr(55), "99999999999999");
  // Each row breaks one column only, so the column named in the error can be no other. The first
  // value needs fifteen digits with its cents, the second has a sign for which the field has no
  // place, and the RE has ten digits for nine places.
  const struct {
    const char* coluna;
    std::vector<ds::Value> row;
  } cases[] = {
      {"VRVENDA", {"1", "", "", "A", 1234567890123.0}},
      {"VRVENDA", {"1", "", "", "A", -5.0}},
      {"RE", {"1234567890", "", "", "A", 1.0}},
  };
  for (const auto& c : cases) {
    ds::Dataset r = Requisicoes({c.row});
    try {
      LinhasReqExterna(r, Loja(), Desenvolvedora());
      // Reached only when the call did not throw. An exception of another type is not caught here
      // and fails the test by itself.
      ADD_FAILURE() << c.coluna << ": no error";
    } catch (const cli::registers::ValorForaDoCampo& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("W4: ") + c.coluna), std::string::npos) << e.what();
    }
  }
}

TEST(ReqExterna, NameOfTheFile) {
  EXPECT_EQ(NomeArquivoReqExterna(kal::EncodeDate(2024, 4, 2)), "RequisicaoExterna_20240402.TXT");
}

// ---- the generation ---------------------------------------------------------

struct ReqGeracao : Estacao {
  cli::station::StationValues st;
  // One requisition by default. busca copies it at the time of the call, so a test can replace it
  // before generating.
  ds::Dataset pacote = Requisicoes({{"123", "", "", "R", 45.9}});
  std::vector<std::string> assinados;
  void SetUp() override {
    // GoogleTest calls only the most derived SetUp, so the base has to be called by hand before
    // its directories are used.
    Estacao::SetUp();
    st.CDFILIAL = "0001";
    st.IDESQUEMA = "007";
    st.CDINSJUREMPR = "12.345.678/0001-95";
    st.CDINSCESTAEMPR = "255123456";
    st.CDINSCMUNIEMPR = "0045678";
    st.NMRAZSOCEMPR = "Cantina Bela Vista Ltda";
  }
  AmbienteReqExterna amb() {
    AmbienteReqExterna a;
    a.station = &st;
    a.stationDir = dir;
    a.diretorio = saida();
    a.busca = [this](const std::string&, kal::TDateTime, kal::TDateTime) {
      return kal::ServerResult<ds::Dataset>(pacote);
    };
    // The stub reads the file at the moment of signing, so assinados tells both how often the
    // route was called and what it was given.
    a.assina = [this](const fs::path& p) { assinados.push_back(kal::ReadFileBytes(p)); };
    a.agora = [] { return kal::EncodeDateTime(2024, 4, 2, 9, 0, 0); };
    return a;
  }
  // Writes the developer file where the generation looks for it below the station directory. The
  // values are stored ciphered and the lines must show them in clear. It has to run before the
  // generation; without it W2 and W3 come out blank.
  void gravaDadosTavolo() {
    const int k = kal::CriptoKey();
    // clang-format off
    ds::Dataset d = Make({{"NRCNPJZELMORA"}, {"INSCESTADUAL"}, {"INSCMUNICIPAL"}, {"DSRAZAOSOCIZEL"}, {"DSNOMECOMERCIAL"},
                          {"DSVERSAOTAVOLO"}},
                         {{kal::Cripto("98765432000198", k), kal::Cripto("256789012", k), kal::Cripto("0012345", k),
                           kal::Cripto("Zelmora Ltda", k), kal::Cripto("Tavolo", k), kal::Cripto("4.2.17", k)}});
    // clang-format on
    fs::create_directories(dir / "DADOS" / "CADASTROS");
    d.SaveToFile(dir / "DADOS" / "CADASTROS" / "DADOSTAVOLO.CDS");
  }
};

TEST_F(ReqGeracao, WrittenWholeAndSignedByItsRoute) {
  gravaDadosTavolo();
  AmbienteReqExterna a = amb();
  std::string arquivo, motivo;
  // The interval is given backwards, 10 March to 1 March, and is still accepted. busca ignores its
  // dates, so this shows only that the order is no ground for refusal.
  ASSERT_TRUE(geraArqReqExterna("0001", kal::EncodeDate(2024, 3, 10), kal::EncodeDate(2024, 3, 1), arquivo, a, motivo))
      << motivo;
  EXPECT_EQ(arquivo, (saida() / "RequisicaoExterna_20240402.TXT").string());
  const std::string bytes = kal::ReadFileBytes(arquivo);
  // The stub adds no record of its own, so the file on disk must still equal what was signed. Here
  // that is five lines: W1, W2, W3, one W4 and W5.
  ASSERT_EQ(assinados, std::vector<std::string>{bytes});  // the whole file went to the signature
  const auto l = Lines(bytes);
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[1].substr(0, 16), "W298765432000198");
  EXPECT_EQ(l[2], "W3" + kal::TamFixo("TAVOLO", 50) + "4.2.17    ");
  // clang-format off
  EXPECT_EQ(l[3], "W4" "Internet" + Sp(12) + "R" "000000123" + Z(23) + "00000000004590");
  // clang-format on
}

TEST_F(ReqGeracao, WithoutTheDeveloperFileW2AndW3AreBlank) {
  AmbienteReqExterna a = amb();
  std::string arquivo, motivo;
  ASSERT_TRUE(geraArqReqExterna("0001", kal::EncodeDate(2024, 3, 1), kal::EncodeDate(2024, 3, 31), arquivo, a, motivo));
  const auto l = Lines(kal::ReadFileBytes(arquivo));
  // The registers stay in the file with their full length, 94 and 62 characters with the type, so
  // the later lines keep their places.
  EXPECT_EQ(l[1], "W2" + Sp(92));
  EXPECT_EQ(l[2], "W3" + Sp(60));
}

TEST_F(ReqGeracao, AnIntervalWithoutRequisitionsWritesNoFile) {
  pacote = Requisicoes({});
  AmbienteReqExterna a = amb();
  std::string arquivo, motivo;
  EXPECT_FALSE(
      geraArqReqExterna("0001", kal::EncodeDate(2024, 3, 1), kal::EncodeDate(2024, 3, 31), arquivo, a, motivo));
  // Unlike the card-change file, which is written with header and trailer alone, this one is
  // refused when it has no rows. The empty assinados below shows that the refusal comes before the
  // signature.
  EXPECT_NE(motivo.find(kSemRequisicoes), std::string::npos) << motivo;
  EXPECT_TRUE(arquivos().empty());
  EXPECT_TRUE(assinados.empty());
}

TEST_F(ReqGeracao, AFailedSignatureLeavesNoFile) {
  AmbienteReqExterna a = amb();
  // Takes the place of the recording stub. The generation must catch the exception, hand its text
  // over unchanged as the reason and remove what it had written.
  a.assina = [](const fs::path&) { throw std::runtime_error("the signing library could not sign"); };
  std::string arquivo, motivo;
  EXPECT_FALSE(
      geraArqReqExterna("0001", kal::EncodeDate(2024, 3, 1), kal::EncodeDate(2024, 3, 31), arquivo, a, motivo));
  EXPECT_EQ(motivo, "the signing library could not sign");
  EXPECT_TRUE(arquivos().empty());
}
