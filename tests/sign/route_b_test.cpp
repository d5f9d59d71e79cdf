// Route B: the signing library loaded at run time, its absence, and the
// stand-in library's C functions.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kal/messages.h"
#include "kal/rtl.h"
#include "kal/settings.h"
#include "openssl_check.h"
#include "sign/ead.h"
#include "sign/keys.h"
#include "sign/route_b.h"
#include "sign/sign_bema_abi.h"

namespace fs = std::filesystem;
using namespace signtest;

namespace {

// Shares one generated key pair among the tests of the suite, while each test gets its own
// directory, message sink and empty settings. The settings, station directory and sink are
// process-wide, so both SetUp and TearDown reset them to keep one test from affecting the next.
class RouteBTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The directory has to outlive the tests, because keys_ holds paths into it and some tests
    // read the key files again.
    keyDir_ = std::make_unique<TempDir>();
    keys_ = MakeOpensslKeyPair(keyDir_->path());
    const sign::PrivateKey key = sign::PrivateKey::FromPemFile(keys_.privateFile);
    modulus_ = key.modulusHex();
    exponent_ = key.privateExponentHex();
  }
  // Removes the key files when the suite ends instead of leaving that to static destruction.
  static void TearDownTestSuite() { keyDir_.reset(); }

  void SetUp() override {
    kal::settings().clear();
    kal::SetStationDir(dir_.path());
    kal::SetMessageSink(&messages_);
  }
  void TearDown() override {
    // The sink points at a member of this fixture, so it is detached before the fixture is
    // destroyed.
    kal::SetMessageSink(nullptr);
    kal::settings().clear();
    kal::SetStationDir({});
  }

  // Sets a working library and key without clearing other settings; tests that need a bad or
  // missing value overwrite it afterwards.
  void UseLibrary(const std::string& path) {
    kal::settings().set(sign::kSettingLibrary, path);
    kal::settings().set("EadKeyModulus", modulus_);
    kal::settings().set("EadKeyPrivateExponent", exponent_);
  }

  TempDir dir_;
  kal::RecordingMessageSink messages_;
  static inline std::unique_ptr<TempDir> keyDir_;
  static inline OpensslKeyPair keys_;
  static inline std::string modulus_, exponent_;
};

