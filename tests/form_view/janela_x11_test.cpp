// The Menu Fiscal window on a real X server, driven as an operator drives
// it: an Xvfb of the test's own, `menufiscal window` on it, clicks and typing
// sent as X input events (xdotool), each screen's picture taken by window
// id. The registers flow from the menu: the button, the two dates, "Gerar
// Arquivo", "Estoque Total" and the final message; then the file itself.
// Skipped, saying why, where Xvfb or xdotool is missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path kBin = std::getenv("MENUFISCAL_TEST_BIN") ? std::getenv("MENUFISCAL_TEST_BIN") : ".";

bool noCaminho(const std::string& programa) {
  const char* path = std::getenv("PATH");
  std::stringstream ss(path ? path : "");
  std::string dir;
  while (std::getline(ss, dir, ':'))
    if (!dir.empty() && access((fs::path(dir) / programa).c_str(), X_OK) == 0) return true;
  return false;
}

std::string saida(const std::string& cmd, int* status = nullptr) {
  std::string r;
  if (FILE* p = popen((cmd + " 2>&1").c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.append(buf, n);
    const int st = pclose(p);
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  return r;
}

// A process of the test, ended (SIGTERM) with the test unless it ended itself.
struct Processo {
  pid_t pid = -1;
  ~Processo() { termina(); }
  void termina() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  // Waits for its end; its exit status, or -1 after the time.
  int espera(std::chrono::milliseconds tempo) {
    const auto fim = std::chrono::steady_clock::now() + tempo;
    while (std::chrono::steady_clock::now() < fim) {
      int st = 0;
      if (waitpid(pid, &st, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      }
      std::this_thread::sleep_for(50ms);
    }
    return -1;
  }
};

// Xvfb on the first free display, which it writes on the pipe it is given.
std::string iniciaXvfb(Processo& x) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  x.pid = fork();
  if (x.pid == 0) {
    close(fds[0]);
    const int nulo = open("/dev/null", O_WRONLY);
    dup2(nulo, 1);
    dup2(nulo, 2);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr);
    _exit(127);
  }
  close(fds[1]);
  std::string numero;
  pollfd p{fds[0], POLLIN, 0};
  while (poll(&p, 1, 10000) > 0) {
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    numero += c;
  }
  close(fds[0]);
  return numero.empty() ? std::string() : ":" + numero;
}

struct Rgb {
  int r, g, b;
};
bool perto(QRgb p, Rgb c, int tol = 0x18) {
  return std::abs(qRed(p) - c.r) <= tol && std::abs(qGreen(p) - c.g) <= tol && std::abs(qBlue(p) - c.b) <= tol;
}
// The runs of pixels of colour `c` down the column x, from y0 to y1.
int trechos(const QImage& img, int x, int y0, int y1, Rgb c) {
  int n = 0;
  bool dentro = false;
  for (int y = y0; y < y1 && y < img.height(); ++y) {
    const bool e = perto(img.pixel(x, y), c);
    if (e && !dentro) ++n;
    dentro = e;
  }
  return n;
}

// The lines of dark text of a picture right of its icon: bands of rows
// holding text pixels.
int linhasDeTexto(const QImage& img) {
  int n = 0;
  bool dentro = false;
  for (int y = 0; y < img.height(); ++y) {
    bool texto = false;
    for (int x = 56; x < img.width() - 8 && !texto; ++x) {
      const QRgb p = img.pixel(x, y);
      texto = qRed(p) < 0x60 && qGreen(p) < 0x60 && qBlue(p) < 0x60;
    }
    if (texto && !dentro) ++n;
    dentro = texto;
  }
  return n;
}

constexpr Rgb kBordaOpcao{0x1D, 0x5C, 0x96};      // a choice button's border
constexpr Rgb kMenuHabilitado{0x1D, 0x5C, 0x96};  // a menu button that can be pressed
constexpr Rgb kDesabilitado{0xE1, 0xE5, 0xEA};    // any disabled button
constexpr int kNtbX = 38, kNtbY = 48;             // the working notebook on the window

struct Tela {
  std::string display;
  std::unique_ptr<QGuiApplication> app;
  std::string xdo(const std::string& args, int* status = nullptr) const {
    return saida("DISPLAY=" + display + " xdotool " + args, status);
  }
  // The first visible window of that exact name, waiting for it.
  // The first visible window of that name other than `exceto`.
  unsigned long janela(const std::string& nome, std::chrono::milliseconds tempo = 20s, unsigned long exceto = 0) const {
    const auto fim = std::chrono::steady_clock::now() + tempo;
    while (std::chrono::steady_clock::now() < fim) {
      std::stringstream ss(xdo("search --onlyvisible --name '^" + nome + "$'"));
      for (unsigned long id = 0; ss >> id;)
        if (id && id != exceto) return id;
      std::this_thread::sleep_for(100ms);
    }
    return 0;
  }
  QImage imagem(unsigned long id) const {
    return app->primaryScreen()->grabWindow(static_cast<WId>(id)).toImage().convertToFormat(QImage::Format_RGB32);
  }
  // The picture of the window once `pronta` holds for it.
  QImage espera(unsigned long id, const std::function<bool(const QImage&)>& pronta,
                std::chrono::milliseconds tempo = 15s) const {
    const auto fim = std::chrono::steady_clock::now() + tempo;
    QImage img;
    while (std::chrono::steady_clock::now() < fim) {
      img = imagem(id);
      if (!img.isNull() && pronta(img)) return img;
      std::this_thread::sleep_for(100ms);
    }
    return img;
  }
  void clica(unsigned long id, int x, int y) const {
    xdo("mousemove --window " + std::to_string(id) + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
  }
  void digita(const std::string& texto) const { xdo("type --delay 30 '" + texto + "'"); }
  void tecla(const std::string& k) const { xdo("key " + k); }
};

void salva(const QImage& img, const char* nome) {
  img.save(QStringLiteral(MENUFISCAL_SHOTS "/") + QString::fromUtf8(nome) + QStringLiteral(".png"));
}

}  // namespace

TEST(JanelaX11, RegistersFileFromTheMenuWithRealInput) {
  for (const char* p : {"Xvfb", "xdotool"})
    if (!noCaminho(p)) GTEST_SKIP() << p << " is not installed (scripts/install-deps.sh installs it)";

  const fs::path st = fs::temp_directory_path() / ("janela_x11_" + std::to_string(getpid()));
  fs::remove_all(st);
  struct Apaga {
    fs::path p;
    ~Apaga() { fs::remove_all(p); }
  } apaga{st};
  int status = 0;
  const std::string demo =
      saida((kBin / "menufiscal").string() + " demo " + st.string() + " --month 03/2026 --days 3 --sales 200", &status);
  ASSERT_EQ(status, 0) << demo;

  Processo xvfb;
  Tela tela;
  tela.display = iniciaXvfb(xvfb);
  ASSERT_FALSE(tela.display.empty()) << "Xvfb did not start";

  Processo mf;
  const fs::path log = st / "window.log";
  mf.pid = fork();
  if (mf.pid == 0) {
    setenv("DISPLAY", tela.display.c_str(), 1);
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("WAYLAND_DISPLAY");
    const int f = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(f, 1);
    dup2(f, 2);
    const std::string bin = (kBin / "menufiscal").string();
    execl(bin.c_str(), bin.c_str(), "--station", st.c_str(), "window", nullptr);
    _exit(127);
  }

  // The test's own pictures come from the same X server.
  setenv("DISPLAY", tela.display.c_str(), 1);
  static char nome[] = "janela_x11_test", plataforma[] = "-platform", xcb[] = "xcb";
  static char* argv[] = {nome, plataforma, xcb, nullptr};
  static int argc = 3;
  tela.app = std::make_unique<QGuiApplication>(argc, argv);

  const unsigned long w = tela.janela("Relatórios");
  ASSERT_NE(w, 0u) << "the window never showed: " << saida("cat " + log.string());

  // 1. The menu: the registers button coloured, the external requisitions
  //    button, which its rule leaves disabled on this station, pale.
  const QImage menu = tela.espera(w, [](const QImage& i) { return perto(i.pixel(265, 105), kMenuHabilitado); });
  salva(menu, "x11_1_menu");
  ASSERT_EQ(menu.size(), QSize(484, 412));
  EXPECT_TRUE(perto(menu.pixel(265, 105), kMenuHabilitado)) << "sbtRegpadecf";
  EXPECT_TRUE(perto(menu.pixel(265, 372), kDesabilitado)) << "blbReqExterna is disabled on this station";

  // 2. "Registros do PAF - ECF": the page of dates, the menu disabled.
  tela.clica(w, 362, 105);
  const QImage datas = tela.espera(w, [](const QImage& i) { return perto(i.pixel(265, 105), kDesabilitado); });
  salva(datas, "x11_2_registros");
  EXPECT_TRUE(perto(datas.pixel(kNtbX + 8 + 4, kNtbY + 40 + 16), {0xFF, 0xFF, 0xFF})) << "edtdata1";

  // 3. The dates typed, "Gerar Arquivo": the page "ESTOQUE" at its height
  //    90 shows both choices whole (their top and bottom borders inside).
  tela.clica(w, kNtbX + 8 + 60, kNtbY + 40 + 16);
  tela.digita("01/03/2026");
  tela.clica(w, kNtbX + 200 + 60, kNtbY + 40 + 16);
  tela.digita("03/03/2026");
  tela.clica(w, kNtbX + 120 + 85, kNtbY + 100 + 28);
  auto inteiros = [](const QImage& i) {
    return trechos(i, kNtbX + 20 + 12, kNtbY, kNtbY + 90, kBordaOpcao) == 2 &&
           trechos(i, kNtbX + 210 + 12, kNtbY, kNtbY + 90, kBordaOpcao) == 2;
  };
  const QImage estoque = tela.espera(w, inteiros);
  salva(estoque, "x11_3_estoque");
  EXPECT_TRUE(inteiros(estoque)) << "Estoque Total / Estoque Parcial cut by the page";

  // 4. "Estoque Total": the file is generated and the final message says
  //    where.
  tela.clica(w, kNtbX + 20 + 85, kNtbY + 30 + 26);
  // Once drawn: two pictures a moment apart are the same.
  auto desenhada = [&](unsigned long id) {
    QImage anterior;
    return tela.espera(id, [&](const QImage& i) {
      const bool igual = i == anterior;
      anterior = i;
      std::this_thread::sleep_for(200ms);
      return igual && i.width() > 100;
    });
  };
  // The demo's product file names a product the store lacks: P2's warning
  // comes first.
  const unsigned long aviso = tela.janela("Menu Fiscal", 60s);
  ASSERT_NE(aviso, 0u) << "no warning of the missing product: " << saida("cat " + log.string());
  salva(desenhada(aviso), "x11_4_aviso");
  tela.tecla("Return");
  const unsigned long caixa = tela.janela("Menu Fiscal", 60s, aviso);
  ASSERT_NE(caixa, 0u) << "no final message: " << saida("cat " + log.string());
  const QImage mensagem = desenhada(caixa);
  salva(mensagem, "x11_4_mensagem");
  // The whole text, wrapped on a screen of a station's size: the message
  // and its path take several lines.
  EXPECT_GE(linhasDeTexto(mensagem), 3) << "the message box cuts its text";
  tela.tecla("Return");

  // 5. Back on the registers page, its dates emptied; Esc twice closes.
  const QImage volta = tela.espera(w, [&](const QImage& i) { return i != estoque && !inteiros(i); });
  salva(volta, "x11_5_volta");
  EXPECT_TRUE(perto(volta.pixel(kNtbX + 8 + 4, kNtbY + 40 + 16), {0xFF, 0xFF, 0xFF}));
  tela.tecla("Escape");
  tela.tecla("Escape");
  EXPECT_EQ(mf.espera(10s), 0) << saida("cat " + log.string());
  tela.app.reset();

  // The file: the registers of the station, signed.
  std::vector<fs::path> arquivos;
  for (const auto& e : fs::directory_iterator(st / "Dados" / "MenuFiscal"))
    if (e.path().extension() == ".txt") arquivos.push_back(e.path());
  ASSERT_EQ(arquivos.size(), 1u);
  std::ifstream in(arquivos[0], std::ios::binary);
  std::string linha, ultima;
  std::getline(in, linha);
  EXPECT_EQ(linha.substr(0, 2), "U1") << arquivos[0];
  int e2 = 0;
  while (std::getline(in, ultima))
    if (ultima.rfind("E2", 0) == 0) ++e2;
  EXPECT_GT(e2, 0) << "the total stock's E2 lines";
  std::ifstream fim(arquivos[0], std::ios::binary);
  std::string tudo((std::istreambuf_iterator<char>(fim)), {});
  EXPECT_NE(tudo.rfind("\r\nEAD"), std::string::npos) << "the EAD record";
  const std::string textoLog = saida("cat " + log.string());
  EXPECT_EQ(textoLog.find("has no action"), std::string::npos) << textoLog;
}

int main(int argc, char** argv) {
  // Qt wants a private runtime directory, for the test and the window.
  if (!std::getenv("XDG_RUNTIME_DIR")) {
    const auto dir = fs::temp_directory_path() / ("menufiscal-xdg-" + std::to_string(getuid()));
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
