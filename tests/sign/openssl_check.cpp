/*
 * Runs the openssl program through the shell and turns its exit codes and output files into key
 * pairs, digests, recovered blocks and yes/no answers. Inputs and results pass through fixed file
 * names in the caller's work directory, so two checks must not share one directory at the same
 * time, and a test must not keep its own files under those names. Trouble making keys or digests
 * throws, while a signature that openssl rejects comes back as an empty string or false.
 */
#include "openssl_check.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace signtest {

TempDir::TempDir() {
  // mkdtemp overwrites the six X characters in place, so the template must be a writable string
  // and is copied to path_ after the call.
  std::string tmpl = (fs::temp_directory_path() / "menufiscal-sign-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string Quote(const fs::path& path) {
  std::string r = "'";
  // A quote in the path closes the string, adds an escaped quote and reopens it: a'b becomes
  // 'a'\''b'.
  for (char c : path.string()) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

int RunCommand(const std::string& command, std::string* output) {
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) throw std::runtime_error("cannot run " + command);
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = ::pclose(p);
  if (output) *output = out;
  // A shell killed by a signal gives -1, which cannot be mistaken for success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string HexToBytes(const std::string& hex) {
  std::string r;
  // Two digits make one byte, so "10ff" gives 0x10 0xff; an odd last digit is dropped.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) r += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return r;
}

OpensslKeyPair MakeOpensslKeyPair(const fs::path& dir) {
  OpensslKeyPair k{dir / "private.pem", dir / "public.pem"};
  std::string out;
  if (RunCommand("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out " + Quote(k.privateFile), &out) !=
          0 ||
      RunCommand("openssl pkey -in " + Quote(k.privateFile) + " -pubout -out " + Quote(k.publicFile), &out) != 0)
    throw std::runtime_error("openssl could not make a key pair: " + out);
  fs::permissions(k.privateFile, fs::perms::owner_read | fs::perms::owner_write);
  return k;
}

std::string OpensslMd5(const fs::path& work, const std::string& bytes) {
  const fs::path in = work / "md5-input.bin", out = work / "md5-output.bin";
  WriteBytes(in, bytes);
  std::string log;
  if (RunCommand("openssl dgst -md5 -binary -out " + Quote(out) + " " + Quote(in), &log) != 0)
    throw std::runtime_error("openssl dgst failed: " + log);
  return ReadBytes(out);
}

std::string OpensslRecover(const fs::path& work, const fs::path& publicKey, const std::string& signatureHex) {
  const fs::path sig = work / "sig.bin", out = work / "recovered.bin";
  WriteBytes(sig, HexToBytes(signatureHex));
  // A block left by an earlier call must not pass for this one's result.
  fs::remove(out);
  std::string log;
  if (RunCommand("openssl pkeyutl -verifyrecover -pubin -inkey " + Quote(publicKey) +
                     " -pkeyopt rsa_padding_mode:none -in " + Quote(sig) + " -out " + Quote(out),
                 &log) != 0)
    return "";
  return ReadBytes(out);
}

bool OpensslChecksRulesForm(const fs::path& work, const fs::path& publicKey, const std::string& body,
                            const std::string& signatureHex) {
  const std::string recovered = OpensslRecover(work, publicKey, signatureHex);
  // 1 + 16 + 111 = 128 bytes, the size of a 1024-bit modulus. The filler is compared too, and an
  // empty result from a refused signature cannot match.
  const std::string expected = std::string(1, '\x10') + OpensslMd5(work, body) + std::string(111, '\0');
  return recovered == expected;
}

bool OpensslChecksPkcs1Form(const fs::path& work, const fs::path& publicKey, const std::string& body,
                            const std::string& signatureHex) {
  const fs::path in = work / "body.bin", sig = work / "sig.bin";
  WriteBytes(in, body);
  WriteBytes(sig, HexToBytes(signatureHex));
  std::string out;
  const int rc =
      RunCommand("openssl dgst -md5 -verify " + Quote(publicKey) + " -signature " + Quote(sig) + " " + Quote(in), &out);
  return rc == 0 && out.find("Verified OK") != std::string::npos;
}

}  // namespace signtest
