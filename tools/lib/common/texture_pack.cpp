// Texture pack bytes <-> images: the header checked field by field, texels as stored.
#include "texture_pack.h"

#include <cstring>

#include "files.h"

namespace torvaio {

// The texel is copied out byte by byte because the byte vector promises no alignment for a Color.
// Neither argument is checked, so the caller keeps slot below count and i below kTexels. With
// 65536 bytes per image, slot 1 texel 2 starts at 8 + 65536 + 8 = byte 65552.
Color TexturePack::texel(int slot, int i) const {
  Color c;
  std::memcpy(&c, bytes.data() + kPackHeaderBytes + size_t(slot) * kPackImageBytes + size_t(i) * 4, 4);
  return c;
}

TexturePack decodePack(const std::vector<uint8_t>& data, const std::string& path) {
  TexturePack p;
  // The length test comes before the copies below, which read the first 8 bytes without a check of
  // their own.
  if (data.size() < kPackHeaderBytes) {
    throw InputError(path + ": " + std::to_string(data.size()) + " bytes is shorter than the 8-byte header");
  }
  if (std::memcmp(data.data(), "TVTX", 4) != 0) throw InputError(path + ": magic: the file does not start with \"TVTX\"");
  std::memcpy(&p.version, data.data() + 4, 2);
  std::memcpy(&p.count, data.data() + 6, 2);
  if (p.version != kPackVersion) throw InputError(path + ": version " + std::to_string(p.version) + ": must be 1");
  if (p.count < 1 || p.count > kPackMaxImages) {
    throw InputError(path + ": count " + std::to_string(p.count) + ": must be 1..16");
  }
  // The size must match exactly, so a cut file and one with extra bytes are both refused. Two
  // images need 8 + 2 * 65536 = 131080 bytes.
  const size_t want = kPackHeaderBytes + size_t(p.count) * kPackImageBytes;
  if (data.size() != want) {
    throw InputError(path + ": file size " + std::to_string(data.size()) + ": count " +
                     std::to_string(p.count) + " needs exactly " + std::to_string(want) + " bytes");
  }
  p.bytes = data;
  return p;
}

TexturePack readPackFile(const std::string& path) {
  auto data = readFile(path);
  if (!data) throw InputError(path + ": cannot read the file");
  return decodePack(*data, path);
}

// The count is not checked here and sizes both the buffer and the single copy out of the bank's
// slots.
std::vector<uint8_t> encodePack(const TextureBank& bank, int count) {
  std::vector<uint8_t> bytes(kPackHeaderBytes + size_t(count) * kPackImageBytes);
  std::memcpy(bytes.data(), "TVTX", 4);
  const uint16_t version = kPackVersion, n = static_cast<uint16_t>(count);
  std::memcpy(bytes.data() + 4, &version, 2);
  std::memcpy(bytes.data() + 6, &n, 2);
  std::memcpy(bytes.data() + kPackHeaderBytes, bank.slots, size_t(count) * kPackImageBytes);
  return bytes;
}

}  // namespace torvaio
