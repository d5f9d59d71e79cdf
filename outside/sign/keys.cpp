/*
 * Loads, creates and applies the 1024-bit RSA keys of the EAD signature through OpenSSL. Keys come
 * from PEM files, hexadecimal numbers or the station's settings, and are checked for size and,
 * where it is known, for the public exponent. A private key keeps its numbers and, when the public
 * exponent is known, an OpenSSL key object; without that object it signs by its own modular
 * arithmetic and cannot give a public key. Loading and signing throw on failure, while rawRecover
 * and pkcs1VerifyMd5 report it in their result. GenerateKeyFiles writes a new pair and leaves
 * neither file behind if writing fails.
 */
#include "sign/keys.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/decoder.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/params.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "kal/settings.h"
#include "kal/text.h"

namespace fs = std::filesystem;

namespace sign {

void EvpPkeyFree::operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
// Wipes the number before freeing it, since it may be a private exponent; public numbers go the
// same way.
void BignumFree::operator()(BIGNUM* b) const { BN_clear_free(b); }

namespace {

// Lets a unique_ptr release the OpenSSL object on every way out, including the exceptions thrown
// by fail.
struct CtxFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<EVP_PKEY_CTX, CtxFree>;
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;

// The reason OpenSSL gives for its last failure (never key material).
std::string opensslReason() {
  // Takes the oldest entry of the thread's error queue and drops the rest, so that a later failure
  // does not report a stale reason.
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "unknown error";
  char buf[256];
  ERR_error_string_n(code, buf, sizeof buf);
  return buf;
}

// For failed OpenSSL calls only: the message draws on the error queue. Checks made by this code
// itself throw directly, without that suffix.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what + " (" + opensslReason() + ")"); }

// Refuses a passphrase prompt: the signing key file is read unattended.
int noPassphrase(char*, int, int, void*) { return -1; }

// Checks length and digits before OpenSSL sees the text, because BN_hex2bn accepts a leading minus
// and stops quietly at the first other character. Messages give the label and a position counted
// from 1, not the digits, as the number may be the private exponent.
BignumPtr parseHex(std::string_view text, const char* label) {
  const std::string t = kal::Trim(text);
  if (t.empty()) throw std::runtime_error(std::string("EAD key: the ") + label + " is empty");
  if (t.size() > 2 * kBlockSize)
    throw std::runtime_error(std::string("EAD key: the ") + label + " has " + std::to_string(t.size()) +
                             " hexadecimal digits, at most 256 are allowed");
  for (std::size_t i = 0; i < t.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(t[i])))
      throw std::runtime_error(std::string("EAD key: the ") + label +
                               " holds a character that is not a hexadecimal digit at position " +
                               std::to_string(i + 1));
  // Starting from null makes BN_hex2bn allocate the number, which the returned pointer then owns.
  // It returns the count of digits read, so 0 means failure, while the text "0" gives 1.
  BIGNUM* bn = nullptr;
  if (BN_hex2bn(&bn, t.c_str()) == 0) fail(std::string("EAD key: cannot read the ") + label);
  return BignumPtr(bn);
}

// The caller owns the returned copy. Null means that the key does not carry this number, and
// callers must test for it.
BignumPtr getBn(const EVP_PKEY* pkey, const char* name) {
  BIGNUM* bn = nullptr;
  if (EVP_PKEY_get_bn_param(pkey, name, &bn) != 1) return nullptr;
  return BignumPtr(bn);
}

// Pads to 128 bytes, so leading zeros survive: 65537 becomes 250 zeros followed by 010001.
std::string hex128(const BIGNUM* bn) {
  std::uint8_t buf[kBlockSize];
  if (BN_bn2binpad(bn, buf, sizeof buf) != static_cast<int>(sizeof buf))
    throw std::runtime_error("EAD key: a key number does not fit in 1024 bits");
  static const char* digits = "0123456789ABCDEF";
  std::string r;
  r.reserve(2 * kBlockSize);
  for (std::uint8_t b : buf) {
    r += digits[b >> 4];
    r += digits[b & 15];
  }
  // The buffer may hold the private exponent; OPENSSL_cleanse is not optimised away as a plain
  // memset could be.
  OPENSSL_cleanse(buf, sizeof buf);
  return r;
}

// A null d gives a key with the public half only; otherwise the result is a key pair without the
// primes.
EvpPkeyPtr pkeyFromNumbers(const BIGNUM* n, const BIGNUM* e, const BIGNUM* d) {
  OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
  if (!bld) fail("EAD key: out of memory");
  OSSL_PARAM* params = nullptr;
  // The chain stops at the first failure, and the step for d is skipped when d is null. The
  // finished parameter array holds its own copies, so the builder can be freed on both paths.
  if (OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, n) != 1 ||
      OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, e) != 1 ||
      (d && OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_D, d) != 1) ||
      (params = OSSL_PARAM_BLD_to_param(bld)) == nullptr) {
    OSSL_PARAM_BLD_free(bld);
    fail("EAD key: cannot build the key");
  }
  OSSL_PARAM_BLD_free(bld);
  CtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* pkey = nullptr;
  const int ok = ctx && EVP_PKEY_fromdata_init(ctx.get()) == 1 &&
                 EVP_PKEY_fromdata(ctx.get(), &pkey, d ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params) == 1;
  // Freed only after EVP_PKEY_fromdata has used it, and before fail can throw, so that neither
  // path leaks it.
  OSSL_PARAM_free(params);
  if (!ok) fail("EAD key: cannot build the key");
  return EvpPkeyPtr(pkey);
}

