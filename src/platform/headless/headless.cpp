// The headless backend: the platform services for tests and tools, with no window and no
// sound device. Files are the machine's real files; paths use '\' or '/' alike.
#include "platform/headless/headless.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/base.h"
#include "platform/platform.h"

// Simulates the platform for a caller in the same process, with one global record holding both the
// caller's settings and what the engine did. Time is virtual: it moves only when the engine reads
// the clock, waits or presents, so runs need no real delay. Queued messages go back into the core
// through windowProc, and the two hooks let the caller step in during a wait or after a present.
HeadlessState headlessState;

// Rebuilds the record in place, which avoids a temporary holding a whole frame; hooks and queued
// messages are dropped too.
void headlessReset() { headlessState.~HeadlessState(); new (&headlessState) HeadlessState(); }

const char* platformCommandLine() { return headlessState.commandLine.c_str(); }
void platformExit(uint32_t code) { std::exit(static_cast<int>(code)); }

// Returns the time before the reading's own cost: at 100 with cost 5 it gives 100, and the next
// reading 105.
uint32_t platformTicks() {
  const uint32_t now = headlessState.now;
  headlessState.now += headlessState.tickReadCostMs;
  return now;
}
// The due tick is ignored; the hook runs last, so it sees the advanced clock and count.
void platformWait(uint32_t) {
  headlessState.now += headlessState.sleepMs;
  ++headlessState.sleepCount;
  if (headlessState.onSleep != nullptr) headlessState.onSleep();
}
void platformTimerPeriodBegin() { headlessState.timerPeriodSet = true; }
void platformTimerPeriodEnd() { headlessState.timerPeriodSet = false; }

uintptr_t platformModuleHandle() { return 0x400000; }
uintptr_t platformOpenWindow(uintptr_t, const char*, const char*) {
  headlessState.windowHandle = 0x1234;
  return headlessState.windowHandle;
}
uintptr_t platformGetDc(uintptr_t) { return 0x5678; }
void platformReleaseDc(uintptr_t, uintptr_t) {}

bool platformDrainMessages() {
  while (!headlessState.messages.empty() || headlessState.quitPosted) {
    // Tested before each message, so a quit posted inside windowProc ends the drain with later
    // messages still queued.
    if (headlessState.quitPosted) {
      headlessState.quitPosted = false;
      return true;
    }
    const HeadlessMessage m = headlessState.messages.front();
    // Removed before dispatch, so windowProc may change the queue.
    headlessState.messages.erase(headlessState.messages.begin());
    if (m.message == kMsgQuit) return true;
    windowProc(headlessState.windowHandle, m.message, m.wParam, 0);
  }
  return false;
}
void platformPostQuit() { headlessState.quitPosted = true; }
intptr_t platformDefWindowProc(uintptr_t, uint32_t, uintptr_t, intptr_t) { return 0; }
void platformPresent(uintptr_t, const uint32_t* frame) {
  std::memcpy(headlessState.lastFrame, frame, sizeof headlessState.lastFrame);
  // Stamped before the cost is added: at 40 with cost 16 it records 40, and onPresent sees 56.
  headlessState.presentTicks.push_back(headlessState.now);
  ++headlessState.presentCount;
  headlessState.now += headlessState.presentCostMs;
  if (headlessState.onPresent != nullptr) headlessState.onPresent();
}

uintptr_t platformForegroundWindow() {
  return headlessState.foreground ? headlessState.windowHandle : 0;
}
uint16_t platformAsyncKeyState(int32_t virtualKey) {
  if (virtualKey < 0 || virtualKey > 255) return 0;
  return headlessState.keyDown[virtualKey] ? 0x8000 : 0;
}


void platformPlaySound(const char* path, uint32_t flags) {
  headlessState.sounds.push_back({headlessState.presentCount, path ? path : "", flags});
}

void platformDiagnostic(const char* line) { headlessState.diagnostics.push_back(line ? line : ""); }
bool platformVerbose() { return headlessState.verbose; }

void* platformOpenSharedBlock(const char* name, uint32_t size) {
  // A larger block is accepted; the caller keeps ownership, as closing only counts.
  if (headlessState.sharedBlock == nullptr || name == nullptr || name[0] == 0 ||
      headlessState.sharedBlockName != name || headlessState.sharedBlockSize < size) {
    return nullptr;
  }
  return headlessState.sharedBlock;
}
bool platformOpenEditorProcess(uint32_t processId) {
  // Recorded even when the open fails.
  headlessState.editorProcessId = processId;
  return processId != 0 && headlessState.editorOpenable;
}
bool platformEditorProcessEnded() {
  ++headlessState.editorChecks;
  return headlessState.editorEnded;
}
void platformCloseSharedBlock() { ++headlessState.sharedBlockCloses; }
