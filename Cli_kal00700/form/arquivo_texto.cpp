// The technical production index button and the form's text writer, which
// the Vendas do Período page also uses for the stored Sintegra lines.
#include "Cli_kal00700/products/arquivo_texto.h"
#include "Cli_kal00700/form/frm_rel_fiscais.h"
#include "Cli_kal00700/messages/barreira.h"
#include "Cli_kal00700/messages/catalogue.h"
#include "Srv_kal00700/indice_tecnico.h"
#include "dor00001/fiscal_printer.h"
#include "dor00002/dialogs.h"
#include "kal/datetime.h"

namespace cli::form {

// An empty result from the writer ends the method early: arquivoGerado keeps its previous path and
// no message is shown.
void TfrmRelFiscais::GravaArquivoTexto(const std::string& tipo, ds::Dataset& dados) {
  const std::optional<products::ArquivoTexto> r = products::GravaArquivoTexto(
      tipo, dados, DiretorioMenuFiscal(), diretorioExecutavel(), kal::Now(), dor00001::AssinaturaEad(printer()));
  if (!r) return;
  arquivoGerado = r->arquivo;
  // The message is chosen by the type TipoArquivoTexto returns, not by the raw tipo; whatever is
  // not "SINTEGRA" gets the technical index text.
  const char* chave = products::TipoArquivoTexto(tipo) == "SINTEGRA" ? "Diretorio_Sintegra" : "Diretorio_IndTecnico";
  MostraTexto(
      msgPadrao().Msg(chave) + " " + DiretorioMenuFiscal().string() + " Arquivo: " + r->arquivo.filename().string(),
      kal::TTipoMsg::Informacao, station.IDESQUEMA);
}

void TfrmRelFiscais::blbIndiceProdClick() {
  if (!station::TavoloExists(diretorioExecutavel())) {
    Mostra("Arq_NConfig", kal::TTipoMsg::Erro, station.IDESQUEMA);
    return;
  }
  dialogs().AtivaProcesso(this, msgPadrao().Msg("Aguarde_Geracao"), posicao[0], posicao[1]);
  // The destructor closes the waiting window on the way out, also when an exception leaves the
  // function. It is declared after AtivaProcesso, so it never closes a window that was not opened.
  struct Fecha {
    dor00002::Dialogs& d;
    ~Fecha() { d.DesativaProcesso(); }
  } fecha{dialogs()};
  Barreira([&] {
    const std::filesystem::path produtos = station::ProdutosPath(diretorioExecutavel());
    // Without the products file the index is computed from the rows cdsProduto already holds.
    if (station::FileExists(produtos)) cdsProduto.LoadFromFile(produtos);
    ds::Dataset indice =
        kal::MensagemMetodo(srv::getIndiceTecProducao(station.CDFILIAL, cdsProduto), true, 0, "getIndiceTecProducao",
                            "Cli_Kal00700", station.CDFILIAL + "-" + "cdsProdutos", station.IDESQUEMA);
    cdsIndiceTecnico = std::move(indice);
    // The name is set after the move, because the assignment can bring the source's name with it.
    cdsIndiceTecnico.SetName("cdsIndiceTecnico");
    GravaArquivoTexto("INDICETEC", cdsIndiceTecnico);
  });
}

}  // namespace cli::form
