// The window through the package, as the host opens it: RelFiscais on a
// demo station shows the Menu Fiscal modally and returns when it closes;
// `menufiscal window --screenshot` draws it into a PNG file.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {
const fs::path kBin = std::getenv("MENUFISCAL_TEST_BIN") ? std::getenv("MENUFISCAL_TEST_BIN") : ".";

struct Outcome {
  int status;
  std::string out;
};

Outcome run(const std::string& args, const std::string& env = "") {
  const std::string cmd = env + " " + (kBin / "menufiscal").string() + " " + args + " </dev/null 2>&1";
  Outcome r{-1, {}};
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  return r;
}

struct TempDir {
  fs::path path = fs::temp_directory_path() / ("pkg_janela_" + std::to_string(getpid()));
  TempDir() {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

// Every 50 ms, until `passo` answers true: what the operator does once the
// window or box is up. After ten seconds every window is closed, so a
// broken test cannot hang the run.
void operador(const std::function<bool()>& passo) {
  auto* t = new QTimer;
  auto inicio = std::chrono::steady_clock::now();
  QObject::connect(t, &QTimer::timeout, [t, passo, inicio] {
    if (passo()) {
      t->stop();
      t->deleteLater();
      return;
    }
    if (std::chrono::steady_clock::now() - inicio > std::chrono::seconds(10)) {
      ADD_FAILURE() << "the operator's step never found its window";
      for (QWidget* w : QApplication::topLevelWidgets()) w->close();
      QTest::keyClick(QApplication::activeWindow(), Qt::Key_Escape);
      t->stop();
      t->deleteLater();
    }
  });
  t->start(50);
}

QWidget* janelaAberta() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "JanelaMenuFiscal" && w->isVisible()) return w;
  return nullptr;
}

struct Pacote {
  void* h = dlopen((kBin / "libPkg_kal00700.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ~Pacote() {
    if (h) dlclose(h);
  }
  template <class F>
  F* f(const char* nome) {
    return reinterpret_cast<F*>(dlsym(h, nome));
  }
};
}  // namespace

TEST(PacoteJanela, RelFiscaisShowsTheWindowModallyOnADemoStation) {
  TempDir st;
  const Outcome demo = run("demo " + st.path.string() + " --sales 200 --days 3");
  ASSERT_EQ(demo.status, 0) << demo.out;
  setenv("MENUFISCAL_STATION", st.path.c_str(), 1);
  Pacote pkg;
  ASSERT_NE(pkg.h, nullptr) << dlerror();
  auto defineVisao = pkg.f<int(const char*, const char*)>("MenuFiscal_DefineVisao");
  auto relFiscais = pkg.f<void()>("RelFiscais");
  auto resultado = pkg.f<int()>("MenuFiscal_ResultadoScript");
  auto** frm = pkg.f<void*>("frmRelFiscais");
  ASSERT_TRUE(defineVisao && relFiscais && resultado && frm);
  ASSERT_EQ(defineVisao("window", ""), 0);

  bool vista = false;
  operador([&] {
    QWidget* j = janelaAberta();
    if (!j || !j->isActiveWindow()) return false;
    vista = true;
    EXPECT_EQ(j->windowTitle(), QString::fromUtf8("Relatórios"));
    EXPECT_EQ(j->size(), QSize(484, 412));
    EXPECT_TRUE(j->windowModality() == Qt::ApplicationModal);
    EXPECT_NE(*frm, nullptr);  // the form lives while the window shows
    j->grab().save(QStringLiteral(MENUFISCAL_SHOTS "/relfiscais_estacao_demo.png"));
    QTest::keyClick(j, Qt::Key_Escape);  // the menu's Esc closes the form
    return true;
  });
  relFiscais();
  EXPECT_TRUE(vista);
  EXPECT_EQ(resultado(), 0);
  EXPECT_EQ(*frm, nullptr);
  EXPECT_EQ(janelaAberta(), nullptr);

  // A start-up that fails (no store) is shown in an error box and never
  // reaches the host.
  fs::rename(st.path / "Dados" / "loja.db", st.path / "Dados" / "loja.db.away");
  bool caixa = false;
  operador([&] {
    auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!m) return false;
    caixa = true;
    EXPECT_EQ(m->icon(), QMessageBox::Critical);
    EXPECT_FALSE(m->text().isEmpty());
    QTest::mouseClick(m->findChild<QAbstractButton*>("ok"), Qt::LeftButton);
    return true;
  });
  relFiscais();
  EXPECT_TRUE(caixa);
  EXPECT_EQ(resultado(), 1);
  EXPECT_EQ(*frm, nullptr);
  unsetenv("MENUFISCAL_STATION");
}

