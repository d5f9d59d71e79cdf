// What the Sintegra file needs, read from the store for the branch and the
// period of the command line: the establishment, the reductions Z of every
// fiscal printer of the branch with their totalizers, the items of their
// valid coupons, the sales written on manual notes, the NF-e notes and the
// products.
#pragma once

#include <stdexcept>

#include "Srv_kal00700/connection.h"
#include "tools/tvltab/linha_comando.h"
#include "tools/tvltab/sintegra.h"

namespace tvltab {

// The store lacks what the file cannot do without (the company, the branch).
struct DadosAusentes : std::runtime_error {
  using std::runtime_error::runtime_error;
};

sintegra::Dados LeDadosSintegra(srv::TAdoConnection& loja, const LinhaComando& linha);

}  // namespace tvltab
