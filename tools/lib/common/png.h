// PNG pictures as the tools write them (stb_image_write, in this one place) and the engine's
// frame as a picture.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace torvaio {

// 8-bit pixels, `channels` bytes each (3 = RGB, 4 = RGBA), rows top first, as PNG bytes;
// empty when the encoder fails.
std::vector<uint8_t> encodePng(const uint8_t* pixels, int width, int height, int channels);

// A 320 x 240 frame (0x00RRGGBB, top row first) as RGB bytes, each pixel enlarged to
// `scale` x `scale` (1..8).
std::vector<uint8_t> frameRgb(const uint32_t* frame, int scale = 1);

// The pixels as a PNG file written whole under a temporary name and moved over `path`.
// Returns an error text naming the file, or "".
std::string writePng(const std::string& path, const uint8_t* pixels, int width, int height, int channels);

// The frame (enlarged `scale` times) as a PNG file, as writePng.
std::string writeFramePng(const std::string& path, const uint32_t* frame, int scale = 1);

}  // namespace torvaio