void checkRsa1024(const EVP_PKEY* pkey, const std::string& source) {
  if (!EVP_PKEY_is_a(pkey, "RSA")) throw std::runtime_error(source + " does not hold an RSA key");
  // The size must be exact, because blocks have a fixed 128 bytes and records a fixed 256 digits.
  if (EVP_PKEY_get_bits(pkey) != kKeyBits)
    throw std::runtime_error(source + " holds a " + std::to_string(EVP_PKEY_get_bits(pkey)) +
                             "-bit key; the EAD signature needs a 1024-bit RSA key");
}

// A small public exponent lets a signature of the rules' form be forged
// from the public key alone (the rules leave the block's filler free, so a
// cube root of a block that starts with 0x10 and the digest passes under
// exponent 3): keys below 65537 are refused for signing and for checking.
void checkExponent(const BIGNUM* e, const std::string& source) {
  BignumPtr minimum(BN_new());
  if (!minimum || BN_set_word(minimum.get(), 65537) != 1) fail("EAD key: cannot check the public exponent");
  // 65537 itself passes.
  if (BN_cmp(e, minimum.get()) >= 0) return;
  char* dec = BN_bn2dec(e);
  const std::string value = dec ? dec : "?";
  // BN_bn2dec allocates with OpenSSL's allocator, so the text is copied first and released here; a
  // null is accepted.
  OPENSSL_free(dec);
  throw std::runtime_error(source + " has the public exponent " + value +
                           "; the EAD signature needs a public exponent of at least 65537 (hex 10001)");
}

// Stands directly before the digest in the block that pkcs1SignMd5 builds by hand. The standard
// fixes these bytes for MD5, so a change would make the signatures fail the check.
const std::uint8_t kMd5DigestInfo[] = {0x30, 0x20, 0x30, 0x0c, 0x06, 0x08, 0x2a, 0x86, 0x48,
                                       0x86, 0xf7, 0x0d, 0x02, 0x05, 0x05, 0x00, 0x04, 0x10};

}  // namespace

// ---------------------------------------------------------------- PrivateKey

PrivateKey::PrivateKey() = default;
// Moving hands over the numbers and the key object; the source is left without them and must not
// sign until it is assigned again.
PrivateKey::PrivateKey(PrivateKey&&) noexcept = default;
PrivateKey& PrivateKey::operator=(PrivateKey&&) noexcept = default;
PrivateKey::~PrivateKey() = default;

