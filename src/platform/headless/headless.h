// Controls of the headless backend: a virtual clock, key states set by the caller, a message
// queue the caller fills, frames captured instead of shown, sounds and diagnostic lines
// recorded. Files are real. Tests and tools drive the engine's real frame code through it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/base.h"

struct HeadlessMessage {
  uint32_t message;
  uintptr_t wParam;
};

struct HeadlessSound {
  uint32_t tick;          // headlessState.presentCount when it was asked for
  std::string path;       // empty = stop
  uint32_t flags;
};

struct HeadlessState {
  std::string commandLine = "torva";
  uint32_t now = 0;                 // the virtual millisecond clock
  uint32_t sleepMs = 1;             // how far platformWait advances the clock
  uint32_t presentCostMs = 0;       // how far each present advances it (a slow frame)
  uint32_t tickReadCostMs = 0;      // how far each platformTicks reading advances it
  bool foreground = true;           // whether the game window is the foreground window
  bool keyDown[256] = {};           // indexed by virtual-key code
  std::vector<HeadlessMessage> messages;   // drained by platformDrainMessages, in order
  bool quitPosted = false;
  uint32_t presentCount = 0;
  uint32_t sleepCount = 0;
  std::vector<uint32_t> presentTicks;      // the clock at each present
  uint32_t lastFrame[kFramePixels] = {};   // the last presented frame
  // Called after each present (for example to stop the loop after N frames).
  void (*onPresent)() = nullptr;
  std::vector<HeadlessSound> sounds;
  std::vector<std::string> diagnostics;   // every platformDiagnostic line, in order
  bool verbose = false;                   // what platformVerbose answers
  bool timerPeriodSet = false;
  uintptr_t windowHandle = 0;
  // Preview: a block owned by the test, and whether the editor process has ended.
  void* sharedBlock = nullptr;
  uint32_t sharedBlockSize = 0;
  std::string sharedBlockName;
  bool editorOpenable = true;
  bool editorEnded = false;
  uint32_t editorProcessId = 0;     // the id platformOpenEditorProcess was asked to open
  uint32_t editorChecks = 0;        // platformEditorProcessEnded calls
  uint32_t sharedBlockCloses = 0;   // platformCloseSharedBlock calls (the clean exit)
  // Called at each platformWait (lets a test play the editor while the server polls).
  void (*onSleep)() = nullptr;
};

extern HeadlessState headlessState;

// Puts the backend back to its start state (keeps nothing of the previous run).
void headlessReset();
