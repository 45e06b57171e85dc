// The glass overlay: frame and interior values, side and distance shading, saturation on a
// bright texture, untouched columns, and sprites seen through or in front of a pane.
#include "render/sprites.h"
#include "render/render_support.h"

namespace {

class GlassTest : public RenderTest {
 protected:
  // One pane in column `col`: 128 rows from row 56, so framebuffer row 56 + r samples texture row r.
  void pane(int32_t col, int32_t depth, int32_t u, int32_t side) {
    glassDepth[col] = depth;
    glassTop[col] = 56;
    glassBottom[col] = 183;
    glassHeight[col] = 128;
    glassColumn[col] = u;
    glassSide[col] = side;
  }
  void fillFrame(Color c) {
    for (Color& p : framebuffer) p = c;
  }
  void SetUp() override {
    RenderTest::SetUp();
    for (int32_t& d : glassDepth) d = 0;
  }
};

struct GlassCase {
  int32_t depth;
  int32_t side;
  Color behind;
  int32_t row;   // texture row; column 64
  Color expected;
  const char* what;
};

TEST_F(GlassTest, PaneValues) {
  const GlassCase cases[] = {
      {32, 0, 0x000000, 10, 0x201810, "interior over black"},
      {32, 0, 0x000000, 24, 0x686868, "streak over black"},
      {32, 0, 0x000000, 66, 0x686868, "streak (row 66, s = 2)"},
      {32, 0, 0x000000, 5, 0x606060, "frame, opaque"},
      {32, 0, 0x000000, 122, 0x606060, "bottom frame"},
      {32, 0, 0x806040, 10, 0x403020 + 0x201810, "behind halved, texel halved"},
      {32, 1, 0x000000, 5, 0x303030, "y-side frame"},
      {32, 1, 0x000000, 10, 0x100C08, "y-side interior"},
      {32, 1, 0x808080, 10, 0x404040 + 0x100C08, "the pixel behind is not side-shaded"},
      {400, 0, 0x000000, 10, 0x100C08, "distance halves the texel"},
      {700, 0, 0x000000, 5, 0x111111, "far frame"},
      {700, 0, 0x202020, 10, 0x101010 + 0x080808, "far interior"},
      {700, 0, 0x202020, 24, 0x101010 + 0x080808 + 0x203040, "far streak"},
      {700, 1, 0x202020, 24, 0x101010 + 0x080808 + 0x203040, "far streak, y side"},
  };
  for (const GlassCase& c : cases) {
    fillFrame(c.behind);
    pane(100, c.depth, 64, c.side);
    drawGlass();
    EXPECT_EQ(pixelAt(100, 56 + c.row), c.expected) << c.what;
  }
}

TEST_F(GlassTest, FrameColumnsAreOpaque) {
  fillFrame(0x777777);
  pane(10, 32, 3, 0);
  pane(11, 32, 122, 0);
  drawGlass();
  for (int32_t y = 56; y <= 183; ++y) {
    EXPECT_EQ(pixelAt(10, y), 0x606060u) << y;
    EXPECT_EQ(pixelAt(11, y), 0x606060u) << y;
  }
  EXPECT_EQ(pixelAt(10, 55), 0x777777u);
  EXPECT_EQ(pixelAt(10, 184), 0x777777u);
}

TEST_F(GlassTest, BrightTextureSaturatesEachChannel) {
  fillSlot(8, 0xFFFFFF);
  fillFrame(0xFFFFFF);
  pane(100, 32, 64, 0);
  drawGlass();
  EXPECT_EQ(pixelAt(100, 56 + 10), 0xFEFEFEu);
  EXPECT_EQ(pixelAt(100, 56 + 24), 0xFFFFFFu);   // a plain sum would give 0x11F2F3E
  fillSlot(8, 0x00FFFF);
  fillFrame(0x0000FF);
  drawGlass();
  EXPECT_EQ(pixelAt(100, 56 + 24), 0x20AFFFu);   // 0x007F7F + 0x00007F + 0x203040, blue held at 0xFF
}

// With the generated texture no channel reaches 0xFF, so the saturating blend equals the plain sum.
TEST_F(GlassTest, GeneratedTextureNeverSaturates) {
  for (Color behind : {0xFFFFFFu, 0xFF00FFu, 0x00FF00u}) {
    for (int32_t side : {0, 1}) {
      fillFrame(behind);
      for (int32_t col = 0; col < 128; ++col) pane(col, 32, col, side);
      drawGlass();
      for (int32_t col = 6; col <= 121; ++col) {
        for (int32_t r = 6; r <= 121; ++r) {
          const int32_t s = (col + r) & 63;
          const bool streak = s <= 3 || (s >= 24 && s <= 27);
          Color t = texel(8, r, col);
          if (side == 1) t = halveColor(t);
          const Color plain = halveColor(behind) + halveColor(t) + (streak ? 0x203040u : 0u);
          ASSERT_EQ(pixelAt(col, 56 + r), plain) << col << "," << r;
        }
      }
    }
  }
}

// The plain sum is used only while no texel of the pane can carry: one bright streak texel
// changed in a single slot refresh (as a preview texture revision does) must bring the held
// channels back, and putting the texel back must give the plain sum again.
TEST_F(GlassTest, OneBrightStreakTexelBringsSaturationBack) {
  ASSERT_EQ(textureColumns.glassTintCarries, 0u);   // the generated texture
  Color& bright = textureBank.slots[8][24 * kTextureSize + 64];   // row 24, column 64: a streak
  const Color generated = bright;
  bright = 0xFFFFFF;
  refreshTextureSlot(8);
  EXPECT_EQ(textureColumns.glassTintCarries, 1u);
  fillFrame(0xFFFFFF);
  pane(100, 32, 64, 0);
  drawGlass();
  EXPECT_EQ(pixelAt(100, 56 + 24), 0xFFFFFFu);
  bright = generated;
  refreshTextureSlot(8);
  EXPECT_EQ(textureColumns.glassTintCarries, 0u);
  // A bright texel off the streaks carries nothing, so the plain sum stays.
  textureBank.slots[8][10 * kTextureSize + 64] = 0xFFFFFF;   // row 10: (64 + 10) & 63 = 10
  refreshTextureSlot(8);
  EXPECT_EQ(textureColumns.glassTintCarries, 0u);
}

TEST_F(GlassTest, ColumnsWithoutGlassAreUntouched) {
  fillFrame(0x123456);
  for (int32_t col = 0; col < kFrameWidth; ++col) {
    pane(col, 32, 64, 0);   // stale records from an earlier frame ...
    glassDepth[col] = 0;    // ... in columns with no glass now
  }
  drawGlass();
  for (Color p : framebuffer) ASSERT_EQ(p, 0x123456u);
}

// Through castWalls: a sprite behind the pane is blended into its interior and hidden by its
// frame; one in front of the pane covers it.
TEST_F(GlassTest, SpritesBehindAndInFront) {
  fillSlot(12, 0x8040C0);
  setPose(160, 160, 0);
  for (int32_t y = 0; y < 5; ++y) setCell(5, y, Glass);
  setCell(9, 2, 1);
  addEntity(480, 160, 12);   // behind the glass face at x = 320
  addEntity(480, 96, 12);    // behind the frame where two panes meet (y = 128)
  castWalls();
  ASSERT_EQ(glassDepth[160], 160);
  ASSERT_EQ(glassColumn[160], 63);
  // Row 120 samples texture row 63 of the pane: interior, s = 62, no streak.
  EXPECT_EQ(pixelAt(160, 120), halveColor(0x8040C0) + halveColor(0x403020));
  // Where the second sprite stands behind the frame between two panes, the frame hides it;
  // beside the frame it shows blended.
  int32_t framed = 0;
  int32_t blended = 0;
  SpriteProjection p;
  ASSERT_TRUE(projectSprite(entities[1], cosTable[0], sinTable[0], &p));
  for (int32_t col = p.x0; col <= p.x1; ++col) {
    ASSERT_NE(glassDepth[col], 0);
    const bool frame = glassColumn[col] < 6 || glassColumn[col] > 121;
    if (frame) {
      EXPECT_EQ(pixelAt(col, 120), 0x606060u) << col;
      ++framed;
    } else {
      const Color t = texel(8, 63, glassColumn[col]);
      const int32_t s = (glassColumn[col] + 63) & 63;
      const Color streak = (s <= 3 || (s >= 24 && s <= 27)) ? 0x203040 : 0;
      EXPECT_EQ(pixelAt(col, 120), halveColor(0x8040C0) + halveColor(t) + streak) << col;
      ++blended;
    }
  }
  EXPECT_GT(framed, 0);
  EXPECT_GT(blended, 0);

  entities[0].x = 260;       // in front of the glass
  castWalls();
  EXPECT_EQ(pixelAt(160, 120), 0x8040C0u);
}

}  // namespace
