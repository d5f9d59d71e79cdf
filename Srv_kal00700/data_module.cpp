/*
 * Gives callers one process-wide data module holding the store connection, its transactions and a
 * set of named datasets built from the statement catalogue. CreateDataModule must run before
 * DataModule() can fall back on the shared instance, and connecting fires the two hooks that fetch
 * the connection string and apply the session settings. A reader on another thread can get its own
 * module from OpenReadingModule and install it with ScopedThreadDataModule, after which
 * DataModule() on that thread resolves to it. Datasets are created on first use, keep their
 * parameters between openings and borrow the module's connection, so they must not outlive it.
 */
#include "Srv_kal00700/data_module.h"

#include <stdexcept>

#include "kal/conexao.h"
#include "kal/rtl.h"
#include "kal/settings.h"
#include "kal/text.h"

namespace srv {

TrdmRelFiscais* rdmRelFiscais = nullptr;

namespace {
// Not owned: ScopedThreadDataModule sets and restores it, so the module it points to must outlive
// that scope.
thread_local TrdmRelFiscais* threadModule = nullptr;
}  // namespace

TrdmRelFiscais& DataModule() {
  if (threadModule) return *threadModule;
  if (!rdmRelFiscais) throw std::logic_error("the data module of the store database is not created");
  return *rdmRelFiscais;
}

TrdmRelFiscais& CreateDataModule() {
  if (!rdmRelFiscais) rdmRelFiscais = new TrdmRelFiscais();
  rdmRelFiscais->adcRelFiscal.SetConnected(true);
  return *rdmRelFiscais;
}

void FreeDataModule() {
  delete rdmRelFiscais;
  rdmRelFiscais = nullptr;
}

std::unique_ptr<TrdmRelFiscais> OpenReadingModule() {
  const TrdmRelFiscais* first = rdmRelFiscais;
  if (!first || !first->adcRelFiscal.Connected() || first->adcRelFiscal.InTransaction()) return nullptr;
  const std::string& conex = first->adcRelFiscal.ConnectionString;
  // A SQLite in-memory database normally belongs to the connection that opened it, so a second
  // connection would find an empty store.
  if (conex.find(":memory:") != std::string::npos || conex.find("mode=memory") != std::string::npos) return nullptr;
  auto module = std::make_unique<TrdmRelFiscais>();
  // Without this, connecting would run the hook and overwrite the string copied below.
  // AfterConnect stays set, so the new session still gets its settings.
  module->adcRelFiscal.BeforeConnect = nullptr;
  module->adcRelFiscal.ConnectionString = conex;
  module->adcRelFiscal.SetSemantics(first->adcRelFiscal.semantics());
  try {
    module->adcRelFiscal.SetConnected(true);
  } catch (const std::exception&) {
    return nullptr;
  }
  return module;
}

// Keeping the previous pointer lets scopes nest, provided they end in reverse order on the same
// thread.
ScopedThreadDataModule::ScopedThreadDataModule(TrdmRelFiscais& module) : previous_(threadModule) {
  threadModule = &module;
}

ScopedThreadDataModule::~ScopedThreadDataModule() { threadModule = previous_; }

TAdoQuery::TAdoQuery(TAdoConnection& connection, const sql::Statement& statement)
    : connection_(&connection), statement_(&statement), textFrom_(&statement), data_(statement.name) {}

// Parameter values and a text set by SetSqlFrom survive, so Open can be called again without
// setting them anew.
void TAdoQuery::Close() {
  active_ = false;
  data_ = ds::Dataset(statement_->name);
}

void TAdoQuery::SetParam(std::string_view name, ds::Value value) {
  // The check goes against the text in force, which may declare other parameters than the
  // dataset's own entry.
  if (!textFrom_->param(name))
    throw std::invalid_argument(statement_->name + ": parameter " + std::string(name) + " not found");
  for (auto& [n, v] : params_)
    if (n == name) {
      v = std::move(value);
      return;
    }
  params_.emplace_back(std::string(name), std::move(value));
}

void TAdoQuery::Open() {
  // Closing first means that a throwing OpenQuery leaves the dataset inactive and empty, not
  // showing old rows.
  Close();
  data_ = connection_->OpenQuery(*statement_, *textFrom_, params_);
  active_ = true;
}

void TAdoQuery::SetSqlFrom(const sql::Statement& source) {
  Close();
  textFrom_ = &source;
  params_.clear();
}

TrdmRelFiscais::TrdmRelFiscais() {
  adcRelFiscal.BeforeConnect = [this] { adcRelFiscalBeforeConnect(); };
  adcRelFiscal.AfterConnect = [this] { adcRelFiscalAfterConnect(); };
}

TrdmRelFiscais::~TrdmRelFiscais() {
  queries_.clear();
  // An exception leaving a destructor would end the process.
  try {
    adcRelFiscal.SetConnected(false);
  } catch (...) {}
}

void TrdmRelFiscais::adcRelFiscalBeforeConnect() {
  adcRelFiscal.ConnectionString = kal::_GetStringConexTvl(kal::HostConexSelector());
}

void TrdmRelFiscais::adcRelFiscalAfterConnect() { SetADODBSession(adcRelFiscal); }

void TrdmRelFiscais::netConnexStringBeforeConnect() {
  BuscaIPServer();
  netConnexString.Host = host_;
  netConnexString.Port = port_;
}

bool TrdmRelFiscais::BuscaIPServer() {
  host_.clear();
  port_ = 0;
  const char* key = kal::HostExeName() == "VOK.EXE" ? "IpSrvVok" : "IpServer";
  const auto value = kal::settings().get(key);
  if (!value) return false;
  const std::string& text = *value;
  // "srv:300" gives host "srv" and port 300; plain "srv" gives port 211.
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) {
    host_ = text;
    port_ = 211;
  } else {
    host_ = text.substr(0, colon);
    port_ = kal::StrToInt(text.substr(colon + 1));
  }
  return true;
}

