// The pickers of the pages "SINTEGRA" and "VENDACPFCNPJ" (touch calendar,
// magnetic book lookup) and the scroll buttons of the two grids.
#include <stdexcept>

#include "Cli_kal00700/form/frm_rel_fiscais.h"
#include "dor00002/dialogs.h"
#include "kal/text.h"

namespace cli::form {

void TfrmRelFiscais::btnCalendarioTClick() {
  // The date fields of the inner page shown: the focused one; when the
  // operator has focused neither, the start date first, then the end date.
  const bool sped = kal::SameText(ntbGeracao.page, "Sped");
  Edit& ini = sped ? edtDataIniVenda : edtDataIniSint;
  Edit& fim = sped ? edtDataFinVenda : edtDataFinSint;
  Edit* alvo = focus == ini.name ? &ini : focus == fim.name ? &fim : nullptr;
  if (!alvo) alvo = !kal::EmptyString(ini.text) && kal::EmptyString(fim.text) ? &fim : &ini;
  const std::string picked = dialogs().TouchCalendar(0, 0, 0);
  if (!picked.empty()) alvo->setText(picked);
}

void TfrmRelFiscais::sbtPesqDataVendaClick() { btnCalendarioTClick(); }

void TfrmRelFiscais::edtLivroMagClick() {
  if (!pesquisaLivroMagnetico) throw std::logic_error("no source of the magnetic books was given to the form");
  ds::Dataset livros = kal::CheckResultServ(pesquisaLivroMagnetico());
  if (dialogs().Pesquisa(livros, "", "N", 0, 0, 0, 0, 0))
    edtLivroMag.setText(livros.FieldByName("CDLIVROMAG").AsString());
}

namespace {
void move(ds::Dataset& d, bool proximo) {
  if (!d.Active()) return;
  if (proximo) d.Next();
  else d.Prior();
}
}  // namespace

void TfrmRelFiscais::btnEstoqueAntClick() { move(cdsProdutoAux, false); }
void TfrmRelFiscais::btnEstoqueProxClick() { move(cdsProdutoAux, true); }
void TfrmRelFiscais::btnMesaAberAntClick() { move(cdsMesasAbertas, false); }
void TfrmRelFiscais::btnMesaAberProxClick() { move(cdsMesasAbertas, true); }

}  // namespace cli::form
