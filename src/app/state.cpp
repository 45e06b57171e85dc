// The shell and player records, the frame, and the reset of every subsystem's records.
#include "app/app.h"
#include "cutscene/cutscene.h"
#include "game/game.h"
#include "preview/preview.h"
#include "render/render.h"
#include "world/world.h"

ShellRecord shell;
FrameClock frameClock;
PlayerPose playerPose;
PlayerStats playerStats;
uint32_t busy = 0;
Color ceilingColor = 0x383838;
Color floorColor = 0x222222;
Color framebuffer[kFramePixels];

void resetGameState() {
  shell = ShellRecord{};
  frameClock = FrameClock{};
  playerPose = PlayerPose{};
  playerStats = PlayerStats{};
  busy = 0;
  ceilingColor = 0x383838;
  floorColor = 0x222222;
  for (Color& pixel : framebuffer) pixel = 0;
  for (int32_t i = 0; i < 512; ++i) sinTable[i] = cosTable[i] = 0;   // zero until buildTables
  for (int32_t k = 0; k < kFrameWidth; ++k) rayAngleOffset[k] = rayCosine[k] = 0;
  resetWorldState();
  resetRenderState();
  resetGameplayState();
  resetCutsceneState();
  resetPreviewState();
}