// Opening a library that is already loaded yields the same copy, so the recording functions see
// what the module's own call stored. The handle stays open, which keeps the returned pointers
// valid. A library that cannot be opened or a missing name gives null.
template <class F>
F Symbol(const char* lib, const char* name) {
  void* handle = ::dlopen(lib, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  return reinterpret_cast<F>(::dlsym(handle, name));
}

TEST_F(RouteBTest, StandInLibraryAppendsTheRecordToAFileWithBlanksInItsName) {
  const std::string body = "J1 NFC-e 123\r\nJ2 ITEM AÇÚCAR\r\n";
  const fs::path file = dir_ / "Registro PAF NFCE 2024 01.txt";
  for (bool fromKeyFile : {false, true}) {
    SCOPED_TRACE(fromKeyFile ? "numbers from the key file" : "numbers from the settings");
    UseLibrary(SIGN_BEMA_LIB);
    if (fromKeyFile) {
      // Blanking both numbers leaves the key file as the one source of the key in this round.
      kal::settings().set("EadKeyModulus", "");
      kal::settings().set("EadKeyPrivateExponent", "");
      kal::settings().set("EadKeyFile", keys_.privateFile.string());
    }
    // The first round appended a record, so the body is written afresh before the second.
    WriteBytes(file, body);
    std::string out;
    sign::InstanciageraEad(file.string(), "1", out);
    ASSERT_EQ(out.size(), 256u);
    // The record is "EAD" plus 256 hexadecimal digits (128 bytes), and the signature covers just
    // the body before it.
    EXPECT_EQ(ReadBytes(file), body + "EAD" + out);
    EXPECT_TRUE(OpensslChecksRulesForm(dir_.path(), keys_.publicFile, body, out));
  }
  EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(RouteBTest, LibraryBesideTheExecutableIsFoundByName) {
  // The test programs are built into the same folder as the library.
  kal::settings().set("EadKeyModulus", modulus_);
  kal::settings().set("EadKeyPrivateExponent", exponent_);
  // The library setting is left unset here, so the location must come from the default search.
  // Asserting it first shows that the signature below comes from that library.
  ASSERT_EQ(fs::path(sign::SignLibraryLocation()), kal::ExecutableDir() / "libsign_bema.so");
  const fs::path file = dir_ / "VendasCPFCNPJ.txt";
  WriteBytes(file, "Z1\r\n");
  std::string out;
  sign::InstanciageraEad(file.string(), "1", out);
  EXPECT_TRUE(sign::VerifyFile(file, sign::PublicKey::FromPemFile(keys_.publicFile)).valid);
}

// Covers four ways of having no usable library. In each, the call must return quietly, with the
// output text, the file and the message list untouched.
TEST_F(RouteBTest, MissingOrIncompleteLibraryLeavesEverythingAsItWas) {
  const fs::path notALibrary = dir_ / "libsign_bema.so";
  WriteBytes(notALibrary, "this is text, not a shared library\n");
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"no such file", (dir_ / "absent" / "libsign_bema.so").string()},
      {"no such name", "libsign_bema_absent.so"},
      {"not a library", notALibrary.string()},
      {"validateFile missing", INCOMPLETE_LIB},
  };
  for (const auto& [what, location] : cases) {
    SCOPED_TRACE(what);
    // With no key settings, a call that went past the library check would have no key to work
    // with, so returning without an exception shows that the check comes first.
    kal::settings().clear();
    kal::settings().set(sign::kSettingLibrary, location);  // and no key settings at all
    const fs::path file = dir_ / "RequisicaoExterna_01.txt";
    WriteBytes(file, "W1\r\n");
    std::string out = "before";
    // Not even the mode is looked at before the library is there.
    EXPECT_NO_THROW(sign::InstanciageraEad(file.string(), "not a number", out));
    EXPECT_EQ(out, "before");
    EXPECT_EQ(ReadBytes(file), "W1\r\n");
  }
  EXPECT_TRUE(messages_.messages.empty());
}

// The key texts are not numbers and the named folder is never created: the recording library
// accepts both, so the comparison shows what the module passes on without any checking of its own.
TEST_F(RouteBTest, ArgumentsReachTheLibraryUnchangedAndTheTextKeeps256Characters) {
  UseLibrary(RECORDING_LIB);
  kal::settings().set("EadKeyModulus", "first key number");
  kal::settings().set("EadKeyPrivateExponent", "second key number");
  auto calls = Symbol<int (*)()>(RECORDING_LIB, "recordedCalls");
  ASSERT_NE(calls, nullptr);
  for (const auto& [mode, number] : {std::pair{"1", 1}, std::pair{"0", 0}}) {
    SCOPED_TRACE(mode);
    // The counter lives in the loaded library and keeps its value between rounds, so the test
    // compares against the count just before the call.
    const int before = calls();
    const std::string name = (dir_ / "dir with blanks" / "Vendas CPF CNPJ.txt").string();
    std::string out = "x";
    sign::InstanciageraEad(name, mode, out);
    ASSERT_EQ(calls(), before + 1);
    EXPECT_EQ(Symbol<const char* (*)()>(RECORDING_LIB, "recordedFileName")(), name);
    EXPECT_STREQ(Symbol<const char* (*)()>(RECORDING_LIB, "recordedKey1")(), "first key number");
    EXPECT_STREQ(Symbol<const char* (*)()>(RECORDING_LIB, "recordedKey2")(), "second key number");
    // The module hands over a buffer already filled with 256 blanks, which is why the rest of the
    // text is blank after a short write.
    EXPECT_EQ(Symbol<const char* (*)()>(RECORDING_LIB, "recordedBuffer")(), std::string(256, ' '));
    EXPECT_EQ(Symbol<int (*)()>(RECORDING_LIB, "recordedMode")(), number);
    // The library wrote "short" and a zero: the text is still 256 long.
    ASSERT_EQ(out.size(), 256u);
    // The explicit length keeps the zero byte in the expected text: 6 bytes written plus 250
    // blanks make 256.
    EXPECT_EQ(out.substr(0, 6), std::string("short\0", 6));
    EXPECT_EQ(out.substr(6), std::string(250, ' '));
  }
}

