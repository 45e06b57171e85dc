// The renderer's timing scenes and the floor frame (see render_scenes.h).
#include "render_scenes.h"

#include <cstdint>
#include <cstring>

#include "app/app.h"
#include "game/game.h"
#include "hud/hud.h"
#include "platform/headless/headless.h"
#include "render/render.h"
#include "world/world.h"

namespace {

// The built-in level's grid (and its colours and start pose).
void builtinGrid() { buildBuiltinLevel(); }

void start() {
  headlessReset();
  resetGameState();
  buildTables();
  buildTextures();
  entityCount = 0;
}

}  // namespace

namespace renderScenes {

// The built-in level from its start pose.
void builtinStart() {
  start();
  builtinGrid();
  playerPose = PlayerPose{160, 160, 0};
}

// A ring of glass around the camera (every column crosses a pane) and 32 sprites, half inside
// the ring in front of the glass, half outside behind it.
void glassAndSprites() {
  start();
  builtinGrid();
  for (int32_t y = 10; y <= 22; ++y) {
    for (int32_t x = 10; x <= 22; ++x) {
      const bool ring = x == 10 || x == 22 || y == 10 || y == 22;
      setCell(x, y, ring ? Glass : Empty);
    }
  }
  playerPose = PlayerPose{1024, 1024, 0};
  for (int32_t i = 0; i < 32; ++i) {
    Entity& e = entities[i];
    e = Entity{};
    const int32_t lateral = (i % 16) * 40 - 300;   // spread across the view
    e.x = i < 16 ? 1024 + 200 + (i % 4) * 20 : 1024 + 500 + (i % 4) * 40;
    e.y = 1024 + lateral * (i < 16 ? 1 : 2) / 2;
    e.sprite = static_cast<uint32_t>(10 + i % 3);
    e.scale = 0x10000 + (i % 5) * 0x4000;
  }
  entityCount = 32;
}

// 32 sprites at scale 16 just in front of the camera, each covering the whole frame.
void bigSprites() {
  start();
  builtinGrid();
  playerPose = PlayerPose{160, 160, 0};
  for (int32_t i = 0; i < 32; ++i) {
    Entity& e = entities[i];
    e = Entity{};
    e.x = 200 + i;
    e.y = 160;
    e.sprite = static_cast<uint32_t>(10 + i % 3);
    e.scale = 0x100000;
  }
  entityCount = 32;
}

// 32 lamps at scale 16 in an open hall, 1275 units and more ahead: each is 192 pixels or more
// across, and what shows of it is mostly the open space between its head and its foot, rows of
// transparent texels in the middle of its columns.
void hollowSprites() {
  start();
  for (int32_t y = 0; y < kGridSize; ++y) {
    for (int32_t x = 0; x < kGridSize; ++x) {
      const bool border = x == 0 || y == 0 || x == kGridSize - 1 || y == kGridSize - 1;
      setCell(x, y, border ? 1 : Empty);
    }
  }
  playerPose = PlayerPose{100, 1024, 0};
  for (int32_t i = 0; i < 32; ++i) {
    Entity& e = entities[i];
    e = Entity{};
    e.x = 100 + 1275 + i * 8;
    e.y = 1024 + (i % 8) * 6 - 24;
    e.sprite = 10;
    e.scale = 0x100000;
  }
  entityCount = 32;
}

void overlayScene() {
  headlessReset();
  resetGameState();
  buildTables();
  buildTextures();
  startLevel();
  const int32_t kinds[] = {1, 2, DoorClosed, DoorOpen, Glass, PortalCell, 3, 4};
  for (int32_t y = 0; y < kGridSize; ++y)
    for (int32_t x = 0; x < kGridSize; ++x) setCell(x, y, kinds[(x * 7 + y * 3) % 8]);
  playerStats.keys = 3;
  playerStats.muzzleFlash = 1;
  playerStats.damageFlash = 1;
  playerStats.dead = 1;
  playerStats.score = 123456;
  loadErrorTimer = 100;
  inputState.minimapVisible = 1;
  castWalls();
}

void drawOverlay() {
  drawHud(frameClock.displayedFps);
  drawStatusBar();
}

// The floor: a plain texture-mapped frame, one texel read from a 128 x 128 texture and one
// store per pixel, stepping 16.16 across each row, no shading.
void floorFrame() {
  const Color* texture = textureBank.slots[1];
  const uint32_t step = 0x6666;   // 0.4 texel per pixel
  Color* out = framebuffer;
  uint32_t v = 0;
  for (int32_t y = 0; y < kFrameHeight; ++y, v += step) {
    const Color* row = texture + ((v >> 16) & 127) * kTextureSize;
    uint32_t u = 0;
    for (int32_t x = 0; x < kFrameWidth; ++x, u += step) *out++ = row[(u >> 16) & 127];
  }
}

}  // namespace renderScenes
