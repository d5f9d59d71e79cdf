// The package loaded at run time, as the point-of-sale program loads it:
// libPkg_kal00700.so beside the executable (or in the installed program's
// private library folder), its entries bound by name.
#pragma once

#include <string>

namespace host {

class Package {
 public:
  // Loads the package; throws std::runtime_error naming the library and the
  // loader's reason. The station directory of this process is handed over
  // before the package initialises.
  Package();
  ~Package();
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  // The entry of that name; throws std::runtime_error when the package does
  // not export it.
  void* entry(const char* name) const;
  template <class F>
  F* function(const char* name) const {
    return reinterpret_cast<F*>(entry(name));
  }

 private:
  void* handle_ = nullptr;
  std::string path_;
};

}  // namespace host
