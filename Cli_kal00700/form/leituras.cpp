// The fiscal printer's readings and memory files: Leitura X, the memory
// readings LMFC and LMFS, Espelho MFD, Arquivo MFD, the Ato Cotepe 17/04
// files and the MF file, each with its signature file where the fiscal rules
// ask for one.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "Cli_kal00700/form/frm_rel_fiscais.h"
#include "Cli_kal00700/messages/catalogue.h"
#include "dor00002/dialogs.h"
#include "kal/files.h"
#include "kal/rtl.h"
#include "kal/text.h"

namespace cli::form {

namespace fs = std::filesystem;
using dor00001::Variant;
using kal::TTipoMsg;

namespace {
// "%s" placeholders filled in order, as the class library's Format does.
std::string formatPaths(std::string_view pattern, const std::string& a, const std::string& b) {
  std::string r;
  const std::string* args[] = {&a, &b};
  int next = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' && next < 2) {
      r += *args[next++];
      ++i;
    } else {
      r += pattern[i];
    }
  }
  return r;
}
}  // namespace

void TfrmRelFiscais::sbtLeituraXClick() {
  if (!VerificaImpressoraOk()) {
    Mostra("ErroComando", TTipoMsg::Erro, station.IDESQUEMA);
    ControleBotoes(true);
    return;
  }
  if (!printer().Estado_Imp(station.IDESQUEMA, 0, 0)) {
    Mostra("ErroComando", TTipoMsg::Erro, station.IDESQUEMA);
    return;
  }
  if (!printer().Leitura_X_Imp(station.NRSERIEECF, station.CDPORTAIMPFIS, station.IDESQUEMA, 0)) return;
  const std::string cupom = printer().Nr_Cupom(station.CDPORTAIMPFIS, station.IDESQUEMA);
  const kal::TDateTime data = printer().DataMoviFiscal(station.IDESQUEMA);
  kal::CheckResultServ(gravaCupomInicial(station.CDFILIAL, station.CDCAIXA, cupom, data));
  dialogs().LogControleAcess(station.CDFILIAL, station.CDCAIXA, "LEI_X", station.CDOPERADOR, station.NMOPERADOR, "",
                             "LEITURA X", "");
}

void TfrmRelFiscais::sbtLMFClick() {
  if (!VerificaImpressoraOk()) {
    Mostra("ErroComando", TTipoMsg::Erro, station.IDESQUEMA);
    ControleBotoes(true);
    return;
  }
  ControleBotoes(false);
  abrePagina("LMF");
}

void TfrmRelFiscais::abreLmf(std::string_view op, std::string_view tipo, std::string_view titleKey) {
  if (!VerificaImpressoraOk()) {
    Mostra("ERRO_IMP", TTipoMsg::Aviso, "");
    closed = true;  // the form closes, and the panel is still set up below
  }
  operacao = std::string(op);
  blbImprimir.enabled = true;
  blbImprimir.visible = true;
  ControleBotoes(false);
  abrePagina("OUTROS");
  blbAtoCotepe.visible = false;
  blbGerar.visible = false;
  tipoLmf = std::string(tipo);
  lblOperacao.caption = msgPadrao().Msg(titleKey);
  blbFiltroCoo.visible = false;
  blbData.visible = true;
  blbReducaoZ.visible = true;
  blbReducaoZClick();
  focus = edtRedzIni.name;
}

void TfrmRelFiscais::sbtCompletaClick() {
  abreLmf("1", "c", "LMFC");
  ControleBotoes(true);
}

void TfrmRelFiscais::sbtSimplificadaClick() { abreLmf("2", "s", "LMFS"); }

