// Query services of the fiscal printer movement (registers R01 to R07 and
// the Movimento por ECF file) and of the NF-e notes and manual-document
// sales. Every one is a packet service: the dataset's packet, or the error
// text E (the exception's own message); none throws. Dates are date-times,
// bound as date-times; the statements take them as whole days.
#pragma once

#include <string>
#include <vector>

#include "Srv_kal00700/services.h"

namespace srv {

// The reductions Z of a printer in the period (adqDadosRedZ).
Packet GetDadosRedZ(const std::string& nrSerie, kal::TDateTime dtIni, kal::TDateTime dtFin);
// Their tax totalizers (adqDadosImposRedZ).
Packet DadosImposRedZ(const std::string& nrSerie, kal::TDateTime dtIni, kal::TDateTime dtFin);
// The sales of the printer, register and branch in the period (adqDadosVenda).
Packet DadosVenda(const std::string& nrSerie, const std::string& cdFilial, const std::string& cdCaixa,
                  kal::TDateTime dtIni, kal::TDateTime dtFin);
// Their items, cancelled ones included (adqDetalhesVenda).
Packet DetalhesVenda(const std::string& nrSerie, const std::string& cdFilial, const std::string& cdCaixa,
                     kal::TDateTime dtIni, kal::TDateTime dtFin);
// The printer's non-fiscal documents (adqDocsEmitidos).
Packet DocsEmitidos(const std::string& nrSerie, kal::TDateTime dtIni, kal::TDateTime dtFin);
// The payments of those sales and documents (adqMeiosPagamentos).
Packet MeiosPagamentos(const std::string& nrSerie, const std::string& cdFilial, const std::string& cdCaixa,
                       kal::TDateTime dtIni, kal::TDateTime dtFin);
// The non-fiscal total of each reduction (adqTotalizadorRedz).
Packet TotalizadorRedz(const std::string& nrSerie, kal::TDateTime dtIni, kal::TDateTime dtFin);
// Every printer serial the store knows, with its branch (adqPesquisaECF).
Packet getPequisaECF();

// NF-e notes of a branch and their items (adqDadosNotaFiscal, adqDetalhesNotaFiscal).
Packet DadosNotaFiscal(const std::string& cdFilial, kal::TDateTime dataIni, kal::TDateTime dataFin);
Packet DetalhesNotaFiscal(const std::string& cdFilial, kal::TDateTime dataIni, kal::TDateTime dataFin);
// Sales of a register with a manual document and their items
// (adqDadosVendaManual, adqDetalhesVendaManual).
Packet DadosVendaManual(const std::string& cdFilial, const std::string& cdCaixa, kal::TDateTime dataIni,
                        kal::TDateTime dataFin);
Packet DetalhesVendaManual(const std::string& cdFilial, const std::string& cdCaixa, kal::TDateTime dataIni,
                           kal::TDateTime dataFin);

// The whole movement of one printer in one call: exactly seven packets, in
// this order.
enum MovtoPacket {
  kMovtoReducaoZ = 0,     // adqDadosRedZ
  kMovtoImpostoRedZ,      // adqDadosImposRedZ
  kMovtoDadosVenda,       // adqDadosVenda
  kMovtoDetalhesVenda,    // adqDetalhesVenda
  kMovtoDocsEmitidos,     // adqDocsEmitidos
  kMovtoMeiosPagamentos,  // adqMeiosPagamentos
  kMovtoTotalizadorRedz,  // adqTotalizadorRedz
  kMovtoPackets
};
using MovtoECF = std::vector<ds::Dataset>;
using MovtoResult = kal::ServerResult<MovtoECF>;

// cdFilial and cdCaixa are accepted and not used (callers pass the same
// branch and register twice); the sales, items and payments are those of
// cdFilialMov and cdCaixaMov. Any failure gives the error text E in place
// of the seven packets.
MovtoResult getDadosMovtoECF(const std::string& cdFilial, const std::string& cdCaixa, const std::string& nrSerie,
                             const std::string& cdFilialMov, const std::string& cdCaixaMov, kal::TDateTime dtIni,
                             kal::TDateTime dtFin);

}  // namespace srv
