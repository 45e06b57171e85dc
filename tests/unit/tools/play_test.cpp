// torva-play's key-script reader, trace line and frame encoders.
#include <cstring>
#include <string>
#include <vector>

#include "cutscene/cutscene.h"
#include "game/game.h"
#include "keyscript.h"
#include "output.h"
#include "test_support.h"

using namespace torvareplay;

namespace {

TEST(KeyScript, SpansCommentsAndNames) {
  KeyScript s;
  std::string error;
  ASSERT_TRUE(parseKeyScript("# a walk\n30 W Shift\n\n1 e  # use\n12 -\r\n2\tUnfocused\n"
                             "1 up down left right space ctrl mouse1 m f12 c tab r esc a s d\n",
                             s, error))
      << error;
  ASSERT_EQ(s.spans.size(), 5u);
  EXPECT_EQ(s.totalTicks, 46u);
  EXPECT_EQ(s.spans[0].ticks, 30u);
  EXPECT_EQ(s.spans[0].keys, (std::vector<int32_t>{kVkW, kVkShift}));
  EXPECT_EQ(s.spans[0].line, 2u);
  EXPECT_EQ(s.spans[1].keys, std::vector<int32_t>{kVkE});
  EXPECT_EQ(s.spans[1].line, 4u);
  EXPECT_TRUE(s.spans[2].keys.empty());
  EXPECT_FALSE(s.spans[2].unfocused);
  EXPECT_TRUE(s.spans[3].unfocused);
  EXPECT_TRUE(s.spans[3].keys.empty());
  EXPECT_EQ(s.spans[4].keys.size(), 16u);
  // An empty script is valid. Passing the already filled s shows that a successful parse replaces
  // the old total of 46 and does not add to it.
  EXPECT_TRUE(parseKeyScript("", s, error));
  EXPECT_EQ(s.totalTicks, 0u);
}

TEST(KeyScript, ErrorsNameTheLineAndKeepNothing) {
  struct Case {
    const char* text;
    const char* error;
  };
  // The two counts that do not fit fail at different widths: 4294967296 is one past 32 bits, while
  // the 23-digit one is past 64 bits as well. In the two-line case each count fits alone, but the
  // sum would wrap to 0.
  const Case cases[] = {
      {"1 W\n2 Q\n", "line 2: unknown key 'Q'"},
      {"0 W\n", "line 1: the tick count must be at least 1"},
      {"1 W\n\n-3 W\n", "line 3: the tick count '-3' must be a positive whole number"},
      {"4294967296 W\n", "line 1: the tick count 4294967296 does not fit"},
      {"99999999999999999999999 W\n", "line 1: the tick count 99999999999999999999999 does not fit"},
      {"4294967295 W\n1 W\n", "line 2: the script runs past 4294967295 ticks"},
      {"W 30\n", "line 1: the line must start with a tick count, not 'W'"},
      {"3x W\n", "line 1: the line must start with a tick count, not '3x'"},
      {"5\n", "line 1: no keys after the count"},
      {"5 - W\n", "line 1: '-' (no key) must stand alone"},
      {"5 W -\n", "line 1: '-' (no key) must stand alone"},
      {"5 WShift\n", "line 1: unknown key 'WShift'"},
  };
  for (const Case& c : cases) {
    KeyScript s;
    s.totalTicks = 77;
    std::string error;
    EXPECT_FALSE(parseKeyScript(c.text, s, error)) << c.text;
    // Only the start is compared, so a message may carry more after the listed text.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave: " << error;
    EXPECT_EQ(s.totalTicks, 77u) << "a bad script must leave the result alone";
  }
}

TEST(KeyScript, LargestCountFits) {
  KeyScript s;
  std::string error;
  // 4294967294 + 1 is exactly the largest 32-bit value, so the limit itself is accepted.
  ASSERT_TRUE(parseKeyScript("4294967294 -\n1 W\n", s, error)) << error;
  EXPECT_EQ(s.totalTicks, 4294967295u);
}

class PlayOutputTest : public EngineTest {};

TEST_F(PlayOutputTest, TraceLineNamesAndValues) {
  playerPose = {1000, -5, 511};
  playerStats.score = 123;
  cutscene.captionIndex = -1;
  entityCount = 2;
  entities[0] = {96, 160, 3, 0, 0, 0};
  entities[1] = {2047, 0, 0, 0, 0, 0};
  entityRuntime.kind[0] = Enemy;
  entityRuntime.hitPoints[0] = 30;
  entityRuntime.aiState[1] = AiDead;
  entityRuntime.timer[1] = -2;
  // Each entity prints as its first three fields, then kind, hit points, AI state and timer: slot
  // 0 gives 96,160,3,1,30,0,0. Health 100 and ammo 50 are not set here; they come from the state
  // the fixture starts with.
  EXPECT_EQ(traceLine(7, "assets\\e1m1.dat"),
            "{\"tick\":7,\"posX\":1000,\"posY\":-5,\"angle\":511,\"health\":100,\"ammo\":50,"
            "\"score\":123,\"keys\":0,\"dead\":0,\"busy\":0,\"transitionState\":0,\"fadeStep\":0,"
            "\"loadErrorTimer\":0,\"active\":0,\"autostartPending\":0,\"currentTick\":0,"
            "\"captionIndex\":-1,\"screenFade\":0,\"minimapVisible\":1,"
            "\"level\":\"assets\\\\e1m1.dat\",\"entities\":[[96,160,3,1,30,0,0],[2047,0,0,0,0,3,-2]]}");
  // The slots stay filled, so the empty list shows that the count alone bounds it. An empty level
  // name becomes null, not "".
  entityCount = 0;
  const std::string builtIn = traceLine(1, "");
  EXPECT_NE(builtIn.find("\"level\":null,\"entities\":[]}"), std::string::npos) << builtIn;
}

TEST(PlayOutput, JsonStringEscapes) {
  EXPECT_EQ(jsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
  // Bytes are escaped one by one by unsigned value: 0xE9 must give 00e9, which a sign-extended
  // char would not.
  EXPECT_EQ(jsonString(std::string("\x01\n\xE9", 3)), "\"\\u0001\\u000a\\u00e9\"");
}

std::vector<uint32_t> testFrame() {
  std::vector<uint32_t> frame(kFramePixels);
  // The multiplier is odd, so no two pixels share a value modulo 2^32, and a shifted or swapped
  // pixel shows up.
  for (int32_t i = 0; i < kFramePixels; ++i) frame[i] = static_cast<uint32_t>(i) * 2654435761u;
  return frame;
}

TEST(PlayOutput, BmpIsTheScreenshotLayout) {
  const std::vector<uint32_t> frame = testFrame();
  const std::vector<uint8_t> bmp = encodeBmp(frame.data());
  ASSERT_EQ(bmp.size(), kScreenshotFileSize);
  EXPECT_EQ(std::memcmp(bmp.data(), screenshotHeader, kScreenshotHeaderSize), 0);
  // Little-endian words: blue, green, red, then the top byte unchanged.
  EXPECT_EQ(std::memcmp(bmp.data() + kScreenshotHeaderSize, frame.data(), 4 * kFramePixels), 0);
}

uint32_t be32(const uint8_t* p) {
  // The casts keep a first byte of 0x80 or more from being shifted into the sign bit of an int.
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

TEST(PlayOutput, PngStoresTheFrameAsRgb) {
  const std::vector<uint32_t> frame = testFrame();
  const std::vector<uint8_t> png = encodePng(frame.data());
  // 33 bytes are the 8-byte signature plus the IHDR chunk: 4 length, 4 type, 13 data, 4 checksum.
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
  EXPECT_EQ(std::memcmp(png.data() + 12, "IHDR", 4), 0);
  EXPECT_EQ(be32(&png[16]), 320u);
  EXPECT_EQ(be32(&png[20]), 240u);
  EXPECT_EQ(png[24], 8);
  EXPECT_EQ(png[25], 2);
  // Walk the stored deflate blocks of the IDAT chunk back into scanlines.
  const size_t idat = 33;
  ASSERT_EQ(std::memcmp(&png[idat + 4], "IDAT", 4), 0);
  // Skips the chunk's length and type, then the two-byte zlib header.
  const uint8_t* z = &png[idat + 8] + 2;
  std::vector<uint8_t> raw;
  for (bool last = false; !last;) {
    last = (z[0] & 1) != 0;
    // A stored block has a flag byte, a little-endian length and that length's complement. The
    // 230640 raw bytes exceed the 65535 one block can hold, so several must be joined.
    const size_t n = z[1] | (z[2] << 8);
    ASSERT_EQ(n ^ 0xFFFFu, static_cast<size_t>(z[3] | (z[4] << 8)));
    raw.insert(raw.end(), z + 5, z + 5 + n);
    z += 5 + n;
  }
  ASSERT_EQ(raw.size(), static_cast<size_t>(240 * (1 + 320 * 3)));
  for (int32_t y : {0, 117, 239}) {
    for (int32_t x : {0, 1, 319}) {
      // A scanline is 961 bytes, a filter byte and 320 RGB triples: x = 319, y = 117 starts at
      // 112437 + 1 + 957 = 113395.
      const uint8_t* p = &raw[static_cast<size_t>(y) * 961 + 1 + static_cast<size_t>(x) * 3];
      const uint32_t c = frame[y * 320 + x];
      EXPECT_EQ(raw[static_cast<size_t>(y) * 961], 0);
      EXPECT_EQ((uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2], c & 0xFFFFFF) << x << "," << y;
    }
  }
}

}  // namespace
