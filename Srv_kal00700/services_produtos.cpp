/*
 * Looks up product tax, product details and company data by key; the product lookups fill the
 * caller's variables from the first row, while the company lookup returns a packet.
 */
#include "Srv_kal00700/services_produtos.h"

namespace srv {

// The query is opened before any output is assigned, so if opening raises, the caller's variables
// keep their values.
void getImpostoProduto(const std::string& cdFilial, const std::string& cdProduto, std::string& cdImposto,
                       std::string& idTpImposFis, double& vrPeAlImpFis) {
  const ds::Dataset d = OpenDataset("adqAliqImpFis", {{"P_CDFILIAL", cdFilial}, {"P_CDPRODUTO", cdProduto}});
  cdImposto = FirstText(d, "CDIMPOSTO");
  idTpImposFis = FirstText(d, "IDTPIMPOSFIS");
  vrPeAlImpFis = FirstFloat(d, "VRPEALIMPFIS");
}

void getDadosProduto(const std::string& cdProduto, std::string& cdArvProd, std::string& nmProduto, std::string& cdCest,
                     std::string& cdClasFisc) {
  const ds::Dataset d = OpenDataset("adqNomeProduto", {{"P_CDPRODUTO", cdProduto}});
  cdArvProd = FirstText(d, "CDARVPROD");
  nmProduto = FirstText(d, "NMPRODUTO");
  cdCest = FirstText(d, "CDCEST");
  cdClasFisc = FirstText(d, "CDCLASFISC");
}

Packet BuscaDadosEmpresa(const std::string& cdEmpresa) {
  return PacketService("adqBuscaDadosEmp", ErrorForm::E, {{"P_CDEMPRESA", cdEmpresa}});
}

}  // namespace srv
