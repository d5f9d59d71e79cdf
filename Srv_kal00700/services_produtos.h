// Query services of the product details, taxes and company data.
#pragma once

#include <string>

#include "Srv_kal00700/services.h"

namespace srv {

// Raises. The first tax row of a product in the branch (adqAliqImpFis):
// CDIMPOSTO, IDTPIMPOSFIS and VRPEALIMPFIS; empty texts and 0 when the
// product has none.
void getImpostoProduto(const std::string& cdFilial, const std::string& cdProduto, std::string& cdImposto,
                       std::string& idTpImposFis, double& vrPeAlImpFis);

// Raises. Tree code, name, CEST and NCM of a product (adqNomeProduto);
// empty texts for a product that does not exist.
void getDadosProduto(const std::string& cdProduto, std::string& cdArvProd, std::string& nmProduto, std::string& cdCest,
                     std::string& cdClasFisc);

// The company's name, address and registrations (adqBuscaDadosEmp); error text E.
Packet BuscaDadosEmpresa(const std::string& cdEmpresa);

}  // namespace srv
