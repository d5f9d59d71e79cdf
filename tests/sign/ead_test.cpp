// The EAD record as the tax authority checks it: every signature written here
// is checked again by the openssl command line alone.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kal/faults.h"
#include "kal/files.h"
#include "kal/md5.h"
#include "kal/settings.h"
#include "openssl_check.h"
#include "sign/ead.h"
#include "sign/keys.h"

namespace fs = std::filesystem;
using namespace signtest;
using sign::EadForm;

namespace {

// An empty text passes, so the callers' check of the length is needed beside this one.
bool IsUpperHex(const std::string& s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

// One key pair serves the whole suite, since making it means running openssl, while each test gets
// its own directory for the files it signs. The key pair comes from openssl and not from the code
// under test, which keeps the two sides independent.
class EadTest : public ::testing::Test {
 protected:
  // keys_ holds the paths of files kept under keyDir_, so the directory has to live until the last
  // test is done.
  static void SetUpTestSuite() {
    keyDir_ = std::make_unique<TempDir>();
    keys_ = MakeOpensslKeyPair(keyDir_->path());
  }
  static void TearDownTestSuite() { keyDir_.reset(); }

  // The settings and the station directory belong to the process. They are set here and cleared
  // again in TearDown, so that no other suite inherits a key or a deleted directory.
  void SetUp() override {
    kal::settings().clear();
    kal::SetStationDir(dir_.path());
  }
  void TearDown() override {
    kal::settings().clear();
    kal::SetStationDir({});
  }

  static sign::PrivateKey Key() { return sign::PrivateKey::FromPemFile(keys_.privateFile); }
  static sign::PublicKey Public() { return sign::PublicKey::FromPemFile(keys_.publicFile); }

  // Takes the body without the record and the digits without "EAD", and picks the openssl check
  // for the form, since the two forms lay out the signed block differently.
  bool OpensslAccepts(const std::string& body, const std::string& hex, EadForm form) {
    return form == EadForm::Rules ? OpensslChecksRulesForm(dir_.path(), keys_.publicFile, body, hex)
                                  : OpensslChecksPkcs1Form(dir_.path(), keys_.publicFile, body, hex);
  }

  TempDir dir_;
  static inline std::unique_ptr<TempDir> keyDir_;
  static inline OpensslKeyPair keys_;
};

const EadForm kForms[] = {EadForm::Rules, EadForm::Pkcs1};

TEST_F(EadTest, SignedFilesCheckWithOpensslAlone) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string signedBody;  // what the hash must cover
  };
  // The text is turned into single-byte characters first, because the signature covers the bytes
  // of the file and not its characters.
  const std::string accented =
      kal::EncodeCodePage("E2AÇÚCAR CRISTAL  ÉÃÕ\r\nE2CAFÉ MOÍDO\r\n", kal::CodePage::Windows1252);
  ASSERT_NE(accented.find('\xC7'), std::string::npos);  // Ç as one Windows-1252 byte
  // An empty signedBody means that the bytes are signed as they are. Otherwise the last line is
  // completed before hashing, with the break the file already uses: LF in an LF-only file, and CR
  // LF where there is no break to go by. An empty file stays empty and gets just the record.
  const std::vector<Case> cases = {
      {"CR LF lines", "U1123456789012345SHOP\r\nA220240116DINHEIRO\r\n", ""},
      {"LF-only lines", "U1123\nA2456\n", ""},
      {"accented text in Windows-1252", accented, ""},
      {"last line lacks CR LF", "U1123\r\nA2456", "U1123\r\nA2456\r\n"},
      {"LF-only file whose last line lacks LF", "U1123\nA2456", "U1123\nA2456\n"},
      {"one line without a break", "U1123", "U1123\r\n"},
      {"empty file", "", ""},
  };
  for (const Case& c : cases) {
    for (EadForm form : kForms) {
      SCOPED_TRACE(std::string(c.what) + ", " + sign::FormName(form));
      const fs::path file = dir_ / "Registro PAF NFCE 01.txt";  // a name with blanks
      WriteBytes(file, c.bytes);
      const std::string hex = sign::AppendEadRecord(file, Key(), form);
      const std::string body = c.signedBody.empty() ? c.bytes : c.signedBody;
      // A 1024-bit key gives a signature of 128 bytes, two digits each.
      EXPECT_EQ(hex.size(), 256u);
      EXPECT_TRUE(IsUpperHex(hex));
      EXPECT_EQ(ReadBytes(file), body + "EAD" + hex);  // no line break after the record
      EXPECT_TRUE(OpensslAccepts(body, hex, form));
      // The form is not passed in; the verifier has to recognise it, and must not mistake one for
      // the other.
      const sign::Verification v = sign::VerifyFile(file, Public());
      EXPECT_TRUE(v.valid) << v.reason;
      EXPECT_EQ(v.form, form);
    }
  }
}

