// TfrmRelFiscais, the Menu Fiscal: the window's state and every handler of
// its buttons, keys and panels, without any toolkit. A view draws this state
// and forwards the operator's input; tests and the scripted command line
// drive the handlers directly.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Cli_kal00700/form/controls.h"
#include "Cli_kal00700/station/station.h"
#include "dataset/dataset.h"
#include "dor00001/fiscal_printer.h"
#include "dor00001/variant.h"
#include "kal/messages.h"

namespace dor00002 {
class Dialogs;
}
namespace srv {
class TrdmRelFiscais;
}
namespace cli::registers {
class AlteracaoCheck;
struct DadosPafEcf;
struct DadosPafNfce;
}  // namespace cli::registers

namespace cli::form {

enum class Key { Esc, F2, F3, F6, F7, F8 };

// What the form calls outside itself. The host fills it at start; tests
// replace each piece.
struct Outside {
  dor00001::FiscalPrinter* printer = nullptr;
  dor00002::Dialogs* dialogs = nullptr;
  // Creates the data module and connects it; the form keeps what it returns
  // (rdmRelFiscais). Null: no database in this run.
  std::function<srv::TrdmRelFiscais*()> dataModule;
};

class TfrmRelFiscais {
 public:
  explicit TfrmRelFiscais(Outside outside);
  ~TfrmRelFiscais();
  TfrmRelFiscais(const TfrmRelFiscais&) = delete;
  TfrmRelFiscais& operator=(const TfrmRelFiscais&) = delete;

  // ---- the window ----
  std::string Caption = "Relatórios";
  Geometry geometry{0, 0, 484, 412};

  // ---- the controls: one member per row of controles.def ----
#define MF_CONTROL(kind, member, ...) kind member;
#include "Cli_kal00700/form/controles.def"

  // ---- the grids' datasets ----
  // The picked products of the partial stock (dbgEstoqueParc) and the open
  // tables, orders and accounts (dbgMesaAber).
  ds::Dataset cdsProdutoAux{"cdsProdutoAux"};
  ds::Dataset cdsMesasAbertas{"cdsMesasAbertas"};

  // ---- state ----
  std::string focus;    // name of the focused control
  bool closed = false;  // the modal loop has ended
  station::StationValues station;
  std::string operacao;  // the filter panel's operation code
  std::string tipoLmf;   // "c" or "s"
  dor00001::VariantArray estado;
  int posicao[4] = {0, 0, 0, 0};  // placement values of the dialogs; always 0

  // ---- lifecycle (the package's entries call these) ----
  void FormCreate();
  void FormClose();
  void InicializaForm();
  // The buttons of the station's mode (ECF or NFC-e): the registers
  // button's caption, the identification button shown, the enabling rules.
  // Part of InicializaForm; again after the mode changes.
  void PreparaBotoes();

  // ---- helpers ----
  void ControleBotoes(bool habilita);
  bool VerificaImpressoraOk();
  void LimpaCampos();
  void FormKeyDown(Key key);
  // The output directory (the package's stDiretorioMenuFiscal).
  std::filesystem::path DiretorioMenuFiscal() const;

  // ---- main menu handlers ----
  void sbtLeituraXClick();
  void sbtLMFClick();
  void sbtCompletaClick();
  void sbtSimplificadaClick();
  void blbArqMFClick();
  void blbArquivoMfdClick();
  void blbEspelhoMfdClick();
  void blbArqAc1704Click();
  void btnSairClick();

  // ---- filter panel ----
  void blbDataClick();
  void blbReducaoZClick();
  void blbFiltroCooClick();
  void blbImprimirClick();
  void blbGerarClick();

  // The files of operations "10", "5" and "9", given by the units that
  // write them: (branch, start, end, out file name) and the like; true when
  // the file was written.
  std::function<bool(const std::string&, const std::string&, const std::string&, std::string&)> geraArqReqExterna;
  std::function<bool(const std::string&, const std::string&, const std::string&, std::string&)> geraArqvVendasDigital;
  std::function<bool(const std::string&, const std::string&, const std::string&, const std::string&, std::string&)>
      geraArqvTrocoCartao;
  // Why the last of those three files was not written, shown after the
  // catalogue's refusal; empty when the reason was already shown.
  std::string motivoArquivo;

