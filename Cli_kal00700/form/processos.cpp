#include "Cli_kal00700/form/processos.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "kal/text.h"

namespace cli::form {
namespace fs = std::filesystem;

namespace {
// The executable of a process: its exe link when we may read it, else the
// first word of its command line (a process of another user).
std::string executableOf(const fs::path& procDir) {
  std::error_code ec;
  const fs::path exe = fs::read_symlink(procDir / "exe", ec);
  if (!ec) {
    std::string s = exe.string();
    constexpr std::string_view deleted = " (deleted)";
    if (s.size() > deleted.size() && s.compare(s.size() - deleted.size(), deleted.size(), deleted) == 0)
      s.resize(s.size() - deleted.size());
    return s;
  }
  std::ifstream in(procDir / "cmdline", std::ios::binary);
  std::string argv0;
  std::getline(in, argv0, '\0');
  return argv0;
}
}  // namespace

bool ProcessoRodando(std::string_view name) {
  const std::string wanted = kal::UpperCase(name);
  if (wanted.empty()) return false;
  std::error_code ec;
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string pid = it->path().filename().string();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string exe = executableOf(it->path());
    if (exe.empty()) continue;
    if (kal::UpperCase(exe) == wanted || kal::UpperCase(fs::path(exe).filename().string()) == wanted) return true;
  }
  return false;
}

}  // namespace cli::form
