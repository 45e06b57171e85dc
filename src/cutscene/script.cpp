// The cutscene script interpreter: one tick of camera, turn and fade interpolation, caption
// expiry, waiting and event dispatch, with the sounds the script starts and stops.
#include <cstdint>

#include "base/base.h"
#include "cutscene/cutscene.h"
#include "platform/platform.h"
#include "world/world.h"

char soundPath[128];

namespace {
constexpr uint32_t kPlayOnceFlags = kSndFilename | kSndNoDefault | kSndAsync;   // 0x20003

// from + (to - from) * elapsed / duration: the product in signed 64 bits, the quotient
// truncated toward zero, as every interpolator of the script wants it.
int32_t interpolate(int32_t from, int64_t delta, uint32_t elapsed, uint32_t duration) {
  const int64_t step = delta * static_cast<int64_t>(elapsed) / static_cast<int64_t>(duration);
  return static_cast<int32_t>(step + from);
}

// "assets\sounds\" and the file name of text record `index`. The copy stops at the record's
// end and at the buffer's end even if a record somehow lacks its NUL.
void buildSoundPath(uint32_t index) {
  uint32_t n = 0;
  for (const char* d = kSoundDirectory; *d != 0; ++d) soundPath[n++] = *d;
  const char* name = textRecords[index].text;
  for (uint32_t i = 0; i < sizeof textRecords[index].text && name[i] != 0 &&
                       n + 1 < sizeof soundPath; ++i) {
    soundPath[n++] = name[i];
  }
  soundPath[n] = 0;
}

void playSoundEvent(const ScriptEvent& e) {
  if (e.param0 == kScriptStopSound) {
    platformPlaySound(nullptr, kSndSync);
    return;
  }
  // The loader only lets indexes of real text records through; the bound keeps a bad one
  // from reading past the array.
  if (e.param0 >= static_cast<uint32_t>(kMaxTexts)) return;
  buildSoundPath(e.param0);
  platformPlaySound(soundPath, kPlayOnceFlags | (static_cast<uint32_t>(e.flag) * kSndLoop));
}

void triggerPortalEvent(const ScriptEvent& e) {
  const int32_t darkness = cutscene.screenFade;   // stopCutscene clears it
  if (e.param0 >= static_cast<uint32_t>(kMaxPortals)) {
    stopCutscene();
    return;
  }
  stopCutscene();
  // The level flow enters it right after the player's update, which ends with this tick; its
  // fade-out carries on from the darkness the script had reached.
  requestPortal(PortalByScript, portals[e.param0], darkness);
}

// Dispatches every event due in this tick. False when the cutscene ended (the tick is not
// counted then).
bool dispatchEvents() {
  CutsceneState& c = cutscene;
  while (c.nextEvent < static_cast<uint32_t>(eventCount)) {
    const ScriptEvent& e = scriptEvents[c.nextEvent];
    if (e.tick > c.currentTick) break;
    ++c.nextEvent;
    switch (e.opcode) {
      case End:
        stopCutscene();
        return false;
      case Wait:
        c.waitTicks = e.param0;
        if (c.waitTicks != 0) return true;
        break;
      case MoveCamera:
        c.moveStartX = playerPose.posX;
        c.moveStartY = playerPose.posY;
        c.moveTargetX = static_cast<int32_t>(e.param0);
        c.moveTargetY = static_cast<int32_t>(e.param1);
        c.moveDuration = e.param2;
        c.moveElapsed = 0;
        if (e.param2 == 0) {
          playerPose.posX = c.moveTargetX;
          playerPose.posY = c.moveTargetY;
        }
        break;
      case TurnCamera: {
        const uint32_t offset = (e.param0 - static_cast<uint32_t>(playerPose.angle) + 256u) & 511u;
        c.turnStart = playerPose.angle;
        c.turnDelta = static_cast<int32_t>(offset) - 256;   // a half turn goes the negative way
        c.turnElapsed = 0;
        c.turnDuration = e.param1;
        if (e.param1 == 0) playerPose.angle = static_cast<int32_t>(e.param0);
        break;
      }
      case ShowCaption:
        c.captionIndex = static_cast<int32_t>(e.param0);
        c.captionEndTick = e.param1 == 0 ? 0 : c.currentTick + e.param1;
        break;
      case HideCaption:
        c.captionIndex = -1;
        c.captionEndTick = 0;
        break;
      case PlaySound:
        playSoundEvent(e);
        break;
      case FadeScreen:
        c.fadeStart = c.screenFade;
        c.fadeTarget = static_cast<int32_t>(e.param0);
        c.fadeDuration = e.param1;
        c.fadeElapsed = 0;
        if (e.param1 == 0) c.screenFade = static_cast<int32_t>(e.param0);
        break;
      case TriggerPortal:
        triggerPortalEvent(e);
        return false;
      default:   // opcodes above 8 end the cutscene like End
        stopCutscene();
        return false;
    }
  }
  return true;
}
}  // namespace

void updateCutscene() {
  CutsceneState& c = cutscene;
  if (c.active == 0) return;

  if (c.moveDuration != 0) {
    ++c.moveElapsed;
    playerPose.posX = interpolate(c.moveStartX, static_cast<int64_t>(c.moveTargetX) - c.moveStartX,
                                  c.moveElapsed, c.moveDuration);
    playerPose.posY = interpolate(c.moveStartY, static_cast<int64_t>(c.moveTargetY) - c.moveStartY,
                                  c.moveElapsed, c.moveDuration);
    if (c.moveElapsed >= c.moveDuration) c.moveDuration = 0;
  }
  if (c.turnDuration != 0) {
    ++c.turnElapsed;
    playerPose.angle = interpolate(c.turnStart, c.turnDelta, c.turnElapsed, c.turnDuration) & kAngleMask;
    if (c.turnElapsed >= c.turnDuration) c.turnDuration = 0;
  }
  if (c.fadeDuration != 0) {
    ++c.fadeElapsed;
    c.screenFade = interpolate(c.fadeStart, static_cast<int64_t>(c.fadeTarget) - c.fadeStart,
                               c.fadeElapsed, c.fadeDuration);
    if (c.fadeElapsed >= c.fadeDuration) c.fadeDuration = 0;
  }
  if (c.captionEndTick != 0 && c.currentTick >= c.captionEndTick) {
    c.captionIndex = -1;
    c.captionEndTick = 0;
  }

  bool dispatch = true;
  if (c.waitTicks != 0) {
    --c.waitTicks;
    dispatch = c.waitTicks == 0;
  }
  if (dispatch && !dispatchEvents()) return;
  ++c.currentTick;
}