TEST_F(EadTest, SignatureWithLeadingZeroByteKeepsAll256Digits) {
  // About one signature in 128 to 256 starts with a zero byte; the search
  // over numbered contents is deterministic for the key.
  const sign::PrivateKey key = Key();
  // A number converted to hexadecimal without padding would lose such a leading zero and give 254
  // digits or fewer, which is why these signatures are sought out.
  for (EadForm form : kForms) {
    SCOPED_TRACE(sign::FormName(form));
    std::optional<std::string> body;
    // With one hit in at most about 256 tries, 20000 leave practically no chance of finding none.
    for (int i = 0; i < 20000 && !body; ++i) {
      const std::string candidate = "U1LINE " + std::to_string(i) + "\r\n";
      if (sign::SignatureText(candidate, key, form).substr(0, 2) == "00") body = candidate;
    }
    ASSERT_TRUE(body) << "no signature with a leading zero byte found";
    const fs::path file = dir_ / "zero.txt";
    WriteBytes(file, *body);
    // The same body, key and form give the same signature again, so the file gets the one found by
    // the search. The candidate ends with CR LF, hence nothing is added before the record.
    const std::string hex = sign::AppendEadRecord(file, key, form);
    EXPECT_EQ(hex.substr(0, 2), "00");
    EXPECT_EQ(hex.size(), 256u);
    EXPECT_EQ(ReadBytes(file).size(), body->size() + 3 + 256);
    EXPECT_TRUE(OpensslAccepts(*body, hex, form));
    EXPECT_TRUE(sign::VerifyFile(file, Public()).valid);
  }
}

TEST_F(EadTest, ChangedByteAnywhereIsRejected) {
  const std::string body = "U1123456\r\nA2CAFE 12,50\r\nE2ESTOQUE\r\n";
  for (EadForm form : kForms) {
    const fs::path file = dir_ / "f.txt";
    WriteBytes(file, body);
    sign::AppendEadRecord(file, Key(), form);
    const std::string good = ReadBytes(file);
    // The body's length is also the offset of the E of "EAD", so the digits start 3 further on and
    // the CR of the last line lies 2 before.
    const std::size_t record = body.size();
    struct Change {
      const char* what;
      std::size_t at;
    };
    for (const Change& ch :
         {Change{"first byte", 0}, Change{"middle of the body", 14}, Change{"CR of the last record", record - 2},
          Change{"first signature digit", record + 3}, Change{"last signature digit", good.size() - 1}}) {
      SCOPED_TRACE(std::string(ch.what) + ", " + sign::FormName(form));
      // The replacement below always differs from what was there: a '0' becomes '1', another
      // character becomes '0' within the signature and 'x' in the body. Within the record it stays
      // a hexadecimal digit, so the file fails on the signature and not on its format.
      std::string bad = good;
      // Another hexadecimal digit inside the record, another letter in the body.
      bad[ch.at] = bad[ch.at] == '0' ? '1' : (ch.at > record ? '0' : 'x');
      WriteBytes(file, bad);
      const sign::Verification v = sign::VerifyFile(file, Public());
      EXPECT_FALSE(v.valid);
      EXPECT_NE(v.reason.find("f.txt"), std::string::npos) << v.reason;
      // For a changed body openssl is asked as well, with the untouched digits, to show that the
      // refusal is not just this checker's own strictness.
      if (ch.at < record) {
        EXPECT_FALSE(OpensslAccepts(bad.substr(0, record), good.substr(record + 3), form));
      }
    }
  }
}

