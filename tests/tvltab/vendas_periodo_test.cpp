// Vendas do Período in the Menu Fiscal on a demo station (March 2024): the
// page and its checks, the generator started as a child process with the
// command line as one argument, the wait and its time limit with stand-in
// generators, and the signed file of the lines the real generator stored.
#include <sys/stat.h>

#include <chrono>
#include <fstream>

#include "Cli_kal00700/messages/catalogue.h"
#include "kal/settings.h"
#include "kal/text.h"
#include "sign/ead.h"
#include "sign/keys.h"
#include "tests/paf_ecf/paf_ecf_fixture.h"

namespace {

std::string msg(const char* key) { return cli::msgPadrao().Msg(key); }

// Fixture for the tests of this page, set up anew before each one. substituto swaps the generator
// for a script, abre walks the menu to the page and ler reads back what a script wrote. A test
// that skips substituto runs whichever generator the base fixture has set.
class VendasPeriodo : public PafEcfTest {
 protected:
  void SetUp() override {
    PafEcfTest::SetUp();
    criaEstacao(5);
  }
  // A stand-in generator: a shell script of the station.
  fs::path substituto(const std::string& corpo) {
    // Every call rewrites the same script and resets the form's generator hooks, so a second call
    // within a test replaces the first behaviour. A test that wants another path or another
    // processoRodando has to set it after this call, as the failure test does.
    fs::path p = dir / "substituto.sh";
    std::ofstream(p) << "#!/bin/sh\n" << corpo << "\n";
    // The stream above is a temporary, closed at the end of its statement, so the script is
    // complete here. It was created without the execute bit, which starting it as a program needs.
    chmod(p.c_str(), 0755);
    form->geradorVendasPeriodo = p;
    form->processoRodando = [](std::string_view) { return false; };
    form->intervaloEspera = 20;
    return p;
  }
  // An ASSERT that fails in here leaves only this helper, not the calling test, which goes on with
  // its next line.
  void abre() {
    ASSERT_TRUE(form->Click("blbMaisOpcoes"));
    ASSERT_TRUE(form->Click("blbVendaPeriodo"));
    ASSERT_EQ(form->ntbMenuFiscal.page, "SINTEGRA");
    ASSERT_EQ(form->ntbGeracao.page, "Sintegra");
  }
  std::vector<std::string> ler(const fs::path& p) {
    std::vector<std::string> r;
    std::ifstream in(p);
    for (std::string l; std::getline(in, l);) r.push_back(l);
    return r;
  }
};

}  // namespace

TEST_F(VendasPeriodo, TheRealGeneratorsLinesBecomeTheSignedFile) {
  abre();
  EXPECT_EQ(form->ntbMenuFiscal.geometry.height, 271);
  EXPECT_FALSE(form->sbtLeituraX.enabled);  // the menu waits
  form->SetText("edtDataIniSint", "01/03/2024");
  form->SetText("edtDataFinSint", "05/03/2024");
  form->intervaloEspera = 20;
  ASSERT_TRUE(form->Click("sbtGeraSintegra"));
  ASSERT_EQ(form->ntbMenuFiscal.page, "SINTEGRA NOVO") << (textos().empty() ? "" : textos().back());
  EXPECT_EQ(form->ntbMenuFiscal.geometry.height, 116);
  ASSERT_EQ(dialogs->ChamadasDe("AtivaProcesso").size(), 1u);
  EXPECT_EQ(dialogs->ChamadasDe("DesativaProcesso").size(), 1u);
  // Two buttons with near names: sbtGeraSintegra ran the generator, which stored the lines, and
  // sbtGerarSintegra now turns the stored lines into the signed file.
  ASSERT_TRUE(form->Click("sbtGerarSintegra"));
  ASSERT_FALSE(form->arquivoGerado.empty()) << (textos().empty() ? "" : textos().back());
  EXPECT_EQ(textos().back(), msg("Diretorio_Sintegra") + " " + (dir / "Dados" / "MenuFiscal").string() +
                                 " Arquivo: " + form->arquivoGerado.filename().string());
  const sign::Verification v =
      sign::VerifyFile(form->arquivoGerado, sign::PublicKey::FromPemFile(dir / "ead_public.pem"));
  EXPECT_TRUE(v.valid) << v.reason;
  const ArquivoPaf a = LeArquivo(form->arquivoGerado);
  EXPECT_TRUE(a.crlf);
  ASSERT_GT(a.linhas.size(), 10u);
  for (const Linha& l : a.linhas) EXPECT_EQ(l.texto.size(), 126u) << l.texto;
  EXPECT_EQ(a.linhas.front().texto.substr(0, 2), "10");
  // Sixteen characters from offset 107 hold both dates as year, month and day without a separator:
  // 01/03/2024 and 05/03/2024 become 20240301 and 20240305.
  EXPECT_EQ(a.linhas.front().texto.substr(107, 16), "2024030120240305");
  EXPECT_EQ(a.linhas.back().texto.substr(0, 2), "90");

  // A station whose register has no stored line: the catalogue's message, no file.
  form->arquivoGerado.clear();
  // arquivoGerado was cleared first, so the last check below proves that this click set no file;
  // otherwise it would still hold the earlier path.
  form->station.CDCAIXA = "009";
  ASSERT_TRUE(form->Click("sbtGerarSintegra"));
  EXPECT_EQ(textos().back(), msg("NOTFOUD_SINTEGRA"));
  EXPECT_TRUE(form->arquivoGerado.empty());
}