// A usable library is set, so the call gets as far as converting the mode, unlike the
// missing-library cases where the same kind of text goes unnoticed.
TEST_F(RouteBTest, ModeThatIsNotAnIntegerRaisesAndTheFileIsUntouched) {
  UseLibrary(SIGN_BEMA_LIB);
  const fs::path file = dir_ / "f.txt";
  WriteBytes(file, "Z1\r\n");
  std::string out;
  EXPECT_THROW(sign::InstanciageraEad(file.string(), "S", out), kal::EConvertError);
  EXPECT_EQ(ReadBytes(file), "Z1\r\n");
}

// Once a library is present, failures must surface as exceptions that carry the cause, and the
// file must keep its bytes.
TEST_F(RouteBTest, LibraryThatCannotSignIsReported) {
  const fs::path file = dir_ / "f.txt";
  struct Case {
    const char* what;
    std::string modulus;
    std::string bytes;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"bad key numbers", "ABC", "Z1\r\n", "not a 1024-bit RSA key"},
      {"already signed", modulus_, "Z1\r\nEAD" + std::string(256, '0'), "already signed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseLibrary(SIGN_BEMA_LIB);
    kal::settings().set("EadKeyModulus", c.modulus);
    WriteBytes(file, c.bytes);
    std::string out;
    try {
      sign::InstanciageraEad(file.string(), "1", out);
      ADD_FAILURE() << "reported as signed";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      // The error text must not reveal the private exponent; its first 40 digits are enough to
      // detect that.
      EXPECT_EQ(std::string(e.what()).find(exponent_.substr(0, 40)), std::string::npos);
    }
    EXPECT_EQ(ReadBytes(file), c.bytes);
  }
  // No key settings with the library present: the settings are named.
  kal::settings().clear();
  kal::settings().set(sign::kSettingLibrary, SIGN_BEMA_LIB);
  std::string out;
  try {
    sign::InstanciageraEad(file.string(), "1", out);
    ADD_FAILURE() << "signed without a key";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("EadKeyModulus"), std::string::npos) << e.what();
  }
}

