// Runs the real `menufiscal` executable of the build (MENUFISCAL_TEST_BIN,
// set by ctest) as an integrator would, standard error joined to standard
// output; `input`, when given, is its standard input.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace testcli {

struct Outcome {
  int status;  // the exit status; -1 when it did not exit normally
  std::string out;
};

inline std::filesystem::path BinDir() {
  const char* bin = std::getenv("MENUFISCAL_TEST_BIN");
  return bin ? bin : ".";
}

inline Outcome RunMenufiscal(const std::string& args, const std::string* input = nullptr) {
  std::string cmd = (BinDir() / "menufiscal").string() + " " + args;
  std::filesystem::path in;
  if (input) {
    in = std::filesystem::temp_directory_path() / ("menufiscal_in_" + std::to_string(getpid()));
    std::ofstream(in) << *input;
    cmd += " < " + in.string();
  }
  cmd += " 2>&1";
  Outcome r{-1, {}};
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  if (input) std::filesystem::remove(in);
  return r;
}

}  // namespace testcli
