// The page "ESTOQUE" (total or partial stock) and the partial stock's
// product picker (page "ESTOQUEPARC", keys F6, F7 and F8).
#include <stdexcept>

#include "Cli_kal00700/form/frm_rel_fiscais.h"
#include "Cli_kal00700/messages/barreira.h"
#include "Cli_kal00700/products/estoque.h"
#include "Srv_kal00700/services.h"
#include "dor00002/dialogs.h"

namespace cli::form {

namespace {

void CopiaDados(ds::Dataset& destino, const ds::Dataset& origem) {
  std::string nome = destino.Name();
  destino = origem;
  destino.SetName(std::move(nome));
}

// Both stock files: the registers file of the station's mode, generated
// from cdsProdutoEstoque; an error is shown once and the buttons come back.
template <class F>
void GeraEstoque(TfrmRelFiscais& form, F&& preenche) {
  form.ControleBotoes(false);
  Barreira([&] {
    preenche();
    if (form.station.SISTEMATVLNFCE) {
      if (form.geraPafNfce) form.geraPafNfce(form.edtdata1.text, form.edtdata2.text, "", "S");
      else form.Gera_PAF_NFCE(form.edtdata1.text, form.edtdata2.text, "", "S");
    } else {
      form.Gera_PAF_ECF(form.edtdata1.text, form.edtdata2.text, "", "S");
    }
  });
  form.ControleBotoes(true);
}
}  // namespace

void TfrmRelFiscais::sbtEstoqueTotClick() {
  GeraEstoque(*this, [this] {
    std::string cdAlmoxarife, cdLocalEstoque;
    (void)srv::getAlmoxarife(station.CDFILIAL, station.CDLOJA, cdAlmoxarife, cdLocalEstoque);
    // With no warehouse this is the branch's whole stock list.
    CopiaDados(cdsProdutoEstoque, srv::getProdutoBanco(station.CDFILIAL, "", cdLocalEstoque));
  });
}

void TfrmRelFiscais::sbtEstoqueParcClick() {
  if (!cdsProdutoAux.Active()) products::CriaProdutoAux(cdsProdutoAux);
  abrePagina("ESTOQUEPARC");
}

void TfrmRelFiscais::sbtProdPesqClick() {
  std::optional<ds::Dataset> estoque = station::LoadEstoqueCds(diretorioExecutavel());
  if (!estoque) return;
  CopiaDados(cdsProduto, *estoque);
  products::PreparaPesquisa(cdsProduto, cdsProdPesq);
  if (dialogs().Pesquisa(cdsProdPesq, "", "S")) products::AdicionaEscolhido(cdsProdPesq, cdsProdutoAux);
}

void TfrmRelFiscais::sbtProdLimpClick() {
  if (cdsProdutoAux.Active()) cdsProdutoAux.EmptyDataSet();
}

void TfrmRelFiscais::sbtProdGeraClick() {
  if (!cdsProdutoAux.Active() || cdsProdutoAux.IsEmpty()) {
    Mostra("Escolhe_Produto", kal::TTipoMsg::Informacao, station.IDESQUEMA);
    return;
  }
  GeraEstoque(*this, [this] { CopiaDados(cdsProdutoEstoque, cdsProdutoAux); });
}

}  // namespace cli::form
