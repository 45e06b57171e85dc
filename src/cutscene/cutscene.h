// Cutscenes: the playback state, start and stop, and the event script interpreter with its
// sounds. The letterbox, captions and screen fade are drawn by the HUD layer.
//
// Lifetimes: `cutscene` lives for the whole run; every stop resets what the presentation shows
// (caption, fade) and ends any camera move, turn, fade and sound.
#pragma once
#include <cstdint>
#include "base/base.h"

struct CutsceneState {
  uint32_t active = 0;            // a cutscene is playing
  uint32_t autostartPending = 0;  // the next player update starts the script
  uint32_t currentTick = 0;       // ticks played since the start
  uint32_t nextEvent = 0;         // index of the next event to dispatch
  uint32_t waitTicks = 0;         // remaining ticks of a Wait; 0 = not waiting
  int32_t captionIndex = -1;      // text record shown as caption; -1 = none
  uint32_t captionEndTick = 0;    // currentTick at which the caption hides; 0 = until hidden
  int32_t screenFade = 0;         // 0 (none) .. 16 (black)
  int32_t moveStartX = 0;         // world units
  int32_t moveStartY = 0;
  int32_t moveTargetX = 0;
  int32_t moveTargetY = 0;
  uint32_t moveDuration = 0;      // ticks; 0 = no move running
  uint32_t moveElapsed = 0;
  int32_t turnStart = 0;          // angle units
  int32_t turnDelta = 0;          // -256..255
  uint32_t turnDuration = 0;      // ticks; 0 = no turn running
  uint32_t turnElapsed = 0;
  int32_t fadeStart = 0;
  int32_t fadeTarget = 0;         // 0..16
  uint32_t fadeDuration = 0;      // ticks; 0 = no fade running
  uint32_t fadeElapsed = 0;
};
extern CutsceneState cutscene;

enum ScriptOpcode : uint8_t {
  End = 0, Wait = 1, MoveCamera = 2, TurnCamera = 3, ShowCaption = 4, HideCaption = 5,
  PlaySound = 6, FadeScreen = 7, TriggerPortal = 8,
};

constexpr const char* kSoundDirectory = "assets\\sounds\\";   // 14 characters
extern char soundPath[128];

void startCutscene();
void stopCutscene();
void updateCutscene();          // plays one tick while a cutscene is active

void resetCutsceneState();
