/*
 * Computes MD5 digests through OpenSSL's EVP interface for a file, a string or a run of pieces.
 * Md5 owns the two OpenSSL handles, and the public functions share one path: construct, update
 * with the bytes, then final. MD5Stream keeps its Md5 behind the Impl pointer, so md5.h needs no
 * OpenSSL header.
 */
#include "kal/md5.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kal {
namespace {

struct Md5 {
  EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  Md5() {
    if (!md || !ctx || EVP_DigestInit_ex(ctx, md, nullptr) != 1) {
      // A constructor that throws gets no destructor call, so whichever handle was obtained must
      // be freed here.
      cleanup();
      throw std::runtime_error("MD5 is not available in this OpenSSL");
    }
  }
  ~Md5() { cleanup(); }
  void cleanup() {
    if (ctx) EVP_MD_CTX_free(ctx);
    if (md) EVP_MD_free(md);
    ctx = nullptr;
    md = nullptr;
  }
  void update(const void* p, std::size_t n) { EVP_DigestUpdate(ctx, p, n); }
  TMD5Digest final() {
    TMD5Digest d{};
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx, d.data(), &len);
    return d;
  }
};

}  // namespace

struct MD5Stream::Impl {
  Md5 md5;
};
MD5Stream::MD5Stream() : impl_(std::make_unique<Impl>()) {}
MD5Stream::~MD5Stream() = default;
void MD5Stream::Update(std::string_view bytes) { impl_->md5.update(bytes.data(), bytes.size()); }
TMD5Digest MD5Stream::Final() { return impl_->md5.final(); }

TMD5Digest MD5File(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string() + " for its MD5");
  Md5 md5;
  std::vector<char> buf(1 << 16);
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    // The last block is usually short and leaves the stream failed, yet gcount still tells how
    // many bytes it brought.
    if (in.gcount() > 0) md5.update(buf.data(), static_cast<std::size_t>(in.gcount()));
  }
  // bad() separates a real read error from the normal end of the file.
  if (in.bad()) throw std::runtime_error("error reading " + path.string() + " for its MD5");
  return md5.final();
}

TMD5Digest MD5String(std::string_view bytes) {
  Md5 md5;
  md5.update(bytes.data(), bytes.size());
  return md5.final();
}

std::string MD5Print(const TMD5Digest& d) {
  static const char* kHex = "0123456789abcdef";
  std::string r;
  for (auto b : d) {
    r += kHex[b >> 4];
    r += kHex[b & 0xF];
  }
  return r;
}

}  // namespace kal