  // ---- the menu's second page and the panel's legal files (filtro_legal.cpp) ----
  // blbMaisOpcoes turns the menu to the page of the four further buttons
  // (Movimento por ECF, Meios de Pagto., Troco em Cartão, Vendas do Período)
  // and back.
  bool segundaPagina = false;
  void blbMaisOpcoesClick();
  void blbMovimentoEcfClick();
  void blbTrocoCartaoClick();
  void blbReqExternaClick();

  // The query services the readings use: setGravaCupomInicial (branch,
  // station, coupon, movement date) and getPequisaECF. The data module's
  // functions by default; tests put their own.
  std::function<kal::ServerResult<std::monostate>(const std::string&, const std::string&, const std::string&,
                                                  kal::TDateTime)>
      gravaCupomInicial;
  std::function<kal::ServerResult<ds::Dataset>()> pesquisaEcf;

  // ---- the registers file and its stock (registros.cpp, estoque.cpp) ----
  void sbtRegpadecfClick();
  void blbPAFECFClick();
  void sbtEstoqueTotClick();
  void sbtEstoqueParcClick();
  void sbtProdPesqClick();
  void sbtProdLimpClick();
  void sbtProdGeraClick();
  // The "Registros do PAF-ECF" file; from the form with an empty mode and
  // "S", from the host with "A" (after InicializaForm).
  void Gera_PAF_ECF(const std::string& dataIni, const std::string& dataFin, const std::string& modo,
                    const std::string& interativo);
  void CarregaProdutos();
  // The stock list handed to the generator, ESTOQUE.CDS as loaded, the
  // search list, the stock positions saved as ESTOQUE.CDS, the product table
  // of P2 and the price service's row.
  ds::Dataset cdsProdutoEstoque{"cdsProdutoEstoque"}, cdsProduto{"cdsProduto"}, cdsProdPesq{"cdsProdPesq"},
      cdsProdEstoque{"cdsProdEstoque"}, cdsProdutosKal{"cdsProdutosKal"}, cdsRetornaPreco{"cdsRetornaPreco"};
  // The packets of the last generation.
  std::shared_ptr<registers::DadosPafEcf> dadosPaf;
  // The full path of the last file Gera_PAF_ECF wrote; empty when none.
  std::filesystem::path arquivoPafEcf;
  // The PAF-NFC-e file (Gera_PAF_NFCE), given by the unit that writes it.
  std::function<void(const std::string&, const std::string&, const std::string&, const std::string&)> geraPafNfce;
  // The "Registros do PAF-NFC-e" file (paf_nfce.cpp): what the stock buttons
  // call in NFC-e mode unless geraPafNfce replaces it. The file of the last
  // run, whether it was signed, and the signature (route B; tests replace it).
  void Gera_PAF_NFCE(const std::string& dataIni, const std::string& dataFin, const std::string& modo,
                     const std::string& interativo);
  std::shared_ptr<registers::DadosPafNfce> dadosPafNfce;
  std::filesystem::path arquivoPafNfce;
  bool pafNfceAssinado = false;
  std::function<bool(const std::filesystem::path&)> assinaPafNfce;
  // The NFC-e identification panel (ident_nfce.cpp).
  void blbPafNfceClick();
  // The alteration checks of the registers file; null: the store's.
  registers::AlteracaoCheck* alteracaoPaf = nullptr;
  // Progress of a generation besides the waiting window (position, count,
  // register); the host sets it for a terminal.
  std::function<void(int, int, std::string_view)> progressoPaf;

