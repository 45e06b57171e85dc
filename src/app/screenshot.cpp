// F12: the current frame as an uncompressed 32-bit "screenshot.bmp", replaced only by a whole file.
#include <bit>

#include "app/app.h"
#include "platform/platform.h"
#include "render/render.h"

// File header and info header; biHeight -240 stores the top row first.
const uint8_t screenshotHeader[kScreenshotHeaderSize] = {
    'B', 'M',                // bfType
    0x36, 0xB0, 0x04, 0x00,  // bfSize 307254
    0x00, 0x00, 0x00, 0x00,  // bfReserved1, bfReserved2
    0x36, 0x00, 0x00, 0x00,  // bfOffBits 54
    0x28, 0x00, 0x00, 0x00,  // biSize 40
    0x40, 0x01, 0x00, 0x00,  // biWidth 320
    0x10, 0xFF, 0xFF, 0xFF,  // biHeight -240
    0x01, 0x00,              // biPlanes 1
    0x20, 0x00,              // biBitCount 32
    0x00, 0x00, 0x00, 0x00,  // biCompression BI_RGB
    0x00, 0xB0, 0x04, 0x00,  // biSizeImage 307200
    0x00, 0x00, 0x00, 0x00,  // biXPelsPerMeter
    0x00, 0x00, 0x00, 0x00,  // biYPelsPerMeter
    0x00, 0x00, 0x00, 0x00,  // biClrUsed
    0x00, 0x00, 0x00, 0x00,  // biClrImportant
};

// The pixels go out as the frame's own words: bytes blue, green, red, top byte.
static_assert(std::endian::native == std::endian::little);
static_assert(kScreenshotHeaderSize + kFramePixels * 4 == kScreenshotFileSize);

namespace {
constexpr const char* kScreenshotTempName = "screenshot.bmp.tmp";   // same folder, so the move is a rename
constexpr uint32_t kScreenshotTempCapacity = 32;   // the name with a fresh-name suffix and its NUL

bool writeAll(PlatformFile file, const void* data, uint32_t count) {
  uint32_t done = 0;
  return platformWrite(file, data, count, &done) && done == count;
}
}  // namespace

// The old screenshot stays until a complete new file exists: the frame is written under a
// temporary name and then moved over it. Any failure (no folder rights, a directory or a
// read-only file in the way, a short write, data that did not reach the disk) removes the
// temporary file and keeps the old one. Two games in one folder each write a temporary file of
// their own, so each can publish only a whole frame of its own.
void saveScreenshot() {
  char tempName[kScreenshotTempCapacity];
  const PlatformFile file = platformCreateTemporary(kScreenshotTempName, tempName, sizeof tempName);
  if (file == kInvalidFile) return;
  const bool written = writeAll(file, screenshotHeader, kScreenshotHeaderSize) &&
                       writeAll(file, framebuffer, kFramePixels * 4);
  platformPublishTemporary(file, tempName, kScreenshotName, written);
}
