// The texture pack: images from "assets\textures\texturepack.bin", or from bytes in memory,
// replace bank slots 0 upwards, all or nothing. Reading stages the images; the header's rules
// and the size are checked before anything is staged, and the bank changes only after that.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "render/render.h"

uint8_t texturePackStaging[kTexturePackStagingSize];
char texturePackError[kTexturePackErrorSize];

namespace {

constexpr uint32_t kImageBytes = kTexels * 4;   // 65,536
constexpr uint32_t kPackHeaderBytes = 8;
constexpr uint32_t kPackVersion = 1;

__attribute__((format(printf, 1, 2))) uint32_t rejectPack(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(texturePackError, sizeof texturePackError, format, args);
  va_end(args);
  return 0;
}

// Where the pack is read from: an open file through the platform, or bytes in memory read the
// way the file holding them would be.
struct PackSource {
  PlatformFile file;      // used when bytes is null
  const uint8_t* bytes;
  uint32_t size;          // of the bytes
  uint32_t offset;        // the next byte of the bytes to read
};

// A read that succeeds only when every byte asked for arrives.
bool readExactly(PackSource& in, void* buffer, uint32_t count) {
  if (in.bytes == nullptr) {
    uint32_t done = 0;
    return platformRead(in.file, buffer, count, &done) && done == count;
  }
  if (count > in.size - in.offset) return false;
  std::memcpy(buffer, in.bytes + in.offset, count);
  in.offset += count;
  return true;
}

uint32_t sourceSize(const PackSource& in) {
  return in.bytes == nullptr ? platformFileSize(in.file) : in.size;
}

uint32_t littleWord(const uint8_t* field) { return static_cast<uint32_t>(field[0] | (field[1] << 8)); }

// The header, the size and the images into the staging buffer. Returns the image count, or 0
// when the pack is not valid (texturePackError says why).
uint32_t readPack(PackSource& in) {
  uint8_t magic[4];
  if (!readExactly(in, magic, 4)) return rejectPack("header: shorter than its 4-byte magic");
  if (magic[0] != 'T' || magic[1] != 'V' || magic[2] != 'T' || magic[3] != 'X') {
    return rejectPack("header: magic is not \"TVTX\"");
  }
  uint8_t field[2];
  if (!readExactly(in, field, 2)) return rejectPack("header: no version field");
  if (littleWord(field) != kPackVersion) {
    return rejectPack("header: version %u is not 1", static_cast<unsigned>(littleWord(field)));
  }
  if (!readExactly(in, field, 2)) return rejectPack("header: no count field");
  const uint32_t count = littleWord(field);
  if (count < 1 || count > static_cast<uint32_t>(kTextureSlots)) {
    return rejectPack("header: count %u is not 1..16", static_cast<unsigned>(count));
  }
  const uint32_t expected = kPackHeaderBytes + count * kImageBytes;
  const uint32_t size = sourceSize(in);
  if (size != expected) {
    return rejectPack("file size %u is not %u expected from the count %u",
                      static_cast<unsigned>(size), static_cast<unsigned>(expected),
                      static_cast<unsigned>(count));
  }
  if (!readExactly(in, texturePackStaging, count * kImageBytes)) {
    return rejectPack("images: the read failed");
  }
  return count;
}

// The commit: the texels are stored little-endian 0x00RRGGBB, the bank's own layout on every
// build.
void applyStagedPack(uint32_t count) {
  std::memcpy(textureBank.slots, texturePackStaging, count * kImageBytes);
  refreshTextureColumns();
  texturePackError[0] = '\0';
}

}  // namespace

bool loadTexturePack() {
  const PlatformFile file = platformOpenRead(kTexturePackPath);
  if (file == kInvalidFile) {
    rejectPack("open: cannot open \"%s\"", kTexturePackPath);
    return false;
  }
  PackSource in{file, nullptr, 0, 0};
  const uint32_t count = readPack(in);
  if (count != 0) applyStagedPack(count);
  platformClose(file);
  return count != 0;
}

uint32_t validateTexturePackBytes(const uint8_t* bytes, uint32_t size) {
  static const uint8_t kNoBytes = 0;
  PackSource in{kInvalidFile, bytes != nullptr ? bytes : &kNoBytes, bytes != nullptr ? size : 0, 0};
  const uint32_t count = readPack(in);
  if (count != 0) texturePackError[0] = '\0';
  return count;
}

bool loadTexturePackBytes(const uint8_t* bytes, uint32_t size) {
  const uint32_t count = validateTexturePackBytes(bytes, size);
  if (count != 0) applyStagedPack(count);
  return count != 0;
}
