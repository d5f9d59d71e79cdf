// Stock position maintenance: the stock instant of the legal stock
// registers, the product list of the stock files, stock values of a product
// dataset, the deduction of sold quantities and the first receipt of a day.
#pragma once

#include <string>

#include "Srv_kal00700/services.h"

namespace srv {

// The stock instant of the printer's last day: the earlier of its first
// non-fiscal document end and its first sale (the current date and time
// when there is neither), or its last reduction Z when that is not later.
// Sets it on every stock row with the trigger dropped, so no alteration
// counter is written, and reinstalls the trigger. Returns it as the
// station's date-time text, or the error text A.
kal::ServerResult<std::string> getDataHoraEstoque(const std::string& nrSerieEcf, const std::string& today);

// The latest cash register turn date set as the stock instant with the
// trigger in place; its text, or the error text A.
kal::ServerResult<std::string> getDataEstoqueNfce();

// Writes the first-receipt counter of the branch, register and day unless
// it exists: the first Leitura X of the day fixes it.
EmptyResult setGravaCupomInicial(const std::string& cdFilial, const std::string& cdCaixa, const std::string& coo,
                                 kal::TDateTime dataMovimento);

// The product list of the stock files, chosen by the product selection rule.
Packet getProdEstoque(const std::string& cdFilial);

// QTESTOQDIA and its enciphered copy QTESTOQDIACR of every record, from the
// product's stock row.
EmptyResult AtualizaProdutoCds(const std::string& cdFilial, ds::Dataset& dataset);

// Deducts the register's sold items not yet deducted from the stock rows of
// the branch and marks them, in one transaction: all or nothing.
EmptyResult RealizaBaixa_EstoqueVendas(const std::string& cdFilial, const std::string& cdCaixa);

// True when today is on or before the latest cash register turn date.
// Raises.
bool RecomporCdsEstoque();

}  // namespace srv
