// menufiscal check: the station doctor. It reads the station as the menu
// would and says, one line per thing the fiscal functions need, that it is
// in order or what is wrong and how to mend it. The exit status is 0 only
// when everything is in order; --json gives the same for scripts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Cli_kal00700/station/station.h"
#include "Srv_kal00700/connection.h"
#include "Srv_kal00700/trigger_check.h"
#include "dor00001/plugin_printer.h"
#include "dor00001/simulated_printer.h"
#include "host/commands.h"
#include "kal/conexao.h"
#include "kal/cripto.h"
#include "kal/files.h"
#include "kal/printer_nf.h"
#include "kal/setting_keys.h"
#include "kal/settings.h"
#include "kal/text.h"
#include "sign/ead.h"
#include "sign/keys.h"
#include "tools/schema/schema.h"

namespace host {

namespace {

namespace fs = std::filesystem;
namespace st = cli::station;

// Holds the message that NoteSettingsError leaves for checkSettings. It must be noted before the
// checks run. Being a function's static, it is constructed at first use, whatever the order in
// which other globals are set up.
std::optional<std::string>& settingsError() {
  static std::optional<std::string> e;
  return e;
}

// One finding of the report. The same `check` name may occur in several lines, as when there are
// several unknown settings keys.
struct Line {
  std::string check;
  bool ok;
  std::string message;
};

// Collects the findings in the order they are made, which is also the order of printing. A check
// adds its lines and returns; it does not stop the run, so one pass shows the faults of several
// parts.
class Report {
 public:
  void ok(std::string check, std::string message) { lines_.push_back({std::move(check), true, std::move(message)}); }
  void wrong(std::string check, std::string message) {
    lines_.push_back({std::move(check), false, std::move(message)});
  }
  // A single wrong line makes the whole report fail, and with it the exit status.
  bool allOk() const {
    for (const Line& l : lines_)
      if (!l.ok) return false;
    return true;
  }
  const std::vector<Line>& lines() const { return lines_; }

