// "Identificação do PAF-NFC-e": the developer and program identification
// of the station's DadosTavolo.cds, shown on the form's panel.
#include "Cli_kal00700/form/frm_rel_fiscais.h"
#include "Cli_kal00700/station/station.h"

namespace cli::form {

void TfrmRelFiscais::blbPafNfceClick() {
  // The registration file of the station's registry directory; without it
  // every label keeps its caption and an empty value.
  const station::StationFile ident =
      station::StationFile::Load(station::DadosTavoloRegistryPath(station.DSDIRCAD, diretorioExecutavel()));
  lblCnpjNfce.caption = "CNPJ: " + ident.Deciphered("NRCNPJZELMORA");
  lblRazSocNfce.caption = "Razão Social: " + ident.Deciphered("DSRAZAOSOCIZEL");
  lblEndNfce.caption = "Endereço: " + ident.Deciphered("DSENDEZELMORA");
  lblTelNfce.caption = "Telefone: " + ident.Deciphered("DSTELEFONEZEL");
  lblContNfce.caption = "Contato: " + ident.Deciphered("NMRESPONSIST");
  lblAppNfce.caption = "Nome Comercial: " + ident.Deciphered("DSNOMECOMERCIAL");
  lblVerNfce.caption = "Versão: " + ident.Deciphered("DSVERSAOTAVOLO");

  pnlPafNfceIdent.geometry.left = 38;
  pnlPafNfceIdent.geometry.top = 48;
  pnlPafNfceIdent.geometry.height = 271;
  pnlPafNfceIdent.visible = true;
  ControleBotoes(false);
}

}  // namespace cli::form
