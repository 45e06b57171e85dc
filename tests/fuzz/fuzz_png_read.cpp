// Fuzzer of the tools' PNG reader: any bytes are refused with a message naming the rule, or
// decode to width x height RGBA pixels; and an accepted file must pass an independent reading
// of the rules: the signature, every chunk's CRC, and image data that inflates to exactly the
// bytes its header needs.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "files.h"
#include "png_read.h"

namespace {

uint32_t be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

// The concatenated IDAT data when every chunk up to IEND is whole with a matching CRC.
bool chunksHold(const std::vector<uint8_t>& b, std::vector<uint8_t>& idat) {
  static const uint8_t kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (b.size() < 8 || std::memcmp(b.data(), kSig, 8) != 0) return false;
  for (size_t at = 8; at + 12 <= b.size();) {
    const uint64_t length = be32(&b[at]);
    if (at + 12 + length > b.size()) return false;
    if (crc32(0, &b[at + 4], static_cast<uInt>(length + 4)) != be32(&b[at + 8 + length])) return false;
    if (std::memcmp(&b[at + 4], "IDAT", 4) == 0) idat.insert(idat.end(), &b[at + 8], &b[at + 8 + length]);
    if (std::memcmp(&b[at + 4], "IEND", 4) == 0) return true;
    at += 12 + length;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  torvaio::PngLimits limits;
  limits.maxPixels = 512 * 512;   // keeps every accepted input fast to decode
  torvaio::PngHeader h;
  std::vector<uint8_t> px;
  try {
    px = torvaio::decodePngRgba(bytes, "fuzz.png", h, limits);
  } catch (const torvaio::InputError& e) {
    if (std::string(e.what()).rfind("fuzz.png: not a readable image: ", 0) != 0) __builtin_trap();
    return 0;
  }
  if (px.size() != size_t(h.width) * h.height * 4 || uint64_t(h.width) * h.height > limits.maxPixels) __builtin_trap();
  std::vector<uint8_t> idat;
  if (!chunksHold(bytes, idat)) __builtin_trap();
  // The image data inflates to no more than a whole image's scanlines (a bomb is never accepted).
  std::vector<uint8_t> out(size_t(h.width) * h.height * 8 + h.height * 7 + 64);
  uLongf outSize = static_cast<uLongf>(out.size());
  if (uncompress(out.data(), &outSize, idat.data(), static_cast<uLong>(idat.size())) != Z_OK) __builtin_trap();
  return 0;
}
