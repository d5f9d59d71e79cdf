/*
 * Probes one ordered folder list, built afresh from the executable's location on each call, so a
 * copy of a library beside the executable wins over one in the installed folder.
 */
#include "kal/install_layout.h"

#include "kal/settings.h"

// The private library folder relative to the installed executable's folder,
// e.g. "../lib/x86_64-linux-gnu/menufiscal"; set by the build.
#ifndef MENUFISCAL_PRIVATE_LIBDIR_FROM_BINDIR
#define MENUFISCAL_PRIVATE_LIBDIR_FROM_BINDIR ""
#endif

namespace kal {

namespace fs = std::filesystem;

std::vector<fs::path> PrivateLibraryDirs() {
  const fs::path exe = ExecutableDir();
  std::vector<fs::path> dirs{exe};
  const fs::path relative(MENUFISCAL_PRIVATE_LIBDIR_FROM_BINDIR);
  // The normal form is worked out from the text alone: /usr/bin with ../lib/x becomes /usr/lib/x
  // whether or not that folder exists.
  if (!relative.empty()) dirs.push_back((exe / relative).lexically_normal());
  return dirs;
}

bool HasPrivateLibrary(std::string_view name) {
  std::error_code ec;
  for (const fs::path& d : PrivateLibraryDirs())
    if (fs::exists(d / name, ec)) return true;
  return false;
}

fs::path FindPrivateLibrary(std::string_view name) {
  std::error_code ec;
  const std::vector<fs::path> dirs = PrivateLibraryDirs();
  for (const fs::path& d : dirs)
    if (fs::exists(d / name, ec)) return d / name;
  // front() is valid because the executable's folder is put in the list unconditionally.
  return dirs.front() / name;
}

}  // namespace kal
