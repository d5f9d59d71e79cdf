#include "Cli_kal00700/registers/gera_paf_ecf.h"

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>

#include "Cli_kal00700/registers/conteudo_arquivo.h"
#include "Cli_kal00700/registers/registro_r.h"
#include "Cli_kal00700/registers/registros_paf.h"
#include "Srv_kal00700/alteracao.h"
#include "Srv_kal00700/estoque.h"
#include "Srv_kal00700/prefetch.h"
#include "Srv_kal00700/services.h"
#include "Srv_kal00700/services_docs.h"
#include "Srv_kal00700/services_redz.h"
#include "dor00001/fiscal_printer.h"
#include "kal/cripto.h"
#include "kal/files.h"
#include "kal/messages.h"
#include "kal/rtl.h"
#include "kal/text.h"

namespace cli::registers {

namespace {

constexpr const char* kUnidade = "Cli_Kal00700";

// A packet that did not come through MensagemMetodo: its error text ends
// the generation, naming the service.
ds::Dataset Pacote(kal::ServerResult<ds::Dataset> result, std::string_view servico) {
  if (auto* e = std::get_if<kal::ErrorText>(&result)) throw std::runtime_error(std::string(servico) + ": " + e->text);
  return std::get<ds::Dataset>(std::move(result));
}

// A packet into the form's dataset, which keeps its name.
void Carrega(ds::Dataset& destino, ds::Dataset pacote) {
  std::string nome = destino.Name();
  destino = std::move(pacote);
  destino.SetName(std::move(nome));
}

kal::TDateTime Data(const std::string& texto, std::string_view qual) {
  if (auto d = kal::TryStrToDate(texto)) return *d;
  throw kal::EConvertError(std::string(qual) + " \"" + texto + "\" is not a date (dd/mm/yyyy)");
}

}  // namespace

std::string ParteSerieArquivo(std::string_view serie) {
  const std::size_t n = kal::Utf8Length(serie);
  if (n <= 14) return kal::Ajusta(serie, 14);
  return kal::Utf8Substr(serie, n - 14, 14);
}

std::string NomeArquivoPafEcf(std::string_view codigoNacional, std::string_view serie, kal::TDateTime data) {
  return std::string(codigoNacional) + ParteSerieArquivo(serie) + kal::FormatDateTime("ddmmyyyy", data) + ".txt";
}

const std::vector<std::string>& EtapasPafEcf() {
  static const std::vector<std::string> etapas = {"U1",  "A2",  "P2",  "E2",  "E3",  "H2",  "S2", "S3",
                                                  "R01", "R02", "R03", "R04", "R05", "R06", "R07"};
  return etapas;
}

ResultadoPafEcf GeraPafEcf(const PedidoPafEcf& pedido, AmbientePafEcf& amb) {
  if (!amb.station || !amb.printer || !amb.check || !amb.dados || !amb.cdsProdutosKal || !amb.cdsProdutoEstoque ||
      !amb.cdsProdutoAux)
    throw std::logic_error("the registers file was asked without its station, printer, checks or datasets");
  const station::StationValues& st = *amb.station;
  DadosPafEcf& d = *amb.dados;
  AlteracaoCheck& check = *amb.check;
  const bool automatico = pedido.modo == "A";

  // The dates are read once, as the station reads a typed date; every
  // statement then gets the parsed day (or its one text "dd/mm/yyyy"), so
  // "1/11/2026" and "01/11/2026" give the same file.
  const kal::TDateTime dtIni = Data(pedido.dataIni, "The start date");
  const kal::TDateTime dtFin = Data(pedido.dataFin, "The end date");
  const std::string txIni = kal::FormatDateTime("dd/mm/yyyy", dtIni);
  const std::string txFin = kal::FormatDateTime("dd/mm/yyyy", dtFin);

  const auto& etapas = EtapasPafEcf();
  int etapa = 0;
  auto avanca = [&] {
    ++etapa;
    if (amb.progresso)
      amb.progresso(etapa, static_cast<int>(etapas.size()), etapas[static_cast<std::size_t>(etapa - 1)]);
  };

  // The station serial and the file name. Called from the
  // form the date part is the start-date field's (the same date there).
  Conteudo linhas;
  const std::string serieEstacao = station::StationSerial(amb.stationDir);
  std::string codigo;
  amb.printer->Codigo_Nacional_ECF(st.IDTIPOIMPFIS, "", codigo);
  if (kal::Trim(codigo).empty())
    throw std::runtime_error("the printer type " + std::to_string(st.IDTIPOIMPFIS) +
                             " (IDTIPOIMPFIS of the station) has no national code: the registers file cannot be "
                             "named (setting CodigoNacionalECF." +
                             std::to_string(st.IDTIPOIMPFIS) + ")");
  kal::TDateTime dataNome = dtIni;
  if (!automatico && pedido.interativo == "S") dataNome = Data(pedido.dataCampo, "The start date field");
  ResultadoPafEcf resultado;
  resultado.arquivo =
      amb.diretorio / kal::PlainFileName(NomeArquivoPafEcf(codigo, serieEstacao, dataNome),
                                         "the registers file (national code, station serial NRSERIEECF, date)");

  linhas.abre(resultado.arquivo);

  // The establishment.
  Carrega(d.cdsArqEmpresa, kal::MensagemMetodo(srv::getEmpresa(st.CDFILIAL), true, 0, "getEmpresa", kUnidade,
                                               st.CDFILIAL, st.IDESQUEMA));
  d.cdsArqEmpresa.First();
  ValoresPaf valores;
  valores.estabelecimento =
      PreparaEstabelecimento(d.cdsArqEmpresa, {st.CDINSJUREMPR, st.CDINSCESTAEMPR, st.CDINSCMUNIEMPR, st.NMRAZSOCEMPR});
  valores.cdFilial = st.CDFILIAL;
  valores.nrSerieEcf = serieEstacao;
  valores.mfAdicional = st.MFADICIONAL;

  // The stock instant of E3 (the service also fixes it in the store).
  auto instante = srv::getDataHoraEstoque(serieEstacao, kal::FormatDateTime("dd/mm/yyyy", amb.agora()));
  if (auto* e = std::get_if<kal::ErrorText>(&instante)) throw std::runtime_error("getDataHoraEstoque: " + e->text);
  valores.instanteEstoque = InstanteEstoque(std::get<std::string>(instante));

  // The station printer's brand and model (E3, H2).
  MarcaModeloEstacao(st.IDTIPOIMPFIS, valores);

  // The fiscal printers of the branch (R01 to R07 go printer by printer).
  Carrega(d.cdsImpfis, Pacote(srv::GetImpfiscal(st.CDFILIAL), "GetImpfiscal"));
  struct Impressora {
    std::string serie;
    std::string caixa;      // the cash register the printer serves: its sales are that register's
    std::string modMarca;   // its own brand and model (DSMODMARCAECF of its row)
    bool comIdentificacao;  // R01 to R03 (the automatic mode: only the station's printer)
    std::string numeroUsuario;
    ds::Dataset impostos;  // the tax rows of R03, from its movement packet
  };
  std::vector<Impressora> impressoras;
  for (d.cdsImpfis.First(); !d.cdsImpfis.Eof(); d.cdsImpfis.Next()) {
    Impressora imp;
    imp.serie = d.cdsImpfis.FieldByName("NRSERIEIMPRPERS").AsString();
    // A branch's second printer (the bar's) prints the coupons of its own
    // register; a printer row that names none serves the station's.
    const ds::Field* caixa = d.cdsImpfis.FindField("CDCAIXA");
    imp.caixa = caixa && !kal::EmptyString(caixa->AsString()) ? caixa->AsString() : st.CDCAIXA;
    if (const ds::Field* mm = d.cdsImpfis.FindField("DSMODMARCAECF")) imp.modMarca = mm->AsString();
    imp.comIdentificacao = !automatico || imp.serie == serieEstacao;
    impressoras.push_back(std::move(imp));
  }

  // The large packets are asked now, in the order the registers take them,
  // and fetched on reading connections of their own while the lines of the
  // ones before are made; each comes as the service's call in its place
  // would give it. Three packets ahead at most.
  srv::PacketPrefetch adiante(srv::ReadingConnectionsSetting(), 3);
  const std::size_t pedidoA2 = adiante.Ask([&] { return srv::GetA2(st.CDFILIAL, st.CDCAIXA, txIni, txFin); });
  const std::size_t pedidoH2 = adiante.Ask([&] { return srv::getTrocoCartao(st.CDFILIAL, st.CDCAIXA, dtIni, dtFin); });
  const std::size_t pedidoS2 = adiante.Ask([&] { return srv::GetS2OPEN(st.CDFILIAL, txIni, txFin); });
  const std::size_t pedidoCoo = adiante.Ask([&] { return srv::GetCOOPeriodo(st.CDFILIAL, txIni, txFin); });
  const std::size_t pedidoS3 = adiante.Ask([&] { return srv::GetS3(st.CDFILIAL, txIni, txFin); });
  std::vector<std::size_t> pedidosR04, pedidosR05, pedidosR06, pedidosR07;
  for (const Impressora& imp : impressoras)
    pedidosR04.push_back(adiante.Ask([&st, dtIni, dtFin, serie = imp.serie, caixa = imp.caixa] {
      return srv::DadosVenda(serie, st.CDFILIAL, caixa, dtIni, dtFin);
    }));
  for (const Impressora& imp : impressoras)
    pedidosR05.push_back(adiante.Ask([&st, dtIni, dtFin, serie = imp.serie, caixa = imp.caixa] {
      return srv::DetalhesVenda(serie, st.CDFILIAL, caixa, dtIni, dtFin);
    }));
  for (const Impressora& imp : impressoras)
    pedidosR06.push_back(
        adiante.Ask([dtIni, dtFin, serie = imp.serie] { return srv::DocsEmitidos(serie, dtIni, dtFin); }));
  for (const Impressora& imp : impressoras)
    pedidosR07.push_back(adiante.Ask([&st, dtIni, dtFin, serie = imp.serie, caixa = imp.caixa] {
      return srv::MeiosPagamentos(serie, st.CDFILIAL, caixa, dtIni, dtFin);
    }));

  // U1, with its alteration check.
  avanca();
  linhas.push_back(RegistroU1(valores, &check));

  avanca();
  Carrega(d.cdsA2, Pacote(adiante.Take(pedidoA2), "GetA2"));
  linhas.acrescenta(RegistrosA2(d.cdsA2));
  Libera(d.cdsA2, "adqA2");

  // P2 and E2, from the form always; in the automatic mode only
  // for an interval of at most one reduction Z.
  Carrega(d.cdsPrimRedz, Pacote(srv::getPrimRedz(txIni, txFin, serieEstacao), "getPrimRedz"));
  const bool p2e2 = EscreveP2E2(pedido.modo, d.cdsPrimRedz);
  avanca();
  if (p2e2) {
    if (amb.carregaProdutos) amb.carregaProdutos();
    linhas.acrescenta(RegistrosP2(*amb.cdsProdutosKal, valores, &check));
  }
  avanca();
  if (p2e2) {
    if (automatico) Carrega(*amb.cdsProdutoEstoque, srv::getProdutoBanco(st.CDFILIAL, "", ""));
    if (amb.cdsProdutoEstoque->IsEmpty() && amb.cdsProdutoAux->Active())
      Carrega(*amb.cdsProdutoEstoque, *amb.cdsProdutoAux);
    if (amb.cdsProdutoEstoque->Active()) linhas.acrescenta(RegistrosE2(*amb.cdsProdutoEstoque, valores, &check));
  }

  avanca();
  linhas.push_back(RegistroE3(valores));

  avanca();
  Carrega(d.cdsArqTrocoCart,
          kal::MensagemMetodo(adiante.Take(pedidoH2), true, 0, "getTrocoCartao", kUnidade, "", st.IDESQUEMA));
  linhas.acrescenta(RegistrosH2(d.cdsArqTrocoCart, valores));

  // The open tables and accounts, then their items.
  avanca();
  Carrega(d.cdsA2aux, Pacote(adiante.Take(pedidoS2), "GetS2OPEN"));
  // The last printer documents of all those orders in one statement.
  Carrega(d.cdsCoo, Pacote(adiante.Take(pedidoCoo), "GetCOOPeriodo"));
  linhas.acrescenta(RegistrosS2(d.cdsA2aux, valores, BuscaCooDoPacote(d.cdsCoo)));
  Libera(d.cdsCoo, "adqCOOPeriodo");
  Libera(d.cdsA2aux, "adqS2OPEN");
  avanca();
  d.cdsA2aux.EmptyDataSet();
  Carrega(d.cdsA2aux, Pacote(adiante.Take(pedidoS3), "GetS3"));
  linhas.acrescenta(RegistrosS3(d.cdsA2aux, valores));
  Libera(d.cdsA2aux, "adqS3");

  // Asked before R01; in this layout their answers change no field.
  AlteracaoEmpresa(check, st.CDEMPRESA);
  AlteracaoImpressora(check, st.CDFILIAL, pedido.serieDigitada);
  AlteracaoFilial(check, st.CDFILIAL);

  EntradaR01 r01;
  r01.serieEstacao = serieEstacao;
  r01.cdInscEstaEmpr = st.CDINSCESTAEMPR;
  r01.dataSBasico = st.DATASBASICO;
  r01.agora = amb.agora();
  r01.dataIni = dtIni;
  r01.dataFin = dtFin;
  {
    const station::StationFile dadosTavolo = station::LoadDadosTavolo(amb.stationDir);
    const station::StationFile tavolo = station::LoadTavolo(amb.stationDir);
    r01.programa =
        LeDadosPrograma(dadosTavolo.Exists() ? &dadosTavolo.Data() : nullptr,
                        tavolo.Exists() ? &tavolo.Data() : nullptr, nullptr, Leiaute::L0206, kal::CriptoKey());
  }
  r01.nomeAlterado = AlteracaoR01(check);
  r01.cnpjEmpresa = srv::getCNPJEmpresa(st.CDFILIAL);

  auto valoresDe = [&](const Impressora& imp) {
    ValoresMovimento v;
    v.leiaute = Leiaute::L0206;
    v.mfAdicional = st.MFADICIONAL;
    v.idTipoImpFis = st.IDTIPOIMPFIS;
    v.numeroUsuario = imp.numeroUsuario;
    v.serieDigitada = pedido.serieDigitada;
    v.modMarcaImpressora = imp.modMarca;
    return v;
  };

  avanca();
  const std::string contexto =
      st.CDFILIAL + " - " + st.CDCAIXA + " - " + kal::DateTimeToStr(dtIni) + " - " + kal::DateTimeToStr(dtFin);
  std::size_t i = 0;
  for (d.cdsImpfis.First(); !d.cdsImpfis.Eof(); d.cdsImpfis.Next()) {
    Impressora& imp = impressoras[i++];
    // R01 and R03 read two of the printer's seven movement packets: its
    // reductions and their tax rows. Those two are fetched alone, with the
    // statements and bindings of the whole movement, so that the sales,
    // items and payments are not held twice (R04 to R07 fetch them again).
    Carrega(d.cdsReducaoZ, kal::MensagemMetodo(srv::GetDadosRedZ(imp.serie, dtIni, dtFin), true, 0, "GetDadosRedZ",
                                               kUnidade, contexto, st.IDESQUEMA));
    Carrega(d.cdsImpostoRedZ, kal::MensagemMetodo(srv::DadosImposRedZ(imp.serie, dtIni, dtFin), true, 0,
                                                  "DadosImposRedZ", kUnidade, contexto, st.IDESQUEMA));
    imp.numeroUsuario = NumeroUsuarioDaImpressora(d.cdsReducaoZ);
    imp.impostos = d.cdsImpostoRedZ;
    if (imp.comIdentificacao) linhas.push_back(LinhaR01(d.cdsImpfis, d.cdsReducaoZ, valoresDe(imp), r01));
  }

  avanca();
  for (const Impressora& imp : impressoras) {
    if (!imp.comIdentificacao) continue;
    Carrega(d.cdsReducaoZ, Pacote(srv::GetDadosRedZ(imp.serie, dtIni, dtFin), "GetDadosRedZ"));
    linhas.acrescenta(LinhasR02(d.cdsReducaoZ, valoresDe(imp), check));
  }

  avanca();
  for (Impressora& imp : impressoras) {
    if (!imp.comIdentificacao) continue;
    Carrega(d.cdsReducaoZ, Pacote(srv::GetDadosRedZ(imp.serie, dtIni, dtFin), "GetDadosRedZ"));
    Carrega(d.cdsImpostoRedZ, imp.impostos);
    const ValoresMovimento v = valoresDe(imp);
    for (d.cdsReducaoZ.First(); !d.cdsReducaoZ.Eof(); d.cdsReducaoZ.Next()) {
      Carrega(d.cdsTotalizadores, Pacote(srv::TotalizadorRedz(imp.serie, dtIni, dtFin), "TotalizadorRedz"));
      linhas.acrescenta(LinhasR03DaReducao(d.cdsReducaoZ, d.cdsTotalizadores, d.cdsImpostoRedZ, v, check));
    }
  }

  SerieRepetida serie;
  avanca();
  for (std::size_t k = 0; k < impressoras.size(); ++k) {
    const Impressora& imp = impressoras[k];
    Carrega(d.cdsDadosVenda, Pacote(adiante.Take(pedidosR04[k]), "DadosVenda"));
    linhas.acrescenta(LinhasR04(d.cdsDadosVenda, valoresDe(imp), check, {}, serie));
    Libera(d.cdsDadosVenda, "adqDadosVenda");
  }
  avanca();
  for (std::size_t k = 0; k < impressoras.size(); ++k) {
    const Impressora& imp = impressoras[k];
    Carrega(d.cdsDetalhesVenda, Pacote(adiante.Take(pedidosR05[k]), "DetalhesVenda"));
    linhas.acrescenta(LinhasR05(d.cdsDetalhesVenda, valoresDe(imp), check, serie));
    Libera(d.cdsDetalhesVenda, "adqDetalhesVenda");
  }
  avanca();
  for (std::size_t k = 0; k < impressoras.size(); ++k) {
    const Impressora& imp = impressoras[k];
    Carrega(d.cdsDocsEmitidos, Pacote(adiante.Take(pedidosR06[k]), "DocsEmitidos"));
    linhas.acrescenta(LinhasR06(d.cdsDocsEmitidos, valoresDe(imp), check, serie));
    Libera(d.cdsDocsEmitidos, "adqDocsEmitidos");
  }
  avanca();
  for (std::size_t k = 0; k < impressoras.size(); ++k) {
    const Impressora& imp = impressoras[k];
    Carrega(d.cdsMeiosPagamentos, Pacote(adiante.Take(pedidosR07[k]), "MeiosPagamentos"));
    linhas.acrescenta(LinhasR07(d.cdsMeiosPagamentos, valoresDe(imp), check));
    Libera(d.cdsMeiosPagamentos, "adqMeiosPagamentos");
  }

  // The file signed before it takes its name: a failed save or signature
  // leaves an older file of the same name as it was.
  resultado.linhas = linhas.linhas();
  try {
    linhas.grava(dor00001::AssinaturaEad(*amb.printer));
    resultado.gravado = true;
    resultado.assinado = true;
  } catch (const std::exception& e) {
    kal::Mensagem(e.what(), "", "N", "N", kal::TTipoMsg::Erro, "", "002", 0, nullptr);
  }
  return resultado;
}

bool AlteracaoPorConsulta::alterado(std::string_view tabela, std::string_view campo, std::string_view chave) {
  return srv::getVerificaAlteracao(std::string(tabela), std::string(campo), std::string(chave));
}

std::unique_ptr<AlteracaoPrefetch> AlteracaoDaLoja() {
  return std::make_unique<AlteracaoPrefetch>([](std::string_view prefixo, std::string_view campo) {
    // The statement that lists the counters beginning with a text, for one column.
    const ds::Dataset d =
        srv::OpenDataset("adqDataAlterada", {{"P_TABELA", std::string(prefixo)}, {"P_CAMPO", std::string(campo)}});
    ds::Dataset rows(d);
    std::vector<std::string> contadores;
    contadores.reserve(static_cast<std::size_t>(rows.RecordCount()));
    for (rows.First(); !rows.Eof(); rows.Next()) contadores.push_back(rows.FieldByName("CDCONTADOR").AsString());
    return contadores;
  });
}

bool AlteracaoCronometrada::alterado(std::string_view tabela, std::string_view campo, std::string_view chave) {
  const auto inicio = std::chrono::steady_clock::now();
  struct Soma {
    AlteracaoCronometrada& self;
    std::chrono::steady_clock::time_point inicio;
    ~Soma() { self.tempo_ += std::chrono::steady_clock::now() - inicio; }
  } soma{*this, inicio};
  ++chamadas_;
  return inner_.alterado(tabela, campo, chave);
}

}  // namespace cli::registers
