/*
 * Serves the fiscal printer movement, the NF-e notes and the manual-document sales by binding the
 * caller's keys to named datasets. Four helpers build the parameter lists, so services that filter
 * alike share the same names: by printer, by printer with register, by branch, and by branch with
 * register. The single services leave error handling to PacketService, while getDadosMovtoECF
 * opens seven datasets under one try block and returns all of them or one error text.
 */
#include "Srv_kal00700/services_redz.h"

namespace srv {

namespace {

// Parameter names must match those in the statements; the reduction queries use P_DTREDINI and
// P_DTREDFIN, unlike the P_DATAINI and P_DATAFIN of branchPeriod.
Bindings period(const std::string& nrSerie, kal::TDateTime dtIni, kal::TDateTime dtFin) {
  return {{"P_NRSERIEREDZ", nrSerie}, {"P_DTREDINI", dtIni}, {"P_DTREDFIN", dtFin}};
}

// Extends the printer's period with branch and register, for the queries on sales, items and
// payments.
Bindings movement(const std::string& nrSerie, const std::string& cdFilial, const std::string& cdCaixa,
                  kal::TDateTime dtIni, kal::TDateTime dtFin) {
  Bindings b = period(nrSerie, dtIni, dtFin);
  b.emplace_back("P_CDFILIAL", cdFilial);
  b.emplace_back("P_CDCAIXA", cdCaixa);
  return b;
}

// Has no printer serial: notes are selected by branch and period alone.
Bindings branchPeriod(const std::string& cdFilial, kal::TDateTime dataIni, kal::TDateTime dataFin) {
  return {{"P_DATAINI", dataIni}, {"P_DATAFIN", dataFin}, {"P_CDFILIAL", cdFilial}};
}

// Adds the register to branchPeriod, for sales that are tied to a register but not to a printer.
Bindings registerPeriod(const std::string& cdFilial, const std::string& cdCaixa, kal::TDateTime dataIni,
                        kal::TDateTime dataFin) {
  Bindings b = branchPeriod(cdFilial, dataIni, dataFin);
  b.emplace_back("P_CDCAIXA", cdCaixa);
  return b;
}

}  // namespace

Packet GetDadosRedZ(const std::string& nrSerie, kal::TDateTime dtIni, kal::TDateTime dtFin) {
  return PacketService("adqDadosRedZ", ErrorForm::E, period(nrSerie, dtIni, dtFin));
}

Packet DadosImposRedZ(const std::string& nrSerie, kal::TDateTime dtIni, kal::TDateTime dtFin) {
  return PacketService("adqDadosImposRedZ", ErrorForm::E, period(nrSerie, dtIni, dtFin));
}

Packet DadosVenda(const std::string& nrSerie, const std::string& cdFilial, const std::string& cdCaixa,
                  kal::TDateTime dtIni, kal::TDateTime dtFin) {
  return PacketService("adqDadosVenda", ErrorForm::E, movement(nrSerie, cdFilial, cdCaixa, dtIni, dtFin));
}

Packet DetalhesVenda(const std::string& nrSerie, const std::string& cdFilial, const std::string& cdCaixa,
                     kal::TDateTime dtIni, kal::TDateTime dtFin) {
  return PacketService("adqDetalhesVenda", ErrorForm::E, movement(nrSerie, cdFilial, cdCaixa, dtIni, dtFin));
}

Packet DocsEmitidos(const std::string& nrSerie, kal::TDateTime dtIni, kal::TDateTime dtFin) {
  return PacketService("adqDocsEmitidos", ErrorForm::E, period(nrSerie, dtIni, dtFin));
}

Packet MeiosPagamentos(const std::string& nrSerie, const std::string& cdFilial, const std::string& cdCaixa,
                       kal::TDateTime dtIni, kal::TDateTime dtFin) {
  return PacketService("adqMeiosPagamentos", ErrorForm::E, movement(nrSerie, cdFilial, cdCaixa, dtIni, dtFin));
}

Packet TotalizadorRedz(const std::string& nrSerie, kal::TDateTime dtIni, kal::TDateTime dtFin) {
  return PacketService("adqTotalizadorRedz", ErrorForm::E, period(nrSerie, dtIni, dtFin));
}

Packet getPequisaECF() { return PacketService("adqPesquisaECF", ErrorForm::E, {}); }

Packet DadosNotaFiscal(const std::string& cdFilial, kal::TDateTime dataIni, kal::TDateTime dataFin) {
  return PacketService("adqDadosNotaFiscal", ErrorForm::E, branchPeriod(cdFilial, dataIni, dataFin));
}

Packet DetalhesNotaFiscal(const std::string& cdFilial, kal::TDateTime dataIni, kal::TDateTime dataFin) {
  return PacketService("adqDetalhesNotaFiscal", ErrorForm::E, branchPeriod(cdFilial, dataIni, dataFin));
}

Packet DadosVendaManual(const std::string& cdFilial, const std::string& cdCaixa, kal::TDateTime dataIni,
                        kal::TDateTime dataFin) {
  return PacketService("adqDadosVendaManual", ErrorForm::E, registerPeriod(cdFilial, cdCaixa, dataIni, dataFin));
}

Packet DetalhesVendaManual(const std::string& cdFilial, const std::string& cdCaixa, kal::TDateTime dataIni,
                           kal::TDateTime dataFin) {
  return PacketService("adqDetalhesVendaManual", ErrorForm::E, registerPeriod(cdFilial, cdCaixa, dataIni, dataFin));
}

// Gives the same datasets and bindings as the seven single services, but a failure in any one
// drops the packets already opened, so a caller never receives a partial movement.
MovtoResult getDadosMovtoECF(const std::string& /*cdFilial: accepted, not used*/,
                             const std::string& /*cdCaixa: accepted, not used*/, const std::string& nrSerie,
                             const std::string& cdFilialMov, const std::string& cdCaixaMov, kal::TDateTime dtIni,
                             kal::TDateTime dtFin) {
  // The order must follow MovtoPacket, because the loop index serves both as position here and as
  // enum value. A new packet needs an entry in both and, if it filters by register, in the
  // withRegister test.
  static constexpr const char* kDatasets[kMovtoPackets] = {
      "adqDadosRedZ",    "adqDadosImposRedZ",  "adqDadosVenda",     "adqDetalhesVenda",
      "adqDocsEmitidos", "adqMeiosPagamentos", "adqTotalizadorRedz"};
  try {
    const Bindings byPrinter = period(nrSerie, dtIni, dtFin);
    const Bindings byRegister = movement(nrSerie, cdFilialMov, cdCaixaMov, dtIni, dtFin);
    MovtoECF packets;
    packets.reserve(kMovtoPackets);
    for (int i = 0; i < kMovtoPackets; ++i) {
      // Only sales, items and payments take branch and register; for instance index 2 is bound
      // with five parameters and index 4, the non-fiscal documents, with three.
      const bool withRegister = i == kMovtoDadosVenda || i == kMovtoDetalhesVenda || i == kMovtoMeiosPagamentos;
      packets.push_back(OpenDataset(kDatasets[i], withRegister ? byRegister : byPrinter));
    }
    return packets;
  } catch (const std::exception& e) {
    // Also reached when building the bindings fails, since they are made inside the try block.
    return ErrorTextOf(e, ErrorForm::E);
  }
}

}  // namespace srv
