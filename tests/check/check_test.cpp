// menufiscal check tells a good station from a broken one: every line of a
// fresh demo station is ok, and a copy broken in one way has that line (and
// only the lines that follow from it) wrong, with the way to mend it.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "dataset/packet.h"
#include "run_menufiscal.h"

namespace fs = std::filesystem;

namespace {

using testcli::Outcome;
Outcome run(const std::string& args) { return testcli::RunMenufiscal(args); }

// "ok     name: message" / "WRONG  name: message" lines by name.
std::map<std::string, std::pair<bool, std::string>> parse(const std::string& out) {
  std::map<std::string, std::pair<bool, std::string>> lines;
  std::size_t at = 0;
  while (at < out.size()) {
    // A last line without a newline gives npos: it is taken to the end and at becomes out.size(),
    // which ends the loop.
    const std::size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? out.size() : end + 1;
    const bool ok = line.rfind("ok     ", 0) == 0;
    if (!ok && line.rfind("WRONG  ", 0) != 0) continue;
    // Both prefixes are seven characters long, so the name starts at 7 in either: in "ok
    // store: x" the colon is at 12, the name is the 5 characters before it and the message starts
    // at 14.
    const std::size_t colon = line.find(": ", 7);
    const std::string name = line.substr(7, colon - 7);
    auto& entry = lines[name];
    // A name may come more than once: a WRONG line replaces what is stored, an ok line never
    // replaces a stored message, so one failure is enough to mark the name.
    if (entry.second.empty() || !ok) entry = {ok, line.substr(colon + 2)};
  }
  return lines;
}

// ASSERT_EQ returns from this helper only, which is why it must return void; the calling test goes
// on after a failure here.
void sqlite(const fs::path& db, const std::string& sql) {
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
  char* err = nullptr;
  const int rc = sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err);
  // The text is copied before sqlite3_free releases it, and the handle is closed before rc is
  // asserted, so a failing statement does not leave the database open.
  const std::string why = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(h);
  ASSERT_EQ(rc, SQLITE_OK) << why;
}

// The temporary stream is closed at the end of the statement, so the text is in the file before
// check runs.
void append(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::app) << text; }

// One good station, made once, serves the tests of the suite; they must leave it unchanged, so the
// breaking test works on copies.
class Check : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test runs going on at the same time apart; remove_all clears what an
    // earlier process with the same id left.
    good_ = fs::temp_directory_path() / ("check_good_" + std::to_string(getpid()));
    fs::remove_all(good_);
    const Outcome d = run("demo " + good_.string() + " --month 01/2025 --days 3 --sales 100");
    ASSERT_EQ(d.status, 0) << d.out;
  }
  static void TearDownTestSuite() { fs::remove_all(good_); }
  static fs::path good_;
};
fs::path Check::good_;

}  // namespace

TEST_F(Check, AGoodDemoStationIsAllOk) {
  const Outcome r = run("--station " + good_.string() + " check");
  EXPECT_EQ(r.status, 0) << r.out;
  const auto lines = parse(r.out);
  for (const char* name :
       {"station directory", "settings", "PARAMETROSTVL.CDS", "Tavolo.cds", "DADOSTAVOLO.CDS", "ARQUIVOSTVLMD5.CDS",
        "cipher key", "store", "store schema", "company", "alteration counters", "alteration trigger", "fiscal printer",
        "EAD key", "output directory", "non-fiscal printer"}) {
    // Must be an ASSERT: at() below throws for a name that is not in the map.
    ASSERT_TRUE(lines.count(name)) << name << " not reported:\n" << r.out;
    EXPECT_TRUE(lines.at(name).first) << name << ": " << lines.at(name).second;
  }
  // Catches a WRONG line of a check the list above does not name.
  EXPECT_EQ(r.out.find("WRONG"), std::string::npos) << r.out;
  // The JSON form says the same; the check wrote nothing into the station.
  const Outcome j = run("check --json --station " + good_.string());
  EXPECT_EQ(j.status, 0) << j.out;
  const auto doc = nlohmann::json::parse(j.out);
  EXPECT_EQ(doc["ok"], true);
  // The map holds each name once, so the sizes agree only when the text form names as many
  // different checks as the JSON form lists.
  EXPECT_EQ(doc["checks"].size(), lines.size());
  for (const auto& e : fs::recursive_directory_iterator(good_))
    EXPECT_EQ(e.path().filename().string().find("menufiscal-check"), std::string::npos) << e.path();
}