 private:
  std::vector<Line> lines_;
};

std::string quoted(const fs::path& p) { return "\"" + p.string() + "\""; }

// A file can be made in the directory: a probe created and removed (the
// permission bits alone do not tell, e.g. for root or a read-only mount).
bool writable(const fs::path& dir) {
  // The process id keeps two simultaneous runs apart. O_EXCL makes the open fail on a name already
  // present, so the unlink below removes only a file created here.
  const fs::path probe = dir / (".menufiscal-check-" + std::to_string(getpid()));
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

// A settings error noted earlier is reported alone, and the search for unknown keys is left out.
void checkSettings(Report& r, const fs::path& dir) {
  if (settingsError()) {
    r.wrong("settings", *settingsError() + "; mend that line of menufiscal.conf");
    return;
  }
  const auto file = kal::FindPathNoCase(dir / kal::Settings::kFileName);
  // Each unknown key gets its own wrong line, with its line number and the nearest known key if
  // there is one. The ok line is written only when no such key was found; having no
  // menufiscal.conf counts as in order.
  bool good = true;
  for (const kal::UnknownSettingKey& k : kal::UnknownSettingKeys(dir)) {
    good = false;
    r.wrong("settings", "menufiscal.conf:" + std::to_string(k.line) + ": unknown key " + k.key +
                            (k.nearest.empty() ? std::string("; the program does not read it, remove it")
                                               : "; did you mean " + k.nearest + "?"));
  }
  if (good)
    r.ok("settings", file ? file->string() + ", every key known" : std::string("no menufiscal.conf: the defaults"));
}

// Reads one station file as the module does; nullopt (reported) when it is
// missing or unreadable.
std::optional<st::StationFile> stationFile(Report& r, const std::string& check, const fs::path& path,
                                           const std::string& whatFor) {
  // A missing file shows as Exists() being false, an unreadable one as an exception. Both add a
  // wrong line and give nullopt, so later checks can skip their comparison without reporting the
  // file again.
  try {
    st::StationFile f = st::StationFile::Load(path);
    if (!f.Exists()) {
      r.wrong(check, quoted(path) + " is missing (" + whatFor + "); the host writes it when the station is set up");
      return std::nullopt;
    }
    r.ok(check, path.string());
    return f;
  } catch (const std::exception& e) {
    r.wrong(check, std::string(e.what()) + "; the host writes it anew when the station is set up");
    return std::nullopt;
  }
}

// Plain copies kept beside enciphered fields tell whether the key in force
// is the host's.
void checkCipher(Report& r, const std::optional<st::StationFile>& tavolo, const std::optional<st::StationFile>& dados,
                 const st::StationValues& v) {
  const std::string mend =
      "; set CriptoKey in menufiscal.conf to the host's key (now " + std::to_string(kal::CriptoKey()) + ")";
  try {
    // Compared only when the file was loaded, has the field and the plain serial is not blank;
    // otherwise this test is passed over. Both sides are trimmed, so padding does not look like a
    // wrong key.
    if (tavolo && tavolo->HasField("NRSERIEECF") && !kal::Trim(v.NRSERIEECF).empty() &&
        kal::Trim(tavolo->Deciphered("NRSERIEECF")) != kal::Trim(v.NRSERIEECF)) {
      r.wrong("cipher key", "the serial of Tavolo.cds does not decipher to NRSERIEECF of PARAMETROSTVL.CDS" + mend);
      return;
    }
    // Here both copies are in the same file: the enciphered field and its plain twin with the
    // suffix _D. They are compared without trimming.
    if (dados && dados->HasField("NRCNPJZELMORA") && dados->HasField("NRCNPJZELMORA_D") &&
        dados->Deciphered("NRCNPJZELMORA") != dados->Text("NRCNPJZELMORA_D")) {
      r.wrong("cipher key", "DADOSTAVOLO.CDS does not decipher to its plain copies" + mend);
      return;
    }
  } catch (const std::exception& e) {
    r.wrong("cipher key", e.what());
    return;
  }
  r.ok("cipher key", "the station files decipher with the key in force");
}

// Wraps a query whose single result column must be called N, which is why the SQL texts passed to
// count() say "AS N".
srv::sql::Statement countOf(const std::string& sql, std::vector<srv::sql::Param> params) {
  srv::sql::Statement s;
  s.name = "menufiscal check";
  s.kind = srv::sql::StatementKind::Query;
  s.params = std::move(params);
  s.columns = {{"N", ds::FieldType::Integer, 0}};
  s.text = {sql};
  return s;
}

int count(srv::TAdoConnection& c, const std::string& sql, const srv::Bindings& b = {},
          std::vector<srv::sql::Param> params = {}) {
  const srv::sql::Statement s = countOf(sql, std::move(params));
  ds::Dataset d = c.OpenQuery(s, s, b);
  d.First();
  // A result without rows counts as 0.
  return d.Eof() ? 0 : d.FieldByName("N").AsInteger();
}

schema::Dialect schemaDialect(srv::sql::Dialect d) {
  switch (d) {
    case srv::sql::Dialect::SQLite: return schema::Dialect::SQLite;
    case srv::sql::Dialect::PostgreSQL: return schema::Dialect::PostgreSQL;
    case srv::sql::Dialect::MSSQL: return schema::Dialect::MSSQL;
    case srv::sql::Dialect::Oracle: return schema::Dialect::Oracle;
  }
  // Reached only by a value outside the enumerators, since each case returns. Without it such a
  // value would run off the end of the function.
  return schema::Dialect::SQLite;
}

// Asks twice so that the advice fits the fault. The first count is 0 when the branch itself is
// absent. The second joins EMPRESA: a branch whose CDEMPRESA has no row there counts 1 in the
// first query and 0 in the second.
void checkCompany(Report& r, srv::TAdoConnection& c, const st::StationValues& v) {
  try {
    // The branch code travels as a bound parameter, not as part of the SQL text. The name must be
    // the same here, in the parameter list and after the colon in the queries.
    const srv::Bindings filial{{"P_FILIAL", ds::Value(v.CDFILIAL)}};
    const std::vector<srv::sql::Param> p{{"P_FILIAL", srv::sql::ParamType::Text, 4}};
    if (count(c, "SELECT COUNT(*) AS N FROM FILIAL WHERE CDFILIAL = :P_FILIAL", filial, p) == 0)
      r.wrong("company", "the store has no branch " + v.CDFILIAL +
                             " (FILIAL), the CDFILIAL of PARAMETROSTVL.CDS; the station belongs to another store");
    else if (count(c,
                   "SELECT COUNT(*) AS N FROM FILIAL F JOIN EMPRESA E ON E.CDEMPRESA = F.CDEMPRESA "
                   "WHERE F.CDFILIAL = :P_FILIAL",
                   filial, p) == 0)
      r.wrong("company", "the branch " + v.CDFILIAL + " has no company row (EMPRESA of its CDEMPRESA)");
    else r.ok("company", "branch " + v.CDFILIAL + " and its company");
  } catch (const std::exception& e) {
    r.wrong("company", e.what());
  }
}

// `v` is nullptr when the station files could not be read: the branch is
// then unknown.
void checkStore(Report& r, const st::StationValues* v) {
  // Goes from the outside in: connection, tables and columns, then the contents. A failure in the
  // connection or the schema ends the function, because the later queries would only repeat the
  // same fault in other words.
  srv::TAdoConnection c;
  c.ConnectionString = kal::_GetStringConexTvl(kal::HostConexSelector());
  // Set before SetConnected, so that the session is prepared as part of connecting. Capturing `c`
  // by reference holds because the lambda is stored in `c` itself and does not outlive it.
  c.AfterConnect = [&c] { srv::SetADODBSession(c); };
  const std::string where = kal::DescribeConexTarget(c.ConnectionString);
  try {
    c.SetConnected(true);
  } catch (const std::exception& e) {
    r.wrong("store", std::string(e.what()) + "; check StringConexTvl in menufiscal.conf");
    return;
  }
  r.ok("store", "connected to " + where);
  const std::string dialect(schema::DialectName(schemaDialect(c.dialect())));

  // Table and column names come from the schema, never from outside. A
  // table that is there but lacks a column is named with the engine's word.
  std::vector<std::string> missing;
  std::string lacking;
  for (const schema::Table& t : schema::StoreTables()) {
    try {
      // The false condition makes the engine resolve the table name without any row being counted.
      // Missing tables are gathered over the whole schema, not just up to the first.
      c.ExecDirect("SELECT COUNT(*) FROM " + t.name + " WHERE 1 = 0", t.name);
    } catch (const std::exception&) {
      missing.push_back(t.name);
      continue;
    }
    std::string cols;
    for (const schema::Column& col : t.columns) cols += (cols.empty() ? "" : ", ") + col.name;
    try {
      // Asks for all columns at once, so one absent column fails the statement. Only the first
      // such table is kept for the message.
      c.ExecDirect("SELECT " + cols + " FROM " + t.name + " WHERE 1 = 0", t.name);
    } catch (const srv::StatementError& e) {
      if (lacking.empty()) lacking = t.name + " lacks a column of the store (" + e.engineMessage + ")";
    }
  }
  if (!missing.empty()) {
    std::string names;
    // At most five names are listed: with 7 tables missing, the line shows five and ends in "and 2
    // more".
    for (std::size_t i = 0; i < missing.size() && i < 5; ++i) names += (i ? ", " : "") + missing[i];
    if (missing.size() > 5) names += " and " + std::to_string(missing.size() - 5) + " more";
    r.wrong("store schema",
            "tables missing: " + names + "; load the store schema (menufiscal schema --dialect " + dialect + ")");
    return;
  }
  if (!lacking.empty()) {
    r.wrong("store schema", lacking + "; compare it with menufiscal schema --dialect " + dialect);
    return;
  }
  r.ok("store schema", "every table and column of the store (" + dialect + ")");

  // Without the station values there is no branch to look for. A wrong line is written instead of
  // silence, so the report cannot come out in order with this check left undone.
  if (v) checkCompany(r, c, *v);
  else r.wrong("company", "the branch is unknown: PARAMETROSTVL.CDS could not be read");

  try {
    // Any number is accepted, 0 included; the check fails only when the table cannot be queried.
    const int n = count(c, "SELECT COUNT(*) AS N FROM NOVOCODIGO");
    r.ok("alteration counters", "NOVOCODIGO holds " + std::to_string(n) + " counters");
  } catch (const std::exception& e) {
    r.wrong("alteration counters", e.what());
  }

  try {
    // The result holds the names of the triggers that are absent, so an empty list is the good
    // case.
    const std::vector<std::string> triggersMissing = srv::MissingAlterationTriggers(c);
    if (triggersMissing.empty()) {
      r.ok("alteration trigger", "HOMOLOGA_POSESTATU in place");
    } else {
      std::string names;
      for (const std::string& n : triggersMissing) names += (names.empty() ? "" : ", ") + n;
      r.wrong("alteration trigger", names + " missing: stock changes made outside the program go unmarked; " +
                                        "create it from the end of `menufiscal schema --dialect " + dialect + "`");
    }
  } catch (const std::exception& e) {
    r.wrong("alteration trigger", e.what());
  }
}

// Decides which printer applies, in this order: a configured driver, none for an NFC-e station,
// the simulated printer of the station directory. Each path adds exactly one line.
void checkPrinter(Report& r, const fs::path& dir, const st::StationValues& v) {
  const dor00001::ParamsVerificaSerial params{true, v.DSDIRCAD, v.IDESQUEMA, v.NRSERIEECF};
  const std::string driver = kal::Trim(kal::settings().value("ImpFiscalDriver"));
  // All three conditions count: an NFC-e station that still has a printer serial on record goes on
  // to the printer checks.
  if (driver.empty() && v.SISTEMATVLNFCE && kal::Trim(v.NRSERIEECF).empty()) {
    r.ok("fiscal printer", "none: an NFC-e station");
    return;
  }
  try {
    if (!driver.empty()) {
      dor00001::PluginFiscalPrinter p(driver);
      if (p.VerificaSerialImp(params)) r.ok("fiscal printer", "driver " + driver + ": serial and grand total match");
      else r.wrong("fiscal printer", "driver " + driver + ": the printer does not match the station's record");
      return;
    }
    dor00001::SimulatedFiscalPrinter p(dir);
    // The state file is looked for before Estado() is called, so a station without any printer
    // gets advice on setting one up.
    if (!fs::exists(p.ArquivoEstado())) {
      r.wrong("fiscal printer", "no printer: neither ImpFiscalDriver nor a simulated printer in " +
                                    quoted(p.Diretorio()) + "; set ImpFiscalDriver or run menufiscal printer init");
      return;
    }
    const dor00001::EstadoEcf e = p.Estado();
    // The serials are compared before VerificaSerialImp, because the remedy differs: another
    // printer calls for a new init, while a mismatch found later may only need the printer to be
    // registered.
    if (kal::Trim(e.nrSerie) != kal::Trim(v.NRSERIEECF)) {
      r.wrong("fiscal printer", "the simulated printer is " + e.nrSerie + ", the station's is " + v.NRSERIEECF +
                                    " (NRSERIEECF); run menufiscal printer init --force");
      return;
    }
    if (!p.VerificaSerialImp(params)) {
      r.wrong("fiscal printer", p.UltimoErro() + "; if the printer is right, record it: menufiscal printer register");
      return;
    }
    r.ok("fiscal printer", "simulated " + e.nrSerie + ": serial and grand total match the station's record");
  } catch (const std::exception& e) {
    r.wrong("fiscal printer", e.what());
  }
}

// First the key file, if the settings name one, is checked for presence and mode. Then a small
// file is really signed and verified, which also shows whether the two keys belong together.
void checkEad(Report& r) {
  const std::string file = kal::Trim(kal::settings().value(sign::kSettingKeyFile));
  if (!file.empty()) {
    const fs::path key = sign::StationPath(file);
    struct stat s {};
    if (::stat(key.c_str(), &s) != 0) {
      r.wrong("EAD key", quoted(key) + " (EadKeyFile) is missing; make a pair with menufiscal ead keygen DIR");
      return;
    }
    // Any permission bit for group or others is refused. Mode 0640 & 077 leaves 040 and fails;
    // 0600 and 0400 leave 0 and pass.
    if ((s.st_mode & 077) != 0) {
      char mode[8];
      // The mask 07777 allows at most four octal digits, so the text and its terminating zero fit
      // in the buffer.
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(s.st_mode & 07777));
      r.wrong("EAD key",
              quoted(key) + " has mode " + mode + "; make it readable by its owner only: chmod 600 " + key.string());
      return;
    }
  }
  // Declared outside the try so that the handler can remove the directory. It stays empty until
  // mkdtemp has succeeded, and the handler tests for that.
  fs::path temp;
  try {
    const sign::PrivateKey priv = sign::PrivateKeyFromSettings();
    const sign::PublicKey pub = sign::PublicKeyFromSettings();
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a modifiable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/menufiscal-check-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary directory for the test signature");
    temp = pattern;
    const fs::path probe = temp / "check.txt";
    kal::WriteFileAtomic(probe, "MENU FISCAL CHECK\r\n");
    sign::AppendEadRecord(probe, priv, sign::FormFromSettings());
    const sign::Verification v = sign::VerifyFile(probe, pub);
    std::error_code ec;
    // Removed before the verdict is reported, on success and failure alike. The error_code form
    // does not report a failed removal by exception, so leftovers do not turn a good signature
    // into a wrong line.
    fs::remove_all(temp, ec);
    if (!v.valid)
      r.wrong("EAD key", "a test signature does not verify (" + v.reason +
                             "): the public key (EadPublicKeyFile) is not the private key's");
    else r.ok("EAD key", "a test signature verifies, " + sign::FormDescription(v.form));
  } catch (const std::exception& e) {
    std::error_code ec;
    if (!temp.empty()) fs::remove_all(temp, ec);
    r.wrong("EAD key", std::string(e.what()) + "; see EadKeyFile in the README");
  }
}

void checkOutput(Report& r, const fs::path& dir) {
  // Each level is resolved without regard to letter case, the second inside the result of the
  // first.
  const fs::path out = kal::ResolveNoCase(kal::ResolveNoCase(dir, "Dados"), "MenuFiscal");
  std::error_code ec;
  if (!fs::is_directory(out, ec)) {
    r.wrong("output directory", quoted(out) + " is not a directory; create it: mkdir -p " + out.string());
    return;
  }
  if (!writable(out)) {
    r.wrong("output directory", quoted(out) + " cannot be written; give the station's user write access to it");
    return;
  }
  r.ok("output directory", out.string());
}

void checkNonFiscal(Report& r, const fs::path& dir, const st::StationValues& v) {
  const std::string port = kal::Trim(v.CDPORTIMPNF3), type = kal::Trim(v.IDTIPOIMPNF3);
  if (port.empty()) {
    r.ok("non-fiscal printer", "none (no CDPORTIMPNF3 in PARAMETROSTVL.CDS)");
    return;
  }
  // PropriedadesImpNF fills these through its parameters. `found` staying 0 means that the type is
  // not in the table.
  int found = 0, columns = 0;
  std::string lineEnd, description;
  try {
    kal::PropriedadesImpNF(type, found, columns, lineEnd, description);
  } catch (const std::exception& e) {
    r.wrong("non-fiscal printer", e.what());
    return;
  }
  if (!found) {
    r.wrong("non-fiscal printer", "type " + type + " (IDTIPOIMPNF3) is not in the table; set ImpNF." + type +
                                      " = <columns>,<CRLF|LF|CR> in menufiscal.conf");
    return;
  }
  const fs::path spool = kal::ResolveNoCase(dir, "ImpressoraNF");
  std::error_code ec;
  // An existing spool must be a directory that takes new files; a plain file of that name fails.
  // When there is no spool yet, the station directory must be writable, so that the spool can be
  // created in it.
  if (fs::exists(spool, ec) ? !(fs::is_directory(spool, ec) && writable(spool)) : !writable(dir)) {
    r.wrong("non-fiscal printer", "port " + port + ": its spool " + quoted(spool) + " cannot be written");
    return;
  }
  r.ok("non-fiscal printer", "port " + port + ", " + description + " (" + std::to_string(columns) + " columns)");
}

// Without a readable station directory nothing else can be judged, so those two failures end the
// run with a single line. After that the checks go on past each other's failures.
Report runChecks() {
  Report r;
  const fs::path dir = kal::StationDir();
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    r.wrong("station directory", quoted(dir) +
                                     " does not exist; give --station DIR (or MENUFISCAL_STATION), or make a demo "
                                     "station with menufiscal demo DIR");
    return r;
  }
  // Reading lists the directory and the execute bit allows entering it; both are needed to find
  // the station files. access() judges by the real user id, not the effective one.
  if (::access(dir.c_str(), R_OK | X_OK) != 0) {
    r.wrong("station directory", quoted(dir) + " cannot be read by this user");
    return r;
  }
  r.ok("station directory", dir.string());
  checkSettings(r, dir);