// Calls the library's C functions directly, without the module, and checks their results with
// openssl and the sign code.
TEST_F(RouteBTest, StandInFunctionsMakeKeysSignAndCheck) {
  auto setLibType = Symbol<setLibType_fn>(SIGN_BEMA_LIB, "setLibType");
  auto genkkey = Symbol<genkkey_fn>(SIGN_BEMA_LIB, "genkkey");
  auto generateEAD = Symbol<generateEAD_fn>(SIGN_BEMA_LIB, "generateEAD");
  auto validateFile = Symbol<validateFile_fn>(SIGN_BEMA_LIB, "validateFile");
  ASSERT_TRUE(setLibType && genkkey && generateEAD && validateFile);
  // Nothing of the code it is built from is visible.
  std::string exported;
  // nm lists the dynamic symbols with C++ names demangled, so an exported internal function would
  // show up with its namespace.
  ASSERT_EQ(RunCommand(std::string("nm -DC --defined-only ") + Quote(SIGN_BEMA_LIB), &exported), 0);
  EXPECT_NE(exported.find("generateEAD"), std::string::npos) << exported;
  EXPECT_EQ(exported.find("sign::"), std::string::npos) << exported;
  EXPECT_EQ(exported.find("kal::"), std::string::npos) << exported;

  // Room for 256 hexadecimal digits and the terminating zero.
  char n[257], d[257];
  ASSERT_EQ(genkkey(n, d), SIGN_BEMA_OK);
  ASSERT_EQ(std::string(n).size(), 256u);
  ASSERT_EQ(std::string(d).size(), 256u);
  // The exponent is hexadecimal: 10001 is 65537.
  const sign::PublicKey pub = sign::PublicKey::FromHex(n, "10001");
  const fs::path pubPem = dir_ / "pub.pem";
  WriteBytes(pubPem, pub.pem());

  const std::string body = "W1 REQUISICAO\r\n";
  const fs::path file = dir_ / "req.txt";
  WriteBytes(file, body);
  char signature[257];
  // A marker just past the signature reveals an overrun. generateEAD adds no terminator, so the
  // strings below are built with an explicit length of 256.
  signature[256] = '#';
  // Mode 0 returns the signature and leaves the file alone; mode 1, used next, also appends the
  // record.
  ASSERT_EQ(generateEAD(file.c_str(), n, d, signature, 0), SIGN_BEMA_OK);
  EXPECT_EQ(signature[256], '#');  // exactly 256 characters written
  EXPECT_EQ(ReadBytes(file), body);
  EXPECT_TRUE(OpensslChecksRulesForm(dir_.path(), pubPem, body, std::string(signature, 256)));

  ASSERT_EQ(generateEAD(file.c_str(), n, d, signature, 1), SIGN_BEMA_OK);
  EXPECT_EQ(ReadBytes(file), body + "EAD" + std::string(signature, 256));
  EXPECT_EQ(validateFile(file.c_str(), n, nullptr), SIGN_BEMA_OK);
  EXPECT_EQ(validateFile(file.c_str(), modulus_.c_str(), "10001"), SIGN_BEMA_NOT_VALID);  // another key

  // The library remembers the chosen form between calls, so it is set back to 0 right after
  // signing to keep later tests on the rules' form. The body is rewritten first because the file
  // already carries a record.
  ASSERT_EQ(setLibType(1), SIGN_BEMA_OK);
  WriteBytes(file, body);
  ASSERT_EQ(generateEAD(file.c_str(), n, d, signature, 1), SIGN_BEMA_OK);
  setLibType(0);
  EXPECT_TRUE(OpensslChecksPkcs1Form(dir_.path(), pubPem, body, std::string(signature, 256)));
  EXPECT_EQ(sign::VerifyFile(file, pub).form, sign::EadForm::Pkcs1);

  EXPECT_EQ(setLibType(7), SIGN_BEMA_BAD_ARGUMENT);
  EXPECT_EQ(generateEAD(file.c_str(), n, d, signature, 2), SIGN_BEMA_BAD_ARGUMENT);
  EXPECT_EQ(generateEAD((dir_ / "absent.txt").c_str(), n, d, signature, 1), SIGN_BEMA_FILE_ERROR);
  EXPECT_EQ(validateFile((dir_ / "absent.txt").c_str(), n, nullptr), SIGN_BEMA_FILE_ERROR);
}

}  // namespace

// A signed write through route B: signed before it takes its name; with no
// library the file stays unsigned, so it never replaces the signed one.
TEST_F(RouteBTest, SignedWritesThroughRouteBNeverLeaveAnUnsignedFile) {
  const fs::path file = dir_ / "PAFNFCE.txt";
  UseLibrary(SIGN_BEMA_LIB);
  kal::WriteFileAtomic(file, "J1 1\r\n", sign::RouteBSignStep());
  const sign::PublicKey pub = sign::PublicKey::FromPemFile(keys_.publicFile);
  ASSERT_TRUE(sign::VerifyFile(file, pub).valid);
  const std::string signedBefore = ReadBytes(file);

  UseLibrary((dir_ / "no_such_library.so").string());
  // InstanciageraEad passes over a missing library in silence, but the sign step has to throw,
  // since that is what stops the atomic write from replacing the signed file.
  EXPECT_THROW(kal::WriteFileAtomic(file, "J1 2\r\n", sign::RouteBSignStep()), std::runtime_error);
  EXPECT_EQ(ReadBytes(file), signedBefore);
  // One directory entry means the abandoned write left no temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
}
