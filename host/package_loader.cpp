#include "host/package_loader.h"

#include <dlfcn.h>

#include <cstdlib>
#include <stdexcept>

#include "kal/install_layout.h"
#include "kal/settings.h"

namespace host {

Package::Package() {
  // The package reads the station directory from the environment when it
  // initialises, the same way as the host.
  setenv("MENUFISCAL_STATION", kal::StationDir().c_str(), 1);
  path_ = kal::FindPrivateLibrary("libPkg_kal00700.so").string();
  handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    throw std::runtime_error("cannot load the package " + path_ + ": " + (why ? why : "unknown reason"));
  }
}

Package::~Package() {
  if (handle_) dlclose(handle_);
}

void* Package::entry(const char* name) const {
  dlerror();
  void* p = dlsym(handle_, name);
  if (!p) throw std::runtime_error("the package " + path_ + " does not export " + name);
  return p;
}

}  // namespace host
