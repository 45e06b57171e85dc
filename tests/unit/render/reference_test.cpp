// The renderer against the plain model of render_model.h, whole frame by whole frame (and
// record by record) over many random poses, grids, entities and textures.
#include <random>

#include "render/render_model.h"
#include "render/render_support.h"

namespace {

class ReferenceTest : public RenderTest {
 protected:
  std::mt19937 rng{20261220};

  int32_t pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); }

  // Mostly anywhere, often on or next to a grid line (rays starting on a line, walls at the eye).
  int32_t coordinate() {
    switch (pick(0, 3)) {
      case 0: return pick(0, 31) * 64;
      case 1: return pick(0, 31) * 64 + (pick(0, 1) != 0 ? 1 : 63);
      default: return pick(0, 2047);
    }
  }

  void randomGrid() {
    const int32_t density = pick(5, 60);   // percent of non-empty cells
    for (uint8_t& c : mapGrid.cells) {
      if (pick(0, 99) >= density) {
        c = pick(0, 9) == 0 ? DoorOpen : Empty;
      } else {
        const int32_t roll = pick(0, 9);
        c = static_cast<uint8_t>(roll < 4 ? Glass : roll == 4 ? PortalCell : pick(0, 15));
      }
    }
  }

  void randomEntities() {
    entityCount = pick(0, 32);
    const int32_t x = playerPose.posX, y = playerPose.posY;
    for (int32_t i = 0; i < entityCount; ++i) {
      Entity& e = entities[i];
      e = Entity{};
      const int32_t placement = pick(0, 5);
      if (placement == 0) {
        // Straight ahead at about a depth where the drawing changes (too near, halved, flat).
        const int32_t depths[] = {8, 9, 10, 349, 350, 351, 699, 700, 701};
        const int32_t d = depths[pick(0, 8)];
        e.x = x + static_cast<int32_t>((int64_t{d} * cosTable[playerPose.angle]) >> 16);
        e.y = y + static_cast<int32_t>((int64_t{d} * sinTable[playerPose.angle]) >> 16);
      } else if (placement == 1) {
        // On a ring around the camera, so distances tie and some stand very close.
        const int32_t r = pick(0, 3) * 5;
        const int32_t k = pick(0, 3);
        e.x = x + (k == 0 ? r : k == 1 ? -r : 0);
        e.y = y + (k == 2 ? r : k == 3 ? -r : 0);
      } else {
        e.x = pick(0, 2047);
        e.y = pick(0, 2047);
      }
      e.sprite = static_cast<uint32_t>(pick(0, 15));
      const int32_t s = pick(0, 5);
      e.scale = s == 0 ? 0 : s == 1 ? 0x10000 : s == 2 ? 0x100000 : pick(0, 0x100000);
    }
  }

  // Texels of every kind a pack may carry: top bytes, the transparent colour, near misses of it,
  // and whole columns of the transparent colour (which sprites skip without reading them).
  void randomTextures() {
    for (Color* slot : textureBank.slots) {
      for (int32_t i = 0; i < kTexels; ++i) {
        const int32_t roll = pick(0, 15);
        slot[i] = roll == 0 ? transparentColor
                : roll == 1 ? 0x01FF00FFu
                : roll == 2 ? 0xFFFFFFu
                : static_cast<Color>(rng());
      }
      for (int32_t c = 0; c < kTextureSize; ++c) {
        if (pick(0, 3) != 0) continue;
        for (int32_t r = 0; r < kTextureSize; ++r) slot[r * kTextureSize + c] = transparentColor;
      }
    }
    refreshTextureColumns();
  }

  void compareScene(int32_t scene) {
    ceilingColor = static_cast<Color>(rng());
    floorColor = static_cast<Color>(rng());
    castWalls();
    model::castWalls();
    for (int32_t i = 0; i < kFramePixels; ++i) {
      ASSERT_EQ(framebuffer[i], model::frame[i])
          << "scene " << scene << " pixel (" << i % 320 << ", " << i / 320 << ") pose " << playerPose.posX
          << "," << playerPose.posY << "," << playerPose.angle;
    }
    for (int32_t col = 0; col < kFrameWidth; ++col) {
      ASSERT_EQ(wallDepth[col], model::wallDepth[col]) << "scene " << scene << " column " << col;
      ASSERT_EQ(glassDepth[col], model::glassDepth[col]) << "scene " << scene << " column " << col;
      if (glassDepth[col] == 0) continue;
      ASSERT_EQ(glassTop[col], model::glassTop[col]) << "scene " << scene << " column " << col;
      ASSERT_EQ(glassBottom[col], model::glassBottom[col]) << "scene " << scene << " column " << col;
      ASSERT_EQ(glassHeight[col], model::glassHeight[col]) << "scene " << scene << " column " << col;
      ASSERT_EQ(glassColumn[col], model::glassColumn[col]) << "scene " << scene << " column " << col;
      ASSERT_EQ(glassSide[col], model::glassSide[col]) << "scene " << scene << " column " << col;
    }
    for (int32_t i = 0; i < entityCount; ++i) {
      ASSERT_EQ(spriteOrder[i], model::order[i]) << "scene " << scene << " rank " << i;
      ASSERT_EQ(entities[i].distSq, model::distSq[i]) << "scene " << scene << " entity " << i;
    }
  }

  void randomScenes(int32_t count) {
    for (int32_t scene = 0; scene < count; ++scene) {
      if (scene % 8 == 0) randomGrid();
      setPose(coordinate(), coordinate(), pick(0, 511));
      randomEntities();
      compareScene(scene);
      if (HasFatalFailure()) return;
    }
  }
};