// Tests the file's type and mode before opening it, then the key's kind, size and exponent, so
// that each refusal names its own cause. The key is returned only with all three numbers present.
PrivateKey PrivateKey::FromPemFile(const fs::path& file) {
  struct stat st {};
  // stat follows symbolic links, so a link is judged by the type and mode of its target.
  if (::stat(file.c_str(), &st) != 0)
    throw std::runtime_error("EAD private key file " + file.string() + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode))
    throw std::runtime_error("EAD private key file " + file.string() + " is not a regular file");
  // 077 covers the group and other bits: 0640 & 077 = 040 is refused, while 0600 and 0400 pass.
  if ((st.st_mode & 077) != 0) {
    char mode[8];
    // 07777 drops the file type bits, leaving a text such as "0640".
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    throw std::runtime_error("EAD private key file " + file.string() +
                             " must be readable by its owner only (mode 0600), it has mode " + mode);
  }
  BioPtr bio(BIO_new_file(file.c_str(), "rb"));
  if (!bio) fail("cannot read EAD private key file " + file.string());
  // With noPassphrase as callback, an encrypted key fails to load instead of waiting for input at
  // a terminal.
  EVP_PKEY* raw = PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassphrase, nullptr);
  if (!raw) fail("EAD private key file " + file.string() + " does not hold a PEM private key without passphrase");
  EvpPkeyPtr pkey(raw);
  checkRsa1024(pkey.get(), "EAD private key file " + file.string());
  PrivateKey k;
  // The numbers are kept beside the key object because publicKey and the hexadecimal functions
  // read them from here.
  k.n_ = getBn(pkey.get(), OSSL_PKEY_PARAM_RSA_N);
  k.e_ = getBn(pkey.get(), OSSL_PKEY_PARAM_RSA_E);
  k.d_ = getBn(pkey.get(), OSSL_PKEY_PARAM_RSA_D);
  if (!k.n_ || !k.e_ || !k.d_)
    throw std::runtime_error("EAD private key file " + file.string() + " lacks a key number");
  checkExponent(k.e_.get(), "EAD private key file " + file.string());
  // Asks OpenSSL for constant-time arithmetic with the private exponent, so that running time does
  // not depend on its bits.
  BN_set_flags(k.d_.get(), BN_FLG_CONSTTIME);
  k.pkey_ = std::move(pkey);
  return k;
}

// Without a public exponent the key object stays empty: rawSign then does the arithmetic itself,
// and the trial below cannot run. The labels let messages name the setting a number came from.
PrivateKey PrivateKey::FromHex(std::string_view modulus, std::string_view privateExponent,
                               std::optional<std::string_view> publicExponent, const Labels& labels) {
  PrivateKey k;
  k.n_ = parseHex(modulus, labels.modulus);
  // Exactly 1024 bits means that the top bit is set. An RSA modulus is a product of odd primes,
  // and the Montgomery arithmetic in rawSign also needs it odd.
  if (BN_num_bits(k.n_.get()) != kKeyBits || !BN_is_odd(k.n_.get()))
    throw std::runtime_error(std::string("EAD key: the ") + labels.modulus +
                             " is not a 1024-bit RSA modulus (256 hexadecimal digits, odd)");
  k.d_ = parseHex(privateExponent, labels.privateExponent);
  if (BN_is_zero(k.d_.get()) || BN_cmp(k.d_.get(), k.n_.get()) >= 0)
    throw std::runtime_error(std::string("EAD key: the ") + labels.privateExponent +
                             " must be above zero and below the modulus");
  BN_set_flags(k.d_.get(), BN_FLG_CONSTTIME);
  if (publicExponent) {
    k.e_ = parseHex(*publicExponent, labels.publicExponent);
    // An exponent of 1 would leave each block unchanged, and an even one has no matching private
    // exponent. checkExponent then raises the lower limit to 65537.
    if (BN_is_one(k.e_.get()) || !BN_is_odd(k.e_.get()) || BN_cmp(k.e_.get(), k.n_.get()) >= 0)
      throw std::runtime_error(std::string("EAD key: the ") + labels.publicExponent +
                               " must be odd, above 1 and below the modulus");
    checkExponent(k.e_.get(), std::string("EAD key: the key (") + labels.publicExponent + ")");
    k.pkey_ = pkeyFromNumbers(k.n_.get(), k.e_.get(), k.d_.get());
    // A wrong number would sign files no one can check: prove the three
    // numbers belong together before the key is used.
    Block probe{};
    // 0x10 in front keeps the probe below the modulus. The other bytes are i * 37 cut to 8 bits,
    // so byte 7 is 259 - 256 = 3.
    probe[0] = 0x10;
    for (std::size_t i = 1; i < probe.size(); ++i) probe[i] = static_cast<std::uint8_t>(i * 37);
    // Signs with the private exponent and undoes it with the public one; getting the probe back
    // shows that the two belong to this modulus.
    const auto back = k.publicKey().rawRecover(k.rawSign(probe));
    if (!back || *back != probe)
      throw std::runtime_error(std::string("EAD key: the ") + labels.modulus + ", " + labels.privateExponent + " and " +
                               labels.publicExponent + " do not form one RSA key");
  }
  return k;
}

