#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kal {

using TMD5Digest = std::array<std::uint8_t, 16>;

// MD5 of the file's bytes; throws std::runtime_error naming the file when it
// cannot be read.
TMD5Digest MD5File(const std::filesystem::path& path);
TMD5Digest MD5String(std::string_view bytes);
// 32 lower-case hexadecimal digits, the form the host registers its digests in.
std::string MD5Print(const TMD5Digest& digest);

}  // namespace kal
