// A tiny fiscal printer driver for the tests of the driver boundary. It
// answers from its arguments and keeps a log of every call, which the test
// reads through mf_test_log; built a second time without one required
// function (MF_TEST_INCOMPLETE) and a third time with another interface
// version (MF_TEST_OTHER_VERSION).
#include <cstdio>
#include <cstring>
#include <string>

#include "dor00001/mf_printer_abi.h"

namespace {

// State shared by all the entry points of the driver. The log grows until mf_test_reset, while the
// packet and the error hold just the latest one.
std::string g_log;
std::string g_packet;
std::string g_error;

// Copies as much as fits and ends it with a zero byte: a buffer of 8 receives 7 characters and the
// terminator. A null or zero-sized buffer is left alone.
void escreve(mf_text out, const std::string& s) {
  if (!out.buf || out.size == 0) return;
  // Size 0 has already returned, so size - 1 cannot wrap around.
  const std::size_t n = s.size() < out.size - 1 ? s.size() : out.size - 1;
  std::memcpy(out.buf, s.data(), n);
  out.buf[n] = '\0';
}

void registra(const std::string& linha) { g_log += linha + "\n"; }

// Writes a parameter as a type letter and its value, so that a test can check the type that
// crossed the boundary as well as the content. Reals and dates carry six decimals, for example
// "D:45352.000000". Any other kind becomes "E:".
std::string variante(const mf_variant& v) {
  switch (v.kind) {
    case MF_TEXT: return std::string("T:") + v.text;
    case MF_BOOL: return std::string("B:") + (v.integer ? "1" : "0");
    case MF_INT: return "I:" + std::to_string(v.integer);
    case MF_FLOAT: return "F:" + std::to_string(v.real);
    case MF_DATE: return "D:" + std::to_string(v.real);
    default: return "E:";
  }
}

// Stores the reason and returns the 0 that means failure, so an entry point can refuse in one
// statement. A later successful call does not clear the reason; another refusal replaces it and
// mf_test_reset empties it.
int recusa(const char* motivo) {
  g_error = motivo;
  return 0;
}

}  // namespace

