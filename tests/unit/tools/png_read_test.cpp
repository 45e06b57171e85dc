// The tools' PNG reader: well-formed pictures of each layout decode; a damaged file, another
// format under a .png name, a truncated or over-long chunk and a compression bomb are each
// refused by the rule they break, before the decoder sees them.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "files.h"
#include "png_read.h"

namespace {

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  put32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(data.size() + 4))));
}

std::vector<uint8_t> deflated(const std::vector<uint8_t>& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> z(size);
  EXPECT_EQ(compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
  z.resize(size);
  return z;
}

// A PNG of the given header whose IDAT holds `zdata` (a PLTE of two entries for palette images).
std::vector<uint8_t> png(uint32_t w, uint32_t h, uint8_t colorType, uint8_t depth, uint8_t interlace,
                         const std::vector<uint8_t>& zdata) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  put32(ihdr, w);
  put32(ihdr, h);
  ihdr.insert(ihdr.end(), {depth, colorType, 0, 0, interlace});
  chunk(out, "IHDR", ihdr);
  if (colorType == 3) chunk(out, "PLTE", {10, 20, 30, 200, 100, 50});
  chunk(out, "IDAT", zdata);
  chunk(out, "IEND", {});
  return out;
}

// Filter byte 0 and `rowBytes` bytes of `fill` per row.
std::vector<uint8_t> rows(uint32_t count, size_t rowBytes, uint8_t fill) {
  std::vector<uint8_t> raw;
  for (uint32_t r = 0; r < count; ++r) {
    raw.push_back(0);
    raw.insert(raw.end(), rowBytes, fill);
  }
  return raw;
}

std::vector<uint8_t> texturePng() { return png(128, 128, 6, 8, 0, deflated(rows(128, 512, 0x40))); }

// The byte where chunk `n` (0 = IHDR) of a PNG starts.
size_t chunkAt(const std::vector<uint8_t>& b, int n) {
  size_t at = 8;
  for (int i = 0; i < n; ++i) {
    at += 12 + ((size_t(b[at]) << 24) | (size_t(b[at + 1]) << 16) | (size_t(b[at + 2]) << 8) | b[at + 3]);
  }
  return at;
}

std::string refusal(const std::vector<uint8_t>& bytes) {
  torvaio::PngHeader h;
  try {
    torvaio::decodePngRgba(bytes, "x.png", h);
  } catch (const torvaio::InputError& e) {
    return e.what();
  }
  return "";
}

TEST(PngRead, EachLayoutDecodesToItsPixels) {
  torvaio::PngHeader h;
  std::vector<uint8_t> px = torvaio::decodePngRgba(texturePng(), "t.png", h);
  ASSERT_EQ(px.size(), size_t(128) * 128 * 4);
  EXPECT_EQ(px[0], 0x40);
  EXPECT_EQ(px.back(), 0x40);

  // 1-bit grey: a row of 3 pixels rounds up to one byte; palette: indices through PLTE.
  px = torvaio::decodePngRgba(png(3, 2, 0, 1, 0, deflated(rows(2, 1, 0xA0))), "g.png", h);
  EXPECT_EQ(std::vector<uint8_t>(px.begin(), px.begin() + 12),
            std::vector<uint8_t>({255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}));
  px = torvaio::decodePngRgba(png(2, 1, 3, 8, 0, deflated({0, 1, 0})), "p.png", h);
  EXPECT_EQ(px, std::vector<uint8_t>({200, 100, 50, 255, 10, 20, 30, 255}));

  // Adam7 over 5 x 3 RGB: the seven passes hold 1x1, 1x1, none, 1x1, 3x1, 2x2 and 5x1 pixels,
  // each pass row a filter byte and 3 bytes a pixel.
  std::vector<uint8_t> raw;
  for (auto [w, r] : {std::pair{1, 1}, {1, 1}, {1, 1}, {3, 1}, {2, 2}, {5, 1}}) {
    std::vector<uint8_t> pass = rows(r, 3 * w, 0x77);
    raw.insert(raw.end(), pass.begin(), pass.end());
  }
  px = torvaio::decodePngRgba(png(5, 3, 2, 8, 1, deflated(raw)), "i.png", h);
  EXPECT_EQ(px.size(), size_t(5) * 3 * 4);
  EXPECT_EQ(px[0], 0x77);
  EXPECT_EQ(px[4 * 14 + 2], 0x77);
}

TEST(PngRead, BrokenRulesAreNamed) {
  std::vector<uint8_t> badCrc = texturePng();
  badCrc[chunkAt(badCrc, 1) + 20] ^= 1;   // a byte of the IDAT data

  std::vector<uint8_t> bmp = {'B', 'M', 0x46, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0};
  bmp.resize(70, 0);

  std::vector<uint8_t> cut = texturePng();
  cut.resize(chunkAt(cut, 1) + 40);

  std::vector<uint8_t> huge = texturePng();   // an IDAT claiming 2 GB
  const size_t idat = chunkAt(huge, 1);
  huge[idat] = 0x7F;

  std::vector<uint8_t> noEnd = texturePng();
  noEnd.resize(noEnd.size() - 12);

  // A 128 x 128 image whose data inflates to 16 MB (the kind of file that took a gigabyte).
  std::vector<uint8_t> bomb = png(128, 128, 6, 8, 0, deflated(std::vector<uint8_t>(size_t(16) << 20, 0)));

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* rule;
  } cases[] = {
      {"bad CRC", badCrc, "chunk 1 (IDAT at byte 33): its CRC"},
      {"BMP named .png", bmp, "does not start with the PNG signature (it looks like a BMP picture)"},
      {"truncated", cut, "chunk 1 (IDAT at byte 33): length"},
      {"over-long chunk", huge, "is more than the 8388608 bytes a chunk may hold"},
      {"bomb", bomb, "inflates to more than the 65664 bytes a 128 x 128 image needs"},
      {"short data", png(128, 128, 6, 8, 0, deflated(rows(127, 512, 1))), "inflates to 65151 bytes; a 128 x 128 image needs 65664"},
      {"not zlib", png(4, 4, 6, 8, 0, {1, 2, 3, 4, 5}), "is not a valid zlib stream"},
      {"no IEND", noEnd, "before its IEND chunk"},
      {"bad depth", png(2, 2, 2, 4, 0, deflated(rows(2, 3, 0))), "colour type 2 with bit depth 4"},
      {"too many pixels", png(5000, 5000, 0, 1, 0, deflated(rows(1, 1, 0))), "5000 x 5000 pixels is more than the 16777216"},
  };
  for (const Case& c : cases) {
    const std::string why = refusal(c.bytes);
    EXPECT_EQ(why.rfind("x.png: not a readable image: ", 0), 0u) << c.what << ": " << why;
    EXPECT_NE(why.find(c.rule), std::string::npos) << c.what << ": " << why;
  }
}

TEST(PngRead, TheCallersSizeRuleComesBeforeAnyInflating) {
  // 16000 x 16000 over a few bytes: the caller's rule names the size, not the data.
  std::vector<uint8_t> b = png(16000, 16000, 6, 8, 0, deflated({0}));
  torvaio::PngHeader h;
  try {
    torvaio::decodePngRgba(b, "big.png", h, {}, [](const torvaio::PngHeader& hd) {
      if (hd.width != 128) throw torvaio::InputError("big.png: " + std::to_string(hd.width) + " wide");
    });
    FAIL() << "accepted";
  } catch (const torvaio::InputError& e) {
    EXPECT_STREQ(e.what(), "big.png: 16000 wide");
  }
}

}  // namespace
