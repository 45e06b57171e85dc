// Shared pieces of the renderer tests: a fixture with the textures built and an empty world,
// grids drawn as text, entities, and the frame checksum.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "render/render.h"
#include "test_support.h"
#include "world/world.h"

class RenderTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    buildTextures();
    std::memset(mapGrid.cells, 0, sizeof mapGrid.cells);
    std::memset(entities, 0, sizeof entities);
    entityCount = 0;
  }
};

// Fills the grid from 32 rows of 32 characters: '.' is 0, '0'-'9' and 'A'-'F' are their hex
// value, 'D' is the closed door (5) as in the level's drawing, 'G' glass (8), 'P' a portal (10).
inline void setGridFromRows(const std::vector<std::string>& rows) {
  std::memset(mapGrid.cells, 0, sizeof mapGrid.cells);
  for (size_t y = 0; y < rows.size() && y < 32; ++y) {
    for (size_t x = 0; x < rows[y].size() && x < 32; ++x) {
      const char ch = rows[y][x];
      int32_t v = 0;
      if (ch >= '0' && ch <= '9') v = ch - '0';
      else if (ch == 'D') v = 5;
      else if (ch == 'G') v = 8;
      else if (ch == 'P') v = 10;
      else if (ch >= 'a' && ch <= 'f') v = ch - 'a' + 10;
      setCell(static_cast<int32_t>(x), static_cast<int32_t>(y), v);
    }
  }
}

// The built-in level (its grid, colours and start pose, no entities).
inline void setBuiltinGrid() { buildBuiltinLevel(); }

inline void addEntity(int32_t x, int32_t y, uint32_t sprite, int32_t scale = 0) {
  Entity& e = entities[entityCount++];
  e = Entity{};
  e.x = x;
  e.y = y;
  e.sprite = sprite;
  e.scale = scale;
}

inline void setPose(int32_t x, int32_t y, int32_t angle) {
  playerPose.posX = x;
  playerPose.posY = y;
  playerPose.angle = angle;
}

inline Color pixelAt(int32_t x, int32_t y) { return framebuffer[y * kFrameWidth + x]; }
inline Color texel(int32_t slot, int32_t row, int32_t column) {
  return textureBank.slots[slot][row * kTextureSize + column];
}
inline void fillSlot(int32_t slot, Color colour) {
  for (Color& t : textureBank.slots[slot]) t = colour;
  refreshTextureColumns();
}

// Whether the renderer's column-major copy holds exactly the bank and portalTexture, texel by
// texel, with every column's record of transparent rows right; names the first difference.
inline ::testing::AssertionResult columnsMatchBank() {
  for (int32_t slot = 0; slot <= kTextureSlots; ++slot) {
    const Color* rows = slot == kPortalColumnsSlot ? portalTexture : textureBank.slots[slot];
    for (int32_t c = 0; c < kTextureSize; ++c) {
      for (int32_t r = 0; r < kTextureSize; ++r) {
        const Color texel = rows[r * kTextureSize + c];
        if (textureColumns.texels[slot][c * kTextureSize + r] != texel) {
          return ::testing::AssertionFailure() << "slot " << slot << " row " << r << " column " << c;
        }
        const bool markedClear = ((textureColumns.clearRows[slot][c][r >> 6] >> (r & 63)) & 1) != 0;
        if (markedClear != (texel == transparentColor)) {
          return ::testing::AssertionFailure() << "slot " << slot << " row " << r << " column " << c
                                               << (markedClear ? " marked transparent" : " not marked transparent");
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// FNV-1a over the frame's bytes, each pixel little-endian.
inline uint32_t frameChecksum() {
  uint32_t h = 2166136261u;
  for (Color p : framebuffer) {
    for (int32_t b = 0; b < 4; ++b) {
      h ^= (p >> (8 * b)) & 0xFF;
      h *= 16777619u;
    }
  }
  return h;
}
