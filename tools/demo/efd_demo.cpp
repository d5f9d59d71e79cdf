/*
 * Supplies the demo month's rows and settings for the EFD ICMS/IPI file: one function inserts two
 * tax books through the store writer, the other returns fixed settings text and touches no store.
 */
#include "tools/demo/efd_demo.h"

#include "tools/demo/store_writer.h"

namespace demo {

void AddEfdBooks(StoreDb& db) {
  // clang-format off
  db.insert("LIVROMAGNETICO", {{"CDLIVROMAG", "11"}, {"NMLIVROMAG", "SPED FISCAL PERFIL B COM INVENTÁRIO"},
                               {"IDFINALIDADE", "0"}, {"IDPERFIL", "B"}, {"IDINVENTARIO", "S"}});
  // Codes 11 and 12 must stay clear of books 1, 2, 3 and 10, which the generator inserts in the
  // same table.
  db.insert("LIVROMAGNETICO", {{"CDLIVROMAG", "12"}, {"NMLIVROMAG", "SPED FISCAL SUBSTITUTO"},
                               {"IDFINALIDADE", "1"}, {"IDPERFIL", "A"}, {"IDINVENTARIO", "N"}});
  // clang-format on
}

std::string EfdSettingsText() {
  // Each setting ends in its own newline, so the text can be joined to other settings lines.
  return "# The accountant of the EFD ICMS/IPI file (register 0100) and the state's\n"
         "# revenue code of the ICMS due (E116).\n"
         "Sped.ContabilistaNome = Marcos Antunes Contabilidade\n"
         "Sped.ContabilistaCpf = 52998224725\n"
         "Sped.ContabilistaCrc = SC027345O8\n"
         "Sped.ContabilistaCep = 88015200\n"
         "Sped.ContabilistaEndereco = Rua Felipe Schmidt\n"
         "Sped.ContabilistaNumero = 515\n"
         "Sped.ContabilistaBairro = Centro\n"
         "Sped.ContabilistaFone = 4832254411\n"
         "Sped.ContabilistaEmail = fiscal@antunes.cnt.br\n"
         "Sped.ContabilistaCodMun = 4205407\n"
         "Sped.CodReceita = 10005\n";
}

}  // namespace demo
