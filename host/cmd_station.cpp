// menufiscal station show: the station values as the menu reads them at
// start-up, and what the generators read from Tavolo.cds, DADOSTAVOLO.CDS
// and ARQUIVOSTVLMD5.CDS (deciphered), as JSON.
#include <iostream>
#include <memory>

#include <nlohmann/json.hpp>

#include "Cli_kal00700/station/station.h"
#include "host/commands.h"
#include "kal/settings.h"

namespace host {

namespace {

using json = nlohmann::ordered_json;
namespace st = cli::station;

json valueJson(const ds::Value& v) {
  if (v.IsBool()) return v.GetBool();
  if (v.IsInt()) return v.GetInt();
  if (v.IsString()) return v.GetString();
  return nullptr;
}

// The generators' fields of one file; a field the file lacks is shown as
// null here (the generator that reads it fails with the field-not-found error).
json generatorFile(const st::StationFile& f, const std::vector<std::string_view>& enciphered,
                   const std::vector<std::string_view>& plain) {
  json out;
  out["file"] = f.Exists() ? json(f.Path().string()) : json(nullptr);
  for (auto name : enciphered)
    out[std::string(name)] = !f.Exists() || f.HasField(name) ? json(f.Deciphered(name)) : json(nullptr);
  for (auto name : plain) out[std::string(name)] = !f.Exists() || f.HasField(name) ? json(f.Text(name)) : json(nullptr);
  return out;
}

json showJson() {
  const std::filesystem::path dir = kal::StationDir();
  json out;
  out["stationDir"] = dir.string();
  const st::StationValues values = st::ReadStartupValues(dir);
  json v = json::object();
  for (const auto& listed : st::ListValues(values)) v[listed.field] = valueJson(listed.value);
  out["values"] = std::move(v);
  out["fromTavolo"] = values.fromTavolo;
  out["tavolo"] = generatorFile(st::LoadTavolo(dir), st::kTavoloEnciphered, {});
  out["dadosTavolo"] = generatorFile(st::LoadDadosTavolo(dir), st::kDadosTavoloEnciphered, st::kDadosTavoloPlain);
  const st::StationFile md5 = st::LoadArquivosTvlMd5(dir);
  out["tvlExeMd5"] = !md5.Exists() || (md5.HasField("NMARQUIVO") && md5.HasField("NUMEROMD5"))
                         ? json(st::TvlExeMd5(dir))
                         : json(nullptr);
  return out;
}

}  // namespace

void addStationCommands(CLI::App& app) {
  auto* station = app.add_subcommand("station", "The station files beside the host executable");
  station->require_subcommand(1);
  auto dir = std::make_shared<std::string>();
  auto* show = station->add_subcommand("show", "Print the station values read at start-up as JSON");
  show->add_option("--station", *dir, "station directory (the same as the global --station)");
  show->callback([dir] {
    if (!dir->empty()) {
      kal::SetStationDir(*dir);
      kal::LoadStationSettings();  // the cipher key is the station's own setting
    }
    std::error_code ec;
    const std::filesystem::path stationDir = kal::StationDir();
    if (!std::filesystem::is_directory(stationDir, ec))
      throw std::runtime_error("the station directory " + stationDir.string() + " does not exist");
    std::cout << showJson().dump(2) << "\n";
  });
}

}  // namespace host
