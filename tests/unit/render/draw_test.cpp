// The drawing primitives: clipping at every edge and far outside, the glyph shadow, text and numbers.
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "render/render.h"
#include "test_support.h"

namespace {

constexpr Color kBack = 0x123456;   // a background no primitive draws
constexpr Color kInk = 0xFFFFFF;

class DrawTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    for (Color& p : framebuffer) p = kBack;
  }
  static Color at(int x, int y) { return framebuffer[y * kFrameWidth + x]; }
  // Pixels not equal to the background, as "x,y" strings in row order.
  static std::vector<std::string> touched() {
    std::vector<std::string> out;
    for (int y = 0; y < kFrameHeight; ++y)
      for (int x = 0; x < kFrameWidth; ++x)
        if (at(x, y) != kBack) out.push_back(std::to_string(x) + "," + std::to_string(y));
    return out;
  }
};

// A model of the visible result, written for clarity over an int64 plane and cut to the frame.
struct Model {
  std::vector<Color> frame = std::vector<Color>(kFramePixels, kBack);
  void put(int64_t x, int64_t y, Color c) {
    if (x >= 0 && x < kFrameWidth && y >= 0 && y < kFrameHeight) frame[y * kFrameWidth + x] = c;
  }
  void rect(int64_t x, int64_t y, int64_t w, int64_t h, Color c) {
    for (int64_t r = 0; r < kFrameHeight; ++r)
      for (int64_t col = 0; col < kFrameWidth; ++col)
        if (col >= x && col < x + w && r >= y && r < y + h) put(col, r, c);
  }
  void outline(int64_t x, int64_t y, int64_t w, int64_t h, Color c) {
    if (w <= 0 || h <= 0) return;
    const int64_t right = x + w - 1, bottom = y + h - 1;
    for (int64_t r = 0; r < kFrameHeight; ++r)
      for (int64_t col = 0; col < kFrameWidth; ++col) {
        const bool inX = col >= x && col <= right, inY = r >= y && r <= bottom;
        if ((inX && (r == y || r == bottom)) || (inY && (col == x || col == right))) put(col, r, c);
      }
  }
  void glyph(int64_t x, int64_t y, int code, Color c) {
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 8; ++col)
        if (font[code & 0xFF][row] & (0x80 >> col)) {
          put(x + col + 1, y + row + 1, 0x000000);
          put(x + col, y + row, c);
        }
  }
  bool matches() const { return std::memcmp(frame.data(), framebuffer, sizeof framebuffer) == 0; }
};

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

TEST_F(DrawTest, PutPixelEdges) {
  for (auto [x, y] : std::vector<std::pair<int, int>>{{320, 0}, {0, 240}, {-1, 0}, {0, -1}, {kMin, kMax}, {kMax, kMin}}) {
    putPixel(x, y, kInk);
  }
  EXPECT_TRUE(touched().empty());
  putPixel(319, 239, kInk);
  putPixel(0, 0, kInk);
  EXPECT_EQ(touched(), (std::vector<std::string>{"0,0", "319,239"}));
}

TEST_F(DrawTest, FillRectClipsToTheFrame) {
  fillRect(-5, -5, 10, 10, kInk);
  std::vector<std::string> expected;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) expected.push_back(std::to_string(x) + "," + std::to_string(y));
  EXPECT_EQ(touched(), expected);
}

TEST_F(DrawTest, DrawFrameShapes) {
  drawFrame(10, 10, 0, 5, kInk);
  drawFrame(10, 10, 5, -3, kInk);
  EXPECT_TRUE(touched().empty());
  drawFrame(10, 20, 1, 5, kInk);
  EXPECT_EQ(touched(), (std::vector<std::string>{"10,20", "10,21", "10,22", "10,23", "10,24"}));
}

// Rectangles and outlines anywhere, including the far ends of int32: exactly their visible part.
TEST_F(DrawTest, RectanglesAnywhere) {
  struct Case { int32_t x, y, w, h; };
  const Case cases[] = {
      {0, 0, 320, 240},    {-1, -1, 322, 242},  {315, 235, 10, 10},  {319, 239, 1, 1},
      {320, 0, 5, 5},      {0, 240, 5, 5},      {-5, 100, 5, 5},     {100, -5, 5, 5},
      {-4, -4, 6, 6},      {50, 60, 0, 10},     {50, 60, 10, -1},    {kMin, kMin, kMax, kMax},
      {kMin, 10, kMax, 3}, {10, kMin, 3, kMax}, {kMax, kMax, kMax, kMax}, {-10, 5, kMax, 7},
      {300, 200, kMax, kMax}, {kMax - 2, 0, 3, 3}, {0, 0, kMin, 5},  {-100, -100, 150, 150},
  };
  for (const Case& c : cases) {
    for (int kind = 0; kind < 2; ++kind) {
      for (Color& p : framebuffer) p = kBack;
      Model m;
      if (kind == 0) {
        fillRect(c.x, c.y, c.w, c.h, kInk);
        m.rect(c.x, c.y, c.w, c.h, kInk);
      } else {
        drawFrame(c.x, c.y, c.w, c.h, kInk);
        m.outline(c.x, c.y, c.w, c.h, kInk);
      }
      EXPECT_TRUE(m.matches()) << (kind ? "drawFrame " : "fillRect ") << c.x << " " << c.y << " "
                               << c.w << " " << c.h;
    }
  }
}

