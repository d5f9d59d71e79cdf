/* The C interface of a fiscal printer driver.
 *
 * A driver is a shared library that exports the functions below; the
 * station uses it instead of the simulated printer when the setting
 * ImpFiscalDriver names it. The functions are the operations of the printer
 * package, with the same arguments in the same order:
 *
 *   - texts are UTF-8 and zero-terminated; a null pointer is never passed;
 *   - results are 1 (done) or 0 (refused); after a 0 the station asks
 *     mf_printer_last_error for the reason;
 *   - an out text is a buffer given by the station (mf_text): the driver
 *     writes at most size - 1 bytes and a terminating zero;
 *   - parameter arrays are arrays of mf_variant; the state array is ten out
 *     texts (elements 0 to 9), empty on entry, of which the station keeps
 *     those the driver filled;
 *   - a dataset is passed as its binary data packet (mf_packet), the bytes a
 *     client dataset saves to a .cds file; size 0 when the dataset is closed;
 *   - dates are the class library's date-time: days since 30/12/1899;
 *   - no function may let an exception or a longjmp escape.
 *
 * mf_printer_geraEad and mf_printer_last_error are optional: without the
 * first the station signs with its own EAD signer.
 */
#ifndef MF_PRINTER_ABI_H
#define MF_PRINTER_ABI_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MF_PRINTER_ABI_VERSION 1

enum mf_variant_kind { MF_EMPTY = 0, MF_TEXT = 1, MF_BOOL = 2, MF_INT = 3, MF_FLOAT = 4, MF_DATE = 5 };

typedef struct mf_variant {
  int kind;          /* mf_variant_kind */
  const char* text;  /* MF_TEXT: the text; otherwise "" */
  long long integer; /* MF_BOOL (0 or 1), MF_INT */
  double real;       /* MF_FLOAT; MF_DATE: days since 30/12/1899 */
} mf_variant;

typedef struct mf_text {
  char* buf;
  size_t size;
} mf_text;

typedef struct mf_packet {
  const unsigned char* data;
  size_t size;
} mf_packet;

/* Must return MF_PRINTER_ABI_VERSION. */
int mf_printer_abi_version(void);

int mf_printer_Estado_Imp(const char* idEsquema, int p2, int p3);
int mf_printer_Leitura_X_Imp(const char* nrSerieEcf, const char* cdPortaImpFis, const char* idEsquema, int p4);
int mf_printer_Nr_Cupom(const char* cdPortaImpFis, const char* idEsquema, mf_text coo);
int mf_printer_DataMoviFiscal(const char* idEsquema, double* data);
int mf_printer_EmiteLeituraMemoriaFiscal(const char* idEsquema, const char* inicio, const char* fim,
                                         const char* nrSerieEcf, const char* tipo, const char* kind);
int mf_printer_geraEspelhoMfd(const mf_variant* params, size_t count, mf_text* estado, size_t estadoCount);
int mf_printer_Gera_ArquivoMFD(const mf_variant* params, size_t count, mf_text* estado, size_t estadoCount);
int mf_printer_GERA_MF(const char* idEsquema, const char* caminho);
int mf_printer_VerificaSerialImp(int verifica, const char* dsDirCad, const char* idEsquema, const char* nrSerieEcf);
int mf_printer_Codigo_Nacional_ECF(int idTipoImpFis, const char* padrao, mf_text codigo);
int mf_printer_imprimeMesasAbertas(const char* cdFilial, const char* cdCaixa, const char* idEsquema,
                                   const char* nrSerieEcf, const char* stMesaAber, mf_packet mesasAbertas);
int mf_printer_imprimeProdutosTransf(const char* cdFilial, const char* cdCaixa, const char* idEsquema,
                                     const char* nrSerieEcf, const char* stTransMesa, mf_packet produtosTransf);
int mf_printer_ImprimeDadosPaf(const char* cdFilial, const char* cdCaixa, const char* idEsquema, mf_packet identPaf,
                               mf_packet seriesEcf, const char* nrSerieEcf, int idTipoImpFis, const char* stIdentPaf,
                               mf_text resultado);
int mf_printer_Conferencia_Formatada(const char* idEsquema, const char* cdFilial, const char* cdCaixa,
                                     const char* nrSerieEcf, const char* stParamConfig, int p6, mf_text resultado,
                                     const char* texto);

/* Optional. */
int mf_printer_geraEad(const char* arquivo, const char* modo, mf_text assinatura);
/* A management report of the module's own text (lines ended by LF). */
int mf_printer_RelatorioGerencial(const char* idEsquema, const char* nrSerieEcf, const char* stRelatorio,
                                  const char* titulo, const char* texto);
int mf_printer_last_error(mf_text motivo);

#ifdef __cplusplus
}
#endif

#endif
