// The package's checks of the XML documents not yet sent to the tax
// authority, for the host: true while fewer than 10 documents of reductions Z
// (of stock) wait. Every document not flagged "S" counts, a never marked one
// too. The store is reached through the package's data module (created for
// the call when no form holds one); a connection or statement error is shown
// as a message and answers false, so the host never takes a failed check for
// a passed one.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

bool VerificaXMLREDZ(void);
bool VerificaXMLESTQ(void);
bool Srv_kal00700_VerificaXMLREDZ(void);
bool Srv_kal00700_VerificaXMLESTQ(void);

#ifdef __cplusplus
}
#endif