  // If ReadStartupValues throws, `v` keeps its default contents and `values` stays false. The
  // files are still checked one by one below, while the checks that depend on the values are left
  // out or told so.
  st::StationValues v;
  bool values = false;
  try {
    v = st::ReadStartupValues(dir);
    values = true;
  } catch (const std::exception& e) {
    r.wrong("station files", std::string(e.what()) + "; the host writes the station files anew when set up");
  }
  stationFile(r, "PARAMETROSTVL.CDS", st::ParametrosTvlPath(dir), "branch, station and printer");
  const auto tavolo = stationFile(r, "Tavolo.cds", st::TavoloPath(dir), "the station's printer, enciphered");
  const auto dados =
      stationFile(r, "DADOSTAVOLO.CDS", st::DadosTavoloRegistryPath(v.DSDIRCAD, dir), "the developer's identification");
  stationFile(r, "ARQUIVOSTVLMD5.CDS", st::ArquivosTvlMd5Path(dir), "the program's files and digests");
  if (values) checkCipher(r, tavolo, dados, v);

  // A null pointer, not an empty `v`, tells checkStore that the branch is unknown.
  checkStore(r, values ? &v : nullptr);
  if (values) checkPrinter(r, dir, v);
  checkEad(r);
  checkOutput(r, dir);
  if (values) checkNonFiscal(r, dir, v);
  return r;
}

}  // namespace

