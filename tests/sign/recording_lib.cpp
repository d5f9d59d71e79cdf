// A signing library for tests: it keeps what generateEAD received and
// writes a short zero-terminated text into the signature buffer instead of
// a signature.
#include <cstring>
#include <string>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
struct Call {
  std::string fileName, key1, key2, bufferBefore;
  int mode = -1;
  int calls = 0;
} last;
}  // namespace

EXPORT int setLibType(int) { return 0; }
EXPORT int genkkey(char*, char*) { return 0; }
EXPORT int validateFile(const char*, const char*, const char*) { return 0; }

EXPORT int generateEAD(const char* fileName, const char* key1, const char* key2, char* signature, int mode) {
  last.fileName = fileName;
  last.key1 = key1;
  last.key2 = key2;
  last.bufferBefore.assign(signature, 256);
  last.mode = mode;
  ++last.calls;
  std::memcpy(signature, "short", 6);
  return 0;
}

// For the test: what the last call received.
EXPORT int recordedCalls() { return last.calls; }
EXPORT const char* recordedFileName() { return last.fileName.c_str(); }
EXPORT const char* recordedKey1() { return last.key1.c_str(); }
EXPORT const char* recordedKey2() { return last.key2.c_str(); }
EXPORT const char* recordedBuffer() { return last.bufferBefore.c_str(); }
EXPORT int recordedMode() { return last.mode; }
