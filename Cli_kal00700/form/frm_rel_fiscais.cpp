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
constexpr int kRows[] = {39, 84, 129, 174, 218, 263, 308, 353};

void menuButton(Button& b, const char* name, const char* caption, int column, int row) {
  b.name = name;
  b.caption = caption;
  b.geometry = {column, kRows[row], kButtonWidth, kButtonHeight};
}

void button(Button& b, const char* name, const char* caption, Geometry g) {
  b.name = name;
  b.caption = caption;
  b.geometry = g;
}

void edit(Edit& e, const char* name, int maxLength, Geometry g) {
  e.name = name;
  e.maxLength = maxLength;
  e.geometry = g;
}

void label(Label& l, const char* name, const char* caption, Geometry g) {
  l.name = name;
  l.caption = caption;
  l.geometry = g;
}

}  // namespace

void Edit::setText(const std::string& t) {
  text = maxLength > 0 ? kal::Utf8Substr(t, 0, static_cast<std::size_t>(maxLength)) : t;
}

TfrmRelFiscais::TfrmRelFiscais(Outside outside) : outside_(std::move(outside)) {
  label(lblMenuFiscal, "lblMenuFiscal", "Menu Fiscal", {18, 8, 300, 24});
  label(lblCodTela, "lblCodTela", "", {18, 396, 200, 14});
  button(btnSair, "btnSair", "X", {444, 4, 36, 30});

  menuButton(sbtLeituraX, "sbtLeituraX", "L&X", kLeft, 0);
  menuButton(blbParametrosConfig, "blbParametrosConfig", "Parâmetros de &Configuração", kRight, 0);
  menuButton(sbtLMF, "sbtLMF", "&LMF", kLeft, 1);
  menuButton(sbtRegpadecf, "sbtRegpadecf", "Registros do PA&F - ECF", kRight, 1);
  menuButton(blbArqMF, "blbArqMF", "Arq. &MF", kLeft, 2);
  menuButton(blbMesasAbertas, "blbMesasAbertas", "Mesas Abertas ", kRight, 2);
  menuButton(blbArquivoMfd, "blbArquivoMfd", "&Arq. MFD", kLeft, 3);
  menuButton(blbEspelhoMfd, "blbEspelhoMfd", "Espelho MFD", kRight, 3);
  menuButton(blbArqAc1704, "blbArqAc1704", "Arq. AC 17/04", kLeft, 4);
  menuButton(blbFiscoRedz, "blbFiscoRedz", "Envio ao FISCO - REDUCAO Z", kRight, 4);
  menuButton(blbTransfMesas, "blbTransfMesas", "T&ransf. Mesas", kLeft, 5);
  menuButton(blbFiscoEstq, "blbFiscoEstq", "Envio ao FISCO - ESTOQUE", kRight, 5);
  menuButton(blbPaf, "blbPaf", "&Identificação do PAF- ECF  ", kLeft, 6);
  menuButton(blbPafNfce, "blbPafNfce", "&Identificação do PAF-NFC-e  ", kLeft, 6);
  menuButton(blbVendaCPFCNPJ, "blbVendaCPFCNPJ", "Vendas Identificadas pelo CPF/CNPJ", kRight, 6);
  menuButton(blbIndiceProd, "blbIndiceProd", "Tab. Índice Técnico Pro&dução", kLeft, 7);
  menuButton(blbReqExterna, "blbReqExterna", "Requisições Externas Registradas", kRight, 7);
  // Either identification button shows, by mode (InicializaForm).
  blbPaf.visible = false;
  blbPafNfce.visible = false;
  blbIndiceProd.enabled = false;

  button(blbMovimentoEcf, "blbMovimentoEcf", "Movimento por ECF", {937, 39, 210, 42});
  button(blbMeiosPagto, "blbMeiosPagto", "Meios de Pagto.", {937, 84, 210, 42});
  button(blbTrocoCartao, "blbTrocoCartao", "Troco em Cartão", {938, 129, 210, 42});
  button(blbVendaPeriodo, "blbVendaPeriodo", "Ve&ndas do Período", {938, 174, 210, 42});

  ntbMenuFiscal.name = "ntbMenuFiscal";
  ntbMenuFiscal.pages = {"SINTEGRA", "OUTROS", "ESTOQUE", "ESTOQUEPARC", "LMF",
                         "REGISTROS PAF - ECF", "SINTEGRA NOVO", "VENDACPFCNPJ"};
  ntbMenuFiscal.geometry = {38, 48, 408, 271};
  ntbMenuFiscal.visible = false;

  // The filter panel; positions inside the notebook page.
  panFiltro.name = "panFiltro";
  panFiltro.geometry = {0, 0, 408, 271};
  label(lblOperacao, "lblOperacao", "", {8, 6, 356, 20});
  button(blbData, "blbData", "&Data", {8, 30, 124, 36});
  button(blbReducaoZ, "blbReducaoZ", "&Redução Z", {140, 30, 124, 36});
  button(blbFiltroCoo, "blbFiltroCoo", "&Intervalo", {140, 30, 124, 36});
  ntbOpcoes.name = "ntbOpcoes";
  ntbOpcoes.pages = {"Data", "Reducao", "Coo"};
  ntbOpcoes.page = "Data";
  ntbOpcoes.geometry = {8, 72, 392, 112};
  edit(edtDataIni, "edtDataIni", 10, {8, 8, 120, 32});
  edit(edtDataFin, "edtDataFin", 10, {200, 8, 120, 32});
  button(blbPesqDataIni, "blbPesqDataIni", "Alt+&6", {130, 8, 60, 32});
  button(blbPesqDataFin, "blbPesqDataFin", "Alt+&7", {322, 8, 60, 32});
  label(lblEcf, "lblEcf", "ECF", {8, 56, 40, 20});
  edit(edtNrSerieRedZ, "edtNrSerieRedZ", 0, {50, 50, 200, 32});
  button(blbEcf, "blbEcf", "Alt+&5", {252, 50, 60, 32});
  edit(edtRedzIni, "edtRedzIni", 10, {8, 8, 120, 32});
  edit(edtRedZFin, "edtRedZFin", 10, {200, 8, 120, 32});
  button(blbReducaoIni, "blbReducaoIni", "Alt+&3", {130, 8, 60, 32});
  button(blbReducaoFin, "blbReducaoFin", "Alt+&4", {322, 8, 60, 32});
  edit(edtCooIni, "edtCooIni", 6, {8, 8, 120, 32});
  edit(edtCooFin, "edtCooFin", 6, {200, 8, 120, 32});
  button(blbCooIni, "blbCooIni", "Alt+&1", {130, 8, 60, 32});
  button(blbCooFin, "blbCooFin", "Alt+&2", {322, 8, 60, 32});
  // The ECF serial picker is hidden for every operation offered.
  lblEcf.visible = edtNrSerieRedZ.visible = blbEcf.visible = false;
  button(blbImprimir, "blbImprimir", "&Imprimir", {8, 196, 124, 56});
  button(blbGerar, "blbGerar", "&Gerar\nArquivo", {140, 196, 124, 56});
  button(blbAtoCotepe, "blbAtoCotepe", "&Arq. Ato Cotepe 17/04", {272, 196, 124, 56});
  button(btnSairTela3, "btnSairTela3", "X", {370, 2, 34, 28});

  button(sbtSimplificada, "sbtSimplificada", "Simplificada", {20, 24, 170, 50});
  button(sbtCompleta, "sbtCompleta", "Completa", {210, 24, 170, 50});
  button(BlendedBitBtn3, "BlendedBitBtn3", "X", {370, 2, 34, 28});

  label(lblTipoPaf, "lblTipoPaf", "", {8, 6, 340, 20});
  edit(edtdata1, "edtdata1", 10, {8, 40, 120, 32});
  edit(edtdata2, "edtdata2", 10, {200, 40, 120, 32});
  button(blbpesqdata1, "blbpesqdata1", "Alt+&8", {130, 40, 60, 32});
  button(blbpesqdata2, "blbpesqdata2", "Alt+&9", {322, 40, 60, 32});
  button(blbPAFECF, "blbPAFECF", "Gerar Arquivo", {120, 100, 170, 56});
  button(BlendedBitBtn4, "BlendedBitBtn4", "X", {370, 2, 34, 28});

  // The page opens 90 high (blbPAFECFClick): title and both choices fit.
  label(lblEstoque, "lblEstoque", "Selecione o modelo de estoque para o arquivo", {20, 6, 344, 20});
  button(sbtEstoqueTot, "sbtEstoqueTot", "Estoque Total", {20, 30, 170, 52});
  button(sbtEstoqueParc, "sbtEstoqueParc", "Estoque Parcial", {210, 30, 170, 52});
  button(BlendedBitBtn5, "BlendedBitBtn5", "X", {370, 2, 34, 28});

  dbgEstoqueParc.name = "dbgEstoqueParc";
  dbgEstoqueParc.geometry = {8, 32, 392, 170};
  dbgEstoqueParc.dataset = &cdsProdutoAux;
  dbgEstoqueParc.columns = {{"CDPRODUTO", "Código", 150}, {"NMPRODUTO", "Nome", 230}};
  button(sbtProdPesq, "sbtProdPesq", "F6 - Produtos", {8, 208, 124, 48});
  button(sbtProdLimp, "sbtProdLimp", "F7 - Limpar", {140, 208, 124, 48});
  button(sbtProdGera, "sbtProdGera", "F8 - Gerar", {272, 208, 124, 48});
  button(btnEstoqueAnt, "btnEstoqueAnt", "▲", {330, 2, 34, 28});
  button(btnEstoqueProx, "btnEstoqueProx", "▼", {294, 2, 34, 28});
  button(BlendedBitBtn6, "BlendedBitBtn6", "X", {370, 2, 34, 28});

  label(lblPeriodoVenda, "lblPeriodoVenda", "Período (mm/aaaa)", {8, 16, 200, 20});
  edit(edtPeriodoVenda, "edtPeriodoVenda", 10, {8, 40, 120, 32});
  button(blbPesqPeriodo, "blbPesqPeriodo", "Período", {130, 40, 80, 32});
  button(blbGerarVendaCPFCNPJ, "blbGerarVendaCPFCNPJ", "Selecionar CPF/CNPJ ", {8, 100, 190, 56});
  button(blbGerarVendaCPFCNPJT, "blbGerarVendaCPFCNPJT", "Todos CPF/CNPJ ", {206, 100, 190, 56});
  button(BlendedBitBtn7, "BlendedBitBtn7", "X", {370, 2, 34, 28});

  button(sbtMudaSintegra, "sbtMudaSintegra", "Conv. 57/95", {8, 30, 190, 36});
  button(sbtMudaSped, "sbtMudaSped", "Ato Cotepe ICMS 09/08", {206, 30, 190, 36});
  button(btnSairTela2, "btnSairTela2", "X", {370, 2, 34, 28});
  ntbGeracao.name = "ntbGeracao";
  ntbGeracao.pages = {"Sintegra", "Sped"};
  ntbGeracao.geometry = {8, 72, 392, 190};
  edit(edtDataIniSint, "edtDataIniSint", 10, {8, 8, 120, 32});
  edit(edtDataFinSint, "edtDataFinSint", 10, {200, 8, 120, 32});
  edit(edtLivroMag, "edtLivroMag", 0, {8, 48, 120, 32});
  button(sbtGeraSintegra, "sbtGeraSintegra", "F2 - Gerar", {8, 120, 190, 56});
  edit(edtDataIniVenda, "edtDataIniVenda", 10, {8, 8, 120, 32});
  edit(edtDataFinVenda, "edtDataFinVenda", 10, {200, 8, 120, 32});
  button(btnCalendarioT, "btnCalendarioT", "Calendário", {130, 8, 60, 32});
  button(sbtPesqDataVenda, "sbtPesqDataVenda", "Alt+&T", {322, 8, 60, 32});
  button(sbtGeraSped, "sbtGeraSped", "F3 - Gerar", {8, 120, 190, 56});
  button(BlendedBitBtn9, "BlendedBitBtn9", "Fechar", {206, 120, 178, 56});
  // The page "SINTEGRA NOVO" opens 116 high.
  button(sbtGerarSintegra, "sbtGerarSintegra", "Gerar", {8, 40, 190, 56});
  button(BlendedBitBtn8, "BlendedBitBtn8", "X", {370, 2, 34, 28});

  pnlPafNfceIdent.name = "pnlPafNfceIdent";
  pnlPafNfceIdent.geometry = {38, 48, 408, 271};
  pnlPafNfceIdent.visible = false;
  label(lblAppNfce, "lblAppNfce", "", {8, 30, 392, 20});
  label(lblVerNfce, "lblVerNfce", "", {8, 60, 392, 20});
  label(lblRazSocNfce, "lblRazSocNfce", "", {8, 90, 392, 20});
  label(lblCnpjNfce, "lblCnpjNfce", "", {8, 120, 392, 20});
  label(lblEndNfce, "lblEndNfce", "", {8, 150, 392, 20});
  label(lblTelNfce, "lblTelNfce", "", {8, 180, 392, 20});
  label(lblContNfce, "lblContNfce", "", {8, 210, 392, 20});
  button(btnSairIdentPafNfce, "btnSairIdentPafNfce", "X", {370, 2, 34, 28});

  pnlMesaAber.name = "pnlMesaAber";
  // Where the open tables report shows it: left 38, top 30, inside the window.
  pnlMesaAber.geometry = {38, 30, 408, 356};
  pnlMesaAber.visible = false;
  dbgMesaAber.name = "dbgMesaAber";
  dbgMesaAber.geometry = {8, 32, 392, 316};
  dbgMesaAber.dataset = &cdsMesasAbertas;
  dbgMesaAber.columns = {{"NRMESA", "Mesa", 74}, {"DTHRABERMESA", "Data / hora abertura", 288}};
  button(btnSairCappta, "btnSairCappta", "X", {370, 2, 34, 28});
  button(btnMesaAberAnt, "btnMesaAberAnt", "▲", {298, 2, 34, 28});
  button(btnMesaAberProx, "btnMesaAberProx", "▼", {334, 2, 34, 28});

  gravaCupomInicial = srv::setGravaCupomInicial;
  pesquisaEcf = srv::getPequisaECF;
  pesquisaLivroMagnetico = srv::GetLivroMagnetico;

  registerControls();
  preparaArquivosFiltro();
  FormCreate();
}

