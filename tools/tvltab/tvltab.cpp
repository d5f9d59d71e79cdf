/*
 * Turns one command line into stored file lines. Executa takes the station directory from the
 * arguments, loads the settings, parses the remaining argument, opens the store, has ComporArquivo
 * build all the lines in memory and passes them to GravaLinhas, which swaps them in within one
 * transaction. Since composing ends before the first delete, a refused setting or a failed read
 * leaves the earlier rows untouched. Failures travel as exceptions up to Executa, which logs them
 * and turns them into an exit status.
 */
#include "tools/tvltab/tvltab.h"

#include <fstream>

#include "kal/conexao.h"
#include "kal/rtl.h"
#include "kal/settings.h"
#include "kal/text.h"
#include "tools/efd/efd.h"
#include "tools/tvltab/store_sintegra.h"

namespace tvltab {

namespace {

namespace q = srv::sql;

// `aceitos` is a set of single characters, not a number: with "1235", the value "5" passes while
// "4", "12" and a blank are refused. Spaces around the value are trimmed first.
char Codigo(const char* chave, const char* padrao, std::string_view aceitos) {
  const std::string v = kal::Trim(kal::settings().value(chave, padrao));
  if (v.size() != 1 || aceitos.find(v[0]) == std::string_view::npos)
    throw GeracaoRecusada(std::string("configuração ") + chave + " = \"" + v + "\": valores aceitos " +
                          std::string(aceitos));
  return v[0];
}

// Appends to the station's log, creating its directory when needed. A directory or file that
// cannot be opened raises no error here: the entries are dropped and the run goes on.
class Log {
 public:
  Log() {
    std::error_code ec;
    std::filesystem::create_directories(ArquivoLog().parent_path(), ec);
    out_.open(ArquivoLog(), std::ios::app | std::ios::binary);
  }
  void operator()(const std::string& texto) {
    // One line per entry: the module shows the last one as the reason.
    std::string linha = kal::FormatDateTime("yyyy-mm-dd hh:nn:ss", kal::Now()) + " " + texto;
    // Exception texts may span lines, so breaks become spaces to keep the entry whole.
    for (char& c : linha)
      if (c == '\n' || c == '\r') c = ' ';
    // Flushed at each entry, so a reader sees it while the program is still running.
    if (out_) out_ << linha << "\n" << std::flush;
  }

