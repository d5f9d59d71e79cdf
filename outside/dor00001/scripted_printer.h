// A fiscal printer for tests of the module: every call is recorded with its
// arguments as text, and the answers are queued in advance per operation.
// An operation with no answer queued gives its default: done (true), COO
// "000001", today's movement date, the national code of the type table.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dor00001/fiscal_printer.h"

namespace dor00001 {

class ScriptedFiscalPrinter : public FiscalPrinter {
 public:
  struct Chamada {
    std::string operacao;
    std::vector<std::string> argumentos;
  };

  // Results of the operations that answer true or false.
  void Responde(const std::string& operacao, bool resultado, std::string motivo = "recusado");
  // Texts: Nr_Cupom, geraEad, Codigo_Nacional_ECF, the out result of
  // ImprimeDadosPaf_Dor00000 and Conferencia_Formatada.
  void RespondeTexto(const std::string& operacao, std::string texto);
  void RespondeData(kal::TDateTime data);
  // Run by Gera_ArquivoMFD and geraEspelhoMfd before they answer, to leave
  // files behind as a printer would.
  std::function<void(const VariantArray& params, VariantArray& estado)> aoGerarMfd;

  std::vector<Chamada> chamadas;
  // The calls of one operation, in order.
  std::vector<Chamada> ChamadasDe(const std::string& operacao) const;

  bool Estado_Imp(std::string_view idEsquema, int p2 = 0, int p3 = 0) override;
  bool Leitura_X_Imp(std::string_view nrSerieEcf, std::string_view cdPortaImpFis, std::string_view idEsquema,
                     int p4 = 0) override;
  std::string Nr_Cupom(std::string_view cdPortaImpFis, std::string_view idEsquema) override;
  kal::TDateTime DataMoviFiscal(std::string_view idEsquema) override;
  bool EmiteLeituraMemoriaFiscal(std::string_view idEsquema, std::string_view inicio, std::string_view fim,
                                 std::string_view nrSerieEcf, std::string_view tipo, std::string_view kind) override;
  bool geraEspelhoMfd(const VariantArray& params, VariantArray& estado) override;
  bool Gera_ArquivoMFD(const VariantArray& params, VariantArray& estado) override;
  bool GERA_MF(std::string_view idEsquema, const std::filesystem::path& caminho) override;
  std::string geraEad(const std::filesystem::path& arquivo, std::string_view modo, std::string& saida) override;
  ParamsVerificaSerial Params_VerificaSerialImp_Dor00000(bool verifica, std::string_view dsDirCad,
                                                         std::string_view idEsquema,
                                                         std::string_view nrSerieEcf) override;
  bool VerificaSerialImp(const ParamsVerificaSerial& params) override;
  std::string Codigo_Nacional_ECF(int idTipoImpFis, std::string_view padrao, std::string& saida) override;
  bool imprimeMesasAbertas(ds::Dataset& params, std::string_view cdFilial, std::string_view cdCaixa,
                           std::string_view idEsquema, std::string_view nrSerieEcf, std::string_view stMesaAber,
                           const ds::Dataset& mesasAbertas) override;
  bool imprimeProdutosTransf(std::string_view cdFilial, std::string_view cdCaixa, std::string_view idEsquema,
                             std::string_view nrSerieEcf, std::string_view stTransMesa,
                             const ds::Dataset& produtosTransf) override;
  bool ImprimeDadosPaf_Dor00000(const DadosPaf& dados, std::string& resultado) override;
  bool RelatorioGerencial(std::string_view idEsquema, std::string_view nrSerieEcf, std::string_view stRelatorio,
                          std::string_view titulo, std::string_view texto) override;
  bool Conferencia_Formatada(std::string_view idEsquema, std::string_view cdFilial, std::string_view cdCaixa,
                             std::string_view nrSerieEcf, std::string_view stParamConfig, int p6,
                             std::string& resultado, std::string_view texto) override;
  std::string UltimoErro() const override { return erro_; }

 private:
  void registra(std::string operacao, std::vector<std::string> argumentos);
  bool resultado(const std::string& operacao);
  std::optional<std::string> texto(const std::string& operacao);

  std::map<std::string, std::deque<std::pair<bool, std::string>>> resultados_;
  std::map<std::string, std::deque<std::string>> textos_;
  std::deque<kal::TDateTime> datas_;
  std::string erro_;
};

}  // namespace dor00001
