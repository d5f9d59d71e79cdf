/*
 * Builds the card-change file from the movements of one checkout station. geraArqvTrocoCartao
 * reports failures to the form; GeraTrocoCartao under it fetches the rows, gathers the station's
 * values into ValoresTroco, builds all the lines and then has them written and signed through the
 * printer layer. LinhasTrocoCartao takes its data only from its two arguments, so whatever a line
 * needs must be fetched before it is called.
 */
#include "Cli_kal00700/legal/troco_cartao.h"

#include <stdexcept>

#include "Cli_kal00700/format/format.h"
#include "Cli_kal00700/legal/campos_legais.h"
#include "Cli_kal00700/registers/grava_assinado.h"
#include "Cli_kal00700/registers/record.h"
#include "Cli_kal00700/registers/registros_paf.h"
#include "Cli_kal00700/registers/rules.h"
#include "Srv_kal00700/services_docs.h"
#include "dor00001/fiscal_printer.h"
#include "kal/rtl.h"
#include "kal/text.h"

namespace cli::legal {

using registers::FixedRecord;

namespace {

constexpr const char* kUnidade = "Cli_Kal00700";

std::string Texto(const ds::Dataset& row, std::string_view coluna) { return row.FieldByName(coluna).AsString(); }

// CNPJ, IE and IM as H1 and H9 write them.
FixedRecord& Registracoes(FixedRecord& r, const registers::Estabelecimento& e, std::string_view registro) {
  // These fields fill positions 3 to 44 in both records, so the caller's next field starts at 45.
  // The record comes back by reference to let the chain go on.
  return r.put(3, 14, kal::TamFixoR(CabeNoCampo(e.cnpj, 14, registro, "CDINSJUREMPR"), 14))
      .put(17, 14, kal::TamFixo(e.ie, 14))
      .put(31, 14, kal::TamFixo(e.im, 14));
}

}  // namespace

std::vector<std::string> LinhasTrocoCartao(ds::Dataset& cds, const ValoresTroco& v) {
  std::vector<std::string> linhas;
  const registers::Estabelecimento& e = v.estabelecimento;

  FixedRecord h1("H1", 162);
  // Registracoes heads the chain because it needs the record that put hands back; the last field
  // starts at 143 and ends at 162.
  Registracoes(h1.put(1, 2, "H1"), e, "H1")
      .put(45, 50, kal::TamFixo(e.razaoSocial, 50))
      .put(95, 20, kal::TamFixo(v.nrSerieEcf, 20))
      .put(115, 1, kal::TamFixo(v.mfAdicional, 1))
      .put(116, 7, kal::TamFixo("ECF-IF", 7))
      .put(123, 20, kal::TamFixo(registers::MarcaPorTipo(v.idTipoImpFis), 20))
      .put(143, 20, kal::TamFixo(registers::ModeloPorTipo(v.idTipoImpFis), 20));
  linhas.push_back(h1.str());

  int contador = 0;
  for (cds.First(); !cds.Eof(); cds.Next()) {
    const std::string comprador = Texto(cds, "NRINSCRCONS");
    // Skipped before the count goes up, so H9 matches the H2 lines written and not the rows read.
    if (kal::EmptyString(comprador)) continue;
    ++contador;
    // Document numbers are written as digits (and, in a CNPJ, letters):
    // a number stored with its punctuation loses it here.
    std::string administradora = cli::FormataCNPJ(Texto(cds, "CDADMINCART"));
    // A missing number is written as 14 zeros and does not drop the row, unlike a missing buyer.
    if (kal::EmptyString(administradora)) administradora = std::string(14, '0');
    FixedRecord h2("H2", 70);
    // Value and buyer are zero-filled before the check: 12.5 gives "0000000001250" and the CPF
    // "100.907.512-80" gives "00010090751280". Longer text is left to CabeNoCampo, which throws.
    h2.put(1, 2, "H2")
        .put(3, 14, kal::TamFixoR(CabeNoCampo(administradora, 14, "H2", "CDADMINCART"), 14))
        .put(17, 6, kal::TamFixoR(CabeNoCampo(Texto(cds, "NRCUPOMFIS"), 6, "H2", "NRCUPOMFIS"), 6))
        .put(23, 6, kal::TamFixoR(CabeNoCampo(Texto(cds, "NRCONTCUPOMFISC"), 6, "H2", "NRCONTCUPOMFISC"), 6))
        .put(29, 13,
             CabeNoCampo(
                 kal::Ajusta(cli::RetiraVirgula(kal::FormatFloat("#.00", cds.FieldByName("VRMOVIVEND").AsFloat())), 13),
                 13, "H2", "VRMOVIVEND"))
        .put(42, 8, registers::DataAAAAMMDD(cds.FieldByName("DTENTRVENDA").AsDateTime()))
        .put(50, 14, CabeNoCampo(kal::Ajusta(cli::FormataCNPJ(comprador), 14), 14, "H2", "NRINSCRCONS"))
        .put(64, 7, "0000000");
    linhas.push_back(h2.str());
  }

  // Written even when no row qualified: the file is then H1 and H9 with the count "000000".
  FixedRecord h9("H9", 50);
  Registracoes(h9.put(1, 2, "H9"), e, "H9")
      .put(45, 6, CabeNoCampo(kal::Ajusta(std::to_string(contador), 6), 6, "H9", "count of H2 lines"));
  linhas.push_back(h9.str());
  return linhas;
}

std::string NomeArquivoTroco(const std::string& cdFilial, const std::string& cdCaixa, kal::TDateTime hoje) {
  return "TROCOCARTAO_" + cdFilial + cdCaixa + kal::FormatDateTime("yyyymmdd", hoje) + ".TXT";
}

std::filesystem::path GeraTrocoCartao(const std::string& cdFilial, const std::string& cdCaixa, kal::TDateTime dataIni,
                                      kal::TDateTime dataFin, AmbienteTroco& amb) {
  // The printer is used only at the end, but its absence must stop the call before the service is
  // asked.
  if (!amb.station || !amb.printer)
    throw std::logic_error("the card-change file was asked without its station or fiscal printer layer");
  const station::StationValues& st = *amb.station;

  auto pacote = amb.busca ? amb.busca(cdFilial, cdCaixa, dataIni, dataFin)
                          : srv::getTrocoCartao(cdFilial, cdCaixa, dataIni, dataFin);
  ds::Dataset proprio{"cdsArqTrocoCart"};
  ds::Dataset& cds = amb.cdsArqTrocoCart ? *amb.cdsArqTrocoCart : proprio;
  {
    const std::string nome = cds.Name();
    cds = kal::MensagemMetodo(std::move(pacote), true, 0, "getTrocoCartao", kUnidade, "", st.IDESQUEMA);
    cds.SetName(nome);
  }

  ValoresTroco v;
  v.estabelecimento = EstabelecimentoDaEstacao(st);
  v.nrSerieEcf = station::StationSerial(amb.stationDir);
  v.mfAdicional = st.MFADICIONAL;
  v.idTipoImpFis = st.IDTIPOIMPFIS;
  const std::vector<std::string> linhas = LinhasTrocoCartao(cds, v);

  // The name carries the day of the run, not the interval's dates: a second run that day for the
  // same station gives the same name.
  std::filesystem::path arquivo = amb.diretorio / NomeArquivoTroco(cdFilial, cdCaixa, amb.agora());
  registers::GravaAssinado(arquivo, registers::BytesDoArquivo(linhas), [&](const std::filesystem::path& p) {
    std::string assinatura;
    amb.printer->geraEad(p, "1", assinatura);
  });
  return arquivo;
}

bool geraArqvTrocoCartao(const std::string& cdFilial, const std::string& cdCaixa, kal::TDateTime dataIni,
                         kal::TDateTime dataFin, std::string& fileName, AmbienteTroco& amb, std::string& motivo) {
  motivo.clear();
  try {
    // A failure leaves fileName as the caller passed it, so the result must be tested first.
    fileName = GeraTrocoCartao(cdFilial, cdCaixa, dataIni, dataFin, amb).string();
    return true;
  } catch (const kal::Abort&) {
    // already shown
  } catch (const std::exception& e) {
    motivo = e.what();
  }
  return false;
}

}  // namespace cli::legal
