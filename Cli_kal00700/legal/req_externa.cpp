/*
 * Builds the external requisitions file from a dataset of requisitions. Control runs from
 * geraArqReqExterna, which turns exceptions into a result and a reason, to GeraReqExterna, which
 * fetches the rows, refuses an empty interval, has LinhasReqExterna build the lines and only then
 * hands them on for writing and signing. Each line is a FixedRecord filled by position, so a
 * field's start and width must agree with its neighbours'.
 */
#include "Cli_kal00700/legal/req_externa.h"

#include <stdexcept>

#include "Cli_kal00700/format/format.h"
#include "Cli_kal00700/legal/campos_legais.h"
#include "Cli_kal00700/registers/grava_assinado.h"
#include "Cli_kal00700/registers/record.h"
#include "Srv_kal00700/services_docs.h"
#include "kal/rtl.h"
#include "kal/text.h"
#include "sign/route_b.h"

namespace cli::legal {

using registers::FixedRecord;

namespace {
constexpr const char* kUnidade = "Cli_Kal00700";
}

DesenvolvedoraW LeDesenvolvedora(const std::filesystem::path& stationDir) {
  DesenvolvedoraW d;
  const station::StationFile f = station::LoadDadosTavolo(stationDir);
  if (!f.Exists()) return d;
  d.cnpj = f.Deciphered("NRCNPJZELMORA");
  d.ie = f.Deciphered("INSCESTADUAL");
  d.im = f.Deciphered("INSCMUNICIPAL");
  d.razao = f.Deciphered("DSRAZAOSOCIZEL");
  d.nome = f.Deciphered("DSNOMECOMERCIAL");
  d.versao = f.Deciphered("DSVERSAOTAVOLO");
  return d;
}

std::vector<std::string> LinhasReqExterna(ds::Dataset& cds, const registers::Estabelecimento& e,
                                          const DesenvolvedoraW& d) {
  std::vector<std::string> linhas;
  // Checked once and used in both W1 and W5. The reference is to e's own member, which CabeNoCampo
  // hands back, so e must outlive it.
  const std::string& cnpj = CabeNoCampo(e.cnpj, 14, "W1", "CDINSJUREMPR");

  FixedRecord w1("W1", 94);
  // Positions count from 1: the last field starts at 45 and takes 50, ending at 94, the record's
  // length.
  w1.put(1, 2, "W1")
      .put(3, 14, kal::TamFixoR(cnpj, 14))
      .put(17, 14, kal::TamFixo(e.ie, 14))
      .put(31, 14, kal::TamFixo(e.im, 14))
      .put(45, 50, kal::TamFixo(e.razaoSocial, 50));
  linhas.push_back(w1.str());

  FixedRecord w2("W2", 94);
  w2.put(1, 2, "W2")
      .put(3, 14, kal::TamFixoR(CabeNoCampo(d.cnpj, 14, "W2", "NRCNPJZELMORA"), 14))
      .put(17, 14, kal::TamFixo(d.ie, 14))
      .put(31, 14, kal::TamFixo(d.im, 14))
      .put(45, 50, MaiusculasAscii(kal::TamFixo(d.razao, 50)));
  linhas.push_back(w2.str());

  FixedRecord w3("W3", 62);
  w3.put(1, 2, "W3").put(3, 50, MaiusculasAscii(kal::TamFixo(d.nome, 50))).put(53, 10, kal::TamFixo(d.versao, 10));
  linhas.push_back(w3.str());

  int contador = 0;
  for (cds.First(); !cds.Eof(); cds.Next()) {
    ++contador;
    // Twelve integer digits, a separator and two decimals make 15 characters, 14 without the
    // separator: 12.5 gives "00000000001250". A thirteenth integer digit makes the text too long,
    // and the check below throws.
    const std::string valor =
        cli::RetiraVirgula(kal::FormatFloat("000000000000.00", cds.FieldByName("VRVENDA").AsFloat()));
    FixedRecord w4("W4", 69);
    w4.put(1, 2, "W4")
        .put(3, 20, kal::TamFixo("Internet", 20))
        .put(23, 1, kal::TamFixo(cds.FieldByName("STATUS").AsString(), 1))
        .put(24, 9, CabeNoCampo(kal::Ajusta(cds.FieldByName("RE").AsString(), 9), 9, "W4", "RE"))
        .put(33, 13, std::string(13, '0'))
        .put(46, 10, std::string(10, '0'))
        .put(56, 14, CabeNoCampo(valor, 14, "W4", "VRVENDA"));
    linhas.push_back(w4.str());
  }

  // contador counts the W4 lines pushed above, so W5 must be built after the loop; three of them
  // give "000003".
  FixedRecord w5("W5", 36);
  w5.put(1, 2, "W5")
      .put(3, 14, kal::TamFixoR(cnpj, 14))
      .put(17, 14, kal::TamFixo(e.ie, 14))
      .put(31, 6, CabeNoCampo(kal::Ajusta(std::to_string(contador), 6), 6, "W5", "count of W4 lines"));
  linhas.push_back(w5.str());
  return linhas;
}

std::string NomeArquivoReqExterna(kal::TDateTime hoje) {
  return "RequisicaoExterna_" + kal::FormatDateTime("yyyymmdd", hoje) + ".TXT";
}

std::filesystem::path GeraReqExterna(const std::string& cdFilial, kal::TDateTime dataIni, kal::TDateTime dataFin,
                                     AmbienteReqExterna& amb) {
  if (!amb.station) throw std::logic_error("the external requisitions file was asked without its station");
  const station::StationValues& st = *amb.station;

  auto pacote = amb.busca ? amb.busca(cdFilial, dataIni, dataFin) : srv::getReqExterna(cdFilial, dataIni, dataFin);
  ds::Dataset proprio{"cdsReqExterna"};
  ds::Dataset& cds = amb.cdsReqExterna ? *amb.cdsReqExterna : proprio;
  {
    // The assignment replaces the whole dataset, so its name is read first and put back
    // afterwards.
    const std::string nome = cds.Name();
    cds = kal::MensagemMetodo(std::move(pacote), true, 0, "getReqExterna", kUnidade, "", st.IDESQUEMA);
    cds.SetName(nome);
  }
  const registers::Estabelecimento e = EstabelecimentoDaEstacao(st);
  // Tested before the lines are built, so an empty interval never reaches the writing step.
  if (cds.IsEmpty())
    throw std::runtime_error(std::string(kSemRequisicoes) + " " + kal::FormatDateTime("dd/mm/yyyy", dataIni) + " to " +
                             kal::FormatDateTime("dd/mm/yyyy", dataFin));

  const std::vector<std::string> linhas = LinhasReqExterna(cds, e, LeDesenvolvedora(amb.stationDir));
  std::filesystem::path arquivo = amb.diretorio / NomeArquivoReqExterna(amb.agora());
  // The callback must sign the path it is given rather than arquivo, since GravaAssinado chooses
  // what to pass.
  registers::GravaAssinado(arquivo, registers::BytesDoArquivo(linhas), [&](const std::filesystem::path& p) {
    if (amb.assina) {
      amb.assina(p);
    } else {
      std::string assinatura;
      sign::InstanciageraEad(p.string(), "1", assinatura);
    }
  });
  return arquivo;
}

bool geraArqReqExterna(const std::string& cdFilial, kal::TDateTime dataIni, kal::TDateTime dataFin,
                       std::string& fileName, AmbienteReqExterna& amb, std::string& motivo) {
  motivo.clear();
  try {
    // fileName changes only on success; after a failure it still holds what the caller put there.
    fileName = GeraReqExterna(cdFilial, dataIni, dataFin, amb).string();
    return true;
  } catch (const kal::Abort&) {
  } catch (const std::exception& e) {
    motivo = e.what();
  }
  return false;
}

}  // namespace cli::legal
