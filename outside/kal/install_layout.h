// Where the program finds its own shared libraries (the package
// libPkg_kal00700.so, the signing library of route B). A station laid out as
// one folder, and the build tree, keep them beside the executable; the
// installed program (the Debian package: /usr/bin and
// /usr/lib/<triplet>/menufiscal) keeps them in its private library folder,
// found from the executable's own location, never from the working directory.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace kal {

// The folders looked in, in order: the executable's directory, then the
// installed private library folder relative to it (when the build names one).
std::vector<std::filesystem::path> PrivateLibraryDirs();

// The first of PrivateLibraryDirs() holding `name`; when none
// holds it, the path beside the executable (the loader's error then names it).
std::filesystem::path FindPrivateLibrary(std::string_view name);

// Whether some folder of PrivateLibraryDirs() holds `name`.
bool HasPrivateLibrary(std::string_view name);

}  // namespace kal