TEST_F(ReferenceTest, GeneratedTexturesRandomScenes) { randomScenes(1200); }

TEST_F(ReferenceTest, PackTexturesRandomScenes) {
  randomTextures();
  randomScenes(500);
}

// The built-in level walked all round, every heading in turn, and a sprite of every scale in the
// camera's face.
TEST_F(ReferenceTest, BuiltinLevelEveryHeading) {
  setBuiltinGrid();
  for (int32_t angle = 0; angle < 512; ++angle) {
    setPose(coordinate(), coordinate(), angle);
    entityCount = 0;
    if (angle % 2 == 0) {
      addEntity(playerPose.posX + ((angle >> 1) & 31), playerPose.posY - ((angle >> 3) & 31), 10 + angle % 3,
                (angle & 7) * 0x20000);
    }
    compareScene(angle);
    if (HasFatalFailure()) return;
  }
}

// Up to 32 magnified sprites stacked just ahead, in front of and behind a glass pane, so that
// nearer ones cover most rows of the farther ones' columns (whole columns of them skipped) and
// leave the rest open through their transparent texels; with the generated textures and then
// with textures full of transparent texels and columns.
TEST_F(ReferenceTest, StackedMagnifiedSprites) {
  setGridFromRows({"1111111111111111", "1..............1", "1..............1", "1.....8........1",
                   "1.....8........1", "1..............1", "1..............1", "1111111111111111"});
  for (int32_t scene = 0; scene < 80; ++scene) {
    if (scene == 40) randomTextures();
    setPose(100 + pick(0, 40), 224 + pick(-30, 30), pick(-24, 24) & 511);
    entityCount = 0;
    const int32_t count = pick(2, 32);
    for (int32_t i = 0; i < count; ++i) {
      addEntity(playerPose.posX + pick(12, 400), playerPose.posY + pick(-60, 60),
                static_cast<uint32_t>(pick(10, 15)), pick(2, 16) * 0x10000);
    }
    compareScene(scene);
    if (HasFatalFailure()) return;
  }
}

}  // namespace

// Sprites overlapping in one open room, at equal and at different distances, whose texture
// columns are transparent for runs of rows at their ends (none, one, half, all but one, all),
// sized so that v reaches exactly 128 rows at the bottom row and wraps to texture row 0 there.
class SpriteEndsTest : public ReferenceTest {
 protected:
  void columnsWithClearEnds() {
    const int32_t runs[] = {0, 0, 1, 2, 63, 64, 126, 127, 128};
    for (int32_t slot = 10; slot < kTextureSlots; ++slot) {
      Color* texels = textureBank.slots[slot];
      for (int32_t c = 0; c < kTextureSize; ++c) {
        const int32_t above = runs[pick(0, 8)];
        const int32_t below = runs[pick(0, 8)];
        for (int32_t r = 0; r < kTextureSize; ++r) {
          const bool clear = r < above || r >= kTextureSize - below;
          texels[r * kTextureSize + c] = clear ? transparentColor : (static_cast<Color>(rng()) & 0xFFFFFEu);
        }
      }
    }
    refreshTextureColumns();
  }
};

TEST_F(SpriteEndsTest, MatchTheModel) {
  setGridFromRows({"1111111111111111", "1..............1", "1..............1", "1..............1",
                   "1..............1", "1..............1", "1..............1", "1111111111111111"});
  for (int32_t scene = 0; scene < 60; ++scene) {
    columnsWithClearEnds();
    setPose(100, 224, 0);
    entityCount = 0;
    // tz 239 gives a 64-pixel sprite at scale 1; scales 0.5, 1, 2 and 4 keep a power of two.
    for (int32_t i = 0; i < 12; ++i) {
      const int32_t scales[] = {0x8000, 0x10000, 0x20000, 0x40000};
      const int32_t depth = pick(0, 2) == 0 ? 239 : pick(120, 500);
      addEntity(100 + depth, 224 + pick(-40, 40), static_cast<uint32_t>(pick(10, 15)), scales[pick(0, 3)]);
    }
    compareScene(scene);
    if (HasFatalFailure()) return;
  }
}
