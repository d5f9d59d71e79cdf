// The groups of the statement catalogue, one file of this folder each.
// Adding a group: write its file with a registration function, declare the
// function here and add it to kGroups.
#pragma once

#include "Srv_kal00700/sql/catalogue.h"

namespace srv::sql {

void registerAlteration(Catalogue& c);      // alteracao.cpp: counters and the POSESTATU trigger
void registerStock(Catalogue& c);           // estoque.cpp: stock positions, instant, deduction, first receipt
void registerProducts(Catalogue& c);        // produtos.cpp: product lists, branch and sales parameters
void registerCompany(Catalogue& c);         // company.cpp: company and branch registrations
void registerPrinters(Catalogue& c);        // printers.cpp: fiscal printers, reductions Z, cash movements
void registerTaxes(Catalogue& c);           // taxes.cpp: product details and tax rows
void registerRecipes(Catalogue& c);         // recipes.cpp: branch and standard recipes
void registerReducoes(Catalogue& c);        // redz.cpp: printer serials, reductions Z and their totalizers
void registerMovimento(Catalogue& c);       // movto.cpp: sales, items, documents and payments of a printer
void registerNotas(Catalogue& c);           // notes.cpp: NF-e notes and sales with a manual document
void registerVendas(Catalogue& c);          // vendas.cpp: registers A2, J1 and J2, receipts by payment type
void registerMesas(Catalogue& c);           // tables.cpp: tables, accounts and orders (S2, S3), transfers
void registerArquivosLegais(Catalogue& c);  // legal.cpp: card change, requisitions, CPF/CNPJ, Sintegra, XML checks
void registerPrecos(Catalogue& c);          // precos.cpp: base prices and price rules
void registerEfd(Catalogue& c);             // efd.cpp: the EFD ICMS/IPI file of a period

struct Group {
  const char* name;
  void (*registerFn)(Catalogue&);
};

inline constexpr Group kGroups[] = {
    {"alteration", registerAlteration}, {"stock", registerStock},       {"products", registerProducts},
    {"company", registerCompany},       {"printers", registerPrinters}, {"taxes", registerTaxes},
    {"recipes", registerRecipes},       {"redz", registerReducoes},     {"movto", registerMovimento},
    {"notes", registerNotas},           {"sales", registerVendas},      {"tables", registerMesas},
    {"legal", registerArquivosLegais},  {"prices", registerPrecos},     {"efd", registerEfd},
};

}  // namespace srv::sql
