// The process: start-up, the main loop with its 16 ms frame interval, the order of work in one
// frame, the window procedure, and the shutdown.
#include "app/app.h"
#include "cutscene/cutscene.h"
#include "game/game.h"
#include "hud/hud.h"
#include "platform/platform.h"
#include "app/preview.h"
#include "render/render.h"
#include "world/world.h"

namespace {
// A difference of two ms ticks, taken modulo 2^32 and read as signed.
int32_t tickDifference(uint32_t later, uint32_t earlier) {
  return static_cast<int32_t>(later - earlier);
}

void shutdownGame() {
  stopCutscene();   // also stops any sound
  platformReleaseDc(shell.windowHandle, shell.windowDc);
  platformTimerPeriodEnd();
}
}  // namespace

uint32_t engineMain() {
  parseCommandLine();
  const int32_t previewExit = runPreview();
  if (previewExit >= 0) return static_cast<uint32_t>(previewExit);
  initGame();
  return runMainLoop();
}

void initGame() {
  platformTimerPeriodBegin();
  buildTables();
  buildTextures();
  loadTexturePack();
  startLevel();   // the level, and a cutscene that starts by itself, are ready before the window
  shell.moduleHandle = platformModuleHandle();
  shell.windowHandle = platformOpenWindow(shell.moduleHandle, kWindowClassName, kWindowTitle);
  shell.windowDc = platformGetDc(shell.windowHandle);
  const uint32_t now = platformTicks();   // the first frame runs 16 ms after start-up
  frameClock.lastFrameTick = now;
  frameClock.fpsWindowStart = now;
}

uint32_t runMainLoop() {
  for (;;) {
    if (shell.running == 0) break;
    if (platformDrainMessages()) break;   // WM_QUIT: stop before a due frame runs
    const uint32_t now = platformTicks();
    if (tickDifference(now, frameClock.lastFrameTick) < frameClock.frameIntervalMs) {
      platformWait(frameClock.lastFrameTick + frameClock.frameIntervalMs);
      continue;
    }
    // No catch-up: a late frame simply starts the next interval.
    frameClock.lastFrameTick = now;
    frameTick();
  }
  shutdownGame();
  return 0;
}

intptr_t windowProc(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == kMsgDestroy || (message == kMsgKeyDown && wParam == kVkEscape)) {
    platformPostQuit();
    shell.running = 0;
    return 0;
  }
  return platformDefWindowProc(window, message, wParam, lParam);
}

namespace {
void runFrame(bool draw) {
  simulateTick();
  if (draw) {
    castWalls();
    drawHud(frameClock.displayedFps);   // draws the cutscene overlay instead while a cutscene plays
    if (cutscene.active == 0) drawStatusBar();
    applyScreenFade();
  }
  if (inputState.screenshotRequest != 0) {
    inputState.screenshotRequest = 0;
    saveScreenshot();   // holds the frame without the transition's darkening
  }
  updateTransition();
  platformPresent(shell.windowDc, framebuffer);

  ++frameClock.frameCount;
  if (tickDifference(platformTicks(), frameClock.fpsWindowStart) >= 1000) {
    frameClock.displayedFps = frameClock.frameCount;
    frameClock.frameCount = 0;
    frameClock.fpsWindowStart = platformTicks();
  }
}
}  // namespace

void frameTick() { runFrame(true); }
void frameTickWithoutDrawing() { runFrame(false); }
