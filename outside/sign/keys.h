// The developer's RSA key of the EAD signature. It comes from a private key
// file (PEM, readable by its owner only) or from its numbers as hexadecimal
// text; key material is never printed, logged or put into an error text.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct bignum_st BIGNUM;

namespace sign {

// The EAD block and signature are 128 bytes: the key is a 1024-bit RSA key.
inline constexpr std::size_t kBlockSize = 128;
inline constexpr int kKeyBits = 1024;
using Block = std::array<std::uint8_t, kBlockSize>;
using Md5Digest = std::array<std::uint8_t, 16>;

struct EvpPkeyFree {
  void operator()(EVP_PKEY* p) const;
};
struct BignumFree {
  void operator()(BIGNUM* b) const;
};
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, EvpPkeyFree>;
using BignumPtr = std::unique_ptr<BIGNUM, BignumFree>;

class PublicKey;

class PrivateKey {
 public:
  // A PEM private key file (PKCS#8 or the traditional RSA form). Refused,
  // naming the file, when group or others have any access to it, when it
  // is not an RSA key or not of 1024 bits.
  static PrivateKey FromPemFile(const std::filesystem::path& file);
  // Modulus and private exponent as hexadecimal text (upper or lower case,
  // at most 256 digits; the modulus must have exactly 1024 bits). Without a
  // public exponent the key can sign but cannot check its own signatures.
  // With the public exponent, the three numbers are checked to form one key.
  // Errors name the number that is wrong (by the labels given), never its digits.
  struct Labels {
    const char* modulus = "modulus";
    const char* privateExponent = "private exponent";
    const char* publicExponent = "public exponent";
  };
  static PrivateKey FromHex(std::string_view modulus, std::string_view privateExponent,
                            std::optional<std::string_view> publicExponent, const Labels& labels);
  static PrivateKey FromHex(std::string_view modulus, std::string_view privateExponent,
                            std::optional<std::string_view> publicExponent) {
    return FromHex(modulus, privateExponent, publicExponent, Labels{});
  }
  // A fresh 1024-bit key with public exponent 65537.
  static PrivateKey Generate();

  // The raw private-key operation on a block smaller than the modulus.
  Block rawSign(const Block& block) const;
  // PKCS#1 v1.5 signature of an MD5 digest.
  Block pkcs1SignMd5(const Md5Digest& digest) const;

  bool hasPublicExponent() const { return e_ != nullptr; }
  // The public half (needs the public exponent).
  PublicKey publicKey() const;

  // The numbers as 256 upper-case hexadecimal digits each, leading zeros
  // kept: the form route B's library takes.
  std::string modulusHex() const;
  std::string privateExponentHex() const;

  // PEM texts (PKCS#8 private key, SubjectPublicKeyInfo public key).
  std::string privatePem() const;
  std::string publicPem() const;

  PrivateKey(PrivateKey&&) noexcept;
  PrivateKey& operator=(PrivateKey&&) noexcept;
  ~PrivateKey();

 private:
  PrivateKey();
  EvpPkeyPtr pkey_;  // the full key when the public exponent is known
  BignumPtr n_, d_, e_;
};

class PublicKey {
 public:
  // A PEM public key (SubjectPublicKeyInfo or "RSA PUBLIC KEY"); a private
  // key file is accepted too and only its public half is used.
  static PublicKey FromPemFile(const std::filesystem::path& file);
  static PublicKey FromHex(std::string_view modulus, std::string_view publicExponent);

  // The raw public-key operation; nullopt when the value is not below the
  // modulus (no signature of this key).
  std::optional<Block> rawRecover(const Block& signature) const;
  // True when the signature is the PKCS#1 v1.5 signature of this MD5 digest.
  bool pkcs1VerifyMd5(const Block& signature, const Md5Digest& digest) const;

  std::string pem() const;

  PublicKey(PublicKey&&) noexcept;
  PublicKey& operator=(PublicKey&&) noexcept;
  ~PublicKey();

 private:
  friend class PrivateKey;
  PublicKey();
  EvpPkeyPtr pkey_;
};

inline constexpr const char* kPrivateKeyFileName = "ead_private.pem";
inline constexpr const char* kPublicKeyFileName = "ead_public.pem";
struct KeyPairFiles {
  std::filesystem::path privateFile;
  std::filesystem::path publicFile;
};
// Writes a fresh key pair into dir: ead_private.pem (mode 0600) and
// ead_public.pem. Refuses to replace an existing key file; a failure leaves
// neither file behind.
KeyPairFiles GenerateKeyFiles(const std::filesystem::path& dir);

// Settings of the signing key (station settings; values never shown):
//   EadKeyFile             private key file, relative to the station directory
//   EadKeyModulus          the modulus, hexadecimal          } instead of
//   EadKeyPrivateExponent  the private exponent, hexadecimal } EadKeyFile
//   EadKeyPublicExponent   the public exponent, hexadecimal (default 10001)
//   EadPublicKeyFile       public key file for checking signatures
inline constexpr const char* kSettingKeyFile = "EadKeyFile";
inline constexpr const char* kSettingModulus = "EadKeyModulus";
inline constexpr const char* kSettingPrivateExponent = "EadKeyPrivateExponent";
inline constexpr const char* kSettingPublicExponent = "EadKeyPublicExponent";
inline constexpr const char* kSettingPublicKeyFile = "EadPublicKeyFile";

// The station's signing key. Throws std::runtime_error naming the settings
// when none is configured, when both forms are, or when one is invalid.
PrivateKey PrivateKeyFromSettings();
// The key for checking: EadPublicKeyFile, else the numbers
// (EadKeyModulus + EadKeyPublicExponent), else the public half of EadKeyFile.
PublicKey PublicKeyFromSettings();

// A path of a setting: relative paths are taken from the station directory.
std::filesystem::path StationPath(const std::string& value);

}  // namespace sign
