// Data packets: the files a client dataset saves. Two forms exist, the
// binary packet (the usual .cds) and the XML packet; both are read, both
// written. A packet read and written back unchanged gives the same bytes.
// The readers resolve the change log and keep only the visible rows.
//
// Bad input raises EPacketError naming the source (file name) and what is
// wrong; a reader never reads past its input nor allocates more than the
// input can describe.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "dataset/dataset.h"
#include "kal/files.h"

namespace ds {

struct EPacketError : EDatabaseError {
  using EDatabaseError::EDatabaseError;
};

struct PacketOptions {
  // Code page of ANSI strings in binary packets and of XML packets without
  // an encoding: the station's (kal::StationCodePage()) unless set.
  std::optional<kal::CodePage> codePage;
};

// Detects the form: the binary magic, else XML.
Dataset ReadPacket(std::string_view bytes, std::string_view source = "", const PacketOptions& = {});
Dataset ReadBinaryPacket(std::string_view bytes, std::string_view source = "", const PacketOptions& = {});
Dataset ReadXmlPacket(std::string_view bytes, std::string_view source = "", const PacketOptions& = {});

// The dataset's visible rows in its current order, every row unmodified, no change log.
std::string WriteBinaryPacket(const Dataset& data, const PacketOptions& = {});
// utf8: declares encoding="UTF-8" and writes text as UTF-8; otherwise text
// goes out in the code page, as the class library writes it.
std::string WriteXmlPacket(const Dataset& data, bool utf8 = false, const PacketOptions& = {});
std::string WritePacket(const Dataset& data, PacketFormat format, const PacketOptions& = {});

// The file, found without regard to letter case; the dataset is named after
// the file. Throws EPacketError naming the file when it is missing or bad.
Dataset LoadPacketFile(const std::filesystem::path& path, const PacketOptions& = {});
// Replaces the file whole (kal::WriteFileAtomic).
void SavePacketFile(const Dataset& data, const std::filesystem::path& path, PacketFormat format = PacketFormat::Binary,
                    const PacketOptions& = {});

}  // namespace ds
