#include "Cli_kal00700/form/view/disposicao.h"

#include <algorithm>
#include <iterator>

namespace cli::form::view {

namespace {
using P = dor00002::qt::BotaoToque::Papel;
constexpr P M = P::Menu, A = P::Acao, O = P::Opcao, X = P::Auxiliar, F = P::Fechar;

constexpr Lugar kLugares[] = {
    {"lblMenuFiscal", "", "", M},
    {"lblCodTela", "", "", M},
    {"btnSair", "", "", F},
    {"sbtLeituraX", "", "", M},
    {"blbParametrosConfig", "", "", M},
    {"sbtLMF", "", "", M},
    {"sbtRegpadecf", "", "", M},
    {"blbArqMF", "", "", M},
    {"blbMesasAbertas", "", "", M},
    {"blbArquivoMfd", "", "", M},
    {"blbEspelhoMfd", "", "", M},
    {"blbArqAc1704", "", "", M},
    {"blbFiscoRedz", "", "", M},
    {"blbTransfMesas", "", "", M},
    {"blbFiscoEstq", "", "", M},
    {"blbPaf", "", "", M},
    {"blbPafNfce", "", "", M},
    {"blbVendaCPFCNPJ", "", "", M},
    {"blbIndiceProd", "", "", M},
    {"blbReqExterna", "", "", M},
    {"blbMovimentoEcf", "", "", M},
    {"blbMeiosPagto", "", "", M},
    {"blbTrocoCartao", "", "", M},
    {"blbVendaPeriodo", "", "", M},
    {"blbMaisOpcoes", "", "", X},
    {"ntbMenuFiscal", "", "", M},
    // page "OUTROS": the filter panel
    {"panFiltro", "ntbMenuFiscal", "OUTROS", M},
    {"lblOperacao", "panFiltro", "", M},
    {"blbData", "panFiltro", "", O},
    {"blbReducaoZ", "panFiltro", "", O},
    {"blbFiltroCoo", "panFiltro", "", O},
    {"ntbOpcoes", "panFiltro", "", M},
    {"edtDataIni", "ntbOpcoes", "Data", M},
    {"edtDataFin", "ntbOpcoes", "Data", M},
    {"blbPesqDataIni", "ntbOpcoes", "Data", X},
    {"blbPesqDataFin", "ntbOpcoes", "Data", X},
    {"lblEcf", "ntbOpcoes", "Data", M},
    {"edtNrSerieRedZ", "ntbOpcoes", "Data", M},
    {"blbEcf", "ntbOpcoes", "Data", X},
    {"edtRedzIni", "ntbOpcoes", "Reducao", M},
    {"edtRedZFin", "ntbOpcoes", "Reducao", M},
    {"blbReducaoIni", "ntbOpcoes", "Reducao", X},
    {"blbReducaoFin", "ntbOpcoes", "Reducao", X},
    {"edtCooIni", "ntbOpcoes", "Coo", M},
    {"edtCooFin", "ntbOpcoes", "Coo", M},
    {"blbCooIni", "ntbOpcoes", "Coo", X},
    {"blbCooFin", "ntbOpcoes", "Coo", X},
    {"blbImprimir", "panFiltro", "", A},
    {"blbGerar", "panFiltro", "", A},
    {"blbAtoCotepe", "panFiltro", "", A},
    {"btnSairTela3", "panFiltro", "", F},
    // page "LMF"
    {"sbtSimplificada", "ntbMenuFiscal", "LMF", O},
    {"sbtCompleta", "ntbMenuFiscal", "LMF", O},
    {"BlendedBitBtn3", "ntbMenuFiscal", "LMF", F},
    // page "REGISTROS PAF - ECF"
    {"lblTipoPaf", "ntbMenuFiscal", "REGISTROS PAF - ECF", M},
    {"edtdata1", "ntbMenuFiscal", "REGISTROS PAF - ECF", M},
    {"edtdata2", "ntbMenuFiscal", "REGISTROS PAF - ECF", M},
    {"blbpesqdata1", "ntbMenuFiscal", "REGISTROS PAF - ECF", X},
    {"blbpesqdata2", "ntbMenuFiscal", "REGISTROS PAF - ECF", X},
    {"blbPAFECF", "ntbMenuFiscal", "REGISTROS PAF - ECF", A},
    {"BlendedBitBtn4", "ntbMenuFiscal", "REGISTROS PAF - ECF", F},
    // page "ESTOQUE"
    {"lblEstoque", "ntbMenuFiscal", "ESTOQUE", M},
    {"sbtEstoqueTot", "ntbMenuFiscal", "ESTOQUE", O},
    {"sbtEstoqueParc", "ntbMenuFiscal", "ESTOQUE", O},
    {"BlendedBitBtn5", "ntbMenuFiscal", "ESTOQUE", F},
    // page "ESTOQUEPARC"
    {"dbgEstoqueParc", "ntbMenuFiscal", "ESTOQUEPARC", M},
    {"sbtProdPesq", "ntbMenuFiscal", "ESTOQUEPARC", X},
    {"sbtProdLimp", "ntbMenuFiscal", "ESTOQUEPARC", X},
    {"sbtProdGera", "ntbMenuFiscal", "ESTOQUEPARC", A},
    {"btnEstoqueAnt", "ntbMenuFiscal", "ESTOQUEPARC", X},
    {"btnEstoqueProx", "ntbMenuFiscal", "ESTOQUEPARC", X},
    {"BlendedBitBtn6", "ntbMenuFiscal", "ESTOQUEPARC", F},
    // page "VENDACPFCNPJ"
    {"lblPeriodoVenda", "ntbMenuFiscal", "VENDACPFCNPJ", M},
    {"edtPeriodoVenda", "ntbMenuFiscal", "VENDACPFCNPJ", M},
    {"blbPesqPeriodo", "ntbMenuFiscal", "VENDACPFCNPJ", X},
    {"blbGerarVendaCPFCNPJ", "ntbMenuFiscal", "VENDACPFCNPJ", A},
    {"blbGerarVendaCPFCNPJT", "ntbMenuFiscal", "VENDACPFCNPJ", A},
    {"BlendedBitBtn7", "ntbMenuFiscal", "VENDACPFCNPJ", F},
    // page "SINTEGRA" and its inner notebook
    {"sbtMudaSintegra", "ntbMenuFiscal", "SINTEGRA", O},
    {"sbtMudaSped", "ntbMenuFiscal", "SINTEGRA", O},
    {"btnSairTela2", "ntbMenuFiscal", "SINTEGRA", F},
    {"ntbGeracao", "ntbMenuFiscal", "SINTEGRA", M},
    {"edtDataIniSint", "ntbGeracao", "Sintegra", M},
    {"edtDataFinSint", "ntbGeracao", "Sintegra", M},
    {"edtLivroMag", "ntbGeracao", "Sintegra", M},
    {"btnCalendarioT", "ntbGeracao", "Sintegra", X},
    {"sbtGeraSintegra", "ntbGeracao", "Sintegra", A},
    {"edtDataIniVenda", "ntbGeracao", "Sped", M},
    {"edtDataFinVenda", "ntbGeracao", "Sped", M},
    {"sbtPesqDataVenda", "ntbGeracao", "Sped", X},
    {"sbtGeraSped", "ntbGeracao", "Sped", A},
    {"BlendedBitBtn9", "ntbGeracao", "Sped", F},
    // page "SINTEGRA NOVO"
    {"sbtGerarSintegra", "ntbMenuFiscal", "SINTEGRA NOVO", A},
    {"BlendedBitBtn8", "ntbMenuFiscal", "SINTEGRA NOVO", F},
    // the panels outside the notebook
    {"pnlPafNfceIdent", "", "", M},
    {"lblAppNfce", "pnlPafNfceIdent", "", M},
    {"lblVerNfce", "pnlPafNfceIdent", "", M},
    {"lblRazSocNfce", "pnlPafNfceIdent", "", M},
    {"lblCnpjNfce", "pnlPafNfceIdent", "", M},
    {"lblEndNfce", "pnlPafNfceIdent", "", M},
    {"lblTelNfce", "pnlPafNfceIdent", "", M},
    {"lblContNfce", "pnlPafNfceIdent", "", M},
    {"btnSairIdentPafNfce", "pnlPafNfceIdent", "", F},
    {"pnlMesaAber", "", "", M},
    {"dbgMesaAber", "pnlMesaAber", "", M},
    {"btnSairCappta", "pnlMesaAber", "", F},
    {"btnMesaAberAnt", "pnlMesaAber", "", X},
    {"btnMesaAberProx", "pnlMesaAber", "", X},
    {"btnMesaAber", "pnlMesaAber", "", A},
    {"lblMesaAber", "pnlMesaAber", "", M},
};
}  // namespace

const Lugar* LugarDe(std::string_view controle) {
  auto it = std::find_if(std::begin(kLugares), std::end(kLugares),
                         [&](const Lugar& l) { return l.controle == controle; });
  return it == std::end(kLugares) ? nullptr : &*it;
}

}  // namespace cli::form::view
