#include "tools/demo/demo.h"

#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "kal/cripto.h"
#include "kal/datetime.h"
#include "kal/files.h"
#include "kal/settings.h"
#include "kal/text.h"
#include "tools/demo/generator.h"
#include "tools/demo/store_writer.h"

namespace demo {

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

Options Resolve(const Options& o) {
  Options r = o;
  if (r.month == 0 && r.year == 0) {
    // The last full month before today.
    const kal::DateParts today = kal::DecodeDateTime(kal::Date());
    r.month = today.month == 1 ? 12 : today.month - 1;
    r.year = today.month == 1 ? today.year - 1 : today.year;
  }
  if (r.month < 1 || r.month > 12 || r.year < 1900 || r.year > 9999)
    throw std::invalid_argument("--month must name a month from 01/1900 on, got " + std::to_string(r.month) +
                                "/" + std::to_string(r.year));
  const int inMonth = kal::DaysInMonth(r.year, r.month);
  if (r.days == 0) r.days = inMonth;
  if (r.days < 3 || r.days > inMonth)
    throw std::invalid_argument("--days must be from 3 to " + std::to_string(inMonth) + " (the days of " +
                                kal::Ajusta(std::to_string(r.month), 2) + "/" + std::to_string(r.year) +
                                "), got " + std::to_string(r.days));
  if (r.sales < kMinSales)
    throw std::invalid_argument("--sales must be at least " + std::to_string(kMinSales) +
                                " (every case the month holds needs sales of its own), got " +
                                std::to_string(r.sales));
  if (r.sales > 10000000)
    throw std::invalid_argument("--sales must be at most 10000000, got " + std::to_string(r.sales));
  return r;
}

Summary WriteDemoStore(const std::filesystem::path& file, const Options& o) {
  const Options r = Resolve(o);
  StoreDb db(file);
  Summary s = GenerateMonth(db, r);
  db.finish();
  db.close();
  s.store = file;
  return s;
}

void WriteSettingsFile(const std::filesystem::path& dir, const Options&) {
  std::string text =
      "# Settings of the demo station (key = value). An environment variable\n"
      "# MENUFISCAL_<KEY> overrides any line.\n"
      "#\n"
      "# The store is the SQLite file Dados/loja.db of this station, the default\n"
      "# when no connection is set.\n"
      "DecimalSeparator = ,\n"
      "CodePage = 1252\n"
      "IpServer = 127.0.0.1:211\n"
      "# The station's own EAD key pair (the private key readable by its owner only).\n"
      "EadKeyFile = ead_private.pem\n"
      "EadPublicKeyFile = ead_public.pem\n";
  // The station files are enciphered with the key in force; a station that
  // does not use the default key has to know its own to read them back.
  if (const auto key = kal::settings().get("CriptoKey"); key && !kal::Trim(*key).empty())
    text += "# The station files' cipher key (it must equal the host's).\nCriptoKey = " +
            std::to_string(kal::CriptoKey()) + "\n";
  kal::WriteFileAtomic(dir / "menufiscal.conf", text);
  // The settings may come to hold a password or the key's numbers: readable
  // by the station's user only.
  std::filesystem::permissions(dir / "menufiscal.conf",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

Summary CreateDemoStation(const std::filesystem::path& dir, const Options& o) {
  const Options r = Resolve(o);
  const std::filesystem::path data = dir / "Dados";
  const std::filesystem::path store = data / "loja.db";
  if (std::filesystem::exists(store) && !r.force)
    throw std::runtime_error("the station " + dir.string() +
                             " already has a store (Dados/loja.db); use --force to replace it");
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
    std::filesystem::remove(temp, ec);
    throw;
  }
  std::filesystem::rename(temp, store, ec);
  if (ec) {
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

}  // namespace demo