extern "C" {

// For the test: the log of calls and the last packet received.
__attribute__((visibility("default"))) int mf_test_log(mf_text out) {
  escreve(out, g_log);
  return 1;
}
// The size is stored even when the buffer is too small, in which case no byte is copied. The
// caller compares the two sizes to know whether it got the packet. No terminator is added, since
// packets are binary.
__attribute__((visibility("default"))) int mf_test_packet(mf_text out, size_t* size) {
  *size = g_packet.size();
  if (out.size >= g_packet.size()) std::memcpy(out.buf, g_packet.data(), g_packet.size());
  return 1;
}
__attribute__((visibility("default"))) void mf_test_reset(void) {
  g_log.clear();
  g_packet.clear();
  g_error.clear();
}

// The other-version build reports a number one higher than the header's, so a host that compares
// versions sees a mismatch.
int mf_printer_abi_version(void) {
#ifdef MF_TEST_OTHER_VERSION
  return MF_PRINTER_ABI_VERSION + 1;
#else
  return MF_PRINTER_ABI_VERSION;
#endif
}

// The call is logged before the scheme is examined, so a refused call appears in the log too. The
// scheme SEMPAPEL is the one that gets a refusal.
int mf_printer_Estado_Imp(const char* esquema, int p2, int p3) {
  registra(std::string("Estado_Imp|") + esquema + "|" + std::to_string(p2) + "|" + std::to_string(p3));
  if (std::strcmp(esquema, "SEMPAPEL") == 0) return recusa("Fim de papel");
  return 1;
}

int mf_printer_Leitura_X_Imp(const char* serie, const char* porta, const char* esquema, int p4) {
  registra(std::string("Leitura_X_Imp|") + serie + "|" + porta + "|" + esquema + "|" + std::to_string(p4));
  return 1;
}

// The scheme LONGO offers 10000 digits to test the limit of the caller's buffer; other schemes get
// "000123".
int mf_printer_Nr_Cupom(const char* porta, const char* esquema, mf_text coo) {
  registra(std::string("Nr_Cupom|") + porta + "|" + esquema);
  // A driver that writes more than the buffer holds is cut by its own copy.
  escreve(coo, std::strcmp(esquema, "LONGO") == 0 ? std::string(10000, '9') : std::string("000123"));
  return 1;
}

int mf_printer_DataMoviFiscal(const char* esquema, double* data) {
  registra(std::string("DataMoviFiscal|") + esquema);
  *data = 45352.0;  // 01/03/2024
  return 1;
}

int mf_printer_EmiteLeituraMemoriaFiscal(const char* esquema, const char* ini, const char* fim, const char* serie,
                                         const char* tipo, const char* kind) {
  registra(std::string("EmiteLeituraMemoriaFiscal|") + esquema + "|" + ini + "|" + fim + "|" + serie + "|" + tipo +
           "|" + kind);
  return 1;
}

// Common body of the two MFD functions. Two parameters, a text "a" and the integer 5, with three
// state buffers are logged as "geraEspelhoMfd|2|T:a|I:5|3".
static int mfd(const char* nome, const mf_variant* params, size_t count, mf_text* estado, size_t estadoCount) {
  std::string l = std::string(nome) + "|" + std::to_string(count);
  for (size_t i = 0; i < count; ++i) l += "|" + variante(params[i]);
  registra(l + "|" + std::to_string(estadoCount));
  // The serial goes into the second state buffer, so an array of one or none is left untouched.
  if (estadoCount > 1) escreve(estado[1], "BEJ15444.001");
  return 1;
}

int mf_printer_geraEspelhoMfd(const mf_variant* params, size_t count, mf_text* estado, size_t estadoCount) {
  return mfd("geraEspelhoMfd", params, count, estado, estadoCount);
}

#ifndef MF_TEST_INCOMPLETE
// The incomplete build leaves this function out, so a lookup of its name in that library finds
// nothing.
int mf_printer_Gera_ArquivoMFD(const mf_variant* params, size_t count, mf_text* estado, size_t estadoCount) {
  return mfd("Gera_ArquivoMFD", params, count, estado, estadoCount);
}
#endif

// Creates a real file at the given path, so the caller can check that the path arrived intact.
// Binary mode keeps the "\r\n" as written. A path that cannot be opened is refused.
int mf_printer_GERA_MF(const char* esquema, const char* caminho) {
  registra(std::string("GERA_MF|") + esquema + "|" + caminho);
  FILE* f = std::fopen(caminho, "wb");
  if (!f) return recusa("cannot write the MF file");
  std::fputs("MF\r\n", f);
  std::fclose(f);
  return 1;
}

// The serial OUTRA plays the printer that is not the expected one; any other serial is accepted.
int mf_printer_VerificaSerialImp(int verifica, const char* dir, const char* esquema, const char* serie) {
  registra("VerificaSerialImp|" + std::to_string(verifica) + "|" + dir + "|" + esquema + "|" + serie);
  if (std::strcmp(serie, "OUTRA") == 0) return recusa("Número de série não confere");
  return 1;
}

// Type 32 is the one with a code. For other types the output buffer stays unwritten and the reason
// is in the last error.
int mf_printer_Codigo_Nacional_ECF(int tipo, const char* padrao, mf_text codigo) {
  registra("Codigo_Nacional_ECF|" + std::to_string(tipo) + "|" + padrao);
  if (tipo != 32) return recusa("tipo desconhecido");
  escreve(codigo, "990001");
  return 1;
}

// Takes a copy by pointer and length, so zero bytes inside the packet survive and the caller may
// free its buffer after the call.
static void guardaPacote(mf_packet p) { g_packet.assign(reinterpret_cast<const char*>(p.data), p.size); }

// The log line carries just the size of the packet; its bytes are read through mf_test_packet.
int mf_printer_imprimeMesasAbertas(const char* filial, const char* caixa, const char* esquema, const char* serie,
                                   const char* st, mf_packet mesas) {
  registra(std::string("imprimeMesasAbertas|") + filial + "|" + caixa + "|" + esquema + "|" + serie + "|" + st + "|" +
           std::to_string(mesas.size));
  guardaPacote(mesas);
  return 1;
}

int mf_printer_imprimeProdutosTransf(const char* filial, const char* caixa, const char* esquema, const char* serie,
                                     const char* st, mf_packet produtos) {
  registra(std::string("imprimeProdutosTransf|") + filial + "|" + caixa + "|" + esquema + "|" + serie + "|" + st + "|" +
           std::to_string(produtos.size));
  guardaPacote(produtos);
  return 1;
}

// Both packets are logged by size and neither is kept, so mf_test_packet still returns the one
// from an earlier call.
int mf_printer_ImprimeDadosPaf(const char* filial, const char* caixa, const char* esquema, mf_packet ident,
                               mf_packet series, const char* serie, int tipo, const char* st, mf_text resultado) {
  registra(std::string("ImprimeDadosPaf|") + filial + "|" + caixa + "|" + esquema + "|" + std::to_string(ident.size) +
           "|" + std::to_string(series.size) + "|" + serie + "|" + std::to_string(tipo) + "|" + st);
  escreve(resultado, "impresso");
  return 1;
}

int mf_printer_Conferencia_Formatada(const char* esquema, const char* filial, const char* caixa, const char* serie,
                                     const char* st, int p6, mf_text resultado, const char* texto) {
  registra(std::string("Conferencia_Formatada|") + esquema + "|" + filial + "|" + caixa + "|" + serie + "|" + st + "|" +
           std::to_string(p6) + "|" + texto);
  escreve(resultado, "000777");
  return 1;
}

// Mode "9" is refused before the signature is written, which leaves the caller's buffer as it was.
int mf_printer_geraEad(const char* arquivo, const char* modo, mf_text assinatura) {
  registra(std::string("geraEad|") + arquivo + "|" + modo);
  if (std::strcmp(modo, "9") == 0) return recusa("modo inválido");
  escreve(assinatura, "ASSINADO");
  return 1;
}

// Reading the reason does not clear it, so a second read gives the same text.
int mf_printer_last_error(mf_text motivo) {
  escreve(motivo, g_error);
  return 1;
}

}  // extern "C"