TEST_F(VendasPeriodo, TheCommandLineIsOneArgumentWithTheTypedDates) {
  // The script writes three lines: the argument count, the first argument and the station
  // directory from its environment. A count of 1 proves that the command line was not split.
  substituto("printf '%s\\n' \"$#\" \"$1\" \"$MENUFISCAL_STATION\" > \"$MENUFISCAL_STATION/args.txt\"");
  abre();
  // Short forms pass the check and reach the generator as typed, neither padded nor expanded:
  // 1/3/2024 and 02/03/24 are in the expected text as they stand.
  form->SetText("edtDataIniSint", "1/3/2024");
  form->SetText("edtDataFinSint", "02/03/24");
  ASSERT_TRUE(form->Click("sbtGeraSintegra"));
  EXPECT_EQ(form->ntbMenuFiscal.page, "SINTEGRA NOVO");
  const auto& s = form->station;
  EXPECT_EQ(ler(dir / "args.txt"),
            (std::vector<std::string>{"1",
                                      "SINTEGRA_" + s.CDEMPRESA + "_1/3/2024_02/03/24_" + s.CDINSCESTAEMPR + "_A_" +
                                          s.CDFILIAL + "_" + s.CDCAIXA + "_" + s.CDLOJA + "_",
                                      kal::StationDir().string()}));
  EXPECT_EQ(dialogs->ChamadasDe("AtivaProcesso").at(0).argumentos.at(1), msg("Aguarde_Gerando_Sintegra"));

  // SPED: the book after the dates; a branch in the Federal District sends
  // "DIGITAL" and labels the button "Arquivo Digital".
  ASSERT_TRUE(form->Click("BlendedBitBtn8"));
  form->station.SGESTADOFILI = "DF";
  abre();
  EXPECT_EQ(form->sbtGeraSped.caption, "Arquivo Digital");
  ASSERT_TRUE(form->Click("sbtMudaSped"));
  EXPECT_EQ(form->ntbGeracao.page, "Sped");
  form->SetText("edtDataIniVenda", "01/03/2024");
  form->SetText("edtDataFinVenda", "31/03/2024");
  ASSERT_TRUE(form->Click("sbtGeraSped"));
  EXPECT_EQ(textos().back(), msg("LivroMag_Inf"));
  EXPECT_EQ(form->focus, "edtLivroMag");
  form->SetText("edtLivroMag", "10");
  ASSERT_TRUE(form->Click("sbtGeraSped"));
  // The book 10 stands where the SINTEGRA line has the fixed A, between CDINSCESTAEMPR and
  // CDFILIAL.
  EXPECT_EQ(ler(dir / "args.txt").at(1), "DIGITAL_" + s.CDEMPRESA + "_01/03/2024_31/03/2024_" + s.CDINSCESTAEMPR +
                                             "_10_" + s.CDFILIAL + "_" + s.CDCAIXA + "_" + s.CDLOJA + "_");
  EXPECT_EQ(dialogs->ChamadasDe("AtivaProcesso").back().argumentos.at(1), msg("Aguarde_Gerando_Sped"));
}

TEST_F(VendasPeriodo, DatesAreCheckedBeforeTheStart) {
  // Leaves a file behind if it is ever run; its absence at the end shows that no refused date got
  // as far as the start.
  substituto("touch \"$MENUFISCAL_STATION/iniciou\"");
  abre();
  // clang-format off
  struct Caso { const char* ini; const char* fim; const char* chave; const char* foco; };
  // clang-format on
  for (const Caso& c : {Caso{"", "05/03/2024", "DataIni_Invalida", "edtDataIniSint"},
                        Caso{"32/03/2024", "05/03/2024", "DataIni_Invalida", "edtDataIniSint"},
                        Caso{"01/03/2024", "2024-03-05", "DataFin_Invalida", "edtDataFinSint"}}) {
    // Both fields are set anew for each case, so nothing carries over. The third case has a good
    // start date, so it gets past the first check and is refused for the end date, whose
    // year-first form is not accepted.
    form->SetText("edtDataIniSint", c.ini);
    form->SetText("edtDataFinSint", c.fim);
    ASSERT_TRUE(form->Click("sbtGeraSintegra"));
    EXPECT_EQ(textos().back(), msg(c.chave));
    EXPECT_EQ(form->focus, c.foco);
    EXPECT_EQ(form->ntbMenuFiscal.page, "SINTEGRA");
  }
  EXPECT_FALSE(fs::exists(dir / "iniciou"));
  EXPECT_TRUE(dialogs->ChamadasDe("AtivaProcesso").empty());
}

