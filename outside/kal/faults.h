// The fault seam of the writers and of the store's statements. Every step
// that can fail on a real station (writing the bytes, flushing them to disk,
// the signature, the rename, one statement of the store) asks the seam first;
// a hook installed by a test can make the step fail as the platform would, or
// do something at that instant (another process's write, a pause). Without a
// hook nothing is asked of anyone and nothing fails.
#pragma once

#include <functional>
#include <string_view>

namespace kal::faults {

enum class Step { Write, Flush, Sign, Rename, Statement };

// "write", "flush", "sign", "rename", "statement".
const char* StepName(Step step);

// Called before each step with what the step works on (a path, a statement's
// name); true makes the step fail.
using Hook = std::function<bool(Step step, std::string_view what)>;

// Installs the hook (an empty one removes it) and returns the one it replaces.
Hook SetHook(Hook hook);

// True when the installed hook fails this step.
bool Fires(Step step, std::string_view what);

// Installs a hook for the life of the object and restores the earlier one.
class ScopedHook {
 public:
  explicit ScopedHook(Hook hook) : previous_(SetHook(std::move(hook))) {}
  ~ScopedHook() { SetHook(std::move(previous_)); }
  ScopedHook(const ScopedHook&) = delete;
  ScopedHook& operator=(const ScopedHook&) = delete;

 private:
  Hook previous_;
};

}  // namespace kal::faults
