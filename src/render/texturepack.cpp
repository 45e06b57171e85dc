// The texture pack: images from "assets\textures\texturepack.bin" replace bank slots 0 upwards,
// all or nothing.
#include <cstring>

#include "platform/platform.h"
#include "render/render.h"

uint8_t texturePackStaging[kTexturePackStagingSize];

namespace {

constexpr uint32_t kImageBytes = kTexels * 4;   // 65,536
constexpr uint32_t kPackHeaderBytes = 8;

// A read that succeeds only when every byte asked for arrives.
bool readExactly(PlatformFile file, void* buffer, uint32_t count) {
  uint32_t done = 0;
  return platformRead(file, buffer, count, &done) && done == count;
}

// Steps 2 to 6: the header, the size and the images into the staging buffer. Returns the
// image count, or 0 when the file is not a valid pack.
uint32_t readPack(PlatformFile file) {
  uint8_t magic[4];
  if (!readExactly(file, magic, 4) || magic[0] != 'T' || magic[1] != 'V' || magic[2] != 'T' || magic[3] != 'X') {
    return 0;
  }
  uint8_t field[2];
  if (!readExactly(file, field, 2) || (field[0] | (field[1] << 8)) != 1) return 0;
  if (!readExactly(file, field, 2)) return 0;
  const uint32_t count = static_cast<uint32_t>(field[0] | (field[1] << 8));
  if (count < 1 || count > static_cast<uint32_t>(kTextureSlots)) return 0;
  if (platformFileSize(file) != kPackHeaderBytes + count * kImageBytes) return 0;
  if (!readExactly(file, texturePackStaging, count * kImageBytes)) return 0;
  return count;
}

}  // namespace

bool loadTexturePack() {
  const PlatformFile file = platformOpenRead(kTexturePackPath);
  if (file == kInvalidFile) return false;
  const uint32_t count = readPack(file);
  if (count != 0) {
    // The texels are stored little-endian 0x00RRGGBB, the bank's own layout on every build.
    std::memcpy(textureBank.slots, texturePackStaging, count * kImageBytes);
    refreshTextureColumns();
  }
  platformClose(file);
  return count != 0;
}
