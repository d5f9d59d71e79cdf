// The demo station's store answers the movement, reduction and product
// services, in both semantics, with the rows its own tables hold.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "Srv_kal00700/data_module.h"
#include "Srv_kal00700/services_produtos.h"
#include "Srv_kal00700/services_redz.h"
#include "kal/settings.h"
#include "store_fixture.h"

namespace {

// The reference points into the result passed in, so a caller that keeps it must hold the result
// in a named variable, as r is below; where a temporary is passed, the dataset is copied in the
// same statement. An error text becomes an exception carrying its message.
template <class T>
const T& ok(const kal::ServerResult<T>& r) {
  if (auto* e = std::get_if<kal::ErrorText>(&r)) throw std::runtime_error("error text: " + e->text);
  return std::get<T>(r);
}

class DemoMovto : public srvtest::DemoStationTest {
 protected:
  // A count by a statement of the test.
  long long count(const std::string& sql, const srv::Bindings& values) {
    srv::sql::Statement s;
    s.name = "demo count";
    s.text = {sql};
    for (const auto& [name, v] : values) s.params.push_back({name, srv::sql::ParamType::Text, 30});
    const ds::Dataset d = srv::rdmRelFiscais->adcRelFiscal.OpenQuery(s, s, values);
    // Reads the first column of the first row, so the statement must select the count first;
    // COUNT(*) gives a row even when nothing matches.
    return d.Fields(0).AsInteger();
  }
};

TEST_F(DemoMovto, EveryPrinterOfTheBranchHasItsMovement) {
  const kal::TDateTime ini = kal::EncodeDate(2024, 1, 1), fin = kal::EncodeDate(2024, 1, 31);
  ds::Dataset printers = ok(srv::GetImpfiscal("0001"));
  ASSERT_GT(printers.RecordCount(), 0);
  std::set<std::string> known;
  ds::Dataset serials = ok(srv::getPequisaECF());
  for (serials.First(); !serials.Eof(); serials.Next()) known.insert(serials.FieldByName("NRSERIEREDZ").AsString());

  for (printers.First(); !printers.Eof(); printers.Next()) {
    const std::string serial = printers.FieldByName("NRSERIEIMPRPERS").AsString();
    const std::string caixa = printers.FieldByName("CDCAIXA").AsString();
    SCOPED_TRACE(serial);
    EXPECT_TRUE(known.count(serial));
    const srv::MovtoResult r = srv::getDadosMovtoECF("0001", caixa, serial, "0001", caixa, ini, fin);
    const srv::MovtoECF& p = ok(r);
    // Six of the seven packets must hold rows. The documents packet is left out, so a printer
    // without documents still passes.
    for (int i : {srv::kMovtoReducaoZ, srv::kMovtoImpostoRedZ, srv::kMovtoDadosVenda, srv::kMovtoDetalhesVenda,
                  srv::kMovtoMeiosPagamentos, srv::kMovtoTotalizadorRedz})
      EXPECT_GT(p[i].RecordCount(), 0) << p[i].Name();

    // One row per sale of the printer with items (its pairs of item sets
    // aside), each sale of the table once.
    std::set<std::string> sales;
    // The packets are const here and First and Next move the cursor, so the loop walks a copy.
    ds::Dataset vendas(p[srv::kMovtoDadosVenda]);
    for (vendas.First(); !vendas.Eof(); vendas.Next()) sales.insert(vendas.FieldByName("NRSEQVENDA").AsString());
    // This count has no dates, so the equality also requires the demo sales counted here to lie
    // within January 2024. Sales with a manual series are left out, and EXISTS counts a sale once
    // however many items it has.
    EXPECT_EQ(static_cast<long long>(sales.size()),
              count("SELECT COUNT(*) FROM VENDA V WHERE V.CDFILIAL = '0001' AND V.CDCAIXA = :C "
                    "AND V.NRSERIEIMPVND = :S AND V.NRSERIEVND IS NULL AND EXISTS (SELECT 1 FROM ITEMVENDA I "
                    "WHERE I.CDFILIAL = V.CDFILIAL AND I.CDCAIXA = V.CDCAIXA AND I.NRSEQVENDA = V.NRSEQVENDA)",
                    {{"C", caixa}, {"S", serial}}));
    // Without dates here too: a demo reduction outside January would break the equality.
    EXPECT_EQ(p[srv::kMovtoReducaoZ].RecordCount(),
              count("SELECT COUNT(*) FROM REDUCAOZ WHERE NRSERIEREDZ = :S", {{"S", serial}}));

    // The Oracle texts find the same printer's sales through its turns.
    srv::rdmRelFiscais->adcRelFiscal.SetSemantics(srv::sql::Variant::Oracle);
    const srv::MovtoResult o = srv::getDadosMovtoECF("0001", caixa, serial, "0001", caixa, ini, fin);
    for (int i : {srv::kMovtoDadosVenda, srv::kMovtoDetalhesVenda, srv::kMovtoMeiosPagamentos})
      EXPECT_GT(ok(o)[i].RecordCount(), 0) << ok(o)[i].Name();
    // The semantics belong to the shared connection, so they are put back before the next printer;
    // otherwise its first checks would run on the Oracle texts.
    srv::rdmRelFiscais->adcRelFiscal.SetSemantics(srv::sql::Variant::InForce);
  }
}

TEST_F(DemoMovto, ProductsTaxesAndCompany) {
  ds::Dataset banco = srv::getProdutoBanco("0001", "", "");
  ASSERT_GT(banco.RecordCount(), 0);
  int withTax = 0;
  for (banco.First(); !banco.Eof(); banco.Next()) {
    const std::string produto = banco.FieldByName("CDPRODUTO").AsString();
    std::string arv, nome, cest, ncm, imposto, tipo;
    double aliquota = 0;
    srv::getDadosProduto(produto, arv, nome, cest, ncm);
    EXPECT_EQ(arv, banco.FieldByName("CDARVPROD").AsString());
    srv::getImpostoProduto("0001", produto, imposto, tipo, aliquota);
    // A product without a tax is accepted; the test needs just one product that has it.
    if (!imposto.empty()) ++withTax;
  }
  EXPECT_GT(withTax, 0);
  const ds::Dataset empresa = ok(srv::BuscaDadosEmpresa("1"));
  // A fatal check, because the next line reads the city from the current row and needs one to
  // exist.
  ASSERT_EQ(empresa.RecordCount(), 1);
  EXPECT_FALSE(empresa.FieldByName("NMMUNICIPIO").AsString().empty());
}

}  // namespace

