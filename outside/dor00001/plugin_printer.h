// A fiscal printer driver loaded from a shared library that exports the
// functions of mf_printer_abi.h.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "dor00001/fiscal_printer.h"

namespace dor00001 {

class PluginFiscalPrinter : public FiscalPrinter {
 public:
  // Loads the library. Refused with std::runtime_error naming the library
  // when the path is not absolute, when the file or its directory can be
  // changed by other users (a driver runs inside the point of sale), when it
  // cannot be loaded, when a required function is missing (named) or when
  // its interface version is not this one.
  explicit PluginFiscalPrinter(const std::filesystem::path& biblioteca);
  ~PluginFiscalPrinter() override;
  PluginFiscalPrinter(const PluginFiscalPrinter&) = delete;
  PluginFiscalPrinter& operator=(const PluginFiscalPrinter&) = delete;

  const std::filesystem::path& Biblioteca() const { return biblioteca_; }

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
  struct Api;
  bool resultado(int r);

  std::filesystem::path biblioteca_;
  void* handle_ = nullptr;
  std::unique_ptr<Api> api_;
  std::string erro_;
};

}  // namespace dor00001
