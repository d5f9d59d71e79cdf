#include "kal/faults.h"

#include <mutex>

namespace kal::faults {

namespace {
std::mutex& guard() {
  static std::mutex m;
  return m;
}
// Hooks are called one at a time: steps of several threads (the store's
// reading connections) then reach a test's hook in turn. Recursive, for a
// hook whose action takes a step itself.
std::recursive_mutex& callGuard() {
  static std::recursive_mutex m;
  return m;
}
Hook& hook() {
  static Hook h;
  return h;
}
}  // namespace

const char* StepName(Step step) {
  switch (step) {
    case Step::Write: return "write";
    case Step::Flush: return "flush";
    case Step::Sign: return "sign";
    case Step::Rename: return "rename";
    case Step::Statement: return "statement";
  }
  return "?";
}

Hook SetHook(Hook h) {
  std::lock_guard<std::mutex> lock(guard());
  std::swap(hook(), h);
  return h;
}

bool Fires(Step step, std::string_view what) {
  Hook h;
  {
    std::lock_guard<std::mutex> lock(guard());
    if (!hook()) return false;
    h = hook();
  }
  std::lock_guard<std::recursive_mutex> one(callGuard());
  return h(step, what);
}

}  // namespace kal::faults
