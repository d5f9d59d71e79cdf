#include "Srv_kal00700/alteracao.h"

#include <stdexcept>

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
    } catch (const std::exception&) {}
  }
}

}  // namespace

bool getVerificaAlteracao(const std::string& tabela, const std::string& campo, const std::string& chave) {
  const std::string contador = "HTVL" + kal::UpperCase(tabela) + kal::UpperCase(campo) + chave;
  const ds::Dataset d = OpenDataset("adqNovoCodigo", {{"P_TABELA", contador}, {"P_CAMPO", kal::UpperCase(campo)}});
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
  } catch (const std::exception&) {}
}

void InstallTriggerHomologa() {
  try {
    // A database that refuses the trigger still gets its stock instant.
    executeEachIgnoringErrors(DataModule().adcRelFiscal.kind() == "ORACLE" ? "acmHomologaPosEstAtuOra"
                                                                           : "acmHomologaPosEstAtuSQL");
  } catch (const std::exception&) {}
}

namespace {
void executeEach(TAdoConnection& c, const std::string& command, bool ignoreErrors) {
  const sql::Statement& s = sql::TheCatalogue().at(command);
  for (const auto& text : sql::Render(s, c.dialect())) {
    try {
      c.ExecDirect(text, s.name);
    } catch (const std::exception&) {
      if (!ignoreErrors) throw;
    }
  }
}
}  // namespace

bool TriggerHomologaInstalled() {
  TAdoConnection& c = DataModule().adcRelFiscal;
  const ds::Dataset d = OpenDataset("adqTriggerHomologa", {});
  const int expected = c.dialect() == sql::Dialect::SQLite ? 3 : 1;
  return !d.IsEmpty() && d.FieldByName("QTTRIGGER").AsInteger() == expected;
}

void WithoutTriggerHomologa(const std::function<void()>& change) {
  TAdoConnection& c = DataModule().adcRelFiscal;
  const bool oracle = c.kind() == "ORACLE";
  const std::string install = oracle ? "acmHomologaPosEstAtuOra" : "acmHomologaPosEstAtuSQL";
  // Oracle commits every DDL statement by itself: there the steps run one by
  // one and a failure puts the trigger back as well as it can.
  const bool own = !oracle && !c.InTransaction();
  // SQLite takes the write lock at the start (waiting its turn like any
  // statement): a deferred transaction that meets another writer halfway
  // would fail at once with "database is locked".
  const bool sqlite = c.dialect() == sql::Dialect::SQLite;
  auto begin = [&] { sqlite ? c.ExecDirect("BEGIN IMMEDIATE", "WithoutTriggerHomologa") : c.BeginTrans(); };
  auto commit = [&] { sqlite ? c.ExecDirect("COMMIT", "WithoutTriggerHomologa") : c.CommitTrans(); };
  auto rollback = [&] { sqlite ? c.ExecDirect("ROLLBACK", "WithoutTriggerHomologa") : c.RollbackTrans(); };
  if (own) begin();
  try {
    // SQL Server and Oracle say so when the trigger is not there; that is no error.
    executeEach(c, "acmRetiraTriggerHomologa", c.dialect() == sql::Dialect::MSSQL || oracle);
    change();
    executeEach(c, install, false);
    // Checked before the commit, so a store that would be left without them
    // keeps what it had.
    if (!TriggerHomologaInstalled())
      throw std::runtime_error(
          "the alteration triggers of POSESTATU (HOMOLOGA_POSESTATU) are not in place after their "
          "reinstallation: changes of the stock made outside the program would not be marked");
    if (own) commit();
  } catch (...) {
    if (own) {
      try {
        rollback();
      } catch (const std::exception&) {}
    } else if (oracle) {
      executeEach(c, install, true);
    }
    throw;
  }
}

}  // namespace srv
