// Keys the EAD signature refuses, and files it refuses to check: under a
// public exponent of 3 a signature of the rules' form can be forged from the
// public key alone (the cube root of a block that starts with 0x10 and the
// digest, the filler left free), so such keys are refused for checking and
// signing; a 2048-bit key is refused for signing; a file with two EAD
// records is not valid.
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>

#include "kal/md5.h"
#include "openssl_check.h"
#include "sign/ead.h"
#include "sign/keys.h"

namespace fs = std::filesystem;
using namespace signtest;

namespace {

struct Bn {
  BIGNUM* p = BN_new();
  ~Bn() { BN_free(p); }
};

// The modulus of a PEM public key, in hexadecimal.
std::string modulusHex(const fs::path& publicFile) {
  FILE* f = std::fopen(publicFile.c_str(), "r");
  EVP_PKEY* k = f ? PEM_read_PUBKEY(f, nullptr, nullptr, nullptr) : nullptr;
  if (f) std::fclose(f);
  BIGNUM* n = nullptr;
  if (!k || EVP_PKEY_get_bn_param(k, OSSL_PKEY_PARAM_RSA_N, &n) != 1) throw std::runtime_error("no modulus");
  char* hex = BN_bn2hex(n);
  std::string r = hex;
  OPENSSL_free(hex);
  BN_free(n);
  EVP_PKEY_free(k);
  return r;
}

// The smallest s with s^3 >= x (binary search).
void cubeRootUp(BIGNUM* s, const BIGNUM* x, BN_CTX* ctx) {
  Bn lo, hi, mid, cube, three;
  BN_set_word(three.p, 3);
  BN_zero(lo.p);
  BN_one(hi.p);
  BN_lshift(hi.p, hi.p, (BN_num_bits(x) + 2) / 3 + 1);
  while (BN_cmp(lo.p, hi.p) < 0) {
    BN_add(mid.p, lo.p, hi.p);
    BN_rshift1(mid.p, mid.p);
    BN_exp(cube.p, mid.p, three.p, ctx);
    if (BN_cmp(cube.p, x) >= 0) BN_copy(hi.p, mid.p);
    else BN_add_word(BN_copy(lo.p, mid.p), 1);
  }
  BN_copy(s, lo.p);
}

}  // namespace

TEST(WeakKeys, AForgedSignatureUnderExponentThreeIsRefused) {
  TempDir dir;
  const fs::path priv = dir / "e3.pem", pub = dir / "e3_public.pem";
  std::string out;
  ASSERT_EQ(
      RunCommand("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -pkeyopt rsa_keygen_pubexp:3 -out " +
                     Quote(priv) + " && openssl pkey -in " + Quote(priv) + " -pubout -out " + Quote(pub),
                 &out),
      0)
      << out;
  fs::permissions(priv, fs::perms::owner_read | fs::perms::owner_write);

  // The forgery, made from the public key alone: the cube root of 0x10, the
  // digest and zero filler, rounded up, cubes to a block with that start.
  const std::string body = "U1TAMPERED\r\n";
  const kal::TMD5Digest d = kal::MD5String(body);
  sign::Md5Digest digest{};
  std::copy(d.begin(), d.end(), digest.begin());
  const sign::Block target = sign::RulesBlock(digest);
  Bn x, s, n, e, back;
  BN_CTX* ctx = BN_CTX_new();
  BN_bin2bn(target.data(), static_cast<int>(target.size()), x.p);
  cubeRootUp(s.p, x.p, ctx);
  BIGNUM* np = n.p;
  ASSERT_GT(BN_hex2bn(&np, modulusHex(pub).c_str()), 0);
  BN_set_word(e.p, 3);
  BN_mod_exp(back.p, s.p, e.p, n.p, ctx);
  BN_CTX_free(ctx);
  sign::Block recovered{};
  ASSERT_EQ(BN_bn2binpad(back.p, recovered.data(), static_cast<int>(recovered.size())), 128);
  ASSERT_TRUE(std::equal(target.begin(), target.begin() + 17, recovered.begin()))
      << "the forgery does not give the digest back: the test proves nothing";
  sign::Block forged{};
  BN_bn2binpad(s.p, forged.data(), static_cast<int>(forged.size()));
  WriteBytes(dir / "forged.txt", body + "EAD" + sign::ToHex(forged));

  // Refused for checking, as a file and as numbers, and for signing; the error says why.
  for (const auto& load : std::initializer_list<std::function<void()>>{
           [&] { sign::PublicKey::FromPemFile(pub); },
           [&] { sign::PublicKey::FromHex(modulusHex(pub), "3"); },
           [&] { sign::PrivateKey::FromPemFile(priv); },
       }) {
    try {
      load();
      ADD_FAILURE() << "a key with public exponent 3 was accepted";
    } catch (const std::runtime_error& err) {
      EXPECT_NE(std::string(err.what()).find("public exponent 3"), std::string::npos) << err.what();
      EXPECT_NE(std::string(err.what()).find("65537"), std::string::npos) << err.what();
    }
  }
}

TEST(WeakKeys, SigningNeedsA1024BitKey) {
  TempDir dir;
  const fs::path priv = dir / "big.pem";
  std::string out;
  ASSERT_EQ(RunCommand("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out " + Quote(priv), &out), 0)
      << out;
  fs::permissions(priv, fs::perms::owner_read | fs::perms::owner_write);
  try {
    sign::PrivateKey::FromPemFile(priv);
    ADD_FAILURE() << "a 2048-bit key was accepted for signing";
  } catch (const std::runtime_error& err) {
    EXPECT_NE(std::string(err.what()).find("2048-bit"), std::string::npos) << err.what();
    EXPECT_NE(std::string(err.what()).find("1024-bit"), std::string::npos) << err.what();
  }
}

TEST(WeakKeys, AFileWithTwoEadRecordsIsRefused) {
  TempDir dir;
  const OpensslKeyPair keys = MakeOpensslKeyPair(dir.path());
  const sign::PrivateKey key = sign::PrivateKey::FromPemFile(keys.privateFile);
  const sign::PublicKey pub = sign::PublicKey::FromPemFile(keys.publicFile);
  const std::string body = "U1123\r\n";
  const std::string once = body + "EAD" + sign::SignatureText(body, key, sign::EadForm::Rules);
  WriteBytes(dir / "once.txt", once);
  EXPECT_TRUE(sign::VerifyFile(dir / "once.txt", pub).valid);
  // Signed again over the first record: the last record is a good signature
  // of what precedes it, and the file is still refused.
  const std::string twice = once + "\r\n" + "EAD" + sign::SignatureText(once + "\r\n", key, sign::EadForm::Rules);
  WriteBytes(dir / "twice.txt", twice);
  const sign::Verification v = sign::VerifyFile(dir / "twice.txt", pub);
  EXPECT_FALSE(v.valid);
  EXPECT_NE(v.reason.find("more than one EAD record"), std::string::npos) << v.reason;
}