TEST_F(EadTest, CheckerAcceptsTrailingBreakLowerCaseAndFreeFiller) {
  const std::string body = "U1123\r\nA2456\r\n";
  for (EadForm form : kForms) {
    SCOPED_TRACE(sign::FormName(form));
    std::string hex = sign::SignatureText(body, Key(), form);
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& c : hex) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const fs::path file = dir_ / "lower.txt";
    // Files passed through other tools may gain a break at the end, so one CR LF after the record
    // is accepted, though the signer writes none.
    WriteBytes(file, body + "EAD" + hex + "\r\n");
    const sign::Verification v = sign::VerifyFile(file, Public());
    EXPECT_TRUE(v.valid) << v.reason;
    EXPECT_EQ(v.form, form);
  }
  // The rules leave bytes 17 to 127 free: another signer's filler is valid.
  const auto d = kal::MD5String(body);
  // The digest is copied because RulesBlock takes its own array type.
  sign::Md5Digest digest{};
  std::copy(d.begin(), d.end(), digest.begin());
  sign::Block block = sign::RulesBlock(digest);
  // Bytes 0 to 16 stay as RulesBlock made them; only the filler is replaced. A checker that
  // compared the whole block with one it built itself would fail here.
  for (std::size_t i = 17; i < block.size(); ++i) block[i] = 0x20;
  // The altered block is signed directly, since SignatureText would build its own filler.
  // VerifyRecord takes the body and the record apart, so no file is needed.
  const sign::Verification v = sign::VerifyRecord(body, "EAD" + sign::ToHex(Key().rawSign(block)), Public());
  EXPECT_TRUE(v.valid) << v.reason;
  EXPECT_EQ(v.form, EadForm::Rules);
}

