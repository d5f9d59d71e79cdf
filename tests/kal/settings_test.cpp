/*
 * Checks how station settings are loaded from MenuFiscal.conf, overridden by environment variables
 * and read back as text, numbers or flags. The file tests write their conf through a Station and
 * load it into a local Settings. Loading also changes the process-wide decimal separator, and
 * CriptoKey() reads the shared settings(), so both are put back afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kal/cripto.h"
#include "kal/rtl.h"
#include "kal/settings.h"

using namespace kal;
namespace fs = std::filesystem;

namespace {
// Temporary station directory holding one conf file. Its name depends on the process id alone, so
// only one Station may live at a time.
struct Station {
  fs::path dir = fs::temp_directory_path() / ("kal_settings_" + std::to_string(getpid()));
  explicit Station(const std::string& conf) {
    fs::create_directories(dir);
    std::ofstream(dir / "MenuFiscal.conf") << conf;
    // Tests with a password in the conf need this: load refuses secrets in a file that group or
    // others can read.
    fs::permissions(dir / "MenuFiscal.conf", fs::perms::owner_read | fs::perms::owner_write);
  }
  ~Station() {
    fs::remove_all(dir);
    // The variables must go before the load below: a separator of ";" left in the environment
    // would make it throw, and an exception leaving a destructor ends the program.
    unsetenv("MENUFISCAL_CRIPTOKEY");
    unsetenv("MENUFISCAL_DECIMALSEPARATOR");
    Settings s;
    s.load(fs::temp_directory_path() / "kal_settings_none");  // back to default separators
  }
};
}  // namespace

TEST(Settings, FileThenEnvironment) {
  Station st(
      "# station settings\nCriptoKey = 99\n\n ; comment\nIpServer=10.0.0.1:211\r\nDbPassword = s3cret\nEmpty =\n");
  setenv("MENUFISCAL_CRIPTOKEY", "1234", 1);
  Settings s;
  s.load(st.dir);
  EXPECT_EQ(s.intValue("criptokey", 0), 1234);  // the environment wins, any letter case
  EXPECT_EQ(s.value("IPSERVER"), "10.0.0.1:211");
  EXPECT_EQ(s.value("Empty", "x"), "");
  EXPECT_EQ(s.value("Missing", "fallback"), "fallback");
  EXPECT_FALSE(s.get("Missing"));
  const std::string shown = s.describe();
  EXPECT_EQ(shown.find("s3cret"), std::string::npos);
  EXPECT_EQ(shown.find("1234"), std::string::npos);  // the cipher key is a secret too
  EXPECT_NE(shown.find("IpServer = 10.0.0.1:211"), std::string::npos);
}

TEST(Settings, MalformedLinesAndValuesNameTheirPlace) {
  Station st("CriptoKey = abc\nthis line has no equals sign\n");
  Settings s;
  try {
    s.load(st.dir);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("MenuFiscal.conf:2"), std::string::npos) << e.what();
  }
  Settings t;
  t.set("CriptoKey", "abc");
  EXPECT_THROW(t.intValue("CriptoKey", 0), std::runtime_error);
  t.set("Flag", "talvez");
  EXPECT_THROW(t.boolValue("Flag", false), std::runtime_error);
  t.set("Flag", "S");
  EXPECT_TRUE(t.boolValue("Flag", false));
}

TEST(Settings, DecimalSeparatorReachesTheFormats) {
  Station st("DecimalSeparator = .\n");
  Settings s;
  s.load(st.dir);
  EXPECT_EQ(FormatFloat("#.00", 12.5), "12.50");
  setenv("MENUFISCAL_DECIMALSEPARATOR", ";", 1);
  EXPECT_THROW(s.load(st.dir), std::runtime_error);
}

TEST(Settings, CipherKeyComesFromTheSettings) {
  settings().clear();
  EXPECT_EQ(CriptoKey(), 7411);
  settings().set("CriptoKey", "5");
  EXPECT_EQ(CriptoKey(), 5);
  settings().clear();
}

// Secrets in a settings file others can read are refused, naming the keys
// and never their values; the same file private, or without secrets, is read.
TEST(Settings, SecretsOnlyInAFileOfItsOwner) {
  struct Case {
    std::string conf;
    // True when load must refuse the file while others can read it. A key file's name, a cipher
    // key and an empty password do not count.
    bool secret;
  } cases[] = {
      {"DbPassword = s3cret\n", true},
      {"StringConexTvl = postgresql://host=h dbname=d user=u password=w\n", true},
      {"EadKeyModulus = AB\nEadKeyPrivateExponent = CD\n", true},
      {"EadKeyFile = ead_private.pem\nIpServer = 10.0.0.1\nCriptoKey = 99\nDbPassword =\n", false},
  };
  for (const Case& c : cases) {
    Station st(c.conf);
    // Each read bit is tried alone, since either one must be enough for a refusal.
    for (auto others : {fs::perms::group_read, fs::perms::others_read}) {
      fs::permissions(st.dir / "MenuFiscal.conf", fs::perms::owner_read | fs::perms::owner_write | others);
      Settings s;
      if (!c.secret) {
        EXPECT_NO_THROW(s.load(st.dir)) << c.conf;
        continue;
      }
      try {
        s.load(st.dir);
        // ADD_FAILURE records the failure and goes on, where FAIL would leave the test and skip
        // the remaining cases.
        ADD_FAILURE() << "read: " << c.conf;
      } catch (const std::runtime_error& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("MenuFiscal.conf"), std::string::npos) << m;
        EXPECT_NE(m.find("owner only (mode 0600)"), std::string::npos) << m;
        for (const char* value : {"s3cret", "password=w", "CD"}) EXPECT_EQ(m.find(value), std::string::npos) << m;
      }
    }
    fs::permissions(st.dir / "MenuFiscal.conf", fs::perms::owner_read | fs::perms::owner_write);
    Settings s;
    EXPECT_NO_THROW(s.load(st.dir)) << c.conf;
  }
}