// "A" at (0, 0) in white on a cleared frame, pixel by pixel: ink over shadow, shadow one down-right.
TEST_F(DrawTest, GlyphAPixelByPixel) {
  for (Color& p : framebuffer) p = 0x000000;
  const Color w = 0xFFFFFF;
  drawGlyph(0, 0, 'A', w);
  // Row 0: ink at 2..4. Row 1: ink at 1 and 5 (5 was a shadow first), shadows of row 0 at 3, 4.
  EXPECT_EQ(at(2, 0), w);
  EXPECT_EQ(at(3, 0), w);
  EXPECT_EQ(at(4, 0), w);
  EXPECT_EQ(at(1, 0), 0u);
  EXPECT_EQ(at(5, 0), 0u);
  EXPECT_EQ(at(1, 1), w);
  EXPECT_EQ(at(5, 1), w);
  // On a grey ground the shadows show: W ink, S shadow, . untouched.
  for (Color& p : framebuffer) p = kBack;
  drawGlyph(0, 0, 'A', w);
  const char* expected[9] = {
      "..WWW....", ".W.SSW...", ".WS..WS..", ".WS..WS..", ".WWWWWS..",
      ".WSSSWS..", ".WS..WS..", "..S...S..", ".........",
  };
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) {
      const char c = expected[y][x];
      const Color want = c == 'W' ? w : c == 'S' ? 0x000000 : kBack;
      EXPECT_EQ(at(x, y), want) << "pixel " << x << "," << y;
    }
}

TEST_F(DrawTest, GlyphsAndTextAnywhere) {
  struct Case { int32_t x, y; int code; };
  const Case cases[] = {
      {-8, 0, 0xDB},    {-7, 0, 0xDB},     {-6, -7, 'W'},    {316, 0, 'M'},  {319, 239, 'H'},
      {320, 5, 'H'},    {5, 233, 'g'},     {5, 239, 'y'},    {5, 240, 'y'},  {kMin, kMin, 'A'},
      {kMax, kMax, 'A'}, {kMax - 3, 0, 'A'}, {0, kMax - 3, 'A'}, {kMin, 0, 'A'}, {0, kMin, 0x02},
  };
  for (const Case& c : cases) {
    for (Color& p : framebuffer) p = kBack;
    drawGlyph(c.x, c.y, c.code, kInk);
    Model m;
    m.glyph(c.x, c.y, c.code, kInk);
    EXPECT_TRUE(m.matches()) << "glyph " << c.code << " at " << c.x << "," << c.y;
  }
  // Every byte string: all 255 non-zero bytes in one line, from far left to far right.
  char all[256];
  for (int i = 0; i < 255; ++i) all[i] = static_cast<char>(i + 1);
  all[255] = '\0';
  for (int32_t x : {kMin, -2000, -1000, -9, -1, 0, 3, 316, 319, 320, kMax - 8, kMax}) {
    for (int32_t y : {kMin, -8, -7, 0, 120, 232, 239, 240, kMax}) {
      for (Color& p : framebuffer) p = kBack;
      drawText(x, y, all, kInk);
      Model m;
      for (int i = 0; i < 255; ++i) m.glyph(int64_t(x) + 8 * i, y, i + 1, kInk);
      EXPECT_TRUE(m.matches()) << "text at " << x << "," << y;
    }
  }
  drawText(0, 0, nullptr, kInk);   // no text, nothing drawn, no crash
}

TEST_F(DrawTest, TextAtTheRightEdgeIsCutPixelByPixel) {
  drawText(316, 50, "AB", kInk);
  Model m;
  m.glyph(316, 50, 'A', kInk);
  EXPECT_TRUE(m.matches());
  EXPECT_EQ(at(318, 50), kInk);   // "A" row 0 columns 2..4 → 318, 319 visible
  EXPECT_EQ(at(319, 50), kInk);
  EXPECT_EQ(at(317, 51), kInk);   // row 1 column 1
  EXPECT_EQ(at(319, 51), 0u);     // shadow of row 0 column 2
}

TEST_F(DrawTest, TextSelectsGlyphsByByte) {
  // 0x0A is a glyph (◙), not a line break; 0x80..0x9F show "?", 0xC0 is "A".
  const char text[] = {'\x0A', '\x85', '\xC0', '\xFF', '\0'};
  drawText(0, 0, text, kInk);
  Model m;
  m.glyph(0, 0, 0x0A, kInk);
  m.glyph(8, 0, '?', kInk);
  m.glyph(16, 0, 'A', kInk);
  m.glyph(24, 0, 0xFF, kInk);
  EXPECT_TRUE(m.matches());
  // drawGlyph uses the low 8 bits of the character.
  for (Color& p : framebuffer) p = kBack;
  drawGlyph(40, 40, 0x141, kInk);
  Model a;
  a.glyph(40, 40, 'A', kInk);
  EXPECT_TRUE(a.matches());
}

TEST_F(DrawTest, Numbers) {
  struct Case { uint32_t value; const char* text; };
  const Case cases[] = {{0, "0"}, {7, "7"}, {10, "10"}, {1000, "1000"}, {4294967295u, "4294967295"},
                        {static_cast<uint32_t>(-1), "4294967295"}, {1000000000, "1000000000"}};
  for (const Case& c : cases) {
    for (Color& p : framebuffer) p = kBack;
    drawNumber(3, 100, c.value, kInk);
    Model m;
    for (int i = 0; c.text[i]; ++i) m.glyph(3 + 8 * i, 100, c.text[i], kInk);
    EXPECT_TRUE(m.matches()) << c.value;
  }
}

}  // namespace
