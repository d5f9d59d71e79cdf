// A signing library that lacks validateFile: the module must not use it.
#include <cstdio>

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT int setLibType(int) { return 0; }
EXPORT int genkkey(char*, char*) { return 0; }
EXPORT int generateEAD(const char* fileName, const char*, const char*, char*, int) {
  // Leaves a trace a test would see if the module ever called it.
  if (FILE* f = std::fopen(fileName, "ab")) {
    std::fputs("CALLED", f);
    std::fclose(f);
  }
  return 0;
}