void TrdmRelFiscais::StartTrans() {
  // Starts are not counted: after two StartTrans calls the first CommitTrans commits everything
  // and the second does nothing.
  if (!adcRelFiscal.InTransaction()) adcRelFiscal.BeginTrans();
}

void TrdmRelFiscais::CommitTrans() {
  if (adcRelFiscal.InTransaction()) adcRelFiscal.CommitTrans();
}

void TrdmRelFiscais::RollbackTrans() {
  if (adcRelFiscal.InTransaction()) adcRelFiscal.RollbackTrans();
}

void TrdmRelFiscais::MtsDataModuleActivate() { TryConnect(adcRelFiscal); }

void TrdmRelFiscais::MtsDataModuleDeactivate() {
  adcRelFiscal.SetConnected(false);
  netConnexString.Connected = false;
}

TAdoQuery& TrdmRelFiscais::Query(std::string_view name) {
  if (auto it = queries_.find(name); it != queries_.end()) return *it->second;
  const sql::Statement& s = sql::TheCatalogue().at(name);
  if (s.kind != sql::StatementKind::Query) throw std::invalid_argument(s.name + " is a command, not a dataset");
  auto q = std::make_unique<TAdoQuery>(adcRelFiscal, s);
  // Taken before the move; the object stays on the heap, so the reference remains valid as the map
  // grows.
  TAdoQuery& ref = *q;
  queries_.emplace(std::string(name), std::move(q));
  return ref;
}

void TrdmRelFiscais::CloseQuery(std::string_view name) {
  if (auto it = queries_.find(name); it != queries_.end()) it->second->Close();
}

void TrdmRelFiscais::CloseQueries() {
  for (auto& entry : queries_) entry.second->Close();
}

long long TrdmRelFiscais::Execute(std::string_view command, const Bindings& bindings) {
  const sql::Statement& s = sql::TheCatalogue().at(command);
  if (s.kind != sql::StatementKind::Command) throw std::invalid_argument(s.name + " is a dataset, not a command");
  return adcRelFiscal.Execute(s, bindings);
}

}  // namespace srv