void NoteSettingsError(const std::string& message) { settingsError() = message; }

void addCheckCommands(CLI::App& app) {
  auto json = std::make_shared<bool>(false);
  auto* c = app.add_subcommand("check",
                               "Check the station as the menu reads it: one line per part, ok or what is "
                               "wrong and how to mend it (exit status 0 only when all is well)");
  c->add_flag("--json", *json, "the report as JSON: {\"ok\": ..., \"checks\": [{\"check\", \"ok\", \"message\"}]}");
  c->callback([json] {
    const Report r = runChecks();
    if (*json) {
      nlohmann::ordered_json out;
      out["stationDir"] = kal::StationDir().string();
      out["ok"] = r.allOk();
      out["checks"] = nlohmann::ordered_json::array();
      for (const Line& l : r.lines())
        out["checks"].push_back({{"check", l.check}, {"ok", l.ok}, {"message", l.message}});
      std::cout << out.dump(2) << "\n";
    } else {
      for (const Line& l : r.lines())
        std::cout << (l.ok ? "ok     " : "WRONG  ") << l.check << ": " << l.message << "\n";
    }
    // Thrown only after the report has been printed, so scripts get both the output and exit
    // status 1. CLI11 carries the status to the caller of the parser.
    if (!r.allOk()) throw CLI::RuntimeError(1);
  });
}

}  // namespace host