// Uses OpenSSL's default public exponent, 65537, which meets the limit of checkExponent.
PrivateKey PrivateKey::Generate() {
  EVP_PKEY* raw = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(kKeyBits));
  if (!raw) fail("cannot generate an RSA key");
  PrivateKey k;
  // Ownership is taken before the numbers are read, so a failure below still frees the key.
  k.pkey_.reset(raw);
  k.n_ = getBn(raw, OSSL_PKEY_PARAM_RSA_N);
  k.e_ = getBn(raw, OSSL_PKEY_PARAM_RSA_E);
  k.d_ = getBn(raw, OSSL_PKEY_PARAM_RSA_D);
  if (!k.n_ || !k.e_ || !k.d_) fail("cannot generate an RSA key");
  BN_set_flags(k.d_.get(), BN_FLG_CONSTTIME);
  return k;
}

// Applies the private key to exactly 128 bytes with no padding added. Both branches compute the
// same value; the key object is used when there is one. The block, read as a big-endian number,
// must be below the modulus, otherwise signing fails.
Block PrivateKey::rawSign(const Block& block) const {
  Block out{};
  if (pkey_) {
    CtxPtr ctx(EVP_PKEY_CTX_new(pkey_.get(), nullptr));
    // Goes in as the room available and comes back as the bytes written, which must again be 128.
    size_t len = out.size();
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) != 1 ||
        EVP_PKEY_sign(ctx.get(), out.data(), &len, block.data(), block.size()) != 1 || len != out.size())
      fail("cannot sign the EAD block");
    return out;
  }
  // Only modulus and private exponent: the bare operation block^d mod n.
  BN_CTX* ctx = BN_CTX_new();
  BN_MONT_CTX* mont = BN_MONT_CTX_new();
  BIGNUM* m = BN_bin2bn(block.data(), static_cast<int>(block.size()), nullptr);
  BIGNUM* s = BN_new();
  // The short-circuit order matters: the allocations are tested before use, and the Montgomery
  // context is set before the exponentiation. The result is padded to 128 bytes, so a small value
  // keeps its leading zeros.
  const bool ok = ctx && mont && m && s && BN_cmp(m, n_.get()) < 0 && BN_MONT_CTX_set(mont, n_.get(), ctx) == 1 &&
                  BN_mod_exp_mont_consttime(s, m, d_.get(), n_.get(), ctx, mont) == 1 &&
                  BN_bn2binpad(s, out.data(), static_cast<int>(out.size())) == static_cast<int>(out.size());
  // All four are released before fail can throw; the OpenSSL free functions accept null, so a
  // partly failed setup is handled too.
  BN_clear_free(s);
  BN_clear_free(m);
  BN_MONT_CTX_free(mont);
  BN_CTX_free(ctx);
  if (!ok) fail("cannot sign the EAD block");
  return out;
}

// With a key object OpenSSL builds the padding; without one the block is built here and goes
// through rawSign. PKCS#1 v1.5 signatures hold nothing random, so both ways give the same bytes.
Block PrivateKey::pkcs1SignMd5(const Md5Digest& digest) const {
  if (pkey_) {
    Block out{};
    CtxPtr ctx(EVP_PKEY_CTX_new(pkey_.get(), nullptr));
    // Null when no loaded provider offers MD5, which then counts as a failed signature.
    EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    size_t len = out.size();
    const bool ok = ctx && md5 && EVP_PKEY_sign_init(ctx.get()) == 1 &&
                    EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) == 1 &&
                    EVP_PKEY_CTX_set_signature_md(ctx.get(), md5) == 1 &&
                    EVP_PKEY_sign(ctx.get(), out.data(), &len, digest.data(), digest.size()) == 1 && len == out.size();
    EVP_MD_free(md5);
    if (!ok) fail("cannot sign with PKCS#1 and MD5");
    return out;
  }
  // The PKCS#1 v1.5 encoding: 00 01 FF..FF 00 DigestInfo(MD5) digest.
  Block em{};
  em[0] = 0x00;
  em[1] = 0x01;
  const std::size_t tail = sizeof kMd5DigestInfo + digest.size();
  // The tail is 18 + 16 = 34 bytes, so sep = 128 - 34 - 1 = 93: FF fills 2 to 92, the prefix 94 to
  // 111 and the digest 112 to 127.
  const std::size_t sep = em.size() - tail - 1;
  for (std::size_t i = 2; i < sep; ++i) em[i] = 0xFF;
  em[sep] = 0x00;
  std::memcpy(em.data() + sep + 1, kMd5DigestInfo, sizeof kMd5DigestInfo);
  std::memcpy(em.data() + sep + 1 + sizeof kMd5DigestInfo, digest.data(), digest.size());
  return rawSign(em);
}

