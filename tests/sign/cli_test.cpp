// `menufiscal ead ...` as an integrator runs it, checked with openssl alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "openssl_check.h"
#include "sign/ead.h"
#include "sign/keys.h"

namespace fs = std::filesystem;
using namespace signtest;

namespace {

// Runs the built program as a separate process, so exit codes and printed messages are tested as a
// caller sees them. The station and the keys get sibling directories under one temporary
// directory.
class EadCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("MENUFISCAL_TEST_BIN");
    // A failed ASSERT in SetUp keeps the test body from running, so a missing binary is reported
    // once and not as a string of failed commands.
    ASSERT_NE(bin, nullptr) << "MENUFISCAL_TEST_BIN is not set";
    exe_ = fs::path(bin) / "menufiscal";
    ASSERT_TRUE(fs::exists(exe_)) << exe_;
    fs::create_directory(dir_ / "station");
    fs::create_directory(dir_ / "keys");
  }

  // Runs menufiscal with its own station directory and no inherited settings.
  int Menufiscal(const std::string& args, std::string* out) {
    // The two variables are removed from the environment because a key or form set on the machine
    // would change the outcome, above all in the tests that expect no key. The paths are quoted
    // for the shell.
    return RunCommand("env -u MENUFISCAL_EADKEYFILE -u MENUFISCAL_EADFORM " + Quote(exe_) + " --station " +
                          Quote(dir_ / "station") + " " + args,
                      out);
  }

  // Returns nothing because the ASSERT macros can be used only in void functions. The output is
  // kept so that a test can search it for key material.
  void Keygen() {
    std::string out;
    ASSERT_EQ(Menufiscal("ead keygen " + Quote(dir_ / "keys"), &out), 0) << out;
    keygenOutput_ = out;
  }

  fs::path Private() const { return dir_ / "keys" / "ead_private.pem"; }
  fs::path Public() const { return dir_ / "keys" / "ead_public.pem"; }

  TempDir dir_;
  fs::path exe_;
  std::string keygenOutput_;
};

