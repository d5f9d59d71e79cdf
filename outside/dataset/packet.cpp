/*
 * Sends a packet to the binary or the XML reader by looking at its first bytes, and connects both
 * forms to files on disk. The file functions wrap the in-memory ones, and the Dataset methods in
 * turn call the file functions with default options. Detection only chooses a reader; the chosen
 * reader gets the whole input again and does its own checking.
 */
#include "dataset/packet.h"

#include "dataset/packet_internal.h"
#include "kal/files.h"

namespace ds {

Dataset ReadPacket(std::string_view bytes, std::string_view source, const PacketOptions& options) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 4) {
    const std::uint32_t magic = byte(0) | byte(1) << 8 | byte(2) << 16 | static_cast<std::uint32_t>(byte(3)) << 24;
    if (magic == 0xBDE01996u || magic == 0x0000ABCDu) return ReadBinaryPacket(bytes, source, options);
  }
  // The byte order mark and leading blanks are skipped for this test only; ReadXmlPacket still
  // receives them.
  std::size_t i = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) ++i;
  if (i >= bytes.size() || bytes[i] != '<')
    packet_detail::Fail(source, bytes.empty() ? "empty file, not a data packet"
                                              : "not a data packet (neither the binary form nor XML)");
  return ReadXmlPacket(bytes, source, options);
}

std::string WritePacket(const Dataset& data, PacketFormat format, const PacketOptions& options) {
  if (format == PacketFormat::Binary) return WriteBinaryPacket(data, options);
  return WriteXmlPacket(data, format == PacketFormat::XmlUtf8, options);
}

Dataset LoadPacketFile(const std::filesystem::path& path, const PacketOptions& options) {
  const auto found = kal::FindPathNoCase(path);
  if (!found || !std::filesystem::is_regular_file(*found)) throw EPacketError(path.string() + ": file not found");
  std::string bytes;
  try {
    bytes = kal::ReadFileBytes(*found);
  } catch (const std::exception& e) {
    // Read failures are rethrown as EPacketError, so callers need to catch one type.
    throw EPacketError(e.what());
  }
  return ReadPacket(bytes, found->string(), options);
}

void SavePacketFile(const Dataset& data, const std::filesystem::path& path, PacketFormat format,
                    const PacketOptions& options) {
  kal::WriteFileAtomic(path, WritePacket(data, format, options));
}

void Dataset::LoadFromFile(const std::filesystem::path& path) {
  // The assignment replaces the whole object, name included, so a name already set is saved first
  // and put back.
  std::string name = name_;
  *this = LoadPacketFile(path);
  if (!name.empty()) name_ = std::move(name);
}

void Dataset::SaveToFile(const std::filesystem::path& path, PacketFormat format) const {
  SavePacketFile(*this, path, format);
}

}  // namespace ds
