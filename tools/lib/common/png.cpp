// PNG output through stb_image_write: every tool's pictures come from this one encoder, so
// the same pixels always give the same bytes.
#include "png.h"

#include "base/base.h"
#include "files.h"
#include "stb_image_write.h"

namespace torvaio {

// Turns pixels into PNG bytes and files. stb hands its output to the append callback, which
// collects it in the vector passed as context; rows must be tightly packed, as the stride is width
// times channels. writeFramePng enlarges a frame with frameRgb and goes through writePng, which
// reports an empty encoding before writeFileAtomic touches the disk.
std::vector<uint8_t> encodePng(const uint8_t* pixels, int width, int height, int channels) {
  std::vector<uint8_t> out;
  const auto append = [](void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  };
  if (stbi_write_png_to_func(append, &out, width, height, channels, pixels, width * channels) == 0) return {};
  return out;
}

std::vector<uint8_t> frameRgb(const uint32_t* frame, int scale) {
  const int w = kFrameWidth * scale, h = kFrameHeight * scale;
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Integer division repeats source pixels: at scale 3, output columns 0 to 2 read column 0
      // and column 3 reads column 1.
      const uint32_t c = frame[(y / scale) * kFrameWidth + x / scale];
      uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      // The narrowing casts keep the low byte, so 0x00112233 becomes 0x11, 0x22, 0x33.
      p[0] = static_cast<uint8_t>(c >> 16);
      p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c);
    }
  }
  return rgb;
}

std::string writePng(const std::string& path, const uint8_t* pixels, int width, int height, int channels) {
  const std::vector<uint8_t> png = encodePng(pixels, width, height, channels);
  if (png.empty()) return path + ": cannot encode the picture";
  return writeFileAtomic(path, png);
}

std::string writeFramePng(const std::string& path, const uint32_t* frame, int scale) {
  const std::vector<uint8_t> rgb = frameRgb(frame, scale);
  return writePng(path, rgb.data(), kFrameWidth * scale, kFrameHeight * scale, 3);
}

}  // namespace torvaio
