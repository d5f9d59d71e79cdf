// Query services of the fiscal documents and sales (registers A2, S2, S3,
// J1, J2), the restaurant's tables and orders, and the other legal files
// and reports (card change, external requisitions, sales by CPF/CNPJ, the
// stored Sintegra lines, the printer serials, the XML sending checks).
//
// Packet services return the dataset's packet or the error text of the
// form noted beside them (A or E); they never throw. Dates marked "text"
// are the operator's "dd/mm/yyyy", passed and bound as text; the others
// are date-times, bound as date-times. Every period is taken by calendar
// day, both ends included.
#pragma once

#include <string>

#include "Srv_kal00700/services.h"

namespace srv {

// Receipts of the cash register by payment type and day (adqRecebimento).   A
Packet GetImpRecebimento(const std::string& cdFilial, const std::string& cdCaixa, kal::TDateTime dataInicio,
                         kal::TDateTime dataFim);
// Open orders of every branch (adqMesasAbertas).                             A
Packet GetMesasAbertas();
// The electronic tax books (adqLivroMagnetico).                              A
Packet GetLivroMagnetico();
// Order items moved from another table or account (adqProdTransf).          A
Packet GetProdTrans();
// Serials of the branch's fiscal printers (adqBuscaNrSerieEcf).              A
Packet getBuscaNrSerieEcf(const std::string& cdFilial);

// Change given on a payment card (adqTrocoCartao).                           E
Packet getTrocoCartao(const std::string& cdFilial, const std::string& cdCaixa, kal::TDateTime dtIni,
                      kal::TDateTime dtFin);
// External requisitions (adqReqExterna).                                     E
Packet getReqExterna(const std::string& cdFilial, kal::TDateTime dataIni, kal::TDateTime dataFim);

// Registers A2 and their NF-e sibling; dates as text.                       E
Packet GetA2NFe(const std::string& cdFilial, const std::string& data, const std::string& dataFim);
Packet GetA2(const std::string& cdFilial, const std::string& cdCaixa, const std::string& data,
             const std::string& dataFim);
Packet GetA2NFCe(const std::string& cdFilial, const std::string& cdCaixa, const std::string& data,
                 const std::string& dataFim);

// Tables and accounts; dates as text.                                        E
Packet GetS2CLOSE(const std::string& cdFilial, const std::string& cdCaixa, const std::string& data,
                  const std::string& dataFim);
Packet GetS2CLOSE2(const std::string& cdFilial, const std::string& data, const std::string& dataFim);
Packet GetS2OPEN(const std::string& cdFilial, const std::string& data, const std::string& dataFim);
Packet GetS3(const std::string& cdFilial, const std::string& data, const std::string& dataFim);
Packet GetS2CAN(const std::string& cdFilial, const std::string& cdCaixa, const std::string& data,
                const std::string& dataFim);
// The last document of each printer for a restaurant sale (adqCOO).          E
Packet GetCOO(const std::string& nrVendaRest);
// GetCOO of every restaurant sale of the branch opened in the period, in
// one packet: NRVENDAREST, ECF_PARCIAL, COO_PARCIAL, by sale and printer.
Packet GetCOOPeriodo(const std::string& cdFilial, const std::string& data, const std::string& dataFim);

// The stored Sintegra or SPED lines of the station (adqBuscaSintegra).       E
Packet Verifica_Sintegra(const std::string& cdFilial, const std::string& cdCaixa, const std::string& cdLoja);

// The month's totals per buyer (adqVendaCPFCNPJ): mesAno "mm/yyyy"; cpfCnpj
// "T" for every buyer, else the one CPF/CNPJ.                                A
Packet getVendaCPFCNPJ(const std::string& cdFilial, const std::string& cdCaixa, const std::string& mesAno,
                       const std::string& cpfCnpj);
// The buyers of the cash register's sales (adqCPFCNPJ).                      A
Packet getCPFCNPJ(const std::string& cdFilial, const std::string& cdCaixa);

// NFC-e documents and the items of those issued in contingency; dates as text. E
Packet GetNFCeJ1(const std::string& cdFilial, const std::string& dtIni, const std::string& dtFim);
Packet GetNFCeJ2(const std::string& cdFilial, const std::string& dtIni, const std::string& dtFim);

// Raise. True while fewer than 10 XML documents of reductions Z (of stock)
// wait to be sent; the count is read anew at every call.
bool VerificaXMLREDZ();
bool VerificaXMLESTQ();
// The documents those checks count: every one not flagged "S", oldest first
// (adqPendentesXMLRedz, adqPendentesXMLEstq).                               A
Packet GetPendentesXMLRedz();
Packet GetPendentesXMLEstq();

}  // namespace srv
