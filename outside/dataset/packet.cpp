#include "dataset/packet.h"

namespace ds {

Dataset ReadPacket(std::string_view, std::string_view source, const PacketOptions&) {
  throw EPacketError(std::string(source) + ": data packets are not readable yet");
}
Dataset ReadBinaryPacket(std::string_view b, std::string_view s, const PacketOptions& o) { return ReadPacket(b, s, o); }
Dataset ReadXmlPacket(std::string_view b, std::string_view s, const PacketOptions& o) { return ReadPacket(b, s, o); }
std::string WriteBinaryPacket(const Dataset&, const PacketOptions&) { throw EPacketError("not writable yet"); }
std::string WriteXmlPacket(const Dataset&, bool, const PacketOptions&) { throw EPacketError("not writable yet"); }
std::string WritePacket(const Dataset& d, PacketFormat f, const PacketOptions& o) {
  return f == PacketFormat::Binary ? WriteBinaryPacket(d, o) : WriteXmlPacket(d, f == PacketFormat::XmlUtf8, o);
}
Dataset LoadPacketFile(const std::filesystem::path& path, const PacketOptions& o) {
  return ReadPacket("", path.filename().string(), o);
}
void SavePacketFile(const Dataset& d, const std::filesystem::path& path, PacketFormat f, const PacketOptions& o) {
  (void)WritePacket(d, f, o);
  (void)path;
}

void Dataset::LoadFromFile(const std::filesystem::path& path) {
  std::string name = name_;
  *this = LoadPacketFile(path);
  if (!name.empty()) name_ = name;
}
void Dataset::SaveToFile(const std::filesystem::path& path, PacketFormat format) const {
  SavePacketFile(*this, path, format);
}

}  // namespace ds
