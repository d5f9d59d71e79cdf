// The record alteration check: alteration counters are NOVOCODIGO rows
// ("HTVL" + table + column + record key, NRSEQUENCIAL = the column) written
// by database triggers when a fiscal record is changed outside the program.
// The module installs one trigger itself, HOMOLOGA_POSESTATU on POSESTATU.
#pragma once

#include <functional>
#include <string>

namespace srv {

// True when the counter of that table, column and key exists. Table and
// column are matched in upper case, the key exactly. Raises.
bool getVerificaAlteracao(const std::string& tabela, const std::string& campo, const std::string& chave);

// True when a stock instant counter of the branch exists; data = its 14
// digits yyyymmddhhnnss (empty when there is none). Raises.
bool getDataAlterada(const std::string& cdFilial, std::string& data);

// Drop and (re)install HOMOLOGA_POSESTATU for the database kind in use; both
// ignore every error, so a database that refuses the trigger still works.
void DropTriggerHomologa();
void InstallTriggerHomologa();

// True when the alteration triggers of POSESTATU are in place and enabled
// (on SQLite the update trigger and its two companions). Raises.
bool TriggerHomologaInstalled();

// The module's own change of the stock table, made without writing an
// alteration counter: the triggers are dropped, `change` runs and they are
// reinstalled, in one transaction on every engine that takes DDL in one (all
// but Oracle), so a failure at any point leaves the triggers as they were.
// Every error of that is raised; so is a store left without its triggers
// afterwards (changes made outside the program would no longer be marked).
void WithoutTriggerHomologa(const std::function<void()>& change);

}  // namespace srv
