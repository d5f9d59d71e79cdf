// The filter panel: the range group, the checks on the typed range and the
// frame of its two actions, "Imprimir" and "Gerar Arquivo".
#include <stdexcept>

#include "Cli_kal00700/form/frm_rel_fiscais.h"
#include "Cli_kal00700/messages/barreira.h"
#include "Cli_kal00700/messages/catalogue.h"
#include "dor00002/dialogs.h"
#include "kal/rtl.h"
#include "kal/text.h"

namespace cli::form {

using kal::TTipoMsg;

void TfrmRelFiscais::blbDataClick() {
  if (operacao == "1") blbAtoCotepe.visible = false;
  // Movimento por ECF keeps its ECF serial picker on the date page.
  if (operacao != "5") lblEcf.visible = edtNrSerieRedZ.visible = blbEcf.visible = false;
  blbData.down = true;
  blbReducaoZ.down = false;
  blbFiltroCoo.down = false;
  ntbOpcoes.page = "Data";
}

void TfrmRelFiscais::blbReducaoZClick() {
  if (operacao == "1") blbAtoCotepe.visible = false;
  blbReducaoZ.down = true;
  blbData.down = false;
  // The COO button shares this place and is hidden: it is not left down.
  blbFiltroCoo.down = false;
  ntbOpcoes.page = "Reducao";
}

void TfrmRelFiscais::blbFiltroCooClick() {
  blbFiltroCoo.down = true;
  blbData.down = false;
  blbReducaoZ.down = false;
  ntbOpcoes.page = "Coo";
}

namespace {
// The number of a range field: digits only (blanks around them allowed).
std::optional<long long> numeroDoCampo(std::string_view texto) {
  const std::string t = kal::Trim(texto);
  if (t.empty() || t.size() > 18) return std::nullopt;
  long long n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}
}  // namespace

bool TfrmRelFiscais::checaReducoes() {
  if (kal::EmptyString(edtRedzIni.text) || kal::EmptyString(edtRedZFin.text)) {
    Mostra("Preenchidos_Reducao", TTipoMsg::Aviso, "");
    return false;
  }
  // A field that is not a number is refused as a wrong range: the printer
  // would read "030531;030533" as 030531 alone.
  const auto ini = numeroDoCampo(edtRedzIni.text), fim = numeroDoCampo(edtRedZFin.text);
  if (!ini || !fim || *ini > *fim) {
    Mostra("Reducao_Maior", TTipoMsg::Aviso, station.IDESQUEMA);
    return false;
  }
  return true;
}

bool TfrmRelFiscais::checaCoo() {
  if (kal::EmptyString(edtCooIni.text) || kal::EmptyString(edtCooFin.text)) {
    Mostra("Preenchidos_COO", TTipoMsg::Aviso, station.IDESQUEMA);
    return false;
  }
  const auto ini = numeroDoCampo(edtCooIni.text), fim = numeroDoCampo(edtCooFin.text);
  if (!ini || !fim || *ini > *fim) {
    Mostra("COO_Maior", TTipoMsg::Aviso, station.IDESQUEMA);
    return false;
  }
  return true;
}

bool TfrmRelFiscais::checaDatas(bool testaOrdem, const std::string& focoOrdem) {
  if (kal::EmptyString(edtDataIni.text) || kal::EmptyString(edtDataFin.text)) {
    Mostra("Preenchidos_Data", TTipoMsg::Aviso, station.IDESQUEMA);
    return false;
  }
  const auto ini = kal::TryStrToDate(edtDataIni.text);
  if (!ini) {
    Mostra("DataIni_Invalida", TTipoMsg::Aviso, station.IDESQUEMA);
    focus = edtDataIni.name;
    return false;
  }
  const auto fim = kal::TryStrToDate(edtDataFin.text);
  if (!fim) {
    Mostra("DataFin_Invalida", TTipoMsg::Aviso, station.IDESQUEMA);
    focus = edtDataFin.name;
    return false;
  }
  if (testaOrdem && *ini > *fim) {
    Mostra("DATAFIN_MENOR", TTipoMsg::Aviso, station.IDESQUEMA);
    focus = focoOrdem;
    return false;
  }
  return true;
}

std::string TfrmRelFiscais::textoAguarde() const {
  return msgPadrao().Msg("Aguarde_Gerando") + " " + lblOperacao.caption;
}

void TfrmRelFiscais::blbImprimirClick() {
  if (operacao == "4") return imprimeMeiosPagto();
  ControleBotoes(false);
  // A refused interval leaves the page as its check left it.
  bool recusado = false;
  Barreira([&] {
    const bool porReducao = blbReducaoZ.down;
    recusado = porReducao ? !checaReducoes() : !checaDatas(true, edtDataIni.name);
    if (!recusado) leituraMemoria(porReducao);
  });
  if (recusado) return;
  ControleBotoes(true);
  LimpaCampos();
}

namespace {
template <class F>
F& gerador(F& f, const char* name) {
  if (!f) throw std::runtime_error(std::string(name) + ": arquivo não disponível nesta versão");
  return f;
}
// The reason a file was not written, on its own line after the refusal.
std::string comMotivo(const std::string& motivo) { return motivo.empty() ? "" : "\n" + motivo; }
}  // namespace

void TfrmRelFiscais::blbGerarClick() {
  ControleBotoes(false);
  Barreira([&] {
    dialogs().AtivaProcesso(this, textoAguarde(), 0, 0);
    if (geraArquivoFiltro()) {
      ControleBotoes(true);
      LimpaCampos();
    }
  });
  // The waiting window never outlives the action.
  if (outside_.dialogs) dialogs().DesativaProcesso();
}

bool TfrmRelFiscais::geraArquivoFiltro() {
  const bool porCoo = blbFiltroCoo.down;
  if (operacao == "3" || operacao == "8") {
    if (porCoo ? !checaCoo() : !checaDatas(true, edtDataFin.name)) return false;
    if (operacao == "3") espelhoMfd();
    else arquivoMfd();
  } else if (operacao == "7") {
    if (kal::EmptyString(edtCooIni.text) && !checaDatas(true, edtDataFin.name)) return false;
    // A COO range as typed (the end may be empty), each field a number.
    for (const Edit* e : {&edtCooIni, &edtCooFin})
      if (!kal::EmptyString(edtCooIni.text) && !kal::EmptyString(e->text) && !numeroDoCampo(e->text)) {
        Mostra("COO_Maior", TTipoMsg::Aviso, station.IDESQUEMA);
        return false;
      }
    atoCotepe();
  } else if (operacao == "10") {
    if (!checaDatas(false, "")) return false;
    std::string arquivo;
    motivoArquivo.clear();
    if (gerador(geraArqReqExterna, "geraArqReqExterna")(station.CDFILIAL, edtDataIni.text, edtDataFin.text, arquivo))
      MostraTexto(msgPadrao().Msg("Arq_RE") + arquivo, TTipoMsg::Informacao, station.IDESQUEMA);
    else MostraTexto(msgPadrao().Msg("Arq_RE_N") + comMotivo(motivoArquivo), TTipoMsg::Aviso, station.IDESQUEMA);
  } else if (operacao == "5") {
    if (kal::EmptyString(edtNrSerieRedZ.text)) {
      Mostra("Preenchidos_ECF", TTipoMsg::Aviso, station.IDESQUEMA);
      return false;
    }
    if (!checaDatas(true, edtDataFin.name)) return false;
    std::string arquivo;
    motivoArquivo.clear();
    if (gerador(geraArqvVendasDigital, "geraArqvVendasDigital")(edtNrSerieRedZ.text, edtDataIni.text, edtDataFin.text,
                                                                arquivo))
      MostraTexto(msgPadrao().Msg("Mvto_Ecf_Gerada") + DiretorioMenuFiscal().string() + "Arquivo: " + arquivo,
                  TTipoMsg::Informacao, station.IDESQUEMA);
    else MostraTexto(msgPadrao().Msg("Mvto_Ecf_N_Ger") + comMotivo(motivoArquivo), TTipoMsg::Aviso, station.IDESQUEMA);
  } else if (operacao == "9") {
    if (!checaDatas(false, "")) return false;
    std::string arquivo;
    motivoArquivo.clear();
    if (gerador(geraArqvTrocoCartao, "geraArqvTrocoCartao")(station.CDFILIAL, station.CDCAIXA, edtDataIni.text,
                                                            edtDataFin.text, arquivo))
      MostraTexto(msgPadrao().Msg("Arq_Troco_Cart") + arquivo, TTipoMsg::Informacao, station.IDESQUEMA);
    else
      MostraTexto(msgPadrao().Msg("Arq_Troco_Cart_N") + comMotivo(motivoArquivo), TTipoMsg::Aviso, station.IDESQUEMA);
  } else {
    throw std::runtime_error("operação \"" + operacao + "\" desconhecida");
  }
  return true;
}

}  // namespace cli::form
