// Independent checks of EAD signatures with the openssl command line, and
// the small file helpers the signing tests share.
#pragma once

#include <filesystem>
#include <string>

namespace signtest {

// A fresh directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Runs a shell command; its standard output and error go to *output.
int RunCommand(const std::string& command, std::string* output = nullptr);
// A path quoted for the shell.
std::string Quote(const std::filesystem::path& path);

void WriteBytes(const std::filesystem::path& file, const std::string& bytes);
std::string ReadBytes(const std::filesystem::path& file);
std::string HexToBytes(const std::string& hex);

// A throw-away 1024-bit key pair made by `openssl genpkey`: dir/private.pem
// (mode 0600) and dir/public.pem.
struct OpensslKeyPair {
  std::filesystem::path privateFile;
  std::filesystem::path publicFile;
};
OpensslKeyPair MakeOpensslKeyPair(const std::filesystem::path& dir);

// MD5 of the bytes by `openssl dgst -md5 -binary`.
std::string OpensslMd5(const std::filesystem::path& work, const std::string& bytes);

// The block that `openssl pkeyutl -verifyrecover` (no padding) gets back
// from the signature; empty when openssl refuses.
std::string OpensslRecover(const std::filesystem::path& work, const std::filesystem::path& publicKey,
                           const std::string& signatureHex);

// The rules' form, checked by openssl alone: the recovered block is 0x10, the
// MD5 of the body, 111 zero bytes.
bool OpensslChecksRulesForm(const std::filesystem::path& work, const std::filesystem::path& publicKey,
                            const std::string& body, const std::string& signatureHex);
// The PKCS#1 form: `openssl dgst -md5 -verify` says "Verified OK".
bool OpensslChecksPkcs1Form(const std::filesystem::path& work, const std::filesystem::path& publicKey,
                            const std::string& body, const std::string& signatureHex);

}  // namespace signtest
