/*
 * Makes a demo station in a directory: the month's store, the settings file, the station files and
 * the devices' data. CreateDemoStation is the outer call, and createStation runs the steps in
 * order. Resolve turns the options into a complete, checked set before anything is written, and
 * WriteDemoStore generates the movement into a SQLite file. That file is either renamed into place
 * or copied into another database and then removed. Failures are reported as exceptions, and the
 * unfinished store is cleared away on the way out.
 */
#include "tools/demo/demo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "kal/conexao.h"
#include "kal/cripto.h"
#include "kal/datetime.h"
#include "kal/files.h"
#include "kal/rtl.h"
#include "kal/settings.h"
#include "kal/text.h"
#include "tools/demo/efd_demo.h"
#include "tools/demo/generator.h"
#include "tools/demo/relatorios.h"
#include "tools/demo/store_copy.h"
#include "tools/demo/store_writer.h"

namespace demo {

namespace {

// A file readable by its owner only from its first byte (the settings may
// hold a connection's password): a new file beside the target, renamed over it.
void WritePrivateFile(const std::filesystem::path& target, const std::string& bytes) {
  // In the target's own directory, because rename replaces a file in one step only within one file
  // system. A leftover of this name is deleted first, since O_EXCL below refuses an existing file.
  const std::filesystem::path temp = target.string() + ".new";
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot write " + temp.string() + ": " + std::strerror(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take only part of the bytes, so the loop goes on from done. An interrupted call is
    // repeated; a result of 0 or any other error gives up.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Kept before close and unlink, which may change errno.
      const std::string why = std::strerror(errno);
      ::close(fd);
      ::unlink(temp.c_str());
      throw std::runtime_error("cannot write " + temp.string() + ": " + why);
    }
    done += static_cast<std::size_t>(n);
  }
  // Some write errors show only at close, so a failed close skips the rename and the target stays
  // as it was.
  if (::close(fd) != 0 || ::rename(temp.c_str(), target.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    ::unlink(temp.c_str());
    throw std::runtime_error("cannot write " + target.string() + ": " + why);
  }
}

}  // namespace

// Takes exactly MM/YYYY after trimming: 03/2024 gives 3 and 2024, while 3/2024 is refused for its
// length. The digits are checked first, so stoi cannot fail. For a refused month such as 13/2024,
// month and year have already been overwritten when the exception is thrown.
void ParseMonth(const std::string& text, int& month, int& year) {
  const std::string t = kal::Trim(text);
  bool ok = t.size() == 7 && t[2] == '/';
  for (std::size_t i = 0; ok && i < t.size(); ++i)
    if (i != 2 && (t[i] < '0' || t[i] > '9')) ok = false;
  if (ok) {
    month = std::stoi(t.substr(0, 2));
    year = std::stoi(t.substr(3));
    ok = month >= 1 && month <= 12 && year >= 1900;
  }
  if (!ok) throw std::invalid_argument("--month must be MM/YYYY (a month from 01 to 12), got \"" + text + "\"");
}

// Only month, year and days are ever filled in; the rest is checked. A resolved set passes through
// unchanged, so createStation and WriteDemoStore can both call it.
Options Resolve(const Options& o) {
  Options r = o;
  if (r.month == 0 && r.year == 0) {
    // The last full month before today.
    const kal::DateParts today = kal::DecodeDateTime(kal::Date());
    // In January the last full month is December of the year before.
    r.month = today.month == 1 ? 12 : today.month - 1;
    r.year = today.month == 1 ? today.year - 1 : today.year;
  }
  // Also catches a set where just one of month and year was given, as the other is still 0.
  if (r.month < 1 || r.month > 12 || r.year < 1900 || r.year > 9999)
    throw std::invalid_argument("--month must name a month from 01/1900 on, got " + std::to_string(r.month) + "/" +
                                std::to_string(r.year));
  const int inMonth = kal::DaysInMonth(r.year, r.month);
  if (r.days == 0) r.days = inMonth;
  if (r.days < 3 || r.days > inMonth)
    throw std::invalid_argument("--days must be from 3 to " + std::to_string(inMonth) + " (the days of " +
                                kal::Ajusta(std::to_string(r.month), 2) + "/" + std::to_string(r.year) + "), got " +
                                std::to_string(r.days));
  // A movement is what happened: none after today.
  const kal::TDateTime today = kal::Date();
  const kal::DateParts now = kal::DecodeDateTime(today);
  const std::string todayText = kal::FormatDateTime("dd/mm/yyyy", today);
  // Counting months as year * 12 + month makes them comparable across years: 12/2024 is 24300 and
  // 01/2025 is 24301.
  if (r.year * 12 + r.month > now.year * 12 + now.month)
    throw std::invalid_argument("--month " + kal::Ajusta(std::to_string(r.month), 2) + "/" + std::to_string(r.year) +
                                " is after today (" + todayText + ")");
  // Days left at 0 have become the whole month by now, so the current month needs an explicit
  // count until its last day. The message offers a range only from the 3rd on, as fewer than 3
  // days are refused above.
  if (r.year == now.year && r.month == now.month && r.days > now.day)
    throw std::invalid_argument(
        "--days " + std::to_string(r.days) + " would run the movement of " + kal::Ajusta(std::to_string(r.month), 2) +
        "/" + std::to_string(r.year) + " past today (" + todayText + "); give --days " +
        (now.day >= 3 ? "from 3 to " + std::to_string(now.day) + " or " : std::string()) + "an earlier --month");
  if (r.sales < kMinSales)
    throw std::invalid_argument("--sales must be at least " + std::to_string(kMinSales) +
                                " (every case the month holds needs sales of its own), got " + std::to_string(r.sales));
  if (r.sales > 10000000)
    throw std::invalid_argument("--sales must be at most 10000000, got " + std::to_string(r.sales));
  return r;
}

