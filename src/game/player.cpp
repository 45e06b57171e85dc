// The player's tick: control and blocking, cutscene start, step and skip, turning, the use
// action, movement with axis-separated collision, and the portal trigger check.
#include "base/base.h"
#include "cutscene/cutscene.h"
#include "game/game.h"
#include "world/world.h"

namespace {
// Adds speed along heading a, each component floored (the short 16.16 product).
void addStep(int32_t speed, int32_t a, int32_t& dx, int32_t& dy) {
  dx += mul16(speed, cosTable[a & 511]);
  dy += mul16(speed, sinTable[a & 511]);
}

// Only the leading edge on each axis is probed, at the other axis's current coordinate; a
// blocked step is dropped whole.
void moveWithCollision(int32_t dx, int32_t dy) {
  const int32_t radius = movementTuning.collisionRadius;
  const int32_t newX = playerPose.posX + dx;
  const int32_t probeX = dx < 0 ? newX - radius : newX + radius;
  if (isWalkable(cellAt(probeX >> 6, playerPose.posY >> 6))) playerPose.posX = newX;

  const int32_t newY = playerPose.posY + dy;
  const int32_t probeY = dy < 0 ? newY - radius : newY + radius;
  if (isWalkable(cellAt(playerPose.posX >> 6, probeY >> 6))) playerPose.posY = newY;
}

// Turning, use and movement: the ticks in which the player has control.
void controlPlayer() {
  const InputState& in = inputState;
  if (in.turnLeft != 0) playerPose.angle = (playerPose.angle - movementTuning.turnSpeed) & 511;
  if (in.turnRight != 0) playerPose.angle = (playerPose.angle + movementTuning.turnSpeed) & 511;

  if (in.use != 0) {
    useAction();
    if (transitionState != Idle || busy != 0) return;   // a level change began
  }

  const int32_t speed = in.run != 0 ? movementTuning.runSpeed : movementTuning.walkSpeed;
  const int32_t a = playerPose.angle & 511;
  int32_t dx = 0;
  int32_t dy = 0;
  if (in.forward != 0) addStep(speed, a, dx, dy);
  if (in.back != 0) {
    // The forward terms subtracted: not the same as a forward step at a + 256.
    dx -= mul16(speed, cosTable[a]);
    dy -= mul16(speed, sinTable[a]);
  }
  if (in.strafeLeft != 0) addStep(speed, a - 128, dx, dy);
  if (in.strafeRight != 0) addStep(speed, a + 128, dx, dy);
  if (dx == 0 && dy == 0) return;
  moveWithCollision(dx, dy);
}
}  // namespace

void updatePlayer() {
  busy = 1;
  if (playerStats.dead == 0 && transitionState == Idle) {
    if (cutscene.autostartPending != 0) startCutscene();
    if (inputState.cutsceneRequest != 0 && cutscene.active == 0) startCutscene();
    if (cutscene.active != 0) {
      // busy stays 1: enemies and the weapon skip this tick, and no portal fires.
      if (inputState.skip != 0) {
        stopCutscene();
      } else {
        updateCutscene();
      }
      return;
    }
    busy = 0;
    controlPlayer();
  }
  if (transitionState == Idle) checkPortalTrigger();
}

uint32_t isInputBlocked() {
  return busy | static_cast<uint32_t>(playerStats.dead) | cutscene.active |
         cutscene.autostartPending | static_cast<uint32_t>(transitionState);
}
