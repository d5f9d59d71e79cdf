// The "Registros do PAF-ECF" button, its page of dates and the generation
// as the form runs it: the waiting window, the final message and the page
// the operator returns to.
#include <memory>

#include "Cli_kal00700/form/frm_rel_fiscais.h"
#include "Cli_kal00700/messages/catalogue.h"
#include "Cli_kal00700/products/produtos.h"
#include "Cli_kal00700/registers/gera_paf_ecf.h"
#include "Srv_kal00700/estoque.h"
#include "dor00002/dialogs.h"
#include "kal/cripto.h"
#include "kal/text.h"

namespace cli::form {

namespace {

void CarregaPacote(ds::Dataset& destino, ds::Dataset pacote) {
  std::string nome = destino.Name();
  destino = std::move(pacote);
  destino.SetName(std::move(nome));
}

}  // namespace

void TfrmRelFiscais::sbtRegpadecfClick() {
  abrePagina("REGISTROS PAF - ECF");
  lblTipoPaf.caption = station.SISTEMATVLNFCE ? "Registros do PAF-NFC-e" : "Registros do PAF - ECF";
  ControleBotoes(false);
  CarregaPacote(cdsProdEstoque, kal::MensagemMetodo(srv::getProdEstoque(station.CDFILIAL), true, 0, "getProdEstoque",
                                                    "Cli_Kal01000", "", station.IDESQUEMA));
  // The product list carries placeholders where the stock goes; the partial
  // stock file writes the quantities of this file, so they are read from
  // the stock rows before it is saved.
  kal::MensagemMetodo(srv::AtualizaProdutoCds(station.CDFILIAL, cdsProdEstoque), true, 0, "AtualizaProdutoCds",
                      "Cli_Kal00700", station.CDFILIAL, station.IDESQUEMA);
  station::GravaEstoqueCds(cdsProdEstoque, diretorioExecutavel());
}

void TfrmRelFiscais::blbPAFECFClick() {
  if (!kal::EmptyString(edtdata1.text) && !kal::EmptyString(edtdata2.text)) {
    ControleBotoes(false);
    abrePagina("ESTOQUE");
    return;
  }
  Mostra(kal::EmptyString(edtdata1.text) ? "ERRO_PAF_ECF_INI" : "ERRO_PAF_ECF_FIM", kal::TTipoMsg::Aviso,
         station.IDESQUEMA);
}

void TfrmRelFiscais::CarregaProdutos() {
  products::ContextoProdutos ctx;
  ctx.stationDir = diretorioExecutavel();
  ctx.cdFilial = station.CDFILIAL;
  ctx.cdLoja = station.CDLOJA;
  ctx.cdCliente = station.CDCLIENTE;
  ctx.chave = kal::CriptoKey();
  ctx.dialogs = outside_.dialogs;
  products::CarregaProdutos(ctx, cdsProdutosKal, cdsRetornaPreco);
}

void TfrmRelFiscais::Gera_PAF_ECF(const std::string& dataIni, const std::string& dataFin, const std::string& modo,
                                  const std::string& interativo) {
  const bool mostra = interativo == "S";
  arquivoPafEcf.clear();
  if (!dadosPaf) dadosPaf = std::make_shared<registers::DadosPafEcf>();

  std::unique_ptr<registers::AlteracaoCheck> daLoja;
  registers::AlteracaoCheck* check = alteracaoPaf;
  if (!check) {
    daLoja = registers::AlteracaoDaLoja();
    check = daLoja.get();
  }

  registers::PedidoPafEcf pedido{dataIni, dataFin, modo, interativo, edtdata1.text, edtNrSerieRedZ.text};
  registers::AmbientePafEcf amb;
  amb.station = &station;
  amb.stationDir = diretorioExecutavel();
  amb.diretorio = DiretorioMenuFiscal();
  amb.printer = &printer();
  amb.check = check;
  amb.dados = dadosPaf.get();
  amb.cdsProdutosKal = &cdsProdutosKal;
  amb.cdsProdutoEstoque = &cdsProdutoEstoque;
  amb.cdsProdutoAux = &cdsProdutoAux;
  amb.carregaProdutos = [this] { CarregaProdutos(); };
  amb.progresso = [this, mostra](int atual, int total, std::string_view registro) {
    if (mostra && outside_.dialogs) dialogs().UpdBarraProgresso(atual, total, registro);
    if (progressoPaf) progressoPaf(atual, total, registro);
  };

  // The waiting window closes when the generation ends, also by an error.
  struct Janela {
    dor00002::Dialogs* d = nullptr;
    void fecha() {
      if (d) d->DesativaProcesso();
      d = nullptr;
    }
    ~Janela() { fecha(); }
  } janela;
  if (mostra) {
    lblOperacao.caption = msgPadrao().Msg("WAIT_PAFECF");
    dialogs().AtivaProcesso(this, textoAguarde(), posicao[0], posicao[1]);
    janela.d = &dialogs();
  }

  const registers::ResultadoPafEcf r = registers::GeraPafEcf(pedido, amb);
  if (r.gravado) arquivoPafEcf = r.arquivo;
  if (!mostra) return;

  janela.fecha();
  if (cdsProdutoEstoque.Active() && !cdsProdutoEstoque.IsEmpty()) cdsProdutoEstoque.EmptyDataSet();
  // A file that could not be written was reported by the save; it is not
  // announced as generated.
  if (r.gravado)
    MostraTexto(msgPadrao().Msg("Diretorio_RegistrosPAFECF") + " " + r.arquivo.string(), kal::TTipoMsg::Informacao,
                station.IDESQUEMA);
  edtdata1.text.clear();
  edtdata2.text.clear();
  ControleBotoes(true);
  abrePagina("REGISTROS PAF - ECF");
  ControleBotoes(false);
}

}  // namespace cli::form
