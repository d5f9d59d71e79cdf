/*
 * Builds one fiscal printer's movement over a date interval as fixed-width text and has it signed.
 * GeraMovimentoEcf reads the station files, fetches the packets, loads them into datasets, and
 * gathers the R01 to R07 lines in one list, which GravaAssinado writes and signs last, so a line
 * builder that throws stops the run before a file is begun. The line builders share state: they
 * move the dataset cursors, use the same alteration checker, and R04 to R06 pass on a remembered
 * serial. geraArqvVendasDigital wraps this run and turns an exception into false plus a reason.
 */
#include "Cli_kal00700/registers/movimento_ecf.h"

#include <stdexcept>

#include "Cli_kal00700/registers/grava_assinado.h"
#include "Srv_kal00700/services.h"
#include "Srv_kal00700/services_redz.h"
#include "dor00001/fiscal_printer.h"
#include "kal/cripto.h"
#include "kal/rtl.h"
#include "kal/text.h"

namespace cli::registers {

namespace {

constexpr const char* kUnidade = "Cli_Kal00700";

// The assignment replaces the whole object, name included, so the destination's name is saved
// first and put back afterwards.
void Carrega(ds::Dataset& destino, const ds::Dataset& pacote) {
  std::string nome = destino.Name();
  destino = pacote;
  destino.SetName(std::move(nome));
}

}  // namespace

std::string NomeArquivoMovimentoEcf(std::string_view codigoNacional, std::string_view serieEstacao,
                                    kal::TDateTime hoje) {
  return std::string(codigoNacional) + ParteSerieArquivo(serieEstacao) + kal::FormatDateTime("ddmmyyyy", hoje) + ".txt";
}

std::string GeraMovimentoEcf(const std::string& serie, const std::string& serieCampo, kal::TDateTime dataIni,
                             kal::TDateTime dataFin, AmbienteMovimentoEcf& amb) {
  // Both pointers are dereferenced further down without another test, so a missing one is refused
  // before files or services are touched.
  if (!amb.station || !amb.printer)
    throw std::logic_error("the Movimento por ECF file was asked without its station or fiscal printer layer");
  const station::StationValues& st = *amb.station;
  DadosPafEcf proprios;
  // With no dataset holder from the caller the packets go into a local one, which lives until the
  // function returns. A caller that passes its own finds the loaded rows there afterwards, with
  // the cursors where the line builders left them.
  DadosPafEcf& d = amb.dados ? *amb.dados : proprios;
  std::unique_ptr<AlteracaoPrefetch> daLoja;
  // daLoja owns the store's checker and check only refers to it, so daLoja must stay in scope as
  // long as check is used.
  if (!amb.check) daLoja = AlteracaoDaLoja();
  AlteracaoCheck& check = amb.check ? *amb.check : *daLoja;

  // The station files, read afresh.
  EntradaR01 r01;
  {
    // A file that does not exist is passed on as a null pointer, and LeDadosPrograma then leaves
    // the matching fields at their defaults instead of failing. The block ends the life of the
    // three station files once their texts are in r01.programa.
    const station::StationFile dadosTavolo = station::LoadDadosTavolo(amb.stationDir);
    const station::StationFile tavolo = station::LoadTavolo(amb.stationDir);
    const station::StationFile md5 = station::LoadArquivosTvlMd5(amb.stationDir);
    r01.programa = LeDadosPrograma(dadosTavolo.Exists() ? &dadosTavolo.Data() : nullptr,
                                   tavolo.Exists() ? &tavolo.Data() : nullptr, md5.Exists() ? &md5.Data() : nullptr,
                                   Leiaute::L0201, kal::CriptoKey());
  }
  const std::string serieEstacao = station::StationSerial(amb.stationDir);
  const std::string serieConsulta = serieCampo.empty() ? serie : serieCampo;

  // The seven packets of the printer's movement.
  const std::string contexto =
      st.CDFILIAL + " - " + st.CDCAIXA + " - " + kal::DateTimeToStr(dataIni) + " - " + kal::DateTimeToStr(dataFin);
  auto movto = amb.busca ? amb.busca(st.CDFILIAL, st.CDCAIXA, serieConsulta, st.CDFILIAL, st.CDCAIXA, dataIni, dataFin)
                         : srv::getDadosMovtoECF(st.CDFILIAL, st.CDCAIXA, serieConsulta, st.CDFILIAL, st.CDCAIXA,
                                                 dataIni, dataFin);
  const std::vector<ds::Dataset> pacotes =
      kal::MensagemMetodo(std::move(movto), true, 0, "getDadosMovtoEcf", kUnidade, contexto, st.IDESQUEMA);
  // The count is tested before the kMovto indexes are used, because a short answer would make them
  // read past the end of the vector.
  if (pacotes.size() != srv::kMovtoPackets)
    throw std::runtime_error("getDadosMovtoEcf returned " + std::to_string(pacotes.size()) + " packets instead of " +
                             std::to_string(srv::kMovtoPackets));
  Carrega(d.cdsReducaoZ, pacotes[srv::kMovtoReducaoZ]);
  Carrega(d.cdsImpostoRedZ, pacotes[srv::kMovtoImpostoRedZ]);
  Carrega(d.cdsDadosVenda, pacotes[srv::kMovtoDadosVenda]);
  Carrega(d.cdsDetalhesVenda, pacotes[srv::kMovtoDetalhesVenda]);
  Carrega(d.cdsDocsEmitidos, pacotes[srv::kMovtoDocsEmitidos]);
  Carrega(d.cdsMeiosPagamentos, pacotes[srv::kMovtoMeiosPagamentos]);
  // The payment packet is loaded a second time into a dataset of its own; the R07 lines below walk
  // cdsMeiosPagamentos only.
  Carrega(d.cdsMeiosPagamentosAux, pacotes[srv::kMovtoMeiosPagamentos]);
  Carrega(d.cdsTotalizadores, pacotes[srv::kMovtoTotalizadorRedz]);
  d.cdsReducaoZ.First();

  // The user CNPJ, the R01 checks and the identification test of the layout.
  const bool empresaAlterada = AlteracaoEmpresa(check, st.CDEMPRESA);
  r01.cnpjEmpresa = amb.cnpjEmpresa ? amb.cnpjEmpresa(st.CDFILIAL) : srv::getCNPJEmpresa(st.CDFILIAL);
  r01.nomeAlterado = AlteracaoR01(check);
  const bool impressoraAlterada = AlteracaoImpressora(check, st.CDFILIAL, serieCampo);
  const bool filialAlterada = AlteracaoFilial(check, st.CDFILIAL);
  // Compares the serial read from the station files with the one configured in the station values,
  // so both have to be loaded by now. The result affects the model field of R01.
  r01.identificacaoFalhou = IdentificacaoFalhou(r01.programa, serieEstacao, st.NRSERIEECF, empresaAlterada,
                                                impressoraAlterada, filialAlterada);
  r01.serieEstacao = serieEstacao;
  r01.cdInscEstaEmpr = st.CDINSCESTAEMPR;
  r01.dataSBasico = st.DATASBASICO;
  r01.agora = amb.agora();
  r01.dataIni = dataIni;
  r01.dataFin = dataFin;

  ValoresMovimento v;
  v.leiaute = Leiaute::L0201;
  v.mfAdicional = st.MFADICIONAL;
  v.idTipoImpFis = st.IDTIPOIMPFIS;
  // This call moves cdsReducaoZ to its first row. The number it returns is written in R02 to R07,
  // so it has to be set before those lines are built.
  v.numeroUsuario = NumeroUsuarioDaImpressora(d.cdsReducaoZ);
  v.serieDigitada = serieCampo;

  std::vector<std::string> linhas;
  auto junta = [&linhas](std::vector<std::string>&& mais) {
    for (auto& l : mais) linhas.push_back(std::move(l));
  };
  // Layout 0201 takes the printer's serial and sequence from the station,
  // not from a printer row.
  const ds::Dataset semImpressora{"cdsImpfis"};
  linhas.push_back(LinhaR01(semImpressora, d.cdsReducaoZ, v, r01));
  junta(LinhasR02(d.cdsReducaoZ, v, check));
  junta(LinhasR03(d.cdsReducaoZ, d.cdsTotalizadores, d.cdsImpostoRedZ, v, check));
  const VerificaMovCaixaFn semMovimento =
      amb.verificaMovCaixa ? amb.verificaMovCaixa
                           : VerificaMovCaixaFn([](std::string_view f, std::string_view c, std::string_view s) {
                               return srv::VerificaMovCaixa(std::string(f), std::string(c), std::string(s));
                             });
  // One object serves R04, R05 and R06 in that order. A row with a blank serial takes the last one
  // seen, even if that came from the previous record type, so reordering these calls can change
  // the serials written.
  SerieRepetida repetida;
  junta(LinhasR04(d.cdsDadosVenda, v, check, semMovimento, repetida));
  junta(LinhasR05(d.cdsDetalhesVenda, v, check, repetida));
  junta(LinhasR06(d.cdsDocsEmitidos, v, check, repetida));
  junta(LinhasR07(d.cdsMeiosPagamentos, v, check));

  std::string codigo;
  amb.printer->Codigo_Nacional_ECF(st.IDTIPOIMPFIS, "010001", codigo);
  std::string nome = NomeArquivoMovimentoEcf(codigo, serieEstacao, amb.agora());
  // The signature is made on the path handed to the lambda, which is the temporary file and not
  // the final name. An exception from geraEad therefore prevents the rename.
  GravaAssinado(amb.diretorio / nome, BytesDoArquivo(linhas), [&](const std::filesystem::path& p) {
    std::string assinatura;
    amb.printer->geraEad(p, "1", assinatura);
  });
  return nome;
}

bool geraArqvVendasDigital(const std::string& serie, const std::string& serieCampo, kal::TDateTime dataIni,
                           kal::TDateTime dataFin, std::string& fileName, AmbienteMovimentoEcf& amb,
                           std::string& motivo) {
  // Clearing the reason first lets the caller tell the two failures apart: kal::Abort leaves it
  // empty, another standard exception puts its text there. fileName is assigned only when the
  // whole run succeeds.
  motivo.clear();
  try {
    fileName = GeraMovimentoEcf(serie, serieCampo, dataIni, dataFin, amb);
    return true;
  } catch (const kal::Abort&) {
  } catch (const std::exception& e) {
    motivo = e.what();
  }
  return false;
}

}  // namespace cli::registers