TEST_F(VendasPeriodo, AFailedStartAFailureAndTheTimeLimitAreReported) {
  abre();
  form->SetText("edtDataIniSint", "01/03/2024");
  form->SetText("edtDataFinSint", "05/03/2024");
  // A generator that is not there: said at once, the page stays.
  substituto("");
  form->geradorVendasPeriodo = dir / "naoexiste";
  ASSERT_TRUE(form->Click("sbtGeraSintegra"));
  EXPECT_NE(textos().back().find("Não foi possível iniciar o gerador " + (dir / "naoexiste").string()),
            std::string::npos)
      << textos().back();
  EXPECT_EQ(form->ntbMenuFiscal.page, "SINTEGRA");
  // Equal counts mean that each waiting dialog that was opened was also closed, on the failure
  // paths as well.
  EXPECT_EQ(dialogs->ChamadasDe("DesativaProcesso").size(), dialogs->ChamadasDe("AtivaProcesso").size());

  // Its own failure: the exit status and the last line of its log.
  substituto(
      "mkdir -p \"$MENUFISCAL_STATION/Dados/Log\"; echo '2024-03-06 10:00:00 falha: sem base' >> "
      "\"$MENUFISCAL_STATION/Dados/Log/TvlTab.log\"; exit 3");
  ASSERT_TRUE(form->Click("sbtGeraSintegra"));
  EXPECT_EQ(textos().back(), "O gerador substituto.sh terminou com o código 3: 2024-03-06 10:00:00 falha: sem base");
  EXPECT_EQ(form->ntbMenuFiscal.page, "SINTEGRA");

  // One that never ends is stopped at the limit.
  substituto("exec sleep 60");
  // With exec the shell becomes the sleep itself, so stopping the child leaves no sleeping
  // grandchild. The limit is in seconds: 1 here against a sleep of 60.
  kal::settings().set("TvlTabTempoLimite", "1");
  int progresso = 0;
  form->progressoGerador = [&](int, int limite) {
    ++progresso;
    EXPECT_EQ(limite, 1);
  };
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(form->Click("sbtGeraSintegra"));
  // Well above the limit of 1 second to allow for a slow machine, yet far below the 60 of the
  // sleep, so passing means the child was not waited out.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
  EXPECT_NE(textos().back().find("não terminou em 1 segundos (TvlTabTempoLimite)"), std::string::npos)
      << textos().back();
  EXPECT_GT(progresso, 0);
  ASSERT_FALSE(dialogs->ChamadasDe("UpdBarraProgresso").empty());
  EXPECT_EQ(dialogs->ChamadasDe("UpdBarraProgresso").back().argumentos.at(1), "1");
  EXPECT_EQ(form->ntbMenuFiscal.page, "SINTEGRA");
  EXPECT_EQ(dialogs->ChamadasDe("DesativaProcesso").size(), dialogs->ChamadasDe("AtivaProcesso").size());

  // While a process of the generator's name still runs, the wait goes on.
  substituto("exit 0");
  kal::settings().set("TvlTabTempoLimite", "60");
  form->progressoGerador = nullptr;
  int olhadas = 0;
  form->processoRodando = [&](std::string_view nome) {
    EXPECT_EQ(nome, "substituto.sh");
    // True for the first four looks and false on the fifth. The script exits at once, so only this
    // answer keeps the wait going, and the count of exactly 5 shows that the wait ends at the
    // first false.
    return ++olhadas < 5;
  };
  ASSERT_TRUE(form->Click("sbtGeraSintegra"));
  EXPECT_EQ(olhadas, 5);
  EXPECT_EQ(form->ntbMenuFiscal.page, "SINTEGRA NOVO");
}

TEST_F(VendasPeriodo, WithoutTheStationFileNothingOpens) {
  fs::remove(dir / "Tavolo.cds");
  // Where file names are case-sensitive, a file spelled in other letter case would survive the
  // removal above, so names are compared in upper case.
  for (const auto& e : fs::directory_iterator(dir))
    if (kal::UpperCase(e.path().filename().string()) == "TAVOLO.CDS") fs::remove(e.path());
  ASSERT_TRUE(form->Click("blbMaisOpcoes"));
  ASSERT_TRUE(form->Click("blbVendaPeriodo"));
  EXPECT_EQ(textos().back(), msg("Arq_NConfig"));
  EXPECT_FALSE(form->ntbMenuFiscal.visible);
}
