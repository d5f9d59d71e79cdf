// The XML documents of reductions Z and of stock that wait to be sent to the
// tax authority, as the station's operator and the host see them: the list
// the dialog package's VerificaEnvio shows and the limit of the fiscal rules.
#pragma once

#include <string_view>

#include "dataset/dataset.h"
#include "dor00002/dialogs.h"
#include "kal/messages.h"

namespace cli::legal {

// Ten unsent documents of a kind block the station.
inline constexpr int kLimitePendenciasXml = 10;

// The pending documents of the kind ("reducaoz" or "estoque", any case),
// oldest first: DATA (dd/mm/yyyy), NUMERO (the reduction's CRZ, or the stock
// document's sequence), SITUACAO ("Não enviado", or "Sem marca de envio"
// for a document never flagged), CDFILIAL, and for reductions CDCAIXA and
// NRSERIEREDZ. An error text for another kind or when the store fails.
kal::ServerResult<ds::Dataset> PendenciasXml(std::string_view tipo);

// The dialog package's source of that list, from the store.
dor00002::FontePendenciasXml FontePendenciasXmlDaLoja();

}  // namespace cli::legal
