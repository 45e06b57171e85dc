// Sprites: the worked projection, the far-to-near order, occlusion by walls, the split around
// glass, scale, transparency and shading.
#include "render/sprites.h"
#include "render/render_support.h"

namespace {

class SpriteTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    for (int32_t col = 0; col < kFrameWidth; ++col) {
      wallDepth[col] = 100000;
      glassDepth[col] = 0;
    }
    std::memset(framebuffer, 0, sizeof framebuffer);
    // Slot 12 opaque with a texel that names its own row and column.
    for (int32_t r = 0; r < 128; ++r) {
      for (int32_t c = 0; c < 128; ++c) textureBank.slots[12][r * 128 + c] = 0x400000 | (r << 8) | c;
    }
    refreshTextureColumns();
  }

  SpriteProjection project(const Entity& e) {
    const int32_t turn = (512 - playerPose.angle) & 511;
    SpriteProjection p{};
    drawn = projectSprite(e, cosTable[turn], sinTable[turn], &p);
    return p;
  }

  // The columns of `row` that differ from black.
  std::vector<int32_t> litColumns(int32_t row) {
    std::vector<int32_t> out;
    for (int32_t col = 0; col < kFrameWidth; ++col) {
      if (pixelAt(col, row) != 0) out.push_back(col);
    }
    return out;
  }

  bool drawn = false;
};

TEST_F(SpriteTest, WorkedEntity) {
  setPose(1024, 1312, 384);
  addEntity(1024, 960, 12);
  const SpriteProjection p = project(entities[0]);
  ASSERT_TRUE(drawn);
  EXPECT_EQ(cosTable[(512 - 384) & 511], 0);
  EXPECT_EQ(sinTable[(512 - 384) & 511], 65536);
  EXPECT_EQ(p.tz, 352);
  EXPECT_EQ(p.tx, 0);
  EXPECT_EQ(p.screenX, 160);
  EXPECT_EQ(p.baseHeight, 43);
  EXPECT_EQ(p.spriteSize, 43);
  EXPECT_EQ(p.x0, 139);
  EXPECT_EQ(p.x1, 181);
  EXPECT_EQ(p.y0, 98);
  EXPECT_EQ(p.y1, 141);
  EXPECT_EQ(p.texStep, 195083u);

  drawSprites(1);
  EXPECT_EQ(entities[0].distSq, 352u * 352u);
  for (int32_t y = 0; y < 240; ++y) {
    for (int32_t x = 0; x < 320; ++x) {
      Color expected = 0;
      if (x >= 139 && x <= 181 && y >= 98 && y <= 141) {
        const uint32_t u = ((static_cast<uint32_t>(x - 139) * 195083u) >> 16) & 127;
        const uint32_t v = static_cast<uint32_t>(y - 98) * 195083u;
        expected = halveColor(texel(12, (v >> 16) & 127, u));   // tz 352: halved
      }
      ASSERT_EQ(pixelAt(x, y), expected) << x << "," << y;
    }
  }
}

TEST_F(SpriteTest, TooNearIsNotDrawn) {
  setPose(160, 160, 0);
  addEntity(168, 160, 12);   // tz 8
  project(entities[0]);
  EXPECT_FALSE(drawn);
  drawSprites(1);
  EXPECT_TRUE(litColumns(120).empty());
  entities[0].x = 169;       // tz 9
  const SpriteProjection p = project(entities[0]);
  EXPECT_TRUE(drawn);
  EXPECT_EQ(p.tz, 9);
  EXPECT_EQ(p.baseHeight, 1699);
  drawSprites(1);
  EXPECT_EQ(litColumns(120).size(), 320u);
  entities[0].x = 100;       // behind the camera
  project(entities[0]);
  EXPECT_FALSE(drawn);
}

TEST_F(SpriteTest, WallsHideColumnsAtTheirDepthOrNearer) {
  setPose(1024, 1312, 384);
  addEntity(1024, 960, 12);   // tz 352 over columns 139..181
  wallDepth[150] = 352;
  wallDepth[151] = 353;
  wallDepth[152] = 10;
  drawSprites(1);
  EXPECT_EQ(pixelAt(150, 120), 0u);
  EXPECT_NE(pixelAt(151, 120), 0u);
  EXPECT_EQ(pixelAt(152, 120), 0u);
}

TEST_F(SpriteTest, GlassSplitsThePasses) {
  setPose(1024, 1312, 384);
  addEntity(1024, 960, 12);   // tz 352
  glassDepth[140] = 352;       // at the glass depth: behind it, pass 1
  glassDepth[141] = 353;       // in front of the glass: pass 2
  glassDepth[142] = 100;       // behind the glass: pass 1
  drawSprites(1);
  EXPECT_NE(pixelAt(139, 120), 0u);   // no glass: pass 1
  EXPECT_NE(pixelAt(140, 120), 0u);
  EXPECT_EQ(pixelAt(141, 120), 0u);
  EXPECT_NE(pixelAt(142, 120), 0u);
  std::memset(framebuffer, 0, sizeof framebuffer);
  drawSprites(2);
  EXPECT_EQ(litColumns(120), std::vector<int32_t>{141});
}

