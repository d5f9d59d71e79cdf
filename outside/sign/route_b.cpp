/*
 * Signs a file through a shared library opened at run time and turns the library's status codes
 * into exceptions. RouteBSignStep wraps InstanciageraEad, which finds the library's location,
 * loads it, reads the key numbers and lets generateEAD write into the caller's string. The library
 * comes first: when it is not usable, neither the mode nor the key settings are looked at. The
 * open handles, kept by location under one mutex, are the shared state.
 */
#include "sign/route_b.h"

#include <dlfcn.h>

#include <openssl/crypto.h>

#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "kal/install_layout.h"
#include "kal/rtl.h"
#include "kal/settings.h"
#include "kal/text.h"
#include "sign/keys.h"
#include "sign/sign_bema_abi.h"

namespace fs = std::filesystem;

namespace sign {

namespace {

struct Library {
  generateEAD_fn generateEAD = nullptr;
};

std::mutex& libraryMutex() {
  static std::mutex m;
  return m;
}

// Libraries stay loaded until the process ends, as the loader keeps them.
std::map<std::string, void*>& loaded() {
  static std::map<std::string, void*> handles;
  return handles;
}

std::optional<Library> loadLibrary(const std::string& location) {
  std::lock_guard lock(libraryMutex());
  // The reference points into the map, so dlopen's result is stored in place and a later call with
  // the same location skips dlopen. A failed open erases the new null entry again.
  void*& handle = loaded()[location];
  if (!handle) handle = ::dlopen(location.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    loaded().erase(location);
    return std::nullopt;
  }
  Library lib;
  // All four functions are demanded though only generateEAD is called; a library lacking one is
  // refused, yet its handle stays in the map.
  for (const char* name : {"setLibType", "genkkey", "generateEAD", "validateFile"}) {
    ::dlerror();
    void* fn = ::dlsym(handle, name);
    if (!fn) return std::nullopt;
    if (std::string_view(name) == "generateEAD") lib.generateEAD = reinterpret_cast<generateEAD_fn>(fn);
  }
  return lib;
}

const char* codeMeaning(int code) {
  switch (code) {
    case SIGN_BEMA_BAD_ARGUMENT: return "a bad argument (file name or mode)";
    case SIGN_BEMA_BAD_KEY: return "the key numbers are not a 1024-bit RSA key";
    case SIGN_BEMA_FILE_ERROR: return "the file cannot be read or replaced, or is already signed";
    default: return "an internal error";
  }
}

// The two key numbers: the settings' texts, or those of the key file.
std::pair<std::string, std::string> keyNumbers() {
  const std::string file = kal::Trim(kal::settings().value(kSettingKeyFile));
  const std::string n = kal::Trim(kal::settings().value(kSettingModulus));
  const std::string d = kal::Trim(kal::settings().value(kSettingPrivateExponent));
  if (!file.empty() && n.empty() && d.empty()) {
    const PrivateKey key = PrivateKey::FromPemFile(StationPath(file));
    return {key.modulusHex(), key.privateExponentHex()};
  }
  if (!file.empty() || n.empty() || d.empty()) {
    // Both forms, neither or one number alone: the signing key's own checks
    // name what is wrong.
    PrivateKeyFromSettings();
    throw std::runtime_error("the EAD key settings are incomplete");
  }
  return {n, d};
}

}  // namespace

std::string SignLibraryLocation() {
  const std::string value = kal::Trim(kal::settings().value(kSettingLibrary, kDefaultLibraryName));
  // A setting that is present but blank also falls back to the default name.
  std::string name = value.empty() ? std::string(kDefaultLibraryName) : value;
  if (name.find('/') != std::string::npos) return StationPath(name).string();
  if (kal::HasPrivateLibrary(name)) return kal::FindPrivateLibrary(name).string();
  return name;
}

void InstanciageraEad(const std::string& fileName, const std::string& mode, std::string& signature) {
  const std::optional<Library> lib = loadLibrary(SignLibraryLocation());
  if (!lib) return;
  // The size must be set first: generateEAD writes 2 * 128 = 256 characters straight into this
  // buffer.
  signature.assign(2 * kBlockSize, ' ');
  const int modeNumber = kal::StrToInt(mode);
  auto [n, d] = keyNumbers();
  const int code = lib->generateEAD(fileName.c_str(), n.c_str(), d.c_str(), signature.data(), modeNumber);
  // Wiped before the code is examined, so this copy of the private exponent is cleared also when
  // the throw follows.
  OPENSSL_cleanse(d.data(), d.size());
  if (code != SIGN_BEMA_OK)
    throw std::runtime_error("the signing library " + SignLibraryLocation() + " could not sign " + fileName + ": " +
                             codeMeaning(code) + " (code " + std::to_string(code) + ")");
}

kal::SignStep RouteBSignStep() {
  return [](const fs::path& temporario) {
    std::string assinatura;
    InstanciageraEad(temporario.string(), "1", assinatura);
    return assinatura;
  };
}

}  // namespace sign
