// Text encodings of the packet codecs: the single-byte code pages without
// loss, UTF-16LE and Base64 (which the host's JSON form of a packet uses too).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kal/files.h"

namespace ds::codec {

// Code page bytes to UTF-8. Unlike kal::DecodeCodePage, the five bytes that
// Windows-1252 leaves unassigned map to U+0081 ... U+009D (as the platform's
// own conversion does), so that every byte comes back unchanged.
std::string DecodeSingleByte(std::string_view bytes, kal::CodePage cp);
// UTF-8 to code page bytes; a character the code page lacks becomes '?'.
std::string EncodeSingleByte(std::string_view utf8, kal::CodePage cp);

// UTF-16LE bytes to UTF-8 (a lone surrogate becomes U+FFFD; an odd last byte is dropped).
std::string DecodeUtf16(std::string_view bytes);
std::string EncodeUtf16(std::string_view utf8);

// True when s is valid UTF-8 (code points themselves: kal::NextCodePoint and
// kal::AppendUtf8).
bool IsValidUtf8(std::string_view s);

std::string EncodeBase64(std::string_view bytes);
// Blanks and line breaks are skipped; nullopt for any other character outside the alphabet.
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace ds::codec