  // ---- the sales by CPF/CNPJ file and the dataset text writer
  //      (vendas_cpf_cnpj.cpp, arquivo_texto.cpp) ----
  void blbVendaCPFCNPJClick();
  void blbPesqPeriodoClick();
  void blbGerarVendaCPFCNPJTClick();
  void blbGerarVendaCPFCNPJClick();
  // The file of the month (period "mm/yyyy") for every buyer (selector "T")
  // or one CPF/CNPJ as stored; true once it is written and signed, with its
  // full path in fileName. A failure is shown and gives false.
  bool VendasCPFCNPJ(const std::string& periodo, const std::string& selecao, std::string& fileName);
  void blbIndiceProdClick();
  // Writes the dataset as the legal text file of the kind ("SINTEGRA" or
  // "INDICETEC", in any case), signs it (route A) and reports it; any other
  // kind writes nothing. A file that cannot be written raises.
  void GravaArquivoTexto(const std::string& tipo, ds::Dataset& dados);
  ds::Dataset cdsArqEmpresa{"cdsArqEmpresa"}, cdsVendaCPFCNPJ{"cdsVendaCPFCNPJ"},
      cdsPesquisaCPFCNPJ{"cdsPesquisaCPFCNPJ"}, cdsTavolo{"cdsTavolo"}, cdsIndiceTecnico{"cdsIndiceTecnico"};
  // The full path of the last file VendasCPFCNPJ or GravaArquivoTexto wrote;
  // empty when none.
  std::filesystem::path arquivoGerado;
  // ---- printed reports and the XML sending checks (relatorios.cpp) ----
  void blbMesasAbertasClick();
  // "Imprimir" of the open tables panel, and its row buttons.
  void btnMesaAberClick();
  void btnMesaAberAntClick();
  void btnMesaAberProxClick();
  void blbTransfMesasClick();
  void imprimeProdutosTransfNfce();
  void blbPafClick();
  void blbParametrosConfigClick();
  // "Meios de Pagto.": the filter panel on a date range (operation "4"),
  // whose "Imprimir" prints the totals per day (imprimeMeiosPagto).
  void blbMeiosPagtoClick();
  void imprimeMeiosPagto();
  void blbFiscoRedzClick();
  void blbFiscoEstqClick();
  ds::Dataset cdsParams_MesaAberta{"cdsParams_MesaAberta"}, cdsProdTransf{"cdsProdTransf"}, cdsIdentPaf{"cdsIdentPaf"},
      cdsBuscaNrSerieEcf{"cdsBuscaNrSerieEcf"}, cdsMeiosPagto{"cdsMeiosPagto"};
  // The printer layer's answer to the identification report; not read.
  std::string resultadoDadosPaf;

  // ---- pickers ----
  void blbPesqDataIniClick();
  void blbPesqDataFinClick();
  void blbpesqdata1Click();
  void blbpesqdata2Click();
  void blbCooIniClick();
  void blbCooFinClick();
  void blbReducaoIniClick();
  void blbReducaoFinClick();
  void blbEcfClick();
  // The calendars of the page "SINTEGRA" (the focused date field of the
  // inner page shown), the month of "VENDACPFCNPJ" and the book lookup of
  // a click in edtLivroMag.
  void btnCalendarioTClick();
  void sbtPesqDataVendaClick();
  void edtLivroMagClick();
  // The scroll buttons of the partial stock grid and of the open tables.
  void btnEstoqueAntClick();
  void btnEstoqueProxClick();
  // The magnetic books (GetLivroMagnetico); the data module's by default.
  std::function<kal::ServerResult<ds::Dataset>()> pesquisaLivroMagnetico;