// If this throws, a partly written file may remain; createStation removes the one it asked for.
Summary WriteDemoStore(const std::filesystem::path& file, const Options& o) {
  const Options r = Resolve(o);
  StoreDb db(file);
  Summary s = GenerateMonth(db, r);
  db.finish();
  db.close();
  s.store = file;
  return s;
}

void WriteSettingsFile(const std::filesystem::path& dir, const Options& o) {
  std::string text =
      "# Settings of the demo station (key = value). An environment variable\n"
      "# MENUFISCAL_<KEY> overrides any line.\n"
      "#\n";
  if (o.storeUrl.empty())
    text +=
        "# The store is the SQLite file Dados/loja.db of this station, the default\n"
        "# when no connection is set.\n";
  else
    text +=
        "# The store is the database of this connection (a secret: this file is\n"
        "# readable by its owner only).\nStringConexTvl = " +
        o.storeUrl + "\n";
  text +=
      "DecimalSeparator = ,\n"
      "CodePage = 1252\n"
      "IpServer = 127.0.0.1:211\n"
      "# The station's own EAD key pair (the private key readable by its owner only).\n"
      "EadKeyFile = ead_private.pem\n"
      "EadPublicKeyFile = ead_public.pem\n";
  // The station files are enciphered with the key in force; a station that
  // does not use the default key has to know its own to read them back.
  if (const auto key = kal::settings().get("CriptoKey"); key && !kal::Trim(*key).empty())
    text +=
        "# The station files' cipher key (it must equal the host's).\nCriptoKey = " + std::to_string(kal::CriptoKey()) +
        "\n";
  text += ReportSettingsText();
  text += EfdSettingsText();
  // Written in one go at the end, so earlier settings stay in force until the new text is
  // complete.
  WritePrivateFile(dir / "menufiscal.conf", text);
}

namespace {

Summary createStation(const std::filesystem::path& dir, const Options& o) {
  const Options r = Resolve(o);
  if (!r.storeUrl.empty() && kal::SplitConex(r.storeUrl).engine == "sqlite3")
    throw std::invalid_argument(
        "--store: the SQLite store of a station is its own Dados/loja.db (leave --store "
        "out); --store takes a postgresql://... or odbc://... connection");
  const std::filesystem::path data = dir / "Dados";
  const std::filesystem::path store = data / "loja.db";
  // Checked before any directory or file is made, and without regard to letter case, so a
  // TAVOLO.CDS counts as well.
  if (!r.force) {
    // Any of these means a station already lives in dir: its store, its
    // settings or its station files would be replaced.
    for (const char* own : {"Dados/loja.db", "menufiscal.conf", "PARAMETROSTVL.CDS", "Tavolo.cds"})
      if (kal::FindPathNoCase(dir / own))
        throw std::runtime_error(
            "the station " + dir.string() + " already has " +
            (std::string_view(own) == "Dados/loja.db" ? std::string("a store (Dados/loja.db)") : std::string(own)) +
            "; use --force to replace its store, settings and station files");
  }
  std::error_code ec;
  for (const auto& d : {data, data / "MenuFiscal", data / "Cadastros"}) {
    std::filesystem::create_directories(d, ec);
    if (ec) throw std::runtime_error("cannot create the directory " + d.string() + ": " + ec.message());
  }
  // The store is built beside its place and renamed over it at the end.
  const std::filesystem::path temp = data / "loja.db.new";
  std::filesystem::remove(temp, ec);
  Summary s;
  try {
    s = WriteDemoStore(temp, r);
  } catch (...) {
    // The station's present store is untouched so far; only the unfinished one beside it goes.
    std::filesystem::remove(temp, ec);
    throw;
  }
  if (!r.storeUrl.empty()) {
    // The rows go into the database; the file they were built in serves the
    // station's devices below and is removed.
    struct Remove {
      std::filesystem::path p;
      // Runs on return and on an exception alike, so a failed copy leaves no build file either.
      // The error_code form keeps the destructor from throwing.
      ~Remove() {
        std::error_code e;
        std::filesystem::remove(p, e);
      }
    } remove{temp};
    CopyStoreTo(temp, r.storeUrl, r.force);
    s.store = temp;
    s.storeDatabase = kal::DescribeConexTarget(r.storeUrl);
    WriteSettingsFile(dir, r);
    WriteStationFiles(dir, r, s);
    InstallStationDevices(dir, r, s);
    return s;
  }
  std::filesystem::rename(temp, store, ec);
  if (ec) {
    // Taken before remove, which overwrites ec.
    const std::string why = ec.message();
    std::filesystem::remove(temp, ec);
    throw std::runtime_error("cannot move the new store into " + store.string() + ": " + why);
  }
  s.store = store;
  WriteSettingsFile(dir, r);
  WriteStationFiles(dir, r, s);
  InstallStationDevices(dir, r, s);
  return s;
}

}  // namespace

Summary CreateDemoStation(const std::filesystem::path& dir, const Options& o) {
  std::error_code ec;
  // Noted before createStation makes any directory, so that the cleanup below spares one that was
  // already there.
  const bool existed = std::filesystem::exists(dir, ec);
  try {
    return createStation(dir, o);
  } catch (...) {
    // A station that could not be made leaves no directory of its own behind.
    if (!existed) std::filesystem::remove_all(dir, ec);
    throw;
  }
}

}  // namespace demo
