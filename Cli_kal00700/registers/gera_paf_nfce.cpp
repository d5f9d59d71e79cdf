#include "Cli_kal00700/registers/gera_paf_nfce.h"

#include <stdexcept>

#include "Cli_kal00700/registers/conteudo_arquivo.h"
#include "Cli_kal00700/registers/registro_j.h"
#include "Cli_kal00700/registers/registros_paf.h"
#include "Cli_kal00700/registers/valores_paf.h"
#include "Srv_kal00700/estoque.h"
#include "Srv_kal00700/services.h"
#include "Srv_kal00700/services_docs.h"
#include "kal/files.h"
#include "kal/messages.h"
#include "kal/rtl.h"
#include "sign/route_b.h"

namespace cli::registers {

namespace {

constexpr const char* kUnidade = "Cli_Kal00700";

ds::Dataset Pacote(kal::ServerResult<ds::Dataset> result, std::string_view servico) {
  if (auto* e = std::get_if<kal::ErrorText>(&result)) throw std::runtime_error(std::string(servico) + ": " + e->text);
  return std::get<ds::Dataset>(std::move(result));
}

void Carrega(ds::Dataset& destino, ds::Dataset pacote) {
  std::string nome = destino.Name();
  destino = std::move(pacote);
  destino.SetName(std::move(nome));
}

void Acrescenta(Conteudo& linhas, Linhas&& mais) { linhas.acrescenta(std::move(mais)); }

void Data(const std::string& texto, std::string_view qual) {
  if (!kal::TryStrToDate(texto))
    throw kal::EConvertError(std::string(qual) + " \"" + texto + "\" is not a date (dd/mm/yyyy)");
}

}  // namespace

std::string NomeArquivoPafNfce(kal::TDateTime hoje) {
  return "RegistroPAFNFCE" + kal::FormatDateTime("ddmmyyyy", hoje) + ".txt";
}

const std::vector<std::string>& EtapasPafNfce() {
  static const std::vector<std::string> etapas = {"U1", "A2", "P2", "E2", "S2", "S3", "J1", "J2"};
  return etapas;
}

bool AssinaRotaB(const std::filesystem::path& arquivo) {
  // The library sets the text to 256 blanks before it signs; a missing or
  // incomplete library returns without touching it.
  std::string assinatura;
  sign::InstanciageraEad(arquivo.string(), "1", assinatura);
  return !assinatura.empty();
}

ResultadoPafNfce GeraPafNfce(const PedidoPafNfce& pedido, AmbientePafNfce& amb) {
  if (!amb.station || !amb.dados || !amb.cdsProdutosKal || !amb.cdsProdutoEstoque || !amb.cdsProdutoAux)
    throw std::logic_error("the PAF-NFC-e registers file was asked without its station or datasets");
  const station::StationValues& st = *amb.station;
  DadosPafNfce& d = *amb.dados;
  Data(pedido.dataIni, "The start date");
  Data(pedido.dataFin, "The end date");

  const auto& etapas = EtapasPafNfce();
  int etapa = 0;
  auto avanca = [&] {
    ++etapa;
    if (amb.progresso)
      amb.progresso(etapa, static_cast<int>(etapas.size()), etapas[static_cast<std::size_t>(etapa - 1)]);
  };

  const kal::TDateTime hoje = amb.agora();
  ResultadoPafNfce resultado;
  resultado.arquivo = amb.diretorio / NomeArquivoPafNfce(hoje);

  // The establishment, as the PAF-ECF file prepares it.
  Carrega(d.cdsArqEmpresa, kal::MensagemMetodo(srv::getEmpresa(st.CDFILIAL), true, 0, "getEmpresa", kUnidade,
                                               st.CDFILIAL, st.IDESQUEMA));
  d.cdsArqEmpresa.First();
  ValoresPaf valores;
  valores.estabelecimento =
      PreparaEstabelecimento(d.cdsArqEmpresa, {st.CDINSJUREMPR, st.CDINSCESTAEMPR, st.CDINSCMUNIEMPR, st.NMRAZSOCEMPR});
  valores.cdFilial = st.CDFILIAL;

  // The stock date of E2: the last cash turn (the service also fixes it in the store).
  auto dataEstoque = srv::getDataEstoqueNfce();
  if (auto* e = std::get_if<kal::ErrorText>(&dataEstoque)) throw std::runtime_error("getDataEstoqueNfce: " + e->text);
  const kal::TDateTime estoque = kal::StrToDateTime(std::get<std::string>(dataEstoque));

  Conteudo linhas;
  linhas.abre(resultado.arquivo);
  avanca();
  linhas.push_back(RegistroU1(valores, nullptr));

  avanca();
  Carrega(d.cdsA2, Pacote(srv::GetA2NFCe(st.CDFILIAL, st.CDCAIXA, pedido.dataIni, pedido.dataFin), "GetA2NFCe"));
  Acrescenta(linhas, RegistrosA2(d.cdsA2));
  Libera(d.cdsA2, "adqA2NFCe");

  // P2 and E2 are always written in this file.
  avanca();
  if (amb.carregaProdutos) amb.carregaProdutos();
  Acrescenta(linhas, RegistrosP2(*amb.cdsProdutosKal, valores, nullptr));

  avanca();
  if (pedido.modo == "A") Carrega(*amb.cdsProdutoEstoque, srv::getProdutoBanco(st.CDFILIAL, "", ""));
  if (amb.cdsProdutoEstoque->IsEmpty() && amb.cdsProdutoAux->Active())
    Carrega(*amb.cdsProdutoEstoque, *amb.cdsProdutoAux);
  if (amb.cdsProdutoEstoque->Active())
    Acrescenta(linhas, RegistrosE2NFCe(*amb.cdsProdutoEstoque, valores, hoje, estoque));

  // The open tables and accounts, then their items. The orders' last
  // printer documents are still asked (one statement for all of them, whose
  // failure ends the file as before); this layout has no field for them.
  avanca();
  Carrega(d.cdsA2aux, Pacote(srv::GetS2OPEN(st.CDFILIAL, pedido.dataIni, pedido.dataFin), "GetS2OPEN"));
  Carrega(d.cdsCoo, Pacote(srv::GetCOOPeriodo(st.CDFILIAL, pedido.dataIni, pedido.dataFin), "GetCOOPeriodo"));
  Acrescenta(linhas, RegistrosS2NFCe(d.cdsA2aux, valores));
  Libera(d.cdsCoo, "adqCOOPeriodo");
  Libera(d.cdsA2aux, "adqS2OPEN");
  avanca();
  d.cdsA2aux.EmptyDataSet();
  Carrega(d.cdsA2aux, Pacote(srv::GetS3(st.CDFILIAL, pedido.dataIni, pedido.dataFin), "GetS3"));
  Acrescenta(linhas, RegistrosS3(d.cdsA2aux, valores));
  Libera(d.cdsA2aux, "adqS3");

  // The NFC-e documents of the interval, then their items.
  avanca();
  Carrega(d.cdsNFCeJ1, Pacote(srv::GetNFCeJ1(st.CDFILIAL, pedido.dataIni, pedido.dataFin), "GetNFCeJ1"));
  Acrescenta(linhas, RegistrosJ1(d.cdsNFCeJ1, valores));
  Libera(d.cdsNFCeJ1, "adqNfceJ1");
  avanca();
  Carrega(d.cdsNFCeJ2, Pacote(srv::GetNFCeJ2(st.CDFILIAL, pedido.dataIni, pedido.dataFin), "GetNFCeJ2"));
  Acrescenta(linhas, RegistrosJ2(d.cdsNFCeJ2, valores));
  Libera(d.cdsNFCeJ2, "adqNfceJ2");

  // The file takes its name only complete; a failed save ends the
  // generation with the file of an earlier run of the day, if any, left as
  // it was.
  resultado.linhas = linhas.linhas();
  linhas.grava();
  resultado.gravado = true;

  // The fiscal rules accept the file only signed: a missing library or
  // one that fails leaves it unsigned, and the result says so.
  if (amb.assina) {
    try {
      resultado.assinado = amb.assina(resultado.arquivo);
    } catch (const std::exception& e) {
      resultado.erroAssinatura = e.what();
    }
  }
  return resultado;
}

}  // namespace cli::registers
