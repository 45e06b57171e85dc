// The shell records, and the reset of every subsystem's records.
#include "app/app.h"
#include "app/preview.h"
#include "cutscene/cutscene.h"
#include "game/game.h"
#include "hud/hud.h"
#include "render/render.h"
#include "world/world.h"

ShellRecord shell;
FrameClock frameClock;

void resetGameState() {
  shell = ShellRecord{};
  frameClock = FrameClock{};
  playerPose = PlayerPose{};
  clearTables();   // zero until buildTables
  resetWorldState();
  resetRenderState();
  resetGameplayState();
  resetCutsceneState();
  resetHudState();
  resetPreviewState();
}