// Builds a separate key object from modulus and public exponent, so the result carries no private
// number and does not depend on this key's lifetime.
PublicKey PrivateKey::publicKey() const {
  if (!e_) throw std::runtime_error("EAD key: the public exponent is not known");
  PublicKey p;
  p.pkey_ = pkeyFromNumbers(n_.get(), e_.get(), nullptr);
  return p;
}

std::string PrivateKey::modulusHex() const { return hex128(n_.get()); }
std::string PrivateKey::privateExponentHex() const { return hex128(d_.get()); }

// Returns the private key unencrypted in an ordinary string, which the caller has to wipe after
// use, as GenerateKeyFiles does. It needs the key object, so a key made from modulus and private
// exponent alone throws.
std::string PrivateKey::privatePem() const {
  if (!pkey_) throw std::runtime_error("EAD key: the public exponent is not known");
  BioPtr bio(BIO_new(BIO_s_secmem()));
  if (!bio || PEM_write_bio_PrivateKey(bio.get(), pkey_.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
    fail("cannot write the private key");
  // Points into the BIO and has no terminating zero, so the text is copied by length before the
  // BIO is freed.
  char* data = nullptr;
  const long len = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(len));
}

std::string PrivateKey::publicPem() const { return publicKey().pem(); }

// ----------------------------------------------------------------- PublicKey

PublicKey::PublicKey() = default;
PublicKey::PublicKey(PublicKey&&) noexcept = default;
PublicKey& PublicKey::operator=(PublicKey&&) noexcept = default;
PublicKey::~PublicKey() = default;

PublicKey PublicKey::FromPemFile(const fs::path& file) {
  BioPtr bio(BIO_new_file(file.c_str(), "rb"));
  if (!bio) fail("cannot read EAD public key file " + file.string());
  EVP_PKEY* raw = nullptr;
  // The selection 0 leaves open which half the PEM text holds, so a public and a private key file
  // are both read; only the type is fixed to RSA.
  OSSL_DECODER_CTX* dctx = OSSL_DECODER_CTX_new_for_pkey(&raw, "PEM", nullptr, "RSA", 0, nullptr, nullptr);
  const bool ok = dctx && OSSL_DECODER_from_bio(dctx, bio.get()) == 1 && raw;
  OSSL_DECODER_CTX_free(dctx);
  if (!ok) fail("EAD public key file " + file.string() + " does not hold a PEM RSA key");
  // Takes ownership, so the checks below may throw without leaking the key.
  EvpPkeyPtr pkey(raw);
  checkRsa1024(pkey.get(), "EAD public key file " + file.string());
  BignumPtr n = getBn(pkey.get(), OSSL_PKEY_PARAM_RSA_N);
  BignumPtr e = getBn(pkey.get(), OSSL_PKEY_PARAM_RSA_E);
  if (!n || !e) throw std::runtime_error("EAD public key file " + file.string() + " lacks a key number");
  checkExponent(e.get(), "EAD public key file " + file.string());
  // Only the public half is kept, even when a private key file was given.
  PublicKey p;
  p.pkey_ = pkeyFromNumbers(n.get(), e.get(), nullptr);
  return p;
}

// Messages speak only of "modulus" and "public exponent"; PublicKeyFromSettings adds the names of
// the settings.
PublicKey PublicKey::FromHex(std::string_view modulus, std::string_view publicExponent) {
  BignumPtr n = parseHex(modulus, "modulus");
  if (BN_num_bits(n.get()) != kKeyBits) throw std::runtime_error("EAD key: the modulus is not a 1024-bit RSA modulus");
  BignumPtr e = parseHex(publicExponent, "public exponent");
  checkExponent(e.get(), "EAD key: the public key");
  PublicKey p;
  p.pkey_ = pkeyFromNumbers(n.get(), e.get(), nullptr);
  return p;
}

// Applies the public exponent and returns all 128 bytes without judging them; the comparison is
// the caller's task. Any failure gives no value, as when the signature is not below the modulus.
std::optional<Block> PublicKey::rawRecover(const Block& signature) const {
  CtxPtr ctx(EVP_PKEY_CTX_new(pkey_.get(), nullptr));
  Block out{};
  size_t len = out.size();
  if (!ctx || EVP_PKEY_verify_recover_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) != 1 ||
      EVP_PKEY_verify_recover(ctx.get(), out.data(), &len, signature.data(), signature.size()) != 1 ||
      len != out.size()) {
    // Emptied so that a later, unrelated failure does not report this one's reason.
    ERR_clear_error();
    return std::nullopt;
  }
  return out;
}

