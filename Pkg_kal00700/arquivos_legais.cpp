// Entries for the host's command line: the sales-by-CPF/CNPJ file and the
// technical production index, generated the operator's way through the
// Menu Fiscal's own buttons, on a form made for the call.
#include <cstdio>
#include <memory>
#include <string>

#include "Cli_kal00700/form/frm_rel_fiscais.h"
#include "Pkg_kal00700/package.h"
#include "Pkg_kal00700/sessao.h"
#include "Srv_kal00700/services_docs.h"
#include "Srv_kal00700/services_precos.h"
#include "dor00001/fiscal_printer.h"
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
// has: the station's printer, dialogs answered by the entry itself.
struct Chamada {
  std::unique_ptr<dor00002::ScriptedDialogs> dialogs;
  std::unique_ptr<dor00001::FiscalPrinter> printer;
  std::unique_ptr<cli::form::TfrmRelFiscais> form;
  MenuFiscalForm* menuAberto = frmRelFiscais;

  Chamada() {
    kal::LoadStationSettings();
    dialogs = std::make_unique<dor00002::ScriptedDialogs>(kal::StationDir());
    dialogs->SetFontePreco(srv::FontePrecoDaLoja);
    printer = dor00001::CriaImpressoraFiscal();
    cli::form::Outside outside;
    outside.printer = printer.get();
    outside.dialogs = dialogs.get();
    outside.dataModule = pkg::CriaDataModule;
    form = std::make_unique<cli::form::TfrmRelFiscais>(outside);
    frmRelFiscais = form.get();
    form->InicializaForm();
  }
  ~Chamada() {
    form.reset();
    frmRelFiscais = menuAberto;
  }
};

template <class F>
const char* executa(F&& f) {
  ultimoArquivo().clear();
  try {
    Chamada c;
    f(c);
    ultimoArquivo() = c.form->arquivoGerado.string();
  } catch (const kal::Abort&) {
    // already shown
  } catch (const std::exception& e) {
    kal::Mensagem(e.what(), "", "N", "N", kal::TTipoMsg::Erro, "", "002", 0, nullptr);
  } catch (...) {
    kal::Mensagem("erro desconhecido", "", "N", "N", kal::TTipoMsg::Erro, "", "002", 0, nullptr);
  }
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
