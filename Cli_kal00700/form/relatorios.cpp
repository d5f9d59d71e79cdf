// The printed reports of the menu (open tables, table transfers, PAF
// identification, configuration parameters, means of payment) and the two
// XML sending checks: what the form fetches, which printer gets the text and
// how failures reach the operator.
#include "Cli_kal00700/reports/relatorios.h"
#include "Cli_kal00700/form/frm_rel_fiscais.h"
#include "Cli_kal00700/messages/barreira.h"
#include "Cli_kal00700/messages/catalogue.h"
#include "Cli_kal00700/station/station.h"
#include "Srv_kal00700/services_docs.h"
#include "dor00002/dialogs.h"
#include "kal/text.h"

namespace cli::form {

using kal::TTipoMsg;

namespace {

// Takes the whole package over and leaves the destination under its own name: the name is saved
// before the assignment replaces the object and is put back afterwards. Nothing is appended to the
// rows held before. The package is an argument, so when the service call that builds it throws,
// this function is not entered and the destination keeps its former contents.
void carrega(ds::Dataset& destino, ds::Dataset pacote) {
  std::string nome = destino.Name();
  destino = std::move(pacote);
  destino.SetName(std::move(nome));
}

// The buttons come back on every way out of a report, before a failure that
// stopped it is shown.
struct Reabilita {
  TfrmRelFiscais& form;
  ~Reabilita() { form.ControleBotoes(true); }
};

}  // namespace

// Binds button names to the handlers of this unit. The stored actions hold a pointer to this form,
// so they must not be run after it is destroyed, nor be copied to another form.
void TfrmRelFiscais::registraRelatorios() {
  auto on = [this](const char* name, void (TfrmRelFiscais::*handler)()) {
    // The inner lambda copies the member pointer, because it outlives the call to on. Registering
    // a name again replaces its earlier action.
    actions_[name] = [this, handler] { (this->*handler)(); };
  };
  on("blbMesasAbertas", &TfrmRelFiscais::blbMesasAbertasClick);
  on("btnMesaAber", &TfrmRelFiscais::btnMesaAberClick);
  on("blbTransfMesas", &TfrmRelFiscais::blbTransfMesasClick);
  on("blbPaf", &TfrmRelFiscais::blbPafClick);
  on("blbParametrosConfig", &TfrmRelFiscais::blbParametrosConfigClick);
  on("blbMeiosPagto", &TfrmRelFiscais::blbMeiosPagtoClick);
  on("blbFiscoRedz", &TfrmRelFiscais::blbFiscoRedzClick);
  on("blbFiscoEstq", &TfrmRelFiscais::blbFiscoEstqClick);
}

// ---- open tables, orders and accounts ----

void TfrmRelFiscais::blbMesasAbertasClick() {
  if (station.SISTEMATVLNFCE) {
    // Errors go to the window's own display; the menu stays disabled until
    // the panel is left (or Esc closes the form).
    ControleBotoes(false);
    // This branch prints nothing. It fills cdsMesasAbertas and shows the panel, and
    // btnMesaAberClick later prints from that same dataset.
    carrega(cdsMesasAbertas, kal::MensagemMetodo(srv::GetMesasAbertas(), true, 0, "GetMesasAbertas", "Cli_Kal00700", "",
                                                 station.IDESQUEMA));
    pnlMesaAber.geometry.top = 30;
    pnlMesaAber.geometry.left = 38;
    pnlMesaAber.enabled = true;
    pnlMesaAber.visible = true;
    return;
  }
  // Tested before the buttons are touched, so this early return has nothing to restore.
  if (!VerificaImpressoraOk()) {
    Mostra("ErroComando", TTipoMsg::Erro, station.IDESQUEMA);
    return;
  }
  Barreira([&] {
    ControleBotoes(false);
    // It lives inside the lambda, so its destructor runs as the lambda is left, by return or by
    // exception, before Barreira has control again. The refusal message below is shown while the
    // buttons are still disabled.
    const Reabilita reabilita{*this};
    carrega(cdsMesasAbertas, kal::MensagemMetodo(srv::GetMesasAbertas(), true, 0, "GetMesasAbertas", "Cli_Kal00700", "",
                                                 station.IDESQUEMA));
    // A report the printer refused is told, never taken for printed.
    if (!printer().imprimeMesasAbertas(cdsParams_MesaAberta, station.CDFILIAL, station.CDCAIXA, station.IDESQUEMA,
                                       station.NRSERIEECF, station.STMESAABER, cdsMesasAbertas))
      MostraTexto(printer().UltimoErro(), TTipoMsg::Erro, station.IDESQUEMA);
  });
}

// Prints the rows already in cdsMesasAbertas without asking the service again, so the paper
// matches what blbMesasAbertasClick loaded. The width comes from the same printer type that
// ImprimePadrao receives; change the two together. An empty text ends the click without a print or
// a message.
void TfrmRelFiscais::btnMesaAberClick() {
  const std::string texto = reports::TextoMesasAbertas(cdsMesasAbertas, reports::GeometriaImpNF(station.IDTIPOIMPNF3));
  if (texto.empty()) return;
  dialogs().ImprimePadrao(station.CDPORTIMPNF3, station.IDTIPOIMPNF3, texto);
}

// ---- table transfers ----

void TfrmRelFiscais::blbTransfMesasClick() {
  // With SISTEMATVLNFCE set, the condition stops at its first half and the fiscal printer is not
  // queried, because that mode prints through ImprimePadrao instead.
  if (!station.SISTEMATVLNFCE && !VerificaImpressoraOk()) {
    Mostra("ErroComando", TTipoMsg::Erro, station.IDESQUEMA);
    return;
  }
  Barreira([&] {
    ControleBotoes(false);
    const Reabilita reabilita{*this};
    carrega(cdsProdTransf,
            kal::MensagemMetodo(srv::GetProdTrans(), true, 0, "GetProdTrans", "Cli_Kal00700", "", station.IDESQUEMA));
    // Both branches read the cdsProdTransf just loaded. The refusal message belongs to the fiscal
    // branch, which reports failure by returning false.
    if (station.SISTEMATVLNFCE) imprimeProdutosTransfNfce();
    else if (!printer().imprimeProdutosTransf(station.CDFILIAL, station.CDCAIXA, station.IDESQUEMA, station.NRSERIEECF,
                                              station.STTRANSMESA, cdsProdTransf))
      MostraTexto(printer().UltimoErro(), TTipoMsg::Erro, station.IDESQUEMA);
  });
}

// Expects cdsProdTransf to be loaded by the caller. It runs inside the caller's Barreira, so it
// needs no error handling of its own.
void TfrmRelFiscais::imprimeProdutosTransfNfce() {
  const std::string texto = reports::TextoProdutosTransf(cdsProdTransf, reports::GeometriaImpNF(station.IDTIPOIMPNF3));
  if (texto.empty()) return;
  dialogs().ImprimePadrao(station.CDPORTIMPNF3, station.IDTIPOIMPNF3, texto);
}

// ---- PAF identification (the fiscal printer's report) ----

void TfrmRelFiscais::blbPafClick() {
  // Unlike the table reports, this one has no NFC-e branch: the fiscal printer must answer in
  // either mode.
  if (!VerificaImpressoraOk()) {
    Mostra("ErroComando", TTipoMsg::Erro, station.IDESQUEMA);
    return;
  }
  Barreira([&] {
    const std::filesystem::path arquivo = station::DadosTavoloRegistryPath(station.DSDIRCAD);
    // When the file is absent, the load is skipped and cdsIdentPaf goes to the printer as it
    // stands.
    if (station::FileExists(arquivo)) cdsIdentPaf.LoadFromFile(arquivo);
    carrega(cdsBuscaNrSerieEcf, kal::MensagemMetodo(srv::getBuscaNrSerieEcf(station.CDFILIAL), true, 0,
                                                    "getBuscaNrSerieEcf", "Cli_Kal00700", "", station.IDESQUEMA));
    // The structure carries pointers to two of the form's datasets, not copies. Both have to be
    // filled before ImprimeDadosPaf_Dor00000 reads them.
    dor00001::DadosPaf dados;
    dados.cdFilial = station.CDFILIAL;
    dados.cdCaixa = station.CDCAIXA;
    dados.idEsquema = station.IDESQUEMA;
    dados.identPaf = &cdsIdentPaf;
    dados.seriesEcf = &cdsBuscaNrSerieEcf;
    dados.nrSerieEcf = station.NRSERIEECF;
    dados.idTipoImpFis = station.IDTIPOIMPFIS;
    dados.stIdentPaf = station.STIDENTPAF;
    if (!printer().ImprimeDadosPaf_Dor00000(dados, resultadoDadosPaf))
      MostraTexto(printer().UltimoErro(), TTipoMsg::Erro, "002");
  });
}

// ---- configuration parameters ----

void TfrmRelFiscais::blbParametrosConfigClick() {
  if (!VerificaImpressoraOk()) {
    Mostra("ErroComando", TTipoMsg::Erro, station.IDESQUEMA);
    return;
  }
  Barreira([&] {
    const Reabilita reabilita{*this};
    // The text is built from two station values alone, so no service is called and no dataset is
    // loaded here.
    const std::string texto = reports::TextoParametrosConfig(station.IDTIPOIMPFIS, station.SGESTADOFILI);
    std::string resultado;
    if (!printer().Conferencia_Formatada(station.IDESQUEMA, station.CDFILIAL, station.CDCAIXA, station.NRSERIEECF,
                                         station.STPARAMCONFIG, 0, resultado, texto))
      MostraTexto(printer().UltimoErro(), TTipoMsg::Erro, station.IDESQUEMA);
  });
}

// ---- means of payment ----

void TfrmRelFiscais::blbMeiosPagtoClick() {
  // Prepares the shared page for this report; nothing is fetched or printed yet. The dates typed
  // there are read later by imprimeMeiosPagto.
  if (!station.SISTEMATVLNFCE && !VerificaImpressoraOk()) {
    Mostra("ErroComando", TTipoMsg::Erro, station.IDESQUEMA);
    return;
  }
  operacao = "4";
  ControleBotoes(false);
  abrePagina("OUTROS");
  // Clears both ends of the period, so dates left by an earlier use of the page cannot slip into
  // this report.
  for (Edit* e : {&edtDataIni, &edtDataFin}) e->text.clear();
  lblOperacao.caption = "Meios de Pagamento";
  // The page's buttons are set one by one, since another operation may have left them in a
  // different state: here printing is offered and generation is hidden.
  blbImprimir.enabled = true;
  blbImprimir.visible = true;
  blbGerar.enabled = false;
  blbGerar.visible = false;
  blbAtoCotepe.visible = false;
  blbData.visible = true;
  blbReducaoZ.visible = false;
  blbFiltroCoo.visible = false;
  blbDataClick();
  // Set after blbDataClick, so the start date ends up focused whatever that handler does to the
  // focus.
  focus = edtDataIni.name;
}

// Checks the period, fetches the payments and prints them on the printer of the current mode. A
// refused period returns early and keeps the typed dates. After a print, or after a failure that
// Barreira absorbs, the buttons are enabled and the fields cleared.
void TfrmRelFiscais::imprimeMeiosPagto() {
  ControleBotoes(false);
  // A refused interval leaves the page as its check left it.
  bool recusado = false;
  Barreira([&] {
    // A return in here leaves just the lambda, so the flag carries the refusal out to the code
    // after Barreira.
    recusado = !checaDatas(true, edtDataIni.name);
    if (recusado) return;
    const bool nfce = station.SISTEMATVLNFCE;
    // These are references to the fields' own text. They hold because LimpaCampos runs after the
    // lambda has ended; clearing the fields earlier would empty the period in the report.
    const std::string& ini = edtDataIni.text;
    const std::string& fin = edtDataFin.text;
    // The service chosen here and the method name passed to MensagemMetodo below depend on the
    // same flag and must stay paired.
    srv::Packet a2 = nfce ? srv::GetA2NFCe(station.CDFILIAL, station.CDCAIXA, ini, fin)
                          : srv::GetA2(station.CDFILIAL, station.CDCAIXA, ini, fin);
    carrega(cdsMeiosPagto, kal::MensagemMetodo(std::move(a2), true, 0, nfce ? "GetA2NFCe" : "GetA2", "Cli_Kal00700",
                                               station.CDFILIAL + " - " + station.CDCAIXA + " - " + ini + " - " + fin,
                                               station.IDESQUEMA));
    // The modes differ in more than the printer: this one uses the geometry's own line ending and
    // adds two line ends after the text, while the other keeps just the column count.
    if (nfce) {
      const reports::Geometria g = reports::GeometriaImpNF(station.IDTIPOIMPNF3);
      dialogs().ImprimePadrao(station.CDPORTIMPNF3, station.IDTIPOIMPNF3,
                              reports::TextoMeiosPagamento(cdsMeiosPagto, ini, fin, true, g) + g.nl + g.nl);
    } else {
      // The fiscal printer's lines end in LF; it lays them out in its own columns.
      const reports::Geometria g{reports::GeometriaImpFiscal(station.IDTIPOIMPFIS).colunas, "\n"};
      if (!printer().RelatorioGerencial(station.IDESQUEMA, station.NRSERIEECF, station.STMEIOSPGTO,
                                        "Meios de Pagamento",
                                        reports::TextoMeiosPagamento(cdsMeiosPagto, ini, fin, false, g, false)))
        MostraTexto(printer().UltimoErro(), TTipoMsg::Erro, station.IDESQUEMA);
    }
  });
  if (recusado) return;
  ControleBotoes(true);
  LimpaCampos();
}

// ---- XML documents not yet sent ----

void TfrmRelFiscais::verificaEnvioXml(const char* tipo) {
  // Opened before the guard exists, so if opening throws, there is no matching DesativaProcesso.
  dialogs().AtivaProcesso(this, msgPadrao().Msg("Aguarde_Xml"), 0, 0);
  // Closed on every way out; an error then goes on to the window's display.
  struct Fecha {
    dor00002::Dialogs& d;
    ~Fecha() { d.DesativaProcesso(); }
  } fecha{dialogs()};
  std::string resultado;
  dialogs().VerificaEnvio(station.IDESQUEMA, station.CDFILIAL, station.CDCAIXA, tipo, resultado);
}

// The two checks differ just in the document type handed to VerificaEnvio.
void TfrmRelFiscais::blbFiscoRedzClick() { verificaEnvioXml("reducaoz"); }
void TfrmRelFiscais::blbFiscoEstqClick() { verificaEnvioXml("estoque"); }

}  // namespace cli::form
