// Doors and portals: the probe cell, the world's part of the use action and of the walk-in
// trigger (a door toggles here; a portal is asked for, and the level flow enters it), the look
// prompt, and the transition records the level flow drives.
#include "base/base.h"
#include "world/world.h"

TransitionState transitionState = Idle;
int32_t fadeStep = 0;
char pendingLevelName[32];
int32_t pendingX = 0;
int32_t pendingY = 0;
int32_t pendingAngle = 0;
int32_t lastTriggerCell = -1;
int32_t loadErrorTimer = 0;
PortalRequest portalRequest;

namespace {

struct Cell {
  int32_t x;
  int32_t y;
};

// The cell holding the point kProbeDistance units ahead of the player.
Cell probeCell() {
  const int32_t a = playerPose.angle & kAngleMask;
  const int32_t aheadX = mul16(cosTable[a], kProbeDistance);
  const int32_t aheadY = mul16(sinTable[a], kProbeDistance);
  // The sums wrap like the 32-bit machine arithmetic they stand for.
  const int32_t x = static_cast<int32_t>(static_cast<uint32_t>(aheadX) +
                                         static_cast<uint32_t>(playerPose.posX));
  const int32_t y = static_cast<int32_t>(static_cast<uint32_t>(aheadY) +
                                         static_cast<uint32_t>(playerPose.posY));
  return {cellOf(x), cellOf(y)};
}

// The first portal record, in index order, whose trigger cell is (x, y); null if none.
const Portal* portalAt(int32_t x, int32_t y) {
  for (int32_t i = 0; i < portalCount; ++i) {
    if (portals[i].cellX == x && portals[i].cellY == y) return &portals[i];
  }
  return nullptr;
}

}  // namespace

void requestPortal(PortalSource source, const Portal& portal, int32_t darkness) {
  portalRequest.source = source;
  portalRequest.portal = portal;
  portalRequest.darkness = darkness;
}

void useCellAhead() {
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
  if (const Portal* p = portalAt(c.x, c.y)) requestPortal(PortalByUse, *p, 0);
}

LookTarget lookTarget() {
  const Cell c = probeCell();
  const int32_t v = cellAt(c.x, c.y);
  if (v == DoorClosed || v == DoorOpen) return LookDoor;
  if (v == PortalCell) return LookPortal;
  return portalAt(c.x, c.y) != nullptr ? LookPortal : LookNone;
}

void checkPortalArrival() {
  if (transitionState != Idle) return;
  if (portalCount == 0) return;
  const int32_t cx = cellOf(playerPose.posX);
  const int32_t cy = cellOf(playerPose.posY);
  const int32_t index = cy * kGridSize + cx;
  if (index == lastTriggerCell) return;   // once per arrival
  lastTriggerCell = index;
  if (const Portal* p = portalAt(cx, cy)) requestPortal(PortalByWalk, *p, 0);
}

void holdPortalTriggerHere() {
  lastTriggerCell = cellOf(playerPose.posY) * kGridSize + cellOf(playerPose.posX);
}
