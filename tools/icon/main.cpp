// torva-icon: the program icon, drawn by the engine itself: a view down a corridor of the
// built-in level, cropped to a square and reduced to the icon sizes.
//
//   torva-icon OUTDIR      writes OUTDIR/torva.png (256 x 256), OUTDIR/torva.ico (16, 32 and
//                          48 pixels as bitmaps, 256 as PNG) and OUTDIR/torva-SIZE.png for each
//                          size the desktop's icon theme asks for (48, 64, 128, 256)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "files.h"
#include "platform/headless/headless.h"
#include "png.h"
#include "render/render.h"
#include "world/world.h"

namespace {

// The camera: cell (9, 5) of the built-in level, facing the door in the long wall to the south.
constexpr int32_t kCameraX = 608;
constexpr int32_t kCameraY = 352;
constexpr int32_t kCameraAngle = 112;  // 0..511
constexpr int kCropSize = 240;        // the middle square of the 320 x 240 frame
constexpr int kSizes[] = {16, 32, 48, 256};
constexpr int kPngSize = 256;
constexpr int kThemeSizes[] = {48, 64, 128, 256};   // hicolor/SIZExSIZE/apps
// RGBA rows, top first.
struct Picture {
  int size = 0;
  std::vector<uint8_t> rgba;
};

// The square of the frame, reduced by averaging (or enlarged by repeating) to size x size.
Picture reduce(int size) {
  Picture pic;
  pic.size = size;
  pic.rgba.resize(size_t(size) * size * 4);
  const int x0 = (kFrameWidth - kCropSize) / 2;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Source span [a, b) of each output pixel, at least one source pixel.
      int ax = x * kCropSize / size, bx = std::max(ax + 1, (x + 1) * kCropSize / size);
      int ay = y * kCropSize / size, by = std::max(ay + 1, (y + 1) * kCropSize / size);
      uint32_t r = 0, g = 0, b = 0, n = 0;
      for (int sy = ay; sy < by; ++sy)
        for (int sx = ax; sx < bx; ++sx) {
          uint32_t c = framebuffer[sy * kFrameWidth + x0 + sx];
          r += (c >> 16) & 0xFF;
          g += (c >> 8) & 0xFF;
          b += c & 0xFF;
          ++n;
        }
      uint8_t* p = &pic.rgba[(size_t(y) * size + x) * 4];
      p[0] = uint8_t(r / n);
      p[1] = uint8_t(g / n);
      p[2] = uint8_t(b / n);
      p[3] = 0xFF;
    }
  return pic;
}

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

std::vector<uint8_t> pngBytes(const Picture& pic) {
  return torvaio::encodePng(pic.rgba.data(), pic.size, pic.size, 4);
}

// An icon image as a DIB: a 40-byte header whose height counts the colour rows and the mask
// rows, 32-bit BGRA rows bottom first, then the 1-bit mask (all clear: every pixel opaque),
// rows padded to 4 bytes.
std::vector<uint8_t> dibBytes(const Picture& pic) {
  std::vector<uint8_t> out;
  const int n = pic.size;
  const uint32_t maskRow = uint32_t((n + 31) / 32 * 4);
  put32(out, 40);
  put32(out, uint32_t(n));
  put32(out, uint32_t(n * 2));
  put16(out, 1);
  put16(out, 32);
  put32(out, 0);  // BI_RGB
  put32(out, uint32_t(n * n * 4) + maskRow * uint32_t(n));
  for (int i = 0; i < 4; ++i) put32(out, 0);
  for (int y = n - 1; y >= 0; --y)
    for (int x = 0; x < n; ++x) {
      const uint8_t* p = &pic.rgba[(size_t(y) * n + x) * 4];
      out.push_back(p[2]);
      out.push_back(p[1]);
      out.push_back(p[0]);
      out.push_back(p[3]);
    }
  out.insert(out.end(), maskRow * uint32_t(n), 0);
  return out;
}

// ICONDIR, one 16-byte ICONDIRENTRY per image, then the images. A 256-pixel entry stores 0 as
// its width and height.
std::vector<uint8_t> icoBytes(const std::vector<std::vector<uint8_t>>& images, const std::vector<int>& sizes) {
  std::vector<uint8_t> out;
  put16(out, 0);
  put16(out, 1);
  put16(out, uint16_t(images.size()));
  uint32_t offset = uint32_t(6 + 16 * images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    out.push_back(uint8_t(sizes[i] >= 256 ? 0 : sizes[i]));
    out.push_back(uint8_t(sizes[i] >= 256 ? 0 : sizes[i]));
    out.push_back(0);  // no palette
    out.push_back(0);
    put16(out, 1);   // planes
    put16(out, 32);  // bits per pixel
    put32(out, uint32_t(images[i].size()));
    put32(out, offset);
    offset += uint32_t(images[i].size());
  }
  for (const auto& img : images) out.insert(out.end(), img.begin(), img.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: torva-icon OUTDIR\n  writes OUTDIR/torva.png, OUTDIR/torva.ico and OUTDIR/torva-SIZE.png (48, 64, 128, 256)\n");
    return argc == 2 && std::string(argv[1]) == "--help" ? 0 : 1;
  }
  headlessReset();
  resetGameState();
  buildTables();
  buildTextures();
  buildBuiltinLevel();
  playerPose.posX = kCameraX;
  playerPose.posY = kCameraY;
  playerPose.angle = kCameraAngle;
  castWalls();

  std::vector<std::vector<uint8_t>> images;
  std::vector<int> sizes;
  std::vector<uint8_t> png;
  for (int size : kSizes) {
    Picture pic = reduce(size);
    if (size == kPngSize) {
      png = pngBytes(pic);
      images.push_back(png);
    } else {
      images.push_back(dibBytes(pic));
    }
    sizes.push_back(size);
  }
  if (png.empty()) {
    std::fprintf(stderr, "torva-icon: the PNG could not be encoded\n");
    return 1;
  }
  const std::string dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::vector<uint8_t> ico = icoBytes(images, sizes);
  std::vector<torvaio::OutputFile> files = {{dir + "/torva.png", png}, {dir + "/torva.ico", ico}};
  for (int size : kThemeSizes) {
    std::vector<uint8_t> themed = pngBytes(reduce(size));
    if (themed.empty()) {
      std::fprintf(stderr, "torva-icon: the %d-pixel PNG could not be encoded\n", size);
      return 1;
    }
    files.push_back({dir + "/torva-" + std::to_string(size) + ".png", std::move(themed)});
  }
  std::string err = torvaio::writeFilesAtomic(files);
  if (!err.empty()) {
    std::fprintf(stderr, "torva-icon: %s\n", err.c_str());
    return 1;
  }
  return 0;
}
