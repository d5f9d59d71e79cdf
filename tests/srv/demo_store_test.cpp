// The demo station's store answers the services of the store layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Srv_kal00700/alteracao.h"
#include "Srv_kal00700/data_module.h"
#include "Srv_kal00700/estoque.h"
#include "Srv_kal00700/services.h"
#include "kal/rtl.h"
#include "kal/settings.h"
#include "store_fixture.h"

namespace {

class DemoStore : public srvtest::DemoStationTest {};

template <class T>
const T& ok(const kal::ServerResult<T>& r) {
  if (auto* e = std::get_if<kal::ErrorText>(&r)) throw std::runtime_error("error text: " + e->text);
  return std::get<T>(r);
}

TEST_F(DemoStore, AnswersTheStockServices) {
  // The station's default store is the SQLite file of Dados.
  EXPECT_EQ(srv::rdmRelFiscais->adcRelFiscal.kind(), "SQLITE");

  const ds::Dataset produtos = ok(srv::getProdEstoque("0001"));
  EXPECT_GT(produtos.RecordCount(), 0);
  const ds::Dataset banco = srv::getProdutoBanco("0001", "", "");
  EXPECT_GE(banco.RecordCount(), produtos.RecordCount() > 0 ? 1 : 0);

  const ds::Dataset series = srv::OpenDataset("adqImpfis", {{"P_CDFILIAL", "0001"}});
  ASSERT_GT(series.RecordCount(), 0);
  const std::string serie = series.FieldByName("NRSERIEIMPRPERS").AsString();
  const std::string instant = ok(srv::getDataHoraEstoque(serie, ""));
  // The last turn of the month is the 31st.
  EXPECT_EQ(instant.substr(0, 10), "31/01/2024") << instant;
  std::string data;
  EXPECT_FALSE(srv::getDataAlterada("0001", data));  // the module's own change is not recorded

  // Some items of the register wait for their deduction; afterwards none.
  const std::vector<std::pair<std::string, ds::Value>> register1 = {{"P_CDFILIAL", "0001"}, {"P_CDCAIXA", "001"}};
  const int pending = srv::OpenDataset("adqBuscaVendas", register1).RecordCount();
  ok(srv::RealizaBaixa_EstoqueVendas("0001", "001"));
  EXPECT_TRUE(srv::OpenDataset("adqBuscaVendas", register1).IsEmpty()) << pending << " products were pending";

  setenv("MENUFISCAL_NOW", "2024-01-31 12:00:00", 1);
  EXPECT_TRUE(srv::RecomporCdsEstoque());
  unsetenv("MENUFISCAL_NOW");
}

}  // namespace
