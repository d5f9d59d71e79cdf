// The dialog and process package (Dor00002): the waiting window, the
// pickers and the search dialog the Menu Fiscal opens, and the station
// helpers it calls (access log, non-fiscal printer, XML sending check, price
// service). The window shows Qt dialogs; the command line answers on the
// console; tests queue the answers (scripted_dialogs.h).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/dataset.h"
#include "kal/messages.h"

namespace dor00002 {

// The price service's question: the seven values ChamaFuncaoGetRetornaPreco
// is called with, by name.
struct ConsultaPreco {
  std::string cdFilial;
  std::string cdCliente;
  std::string cdProduto;
  std::string cdLoja;
  std::string p5;    // passed empty
  std::string hora;  // "hhmm"
  std::string p7;    // passed empty
};

// The price row of a product (the columns of cdsRetornaPreco).
struct LinhaPreco {
  double VRPRECO = 0, VRDESCONTO = 0, VRACRESCIMO = 0, VRPRECOCLIE = 0, VRPRECODIA = 0;
  std::string IDPRECVARIA, IDPERCVALOR, IDACREDESC;
};

// Where prices come from: the store's price table. Nothing when the product
// has no price for that branch, client, shop and time; an error text when
// the store cannot answer.
using FontePreco = std::function<kal::ServerResult<std::optional<LinhaPreco>>(const ConsultaPreco&)>;

// The XML documents of a kind ("reducaoz" or "estoque") that wait to be
// sent to the tax authority, one row each with the columns the operator is
// shown (date, number, state), or an error text.
using FontePendenciasXml = std::function<kal::ServerResult<ds::Dataset>(
    std::string_view idEsquema, std::string_view cdFilial, std::string_view cdCaixa, std::string_view tipo)>;

// The fiscal rules block the station at this many unsent documents of a kind.
inline constexpr int kLimiteXmlPendentes = 10;

class Dialogs {
 public:
  explicit Dialogs(std::filesystem::path stationDir = {});
  virtual ~Dialogs() = default;

  // The waiting window over `form` with the text; closed by DesativaProcesso.
  virtual void AtivaProcesso(const void* form, std::string_view texto, int left = 0, int top = 0) = 0;
  virtual void DesativaProcesso() = 0;
  // The waiting window's progress bar: `posicao` of `maximo`, with a text.
  virtual void UpdBarraProgresso(int posicao, int maximo, std::string_view texto) = 0;
  // The picked date as dd/mm/yyyy; empty when the operator cancelled.
  virtual std::string TouchCalendar(int p1 = 0, int p2 = 0, int p3 = 0) = 0;
  // Numeric keypad: true when confirmed, `valor` then holds the digits
  // typed (at most `tamanho`); `valor` is unchanged when cancelled.
  virtual bool TecladoNumerico(std::string& valor, std::string_view titulo, std::string_view rotulo,
                               std::string_view textoVazio, int tamanho = 10, int p6 = 0, int p7 = 0, int p8 = 0,
                               int p9 = 0, int p10 = 0) = 0;
  // Search over the dataset's visible fields: true when a row was chosen,
  // the dataset then stands on it; the cursor is unchanged when cancelled.
  virtual bool Pesquisa(ds::Dataset& dados, std::string_view p2 = "", std::string_view p3 = "N", int p4 = 0, int p5 = 0,
                        int p6 = 0, int p7 = 0, int p8 = 0) = 0;

  // Appends one line to the station's access log (Dados/Log/ControleAcesso.log):
  // the date and time, then the eight values separated by ';'.
  virtual void LogControleAcess(std::string_view cdFilial, std::string_view cdCaixa, std::string_view cdAcesso,
                                std::string_view cdOperador, std::string_view nmOperador, std::string_view p6,
                                std::string_view dsAcesso, std::string_view p8);
  // Prints the text on the non-fiscal printer of the port (impressora_nf.h):
  // a device, a network printer or a file get the printer's bytes; a port
  // that names none of them appends the text to the station's paper spool
  // ImpressoraNF/<port>.txt. A printer that cannot be reached throws.
  virtual void ImprimePadrao(std::string_view cdPorta, std::string_view idTipoImpNf, std::string_view texto);
  // Checks the XML documents of the kind not yet sent: lists them in the
  // search dialog and tells the operator how many there are and how many
  // more the limit allows; `resultado` gets their number. Sending them is
  // the host's. False when the check could not be made (no source, or the
  // source failed), which is also shown.
  virtual bool VerificaEnvio(std::string_view idEsquema, std::string_view cdFilial, std::string_view cdCaixa,
                             std::string_view tipo, std::string& resultado);
  // Asks the host for a fresh download of the station's registration data:
  // appends the request to Dados/BaixaDados.txt of the station.
  virtual bool CriaBaixaDados(std::string_view cdFilial, std::string_view cdCaixa, std::string_view descricao);
  // The price service: the seven values (CDFILIAL, CDCLIENTE, product code,
  // CDLOJA, "", "hhmm", ""); `retornaPreco` is recreated with the columns
  // VRPRECO, VRDESCONTO, VRACRESCIMO, VRPRECOCLIE, VRPRECODIA (float) and
  // IDPRECVARIA, IDPERCVALOR, IDACREDESC (text 1) and holds the product's
  // price row, none when it has no price. An error text when the values are
  // not seven, no price source is installed or the source failed.
  virtual kal::ServerResult<bool> ChamaFuncaoGetRetornaPreco(const std::vector<ds::Value>& params,
                                                             ds::Dataset& retornaPreco);

  void SetFontePreco(FontePreco f) { fontePreco_ = std::move(f); }
  void SetFontePendenciasXml(FontePendenciasXml f) { fonteXml_ = std::move(f); }

  // The station directory given at construction, else kal::StationDir().
  std::filesystem::path StationDir() const;
  std::filesystem::path ArquivoLogAcesso() const;
  std::filesystem::path ArquivoSpool(std::string_view cdPorta) const;
  std::filesystem::path ArquivoBaixaDados() const;

 private:
  std::filesystem::path station_;
  FontePreco fontePreco_;
  FontePendenciasXml fonteXml_;
};

// The empty cdsRetornaPreco with its columns.
void CriaRetornaPreco(ds::Dataset& d);

}  // namespace dor00002
