// MenuFiscal_Relatorio: one printed report of the Menu Fiscal without its
// window, for the host's command line. The form is made and initialised as
// RelFiscais makes it, its button pressed as the operator presses it, and the
// outcome told by the messages shown: any error message makes the call fail.
// With `texto` the report's text goes to standard output instead of a
// printer.
#include <iostream>
#include <memory>
#include <string>

#include "Cli_kal00700/form/frm_rel_fiscais.h"
#include "Cli_kal00700/legal/verifica_xml.h"
#include "Cli_kal00700/messages/barreira.h"
#include "Cli_kal00700/reports/relatorios.h"
#include "Cli_kal00700/station/station.h"
#include "Srv_kal00700/data_module.h"
#include "Srv_kal00700/services_docs.h"
#include "dor00001/fiscal_printer.h"
#include "dor00002/console_dialogs.h"
#include "kal/messages.h"
#include "kal/rtl.h"
#include "kal/settings.h"

#define MF_EXPORT __attribute__((visibility("default")))

namespace {

// Shows every message where it would go and remembers whether one was an error.
struct Repassa : kal::MessageSink {
  explicit Repassa(kal::MessageSink& d) : destino(d) {}
  void show(const kal::ShownMessage& m) override {
    if (m.kind == kal::TTipoMsg::Erro) erro = true;
    destino.show(m);
  }
  kal::MessageSink& destino;
  bool erro = false;
};

void carrega(ds::Dataset& destino, srv::Packet pacote, const char* metodo, const std::string& esquema) {
  std::string nome = destino.Name();
  destino = kal::MensagemMetodo(std::move(pacote), true, 0, metodo, "Cli_Kal00700", "", esquema);
  destino.SetName(std::move(nome));
}

// The button as the operator presses it; a disabled one is refused aloud.
void clica(cli::form::TfrmRelFiscais& form, const char* nome) {
  cli::form::Control* c = form.FindControl(nome);
  if (c && (!c->enabled || !c->visible))
    throw std::runtime_error(std::string("o botão ") + nome + " não está disponível nesta estação (" +
                             (form.station.SISTEMATVLNFCE ? "NFC-e" : "ECF") + ")");
  if (!form.Click(nome)) throw std::runtime_error(std::string("o botão ") + nome + " não tem ação nesta versão");
}

int emiteRelatorio(const std::string& tipo, const std::string& ini, const std::string& fin, bool texto) {
  using cli::form::TfrmRelFiscais;
  kal::LoadStationSettings();
  auto printer = dor00001::CriaImpressoraFiscal();
  dor00002::ConsoleDialogs dialogs(std::cin, std::cerr, kal::StationDir());
  dialogs.SetFontePendenciasXml(cli::legal::FontePendenciasXmlDaLoja());
  cli::form::Outside outside;
  outside.printer = printer.get();
  outside.dialogs = &dialogs;
  outside.dataModule = [] { return &srv::CreateDataModule(); };
  struct Libera {
    ~Libera() { srv::FreeDataModule(); }
  } libera;
  TfrmRelFiscais form(outside);
  form.InicializaForm();
  const auto& st = form.station;
  const bool nfce = st.SISTEMATVLNFCE;
  const cli::reports::Geometria nf = cli::reports::GeometriaImpNF(st.IDTIPOIMPNF3);
  auto identificacao = [&] {
    const std::filesystem::path arquivo = cli::station::DadosTavoloRegistryPath(st.DSDIRCAD);
    if (cli::station::FileExists(arquivo)) form.cdsIdentPaf.LoadFromFile(arquivo);
    return cli::reports::TextoIdentificacao(form.cdsIdentPaf,
                                            nfce ? "Identificação do PAF-NFC-e" : "Identificação do PAF-ECF", nf);
  };

  if (tipo == "mesas") {
    if (texto) {
      carrega(form.cdsMesasAbertas, srv::GetMesasAbertas(), "GetMesasAbertas", st.IDESQUEMA);
      std::cout << cli::reports::TextoMesasAbertas(form.cdsMesasAbertas, nf);
    } else {
      clica(form, "blbMesasAbertas");
      if (form.pnlMesaAber.visible) {
        clica(form, "btnMesaAber");
        clica(form, "btnSairCappta");
      }
    }
  } else if (tipo == "transferencias") {
    if (texto) {
      carrega(form.cdsProdTransf, srv::GetProdTrans(), "GetProdTrans", st.IDESQUEMA);
      std::cout << cli::reports::TextoProdutosTransf(form.cdsProdTransf, nf);
    } else {
      clica(form, "blbTransfMesas");
    }
  } else if (tipo == "identificacao") {
    if (texto) {
      std::cout << identificacao();
    } else if (nfce) {
      // The window shows it on its panel; the command line prints it.
      dialogs.ImprimePadrao(st.CDPORTIMPNF3, st.IDTIPOIMPNF3, identificacao() + nf.nl + nf.nl);
    } else {
      clica(form, "blbPaf");
    }
  } else if (tipo == "parametros") {
    if (texto) std::cout << cli::reports::TextoParametrosConfig(st.IDTIPOIMPFIS, st.SGESTADOFILI) << "\n";
    else clica(form, "blbParametrosConfig");
  } else if (tipo == "meios-pagamento") {
    if (texto) {
      carrega(form.cdsMeiosPagto,
              nfce ? srv::GetA2NFCe(st.CDFILIAL, st.CDCAIXA, ini, fin) : srv::GetA2(st.CDFILIAL, st.CDCAIXA, ini, fin),
              nfce ? "GetA2NFCe" : "GetA2", st.IDESQUEMA);
      // The fiscal printer's lines end in LF; it lays them out in its own columns.
      const cli::reports::Geometria g =
          nfce ? nf : cli::reports::Geometria{cli::reports::GeometriaImpFiscal(st.IDTIPOIMPFIS).colunas, "\n"};
      std::cout << cli::reports::TextoMeiosPagamento(form.cdsMeiosPagto, ini, fin, nfce, g);
    } else {
      clica(form, "blbMeiosPagto");
      if (form.ntbMenuFiscal.visible) {
        form.SetText("edtDataIni", ini);
        form.SetText("edtDataFin", fin);
        clica(form, "blbImprimir");
        form.FechaPainel();
      }
    }
  } else {
    std::cerr << "menufiscal: unknown report \"" << tipo << "\"\n";
    return 2;
  }
  std::cout.flush();
  return 0;
}

}  // namespace

extern "C" {

// `relatorio`: mesas, transferencias, identificacao, parametros or
// meios-pagamento (which takes the two dates, dd/mm/yyyy). Returns 0 when the
// report was printed (or written), 1 after an error message, 2 for an unknown
// report.
MF_EXPORT int MenuFiscal_Relatorio(const char* relatorio, const char* dataIni, const char* dataFim, int texto) {
  Repassa sink(kal::CurrentMessageSink());
  kal::SetMessageSink(&sink);
  int r = 1;
  if (!cli::Barreira([&] {
        r = emiteRelatorio(relatorio ? relatorio : "", dataIni ? dataIni : "", dataFim ? dataFim : "", texto != 0);
      }))
    r = 1;
  kal::SetMessageSink(nullptr);
  if (r == 0 && sink.erro) r = 1;
  return r;
}
}
