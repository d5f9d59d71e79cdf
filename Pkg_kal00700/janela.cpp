#include "Pkg_kal00700/janela.h"

#include <unistd.h>
#include <QApplication>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "Cli_kal00700/form/frm_rel_fiscais.h"
#include "Cli_kal00700/form/view/janela_menu_fiscal.h"
#include "dor00001/scripted_printer.h"
#include "dor00002/qt/estilo.h"
#include "dor00002/qt/qt_dialogs.h"
#include "dor00002/qt/qt_message_sink.h"
#include "dor00002/scripted_dialogs.h"
#include "kal/datetime.h"
#include "kal/messages.h"
#include "kal/rtl.h"
#include "kal/settings.h"
#include "kal/text.h"

namespace pkg {

namespace {

bool definida(const char* nome) {
  const char* v = std::getenv(nome);
  return v && *v;
}

// The application of the window: the host's when it has one, else one of
// the package's own for as long as the window is needed.
class Aplicacao {
 public:
  explicit Aplicacao(bool foraDaTela) {
    if (QApplication::instance()) return;
    argv_ = {nome_, nullptr};
    if (foraDaTela) {
      argv_ = {nome_, opcao_, plataforma_, nullptr};
      // Qt wants a private runtime directory; a picture drawn from a shell
      // without a session gets one of its own, as Qt would make it.
      if (!definida("XDG_RUNTIME_DIR")) {
        const auto dir = std::filesystem::temp_directory_path() / ("runtime-menufiscal-" + std::to_string(getuid()));
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
        if (!ec) setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
      }
    }
    argc_ = static_cast<int>(argv_.size()) - 1;
    app_ = std::make_unique<QApplication>(argc_, argv_.data());
    dor00002::qt::AplicaEstilo(*app_);
  }
  // The application is the package's own (not the host's).
  bool propria() const { return app_ != nullptr; }