// Only a result of 1 from EVP_PKEY_verify is a match: 0 means a mismatch and a negative value an
// error, and both become false here.
bool PublicKey::pkcs1VerifyMd5(const Block& signature, const Md5Digest& digest) const {
  CtxPtr ctx(EVP_PKEY_CTX_new(pkey_.get(), nullptr));
  EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
  const bool ok = ctx && md5 && EVP_PKEY_verify_init(ctx.get()) == 1 &&
                  EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) == 1 &&
                  EVP_PKEY_CTX_set_signature_md(ctx.get(), md5) == 1 &&
                  EVP_PKEY_verify(ctx.get(), signature.data(), signature.size(), digest.data(), digest.size()) == 1;
  EVP_MD_free(md5);
  // A plain mismatch leaves entries in the error queue too, so it is emptied whatever the outcome.
  ERR_clear_error();
  return ok;
}

std::string PublicKey::pem() const {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_PUBKEY(bio.get(), pkey_.get()) != 1) fail("cannot write the public key");
  char* data = nullptr;
  const long len = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(len));
}

// ------------------------------------------------------------------ key files

namespace {

// Creates the file (never replacing one) with the given mode and writes it.
void writeNewFile(const fs::path& file, std::string_view bytes, mode_t mode) {
  // O_EXCL makes the existence test and the creation one step, so a file that appears after the
  // check in GenerateKeyFiles is still not overwritten.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) {
    if (errno == EEXIST) throw std::runtime_error(file.string() + " already exists; an existing key is never replaced");
    throw std::runtime_error("cannot create " + file.string() + ": " + std::strerror(errno));
  }
  auto failWith = [&](const char* what) {
    // Saved first, because close and unlink may change errno. Removing the partial file keeps it
    // from blocking the next attempt.
    const std::string reason = std::strerror(errno);
    ::close(fd);
    ::unlink(file.c_str());
    throw std::runtime_error("cannot write " + file.string() + ": " + what + ": " + reason);
  };
  // The umask may have removed bits at creation: 0644 under umask 077 becomes 0600. This sets the
  // exact mode.
  if (::fchmod(fd, mode) != 0) failWith("chmod");
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than offered, so the loop goes on from done; a call interrupted
    // by a signal is repeated.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      failWith("write");
    }
    done += static_cast<std::size_t>(n);
  }
  // Success is reported only once the system has been asked to put the key on storage.
  if (::fsync(fd) != 0) failWith("sync");
  // Handled apart from failWith, which would close the descriptor a second time.
  if (::close(fd) != 0) {
    const std::string reason = std::strerror(errno);
    ::unlink(file.c_str());
    throw std::runtime_error("cannot write " + file.string() + ": " + reason);
  }
}

}  // namespace

