// Doors, portals and level transitions: the probe cell, the use action, the look prompt, the
// walk-in trigger, and the fade out and in around a portal's level load.
#include "app/app.h"
#include "game/game.h"
#include "render/render.h"
#include "world/world.h"

TransitionState transitionState = Idle;
int32_t fadeStep = 0;
char pendingLevelName[32];
int32_t pendingX = 0;
int32_t pendingY = 0;
int32_t pendingAngle = 0;
int32_t lastTriggerCell = -1;
int32_t loadErrorTimer = 0;

namespace {

constexpr int32_t kFadeSteps = 16;

struct Cell {
  int32_t x;
  int32_t y;
};

// The cell holding the point kProbeDistance units ahead of the player.
Cell probeCell() {
  const int32_t a = playerPose.angle & 511;
  const int32_t aheadX = (cosTable[a] * kProbeDistance) >> 16;
  const int32_t aheadY = (sinTable[a] * kProbeDistance) >> 16;
  // The sums wrap like the 32-bit machine arithmetic they stand for.
  const int32_t x = static_cast<int32_t>(static_cast<uint32_t>(aheadX) +
                                         static_cast<uint32_t>(playerPose.posX));
  const int32_t y = static_cast<int32_t>(static_cast<uint32_t>(aheadY) +
                                         static_cast<uint32_t>(playerPose.posY));
  return {x >> 6, y >> 6};
}

// The first portal record, in index order, whose trigger cell is (x, y); null if none.
const Portal* portalAt(int32_t x, int32_t y) {
  for (int32_t i = 0; i < portalCount; ++i) {
    if (portals[i].cellX == x && portals[i].cellY == y) return &portals[i];
  }
  return nullptr;
}

void enterPortal(const Portal& p) {
  startTransition(p.levelName, p.destX, p.destY, p.destAngle, p.fade);
}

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

void useAction() {
  const Cell c = probeCell();
  const int32_t v = cellAt(c.x, c.y);
  if (v == DoorClosed) {
    setCell(c.x, c.y, DoorOpen);
    return;
  }
  if (v == DoorOpen) {   // even with a portal record on the cell: the door closes
    setCell(c.x, c.y, DoorClosed);
    return;
  }
  if (const Portal* p = portalAt(c.x, c.y)) enterPortal(*p);
}

LookTarget lookTarget() {
  const Cell c = probeCell();
  const int32_t v = cellAt(c.x, c.y);
  if (v == DoorClosed || v == DoorOpen) return LookDoor;
  if (v == PortalCell) return LookPortal;
  return portalAt(c.x, c.y) != nullptr ? LookPortal : LookNone;
}

void checkPortalTrigger() {
  if (transitionState != Idle) return;
  if (portalCount == 0) return;
  const int32_t cx = playerPose.posX >> 6;
  const int32_t cy = playerPose.posY >> 6;
  const int32_t index = cy * kGridSize + cx;
  if (index == lastTriggerCell) return;   // once per arrival
  lastTriggerCell = index;
  if (const Portal* p = portalAt(cx, cy)) enterPortal(*p);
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
  const bool loaded = loadLevel(pendingLevelName, pendingX, pendingY, pendingAngle);
  reportLevelLoad(pendingLevelName, loaded, "staying on this level");
  if (loaded) {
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
