// A legal file is replaced only by a complete, signed file: the bytes go to
// a file of their own beside the target, the signing route appends the EAD
// record to that one, and only then is it renamed over the target. A failure
// anywhere leaves the target as it was (an older file of the same name
// stays) and no stray file behind.
#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "kal/files.h"

namespace cli::registers {

inline void GravaAssinado(const std::filesystem::path& destino, std::string_view bytes,
                          const std::function<void(const std::filesystem::path&)>& assina) {
  const std::filesystem::path novo = destino.parent_path() / ("." + destino.filename().string() + ".novo");
  struct Remove {
    const std::filesystem::path& p;
    bool ativo = true;
    ~Remove() {
      std::error_code ec;
      if (ativo) std::filesystem::remove(p, ec);
    }
  } remove{novo};
  kal::WriteFileAtomic(novo, bytes);
  assina(novo);
  std::error_code ec;
  std::filesystem::rename(novo, destino, ec);
  if (ec) throw std::runtime_error("cannot replace " + destino.string() + ": " + ec.message());
  remove.ativo = false;
}

// The lines as the legal files hold them: each in the station's code page
// followed by CR LF.
inline std::string BytesDoArquivo(const std::vector<std::string>& linhas) {
  const kal::CodePage cp = kal::StationCodePage();
  std::string bytes;
  for (const auto& l : linhas) {
    bytes += kal::EncodeCodePage(l, cp);
    bytes += "\r\n";
  }
  return bytes;
}

}  // namespace cli::registers
