// The checked PNG reader: chunk walk with CRCs, size limits, a counting inflate, then stb_image.
#include "png_read.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "files.h"
#include "stb_image.h"

namespace torvaio {

namespace {

// Decodes a PNG only after its structure and its inflated size have been proved. readPngRgba loads
// the file, decodePngRgba calls checkPng, and stb_image runs once that returns. checkPng walks the
// chunks, gathers the IDAT data, applies the caller's header rule and the pixel limit, then has
// checkImageData inflate the data against the size from rawImageBytes. A broken rule leaves
// through refuse as an exception, so later steps can rely on the earlier ones.
constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t kMaxPngLength = 0x7FFFFFFFu;   // chunk lengths and sizes the format allows
constexpr size_t kChunkFrameBytes = 12;           // length, type, CRC
constexpr size_t kInflateWindow = 64 * 1024;      // output scratch of the counting inflate

uint32_t be32(const uint8_t* p) {
  // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would shift
  // into the sign bit.
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

std::string hex32(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

// Being noreturn, a call ends its branch: the switch in readPngRgba needs no break after it.
[[noreturn]] void refuse(const std::string& name, const std::string& rule) {
  throw InputError(name + ": not a readable image: " + rule);
}

// What a file that is not a PNG looks like, for the message.
std::string formatGuess(const std::vector<uint8_t>& b) {
  if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') return " (it looks like a BMP picture)";
  if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return " (it looks like a JPEG picture)";
  if (b.size() >= 4 && std::memcmp(b.data(), "GIF8", 4) == 0) return " (it looks like a GIF picture)";
  return "";
}

// Bits per pixel, or 0 for a colour type and depth the format does not allow together.
uint32_t bitsPerPixel(uint8_t colorType, uint8_t depth) {
  // Samples per pixel times depth: type 6 at depth 8 gives 32, while type 3 at depth 16 gives 0.
  // checkPng refuses a 0 before rawImageBytes uses the value.
  switch (colorType) {
    case 0: return (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16) ? depth : 0;
    case 3: return (depth == 1 || depth == 2 || depth == 4 || depth == 8) ? depth : 0;
    case 2: return (depth == 8 || depth == 16) ? 3u * depth : 0;
    case 4: return (depth == 8 || depth == 16) ? 2u * depth : 0;
    case 6: return (depth == 8 || depth == 16) ? 4u * depth : 0;
    default: return 0;
  }
}

// The filtered scanlines' size: one filter byte per row of each (Adam7) pass.
uint64_t rawImageBytes(const PngHeader& h) {
  const uint64_t bpp = bitsPerPixel(h.colorType, h.bitDepth);
  // Rows are padded to whole bytes: 10 pixels at 1 bit take 2 bytes plus the filter byte, so 3. An
  // empty pass has no rows and therefore no filter bytes either.
  auto passBytes = [bpp](uint64_t w, uint64_t rows) { return w == 0 || rows == 0 ? 0 : rows * (1 + (w * bpp + 7) / 8); };
  if (h.interlace == 0) return passBytes(h.width, h.height);
  // Adam7: start column and row, then column and row step of each of the seven passes.
  static constexpr uint32_t kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  uint64_t total = 0;
  for (const auto& p : kPass) {
    // Rounds up the columns this pass touches. The comparison comes first because the unsigned
    // subtraction would wrap: for start 4 and step 8, width 5 gives 1 and width 4 gives 0. A 1 x 1
    // RGBA image at depth 8 has pixels in the first pass alone, 5 bytes in total.
    const uint64_t w = h.width > p[0] ? (h.width - p[0] + p[2] - 1) / p[2] : 0;
    const uint64_t rows = h.height > p[1] ? (h.height - p[1] + p[3] - 1) / p[3] : 0;
    total += passBytes(w, rows);
  }
  return total;
}

// Inflates the zlib stream into a scratch window, counting; stops as soon as it passes `want`.
void checkImageData(const std::vector<uint8_t>& zdata, uint64_t want, const PngHeader& h, const std::string& name) {
  const std::string size = std::to_string(h.width) + " x " + std::to_string(h.height);
  // Zeroed fields make zlib use its default allocators.
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) refuse(name, "cannot start the inflater");
  std::vector<uint8_t> window(kInflateWindow);
  zs.next_in = const_cast<Bytef*>(zdata.data());
  zs.avail_in = static_cast<uInt>(zdata.size());
  uint64_t produced = 0;
  int rc = Z_OK;
  while (rc == Z_OK) {
    // Each round overwrites the same window, so memory use stays fixed however far the data
    // expands, and an overrun is noticed at most one window past `want`.
    zs.next_out = window.data();
    zs.avail_out = static_cast<uInt>(window.size());
    rc = inflate(&zs, Z_NO_FLUSH);
    produced += window.size() - zs.avail_out;
    if (produced > want) {
      // z_stream has no destructor, so it must be released before refuse throws.
      inflateEnd(&zs);
      refuse(name, "its image data inflates to more than the " + std::to_string(want) + " bytes a " + size +
                       " image needs (a compression bomb or a damaged file)");
    }
    if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;   // all input used, stream not ended
  }
  const std::string why = zs.msg ? zs.msg : "";
  inflateEnd(&zs);
  if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
    refuse(name, "its image data is not a valid zlib stream" + (why.empty() ? "" : " (" + why + ")"));
  }
  // A truncated stream arrives here with Z_BUF_ERROR, once inflate has no input left and can make
  // no progress.
  if (rc != Z_STREAM_END) refuse(name, "its image data ends before the end of its zlib stream");
  if (produced != want) {
    refuse(name, "its image data inflates to " + std::to_string(produced) + " bytes; a " + size + " image needs " +
                     std::to_string(want));
  }
}

}  // namespace

PngHeader checkPng(const std::vector<uint8_t>& b, const std::string& name, const PngLimits& limits,
                   const PngHeaderCheck& onHeader) {
  if (b.size() > limits.maxFileBytes) {
    refuse(name, "the file is more than " + std::to_string(limits.maxFileBytes) + " bytes");
  }
  if (b.size() < sizeof kSignature || std::memcmp(b.data(), kSignature, sizeof kSignature) != 0) {
    refuse(name, "the file does not start with the PNG signature" + formatGuess(b));
  }
  PngHeader h;
  std::vector<uint8_t> zdata;
  bool sawHeader = false, sawEnd = false, sawPalette = false;
  size_t at = sizeof kSignature;
  for (uint32_t index = 0; !sawEnd; ++index) {
    // The subtraction cannot wrap: `at` starts after the checked signature and moves only past
    // chunks proved to fit. An empty IEND needs exactly these 12 bytes.
    if (b.size() - at < kChunkFrameBytes) refuse(name, "the file ends at byte " + std::to_string(b.size()) + " before its IEND chunk");
    const uint32_t length = be32(&b[at]);
    char type[5] = {};
    std::memcpy(type, &b[at + 4], 4);
    const std::string where = "chunk " + std::to_string(index) + " (" + std::string(type) + " at byte " + std::to_string(at) + ")";
    for (int k = 0; k < 4; ++k) {
      const char c = type[k];
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) refuse(name, where + ": the chunk type is not four letters");
    }
    if (length > kMaxPngLength || length > limits.maxChunkBytes) {
      refuse(name, where + ": length " + std::to_string(length) + " is more than the " +
                       std::to_string(limits.maxChunkBytes) + " bytes a chunk may hold");
    }
    // Compares with the bytes left instead of adding to `at`, so a huge length cannot overflow the
    // test.
    if (b.size() - at - kChunkFrameBytes < length) refuse(name, where + ": length " + std::to_string(length) + " runs past the end of the file");
    const uint8_t* data = &b[at + 8];
    const uint32_t stored = be32(data + length);
    // The CRC covers the type and the data but not the length field, hence the start at `at` + 4
    // and the 4 extra bytes. The length limit above keeps this 32-bit sum from wrapping.
    const uint32_t actual = static_cast<uint32_t>(crc32(0, &b[at + 4], length + 4));
    if (stored != actual) {
      refuse(name, where + ": its CRC " + hex32(stored) + " does not match its data (" + hex32(actual) + "); the file is damaged");
    }
    const std::string t(type);
    if (index == 0 && t != "IHDR") refuse(name, where + ": the first chunk is not IHDR");
    if (t == "IHDR") {
      if (index != 0) refuse(name, where + ": a second IHDR");
      // Must come before the fixed-offset reads below, which go up to data[12].
      if (length != 13) refuse(name, where + ": IHDR holds " + std::to_string(length) + " bytes, not 13");
      h.width = be32(data);
      h.height = be32(data + 4);
      h.bitDepth = data[8];
      h.colorType = data[9];
      h.interlace = data[12];
      if (h.width == 0 || h.height == 0 || h.width > kMaxPngLength || h.height > kMaxPngLength) {
        refuse(name, "IHDR: " + std::to_string(h.width) + " x " + std::to_string(h.height) + " pixels is not a size (1 .. 2^31 - 1 each)");
      }
      if (bitsPerPixel(h.colorType, h.bitDepth) == 0) {
        refuse(name, "IHDR: colour type " + std::to_string(h.colorType) + " with bit depth " + std::to_string(h.bitDepth) +
                         " is not a PNG pixel format");
      }
      if (data[10] != 0 || data[11] != 0 || h.interlace > 1) {
        refuse(name, "IHDR: compression " + std::to_string(data[10]) + ", filter " + std::to_string(data[11]) +
                         ", interlace " + std::to_string(h.interlace) + " (PNG knows 0, 0 and 0..1)");
      }
      sawHeader = true;
    } else if (t == "PLTE") {
      sawPalette = true;
    } else if (t == "IDAT") {
      // Consecutive IDAT chunks are pieces of one zlib stream and may split it anywhere, so they
      // are joined before inflating.
      zdata.insert(zdata.end(), data, data + length);   // bounded: every chunk lies in the file
    } else if (t == "IEND") {
      sawEnd = true;
    } else if (type[0] >= 'A' && type[0] <= 'Z') {
      // An uppercase first letter marks a chunk a reader must understand. Lowercase ones such as
      // tEXt are skipped, though their CRC has been checked.
      refuse(name, where + ": an unknown critical chunk");
    }
    at += kChunkFrameBytes + length;
  }
  if (!sawHeader) refuse(name, "no IHDR chunk");
  if (h.colorType == 3 && !sawPalette) refuse(name, "a palette image without a PLTE chunk");
  if (zdata.empty()) refuse(name, "no IDAT image data");
  // Runs before the pixel limit, so a caller's own size rule gives its message first, even for an
  // image over that limit.
  if (onHeader) onHeader(h);
  if (uint64_t(h.width) * h.height > limits.maxPixels) {
    refuse(name, std::to_string(h.width) + " x " + std::to_string(h.height) + " pixels is more than the " +
                     std::to_string(limits.maxPixels) + " pixels an image may have");
  }
  checkImageData(zdata, rawImageBytes(h), h, name);
  return h;
}

