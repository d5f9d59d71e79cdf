// The product table of the registers files (P2): the station's local
// product table PRODUTOS.CDS completed, product by product, from the store
// (name, tree code, CEST, NCM, tax, stock) and from the host's price service,
// with enciphered copies of the main values.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "Srv_kal00700/services.h"
#include "Srv_kal00700/services_produtos.h"
#include "dataset/dataset.h"
#include "kal/datetime.h"

namespace dor00002 {
class Dialogs;
}

namespace cli::products {

// What the loader reads besides the local table.
struct ContextoProdutos {
  std::filesystem::path stationDir;  // PRODUTOS.CDS is looked up under it
  std::string cdFilial, cdLoja, cdCliente;
  int chave = 0;                         // the station cipher key (kal::CriptoKey())
  dor00002::Dialogs* dialogs = nullptr;  // the price service; none: every price is 0
  std::function<kal::TDateTime()> agora = kal::Now;
};

// The store lookups, the data module's services by default.
struct ServicosProdutos {
  std::function<srv::EmptyResult(const std::string&, const std::string&, std::string&, std::string&)> getAlmoxarife =
      srv::getAlmoxarife;
  std::function<void(const std::string&, const std::string&, std::string&, std::string&, double&)> getImpostoProduto =
      srv::getImpostoProduto;
  std::function<void(const std::string&, std::string&, std::string&, std::string&, std::string&)> getDadosProduto =
      srv::getDadosProduto;
  std::function<srv::EmptyResult(const std::string&, const std::string&, const std::string&, const std::string&,
                                 const std::string&, double&, kal::TDateTime&)>
      getEstoqueProduto = srv::getEstoqueProduto;
};

// cdsProdutosKal recreated empty with its columns, in order.
void CriaProdutosKal(ds::Dataset& cdsProdutosKal);

// The time text the price service takes: the current time without its
// first colon, its first four characters (09:07:05 gives 0907).
std::string HoraPreco(kal::TDateTime agora);

// CarregaProdutos: one row of cdsProdutosKal per row of PRODUTOS.CDS, in its
// order. Without the file nothing happens (the dataset keeps what it held).
// Every product starts from empty texts and zeros, so a lookup that fails
// leaves that product's values empty instead of the previous product's.
// A failing tax or detail lookup is shown once for its product (kind 3), and
// the product is still listed; a failing price lookup gives price, surcharge
// and discount 0; the first price failure of a load is shown once, the rest
// silently. CEST and NCM lose their full stops; DTPOSIESTQ is today's date.
// cdsRetornaPreco receives each product's price row.
void CarregaProdutos(const ContextoProdutos& ctx, ds::Dataset& cdsProdutosKal, ds::Dataset& cdsRetornaPreco,
                     const ServicosProdutos& servicos = {});

}  // namespace cli::products
