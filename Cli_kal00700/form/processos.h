#pragma once

#include <string_view>

namespace cli::form {

// True as soon as a running process of the machine has `name` as its
// executable's file name (without directory) or as its full path, letters
// compared in upper case.
bool ProcessoRodando(std::string_view name);

}  // namespace cli::form
