// The menu's second page, behind the button "Mais opções": the four buttons
// the first page has no room for (Movimento por ECF, Meios de Pagto., Troco
// em Cartão, Vendas do Período), in the places of its first two rows. And
// the filter panel's legal files: Movimento por ECF (operation "5"), card
// change ("9") and external requisitions ("10").
#include <stdexcept>

#include "Cli_kal00700/form/frm_rel_fiscais.h"
#include "Cli_kal00700/legal/req_externa.h"
#include "Cli_kal00700/legal/troco_cartao.h"
#include "Cli_kal00700/messages/catalogue.h"
#include "Cli_kal00700/registers/gera_paf_ecf.h"
#include "Cli_kal00700/registers/movimento_ecf.h"
#include "kal/rtl.h"
#include "kal/settings.h"

namespace cli::form {

namespace {

constexpr const char* kVoltar = "Voltar";

kal::TDateTime DataDoCampo(const std::string& texto, const char* qual) {
  if (auto d = kal::TryStrToDate(texto)) return *d;
  throw kal::EConvertError(std::string(qual) + " \"" + texto + "\" is not a date (dd/mm/yyyy)");
}

}  // namespace

void TfrmRelFiscais::preparaArquivosFiltro() {
  auto on = [this](const char* name, void (TfrmRelFiscais::*handler)()) {
    actions_[name] = [this, handler] { (this->*handler)(); };
  };
  on("blbMaisOpcoes", &TfrmRelFiscais::blbMaisOpcoesClick);
  on("blbMovimentoEcf", &TfrmRelFiscais::blbMovimentoEcfClick);
  on("blbTrocoCartao", &TfrmRelFiscais::blbTrocoCartaoClick);
  on("blbReqExterna", &TfrmRelFiscais::blbReqExternaClick);

  // The generators the panel dispatches to, over the station's store,
  // printer and signing library.
  geraArqvVendasDigital = [this](const std::string& serie, const std::string& ini, const std::string& fim,
                                 std::string& arquivo) {
    if (!dadosPaf) dadosPaf = std::make_shared<registers::DadosPafEcf>();
    registers::AmbienteMovimentoEcf amb;
    amb.station = &station;
    amb.stationDir = diretorioExecutavel();
    amb.diretorio = DiretorioMenuFiscal();
    amb.printer = &printer();
    amb.check = alteracaoPaf;
    amb.dados = dadosPaf.get();
    return registers::geraArqvVendasDigital(serie, edtNrSerieRedZ.text, DataDoCampo(ini, "The start date"),
                                            DataDoCampo(fim, "The end date"), arquivo, amb, motivoArquivo);
  };
  geraArqvTrocoCartao = [this](const std::string& filial, const std::string& caixa, const std::string& ini,
                               const std::string& fim, std::string& arquivo) {
    legal::AmbienteTroco amb;
    amb.station = &station;
    amb.stationDir = diretorioExecutavel();
    amb.diretorio = DiretorioMenuFiscal();
    amb.printer = &printer();
    if (!dadosPaf) dadosPaf = std::make_shared<registers::DadosPafEcf>();
    amb.cdsArqTrocoCart = &dadosPaf->cdsArqTrocoCart;
    return legal::geraArqvTrocoCartao(filial, caixa, DataDoCampo(ini, "The start date"),
                                      DataDoCampo(fim, "The end date"), arquivo, amb, motivoArquivo);
  };
  geraArqReqExterna = [this](const std::string& filial, const std::string& ini, const std::string& fim,
                             std::string& arquivo) {
    legal::AmbienteReqExterna amb;
    amb.station = &station;
    amb.stationDir = diretorioExecutavel();
    amb.diretorio = DiretorioMenuFiscal();
    return legal::geraArqReqExterna(filial, DataDoCampo(ini, "The start date"), DataDoCampo(fim, "The end date"),
                                    arquivo, amb, motivoArquivo);
  };
}

void TfrmRelFiscais::controleBotoesSegundaPagina(bool e) {
  const bool n = station.SISTEMATVLNFCE;
  blbMaisOpcoes.enabled = e;
  // Both files describe the movement of a fiscal printer.
  blbMovimentoEcf.enabled = e && !n;
  blbTrocoCartao.enabled = e && !n;
}

void TfrmRelFiscais::blbMaisOpcoesClick() {
  Button* primeira[] = {&sbtLeituraX,     &blbParametrosConfig, &sbtLMF,        &sbtRegpadecf, &blbArqMF,
                        &blbMesasAbertas, &blbArquivoMfd,       &blbEspelhoMfd, &blbArqAc1704, &blbFiscoRedz,
                        &blbTransfMesas,  &blbFiscoEstq,        &blbPaf,        &blbPafNfce,   &blbVendaCPFCNPJ,
                        &blbIndiceProd,   &blbReqExterna};
  // The four buttons wait beyond the window's right edge; the second page
  // brings them into the places of the menu's first two rows.
  struct Lugar {
    Button* b;
    Geometry naPagina;
  };
  const Lugar segunda[] = {{&blbMovimentoEcf, {18, 39, 210, 42}},
                           {&blbMeiosPagto, {257, 39, 210, 42}},
                           {&blbTrocoCartao, {18, 84, 210, 42}},
                           {&blbVendaPeriodo, {257, 84, 210, 42}}};
  if (!segundaPagina) {
    visiveisPrimeiraPagina_.clear();
    for (Button* b : primeira) {
      visiveisPrimeiraPagina_.push_back(b->visible);
      b->visible = false;
    }
    foraDaJanela_.clear();
    for (const Lugar& l : segunda) {
      foraDaJanela_.push_back(l.b->geometry);
      l.b->geometry = l.naPagina;
    }
    blbMaisOpcoes.caption = kVoltar;
  } else {
    std::size_t i = 0;
    for (Button* b : primeira) b->visible = i < visiveisPrimeiraPagina_.size() ? visiveisPrimeiraPagina_[i++] : true;
    i = 0;
    for (const Lugar& l : segunda)
      if (i < foraDaJanela_.size()) l.b->geometry = foraDaJanela_[i++];
    // Back to the first page: the caption of the button's row.
    blbMaisOpcoes.caption = std::string(FindControlRow("blbMaisOpcoes")->caption);
  }
  segundaPagina = !segundaPagina;
}

namespace {
// The frame the three file operations open the filter panel with: the
// date range only, the file action only, the date fields empty.
void abreFiltroDatas(TfrmRelFiscais& f) {
  f.blbImprimir.enabled = f.blbImprimir.visible = false;
  f.blbGerar.enabled = f.blbGerar.visible = true;
  f.blbAtoCotepe.visible = false;
  f.blbFiltroCoo.visible = false;
  f.blbReducaoZ.visible = false;
  f.blbData.visible = true;
  for (Edit* e : {&f.edtDataIni, &f.edtDataFin, &f.edtdata1, &f.edtdata2}) e->text.clear();
  // The only range these operations check is the dates: their page shows.
  f.blbData.down = true;
  f.blbReducaoZ.down = f.blbFiltroCoo.down = false;
  f.ntbOpcoes.page = "Data";
}
}  // namespace

void TfrmRelFiscais::blbReqExternaClick() {
  operacao = "10";
  abreFiltroDatas(*this);
  lblEcf.visible = edtNrSerieRedZ.visible = blbEcf.visible = false;
  ControleBotoes(false);
  abrePagina("OUTROS");
  lblOperacao.caption = msgPadrao().Msg("Req_Ext");
}

void TfrmRelFiscais::blbTrocoCartaoClick() {
  operacao = "9";
  abreFiltroDatas(*this);
  lblEcf.visible = edtNrSerieRedZ.visible = blbEcf.visible = false;
  ControleBotoes(false);
  abrePagina("OUTROS");
  lblOperacao.caption = msgPadrao().Msg("Arquivo_Cart");
  focus = edtDataIni.name;
}

void TfrmRelFiscais::blbMovimentoEcfClick() {
  operacao = "5";
  abreFiltroDatas(*this);
  lblEcf.visible = edtNrSerieRedZ.visible = blbEcf.visible = true;
  ControleBotoes(false);
  abrePagina("OUTROS");
  lblOperacao.caption = msgPadrao().Msg("Movto_ECF");
  focus = edtNrSerieRedZ.name;
}

}  // namespace cli::form
