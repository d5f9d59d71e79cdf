#include "Srv_kal00700/alteracao.h"

#include "Srv_kal00700/data_module.h"
#include "Srv_kal00700/services.h"
#include "kal/conexao.h"
#include "kal/text.h"

namespace srv {

namespace {

const std::string kStockInstantPrefix = "HTVLPOSESTATUDTHOMOLOGATVL";

// Each statement of the command on its own, errors ignored: a drop of the
// update trigger that fails must not keep the companions of SQLite alive.
void executeEachIgnoringErrors(const std::string& command) {
  TAdoConnection& c = DataModule().adcRelFiscal;
  const sql::Statement& s = sql::TheCatalogue().at(command);
  for (const auto& text : sql::Render(s, c.dialect())) {
    try {
      c.ExecDirect(text, s.name);
    } catch (const std::exception&) {
    }
  }
}

}  // namespace

bool getVerificaAlteracao(const std::string& tabela, const std::string& campo, const std::string& chave) {
  const std::string contador = "HTVL" + kal::UpperCase(tabela) + kal::UpperCase(campo) + chave;
  const ds::Dataset d =
      OpenDataset("adqNovoCodigo", {{"P_TABELA", contador}, {"P_CAMPO", kal::UpperCase(campo)}});
  return !FirstText(d, "CDCONTADOR").empty();
}

bool getDataAlterada(const std::string& cdFilial, std::string& data) {
  const std::string prefix = kStockInstantPrefix + cdFilial;
  const ds::Dataset d = OpenDataset("adqDataAlterada", {{"P_TABELA", prefix}, {"P_CAMPO", "DTHOMOLOGATVL"}});
  const std::string contador = FirstText(d, "CDCONTADOR");
  if (contador.empty()) {
    data.clear();
    return false;
  }
  // The digits follow the branch code (from position 31 for a branch of
  // four characters).
  data = contador.size() > prefix.size() ? contador.substr(prefix.size(), 14) : std::string();
  return true;
}

void DropTriggerHomologa() {
  try {
    executeEachIgnoringErrors("acmHabilitaTrigger");  // the trigger may not be there
  } catch (const std::exception&) {
  }
}

void InstallTriggerHomologa() {
  try {
    // A database that refuses the trigger still gets its stock instant.
    executeEachIgnoringErrors(DataModule().adcRelFiscal.kind() == "ORACLE" ? "acmHomologaPosEstAtuOra"
                                                                           : "acmHomologaPosEstAtuSQL");
  } catch (const std::exception&) {
  }
}

}  // namespace srv
