// Keyboard and mouse sampling: held flags, edge flags with their latches, the minimap toggle, Esc.
#include "base/base.h"
#include "game/game.h"
#include "platform/platform.h"

InputState inputState;

namespace {
constexpr uint16_t kKeyDownBit = 0x8000;   // GetAsyncKeyState: the key is down now

bool down(int32_t vk) { return (platformAsyncKeyState(vk) & kKeyDownBit) != 0; }
// The results of a key group are ORed before the down bit is tested.
bool down(int32_t vk1, int32_t vk2) {
  return ((platformAsyncKeyState(vk1) | platformAsyncKeyState(vk2)) & kKeyDownBit) != 0;
}
bool down(int32_t vk1, int32_t vk2, int32_t vk3) {
  return ((platformAsyncKeyState(vk1) | platformAsyncKeyState(vk2) | platformAsyncKeyState(vk3)) &
          kKeyDownBit) != 0;
}

// The first sampled tick of a press sets the edge; the latch holds it off until a tick with
// the key (group) up.
void edge(bool isDown, uint8_t& flag, uint8_t& latch) {
  if (!isDown) {
    latch = 0;
  } else if (latch == 0) {
    flag = 1;
    latch = 1;
  }
}
}  // namespace

bool sampleKeys(uintptr_t gameWindow, bool cutscenePlaying) {
  InputState& in = inputState;
  in.forward = in.back = in.strafeLeft = in.strafeRight = in.turnLeft = in.turnRight = 0;
  in.run = in.use = in.screenshotRequest = in.cutsceneRequest = in.skip = 0;
  in.fire = in.restart = 0;

  if (platformForegroundWindow() != gameWindow) {
    // A key still held when the focus comes back gives an edge in the first foreground tick.
    in.useLatch = in.minimapLatch = in.screenshotLatch = in.cutsceneLatch = 0;
    in.skipLatch = in.fireLatch = in.restartLatch = 0;
    return false;
  }

  in.forward = down(kVkW, kVkUp);
  in.back = down(kVkS, kVkDown);
  in.strafeLeft = down(kVkA);
  in.strafeRight = down(kVkD);
  in.turnLeft = down(kVkLeft);
  in.turnRight = down(kVkRight);

  edge(down(kVkE, kVkSpace), in.use, in.useLatch);
  in.run = down(kVkShift);
  uint8_t minimapFlip = 0;
  edge(down(kVkM), minimapFlip, in.minimapLatch);
  if (minimapFlip != 0) in.minimapVisible = in.minimapVisible != 0 ? 0 : 1;
  edge(down(kVkF12), in.screenshotRequest, in.screenshotLatch);
  edge(down(kVkC), in.cutsceneRequest, in.cutsceneLatch);
  edge(down(kVkTab), in.skip, in.skipLatch);
  edge(down(kVkSpace, kVkControl, kVkLButton), in.fire, in.fireLatch);
  edge(down(kVkR), in.restart, in.restartLatch);

  if (cutscenePlaying) {
    // The latches stay: a key pressed during the cutscene gives no edge when it ends.
    in.forward = in.back = in.strafeLeft = in.strafeRight = in.turnLeft = in.turnRight = 0;
    in.run = in.use = in.fire = 0;
  }

  return down(kVkEscape);
}