// Breaks a fresh copy of the good station per case, so no damage carries over. Only the named line
// and the station directory line are examined, as one break may turn further lines wrong.
TEST_F(Check, EachBrokenPartIsReportedWithItsMend) {
  // The what text labels the failure trace, breakIt receives the copy's directory, check names the
  // line that must turn wrong, and says need only be a part of its message.
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> breakIt;
    const char* check;
    const char* says;
  };
  // The line that reports a break need not bear the broken part's name: a damaged
  // PARAMETROSTVL.CDS is looked for under company, with the message that the branch is unknown.
  const Case cases[] = {
      {"misspelt key", [](const fs::path& d) { append(d / "menufiscal.conf", "EadKeyFlie = ead_private.pem\n"); },
       "settings", "unknown key EadKeyFlie; did you mean EadKeyFile?"},
      {"malformed settings line", [](const fs::path& d) { append(d / "menufiscal.conf", "no equals sign\n"); },
       "settings", "expected \"key = value\""},
      {"another cipher key", [](const fs::path& d) { append(d / "menufiscal.conf", "CriptoKey = 1234\n"); },
       "cipher key", "setting CriptoKey"},
      {"PARAMETROSTVL.CDS damaged", [](const fs::path& d) { std::ofstream(d / "PARAMETROSTVL.CDS") << "not a packet"; },
       "company", "the branch is unknown"},
      {"Tavolo.cds missing", [](const fs::path& d) { fs::remove(d / "Tavolo.cds"); }, "Tavolo.cds", "is missing"},
      {"DADOSTAVOLO.CDS damaged",
       [](const fs::path& d) { std::ofstream(d / "Dados" / "Cadastros" / "DADOSTAVOLO.CDS") << "not a packet"; },
       "DADOSTAVOLO.CDS", "DADOSTAVOLO.CDS"},
      {"store missing", [](const fs::path& d) { fs::remove(d / "Dados" / "loja.db"); }, "store",
       "check StringConexTvl"},
      {"table missing", [](const fs::path& d) { sqlite(d / "Dados" / "loja.db", "DROP TABLE VENDA"); }, "store schema",
       "tables missing: VENDA; load the store schema (menufiscal schema --dialect sqlite)"},
      {"column missing",
       [](const fs::path& d) { sqlite(d / "Dados" / "loja.db", "ALTER TABLE CLIENTE DROP COLUMN NRINSJURCLIE"); },
       "store schema", "CLIENTE lacks a column of the store"},
      {"trigger missing", [](const fs::path& d) { sqlite(d / "Dados" / "loja.db", "DROP TRIGGER HOMOLOGA_POSESTATU"); },
       "alteration trigger", "HOMOLOGA_POSESTATU missing"},
      {"branch missing", [](const fs::path& d) { sqlite(d / "Dados" / "loja.db", "DELETE FROM FILIAL"); }, "company",
       "no branch 0001"},
      {"company missing", [](const fs::path& d) { sqlite(d / "Dados" / "loja.db", "DELETE FROM EMPRESA"); }, "company",
       "no company row"},
      {"sale behind the program's back",
       [](const fs::path& d) { ASSERT_EQ(run("--station " + d.string() + " printer sale 10,00 --behind").status, 0); },
       "fiscal printer", "menufiscal printer register"},
      {"no printer", [](const fs::path& d) { fs::remove_all(d / "ImpressoraFiscal"); }, "fiscal printer",
       "menufiscal printer init"},
      {"key readable by others",
       [](const fs::path& d) { fs::permissions(d / "ead_private.pem", fs::perms::others_read, fs::perm_options::add); },
       "EAD key", "chmod 600"},
      {"key missing", [](const fs::path& d) { fs::remove(d / "ead_private.pem"); }, "EAD key", "is missing"},
      {"public key of another pair",
       [](const fs::path& d) {
         // copy_file without options fails when the target exists, so the old public key goes
         // first. ead_private.pem stays, which leaves halves of two different pairs.
         fs::remove(d / "ead_public.pem");
         const fs::path other = d / "other";
         ASSERT_EQ(run("ead keygen " + other.string()).status, 0);
         fs::copy_file(other / "ead_public.pem", d / "ead_public.pem");
       },
       "EAD key", "does not verify"},
      {"output directory replaced by a file",
       [](const fs::path& d) {
         fs::remove_all(d / "Dados" / "MenuFiscal");
         std::ofstream(d / "Dados" / "MenuFiscal") << "x";
       },
       "output directory", "mkdir -p"},
      {"non-fiscal printer type unknown",
       [](const fs::path& d) {
         // Edits one field and writes a packet again instead of damaging the file, so the check
         // meets an unknown type number; 97 returns in the expected ImpNF.97.
         ds::Dataset p = ds::LoadPacketFile(d / "PARAMETROSTVL.CDS");
         p.First();
         p.Edit();
         p.FieldByName("IDTIPOIMPNF3").SetAsString("97");
         p.Post();
         ds::SavePacketFile(p, d / "PARAMETROSTVL.CDS");
       },
       "non-fiscal printer", "ImpNF.97"},
  };
  const fs::path base = fs::temp_directory_path() / ("check_broken_" + std::to_string(getpid()));
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path d = base / std::to_string(++n);
    // fs::copy makes the directory d but not its parents, so base has to exist before it.
    fs::create_directories(base);
    fs::copy(good_, d, fs::copy_options::recursive);
    c.breakIt(d);
    const Outcome r = run("--station " + d.string() + " check");
    EXPECT_EQ(r.status, 1) << r.out;
    const auto lines = parse(r.out);
    ASSERT_TRUE(lines.count(c.check)) << r.out;
    EXPECT_FALSE(lines.at(c.check).first) << r.out;
    EXPECT_NE(lines.at(c.check).second.find(c.says), std::string::npos) << r.out;
    // The station directory itself is fine in every case.
    EXPECT_TRUE(lines.count("station directory") && lines.at("station directory").first) << r.out;
    const Outcome j = run("--station " + d.string() + " check --json");
    EXPECT_EQ(j.status, 1);
    EXPECT_EQ(nlohmann::json::parse(j.out)["ok"], false) << j.out;
  }
  fs::remove_all(base);

  // The base directory has just been removed, so base / "none" cannot exist.
  const Outcome none = run("--station " + (base / "none").string() + " check");
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.out.find("WRONG  station directory"), std::string::npos) << none.out;
}
