// Dialogs for tests: the operator's answers are queued in advance, every call
// is recorded with its arguments as text. A dialog called with no answer
// queued throws std::logic_error naming it, so a test never passes on an
// answer it did not give. The station helpers (access log, spool, price
// service, XML check) do their real work, on the station directory given.
#pragma once

#include <deque>
#include <optional>

#include "dor00002/dialogs.h"

namespace dor00002 {

class ScriptedDialogs : public Dialogs {
 public:
  using Dialogs::Dialogs;

  struct Chamada {
    std::string operacao;
    std::vector<std::string> argumentos;
  };

  // TouchCalendar: the date text to answer; CancelaCalendario: cancel.
  void RespondeCalendario(std::string data);
  void CancelaCalendario();
  // TecladoNumerico: the digits to confirm, or cancel.
  void RespondeTeclado(std::string digitos);
  void CancelaTeclado();
  // Pesquisa: choose the row at this position (RecNo, 1-based), the first row
  // whose field has this value, or cancel.
  void RespondePesquisa(int recNo);
  void RespondePesquisa(std::string campo, ds::Value valor);
  void CancelaPesquisa();

  std::vector<Chamada> chamadas;
  std::vector<Chamada> ChamadasDe(const std::string& operacao) const;
  // Whether the waiting window is open, and its text.
  bool processoAtivo = false;
  std::string textoProcesso;
  // Answers queued and not used yet.
  std::size_t RespostasPendentes() const;

  void AtivaProcesso(const void* form, std::string_view texto, int left = 0, int top = 0) override;
  void DesativaProcesso() override;
  void UpdBarraProgresso(int posicao, int maximo, std::string_view texto) override;
  std::string TouchCalendar(int p1 = 0, int p2 = 0, int p3 = 0) override;
  bool TecladoNumerico(std::string& valor, std::string_view titulo, std::string_view rotulo,
                       std::string_view textoVazio, int tamanho = 10, int p6 = 0, int p7 = 0, int p8 = 0, int p9 = 0,
                       int p10 = 0) override;
  bool Pesquisa(ds::Dataset& dados, std::string_view p2 = "", std::string_view p3 = "N", int p4 = 0, int p5 = 0,
                int p6 = 0, int p7 = 0, int p8 = 0) override;
  void LogControleAcess(std::string_view cdFilial, std::string_view cdCaixa, std::string_view cdAcesso,
                        std::string_view cdOperador, std::string_view nmOperador, std::string_view p6,
                        std::string_view dsAcesso, std::string_view p8) override;
  void ImprimePadrao(std::string_view cdPorta, std::string_view idTipoImpNf, std::string_view texto) override;
  bool VerificaEnvio(std::string_view idEsquema, std::string_view cdFilial, std::string_view cdCaixa,
                     std::string_view tipo, std::string& resultado) override;
  bool CriaBaixaDados(std::string_view cdFilial, std::string_view cdCaixa, std::string_view descricao) override;
  kal::ServerResult<bool> ChamaFuncaoGetRetornaPreco(const std::vector<ds::Value>& params,
                                                     ds::Dataset& retornaPreco) override;

 private:
  struct EscolhaPesquisa {
    int recNo = 0;  // 0: by field
    std::string campo;
    ds::Value valor;
  };
  void registra(std::string operacao, std::vector<std::string> argumentos);

  std::deque<std::optional<std::string>> calendario_;
  std::deque<std::optional<std::string>> teclado_;
  std::deque<std::optional<EscolhaPesquisa>> pesquisa_;
};

}  // namespace dor00002