TEST(PacoteJanela, ScreenshotCommandDrawsTheWindow) {
  TempDir st;
  const std::string station = "--station " + st.path.string() + " ";
  const fs::path menu = st.path / "menu.png", filtro = st.path / "filtro.png", nfce = st.path / "nfce.png";
  // No display is needed.
  const std::string semTela = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";
  Outcome r = run(station + "window --screenshot " + menu.string(), semTela);
  ASSERT_EQ(r.status, 0) << r.out;
  r = run(station + "window --screenshot " + filtro.string() + " --page OUTROS", semTela);
  ASSERT_EQ(r.status, 0) << r.out;
  r = run(station + "window --screenshot " + nfce.string() + " --nfce --page pnlMesaAber", semTela);
  ASSERT_EQ(r.status, 0) << r.out;
  QImage a(QString::fromStdString(menu.string())), b(QString::fromStdString(filtro.string())),
      c(QString::fromStdString(nfce.string()));
  ASSERT_FALSE(a.isNull());
  EXPECT_EQ(a.size(), QSize(484, 412));
  EXPECT_EQ(b.size(), QSize(484, 412));
  // The panel covers the middle of the window: the pictures differ there.
  EXPECT_NE(a.copy(60, 150, 360, 100), b.copy(60, 150, 360, 100));
  EXPECT_NE(a.copy(60, 150, 360, 100), c.copy(60, 150, 360, 100));

  r = run(station + "window --screenshot " + (st.path / "x.png").string() + " --page NADA", semTela);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("no page or panel \"NADA\""), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(st.path / "x.png"));
  r = run(station + "window --screenshot " + (st.path / "nao" / "existe" / "x.png").string(), semTela);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("cannot write the picture"), std::string::npos) << r.out;
  r = run(station + "window --page OUTROS", semTela);
  EXPECT_NE(r.status, 0);  // --page needs --screenshot
}

// Without a display the station's start prints the help; the window
// command says why it cannot open.
TEST(PacoteJanela, WithoutADisplayTheCommandLineAnswers) {
  const std::string semTela = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";
  Outcome r = run("", semTela);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Usage: menufiscal"), std::string::npos) << r.out;
  r = run("window", semTela);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("no display to show the window on"), std::string::npos) << r.out;
}

// --page opens a page the way the operator reaches it: "ESTOQUE" through the
// registers page and its dates, at the height 90 its opener gives it, the
// same height as "LMF" (the menu below both pictures is the same).
TEST(PacoteJanela, ScreenshotOpensThePageAsTheOperatorDoes) {
  TempDir st;
  const std::string station = "--station " + st.path.string() + " ";
  const std::string semTela = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";
  const fs::path estoque = st.path / "estoque.png", lmf = st.path / "lmf.png", parc = st.path / "parc.png";
  Outcome r = run(station + "window --screenshot " + estoque.string() + " --page ESTOQUE", semTela);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("has no action"), std::string::npos) << r.out;
  r = run(station + "window --screenshot " + lmf.string() + " --page LMF", semTela);
  ASSERT_EQ(r.status, 0) << r.out;
  r = run(station + "window --screenshot " + parc.string() + " --page ESTOQUEPARC", semTela);
  ASSERT_EQ(r.status, 0) << r.out;
  const QImage e(QString::fromStdString(estoque.string())), l(QString::fromStdString(lmf.string())),
      p(QString::fromStdString(parc.string()));
  const QRect abaixo(0, 48 + 90 + 6, 484, 412 - (48 + 90 + 6));
  EXPECT_EQ(e.copy(abaixo), l.copy(abaixo));
  EXPECT_NE(e.copy(abaixo), p.copy(abaixo));  // the partial stock opens 271 high
}