TEST_F(EadCommandTest, KeygenWritesAPrivateFileForTheOwnerAndNeverReplacesIt) {
  Keygen();
  // The mask leaves just the permission bits, which must be exactly read and write for the owner.
  EXPECT_EQ(fs::status(Private()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_NE(ReadBytes(Public()).find("BEGIN PUBLIC KEY"), std::string::npos);
  EXPECT_EQ(keygenOutput_.find("BEGIN"), std::string::npos) << "key material printed";
  // Neither the PEM text nor the modulus may show up in the output; the first 32 digits are enough
  // to recognise the modulus.
  const std::string modulus = sign::PrivateKey::FromPemFile(Private()).modulusHex();
  EXPECT_EQ(keygenOutput_.find(modulus.substr(0, 32)), std::string::npos);
  const std::string before = ReadBytes(Private());
  std::string out;
  // A second run into the same directory must fail and leave the first key byte for byte, since
  // files already signed depend on it.
  EXPECT_EQ(Menufiscal("ead keygen " + Quote(dir_ / "keys"), &out), 1);
  EXPECT_NE(out.find("already exists"), std::string::npos) << out;
  EXPECT_EQ(ReadBytes(Private()), before);
}

TEST_F(EadCommandTest, SignedFileVerifiesWithOpensslAndWithVerify) {
  Keygen();
  const std::string body = "U1 LOJA CENTRAL\r\nA2 CAFÉ\r\n";
  const fs::path file = dir_ / "PAF ECF 20240116.txt";
  WriteBytes(file, body);
  std::string out;
  ASSERT_EQ(Menufiscal("ead sign " + Quote(file) + " --key " + Quote(Private()), &out), 0) << out;
  EXPECT_NE(out.find("rules' form"), std::string::npos) << out;
  const std::string bytes = ReadBytes(file);
  // 259 is "EAD" plus 256 hexadecimal digits. The body already ends with CR LF, so signing adds no
  // line break of its own.
  ASSERT_EQ(bytes.size(), body.size() + 259);
  EXPECT_TRUE(OpensslChecksRulesForm(dir_.path(), Public(), body, bytes.substr(body.size() + 3)));

  ASSERT_EQ(Menufiscal("ead verify " + Quote(file) + " --pubkey " + Quote(Public()), &out), 0) << out;
  EXPECT_NE(out.find("valid EAD signature, the rules' form"), std::string::npos) << out;

  std::string changed = bytes;
  // Index 3 is the L of LOJA, so the body changes while its length and the record stay the same.
  changed[3] = 'X';
  WriteBytes(file, changed);
  EXPECT_EQ(Menufiscal("ead verify " + Quote(file) + " --pubkey " + Quote(Public()), &out), 1);
  EXPECT_NE(out.find("not valid"), std::string::npos) << out;
  EXPECT_NE(out.find("changed after signing"), std::string::npos) << out;
}

TEST_F(EadCommandTest, SettingsChooseTheKeyAndThePkcs1Form) {
  Keygen();
  // The relative paths count from the station directory, where this file lies, and not from the
  // directory the command is run in. With these settings the commands below need neither --key nor
  // --pubkey nor --form.
  WriteBytes(dir_ / "station" / "menufiscal.conf",
             "EadKeyFile = ../keys/ead_private.pem\nEadForm = pkcs1\nEadPublicKeyFile = ../keys/ead_public.pem\n");
  const std::string body = "H1 TROCO\r\n";
  const fs::path file = dir_ / "troco.txt";
  WriteBytes(file, body);
  std::string out;
  ASSERT_EQ(Menufiscal("ead sign " + Quote(file), &out), 0) << out;
  EXPECT_NE(out.find("PKCS#1"), std::string::npos) << out;
  EXPECT_TRUE(OpensslChecksPkcs1Form(dir_.path(), Public(), body, ReadBytes(file).substr(body.size() + 3)));
  // The verifier is not told the form: it works it out from the signature and names it.
  ASSERT_EQ(Menufiscal("ead verify " + Quote(file), &out), 0) << out;
  EXPECT_NE(out.find("PKCS#1 v1.5 MD5 form"), std::string::npos) << out;
}

TEST_F(EadCommandTest, DetachedSignatureFileIsCheckedAgainstAllBytes) {
  Keygen();
  const fs::path data = dir_ / "MFD.MFD";
  // The zero bytes are added through a std::string constructor because a plain literal would end
  // at the first of them. The data must go through unchanged, with no line break completed at its
  // end.
  WriteBytes(data, std::string(2, '\0') + "\x01\xff binary\r\nno EAD here");
  const fs::path sig = dir_ / "MFDFISCAL.txt";
  WriteBytes(sig, "EAD" + sign::SignatureText(ReadBytes(data), sign::PrivateKey::FromPemFile(Private()),
                                              sign::EadForm::Rules));
  std::string out;
  EXPECT_EQ(
      Menufiscal("ead verify " + Quote(data) + " --pubkey " + Quote(Public()) + " --detached " + Quote(sig), &out), 0)
      << out;
  EXPECT_NE(out.find("rules' form"), std::string::npos) << out;
  // One byte added at the end is enough to break the signature, so the check covers the data to
  // its last byte.
  WriteBytes(data, ReadBytes(data) + "!");
  EXPECT_EQ(
      Menufiscal("ead verify " + Quote(data) + " --pubkey " + Quote(Public()) + " --detached " + Quote(sig), &out), 1);
  EXPECT_NE(out.find("MFDFISCAL.txt"), std::string::npos) << out;
}

TEST_F(EadCommandTest, RefusalsExitOneSayingWhy) {
  Keygen();
  const fs::path file = dir_ / "f.txt";
  WriteBytes(file, "U1\r\n");
  struct Case {
    const char* what;
    std::string args;
    const char* message;
  };
  // A copy is opened to others so that the real key stays usable for the remaining cases.
  fs::copy_file(Private(), dir_ / "open.pem");
  fs::permissions(dir_ / "open.pem", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  // The cases without --key or --pubkey rely on the station directory having no settings file. The
  // last one has a good key, so only the form can be the cause.
  const Case cases[] = {
      {"key open to others", "ead sign " + Quote(file) + " --key " + Quote(dir_ / "open.pem"),
       "readable by its owner only"},
      {"no key anywhere", "ead sign " + Quote(file), "no EAD signing key"},
      {"no public key anywhere", "ead verify " + Quote(file), "no EAD public key"},
      {"unsigned file", "ead verify " + Quote(file) + " --pubkey " + Quote(Public()),
       "does not end with an EAD record"},
      {"unknown form", "ead sign " + Quote(file) + " --key " + Quote(Private()) + " --form md5", "rules or pkcs1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    EXPECT_EQ(Menufiscal(c.args, &out), 1) << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    // A refusal must come before anything is written, so the file is compared after the verify
    // cases and the sign cases alike.
    EXPECT_EQ(ReadBytes(file), "U1\r\n");
  }
}

}  // namespace