TEST_F(SpriteTest, FarToNearAndTiesByIndex) {
  setPose(1024, 1024, 0);
  fillSlot(10, 0x0000AA);
  fillSlot(11, 0x00BB00);
  addEntity(1124, 1024, 10);   // equal distances: the higher index ends on top
  addEntity(1124, 1024, 11);
  drawSprites(1);
  EXPECT_EQ(pixelAt(160, 120), 0x00BB00u);
  EXPECT_EQ(spriteOrder[0], 0);
  EXPECT_EQ(spriteOrder[1], 1);

  entityCount = 0;
  addEntity(1300, 1024, 11);   // near, listed first
  addEntity(1124, 1024, 10);   // nearer still... drawn last
  addEntity(1800, 1024, 12);   // farthest: drawn first
  drawSprites(1);
  EXPECT_EQ(spriteOrder[0], 2);
  EXPECT_EQ(spriteOrder[1], 0);
  EXPECT_EQ(spriteOrder[2], 1);
  EXPECT_EQ(pixelAt(160, 120), 0x0000AAu);
}

TEST_F(SpriteTest, DistancesCompareUnsigned) {
  setPose(0, 0, 0);
  addEntity(100, 0, 10);
  addEntity(50000, 0, 11);   // distSq 2.5e9: above 2^31, still the farther one
  drawSprites(1);
  EXPECT_EQ(entities[1].distSq, 2500000000u);
  EXPECT_EQ(spriteOrder[0], 1);
  EXPECT_EQ(spriteOrder[1], 0);
}

TEST_F(SpriteTest, Scale) {
  setPose(1024, 1312, 384);
  addEntity(1024, 960, 12, 0);
  const SpriteProjection one = project(entities[0]);
  entities[0].scale = 0x10000;
  const SpriteProjection unit = project(entities[0]);
  EXPECT_EQ(one.spriteSize, unit.spriteSize);
  EXPECT_EQ(one.x0, unit.x0);
  entities[0].scale = 0x8000;
  const SpriteProjection half = project(entities[0]);
  EXPECT_EQ(half.spriteSize, 21);
  EXPECT_EQ(half.bottomRow, one.bottomRow);
  EXPECT_EQ(half.topRow, 141 - 21);
  entities[0].scale = 0x100000;
  const SpriteProjection big = project(entities[0]);
  EXPECT_EQ(big.spriteSize, 43 * 16);
  EXPECT_EQ(big.x0, 0);
  EXPECT_EQ(big.x1, 319);
  EXPECT_EQ(big.y0, 0);
  EXPECT_EQ(big.y1, 141);
  EXPECT_EQ(big.bottomRow, 141);
  entities[0].scale = 1;   // rounds to nothing: one pixel wide
  EXPECT_EQ(project(entities[0]).spriteSize, 1);
}

TEST_F(SpriteTest, TransparentGoneAndShaded) {
  setPose(1024, 1312, 384);
  addEntity(1024, 960, 13);   // an all-transparent slot writes nothing
  drawSprites(1);
  EXPECT_TRUE(litColumns(120).empty());
  entities[0].sprite = 0;      // gone
  fillSlot(13, 0x123456);
  drawSprites(1);
  EXPECT_TRUE(litColumns(120).empty());

  // Beyond 700 every drawn texel is flat, and transparent texels still show what is behind.
  for (int32_t i = 0; i < 64 * 128; ++i) textureBank.slots[12][i] = transparentColor;   // the top half
  refreshTextureColumns();
  entities[0].sprite = 12;
  entities[0].y = 1312 - 800;
  for (Color& p : framebuffer) p = 0x0A0B0C;
  drawSprites(1);
  const SpriteProjection p = project(entities[0]);
  ASSERT_TRUE(drawn);
  EXPECT_EQ(p.tz, 800);
  int32_t kept = 0;
  for (int32_t y = p.y0; y <= p.y1; ++y) {
    for (int32_t x = p.x0; x <= p.x1; ++x) {
      const Color c = pixelAt(x, y);
      ASSERT_TRUE(c == 0x111111 || c == 0x0A0B0C) << x << "," << y;
      kept += c == 0x0A0B0C;
    }
  }
  EXPECT_GT(kept, 0);
}

// Entity values the level loader admits never take a sprite outside the frame.
TEST_F(SpriteTest, AdmittedValuesStayInsideTheFrame) {
  for (int32_t scale : {0, 1, 0x8000, 0x100000}) {
    entityCount = 0;
    for (int32_t i = 0; i < 32; ++i) addEntity((i * 613) % 2048, (i * 1259) % 2048, 10 + i % 6, scale);
    for (int32_t angle = 0; angle < 512; angle += 31) {
      setPose(1000 + angle, 1100, angle);
      drawSprites(1);
      drawSprites(2);
    }
  }
  // Values beyond the loader's limits (the 32-bit arithmetic wraps) stay inside the frame too.
  entityCount = 0;
  for (int32_t v : {INT32_MIN, -1, 0, 2047, 1 << 20, INT32_MAX}) addEntity(v, 1024, 12, v);
  for (int32_t v : {INT32_MIN, INT32_MAX}) addEntity(1100, v, 11, 0x7FFFFFFF);
  for (int32_t angle = 0; angle < 512; angle += 17) {
    setPose(1024, 1024, angle);
    drawSprites(1);
    drawSprites(2);
  }
}

}  // namespace
