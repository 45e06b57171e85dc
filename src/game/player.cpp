// The player under control: turning, the use action (the world's part) and movement with
// axis-separated collision. The rest of the player's tick (blocking, the cutscene, portals) is
// the shell's.
#include "base/base.h"
#include "game/game.h"
#include "world/world.h"

namespace {
// Adds speed along heading a, each component floored (the short 16.16 product).
void addStep(int32_t speed, int32_t a, int32_t& dx, int32_t& dy) {
  dx += mul16(speed, cosTable[a & kAngleMask]);
  dy += mul16(speed, sinTable[a & kAngleMask]);
}

// Only the leading edge on each axis is probed, at the other axis's current coordinate; a
// blocked step is dropped whole.
void moveWithCollision(int32_t dx, int32_t dy) {
  const int32_t radius = movementTuning.collisionRadius;
  const int32_t newX = playerPose.posX + dx;
  const int32_t probeX = dx < 0 ? newX - radius : newX + radius;
  if (isWalkable(cellAt(cellOf(probeX), cellOf(playerPose.posY)))) playerPose.posX = newX;

  const int32_t newY = playerPose.posY + dy;
  const int32_t probeY = dy < 0 ? newY - radius : newY + radius;
  if (isWalkable(cellAt(cellOf(playerPose.posX), cellOf(probeY)))) playerPose.posY = newY;
}

}  // namespace

void controlPlayer() {
  const InputState& in = inputState;
  if (in.turnLeft != 0) playerPose.angle = (playerPose.angle - movementTuning.turnSpeed) & kAngleMask;
  if (in.turnRight != 0) playerPose.angle = (playerPose.angle + movementTuning.turnSpeed) & kAngleMask;

  if (in.use != 0) {
    useCellAhead();
    if (portalRequest.source != PortalNone) return;   // a level change is asked for
  }

  const int32_t speed = in.run != 0 ? movementTuning.runSpeed : movementTuning.walkSpeed;
  const int32_t a = playerPose.angle & kAngleMask;
  int32_t dx = 0;
  int32_t dy = 0;
  if (in.forward != 0) addStep(speed, a, dx, dy);
  if (in.back != 0) {
    // The forward terms subtracted: not the same as a forward step at a + 256.
    dx -= mul16(speed, cosTable[a]);
    dy -= mul16(speed, sinTable[a]);
  }
  if (in.strafeLeft != 0) addStep(speed, a - kQuarterTurn, dx, dy);
  if (in.strafeRight != 0) addStep(speed, a + kQuarterTurn, dx, dy);
  if (dx == 0 && dy == 0) return;
  moveWithCollision(dx, dy);
}
