// PNG input for the tools, with limits: the file's chunks are walked and every CRC checked,
// chunk, image and file sizes are bounded, and the image data is inflated once into nothing
// but a counter (zlib) to prove it gives exactly the bytes its header needs before the decoder
// (stb_image, PNG only) sees it. So a damaged file, a picture of another format under a .png
// name and a compression bomb are refused by name, on Linux and Windows alike.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace torvaio {

struct PngLimits {
  size_t maxFileBytes = size_t(16) << 20;    // the whole file
  uint32_t maxChunkBytes = 8u << 20;         // one chunk's data
  uint64_t maxPixels = uint64_t(4096) * 4096;  // width x height
};

// The IHDR fields.
struct PngHeader {
  uint32_t width = 0, height = 0;   // pixels, 1 .. 2^31 - 1
  uint8_t bitDepth = 0;             // 1, 2, 4, 8 or 16 as the colour type allows
  uint8_t colorType = 0;            // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
  uint8_t interlace = 0;            // 0 none, 1 Adam7
};

// Called with the header once every chunk has passed its CRC and before any image data is
// inflated: a caller with its own rule on the size (a texture is 128 x 128) throws here.
using PngHeaderCheck = std::function<void(const PngHeader&)>;

// The structure and image data checked as above; throws InputError "NAME: not a readable
// image: RULE" on the first rule broken.
PngHeader checkPng(const std::vector<uint8_t>& bytes, const std::string& name, const PngLimits& limits = {},
                   const PngHeaderCheck& onHeader = {});

// checkPng, then the pixels as 8-bit RGBA, rows top first.
std::vector<uint8_t> decodePngRgba(const std::vector<uint8_t>& bytes, const std::string& name, PngHeader& header,
                                   const PngLimits& limits = {}, const PngHeaderCheck& onHeader = {});

// The file read (at most limits.maxFileBytes) and decoded as decodePngRgba.
std::vector<uint8_t> readPngRgba(const std::string& path, PngHeader& header, const PngLimits& limits = {},
                                 const PngHeaderCheck& onHeader = {});

}  // namespace torvaio
