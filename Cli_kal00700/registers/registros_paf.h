// The establishment, product, stock and table registers of the PAF files:
// U1, A2, P2, E2, E3, H2, S2 and S3. Each function turns the rows of one
// dataset (the packet of its service, loaded as the form loads it) and the
// prepared values into the register's lines, in the dataset's order; none
// fetches anything itself. A walk leaves the dataset's cursor at its end.
//
// Where the fiscal rules mark records changed outside the program, the
// function takes the alteration check; nullptr makes no check (the PAF-NFC-e
// file writes every value as stored). A check that fails ends its row's
// group and counts as no alteration (VerificaGrupo).
//
// A value whose text does not fit its field where the layout gives no cut
// (dates, digits of amounts and quantities) throws ValorForaDoCampo naming
// the register, the column and the text: the file is not written with a
// shifted line.
#pragma once

#include "Cli_kal00700/registers/registro_a.h"
#include "Cli_kal00700/registers/registro_e.h"
#include "Cli_kal00700/registers/registro_h.h"
#include "Cli_kal00700/registers/registro_j.h"
#include "Cli_kal00700/registers/registro_p.h"
#include "Cli_kal00700/registers/registro_r.h"
#include "Cli_kal00700/registers/registro_s.h"
#include "Cli_kal00700/registers/registro_u.h"
#include "Cli_kal00700/registers/rules.h"
#include "Cli_kal00700/registers/valores_paf.h"
