/*
 * Builds a screen's footer text and passes captions through one process-wide translator, which
 * SetTradutor replaces and Trad reads.
 */
#include "kal/tela.h"

#include "kal/datetime.h"
#include "kal/rtl.h"

namespace kal {

namespace {
Tradutor& tradutor() {
  static Tradutor t;
  return t;
}
}  // namespace

std::string MontaRodapeGeral(bool comData, std::string_view codigoTela, std::string_view prefixo) {
  std::string r = prefixo == "S" ? "Tela " : "";
  r += codigoTela;
  if (comData) r += " - " + FormatDateTime("dd/mm/yyyy", Now());
  return r;
}

void SetTradutor(Tradutor t) { tradutor() = std::move(t); }

// Null pointers and empty captions are skipped, so the translator is not called for them.
void Trad(const std::vector<std::string*>& captions) {
  const Tradutor& t = tradutor();
  if (!t) return;
  for (std::string* c : captions)
    if (c && !c->empty()) *c = t(*c);
}

}  // namespace kal