TfrmRelFiscais::~TfrmRelFiscais() = default;

void TfrmRelFiscais::registerControls() {
  Control* all[] = {
      &lblMenuFiscal, &lblCodTela, &btnSair, &sbtLeituraX, &blbParametrosConfig, &sbtLMF,
      &sbtRegpadecf, &blbArqMF, &blbMesasAbertas, &blbArquivoMfd, &blbEspelhoMfd, &blbArqAc1704,
      &blbFiscoRedz, &blbTransfMesas, &blbFiscoEstq, &blbPaf, &blbPafNfce, &blbVendaCPFCNPJ,
      &blbIndiceProd, &blbReqExterna, &blbMovimentoEcf, &blbMeiosPagto, &blbTrocoCartao,
      &blbVendaPeriodo, &ntbMenuFiscal, &panFiltro, &lblOperacao, &blbData, &blbReducaoZ,
      &blbFiltroCoo, &ntbOpcoes, &edtDataIni, &edtDataFin, &edtRedzIni, &edtRedZFin, &edtCooIni,
      &edtCooFin, &blbPesqDataIni, &blbPesqDataFin, &blbCooIni, &blbCooFin, &blbReducaoIni,
      &blbReducaoFin, &lblEcf, &edtNrSerieRedZ, &blbEcf, &blbImprimir, &blbGerar, &blbAtoCotepe,
      &btnSairTela3, &sbtSimplificada, &sbtCompleta, &BlendedBitBtn3, &lblTipoPaf, &edtdata1,
      &edtdata2, &blbpesqdata1, &blbpesqdata2, &blbPAFECF, &BlendedBitBtn4, &lblEstoque, &sbtEstoqueTot,
      &sbtEstoqueParc, &BlendedBitBtn5, &dbgEstoqueParc, &sbtProdPesq, &sbtProdLimp,
      &sbtProdGera, &btnEstoqueAnt, &btnEstoqueProx, &BlendedBitBtn6, &lblPeriodoVenda, &edtPeriodoVenda,
      &blbPesqPeriodo, &blbGerarVendaCPFCNPJ, &blbGerarVendaCPFCNPJT, &BlendedBitBtn7,
      &sbtMudaSintegra, &sbtMudaSped, &btnSairTela2, &ntbGeracao, &edtDataIniSint,
      &edtDataFinSint, &edtLivroMag, &edtDataIniVenda, &edtDataFinVenda, &btnCalendarioT,
      &sbtPesqDataVenda, &sbtGeraSintegra, &sbtGeraSped, &sbtGerarSintegra, &BlendedBitBtn8,
      &pnlPafNfceIdent, &lblAppNfce, &lblVerNfce, &lblRazSocNfce, &lblCnpjNfce, &lblEndNfce,
      &lblTelNfce, &lblContNfce, &btnSairIdentPafNfce, &pnlMesaAber, &dbgMesaAber,
      &btnSairCappta, &btnMesaAberAnt, &btnMesaAberProx};
  controls_.assign(std::begin(all), std::end(all));
  controls_.push_back(&BlendedBitBtn9);

  // The actions built: one entry per control. A button without an entry
  // here (or a SetAction of the package) is drawn and behaves as disabled.

  auto on = [this](const char* name, void (TfrmRelFiscais::*handler)()) {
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
  for (const char* close : {"btnSairTela2", "btnSairTela3", "BlendedBitBtn3", "BlendedBitBtn4",
                            "BlendedBitBtn5", "BlendedBitBtn6", "BlendedBitBtn7", "BlendedBitBtn8"})
    on(close, &TfrmRelFiscais::FechaPainel);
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

Control* TfrmRelFiscais::FindControl(std::string_view name) {
  for (Control* c : controls_)
    if (c->name == name) return c;
  return nullptr;
}

void TfrmRelFiscais::SetAction(std::string_view name, std::function<void()> action) {
  actions_[std::string(name)] = std::move(action);
}

bool TfrmRelFiscais::TemAcao(std::string_view name) const { return actions_.find(name) != actions_.end(); }

bool TfrmRelFiscais::Habilitado(const Control& c) const {
  if (!c.enabled) return false;
  return !dynamic_cast<const Button*>(&c) || TemAcao(c.name);
}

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

dor00002::Dialogs& TfrmRelFiscais::dialogs() const {
  if (!outside_.dialogs) throw std::logic_error("no dialog package was given to the form");
  return *outside_.dialogs;
}

// ---- lifecycle ----

void TfrmRelFiscais::FormCreate() {
  // The shared translation of captions; without a translator installed by
  // the host the Portuguese texts stay as they are.
  std::vector<std::string*> captions{&Caption};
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
  station = station::ReadStartupValues(kal::StationDir());
  station::CheckCipherKey(kal::StationDir());
  tipoLmf.clear();
  PreparaBotoes();
}

void TfrmRelFiscais::PreparaBotoes() {
  const bool nfce = station.SISTEMATVLNFCE;
  sbtRegpadecf.caption = nfce ? "Registros do PAF-NFCE-e" : "Registros do PA&F - ECF";
  blbPafNfce.visible = nfce;
  blbPaf.visible = !nfce;
  ControleBotoes(true);
}

// ---- helpers ----

void TfrmRelFiscais::ControleBotoes(bool e) {
  const bool n = station.SISTEMATVLNFCE;
  const bool p = ImpressoraSemMfd(station.IDTIPOIMPFIS);
  for (Button* b : {&sbtLeituraX, &blbVendaCPFCNPJ, &sbtRegpadecf}) b->enabled = e;
  for (Button* b : {&blbEspelhoMfd, &blbArquivoMfd, &blbVendaPeriodo, &blbIndiceProd})
    b->enabled = e && !p && !n;
  for (Button* b : {&blbTransfMesas, &blbMesasAbertas}) b->enabled = e && !p;
  for (Button* b : {&blbPaf, &blbParametrosConfig, &sbtLMF, &blbArqAc1704, &blbFiscoRedz,
                    &blbFiscoEstq, &blbArqMF})
    b->enabled = e && !n;
  for (Button* b : {&blbPafNfce, &blbReqExterna}) b->enabled = e && n;
  controleBotoesSegundaPagina(e);
}

bool TfrmRelFiscais::VerificaImpressoraOk() {
  const auto params = printer().Params_VerificaSerialImp_Dor00000(true, station.DSDIRCAD,
                                                                  station.IDESQUEMA, station.NRSERIEECF);
  if (!printer().VerificaSerialImp(params)) return false;
  ControleBotoes(true);
  return true;
}

void TfrmRelFiscais::LimpaCampos() {
  for (Edit* e : {&edtRedzIni, &edtRedZFin, &edtCooIni, &edtCooFin}) e->text.clear();
}

std::filesystem::path TfrmRelFiscais::diretorioExecutavel() const { return kal::StationDir(); }

std::filesystem::path TfrmRelFiscais::DiretorioMenuFiscal() const {
  return diretorioExecutavel() / "Dados" / "MenuFiscal";
}

int TfrmRelFiscais::AlturaPagina(std::string_view page) {
  // The notebook's height on each page, as the page's opener gives it.
  static constexpr std::pair<std::string_view, int> alturas[] = {
      {"LMF", 90},          {"OUTROS", 271},      {"REGISTROS PAF - ECF", 177}, {"VENDACPFCNPJ", 177},
      {"SINTEGRA", 271},    {"ESTOQUE", 90},      {"ESTOQUEPARC", 271},         {"SINTEGRA NOVO", 116},
  };
  for (const auto& [pagina, altura] : alturas)
    if (pagina == page) return altura;
  throw std::invalid_argument("the Menu Fiscal has no page \"" + std::string(page) + "\"");
}

void TfrmRelFiscais::abrePagina(std::string_view page) {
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
  ntbMenuFiscal.page.clear();
  LimpaCampos();
}

void TfrmRelFiscais::btnSairClick() { closed = true; }

void TfrmRelFiscais::FormKeyDown(Key key) {
  runHandler([&] {
    const std::string page = kal::UpperCase(ntbMenuFiscal.page);
    const std::string inner = kal::UpperCase(ntbGeracao.page);
    switch (key) {
      case Key::Esc:
        if (ntbMenuFiscal.visible) {
          FechaPainel();
        } else {
          closed = true;
        }
        break;
      case Key::F2:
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
  if (!picked.empty()) field.setText(picked);
}
}  // namespace

void TfrmRelFiscais::blbPesqDataIniClick() { pickDate(dialogs(), edtDataIni); }
void TfrmRelFiscais::blbPesqDataFinClick() { pickDate(dialogs(), edtDataFin); }
void TfrmRelFiscais::blbpesqdata1Click() { pickDate(dialogs(), edtdata1); }
void TfrmRelFiscais::blbpesqdata2Click() { pickDate(dialogs(), edtdata2); }

namespace {
void pickNumber(dor00002::Dialogs& d, Edit& field, const std::string& key) {
  std::string value = field.text;
  if (d.TecladoNumerico(value, msgPadrao().Msg(key + "1"), msgPadrao().Msg(key),
                        msgPadrao().Msg(key + "2"), 10, 0, 0, 0, 0, 0))
    field.setText(value);
}
}  // namespace

void TfrmRelFiscais::blbCooIniClick() { pickNumber(dialogs(), edtCooIni, "COO_INICIAL"); }
void TfrmRelFiscais::blbCooFinClick() { pickNumber(dialogs(), edtCooFin, "COO_FINAL"); }
void TfrmRelFiscais::blbReducaoIniClick() { pickNumber(dialogs(), edtRedzIni, "RED_INICIAL"); }
void TfrmRelFiscais::blbReducaoFinClick() { pickNumber(dialogs(), edtRedZFin, "RED_FINAL"); }

}  // namespace cli::form
