// Route A of the EAD signature as the printer package offers it: the package
// hands the file to the station's signer, the signing package's GeraEad
// (key and form from the station's settings). Tests and a driver package can
// install another signer with the same call shape.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace dor00001 {

// Mode "1": append the EAD record to the file and return its signature text;
// mode "0": leave the file unchanged and return the signature text of all its
// bytes. Throws on failure.
using EadSigner = std::function<std::string(const std::filesystem::path& arquivo, std::string_view modo)>;

// An empty signer restores the station's signer.
void SetEadSigner(EadSigner signer);

// Signs through the installed signer. Throws std::runtime_error naming the
// file when the mode is neither "0" nor "1" or the file does not exist, and
// lets the signer's own errors through.
std::string AssinaEad(const std::filesystem::path& arquivo, std::string_view modo);

}  // namespace dor00001
