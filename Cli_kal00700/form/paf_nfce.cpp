// The "Registros do PAF-NFC-e" file as the form runs it: the waiting
// window, the generation, the signature and the final messages. The stock
// buttons call it in NFC-e mode; the package's Gera_PAF_NFCE too.
#include <memory>

#include "Cli_kal00700/form/frm_rel_fiscais.h"
#include "Cli_kal00700/messages/catalogue.h"
#include "Cli_kal00700/registers/gera_paf_nfce.h"
#include "dor00002/dialogs.h"

namespace cli::form {

namespace {

// The fiscal rules accept this file only with its EAD record; a station
// without its signing library gets the file, and is told it is unsigned.
constexpr const char* kSemAssinatura =
    "O arquivo foi gerado sem a assinatura digital (registro EAD) e não é válido para o fisco: ";
constexpr const char* kSemBiblioteca = "a biblioteca de assinatura não está disponível nesta estação.";

}  // namespace

void TfrmRelFiscais::Gera_PAF_NFCE(const std::string& dataIni, const std::string& dataFin, const std::string& modo,
                                   const std::string& interativo) {
  arquivoPafNfce.clear();
  pafNfceAssinado = false;
  if (!dadosPafNfce) dadosPafNfce = std::make_shared<registers::DadosPafNfce>();

  registers::PedidoPafNfce pedido{dataIni, dataFin, modo, interativo};
  registers::AmbientePafNfce amb;
  amb.station = &station;
  amb.diretorio = DiretorioMenuFiscal();
  amb.dados = dadosPafNfce.get();
  amb.cdsProdutosKal = &cdsProdutosKal;
  amb.cdsProdutoEstoque = &cdsProdutoEstoque;
  amb.cdsProdutoAux = &cdsProdutoAux;
  amb.carregaProdutos = [this] { CarregaProdutos(); };
  amb.progresso = [this](int atual, int total, std::string_view registro) {
    dialogs().UpdBarraProgresso(atual, total, registro);
  };

  // The waiting window shows in every mode and closes when the generation
  // ends, also by an error, which goes on to the caller.
  struct Janela {
    dor00002::Dialogs* d = nullptr;
    void fecha() {
      if (d) d->DesativaProcesso();
      d = nullptr;
    }
    ~Janela() { fecha(); }
  } janela;
  dialogs().AtivaProcesso(this, msgPadrao().Msg("Aguarde_Geracao"), posicao[0], posicao[1]);
  janela.d = &dialogs();
  // The file is written when the signature begins: the window closes first.
  const registers::AssinaArquivo assina =
      assinaPafNfce ? assinaPafNfce : registers::AssinaArquivo(registers::AssinaRotaB);
  amb.assina = [&janela, &assina](const std::filesystem::path& arquivo) {
    janela.fecha();
    return assina(arquivo);
  };

  const registers::ResultadoPafNfce r = registers::GeraPafNfce(pedido, amb);
  arquivoPafNfce = r.arquivo;
  pafNfceAssinado = r.assinado;
  janela.fecha();

  if (cdsProdutoEstoque.Active() && !cdsProdutoEstoque.IsEmpty()) cdsProdutoEstoque.EmptyDataSet();
  MostraTexto(msgPadrao().Msg("Diretorio_RegistrosPAFECF") + " " + r.arquivo.string(), kal::TTipoMsg::Informacao,
              station.IDESQUEMA);
  if (!r.assinado)
    MostraTexto(std::string(kSemAssinatura) + (r.erroAssinatura.empty() ? kSemBiblioteca : r.erroAssinatura),
                kal::TTipoMsg::Erro, station.IDESQUEMA);
  edtdata1.text.clear();
  edtdata2.text.clear();
  ControleBotoes(true);
}

}  // namespace cli::form
