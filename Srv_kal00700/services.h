// The query service functions: free functions that bind their arguments to
// the named parameters of one dataset of rdmRelFiscais, open it and hand
// back its data packet (a copy, valid after the next call on the dataset) or
// scalar values. Conventions:
//
// - A packet service returns Packet: the dataset, or the error text of its
//   form (A: ADOExceptionMessage, naming the dataset, the engine's message
//   and the database; E: the exception's own message). It never throws.
// - A service marked "raises" returns its value directly and lets every
//   exception through; its caller guards it.
// - A scalar service reads the first row: an empty dataset gives empty
//   texts, 0 and the zero date. An out-parameter is left unchanged when the
//   service fails before reading the row; the result is then the error text.
// - Arguments: text (UTF-8; wide text too), kal::TDateTime for date-times.
//
// A new packet service is one line over PacketService:
//   Packet GetImpfiscal(const std::string& cdFilial) {
//     return PacketService("adqImpfis", ErrorForm::E, {{"P_CDFILIAL", cdFilial}});
//   }
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Srv_kal00700/connection.h"
#include "dataset/dataset.h"
#include "kal/datetime.h"
#include "kal/messages.h"

namespace srv {

using Packet = kal::ServerResult<ds::Dataset>;
// A service whose success carries nothing (the "empty variant").
using Empty = std::monostate;
using EmptyResult = kal::ServerResult<Empty>;

enum class ErrorForm { A, E };

// The error text of the form for a caught exception.
kal::ErrorText ErrorTextOf(const std::exception& e, ErrorForm form);

// Close the dataset, bind each value by name, open, return a copy of its rows.
ds::Dataset OpenDataset(std::string_view dataset, const Bindings& bindings);
// The same guarded: every exception becomes the error text of the form.
Packet PacketService(std::string_view dataset, ErrorForm form, const Bindings& bindings);

// A date as the operator types it, read once as the station's short date
// format reads it ("1/11/2026", "05/11/26" and "01/11/2026" are one day),
// in the one text "dd/mm/yyyy" that the statements cut; nullopt when the
// text is not a date.
std::optional<std::string> TextoData(std::string_view texto);
// A packet service over a period of two date texts: both read by TextoData
// and bound in that form; a text that is not a date is refused with the
// error text of the form, naming it, before the statement runs.
Packet PacketServicePeriodo(std::string_view dataset, ErrorForm form, Bindings bindings, const char* paramIni,
                            const std::string& dataIni, const char* paramFim, const std::string& dataFim);
// The scalar pattern over the first row of a dataset.
std::string FirstText(const ds::Dataset& data, std::string_view field);
double FirstFloat(const ds::Dataset& data, std::string_view field);
kal::TDateTime FirstDateTime(const ds::Dataset& data, std::string_view field);

// Services of the framework's own datasets.
Packet getEmpresa(const std::string& cdFilial);    // A
Packet GetImpfiscal(const std::string& cdFilial);  // E
// The reductions Z of the printer nrSerie in the period.                         A
Packet getPrimRedz(const std::string& dataIni, const std::string& dataFin, const std::string& nrSerie);
EmptyResult getAlmoxarife(const std::string& cdFilial, const std::string& cdLoja, std::string& cdAlmoxarife,
                          std::string& cdLocalEstoque);  // A
EmptyResult getEstoqueProduto(const std::string& cdFilial, const std::string& cdProduto, const std::string& cdLoja,
                              const std::string& cdAlmoxarife, const std::string& cdLocalEstoque, double& qtEstoque,
                              kal::TDateTime& dtPosicao);  // A
// Raises. True when the sale has no cash movement row.
bool VerificaMovCaixa(const std::string& cdFilial, const std::string& cdCaixa, const std::string& nrSeqVenda);
// Raises. The branch's stock list (one stock place when cdAlmoxarife is given).
ds::Dataset getProdutoBanco(const std::string& cdFilial, const std::string& cdAlmoxarife,
                            const std::string& cdLocalEstoque);
// Raises. The branch's CNPJ.
std::string getCNPJEmpresa(const std::string& cdFilial);

}  // namespace srv
