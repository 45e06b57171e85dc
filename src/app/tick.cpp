// One tick's simulation, in the fixed order: the load error's countdown, the keys, the player's
// tick (blocking, the cutscene's start, step and skip, control, the portals asked for), the
// entities or the restart after death, and the weapon.
#include "app/app.h"
#include "cutscene/cutscene.h"
#include "game/game.h"
#include "world/world.h"

void readInput() {
  if (sampleKeys(shell.windowHandle, cutscene.active != 0)) shell.running = 0;
}

uint32_t isInputBlocked() {
  return busy | static_cast<uint32_t>(playerStats.dead) | cutscene.active |
         cutscene.autostartPending | static_cast<uint32_t>(transitionState);
}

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
        enterRequestedPortal();   // a TriggerPortal event
      }
      return;
    }
    busy = 0;
    controlPlayer();
    // A portal the use action asked for: its transition starts before the walk-in check, which
    // then runs on the level live after it.
    enterRequestedPortal();
  }
  if (transitionState == Idle) checkPortalTrigger();
}

void simulateTick() {
  if (loadErrorTimer != 0) --loadErrorTimer;
  readInput();
  updatePlayer();
  if (playerStats.dead != 0) {
    if (inputState.restart != 0) restartAfterDeath();   // the entities wait for the next tick
  } else if (isInputBlocked() == 0) {
    updateEntities();
  }
  // Blocking is looked at again: an enemy's hit may just have killed the player.
  if (isInputBlocked() == 0) updateWeapon();
}
