// The registers of the PAF files, one family per file pair (.h and .cpp);
// this header includes them all. The datasets each register reads, and the
// services (or the station values) the generation loads them from:
//
//   register  file        dataset <- service                           written in
//   U1        registro_u  cdsArqEmpresa <- getEmpresa (ValoresPaf)     PAF-ECF, PAF-NFC-e
//   A2        registro_a  cdsA2 <- GetA2 / GetA2NFCe                   PAF-ECF, PAF-NFC-e
//   P2        registro_p  cdsProdutosKal <- CarregaProdutos            PAF-ECF, PAF-NFC-e
//   E2        registro_e  cdsProdutoEstoque <- getProdutoBanco, picks  PAF-ECF, PAF-NFC-e
//   E3        registro_e  ValoresPaf <- getDataHoraEstoque, station    PAF-ECF
//   H2        registro_h  cdsArqTrocoCart <- getTrocoCartao            PAF-ECF
//   S2        registro_s  cdsA2aux <- GetS2OPEN,                       PAF-ECF, PAF-NFC-e
//                         cdsCoo <- GetCOOPeriodo
//   S3        registro_s  cdsA2aux <- GetS3                            PAF-ECF, PAF-NFC-e
//   R01       registro_r  cdsImpfis <- GetImpfiscal,                   PAF-ECF, Movimento por ECF
//                         cdsReducaoZ <- GetDadosRedZ, station files
//   R02       registro_r  cdsReducaoZ <- GetDadosRedZ
//   R03       registro_r  cdsReducaoZ, cdsTotalizadores <- TotalizadorRedz,
//                         cdsImpostoRedZ <- DadosImposRedZ
//   R04       registro_r  cdsDadosVenda <- DadosVenda
//   R05       registro_r  cdsDetalhesVenda <- DetalhesVenda
//   R06       registro_r  cdsDocsEmitidos <- DocsEmitidos
//   R07       registro_r  cdsMeiosPagamentos <- MeiosPagamentos
//   J1        registro_j  cdsNFCeJ1 <- GetNFCeJ1                       PAF-NFC-e
//   J2        registro_j  cdsNFCeJ2 <- GetNFCeJ2                       PAF-NFC-e
//
// R01 to R07 go in the PAF-ECF file (layout 0206) and in the Movimento por
// ECF file (layout 0201, whose packets all come from getDadosMovtoECF).
// The shared pieces: valores_paf.h (the values prepared once,
// ValorForaDoCampo), campos_paf.h (field helpers), rules.h (number and date
// fields, the alteration check), record.h (the fixed-width line).
//
// Each register function turns the rows of its dataset (the packet of its
// service, loaded as the form loads it) and the prepared values into the
// register's lines, in the dataset's order; none fetches anything itself. A walk leaves the dataset's cursor at its
// end.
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