namespace {

// The magnetic-file procedures as `menufiscal sql procedures` lists them.
TEST(SqlProcedures, ListedWithTheirParametersInOrder) {
  const char* bin = std::getenv("MENUFISCAL_TEST_BIN");
  // Must stop the test here, since building a std::string from a null pointer is undefined.
  ASSERT_NE(bin, nullptr) << "MENUFISCAL_TEST_BIN not set (run through ctest)";
  const std::string cmd = std::string(bin) + "/menufiscal sql procedures";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  // pclose waits for the program and returns its status, so a failed run is reported before its
  // partial output is compared.
  ASSERT_EQ(pclose(p), 0) << cmd;
  const std::string magnetic =
      "@P_REGISTRO:text(16),@P_CDIMPOSTO:text(16),@P_CDEMPRESA:text(16),@P_CDINSCESTA:text(16),"
      "@P_DTINICIAL:datetime,@P_DTFINAL:datetime,@P_DTPOSICAO:datetime,@P_CDPAIS:text(16),@P_SGESTADO:text(16),"
      "@P_VERSAO:text(16),@P_FINALIDADE:text(16),@P_NRSEQARQMAG:text(16),@P_LIVRO:text(16)";
  // One comparison of the whole output: tabs between the three columns, the order of the lines and
  // the last newline all count. The first two lines share the same parameters, but only the first
  // has the return value ahead of them; the last shows "-" in place of a list.
  EXPECT_EQ(out, "adsArquivo_Magnetico_Tvl\tARQUIVO_MAGNETICO_TVL\t@RETURN_VALUE:integer:return," + magnetic + "\n" +
                     "adsArquivo_Magnetico_MSSQL\tARQUIVO_MAGNETICO_TVL\t" + magnetic + "\n" +
                     "adsArquivo_Magnetico_Sped\tARQUIVO_SPED_TVL\t@P_CDIMPOSTO:text(16),@P_CDEMPRESA:text(16),"
                     "@P_CDINSCESTA:text(16),@P_DTINICIAL:datetime,@P_DTFINAL:datetime,@P_LIVROMAG:text(255),"
                     "@P_TIPO:text(16),@P_FINALIDADE:text(16),@P_INDESCRITU:text(16),@P_PERFIL:text(255),"
                     "@P_ATIVIDADE:text(255),@P_VERSAO:text(255),@P_NRSEQARQMAG:text(16)\n"
                     "adsArquivo_Magnetico_Sped_MSSQL\tARQUIVO_SPED_TVL\t-\n");
}

}  // namespace