 private:
  char nome_[11] = "menufiscal";
  char opcao_[10] = "-platform";
  char plataforma_[10] = "offscreen";
  std::vector<char*> argv_;
  int argc_ = 0;
  std::unique_ptr<QApplication> app_;
};

// The pages of the working notebook and the buttons the operator presses to
// reach each (in ECF and in NFC-e mode; empty when the opener is not one of
// this build's buttons). "datas" stands for typing the two dates of the
// registers page.
struct AberturaPagina {
  const char* pagina;
  std::vector<const char*> caminhoEcf;
  std::vector<const char*> caminhoNfce;
};

const std::vector<AberturaPagina>& paginas() {
  static const std::vector<AberturaPagina> p = {
      {"LMF", {"sbtLMF"}, {}},
      {"OUTROS", {"blbArquivoMfd"}, {"blbReqExterna"}},
      {"REGISTROS PAF - ECF", {"sbtRegpadecf"}, {"sbtRegpadecf"}},
      {"VENDACPFCNPJ", {"blbVendaCPFCNPJ"}, {"blbVendaCPFCNPJ"}},
      {"SINTEGRA", {"blbMaisOpcoes", "blbVendaPeriodo"}, {}},
      {"ESTOQUE", {"sbtRegpadecf", "datas", "blbPAFECF"}, {"sbtRegpadecf", "datas", "blbPAFECF"}},
      {"ESTOQUEPARC",
       {"sbtRegpadecf", "datas", "blbPAFECF", "sbtEstoqueParc"},
       {"sbtRegpadecf", "datas", "blbPAFECF", "sbtEstoqueParc"}},
      {"SINTEGRA NOVO", {}, {}},
  };
  return p;
}

void abre(cli::form::TfrmRelFiscais& form, const std::string& nome) {
  std::string paineis;
  for (const cli::form::ControlRow& r : cli::form::ControlRows()) {
    if (r.kind != cli::form::ControlKind::Panel || !r.container.empty()) continue;
    paineis += std::string(paineis.empty() ? "" : ", ") + std::string(r.name);
    auto* painel = static_cast<cli::form::Panel*>(form.FindControl(r.name));
    if (kal::SameText(painel->name, nome)) {
      // The NFC-e identification as its button shows it, with the station's values.
      if (painel == &form.pnlPafNfceIdent && form.station.SISTEMATVLNFCE && form.Click("blbPafNfce") && painel->visible)
        return;
      form.ControleBotoes(false);
      painel->visible = true;
      return;
    }
  }
  for (const AberturaPagina& a : paginas()) {
    if (!kal::SameText(a.pagina, nome)) continue;
    // As the operator opens it: the buttons of the way there, while this
    // build has their actions.
    const auto& caminho = form.station.SISTEMATVLNFCE ? a.caminhoNfce : a.caminhoEcf;
    std::string falta;
    for (const char* passo : caminho) {
      if (std::string(passo) == "datas") {
        const std::string hoje = kal::FormatDateTime("dd/mm/yyyy", kal::Date());
        form.SetText("edtdata1", hoje);
        form.SetText("edtdata2", hoje);
        continue;
      }
      if (!form.Click(passo)) {
        falta = std::string(passo) + " has no action in this build";
        break;
      }
    }
    if (form.ntbMenuFiscal.visible && form.ntbMenuFiscal.page == a.pagina) return;
    if (falta.empty() && !caminho.empty()) falta = std::string(caminho.back()) + " did not open the page";
    if (!falta.empty())
      std::fprintf(stderr, "menufiscal: %s; the page \"%s\" is shown without it\n", falta.c_str(), a.pagina);
    form.ControleBotoes(false);
    form.abrePagina(a.pagina);
    return;
  }
  std::string nomes;
  for (const AberturaPagina& a : paginas()) nomes += std::string(nomes.empty() ? "" : ", ") + "\"" + a.pagina + "\"";
  throw std::runtime_error("no page or panel \"" + nome + "\" in the Menu Fiscal (pages " + nomes + "; panels " +
                           paineis + ")");
}

}  // namespace

bool DisplayDisponivel() { return definida("DISPLAY") || definida("WAYLAND_DISPLAY") || definida("QT_QPA_PLATFORM"); }

struct SessaoJanela::Impl {
  Aplicacao app{false};
  dor00002::qt::QtDialogs dialogs{kal::StationDir()};
  dor00002::qt::QtMessageSink mensagens;
};

SessaoJanela::SessaoJanela() : impl_(std::make_unique<Impl>()) { kal::SetMessageSink(&impl_->mensagens); }

SessaoJanela::~SessaoJanela() { kal::SetMessageSink(nullptr); }

dor00002::Dialogs& SessaoJanela::dialogs() { return impl_->dialogs; }

void SessaoJanela::Mostra(cli::form::TfrmRelFiscais& form) {
  cli::form::view::JanelaMenuFiscal janela(form);
  impl_->dialogs.SetJanela(&janela);
  // The window shows the state a message or a dialog speaks of.
  auto sincroniza = [&janela] { janela.Sincroniza(); };
  impl_->dialogs.SetAntesDeMostrar(sincroniza);
  impl_->mensagens.SetAntesDeMostrar(sincroniza);
  janela.ExecutaModal();
  impl_->dialogs.SetAntesDeMostrar({});
  impl_->mensagens.SetAntesDeMostrar({});
  impl_->dialogs.SetJanela(nullptr);
}

void SalvaImagem(const std::string& arquivo, const std::string& pagina, bool nfce) {
  Aplicacao app(true);
  kal::RecordingMessageSink mensagens;
  kal::SetMessageSink(&mensagens);
  struct Restaura {
    ~Restaura() { kal::SetMessageSink(nullptr); }
  } restaura;
  auto relata = [&mensagens] {
    for (const auto& m : mensagens.messages) std::fprintf(stderr, "menufiscal: message: %s\n", m.text.c_str());
    mensagens.messages.clear();
  };

  dor00001::ScriptedFiscalPrinter impressora;
  dor00002::ScriptedDialogs dialogos(kal::StationDir());
  cli::form::Outside outside;
  outside.printer = &impressora;
  outside.dialogs = &dialogos;
  cli::form::TfrmRelFiscais form(outside);
  form.InicializaForm();
  if (nfce && !form.station.SISTEMATVLNFCE) {
    form.station.SISTEMATVLNFCE = true;
    form.PreparaBotoes();
  }
  if (!pagina.empty()) abre(form, pagina);
  relata();

  cli::form::view::JanelaMenuFiscal janela(form);
  // On the host's own screen the picture is drawn without showing it.
  if (!app.propria()) janela.setAttribute(Qt::WA_DontShowOnScreen);
  janela.show();
  // Active, as the operator sees it: the focused field is marked.
  janela.activateWindow();
  for (int i = 0; i < 20 && !janela.isActiveWindow(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  const QPixmap imagem = janela.Imagem();
  janela.hide();
  if (!imagem.save(QString::fromStdString(arquivo), "PNG"))
    throw std::runtime_error("cannot write the picture " + arquivo);
}

}  // namespace pkg