bool TfrmRelFiscais::leituraMemoria(bool porReducao) {
  const bool ok = porReducao ? printer().EmiteLeituraMemoriaFiscal(station.IDESQUEMA, kal::Ajusta(edtRedzIni.text, 4),
                                                                   kal::Ajusta(edtRedZFin.text, 4), station.NRSERIEECF,
                                                                   "REDZ", tipoLmf)
                             : printer().EmiteLeituraMemoriaFiscal(station.IDESQUEMA, edtDataIni.text, edtDataFin.text,
                                                                   station.NRSERIEECF, "DATA", tipoLmf);
  if (ok) Mostra("Leitura_Memoria", TTipoMsg::Informacao, station.IDESQUEMA);
  return ok;
}

void TfrmRelFiscais::abreFiltroMfd(std::string_view op, std::string_view titleKey) {
  if (!VerificaImpressoraOk()) {
    Mostra("ErroComando", TTipoMsg::Erro, station.IDESQUEMA);
    ControleBotoes(true);
    return;
  }
  operacao = std::string(op);
  blbImprimir.enabled = false;
  blbGerar.enabled = true;
  blbGerar.visible = true;
  ControleBotoes(false);
  abrePagina("OUTROS");
  blbAtoCotepe.visible = false;
  for (Edit* e : {&edtdata1, &edtdata2, &edtDataIni, &edtDataFin}) e->text.clear();
  lblOperacao.caption = msgPadrao().Msg(titleKey);
  blbData.visible = true;
  blbFiltroCoo.visible = true;
  blbReducaoZ.visible = false;
  blbFiltroCooClick();
  focus = edtCooIni.name;
}

void TfrmRelFiscais::blbEspelhoMfdClick() { abreFiltroMfd("3", "Espelho_Mfd"); }
void TfrmRelFiscais::blbArquivoMfdClick() { abreFiltroMfd("8", "Arquivo_Mfd"); }
void TfrmRelFiscais::blbArqAc1704Click() { abreFiltroMfd("7", "ArqAC1704"); }

bool TfrmRelFiscais::espelhoMfd() {
  const bool coo = blbFiltroCoo.down;
  const dor00001::VariantArray params = {Variant(station.IDESQUEMA),
                                         Variant(station.CDPORTAIMPFIS),
                                         Variant(station.DATAATUIMP),
                                         Variant(station.NRECFCAIXA),
                                         Variant(station.REDIMP),
                                         Variant(station.NRSERIEECF),
                                         Variant(coo ? edtCooIni.text : edtDataIni.text),
                                         Variant(coo ? edtCooFin.text : edtDataFin.text),
                                         Variant(std::string(coo ? "2" : "1")),
                                         Variant(station.CDFILIAL),
                                         Variant(station.CDCAIXA)};
  estado = dor00001::VarArrayCreate(0, 9);
  const bool ok = printer().geraEspelhoMfd(params, estado);
  if (!ok) Mostra("Erro_Leitura", TTipoMsg::Informacao, station.IDESQUEMA);
  return ok;
}

namespace {
dor00001::VariantArray mfdParams(const station::StationValues& s, bool coo, const std::string& ini,
                                 const std::string& fim, bool arquivoMfd) {
  // clang-format off
  return {Variant(std::string(coo ? "C" : "D")), Variant(ini), Variant(fim), Variant(std::string("MFD")),
          Variant(s.NRSERIEECF), Variant(s.IDESQUEMA), Variant(s.CDPORTAIMPFIS), Variant(s.DATAATUIMP),
          Variant(s.NRECFCAIXA), Variant(s.REDIMP), Variant(s.CDFILIAL), Variant(s.CDCAIXA),
          Variant(arquivoMfd)};
  // clang-format on
}
}  // namespace

