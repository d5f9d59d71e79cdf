/*
 * Builds the state of the Menu Fiscal window from the table in controles.def and routes clicks,
 * typed text and keys to the handlers. The constructor fills the controls, registers the actions
 * by control name and translates the captions last. Click finds the control and its action by name
 * and runs the handler through Barreira; the function keys use the same Click, so a disabled
 * button also blocks its key. InicializaForm must follow construction, since it reads the station
 * values from which ControleBotoes decides what is enabled. Pages open through abrePagina and
 * close through FechaPainel, which gives the menu its buttons back.
 */
#include "Cli_kal00700/form/frm_rel_fiscais.h"

#include <stdexcept>
#include <utility>

#include "Cli_kal00700/format/printer_types.h"
#include "Cli_kal00700/messages/barreira.h"
#include "Cli_kal00700/messages/catalogue.h"
#include "Srv_kal00700/estoque.h"
#include "Srv_kal00700/services_docs.h"
#include "Srv_kal00700/services_redz.h"
#include "dor00002/dialogs.h"
#include "kal/settings.h"
#include "kal/tela.h"
#include "kal/text.h"

namespace cli::form {

namespace {

// The main menu: two columns of 210 x 42 buttons.
constexpr int kLeft = 18, kRight = 257, kButtonWidth = 210, kButtonHeight = 42;
// Top edges of the menu's rows. The second page in filtro_legal.cpp repeats the first two, 39 and
// 84, as plain numbers, so a change here has to be made there too.
constexpr int kRows[] = {39, 84, 129, 174, 218, 263, 308, 353};

// The places of the table's rows.
constexpr Geometry at(int left, int top, int width, int height) { return {left, top, width, height}; }
// The row is an index into kRows: menu(kRight, 1) gives {257, 84, 210, 42}.
constexpr Geometry menu(int column, int row) { return {column, kRows[row], kButtonWidth, kButtonHeight}; }

// The macro turns each line of controles.def into a row, and #member makes the row's name the
// member's own identifier. Renaming a member therefore also renames it for scripts, FindControl
// and the action table.
constexpr ControlRow kControlRows[] = {
#define MF_CONTROL(kind, member, caption, maxLength, place, container, page, role) \
  {ControlKind::kind, #member, caption, maxLength, place, container, page, Role::role},
#include "Cli_kal00700/form/controles.def"
};

// A control as its row declares it.
template <class C>
void fromRow(C& c, const ControlRow& r) {
  c.name = std::string(r.name);
  c.geometry = r.place;
  // The requires test drops what a type has no place for: a caption reaches buttons and labels, a
  // maximum length only edits, and a grid or panel row ignores both.
  if constexpr (requires { c.caption; }) c.caption = std::string(r.caption);
  if constexpr (requires { c.maxLength; }) c.maxLength = r.maxLength;
}

}  // namespace

// Only text passed through here is cut. Code that assigns the text member directly, as LimpaCampos
// does, bypasses the limit.
void Edit::setText(const std::string& t) {
  text = maxLength > 0 ? kal::Utf8Substr(t, 0, static_cast<std::size_t>(maxLength)) : t;
}

TfrmRelFiscais::TfrmRelFiscais(Outside outside) : outside_(std::move(outside)) {
  // Every control from its row, listed in the table's order.
  const ControlRow* row = kControlRows;
// This second expansion of the same table advances row once per control, so member and row stay in
// step. controls_ keeps plain pointers to members, and the actions capture this, so the form must
// stay at one address for its whole life.
#define MF_CONTROL(kind, member, ...) \
  fromRow(member, *row++);            \
  controls_.push_back(&member);
#include "Cli_kal00700/form/controles.def"

  // Either identification button shows, by mode (InicializaForm).
  blbPaf.visible = false;
  blbPafNfce.visible = false;
  // Stays off until ControleBotoes can decide by station mode and printer type.
  blbIndiceProd.enabled = false;

  // These names must match the strings given to abrePagina, the height table in AlturaPagina and
  // the comparisons in FormKeyDown.
  ntbMenuFiscal.pages = {"SINTEGRA",      "OUTROS",      "ESTOQUE", "ESTOQUEPARC", "LMF", "REGISTROS PAF - ECF",
                         "SINTEGRA NOVO", "VENDACPFCNPJ"};
  ntbMenuFiscal.visible = false;

  ntbOpcoes.pages = {"Data", "Reducao", "Coo"};
  ntbOpcoes.page = "Data";
  // The ECF serial picker is hidden for every operation offered.
  lblEcf.visible = edtNrSerieRedZ.visible = blbEcf.visible = false;

  // The grid points at the form's own dataset, so products the picker adds to cdsProdutoAux show
  // without being copied.
  dbgEstoqueParc.dataset = &cdsProdutoAux;
  dbgEstoqueParc.columns = {{"CDPRODUTO", "Código", 150}, {"NMPRODUTO", "Nome", 230}};

  ntbGeracao.pages = {"Sintegra", "Sped"};

  pnlPafNfceIdent.visible = false;

  pnlMesaAber.visible = false;
  dbgMesaAber.dataset = &cdsMesasAbertas;
  dbgMesaAber.columns = {{"NRMESA", "Mesa", 74}, {"DTHRABERMESA", "Data / hora abertura", 288}};

  gravaCupomInicial = srv::setGravaCupomInicial;
  pesquisaEcf = srv::getPequisaECF;
  pesquisaLivroMagnetico = srv::GetLivroMagnetico;

  // FormCreate comes last because it translates the captions the table has just filled in. Of the
  // two registrations, preparaArquivosFiltro runs second and would win for a name present in both.
  registerControls();
  preparaArquivosFiltro();
  FormCreate();
}

TfrmRelFiscais::~TfrmRelFiscais() = default;

void TfrmRelFiscais::registerControls() {
  // The actions built: one entry per control. A button without an entry
  // here (or a SetAction of the package) is drawn and behaves as disabled.

  auto on = [this](const char* name, void (TfrmRelFiscais::*handler)()) {
    // Assigning through the index replaces an earlier entry, so the last registration of a name is
    // the one that counts.
    actions_[name] = [this, handler] { (this->*handler)(); };
  };
  on("btnSair", &TfrmRelFiscais::btnSairClick);
  on("sbtLeituraX", &TfrmRelFiscais::sbtLeituraXClick);
  on("sbtLMF", &TfrmRelFiscais::sbtLMFClick);
  on("sbtCompleta", &TfrmRelFiscais::sbtCompletaClick);
  on("sbtSimplificada", &TfrmRelFiscais::sbtSimplificadaClick);
  on("blbArqMF", &TfrmRelFiscais::blbArqMFClick);
  on("blbArquivoMfd", &TfrmRelFiscais::blbArquivoMfdClick);
  on("blbEspelhoMfd", &TfrmRelFiscais::blbEspelhoMfdClick);
  on("blbArqAc1704", &TfrmRelFiscais::blbArqAc1704Click);
  on("blbData", &TfrmRelFiscais::blbDataClick);
  on("blbReducaoZ", &TfrmRelFiscais::blbReducaoZClick);
  on("blbFiltroCoo", &TfrmRelFiscais::blbFiltroCooClick);
  on("blbImprimir", &TfrmRelFiscais::blbImprimirClick);
  on("blbGerar", &TfrmRelFiscais::blbGerarClick);
  on("blbPesqDataIni", &TfrmRelFiscais::blbPesqDataIniClick);
  on("blbPesqDataFin", &TfrmRelFiscais::blbPesqDataFinClick);
  on("blbpesqdata1", &TfrmRelFiscais::blbpesqdata1Click);
  on("blbpesqdata2", &TfrmRelFiscais::blbpesqdata2Click);
  on("blbCooIni", &TfrmRelFiscais::blbCooIniClick);
  on("blbCooFin", &TfrmRelFiscais::blbCooFinClick);
  on("blbReducaoIni", &TfrmRelFiscais::blbReducaoIniClick);
  on("blbReducaoFin", &TfrmRelFiscais::blbReducaoFinClick);
  on("blbEcf", &TfrmRelFiscais::blbEcfClick);
  on("sbtRegpadecf", &TfrmRelFiscais::sbtRegpadecfClick);
  on("blbPAFECF", &TfrmRelFiscais::blbPAFECFClick);
  on("sbtEstoqueTot", &TfrmRelFiscais::sbtEstoqueTotClick);
  on("sbtEstoqueParc", &TfrmRelFiscais::sbtEstoqueParcClick);
  on("sbtProdPesq", &TfrmRelFiscais::sbtProdPesqClick);
  on("sbtProdLimp", &TfrmRelFiscais::sbtProdLimpClick);
  on("sbtProdGera", &TfrmRelFiscais::sbtProdGeraClick);
  on("blbPafNfce", &TfrmRelFiscais::blbPafNfceClick);
  on("blbVendaCPFCNPJ", &TfrmRelFiscais::blbVendaCPFCNPJClick);
  on("blbPesqPeriodo", &TfrmRelFiscais::blbPesqPeriodoClick);
  on("blbGerarVendaCPFCNPJT", &TfrmRelFiscais::blbGerarVendaCPFCNPJTClick);
  on("blbGerarVendaCPFCNPJ", &TfrmRelFiscais::blbGerarVendaCPFCNPJClick);
  on("blbIndiceProd", &TfrmRelFiscais::blbIndiceProdClick);
  for (const char* close : {"btnSairTela2", "btnSairTela3", "BlendedBitBtn3", "BlendedBitBtn4", "BlendedBitBtn5",
                            "BlendedBitBtn6", "BlendedBitBtn7", "BlendedBitBtn8"})
    on(close, &TfrmRelFiscais::FechaPainel);
  // The identification panel is shown apart from the notebook, so closing it skips FechaPainel and
  // leaves the page and the range fields alone.
  actions_["btnSairIdentPafNfce"] = [this] {
    pnlPafNfceIdent.visible = false;
    ControleBotoes(true);
  };
  actions_["btnSairCappta"] = [this] {
    pnlMesaAber.visible = false;
    ControleBotoes(true);
  };
  registraRelatorios();
  on("BlendedBitBtn9", &TfrmRelFiscais::FechaPainel);
  on("btnCalendarioT", &TfrmRelFiscais::btnCalendarioTClick);
  on("sbtPesqDataVenda", &TfrmRelFiscais::sbtPesqDataVendaClick);
  on("edtLivroMag", &TfrmRelFiscais::edtLivroMagClick);
  on("btnEstoqueAnt", &TfrmRelFiscais::btnEstoqueAntClick);
  on("btnEstoqueProx", &TfrmRelFiscais::btnEstoqueProxClick);
  on("btnMesaAberAnt", &TfrmRelFiscais::btnMesaAberAntClick);
  on("btnMesaAberProx", &TfrmRelFiscais::btnMesaAberProxClick);
  registraVendasPeriodo();
}

std::span<const ControlRow> ControlRows() { return kControlRows; }

// The pointer refers to the static table and stays valid for the whole run. blbMaisOpcoesClick
// dereferences the result directly, so its row must remain in the table.
const ControlRow* FindControlRow(std::string_view name) {
  for (const ControlRow& r : kControlRows)
    if (r.name == name) return &r;
  return nullptr;
}

// The match is exact, including case: "edtdata1" is found, "edtData1" is not.
Control* TfrmRelFiscais::FindControl(std::string_view name) {
  for (Control* c : controls_)
    if (c->name == name) return c;
  return nullptr;
}

// Also replaces an action the constructor registered under the same name.
void TfrmRelFiscais::SetAction(std::string_view name, std::function<void()> action) {
  actions_[std::string(name)] = std::move(action);
}

bool TfrmRelFiscais::TemAcao(std::string_view name) const { return actions_.find(name) != actions_.end(); }

// Only buttons need a registered action; other controls go by their enabled flag alone. Visibility
// is not considered here.
bool TfrmRelFiscais::Habilitado(const Control& c) const {
  if (!c.enabled) return false;
  return !dynamic_cast<const Button*>(&c) || TemAcao(c.name);
}

// An unknown name throws, and a control without an action returns false. True means an action
// exists, not that it ran: a hidden or disabled control returns true with nothing done.
bool TfrmRelFiscais::Click(std::string_view name) {
  Control* c = FindControl(name);
  if (!c) throw std::invalid_argument("the form has no control named \"" + std::string(name) + "\"");
  auto it = actions_.find(name);
  if (it == actions_.end()) return false;
  if (!c->visible || !c->enabled) return true;
  runHandler(it->second);
  return true;
}

void TfrmRelFiscais::SetText(std::string_view name, std::string_view text) {
  Control* c = FindControl(name);
  // The cast of a null pointer is null, so an unknown name and a control that is not a field end
  // in the same exception. Unlike Click, this does not look at visible or enabled.
  auto* e = dynamic_cast<Edit*>(c);
  if (!e) throw std::invalid_argument("the form has no text field named \"" + std::string(name) + "\"");
  e->setText(std::string(text));
  focus = e->name;
}

void TfrmRelFiscais::runHandler(const std::function<void()>& handler) { Barreira(handler); }

void TfrmRelFiscais::Mostra(std::string_view key, kal::TTipoMsg kind, std::string_view scheme) const {
  MostraTexto(msgPadrao().Msg(key), kind, scheme);
}

void TfrmRelFiscais::MostraTexto(std::string_view text, kal::TTipoMsg kind, std::string_view scheme) const {
  kal::Mensagem(text, "", "N", "N", kind, "", scheme, 0, nullptr);
}

dor00001::FiscalPrinter& TfrmRelFiscais::printer() const {
  if (!outside_.printer) throw std::logic_error("no fiscal printer layer was given to the form");
  return *outside_.printer;
}

// Throws when no package was given. blbGerarClick therefore tests outside_.dialogs before it
// closes the waiting window, a call it makes outside Barreira.
dor00002::Dialogs& TfrmRelFiscais::dialogs() const {
  if (!outside_.dialogs) throw std::logic_error("no dialog package was given to the form");
  return *outside_.dialogs;
}

// ---- lifecycle ----

void TfrmRelFiscais::FormCreate() {
  // The shared translation of captions; without a translator installed by
  // the host the Portuguese texts stay as they are.
  std::vector<std::string*> captions{&Caption};
  // Pointers are collected so that the captions are translated in place. Captions assigned later,
  // such as that of sbtRegpadecf in PreparaBotoes, are not part of this pass.
  for (Control* c : controls_) {
    if (auto* b = dynamic_cast<Button*>(c)) captions.push_back(&b->caption);
    else if (auto* l = dynamic_cast<Label*>(c)) captions.push_back(&l->caption);
  }
  kal::Trad(captions);
}

void TfrmRelFiscais::FormClose() { ControleBotoes(true); }

void TfrmRelFiscais::InicializaForm() {
  if (outside_.dataModule) rdm_ = outside_.dataModule();
  lblCodTela.caption = kal::MontaRodapeGeral(false, "KAL00700", "N");
  // The station values must be read before PreparaBotoes, which takes the mode and the printer
  // type from them.
  station = station::ReadStartupValues(kal::StationDir());
  station::CheckCipherKey(kal::StationDir());
  tipoLmf.clear();
  PreparaBotoes();
}

void TfrmRelFiscais::PreparaBotoes() {
  const bool nfce = station.SISTEMATVLNFCE;
  sbtRegpadecf.caption = nfce ? "Registros do PAF-NFCE-e" : "Registros do PA&F - ECF";
  // Exactly one of the two identification buttons is visible, whatever the mode.
  blbPafNfce.visible = nfce;
  blbPaf.visible = !nfce;
  ControleBotoes(true);
}

// ---- helpers ----

void TfrmRelFiscais::ControleBotoes(bool e) {
  // The mode and the printer type can only take buttons away from what e asks for; false turns
  // every listed button off. With e true, n false and p true, sbtLMF is enabled, while
  // blbEspelhoMfd and blbTransfMesas stay disabled. A new menu button must join one of these
  // groups or the second page's list, or its enabled flag never follows the menu.
  const bool n = station.SISTEMATVLNFCE;
  const bool p = ImpressoraSemMfd(station.IDTIPOIMPFIS);
  for (Button* b : {&sbtLeituraX, &blbVendaCPFCNPJ, &sbtRegpadecf}) b->enabled = e;
  for (Button* b : {&blbEspelhoMfd, &blbArquivoMfd, &blbVendaPeriodo, &blbIndiceProd}) b->enabled = e && !p && !n;
  for (Button* b : {&blbTransfMesas, &blbMesasAbertas}) b->enabled = e && !p;
  for (Button* b : {&blbPaf, &blbParametrosConfig, &sbtLMF, &blbArqAc1704, &blbFiscoRedz, &blbFiscoEstq, &blbArqMF})
    b->enabled = e && !n;
  // The only group that needs the NFC-e mode; for the others the mode is either irrelevant or a
  // reason to disable.
  for (Button* b : {&blbPafNfce, &blbReqExterna}) b->enabled = e && n;
  controleBotoesSegundaPagina(e);
}

bool TfrmRelFiscais::VerificaImpressoraOk() {
  const auto params =
      printer().Params_VerificaSerialImp_Dor00000(true, station.DSDIRCAD, station.IDESQUEMA, station.NRSERIEECF);
  if (!printer().VerificaSerialImp(params)) return false;
  // Success also enables the menu again, so a caller that wants it locked must lock it after this
  // check. A failed check leaves the buttons as they were.
  ControleBotoes(true);
  return true;
}

void TfrmRelFiscais::LimpaCampos() {
  // Only the reduction and COO ranges are emptied; the date fields keep their text.
  for (Edit* e : {&edtRedzIni, &edtRedZFin, &edtCooIni, &edtCooFin}) e->text.clear();
}

std::filesystem::path TfrmRelFiscais::diretorioExecutavel() const { return kal::StationDir(); }

std::filesystem::path TfrmRelFiscais::DiretorioMenuFiscal() const {
  return diretorioExecutavel() / "Dados" / "MenuFiscal";
}

int TfrmRelFiscais::AlturaPagina(std::string_view page) {
  // The notebook's height on each page, as the page's opener gives it.
  static constexpr std::pair<std::string_view, int> alturas[] = {
      {"LMF", 90},       {"OUTROS", 271}, {"REGISTROS PAF - ECF", 177}, {"VENDACPFCNPJ", 177},
      {"SINTEGRA", 271}, {"ESTOQUE", 90}, {"ESTOQUEPARC", 271},         {"SINTEGRA NOVO", 116},
  };
  // Every page that abrePagina may open needs a height here, as a name not listed throws.
  for (const auto& [pagina, altura] : alturas)
    if (pagina == page) return altura;
  throw std::invalid_argument("the Menu Fiscal has no page \"" + std::string(page) + "\"");
}

void TfrmRelFiscais::abrePagina(std::string_view page) {
  // The height is looked up first, so an unknown page throws before the notebook has changed.
  const int height = AlturaPagina(page);
  ntbMenuFiscal.geometry.left = 38;
  ntbMenuFiscal.geometry.top = 48;
  ntbMenuFiscal.geometry.height = height;
  ntbMenuFiscal.visible = true;
  ntbMenuFiscal.page = std::string(page);
}

void TfrmRelFiscais::FechaPainel() {
  ntbMenuFiscal.visible = false;
  ControleBotoes(true);
  // The function keys test the page name and not visibility, so clearing it is what stops F6, F7
  // and F8 from acting after the panel is closed.
  ntbMenuFiscal.page.clear();
  LimpaCampos();
}

void TfrmRelFiscais::btnSairClick() { closed = true; }

void TfrmRelFiscais::FormKeyDown(Key key) {
  runHandler([&] {
    // Both names are compared in upper case because the inner pages are spelled "Sintegra" and
    // "Sped".
    const std::string page = kal::UpperCase(ntbMenuFiscal.page);
    const std::string inner = kal::UpperCase(ntbGeracao.page);
    switch (key) {
      case Key::Esc:
        // The first Esc closes an open page and returns to the menu; only with no page open does
        // it close the window.
        if (ntbMenuFiscal.visible) {
          FechaPainel();
        } else {
          closed = true;
        }
        break;
      case Key::F2:
        // The outer and the inner page must both match, because F2 and F3 belong to different
        // inner pages of the same outer one.
        if (page == "SINTEGRA" && inner == "SINTEGRA") Click("sbtGeraSintegra");
        break;
      case Key::F3:
        if (page == "SINTEGRA" && inner == "SPED") Click("sbtGeraSped");
        break;
      case Key::F6:
        if (page == "ESTOQUEPARC") Click("sbtProdPesq");
        break;
      case Key::F7:
        if (page == "ESTOQUEPARC") Click("sbtProdLimp");
        break;
      case Key::F8:
        if (page == "ESTOQUEPARC") Click("sbtProdGera");
        break;
    }
  });
}

// ---- pickers ----

namespace {
void pickDate(dor00002::Dialogs& d, Edit& field) {
  const std::string picked = d.TouchCalendar(0, 0, 0);
  // An empty answer means no date was picked, and the field keeps its text.
  if (!picked.empty()) field.setText(picked);
}
}  // namespace

void TfrmRelFiscais::blbPesqDataIniClick() { pickDate(dialogs(), edtDataIni); }
void TfrmRelFiscais::blbPesqDataFinClick() { pickDate(dialogs(), edtDataFin); }
void TfrmRelFiscais::blbpesqdata1Click() { pickDate(dialogs(), edtdata1); }
void TfrmRelFiscais::blbpesqdata2Click() { pickDate(dialogs(), edtdata2); }

namespace {
void pickNumber(dor00002::Dialogs& d, Edit& field, const std::string& key) {
  // The keypad edits a copy, so the field changes only when the keypad returns true. The three
  // texts come from one key: "COO_INICIAL" asks for "COO_INICIAL1", "COO_INICIAL" and
  // "COO_INICIAL2".
  std::string value = field.text;
  if (d.TecladoNumerico(value, msgPadrao().Msg(key + "1"), msgPadrao().Msg(key), msgPadrao().Msg(key + "2"), 10, 0, 0,
                        0, 0, 0))
    field.setText(value);
}
}  // namespace

// Each key used here needs its three entries in the catalogue: plain, and with the endings 1 and
// 2.
void TfrmRelFiscais::blbCooIniClick() { pickNumber(dialogs(), edtCooIni, "COO_INICIAL"); }
void TfrmRelFiscais::blbCooFinClick() { pickNumber(dialogs(), edtCooFin, "COO_FINAL"); }
void TfrmRelFiscais::blbReducaoIniClick() { pickNumber(dialogs(), edtRedzIni, "RED_INICIAL"); }
void TfrmRelFiscais::blbReducaoFinClick() { pickNumber(dialogs(), edtRedZFin, "RED_FINAL"); }

}  // namespace cli::form
