#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace kal {

using TMD5Digest = std::array<std::uint8_t, 16>;

// MD5 of the file's bytes; throws std::runtime_error naming the file when it
// cannot be read.
TMD5Digest MD5File(const std::filesystem::path& path);
TMD5Digest MD5String(std::string_view bytes);
// MD5 of bytes given piece by piece (a file as it is written or read).
class MD5Stream {
 public:
  MD5Stream();
  ~MD5Stream();
  MD5Stream(const MD5Stream&) = delete;
  MD5Stream& operator=(const MD5Stream&) = delete;
  void Update(std::string_view bytes);
  // The digest of everything given; the stream is then spent.
  TMD5Digest Final();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// 32 lower-case hexadecimal digits, the form the host registers its digests in.
std::string MD5Print(const TMD5Digest& digest);

}  // namespace kal
