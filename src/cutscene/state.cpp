// The cutscene playback state and the two operations that begin and end playback.
#include "base/base.h"
#include "cutscene/cutscene.h"
#include "platform/platform.h"
#include "world/world.h"

CutsceneState cutscene;

void startCutscene() {
  cutscene.autostartPending = 0;
  if (eventCount == 0) return;
  stopCutscene();   // clears what an earlier cutscene left behind
  cutscene.currentTick = 0;
  cutscene.nextEvent = 0;
  cutscene.active = 1;
}

void stopCutscene() {
  // A skip or End in the middle of a camera move may find the camera inside a wall it was
  // passing through; the player must not be left there, so the move is finished at once.
  // The target is walkable: the loader accepts only moves that end on 0, 6 or 10.
  if (cutscene.moveDuration != 0) {
    const int32_t here = cellAt(cellOf(playerPose.posX), cellOf(playerPose.posY));
    if (isSolid(here) && here != PortalCell) {
      playerPose.posX = cutscene.moveTargetX;
      playerPose.posY = cutscene.moveTargetY;
    }
  }
  cutscene.active = 0;
  cutscene.autostartPending = 0;
  cutscene.captionIndex = -1;
  cutscene.captionEndTick = 0;
  cutscene.screenFade = 0;
  cutscene.moveDuration = 0;
  cutscene.turnDuration = 0;
  cutscene.fadeDuration = 0;
  cutscene.waitTicks = 0;
  // The cell the camera left the player in does not fire its portal until the player has left
  // it and come back.
  holdPortalTriggerHere();
  platformPlaySound(nullptr, 0);
}

void resetCutsceneState() {
  cutscene = CutsceneState{};
  for (char& c : soundPath) c = '\0';
}
