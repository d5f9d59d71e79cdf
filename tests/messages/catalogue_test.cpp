/*
 * Checks the message catalogue from two sides: the stored lines, each a key and a text joined by a
 * bar, and the lookup by key that callers use. The first test walks the raw lines for their
 * number, order and key uniqueness. The other two go through msgPadrao().Msg, comparing chosen
 * texts byte for byte and then asking only that a list of keys gives some text.
 */
#include <gtest/gtest.h>

#include <set>

#include "Cli_kal00700/messages/catalogue.h"
#include "kal/text.h"

using cli::msgPadrao;

TEST(Catalogue, StoredOrderAndUniqueKeys) {
  const auto& lines = cli::CatalogueLines();
  ASSERT_EQ(lines.size(), 98u);
  EXPECT_EQ(lines.front(), "LMFC|LMFC - Leitura da memória fiscal completa");
  EXPECT_EQ(lines.back(), "COO_NPerm|Atenção. Este arquivo só poderá ser gerado através do intervalo de data.");
  std::set<std::string> keys;
  for (const auto& l : lines) {
    // The first bar ends the key: in "LMFC|LMFC - Leitura..." it is at index 4, so substr(0, 4)
    // gives "LMFC". A later bar would belong to the text.
    const auto bar = l.find('|');
    ASSERT_NE(bar, std::string::npos) << l;
    // Keys are compared in upper case, so two that differ only in case count as duplicates; insert
    // then returns false in second.
    EXPECT_TRUE(keys.insert(kal::UpperCase(l.substr(0, bar))).second) << "duplicate key in " << l;
  }
}

TEST(Catalogue, TextsKeptExactly) {
  EXPECT_EQ(msgPadrao().Msg("ERRO_Z"), " Operação bloqueada. Reduzão Z do dia já foi emitida.");
  const std::string bloq = msgPadrao().Msg("Bloq_LMFC");
  // The text must keep its final line break and space. With fewer than two bytes, size() - 2 would
  // wrap and substr would throw.
  EXPECT_EQ(bloq.substr(bloq.size() - 2), "\n ");
  EXPECT_EQ(msgPadrao().Msg("Mes_Invalido"), "Mês inválido. O mês digitado deve estar entre  01 e 12.");
  EXPECT_EQ(msgPadrao().Msg("Atualizar_Estoque"),
            "Antes de gerar este arquivo, é necessário realizar a atualização do estoque na tela "
            "Funções Fiscais, botão \"Carregar Estoque\".");
  EXPECT_EQ(msgPadrao().Msg("Arq_RE"), "Arquivo de requisição externa gerado com sucesso no diretório: ");
  EXPECT_EQ(msgPadrao().Msg("MFD_Gerado"), "Arquivo MFD gerado no diretório: %s %s ");
  EXPECT_EQ(msgPadrao().Msg("Ip_Server"),
            "Erro na tentativa de conexão com o servidor. Verifique  o I.P. da chave IpServer no regedit.");
  // An unknown key gives an empty text, not an exception; the key list below relies on this to
  // detect a missing entry.
  EXPECT_EQ(msgPadrao().Msg("NAO_EXISTE"), "");
}

// Every key the operations ask for (including the picker triples) is present.
TEST(Catalogue, EveryKeyInUseIsFound) {
  // clang-format off
  for (const char* key :
       {"LMFC", "Leitura_Memoria", "Erro_Leitura", "LMFS", "Espelho_Mfd", "Arquivo_Mfd", "Req_Ext",
        "ArqAC1704", "Aguarde_Gerando", "Diretorio_Sintegra", "Diretorio_IndTecnico",
        "Preenchidos_Reducao", "Preenchidos_Data", "Mvto_Ecf_N_Ger", "Mvto_Ecf_Gerada",
        "Arq_Troco_Cart", "Arq_Troco_Cart_N", "Arq_RE", "Arq_RE_N", "Preenchidos_ECF",
        "DataFin_Invalida", "DataIni_Invalida", "LivroMag_Inf", "Preenchidos_COO", "SEM_REDUCAO",
        "RED_INICIAL", "RED_INICIAL1", "RED_INICIAL2", "RED_FINAL", "RED_FINAL1", "RED_FINAL2",
        "COO_INICIAL", "COO_INICIAL1", "COO_INICIAL2", "COO_FINAL", "COO_FINAL1", "COO_FINAL2",
        "DATAFIN_MENOR", "Reducao_Maior", "COO_Maior", "Aguarde_Gerando_Sped",
        "Aguarde_Gerando_Sintegra", "Arq_Ato_Cotepe", "Erro_MFD", "MFD_Gerado", "Escolhe_Produto",
        "Arq_NConfig", "Aguarde_Geracao", "ERRO_IMP", "Aguarde_Xml", "MF_OK", "WAIT_MF", "ERRO_MF",
        "Diretorio_RegistrosPAFECF", "WAIT_PAFECF", "ERRO_PAF_ECF_INI", "ERRO_PAF_ECF_FIM",
        "ErroComando", "NOTFOUD_SINTEGRA", "Periodo_Vazio", "Arq_Gerado", "Data_NPerm"}) {
    EXPECT_FALSE(msgPadrao().Msg(key).empty()) << key;
  }
  // clang-format on
}