  // ---- Vendas do Período (vendas_periodo.cpp) ----
  void blbVendaPeriodoClick();
  void sbtMudaSintegraClick();
  void sbtMudaSpedClick();
  void sbtGeraSintegraClick();
  void sbtGeraSpedClick();
  void sbtGerarSintegraClick();
  ds::Dataset cdsEmpresa{"cdsEmpresa"}, cdsSintegra{"cdsSintegra"};
  // The generator program: this path when set, else TvlTab beside the
  // host's executable (then in the station directory), found without regard
  // to letter case.
  std::filesystem::path geradorVendasPeriodo;
  std::filesystem::path GeradorVendasPeriodo() const;
  // Whether a process of that name runs (ProcessoRodando; tests replace it),
  // the pause between two looks in milliseconds, and the progress of the
  // wait (seconds waited, the limit) for a terminal.
  std::function<bool(std::string_view)> processoRodando;
  int intervaloEspera = 1000;
  std::function<void(int, int)> progressoGerador;

  // Closing a page (every page close button and Esc).
  void FechaPainel();
  // Opens the working notebook on `page` where the page opens, at the page's
  // own height (AlturaPagina); an unknown page raises.
  void abrePagina(std::string_view page);
  static int AlturaPagina(std::string_view page);

  // ---- for views and scripts ----
  // Every control with its name, in window order.
  const std::vector<Control*>& Controls() const { return controls_; }
  Control* FindControl(std::string_view name);
  // A click as the operator makes it: nothing when the control is hidden or
  // disabled. Returns false when the control has no action in this build.
  bool Click(std::string_view name);
  // Whether the control has an action in this build (registerControls and
  // SetAction). A button without one is drawn and behaves as disabled,
  // whatever the enabling rules say: Habilitado is what the operator gets.
  bool TemAcao(std::string_view name) const;
  bool Habilitado(const Control& c) const;
  // Typing into a field (cut to its maximum length); focuses it.
  void SetText(std::string_view name, std::string_view text);
  // Handlers of operations that other units of the module add (file
  // generators, reports), keyed by control name.
  void SetAction(std::string_view name, std::function<void()> action);

  // The data module of this form (null before InicializaForm or without one).
  srv::TrdmRelFiscais* rdm() const { return rdm_; }
  const Outside& outside() const { return outside_; }

  // A catalogue message with its kind and scheme.
  void Mostra(std::string_view key, kal::TTipoMsg kind, std::string_view scheme) const;
  void MostraTexto(std::string_view text, kal::TTipoMsg kind, std::string_view scheme) const;

 private:
  void registerControls();
  // The second menu page, its handlers and the generators of operations
  // "5", "9" and "10" (filtro_legal.cpp).
  void preparaArquivosFiltro();
  void controleBotoesSegundaPagina(bool habilita);
  std::vector<bool> visiveisPrimeiraPagina_;
  std::vector<Geometry> foraDaJanela_;
  void registraRelatorios();
  void registraVendasPeriodo();
  // Starts the generator with the fields and waits for it; true when it
  // ended well and "SINTEGRA NOVO" is shown.
  bool executaGerador(const std::vector<std::string>& campos, const char* chaveAguarde);
  void verificaEnvioXml(const char* tipo);
  // Runs a handler behind the barrier, as the window runs an event: Abort
  // ends it silently, any other exception is shown with its own text (kind 3,
  // scheme "002").
  void runHandler(const std::function<void()>& handler);

  bool checaReducoes();
  bool checaCoo();
  bool checaDatas(bool testaOrdem, const std::string& focoOrdem);
  bool geraArquivoFiltro();
  bool leituraMemoria(bool porReducao);
  void abreLmf(std::string_view op, std::string_view tipo, std::string_view titleKey);
  void abreFiltroMfd(std::string_view op, std::string_view titleKey);
  bool espelhoMfd();
  bool arquivoMfd();
  bool atoCotepe();
  void gravaAssinatura(const std::filesystem::path& dados, const std::filesystem::path& assinatura);
  std::filesystem::path diretorioExecutavel() const;
  std::string textoAguarde() const;
  dor00001::FiscalPrinter& printer() const;
  dor00002::Dialogs& dialogs() const;

  Outside outside_;
  srv::TrdmRelFiscais* rdm_ = nullptr;
  std::vector<Control*> controls_;
  std::map<std::string, std::function<void()>, std::less<>> actions_;
};

}  // namespace cli::form