namespace {
// The memory files come in pairs: the printer layer writes the data file
// under its fixed name, the module its detached signature beside it, so
// the two cannot take their names in one step. The earlier pair is set
// aside first and put back when the new data or its signature fails, so
// the names always hold a data file and the signature of that file. A pair
// set aside by a run that was killed is put back by the next one before it
// starts.
class ParDeMemoria {
 public:
  ParDeMemoria(fs::path dados, fs::path assinatura) : arquivos_{std::move(dados), std::move(assinatura)} {
    restaura();  // what a killed run left aside
    for (const fs::path& a : arquivos_) {
      std::error_code ec;
      if (fs::exists(a, ec)) {
        fs::rename(a, guardado(a), ec);
        if (ec) throw std::runtime_error("cannot set " + a.string() + " aside: " + ec.message());
      }
    }
  }
  ParDeMemoria(const ParDeMemoria&) = delete;
  ParDeMemoria& operator=(const ParDeMemoria&) = delete;
  // The new pair is complete: the earlier one goes.
  void confirma() {
    for (const fs::path& a : arquivos_) {
      std::error_code ec;
      fs::remove(guardado(a), ec);
    }
    confirmado_ = true;
  }
  ~ParDeMemoria() {
    if (!confirmado_) restaura();
  }

 private:
  static fs::path guardado(const fs::path& a) { return a.parent_path() / ("." + a.filename().string() + ".anterior"); }
  // Puts an earlier pair set aside back in place of whatever the names hold.
  void restaura() noexcept {
    std::error_code ec;
    if (!fs::exists(guardado(arquivos_[0]), ec) && !fs::exists(guardado(arquivos_[1]), ec)) return;
    for (const fs::path& a : arquivos_) {
      fs::remove(a, ec);
      if (fs::exists(guardado(a), ec)) fs::rename(guardado(a), a, ec);
    }
  }
  fs::path arquivos_[2];
  bool confirmado_ = false;
};
}  // namespace

void TfrmRelFiscais::gravaAssinatura(const fs::path& dados, const fs::path& assinatura) {
  std::string ead;
  printer().geraEad(dados, "0", ead);
  // One line, no line break: "EAD" and the signature of the data file.
  kal::WriteFileAtomic(assinatura, "EAD" + ead);
}

bool TfrmRelFiscais::arquivoMfd() {
  const bool coo = blbFiltroCoo.down;
  estado = dor00001::VarArrayCreate(0, 9);
  const auto params =
      mfdParams(station, coo, coo ? edtCooIni.text : edtDataIni.text, coo ? edtCooFin.text : edtDataFin.text, true);
  const fs::path dir = diretorioExecutavel() / "Dados" / "MenuFiscal";
  const fs::path dados = dir / "MFDFISCAL.MFD", assinatura = dir / "MFDFISCAL.txt";
  ParDeMemoria par(dados, assinatura);
  if (!printer().Gera_ArquivoMFD(params, estado)) {
    Mostra("Erro_MFD", TTipoMsg::Aviso, station.IDESQUEMA);
    return false;
  }
  gravaAssinatura(dados, assinatura);
  par.confirma();
  // The signature file first, then the data file, as the operator has always
  // read this message.
  MostraTexto(formatPaths(msgPadrao().Msg("MFD_Gerado"), assinatura.string(), dados.string()), TTipoMsg::Informacao,
              "");
  return true;
}

