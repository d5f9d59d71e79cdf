/*
 * Checks the mode and the file of an EAD request, then passes it to a replaceable process-wide
 * signer or, when that is empty, to sign::GeraEad.
 */
#include "dor00001/ead_route.h"

#include <stdexcept>

#include "sign/ead.h"

namespace dor00001 {

namespace {
EadSigner& signer() {
  static EadSigner s;
  return s;
}
}  // namespace

void SetEadSigner(EadSigner s) { signer() = std::move(s); }

std::string AssinaEad(const std::filesystem::path& arquivo, std::string_view modo) {
  if (modo != "0" && modo != "1")
    throw std::runtime_error("EAD of " + arquivo.string() + ": mode must be \"0\" or \"1\", got \"" +
                             std::string(modo) + "\"");
  // With an error_code a failed status query yields false instead of throwing, so it ends in the
  // exception below.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(arquivo, ec))
    throw std::runtime_error("EAD of " + arquivo.string() + ": the file does not exist");
  if (signer()) return signer()(arquivo, modo);
  return sign::GeraEad(arquivo, modo);
}

}  // namespace dor00001
