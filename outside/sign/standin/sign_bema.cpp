// The station's signing library, built as a shared library that the module
// loads at run time. It signs with the same EAD code as the fiscal printer
// layer; everything but its four C functions stays hidden.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>

#include "sign/ead.h"
#include "sign/sign_bema_abi.h"

#define SIGN_BEMA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::atomic<int> libType{0};

// The digits only: the signature's buffer takes no terminating zero, and
// genkkey writes its own after the key's numbers.
void copyHex(const std::string& hex, char* out) {
  std::memcpy(out, hex.data(), hex.size());  // NOLINT(bugprone-not-null-terminated-result)
}
}  // namespace

SIGN_BEMA_EXPORT int setLibType(int type) {
  if (type != 0 && type != 1) return SIGN_BEMA_BAD_ARGUMENT;
  libType = type;
  return SIGN_BEMA_OK;
}

SIGN_BEMA_EXPORT int genkkey(char* modulus, char* privateExponent) {
  if (!modulus || !privateExponent) return SIGN_BEMA_BAD_ARGUMENT;
  try {
    const sign::PrivateKey key = sign::PrivateKey::Generate();
    std::string n = key.modulusHex(), d = key.privateExponentHex();
    copyHex(n, modulus);
    modulus[n.size()] = '\0';
    copyHex(d, privateExponent);
    privateExponent[d.size()] = '\0';
    std::fill(d.begin(), d.end(), '\0');
    return SIGN_BEMA_OK;
  } catch (...) {
    return SIGN_BEMA_INTERNAL;
  }
}

SIGN_BEMA_EXPORT int generateEAD(const char* fileName, const char* modulus, const char* privateExponent,
                                 char* signature, int mode) {
  if (!fileName || !modulus || !privateExponent || !signature || (mode != 0 && mode != 1))
    return SIGN_BEMA_BAD_ARGUMENT;
  std::optional<sign::PrivateKey> key;
  try {
    key.emplace(sign::PrivateKey::FromHex(modulus, privateExponent, std::nullopt));
  } catch (const std::bad_alloc&) {
    return SIGN_BEMA_INTERNAL;
  } catch (...) {
    return SIGN_BEMA_BAD_KEY;
  }
  try {
    const sign::EadForm form = libType == 1 ? sign::EadForm::Pkcs1 : sign::EadForm::Rules;
    copyHex(sign::GeraEad(fileName, mode == 1 ? "1" : "0", *key, form), signature);
    return SIGN_BEMA_OK;
  } catch (const std::bad_alloc&) {
    return SIGN_BEMA_INTERNAL;
  } catch (...) {
    return SIGN_BEMA_FILE_ERROR;
  }
}

SIGN_BEMA_EXPORT int validateFile(const char* fileName, const char* modulus, const char* publicExponent) {
  if (!fileName || !modulus) return SIGN_BEMA_BAD_ARGUMENT;
  std::optional<sign::PublicKey> key;
  try {
    key.emplace(sign::PublicKey::FromHex(modulus, publicExponent && *publicExponent ? publicExponent : "10001"));
  } catch (...) {
    return SIGN_BEMA_BAD_KEY;
  }
  try {
    return sign::VerifyFile(fileName, *key).valid ? SIGN_BEMA_OK : SIGN_BEMA_NOT_VALID;
  } catch (...) {
    return SIGN_BEMA_FILE_ERROR;
  }
}
