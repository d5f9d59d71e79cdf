/*
 * Writes one month's sales totals per buyer as a text file of Z records. GeraVendasCPFCNPJ loads
 * the company and the sales into the caller's datasets, derives plain structures for
 * establishment, developer and dates, and passes them to LinhasVendasCPFCNPJ, which adds up the
 * buyers and calls the Registro functions. The lines then go to a provisional file that is renamed
 * at the end. ValidaPeriodoVenda is not called on this path, so the typed month has to be judged
 * beforehand.
 */
#include "Cli_kal00700/legal/vendas_cpf_cnpj.h"

#include <unistd.h>

#include <map>
#include <stdexcept>

#include "Cli_kal00700/format/format.h"
#include "Srv_kal00700/services.h"
#include "Srv_kal00700/services_docs.h"
#include "kal/files.h"
#include "kal/messages.h"
#include "kal/rtl.h"
#include "kal/text.h"

namespace cli::legal {

namespace fs = std::filesystem;

namespace {

bool digitos(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The file's upper case: the ASCII letters a to z only.
std::string maiusculasAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// An inactive or empty dataset gives empty text, which ouEstacao then replaces with the station's
// value.
std::string primeiro(const ds::Dataset& d, std::string_view campo) {
  if (!d.Active() || d.IsEmpty()) return {};
  return d.FieldByName(campo).AsString();
}

std::string ouEstacao(const std::string& coluna, const std::string& estacao) {
  return kal::EmptyString(coluna) ? estacao : coluna;
}

// The destination keeps its own name through the move, whatever name the packet carries.
void carrega(ds::Dataset& destino, ds::Dataset pacote) {
  std::string nome = destino.Name();
  destino = std::move(pacote);
  destino.SetName(std::move(nome));
}

}  // namespace

// periodo is "mm/yyyy" and hoje "dd/mm/yyyy". Year and month are compared as text, which orders
// digits of fixed width correctly: with hoje "14/03/2026", "05/2026" is Posterior. That test comes
// before the one on form, so "13/2026" is Posterior too, while "13/2025" is Invalido.
PeriodoVenda ValidaPeriodoVenda(std::string_view periodo, std::string_view hoje) {
  if (kal::EmptyString(periodo)) return PeriodoVenda::Vazio;
  const std::string p(periodo), h(hoje);
  auto parte = [](const std::string& s, std::size_t de, std::size_t n) { return de < s.size() ? s.substr(de, n) : ""; };
  const std::string ano = parte(p, 3, 4), mes = parte(p, 0, 2);
  const std::string anoHoje = parte(h, 6, 4), mesHoje = parte(h, 3, 2);
  if (ano > anoHoje) return PeriodoVenda::Posterior;
  if (ano == anoHoje && mes > mesHoje) return PeriodoVenda::Posterior;
  // The text checks let through what is no month; the file would then carry
  // dates of another month than the totals of its buyers, or none at all.
  if (p.size() != 7 || p[2] != '/' || !digitos(mes) || !digitos(ano) || mes < "01" || mes > "12")
    return PeriodoVenda::Invalido;
  return PeriodoVenda::Valido;
}

// Valido gives an empty view, so a caller can tell acceptance by the lack of a key.
std::string_view ChaveRecusaPeriodo(PeriodoVenda p) {
  switch (p) {
    case PeriodoVenda::Vazio: return "Periodo_Vazio";
    case PeriodoVenda::Posterior: return "Data_NPerm";
    case PeriodoVenda::Invalido: return "DATA_INVALIDA";
    case PeriodoVenda::Valido: break;
  }
  return {};
}

// Each field falls back by itself: a company row with a CNPJ but no name keeps its CNPJ and takes
// the station's name.
EstabelecimentoZ EstabelecimentoDe(const ds::Dataset& empresa, const station::StationValues& st) {
  EstabelecimentoZ e;
  e.cnpj = FormataCNPJ(ouEstacao(primeiro(empresa, "NRINSJUREMPR"), st.CDINSJUREMPR));
  const int falta = 14 - static_cast<int>(kal::Utf8Length(e.cnpj));
  if (falta > 0) e.cnpj = kal::Replicate("0", falta) + e.cnpj;
  e.ie = FormataCNPJ(ouEstacao(primeiro(empresa, "NRINSCESTA"), st.CDINSCESTAEMPR));
  e.im = FormataCNPJ(ouEstacao(primeiro(empresa, "CDINSCMUNI"), st.CDINSCMUNIEMPR));
  e.nome = ouEstacao(primeiro(empresa, "NMRAZSOCEMPR"), st.NMRAZSOCEMPR);
  return e;
}

DesenvolvedorZ DesenvolvedorDe(const station::StationFile& f) {
  DesenvolvedorZ d;
  if (!f.Exists()) return d;
  d.cnpj = f.Deciphered("NRCNPJZELMORA");
  d.ie = f.Deciphered("INSCESTADUAL");
  d.im = f.Deciphered("INSCMUNICIPAL");
  d.razaoSocial = f.Deciphered("DSRAZAOSOCIZEL");
  d.nomeComercial = f.Deciphered("DSNOMECOMERCIAL");
  d.versao = f.Deciphered("DSVERSAOTAVOLO");
  d.laudo = f.Deciphered("NRLAUDO");
  return d;
}

DatasZ4 DatasDoPeriodo(std::string_view periodo, kal::TDateTime agora) {
  // The period lacks a day, so the first is put in front: "02/2026" gives "20260201" to
  // "20260228". The text must already have passed as a month.
  const kal::TDateTime dia = kal::StrToDate("01/" + std::string(periodo));
  return {kal::FormatDateTime("yyyymmdd", kal::PriDiaMes(dia)), kal::FormatDateTime("yyyymmdd", kal::UltimoDiaMes(dia)),
          kal::FormatDateTime("yyyymmdd", agora), kal::FormatDateTime("hhnnss", agora)};
}

std::string RegistroZ1(const EstabelecimentoZ& e) {
  return "Z1" + kal::TamFixoR(e.cnpj, 14) + kal::TamFixo(e.ie, 14) + kal::TamFixo(e.im, 14) + kal::TamFixo(e.nome, 50);
}

std::string RegistroZ2(const DesenvolvedorZ& d) {
  return "Z2" + kal::TamFixoR(d.cnpj, 14) + kal::TamFixo(d.ie, 14) + kal::TamFixo(d.im, 14) +
         maiusculasAscii(kal::TamFixo(d.razaoSocial, 50));
}

// Upper case comes after the text is brought to its width; it changes only ASCII letters, one for
// one, so the width stands.
std::string RegistroZ3(const DesenvolvedorZ& d) {
  return "Z3" + kal::TamFixo(d.laudo, 10) + maiusculasAscii(kal::TamFixo(d.nomeComercial, 50)) +
         kal::TamFixo(d.versao, 10);
}

std::string RegistroZ4(std::string_view cpfCnpj, double total, const DatasZ4& datas) {
  // The document as stored, without punctuation, zero-filled: a CPF gets
  // three zeros in front, a CNPJ (numeric or with letters) none. A longer
  // text would shift every field after it.
  const std::string doc = kal::Ajusta(FormataCNPJ(cpfCnpj), 14);
  // 12.5 gives "12.50", then "1250", then "00000000001250".
  const std::string valor = kal::Ajusta(RetiraVirgula(kal::FormatFloat("#.00", total)), 14);
  if (kal::Utf8Length(doc) != 14)
    throw std::runtime_error("Z4: the buyer's CPF/CNPJ \"" + std::string(cpfCnpj) +
                             "\" does not fit the field of 14 characters");
  if (kal::Utf8Length(valor) != 14)
    throw std::runtime_error("Z4: the total " + valor + " of the buyer " + std::string(cpfCnpj) +
                             " does not fit the field of 14 digits");
  return "Z4" + doc + valor + datas.inicio + datas.fim + datas.geracao + datas.hora;
}

std::string RegistroZ9(const DesenvolvedorZ& d, int quantidadeZ4) {
  return "Z9" + kal::TamFixoR(d.cnpj, 14) + kal::TamFixo(d.ie, 14) + kal::Ajusta(std::to_string(quantidadeZ4), 6);
}

std::vector<std::string> LinhasVendasCPFCNPJ(const EstabelecimentoZ& e, const DesenvolvedorZ& d, ds::Dataset& vendas,
                                             const DatasZ4& datas) {
  std::vector<std::string> linhas{RegistroZ1(e), RegistroZ2(d), RegistroZ3(d)};
  // One Z4 per buyer: the store may hold one document both with and without
  // its punctuation, which the statement totals apart; those totals are
  // added into the buyer's first line.
  std::vector<std::pair<std::string, double>> compradores;
  // Maps each cleaned document to its index in compradores, so the lines keep the order of first
  // appearance. "100.907.512-80" with 10.00 and "10090751280" with 5.50 share the key
  // "00010090751280" and give one line of 15.50.
  std::map<std::string, std::size_t> posicao;
  if (vendas.Active()) {
    for (vendas.First(); !vendas.Eof(); vendas.Next()) {
      const std::string doc = kal::Ajusta(FormataCNPJ(vendas.FieldByName("NRINSCRCONS").AsString()), 14);
      const double total = vendas.FieldByName("TOTAL").AsFloat();
      // The size is read before anything is appended, so it is the index a new buyer will get.
      const auto [it, novo] = posicao.emplace(doc, compradores.size());
      if (novo) compradores.emplace_back(doc, total);
      else compradores[it->second].second += total;
    }
  }
  for (const auto& [doc, total] : compradores) linhas.push_back(RegistroZ4(doc, total, datas));
  // Counts buyers, not rows; an inactive dataset still gives a file, with "000000" here.
  linhas.push_back(RegistroZ9(d, static_cast<int>(compradores.size())));
  return linhas;
}

std::string NomeArquivoVendasCPFCNPJ(kal::TDateTime hoje) {
  return "VendasCPFCNPJ" + kal::FormatDateTime("ddmmyyyy", hoje) + ".txt";
}

// amb must point to its station, cdsArqEmpresa and cdsVendaCPFCNPJ, and to cdsTavolo when the
// developer file exists.
fs::path GeraVendasCPFCNPJ(const std::string& periodo, const std::string& selecao, AmbienteVendasCPFCNPJ& amb) {
  const station::StationValues& st = *amb.station;
  // The clock is read once, so the file name and the generation date and time in every Z4 agree,
  // even across midnight.
  const kal::TDateTime agora = amb.agora();
  fs::path arquivo = amb.diretorio / NomeArquivoVendasCPFCNPJ(agora);

  // Both service calls come before any writing, so a service error ends the run with nothing on
  // disk to undo.
  carrega(*amb.cdsArqEmpresa, kal::MensagemMetodo(srv::getEmpresa(st.CDFILIAL), true, 0, "getEmpresa", "Cli_Kal00700",
                                                  st.CDFILIAL, st.IDESQUEMA));
  carrega(*amb.cdsVendaCPFCNPJ,
          kal::MensagemMetodo(srv::getVendaCPFCNPJ(st.CDFILIAL, st.CDCAIXA, periodo, selecao), true, 0,
                              "getVendaCPFCNPJ", "Cli_Kal00700", st.CDFILIAL, st.IDESQUEMA));
  const DatasZ4 datas = DatasDoPeriodo(periodo, agora);
  const EstabelecimentoZ estabelecimento = EstabelecimentoDe(*amb.cdsArqEmpresa, st);
  station::StationFile dadosTavolo = station::LoadDadosTavolo(amb.stationDir);
  if (dadosTavolo.Exists()) {
    *amb.cdsTavolo = dadosTavolo.Data();
    amb.cdsTavolo->SetName("cdsTavolo");
  }
  const DesenvolvedorZ desenvolvedor = DesenvolvedorDe(dadosTavolo);
  const std::vector<std::string> linhas =
      LinhasVendasCPFCNPJ(estabelecimento, desenvolvedor, *amb.cdsVendaCPFCNPJ, datas);

  // Written and signed under a name of its own beside the target, then
  // renamed over it: the operator never finds a half-written or unsigned
  // file of the day, and a failure leaves the earlier one as it was.
  const fs::path provisorio = arquivo.string() + "." + std::to_string(getpid()) + ".tmp";
  try {
    kal::WriteLegalFile(provisorio, linhas);
    if (amb.assina) amb.assina(provisorio);
    fs::rename(provisorio, arquivo);
  } catch (...) {
    std::error_code ec;
    // The error_code form does not throw, so a failed removal cannot take the place of the
    // exception being rethrown.
    fs::remove(provisorio, ec);
    throw;
  }
  return arquivo;
}

}  // namespace cli::legal
