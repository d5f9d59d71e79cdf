// Entries for the host's command line: the sales-by-CPF/CNPJ file and the
// technical production index, generated the operator's way through the
// Menu Fiscal's own buttons, on a form made for the call.
#include <cstdio>
#include <memory>
#include <string>

#include "Cli_kal00700/form/frm_rel_fiscais.h"
#include "Cli_kal00700/messages/barreira.h"
#include "Pkg_kal00700/package.h"
#include "Pkg_kal00700/sessao.h"
#include "Srv_kal00700/services_docs.h"
#include "dor00002/scripted_dialogs.h"
#include "kal/documento.h"
#include "kal/messages.h"
#include "kal/settings.h"

#define MF_EXPORT __attribute__((visibility("default")))

namespace {

std::string& ultimoArquivo() {
  static std::string a;
  return a;
}

// A form of its own for the call, as the host's automatic registers file
// has, with dialogs answered by the entry itself.
struct Chamada {
  std::unique_ptr<dor00002::ScriptedDialogs> dialogs = std::make_unique<dor00002::ScriptedDialogs>(kal::StationDir());
  pkg::SessaoForm sessao{*dialogs, {}};
  cli::form::TfrmRelFiscais* const form = &sessao.form();
};

template <class F>
const char* executa(F&& f) {
  ultimoArquivo().clear();
  cli::Barreira([&] {
    Chamada c;
    f(c);
    ultimoArquivo() = c.form->arquivoGerado.string();
  });
  return ultimoArquivo().c_str();
}

}  // namespace

extern "C" {

// The file of the month `periodo` ("mm/yyyy") for every buyer, or for the
// buyer `comprador` (a CPF or CNPJ, punctuated or not, letters of a new
// CNPJ in any case) chosen from the cash register's buyers as the operator
// chooses it. Returns the full path of the file written, "" when none was
// (the reason was shown).
MF_EXPORT const char* MenuFiscal_VendasCPFCNPJ(const char* periodo, const char* comprador) {
  const std::string p = periodo ? periodo : "", b = comprador ? comprador : "";
  return executa([&](Chamada& c) {
    cli::form::TfrmRelFiscais& form = *c.form;
    form.Click("blbVendaCPFCNPJ");
    form.SetText("edtPeriodoVenda", p);
    if (b.empty()) {
      form.Click("blbGerarVendaCPFCNPJT");
      return;
    }
    // The buyer's row in the list the button shows, matched without
    // punctuation: the store may keep the document either way.
    const std::string procurado = kal::LimpaDocumento(b);
    int linha = 0;
    if (!procurado.empty()) {
      ds::Dataset lista = kal::CheckResultServ(srv::getCPFCNPJ(form.station.CDFILIAL, form.station.CDCAIXA));
      int n = 0;
      for (lista.First(); !lista.Eof() && linha == 0; lista.Next()) {
        ++n;
        if (kal::LimpaDocumento(lista.FieldByName("NRINSCRCONS").AsString()) == procurado) linha = n;
      }
    }
    // A buyer not in the list is the operator leaving the list: the period
    // is still checked (and refused with its message) before it opens.
    if (linha > 0) c.dialogs->RespondePesquisa(linha);
    else c.dialogs->CancelaPesquisa();
    form.Click("blbGerarVendaCPFCNPJ");
    if (linha == 0 && !c.dialogs->ChamadasDe("Pesquisa").empty()) {
      const std::string porque = kal::DocumentoValido(b) ? "" : " (it is not a valid CPF or CNPJ)";
      std::fprintf(stderr, "menufiscal: no sale of cash register %s went to the buyer %s%s\n",
                   form.station.CDCAIXA.c_str(), b.c_str(), porque.c_str());
    }
  });
}

// The technical production index through its button. Returns the full path
// of the file written, "" when none was (the reason was shown).
MF_EXPORT const char* MenuFiscal_IndiceTecnico(void) {
  return executa([](Chamada& c) {
    if (!c.form->blbIndiceProd.enabled) {
      std::fprintf(stderr,
                   "menufiscal: the technical index is not offered on this station (NFC-e mode, or a printer of "
                   "type 16, 26 or 30)\n");
      return;
    }
    c.form->Click("blbIndiceProd");
  });
}

}  // extern "C"