// Both names are tested before the key is generated, so an existing file ends the call with
// nothing written. The private file is written first, and the public one only after that has
// succeeded.
KeyPairFiles GenerateKeyFiles(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) throw std::runtime_error("key directory " + dir.string() + " does not exist");
  KeyPairFiles files{dir / kPrivateKeyFileName, dir / kPublicKeyFileName};
  for (const auto& f : {files.privateFile, files.publicFile})
    if (fs::exists(fs::symlink_status(f, ec)))
      throw std::runtime_error(f.string() + " already exists; an existing key is never replaced");
  const PrivateKey key = PrivateKey::Generate();
  std::string pem = key.privatePem();
  try {
    writeNewFile(files.privateFile, pem, 0600);
  } catch (...) {
    // The private key text is wiped on the failing path as well as on the normal one below.
    OPENSSL_cleanse(pem.data(), pem.size());
    throw;
  }
  OPENSSL_cleanse(pem.data(), pem.size());
  try {
    // Reaching this point means that this call created the private file, so it may be removed if
    // the public one fails; half a pair would block the next attempt.
    writeNewFile(files.publicFile, key.publicPem(), 0644);
  } catch (...) {
    ::unlink(files.privateFile.c_str());
    throw;
  }
  return files;
}

// ----------------------------------------------------------------- settings

fs::path StationPath(const std::string& value) {
  // An absolute path is used unchanged; a relative one starts at the station's directory and not
  // at the process's working directory.
  fs::path p(value);
  if (p.is_relative()) p = kal::StationDir() / p;
  return p;
}

namespace {
// Unset and blank are treated alike, so a setting of "   " does not count as configured.
std::optional<std::string> setting(const char* name) {
  auto v = kal::settings().get(name);
  if (!v) return std::nullopt;
  std::string t = kal::Trim(*v);
  if (t.empty()) return std::nullopt;
  return t;
}
}  // namespace

PrivateKey PrivateKeyFromSettings() {
  const auto file = setting(kSettingKeyFile);
  const auto modulus = setting(kSettingModulus);
  const auto exponent = setting(kSettingPrivateExponent);
  // One of the numbers beside the key file is enough to refuse, so there is no silent choice
  // between two keys.
  if (file && (modulus || exponent))
    throw std::runtime_error(std::string("EAD key: set either ") + kSettingKeyFile + " or " + kSettingModulus +
                             " and " + kSettingPrivateExponent + ", not both");
  if (file) return PrivateKey::FromPemFile(StationPath(*file));
  if (!modulus && !exponent)
    throw std::runtime_error(std::string("no EAD signing key: set ") + kSettingKeyFile +
                             " (a private key file readable by its owner only) or " + kSettingModulus + " and " +
                             kSettingPrivateExponent);
  // Exactly one number is missing here, and the message names that one: with the modulus present
  // it is the private exponent.
  if (!modulus || !exponent)
    throw std::runtime_error(std::string("EAD key: setting ") + (modulus ? kSettingPrivateExponent : kSettingModulus) +
                             " is missing (both numbers are needed)");
  // Hexadecimal 10001 is 65537. As a value is always passed on, FromHex builds the key object and
  // runs its trial signature.
  const std::string e = setting(kSettingPublicExponent).value_or("10001");
  const PrivateKey::Labels labels{"setting EadKeyModulus", "setting EadKeyPrivateExponent",
                                  "setting EadKeyPublicExponent"};
  return PrivateKey::FromHex(*modulus, *exponent, e, labels);
}

// The first source found wins: the public key file, then the modulus, then the private key file.
// Unlike signing, setting several is no error, and the modulus is enough without a private
// exponent.
PublicKey PublicKeyFromSettings() {
  if (const auto pub = setting(kSettingPublicKeyFile)) return PublicKey::FromPemFile(StationPath(*pub));
  if (const auto modulus = setting(kSettingModulus)) {
    try {
      return PublicKey::FromHex(*modulus, setting(kSettingPublicExponent).value_or("10001"));
    } catch (const std::runtime_error& e) {
      throw std::runtime_error(std::string("settings ") + kSettingModulus + " and " + kSettingPublicExponent + ": " +
                               e.what());
    }
  }
  // The private key file must meet the same owner-only rule as for signing; only its public half
  // is returned.
  if (const auto file = setting(kSettingKeyFile)) return PrivateKey::FromPemFile(StationPath(*file)).publicKey();
  throw std::runtime_error(std::string("no EAD public key: give one or set ") + kSettingPublicKeyFile + " (or " +
                           kSettingModulus + ", or " + kSettingKeyFile + ")");
}

}  // namespace sign
