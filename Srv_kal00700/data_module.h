// TrdmRelFiscais: the server side's data module. It owns the one connection
// to the store database (adcRelFiscal), every dataset and command of the
// statement catalogue, and the address of the application server. The query
// services work on the single instance rdmRelFiscais.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "Srv_kal00700/connection.h"
#include "Srv_kal00700/sql/catalogue.h"
#include "dataset/dataset.h"

namespace srv {

// A dataset of the data module (adq...): its catalogue entry, the parameter
// values of the next open and the rows of the last one.
class TAdoQuery {
 public:
  TAdoQuery(TAdoConnection& connection, const sql::Statement& statement);

  const std::string& Name() const { return statement_->name; }
  const sql::Statement& statement() const { return *statement_; }
  // The entry whose text runs: its own, or the one copied into it.
  const sql::Statement& textSource() const { return *textFrom_; }

  void Close();
  bool Active() const { return active_; }
  // ParamByName(name).Value = value. Throws std::invalid_argument
  // "adqX: parameter P_Y not found" for a name the text in force does not declare.
  void SetParam(std::string_view name, ds::Value value);
  // Opens with the parameter values set; the rows stay until the next
  // Close or Open.
  void Open();
  ds::Dataset& Data() { return data_; }
  const ds::Dataset& Data() const { return data_; }
  // Puts the text of another entry in force (the product selection rule);
  // the declared columns stay this dataset's. Clears the parameter values.
  void SetSqlFrom(const sql::Statement& source);

 private:
  TAdoConnection* connection_;
  const sql::Statement* statement_;
  const sql::Statement* textFrom_;
  Bindings params_;
  ds::Dataset data_;
  bool active_ = false;
};

// The socket connection to the application server: the address it uses.
struct TNetConnection {
  std::string Host;
  int Port = 0;
  bool Connected = false;
};

class TrdmRelFiscais {
 public:
  TrdmRelFiscais();
  ~TrdmRelFiscais();
  TrdmRelFiscais(const TrdmRelFiscais&) = delete;
  TrdmRelFiscais& operator=(const TrdmRelFiscais&) = delete;

  TAdoConnection adcRelFiscal;
  TNetConnection netConnexString;
  // Working sets of the stock operations.
  ds::Dataset cdsRetorno{"cdsRetorno"};
  ds::Dataset cdsBuscaVendas{"cdsBuscaVendas"};

  // The connection string from the shared package: selector "212" for the
  // hosts VOK.EXE and ZUB.EXE, the default one otherwise.
  void adcRelFiscalBeforeConnect();
  // SetADODBSession after every successful connect.
  void adcRelFiscalAfterConnect();
  void netConnexStringBeforeConnect();

  // The application server address from the setting "IpSrvVok" (host
  // VOK.EXE) or "IpServer": "host[:port]", port 211 when none is given.
  // False (host empty, port 0) when the setting does not exist; a port that
  // is not a number throws kal::EConvertError.
  bool BuscaIPServer();
  const std::string& ServerHost() const { return host_; }
  int ServerPort() const { return port_; }

  // A start inside an open transaction, and a commit or rollback outside
  // one, do nothing.
  void StartTrans();
  void CommitTrans();
  void RollbackTrans();

  void MtsDataModuleActivate();
  void MtsDataModuleDeactivate();

  // The dataset of that name, made from the catalogue on first use.
  // Throws std::out_of_range for a name the catalogue does not have.
  TAdoQuery& Query(std::string_view name);
  // Closes the dataset of that name if it was made, and with it the rows of
  // its last call: for a caller that has written out what it made of them.
  void CloseQuery(std::string_view name);
  // Closes every dataset made so far (their texts stay prepared).
  void CloseQueries();
  // Executes a command of the catalogue; the rows it changed.
  long long Execute(std::string_view command, const Bindings& bindings = {});

 private:
  std::map<std::string, std::unique_ptr<TAdoQuery>, std::less<>> queries_;
  std::string host_;
  int port_ = 0;
};

// The data module of the process: created by the form's start-up, freed
// when the form closes.
extern TrdmRelFiscais* rdmRelFiscais;
// rdmRelFiscais, or std::logic_error when there is none.
TrdmRelFiscais& DataModule();
// The form's start-up: creates rdmRelFiscais when there is none and sets
// its connection connected (ConnectionError when it cannot be made; the
// data module then stays, unconnected, for FreeDataModule).
TrdmRelFiscais& CreateDataModule();
// The form's close: frees rdmRelFiscais and with it the connection.
void FreeDataModule();

// A second data module on a connection of its own to the same store (the
// same connection string, kind and semantics), for reading on another
// thread while rdmRelFiscais goes on. Nothing (nullptr) where a second
// connection would not see what rdmRelFiscais sees: no connected data
// module, an open transaction, a store in memory; or when it cannot be made.
std::unique_ptr<TrdmRelFiscais> OpenReadingModule();

// For its lifetime, DataModule() on this thread is `module` (a reading
// module of OpenReadingModule): the services called here run on its
// connection.
class ScopedThreadDataModule {
 public:
  explicit ScopedThreadDataModule(TrdmRelFiscais& module);
  ~ScopedThreadDataModule();
  ScopedThreadDataModule(const ScopedThreadDataModule&) = delete;
  ScopedThreadDataModule& operator=(const ScopedThreadDataModule&) = delete;

 private:
  TrdmRelFiscais* previous_;
};

}  // namespace srv