 private:
  std::ofstream out_;
};

}  // namespace

sintegra::Opcoes OpcoesSintegra() {
  sintegra::Opcoes o;
  o.convenio = Codigo("SintegraConvenio", "3", "123");
  o.natureza = Codigo("SintegraNatureza", "3", "123");
  o.finalidade = Codigo("SintegraFinalidade", "1", "1235");
  const std::string r = kal::UpperCase(kal::Trim(kal::settings().value("SintegraRegistros60", "D")));
  // Order, case and repetition do not matter: " di " becomes "DI" and turns on r60D and r60I only.
  // Separators are refused, so "D,I" throws. A blank value passes the loop and leaves all three
  // off.
  for (char c : r)
    if (c != 'D' && c != 'I' && c != 'R')
      throw GeracaoRecusada("configuração SintegraRegistros60 = \"" + r + "\": letras aceitas D, I e R");
  o.r60D = r.find('D') != std::string::npos;
  o.r60I = r.find('I') != std::string::npos;
  o.r60R = r.find('R') != std::string::npos;
  return o;
}

std::vector<std::string> ComporArquivo(srv::TAdoConnection& loja, const LinhaComando& linha) {
  // C++ does not fix which of the two arguments is evaluated first, so neither call may depend on
  // the other having run.
  if (linha.tipo == "SINTEGRA") return sintegra::Compor(LeDadosSintegra(loja, linha), OpcoesSintegra());
  // "SPED" and, for a branch in the Federal District, "DIGITAL": the EFD
  // ICMS/IPI file of the book linha.livro, from the fields as typed.
  return efd::GeraEfd(
      loja, efd::PedidoDosCampos({linha.tipo, linha.cdEmpresa, linha.dataIniTexto, linha.dataFimTexto,
                                  linha.inscEstadual, linha.livro, linha.cdFilial, linha.cdCaixa, linha.cdLoja}));
}

void GravaLinhas(srv::TAdoConnection& loja, const LinhaComando& linha, const std::vector<std::string>& linhas,
                 const std::function<void(std::size_t)>& aposLinha) {
  // Built on the first call and reused by later ones; only the bindings change.
  static const q::Statement apaga = [] {
    q::Statement s;
    s.name = "tvlApagaArqsSintegra";
    s.kind = q::StatementKind::Command;
    s.params = {{"P_CDFILIAL", q::ParamType::Text, 4},
                {"P_CDLOJA", q::ParamType::Text, 4},
                {"P_CDCAIXA", q::ParamType::Text, 3}};
    s.text = {"DELETE FROM ARQSSINTEGRA WHERE CDFILIAL = :P_CDFILIAL AND CDLOJA = :P_CDLOJA AND CDCAIXA = :P_CDCAIXA"};
    return s;
  }();
  static const q::Statement insere = [] {
    q::Statement s;
    s.name = "tvlInsereArqsSintegra";
    s.kind = q::StatementKind::Command;
    s.params = {{"P_CDFILIAL", q::ParamType::Text, 4},
                {"P_CDLOJA", q::ParamType::Text, 4},
                {"P_CDCAIXA", q::ParamType::Text, 3},
                {"P_NRSEQSINTEGRA", q::ParamType::Integer, 0},
                {"P_DSARQSINTEGRA", q::ParamType::Text, 1000}};
    s.text = {
        "INSERT INTO ARQSSINTEGRA (CDFILIAL, CDLOJA, CDCAIXA, NRSEQSINTEGRA, DSARQSINTEGRA)"
        " VALUES (:P_CDFILIAL, :P_CDLOJA, :P_CDCAIXA, :P_NRSEQSINTEGRA, :P_DSARQSINTEGRA)"};
    return s;
  }();
  const srv::Bindings estacao = {
      {"P_CDFILIAL", linha.cdFilial}, {"P_CDLOJA", linha.cdLoja}, {"P_CDCAIXA", linha.cdCaixa}};
  loja.BeginTrans();
  try {
    // Runs even when `linhas` is empty, in which case the commit leaves the station with no rows.
    loja.Execute(apaga, estacao);
    for (std::size_t i = 0; i < linhas.size(); ++i) {
      srv::Bindings b = estacao;
      // The sequence starts at 1: linhas[0] is stored as 1, linhas[1] as 2.
      b.push_back({"P_NRSEQSINTEGRA", static_cast<std::int64_t>(i + 1)});
      b.push_back({"P_DSARQSINTEGRA", linhas[i]});
      loja.Execute(insere, b);
      // Called inside the transaction, before the commit: an exception thrown by the callback also
      // undoes the delete and every insert.
      if (aposLinha) aposLinha(i + 1);
    }
    loja.CommitTrans();
  } catch (...) {
    loja.RollbackTrans();
    // Rethrown so that the caller does not report the lines as stored.
    throw;
  }
}

std::filesystem::path ArquivoLog() { return kal::StationDir() / "Dados" / "Log" / "TvlTab.log"; }

int Executa(const std::vector<std::string>& args) {
  std::vector<std::string> resto;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Takes effect at once, because the settings and the log path both depend on the station
    // directory. A "--station" with nothing after it falls into `resto` and is treated as an
    // ordinary argument.
    if (args[i] == "--station" && i + 1 < args.size()) kal::SetStationDir(args[++i]);
    else resto.push_back(args[i]);
  }
  int status = kFalhou;
  try {
    kal::LoadStationSettings();
  } catch (const std::exception& e) {
    // The long-lived log does not exist yet, so a temporary one writes this entry.
    Log()(std::string("falha: ") + e.what());
    return kFalhou;
  }
  Log log;
  if (resto.size() != 1) {
    log("falha: esperado um argumento, a linha de comando \"TIPO_EMPRESA_DATAINI_DATAFIM_IE_LIVRO_FILIAL_CAIXA_LOJA_\"; "
        "recebidos " +
        std::to_string(resto.size()));
    return kLinhaInvalida;
  }
  LinhaComando linha;
  try {
    linha = LeLinhaComando(resto[0]);
  } catch (const std::exception& e) {
    log(std::string("falha: ") + e.what());
    return kLinhaInvalida;
  }
  log("início: " + resto[0]);
  try {
    srv::TAdoConnection loja;
    loja.ConnectionString = kal::_GetStringConexTvl(kal::HostConexSelector());
    // Set before connecting, so the hook is already in place when the connection opens.
    loja.AfterConnect = [&loja] { srv::SetADODBSession(loja); };
    loja.SetConnected(true);
    log("base: " + loja.target());
    const std::vector<std::string> linhas = ComporArquivo(loja, linha);
    GravaLinhas(loja, linha, linhas);
    log("fim: " + std::to_string(linhas.size()) + " linhas " + linha.tipo + " gravadas em ARQSSINTEGRA (filial " +
        linha.cdFilial + ", loja " + linha.cdLoja + ", caixa " + linha.cdCaixa + ")");
    status = kOk;
  } catch (const std::exception& e) {
    log(std::string("falha: ") + e.what());
    status = kFalhou;
  }
  return status;
}

}  // namespace tvltab
