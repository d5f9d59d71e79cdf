// The generator program: reads its command line, connects to the station's
// store, composes the requested file and leaves its lines in ARQSSINTEGRA
// for the station's branch, store and register, where the Menu Fiscal reads
// them back. What it did, and why it failed, goes to Dados/Log/TvlTab.log
// of the station; the process ends with status 0 only when the lines were
// stored.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Srv_kal00700/connection.h"
#include "tools/tvltab/linha_comando.h"
#include "tools/tvltab/sintegra.h"

namespace tvltab {

// Exit statuses.
inline constexpr int kOk = 0;
inline constexpr int kFalhou = 1;         // the file could not be made
inline constexpr int kLinhaInvalida = 2;  // the command line is not the generator's

// A layout the first field names that this build cannot compose, or a
// setting that is wrong.
struct GeracaoRecusada : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The settings of the Sintegra file: SintegraConvenio (1, 2, 3; default 3),
// SintegraNatureza (1, 2, 3; default 3), SintegraFinalidade (1, 2, 3, 5;
// default 1), SintegraRegistros60 (the letters of 60D, 60I and 60R the state
// asks for, default "D"). Throws GeracaoRecusada naming the key.
sintegra::Opcoes OpcoesSintegra();

// The file's lines for the layout the first field names: the one place the
// generator picks its composer.
std::vector<std::string> ComporArquivo(srv::TAdoConnection& loja, const LinhaComando& linha);

// Replaces the station's earlier rows with the lines (NRSEQSINTEGRA from 1,
// in file order) in one transaction: a failure leaves the earlier rows as
// they were. `aposLinha`, when given, runs after each stored line.
void GravaLinhas(srv::TAdoConnection& loja, const LinhaComando& linha, const std::vector<std::string>& linhas,
                 const std::function<void(std::size_t)>& aposLinha = {});

// The log file of the generator in the station directory.
std::filesystem::path ArquivoLog();

// The whole run for the arguments after the program's name: [--station DIR]
// and the command line text. Returns the exit status.
int Executa(const std::vector<std::string>& args);

}  // namespace tvltab