TEST_F(EadTest, MalformedRecordsSayWhatIsWrong) {
  const std::string body = "U1123\r\n";
  const std::string hex = sign::SignatureText(body, Key(), EadForm::Rules);
  // Another key's signature, of a value below this key's modulus (about
  // half of them are not, and those are refused for that before the key
  // is looked at).
  auto otherKeySignature = [&] {
    // The probe file goes through the same checker, and its reason tells whether a candidate can
    // be used. With about half of the keys suitable, 32 failures in a row are next to impossible.
    const fs::path probe = dir_ / "probe.txt";
    for (int i = 0; i < 32; ++i) {
      std::string other = sign::SignatureText(body, sign::PrivateKey::Generate(), EadForm::Rules);
      WriteBytes(probe, body + "EAD" + other);
      if (sign::VerifyFile(probe, Public()).reason.find("not below the modulus") == std::string::npos) return other;
    }
    // ADD_FAILURE is used because ASSERT cannot stand in a function that returns a value.
    ADD_FAILURE() << "no key of 32 gave a signature below the modulus";
    return std::string();
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  // Positions in the messages count from 1 and include "EAD": the G comes after 3 letters and 10
  // digits, so it is at 14. A value of 256 F digits is the largest that fits and lies above any
  // 1024-bit modulus. A signature of other contents and one by another key are expected to give
  // the same wording.
  const std::vector<Case> cases = {
      {"no record", body, "does not end with an EAD record"},
      {"record not last", body + "EAD" + hex + "\r\nU2\r\n", "does not end with an EAD record"},
      {"255 digits", body + "EAD" + hex.substr(1), "has 255 characters after \"EAD\""},
      {"not a digit", body + "EAD" + hex.substr(0, 10) + "G" + hex.substr(11),
       "not a hexadecimal digit at position 14"},
      {"signed by another key", body + "EAD" + otherKeySignature(), "signed with another key"},
      // Another body's signature: a fresh key's signature could lie above this modulus.
      {"signature of other contents", body + "EAD" + sign::SignatureText("U1124\r\n", Key(), EadForm::Rules),
       "signed with another key"},
      {"value above the modulus", body + "EAD" + std::string(256, 'F'), "not below the modulus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = dir_ / "bad.txt";
    WriteBytes(file, c.bytes);
    const sign::Verification v = sign::VerifyFile(file, Public());
    EXPECT_FALSE(v.valid);
    EXPECT_NE(v.reason.find(c.reason), std::string::npos) << v.reason;
  }
}

TEST_F(EadTest, HexKeyNumbersSignLikeTheKeyFile) {
  // With or without the public exponent the key takes another road through
  // OpenSSL; every road must give the same bytes.
  const sign::PrivateKey pem = Key();
  // Both numbers are expected at full width, 256 digits, with leading zeros kept, as FromHex wants
  // them.
  const std::string n = pem.modulusHex(), d = pem.privateExponentHex();
  ASSERT_EQ(n.size(), 256u);
  ASSERT_EQ(d.size(), 256u);
  // The exponent is hexadecimal like the other two numbers: 10001 is 65537.
  const sign::PrivateKey withE = sign::PrivateKey::FromHex(n, d, std::string_view("10001"));
  std::string lower = d;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Lower-case digits are given here so that the case of a setting is covered too.
  const sign::PrivateKey bare = sign::PrivateKey::FromHex(n, lower, std::nullopt);
  const std::string body = "U1 any content\r\n";
  for (EadForm form : kForms) {
    SCOPED_TRACE(sign::FormName(form));
    const std::string expected = sign::SignatureText(body, pem, form);
    EXPECT_EQ(sign::SignatureText(body, withE, form), expected);
    EXPECT_EQ(sign::SignatureText(body, bare, form), expected);
    EXPECT_TRUE(OpensslAccepts(body, expected, form));
  }
}

TEST_F(EadTest, KeyFileMustBeReadableByItsOwnerOnly) {
  const fs::path copy = dir_ / "key.pem";
  fs::copy_file(keys_.privateFile, copy);
  // Each call sets the permissions as a whole, so the extra bits do not add up and each is refused
  // on its own account, write access included.
  for (fs::perms extra : {fs::perms::group_read, fs::perms::others_read, fs::perms::others_write}) {
    fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write | extra);
    try {
      sign::PrivateKey::FromPemFile(copy);
      ADD_FAILURE() << "a key file open to others was accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("readable by its owner only"), std::string::npos) << e.what();
      // The path must be in the message, so that whoever runs the station knows which file to
      // close.
      EXPECT_NE(std::string(e.what()).find(copy.string()), std::string::npos) << e.what();
    }
  }
  // Owner write is not required: a read-only key file is accepted as well.
  fs::permissions(copy, fs::perms::owner_read);
  EXPECT_NO_THROW(sign::PrivateKey::FromPemFile(copy));
}

TEST_F(EadTest, KeySettingErrorsNameTheSettingNeverTheDigits) {
  const sign::PrivateKey pem = Key();
  const std::string n = pem.modulusHex(), d = pem.privateExponentHex();
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, std::string>> values;
    const char* message;
  };
  // The values are built so that one check fails at a time. Cutting 2 digits makes the modulus one
  // byte short. Dropping the first digit and adding Z keeps the length at 256, so the bad
  // character is what gets reported, at the last position. 10003 is a valid number, but does not
  // belong to this modulus and private exponent.
  const std::vector<Case> cases = {
      {"nothing set", {}, "no EAD signing key"},
      {"modulus alone", {{"EadKeyModulus", n}}, "EadKeyPrivateExponent is missing"},
      {"short modulus", {{"EadKeyModulus", n.substr(2)}, {"EadKeyPrivateExponent", d}}, "setting EadKeyModulus"},
      {"not hexadecimal",
       {{"EadKeyModulus", n}, {"EadKeyPrivateExponent", d.substr(1) + "Z"}},
       "setting EadKeyPrivateExponent holds a character that is not a hexadecimal digit at position 256"},
      {"wrong public exponent",
       {{"EadKeyModulus", n}, {"EadKeyPrivateExponent", d}, {"EadKeyPublicExponent", "10003"}},
       "do not form one RSA key"},
      {"small public exponent",
       {{"EadKeyModulus", n}, {"EadKeyPrivateExponent", d}, {"EadKeyPublicExponent", "3"}},
       "public exponent 3; the EAD signature needs a public exponent of at least 65537"},
      {"file and numbers", {{"EadKeyFile", keys_.privateFile.string()}, {"EadKeyModulus", n}}, "not both"},
      {"missing file", {{"EadKeyFile", "no such key.pem"}}, "no such key.pem"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kal::settings().clear();
    // The settings are cleared before each case, as a number left from the one before would change
    // which rule is broken.
    for (const auto& [k, v] : c.values) kal::settings().set(k, v);
    try {
      sign::PrivateKeyFromSettings();
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      const std::string m = e.what();
      EXPECT_NE(m.find(c.message), std::string::npos) << m;
      // A run from the middle is searched for, so it would also be found in the values that were
      // shortened at the start.
      EXPECT_EQ(m.find(n.substr(10, 40)), std::string::npos) << "modulus digits in the message";
      EXPECT_EQ(m.find(d.substr(10, 40)), std::string::npos) << "private exponent digits in the message";
    }
  }
  // The numbers alone, as route B keeps them, and the settings' description masks them.
  kal::settings().clear();
  kal::settings().set("EadKeyModulus", n);
  kal::settings().set("EadKeyPrivateExponent", d);
  // No public exponent is set here, so this signs with the modulus and the private exponent alone
  // and must still match the key file.
  EXPECT_EQ(sign::SignatureText("x", sign::PrivateKeyFromSettings(), EadForm::Rules),
            sign::SignatureText("x", pem, EadForm::Rules));
  EXPECT_EQ(kal::settings().describe().find(d.substr(0, 40)), std::string::npos);
}

TEST_F(EadTest, GeraEadModeZeroSignsAllBytesForASeparateFile) {
  kal::settings().set("EadKeyFile", keys_.privateFile.string());
  // A memory dump: binary bytes, zero bytes, no line breaks.
  std::string dump;
  // 7 and 256 have no common factor, so 3000 steps run through every byte value, zero included,
  // more than once.
  for (int i = 0; i < 3000; ++i) dump += static_cast<char>((i * 7) % 256);
  const fs::path data = dir_ / "MFD FISCAL.MFD";
  WriteBytes(data, dump);
  // Mode "0" only returns the digits; the caller writes the record to a file of its own. The data
  // must be hashed as it is, with no line break completed.
  const std::string hex = sign::GeraEad(data, "0");
  EXPECT_EQ(ReadBytes(data), dump);  // the file stays as it was
  EXPECT_EQ(hex.size(), 256u);
  EXPECT_TRUE(OpensslAccepts(dump, hex, EadForm::Rules));
  const fs::path signature = dir_ / "MFDFISCAL.txt";
  WriteBytes(signature, "EAD" + hex);
  const sign::Verification v = sign::VerifyDetached(data, signature, Public());
  EXPECT_TRUE(v.valid) << v.reason;
  // The signature file is left alone and only the data grows by one byte.
  WriteBytes(data, dump + "x");
  EXPECT_FALSE(sign::VerifyDetached(data, signature, Public()).valid);
}

TEST_F(EadTest, GeraEadModeOneAppendsInTheFormOfTheSettings) {
  kal::settings().set("EadKeyFile", keys_.privateFile.string());
  // Upper case is accepted for the form, as the value is compared without regard to case.
  kal::settings().set("EadForm", "PKCS1");
  const fs::path file = dir_ / "TROCOCARTAO_01.txt";
  WriteBytes(file, "H1abc\r\nH2def\r\n");
  // Mode "1" writes the record into the file and returns the digits as well, so both can be
  // compared.
  const std::string hex = sign::GeraEad(file, "1");
  EXPECT_EQ(ReadBytes(file), "H1abc\r\nH2def\r\nEAD" + hex);
  EXPECT_TRUE(OpensslAccepts("H1abc\r\nH2def\r\n", hex, EadForm::Pkcs1));
  // Only the private key file is set, so the public key is derived from it.
  EXPECT_EQ(sign::VerifyFile(file, sign::PublicKeyFromSettings()).form, EadForm::Pkcs1);
}

TEST_F(EadTest, FailuresLeaveTheFileAsItWas) {
  const std::string body = "U1123\r\n";
  const fs::path file = dir_ / "f.txt";
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::pair<const char*, std::string>> settings;
    const char* mode;
    const char* message;
  };
  // A complete signed file. Signing it again would put a second record after the first, and the
  // first would become part of the signed text.
  const std::string signedText = body + "EAD" + sign::SignatureText(body, Key(), EadForm::Rules);
  const std::vector<Case> cases = {
      // clang-format off
      {"already signed", signedText, {{"EadKeyFile", keys_.privateFile.string()}}, "1", "already ends with an EAD record"},
      {"unknown form", body, {{"EadKeyFile", keys_.privateFile.string()}, {"EadForm", "sha256"}}, "1",
       "must be rules or pkcs1"},
      // clang-format on
      {"no key", body, {}, "1", "no EAD signing key"},
      {"unknown mode", body, {{"EadKeyFile", keys_.privateFile.string()}}, "S", "mode must be \"0\" or \"1\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kal::settings().clear();
    // A case lists all the settings it needs, because the loop has just cleared them.
    for (const auto& [k, v] : c.settings) kal::settings().set(k, v);
    WriteBytes(file, c.bytes);
    try {
      sign::GeraEad(file, c.mode);
      ADD_FAILURE() << "signed";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    // Compared after each failure, since a record written in part or a completed last line would
    // spoil the file for a second attempt.
    EXPECT_EQ(ReadBytes(file), c.bytes);
  }
  // Set again so that the missing file is the only thing that can fail, whatever the last case
  // left behind.
  kal::settings().set("EadKeyFile", keys_.privateFile.string());
  try {
    sign::GeraEad(dir_ / "missing.txt", "1");
    ADD_FAILURE() << "signed a missing file";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("missing.txt"), std::string::npos) << e.what();
  }
  // Opening a file for appending can create it, so a failed signing must not leave a new file
  // under the missing name.
  EXPECT_FALSE(fs::exists(dir_ / "missing.txt"));
}

TEST_F(EadTest, KeyFilesMadeHereSignAndAreNeverReplaced) {
  const sign::KeyPairFiles files = sign::GenerateKeyFiles(dir_.path());
  EXPECT_EQ(fs::status(files.privateFile).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  const std::string privateBefore = ReadBytes(files.privateFile);
  EXPECT_NE(privateBefore.find("BEGIN PRIVATE KEY"), std::string::npos);
  // openssl reads both files and the pair signs and checks.
  std::string out;
  // The status of a pipe is that of its last command, here head, so the key size in the text is
  // what shows that openssl could read the file.
  EXPECT_EQ(RunCommand("openssl pkey -in " + Quote(files.privateFile) + " -noout -text | head -1", &out), 0);
  EXPECT_NE(out.find("1024 bit"), std::string::npos) << out;
  const std::string body = "A2x\r\n";
  const std::string hex = sign::SignatureText(body, sign::PrivateKey::FromPemFile(files.privateFile), EadForm::Rules);
  EXPECT_TRUE(OpensslChecksRulesForm(dir_.path(), files.publicFile, body, hex));
  // The private file already exists, so a second call must throw before it writes, and the bytes
  // are compared to prove it.
  EXPECT_THROW(sign::GenerateKeyFiles(dir_.path()), std::runtime_error);
  EXPECT_EQ(ReadBytes(files.privateFile), privateBefore);
}

}  // namespace

// A streamed signed write's temporary file is signed from its writer's
// digest, the record added in place: the same bytes as signing a copy of it
// on its own, and a failed append leaves neither the target nor a temporary
// file. A file changed under the writer gets no shortcut and is refused.
TEST_F(EadTest, TheWritersTemporaryFileIsSignedInPlaceAsACopyWouldBe) {
  const std::string body = "U1 first line\r\nA2 second line\r\n";
  for (EadForm form : kForms) {
    // The reference: the same body written and signed as an ordinary file, without a streaming
    // writer.
    const fs::path alone = dir_.path() / "alone.txt";
    kal::WriteFileAtomic(alone, body);
    sign::AppendEadRecord(alone, Key(), form);

    const fs::path target = dir_.path() / "streamed.txt";
    std::optional<kal::TemporaryContents> seen;
    {
      kal::AtomicFileWriter w(target);
      // The body is split in the middle of a line to show that the digest runs on across the
      // pieces.
      w.Append(body.substr(0, 10));
      w.Append(body.substr(10));
      w.Commit([&](const fs::path& tmp) {
        // This has to be read before the record is appended, so that the size and digest are those
        // of the body alone.
        seen = kal::ContentsOfTemporary(tmp);
        return sign::AppendEadRecord(tmp, Key(), form);
      });
    }
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->size, body.size());
    EXPECT_EQ(seen->md5, kal::MD5String(body));
    EXPECT_EQ(kal::ReadFileBytes(target), kal::ReadFileBytes(alone)) << sign::FormName(form);
    // After the commit the target is an ordinary file, and the writer's digest must no longer be
    // offered for it.
    EXPECT_FALSE(kal::ContentsOfTemporary(target).has_value());
  }

  // The append fails: nothing is left behind.
  const fs::path failed = dir_.path() / "failed.txt";
  {
    // The fault hits writes to the temporary file only, recognised by a name that contains
    // ".failed.txt"; the target's own path is excluded. The hook is tied to this block, so the
    // writer used further down is not affected.
    kal::faults::ScopedHook hook([&](kal::faults::Step s, std::string_view what) {
      return s == kal::faults::Step::Write && what.find(".failed.txt") != std::string_view::npos &&
             what != failed.string();
    });
    kal::AtomicFileWriter w(failed);
    w.Append(body);
    EXPECT_THROW(w.Commit([&](const fs::path& tmp) { return sign::AppendEadRecord(tmp, Key(), EadForm::Rules); }),
                 std::runtime_error);
  }
  // One search covers both names, as the temporary file's name contains the target's.
  for (const auto& e : fs::directory_iterator(dir_.path()))
    EXPECT_EQ(e.path().filename().string().find("failed"), std::string::npos) << e.path();

  // Changed under the writer: signed as any file, then refused by the writer.
  const fs::path changed = dir_.path() / "changed.txt";
  kal::AtomicFileWriter w(changed);
  w.Append(body);
  EXPECT_THROW(w.Commit([&](const fs::path& tmp) {
    // The stream is closed at the end of the statement, so the extra line is on disk before the
    // next one looks. The file then no longer matches what the writer counted, and no contents are
    // offered.
    std::ofstream(tmp, std::ios::app) << "X1 a line the writer never wrote\r\n";
    EXPECT_FALSE(kal::ContentsOfTemporary(tmp).has_value());
    // Signing itself goes through, from the bytes really in the file. The exception comes from
    // Commit, which finds more than its own text and the record, and the target is never created.
    return sign::AppendEadRecord(tmp, Key(), EadForm::Rules);
  }),
               std::runtime_error);
  EXPECT_FALSE(fs::exists(changed));
}
