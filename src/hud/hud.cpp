// The game-mode overlay: title, frame rate, help bar, prompts and the load error (drawHud), the
// minimap, and the status bar with crosshair, weapon, statistics, damage border and death box.
#include "cutscene/cutscene.h"
#include "game/game.h"
#include "hud/hud.h"
#include "render/render.h"
#include "world/world.h"

namespace {
constexpr int32_t kDamageBorder = 3;   // pixels of the red border while the damage flash shows
}  // namespace

void drawHud(uint32_t framesPerSecond) {
  if (cutscene.active != 0) {
    drawCutsceneOverlay();
    return;
  }
  drawText(10, 10, kHudTitle, 0xFFFF00);
  drawText(10, 24, "FPS: ", 0x00FFFF);
  drawNumber(42, 24, framesPerSecond, 0x00FFFF);   // starts on the label's blank

  fillRect(0, 215, kFrameWidth, 25, 0x101010);
  drawText(10, 218, "WASD: Move / Strafe | Shift: Run", 0xFFFFFF);
  drawText(10, 228, "E:Use C:Scene M:Map F12:Shot Esc:Exit", 0x00FF00);

  const LookTarget target = lookTarget();
  if (target == LookDoor) {
    drawText(128, 150, "[E] - Door", 0xFFFF00);
  } else if (target == LookPortal) {
    drawText(110, 150, "[E] - Enter Portal", 0x00FFFF);
  }
  if (loadErrorTimer != 0) drawText(44, 164, "Cannot load destination level", 0xFF0000);
  drawMinimap();
}

// One minimap pixel is 32 world units: a cell is 2 x 2 pixels, the grid fills x 251..314,
// y 11..74 inside the box at (250, 10).
void drawMinimap() {
  if (inputState.minimapVisible == 0) return;
  fillRect(250, 10, 66, 66, 0x101010);
  drawFrame(250, 10, 66, 66, 0xFFD000);
  for (int32_t y = 0; y < kGridSize; ++y) {
    for (int32_t x = 0; x < kGridSize; ++x) {
      const int32_t v = cellAt(x, y);
      if (v == Empty) continue;
      const Color colour = v == DoorClosed ? 0xE0A000 : v == DoorOpen ? 0x00FF00 : 0x808080;
      fillRect(251 + 2 * x, 11 + 2 * y, 2, 2, colour);
    }
  }
  // The marker follows the player wherever the pose is; fillRect and putPixel clip it.
  const int32_t px = (playerPose.posX >> 5) + 251;
  const int32_t py = (playerPose.posY >> 5) + 11;
  fillRect(px, py, 2, 2, 0xFFFF00);
  const int32_t a = playerPose.angle & kAngleMask;
  putPixel(px + mul16(cosTable[a], 6), py + mul16(sinTable[a], 6), 0xFF0000);
}

namespace {
void drawWeapon() {
  int32_t b = 192;   // base row; the weapon kicks down 3 rows while the flash shows
  if (playerStats.muzzleFlash != 0) {
    b = 195;
    fillRect(157, 165, 7, 18, 0xFFFF00);
    fillRect(152, 170, 17, 8, 0xFFAA00);
    fillRect(158, 168, 5, 12, 0xFFFFFF);
  }
  fillRect(154, b, 13, 28, 0x3A3A3A);        // barrel, outer
  fillRect(156, b, 9, 28, 0x555555);         // barrel, middle
  fillRect(158, b, 5, 28, 0x777777);         // barrel, highlight
  fillRect(150, b + 24, 21, 24, 0x252525);   // body
  fillRect(152, b + 26, 17, 22, 0x453020);   // grip
}

void drawHealthBar() {
  fillRect(68, 42, 60, 8, 0x441010);
  drawFrame(68, 42, 60, 8, 0xFFFFFF);
  const int32_t health = playerStats.health;
  const int32_t m = playerStats.maxHealth != 0 ? playerStats.maxHealth : 100;
  // 64-bit product: health * 58 must not wrap whatever the record holds.
  int64_t w = static_cast<int64_t>(health) * 58 / m;
  if (w <= 0) return;
  if (w > 58) w = 58;
  fillRect(69, 43, static_cast<int32_t>(w), 6, health > 30 ? 0x00CC33 : 0xFF2222);
}
}  // namespace

void drawStatusBar() {
  fillRect(156, 120, 9, 1, 0xFFFFFF);
  fillRect(160, 116, 1, 9, 0xFFFFFF);
  fillRect(160, 120, 1, 1, 0x00FF00);
  drawWeapon();

  drawText(8, 42, "HP:", 0x00FF00);
  drawNumber(34, 42, static_cast<uint32_t>(playerStats.health), 0xFFFFFF);
  drawHealthBar();
  drawText(140, 42, "AMMO:", 0xFFFF00);
  drawNumber(182, 42, static_cast<uint32_t>(playerStats.ammo), 0xFFFF00);
  drawText(222, 42, "SCORE:", 0x00FFFF);
  drawNumber(272, 42, static_cast<uint32_t>(playerStats.score), 0x00FFFF);

  if (playerStats.keys > 0) {
    drawText(222, 10, "KEY:", 0xFF00FF);
    drawNumber(258, 10, static_cast<uint32_t>(playerStats.keys), 0xFF00FF);
  }
  if (playerStats.damageFlash > 0) {
    fillRect(0, 0, kFrameWidth, kDamageBorder, 0xFF0000);
    fillRect(0, kFrameHeight - kDamageBorder, kFrameWidth, kDamageBorder, 0xFF0000);
    fillRect(0, 0, kDamageBorder, kFrameHeight, 0xFF0000);
    fillRect(kFrameWidth - kDamageBorder, 0, kDamageBorder, kFrameHeight, 0xFF0000);
  }
  if (playerStats.dead != 0) {
    fillRect(20, 95, 280, 50, 0x880000);
    drawFrame(20, 95, 280, 50, 0xFFFFFF);
    drawText(32, 114, "YOU DIED! PRESS [R] TO RESTART", 0xFFFF00);
  }
}