bool TfrmRelFiscais::atoCotepe() {
  const bool coo = !kal::EmptyString(edtCooIni.text);
  dialogs().AtivaProcesso(this, textoAguarde(), 0, 0);
  estado = dor00001::VarArrayCreate(0, 9);
  bool ok = false;
  try {
    ok = printer().Gera_ArquivoMFD(
        mfdParams(station, coo, coo ? edtCooIni.text : edtDataIni.text, coo ? edtCooFin.text : edtDataFin.text, false),
        estado);
  } catch (...) {
    dialogs().DesativaProcesso();
    throw;
  }
  dialogs().DesativaProcesso();

  // Every BEJ15444.* the printer left becomes Ato_Cotepe1.txt, 2, ... in
  // name order; a target that already exists keeps its file and the source
  // stays where it is.
  const fs::path dir = DiretorioMenuFiscal();
  std::vector<fs::path> sources;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (kal::StartsText("BEJ15444.", name)) sources.push_back(it->path());
  }
  std::sort(sources.begin(), sources.end());
  // The message names the printer's file as it ends up on disk: under its
  // new name, or under its first one when the new name was taken.
  const std::string informado = estado.size() > 1 ? dor00001::VarToStr(estado[1]) : std::string();
  std::string final = informado, ocupado;
  int n = 0;
  for (const fs::path& src : sources) {
    const fs::path target = dir / ("Ato_Cotepe" + std::to_string(++n) + ".txt");
    const bool livre = !fs::exists(target, ec);
    if (livre) fs::rename(src, target, ec);
    if (src.filename().string() != informado) continue;
    if (livre && !ec) final = target.filename().string();
    else ocupado = target.filename().string();
  }
  if (ok) {
    std::string texto = msgPadrao().Msg("Arq_Ato_Cotepe") + " " + (dir / final).string();
    if (!ocupado.empty())
      texto += "\nO arquivo " + ocupado + " já existe e não foi substituído; o arquivo gerado ficou com o nome " +
               final + ".";
    MostraTexto(texto, TTipoMsg::Informacao, "");
  }
  return ok;
}

void TfrmRelFiscais::blbArqMFClick() {
  if (!VerificaImpressoraOk()) {
    Mostra("ErroComando", TTipoMsg::Erro, station.IDESQUEMA);
    ControleBotoes(true);
    return;
  }
  lblOperacao.caption = msgPadrao().Msg("WAIT_MF");
  dialogs().AtivaProcesso(this, textoAguarde(), 0, 0);
  // The waiting window closes even when writing the signature fails; the
  // failure itself goes on to the window's handler.
  struct Fecha {
    dor00002::Dialogs& d;
    ~Fecha() { d.DesativaProcesso(); }
  } fecha{dialogs()};
  const fs::path dir = diretorioExecutavel() / "Dados" / "MenuFiscal";
  const fs::path dados = dir / "MFISCAL.MF", assinatura = dir / "MFISCAL.txt";
  ParDeMemoria par(dados, assinatura);
  if (printer().GERA_MF(station.IDESQUEMA, dados)) {
    gravaAssinatura(dados, assinatura);
    par.confirma();
    // The message names the files under the registry directory.
    MostraTexto(formatPaths(msgPadrao().Msg("MF_OK"), station.DSDIRCAD + "Dados/MenuFiscal/MFISCAL.MF",
                            station.DSDIRCAD + "Dados/MenuFiscal/MFISCAL.txt"),
                TTipoMsg::Aviso, "");
    lblOperacao.visible = true;
  } else {
    Mostra("ERRO_MF", TTipoMsg::Aviso, "");
  }
}

void TfrmRelFiscais::blbEcfClick() {
  if (!pesquisaEcf) throw std::runtime_error("getPequisaECF: não disponível nesta versão");
  ds::Dataset ecfs = kal::CheckResultServ(pesquisaEcf());
  // The printers of the station's branch, and the serials of documents the
  // store could not tie to a branch ("9999").
  if (!station.CDFILIAL.empty() && ecfs.FindField("CDFILIAL")) {
    for (ecfs.First(); !ecfs.Eof();) {
      const std::string filial = ecfs.FieldByName("CDFILIAL").AsString();
      if (filial == station.CDFILIAL || filial == "9999") ecfs.Next();
      else ecfs.Delete();
    }
    ecfs.First();
  }
  if (ecfs.IsEmpty()) {
    Mostra("SEM_REDUCAO", TTipoMsg::Informacao, station.IDESQUEMA);
    return;
  }
  if (dialogs().Pesquisa(ecfs, "", "N", 0, 0, 0, 0, 0))
    edtNrSerieRedZ.setText(ecfs.FieldByName("NRSERIEREDZ").AsString());
}

}  // namespace cli::form
