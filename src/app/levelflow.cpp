// Level flow: the first level and the restart, the portal transition with its fade out and in
// around the load, and the load itself.
#include "app/app.h"
#include "cutscene/cutscene.h"
#include "game/game.h"
#include "render/render.h"
#include "world/world.h"

namespace {

constexpr int32_t kFadeSteps = 16;

// Darkens the finished frame by fadeStep sixteenths.
void darkenFrame() {
  if (fadeStep <= 0) return;
  if (fadeStep >= kFadeSteps) {
    for (Color& pixel : framebuffer) pixel = 0;
    return;
  }
  dimFrame(static_cast<uint32_t>(kFadeSteps - fadeStep));
}

}  // namespace

namespace {
// The two validation stages on the staged level, in the order their messages take precedence.
bool validateStaged(int32_t startX, int32_t startY, int32_t startAngle, LevelStart* start) {
  return validateStagedScript() && validateStagedLevel(startX, startY, startAngle, start);
}

void commitStaged(const LevelStart& start) {
  stopCutscene();   // before anything live changes: it may finish a camera move on the old grid
  commitStagedLevel(start);
  cutscene.autostartPending = levelStaging.flags & 1u;
}
}  // namespace

bool loadLevel(const char* name, int32_t startX, int32_t startY, int32_t startAngle) {
  LevelStart start;
  if (!readLevelFile(name) || !validateStaged(startX, startY, startAngle, &start)) return false;
  commitStaged(start);
  return true;
}

bool loadLevelBytes(const uint8_t* bytes, uint32_t size, int32_t startX, int32_t startY,
                    int32_t startAngle) {
  LevelStart start;
  if (!readLevelBytes(bytes, size) || !validateStaged(startX, startY, startAngle, &start)) {
    return false;
  }
  commitStaged(start);
  return true;
}

bool validateLevelBytes(const uint8_t* bytes, uint32_t size, int32_t startX, int32_t startY,
                        int32_t startAngle) {
  LevelStart start;
  if (!readLevelBytes(bytes, size) || !validateStaged(startX, startY, startAngle, &start)) {
    return false;
  }
  levelLoadError[0] = '\0';
  return true;
}

void startLevel() {
  const char* name = shell.commandArg[0] != '\0' ? shell.commandArg : kDefaultLevel;
  if (!loadLevel(name, -1, -1, 0)) buildBuiltinLevel();
  resetEntities();
}

void startTransition(const char* levelName, uint32_t destX, uint32_t destY, uint32_t destAngle,
                     uint32_t fade) {
  if (transitionState != Idle) return;
  busy = 1;
  // levelName may be a live portal record that the load replaces, so it is copied first.
  uint32_t i = 0;
  for (; i < sizeof pendingLevelName; ++i) {
    pendingLevelName[i] = levelName[i];
    if (levelName[i] == '\0') break;
  }
  if (i == sizeof pendingLevelName) pendingLevelName[sizeof pendingLevelName - 1] = '\0';
  pendingX = static_cast<int32_t>(destX);
  pendingY = static_cast<int32_t>(destY);
  pendingAngle = static_cast<int32_t>(destAngle);
  if (fade != 0) {
    transitionState = FadingOut;
    fadeStep = 1;
    return;
  }
  performLoad();   // at once: the rest of this frame already runs on the new level
}

void performLoad() {
  // pendingX is a cell, never -1: the portal's destination replaces the file's own start.
  if (loadLevel(pendingLevelName, pendingX, pendingY, pendingAngle)) {
    resetEntities();
  } else {
    loadErrorTimer = kLoadErrorFrames;
  }
}

void updateTransition() {
  switch (transitionState) {
    case Idle:
      return;
    case FadingOut:
      ++fadeStep;
      if (fadeStep >= kFadeSteps) {
        fadeStep = kFadeSteps;
        transitionState = Loading;
        performLoad();
        transitionState = FadingIn;
      }
      break;
    case Loading:
      performLoad();
      transitionState = FadingIn;
      break;
    case FadingIn:
      --fadeStep;
      if (fadeStep <= 0) {
        fadeStep = 0;
        transitionState = Idle;
        return;
      }
      break;
  }
  darkenFrame();
}
