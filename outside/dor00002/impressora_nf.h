// The station's non-fiscal printer: where the port CDPORTIMPNF3 leads and
// the bytes the printer is sent.
//
// The port is looked up first in the setting "PortaImpNF.<port>" (so a
// station moved over keeps its port names, "USB" or "COM1", and points them
// at this machine's printer); the port or its setting then names
//   tcp://host[:port]   a network printer (port 9100 when none),
//   /dev/...            a device (USB printer class, serial port, parallel port),
//   any other absolute path, or arquivo:RELATIVE (under the station): a file,
//                       the bytes appended;
// anything else is the station's paper spool ImpressoraNF/<port>.txt, where
// the text is kept as the operator reads it.
//
// Printers of the ESC/POS command set (the thermal receipt printers) get the
// initialisation, the code page selection, the text in that code page
// (setting ImpNFCodePage: 850 by default, 437, 858, 860 or 1252), a feed and
// the paper cut; the dot-matrix type and any type with "ImpNFEscPos.<type> = N"
// get the text in the code page and a form feed. A printer that cannot be
// reached throws std::runtime_error with the port and the reason; nothing is
// retried.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace dor00002 {

struct DestinoImpNF {
  enum class Tipo { Rede, Dispositivo, Arquivo, Spool };
  Tipo tipo = Tipo::Spool;
  std::string host;               // Rede
  std::string porta;              // Rede: the TCP port
  std::filesystem::path caminho;  // Dispositivo, Arquivo, Spool
  std::string descricao;          // what the operator is told: the port and where it leads
  bool criaPasta = false;         // a file of the station: its folder is made when missing
};

// Where the port leads on the station `stationDir`. Throws
// std::invalid_argument for a port or setting that cannot name a printer
// (a tcp:// without host, a relative file that leaves the station).
DestinoImpNF ResolvePortaImpNF(std::string_view cdPorta, const std::filesystem::path& stationDir);

// The text of the station's code page, one byte per character; characters
// the code page lacks are transliterated where the converter can, else "?".
std::string CodificaImpNF(std::string_view texto, int codePage);
// The code page of the non-fiscal printers (ImpNFCodePage).
int CodePageImpNF();
// True for the printer types that speak ESC/POS.
bool EscPosImpNF(std::string_view idTipoImpNf);

// The bytes the printer of that type receives for the text.
std::string BytesImpNF(std::string_view idTipoImpNf, std::string_view texto);

// Sends the bytes to the destination in one go. Throws std::runtime_error
// naming the port and the reason when it cannot be reached or refuses them.
void EnviaImpNF(const DestinoImpNF& destino, std::string_view bytes);

}  // namespace dor00002
