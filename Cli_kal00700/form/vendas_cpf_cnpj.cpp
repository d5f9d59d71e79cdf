// The page "VENDACPFCNPJ": the period, its picker and the two buttons that
// generate the sales-by-CPF/CNPJ file for every buyer or for one chosen
// from the cash register's buyers.
#include <stdexcept>

#include "Cli_kal00700/form/frm_rel_fiscais.h"
#include "Cli_kal00700/legal/vendas_cpf_cnpj.h"
#include "Cli_kal00700/messages/barreira.h"
#include "Cli_kal00700/messages/catalogue.h"
#include "Srv_kal00700/services_docs.h"
#include "dor00002/dialogs.h"
#include "kal/rtl.h"
#include "kal/text.h"
#include "sign/route_b.h"

namespace cli::form {

namespace {

// The period checks both buttons make; a refusal is shown (kind 2) and the
// page stays open with the typed text.
bool periodoAceito(const TfrmRelFiscais& form, const std::string& periodo) {
  const legal::PeriodoVenda p = legal::ValidaPeriodoVenda(periodo, kal::DateToStr(kal::Date()));
  if (p == legal::PeriodoVenda::Valido) return true;
  form.Mostra(legal::ChaveRecusaPeriodo(p), kal::TTipoMsg::Aviso, form.station.IDESQUEMA);
  return false;
}

void geraEMostra(TfrmRelFiscais& form, const std::string& selecao) {
  std::string arquivo;
  if (form.VendasCPFCNPJ(form.edtPeriodoVenda.text, selecao, arquivo))
    form.MostraTexto(msgPadrao().Msg("Arq_Gerado") + " " + arquivo, kal::TTipoMsg::Informacao, form.station.IDESQUEMA);
}

}  // namespace

void TfrmRelFiscais::blbVendaCPFCNPJClick() {
  abrePagina("VENDACPFCNPJ");
  ControleBotoes(false);
}

void TfrmRelFiscais::blbPesqPeriodoClick() {
  const std::string data = dialogs().TouchCalendar(0, 0, 0);
  if (!data.empty()) edtPeriodoVenda.setText(kal::Utf8Substr(data, 3, 7));
}

void TfrmRelFiscais::blbGerarVendaCPFCNPJTClick() {
  if (!periodoAceito(*this, edtPeriodoVenda.text)) return;
  geraEMostra(*this, "T");
}

void TfrmRelFiscais::blbGerarVendaCPFCNPJClick() {
  if (!periodoAceito(*this, edtPeriodoVenda.text)) return;
  // The list is loaded as the service gives it: an error text is not a
  // list, and is shown as the error it is.
  auto lista = srv::getCPFCNPJ(station.CDFILIAL, station.CDCAIXA);
  if (auto* erro = std::get_if<kal::ErrorText>(&lista)) throw std::runtime_error(erro->text);
  cdsPesquisaCPFCNPJ = std::move(std::get<ds::Dataset>(lista));
  cdsPesquisaCPFCNPJ.SetName("cdsPesquisaCPFCNPJ");
  // The documents are shown whole, as stored (punctuated ones and CNPJs
  // with letters included): the one chosen is the one the totals select.
  cdsPesquisaCPFCNPJ.FieldByName("NRINSCRCONS").SetDisplayLabel("CPF / CNPJ");
  if (!dialogs().Pesquisa(cdsPesquisaCPFCNPJ, "", "N", 0, 0, 0, 0, 0)) return;
  geraEMostra(*this, cdsPesquisaCPFCNPJ.FieldByName("NRINSCRCONS").AsString());
}

bool TfrmRelFiscais::VendasCPFCNPJ(const std::string& periodo, const std::string& selecao, std::string& fileName) {
  legal::AmbienteVendasCPFCNPJ amb;
  amb.station = &station;
  amb.stationDir = diretorioExecutavel();
  amb.diretorio = DiretorioMenuFiscal();
  amb.cdsArqEmpresa = &cdsArqEmpresa;
  amb.cdsVendaCPFCNPJ = &cdsVendaCPFCNPJ;
  amb.cdsTavolo = &cdsTavolo;
  amb.assina = [](const std::filesystem::path& arquivo) {
    std::string assinatura;
    sign::InstanciageraEad(arquivo.string(), "1", assinatura);
  };
  // The operator learns why no file came out (a service's failure was shown).
  return Barreira([&] {
    const std::filesystem::path arquivo = legal::GeraVendasCPFCNPJ(periodo, selecao, amb);
    fileName = arquivo.string();
    arquivoGerado = arquivo;
  });
}

}  // namespace cli::form