std::vector<uint8_t> decodePngRgba(const std::vector<uint8_t>& bytes, const std::string& name, PngHeader& header,
                                   const PngLimits& limits, const PngHeaderCheck& onHeader) {
  // Assigned only when checkPng returns, so a refused file leaves the caller's header unchanged.
  header = checkPng(bytes, name, limits, onHeader);
  int w = 0, h = 0, n = 0;
  // The final 4 asks for RGBA whatever the file stores; n receives the file's own channel count
  // and is not used.
  unsigned char* px = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
  if (px == nullptr) refuse(name, stbi_failure_reason());
  std::vector<uint8_t> out;
  // On a size mismatch `out` stays empty, which lets the decoder's buffer be freed before refuse
  // throws.
  if (uint32_t(w) == header.width && uint32_t(h) == header.height) out.assign(px, px + size_t(w) * h * 4);
  stbi_image_free(px);
  if (out.empty()) refuse(name, "the decoder gave another size than the header");
  return out;
}

std::vector<uint8_t> readPngRgba(const std::string& path, PngHeader& header, const PngLimits& limits,
                                 const PngHeaderCheck& onHeader) {
  std::vector<uint8_t> bytes;
  // The bound is applied while reading, so an oversized file never reaches the same check in
  // checkPng; that one serves callers who pass bytes directly.
  switch (readFileBounded(path, limits.maxFileBytes, bytes)) {
    case ReadStatus::Ok: break;
    case ReadStatus::TooLarge: refuse(path, "the file is more than " + std::to_string(limits.maxFileBytes) + " bytes");
    case ReadStatus::CannotRead: throw InputError(path + ": cannot read the file");
  }
  return decodePngRgba(bytes, path, header, limits, onHeader);
}

}  // namespace torvaio
