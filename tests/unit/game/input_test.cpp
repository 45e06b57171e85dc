// Key sampling: held keys, edges and their latches, key groups, the minimap toggle, the
// foreground rule, the cutscene mask and Esc, through the headless backend's key states.
#include <cstring>
#include <initializer_list>

#include "cutscene/cutscene.h"
#include "game/game.h"
#include "test_support.h"

namespace {

// Feeds key states to readInput one tick at a time and checks the flags it leaves in the global
// inputState; the last test runs the main loop instead. An edge flag is set for one tick when a
// key of its group goes down, and the group's latch then holds it back until a foreground tick
// finds the whole group up or the window loses the focus. tick returns a reference to the global,
// so a result must be read before the next tick overwrites it. The window opened in SetUp gives
// readInput a handle to compare with the focused one.
class InputTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    shell.windowHandle = platformOpenWindow(0, kWindowClassName, kWindowTitle);
  }
  void hold(std::initializer_list<int32_t> keys) {
    // Clears the whole table first, so a key missing from the list counts as released in this
    // tick.
    std::memset(headlessState.keyDown, 0, sizeof headlessState.keyDown);
    for (int32_t k : keys) headlessState.keyDown[k] = true;
  }
  // Samples one tick with exactly these keys down.
  const InputState& tick(std::initializer_list<int32_t> keys) {
    hold(keys);
    readInput();
    return inputState;
  }
};

TEST_F(InputTest, StartValues) {
  EXPECT_EQ(inputState.minimapVisible, 1);
  const InputState& in = tick({});
  EXPECT_EQ(in.minimapVisible, 1);
  // The flags are unsigned and cannot cancel out, so a sum of 0 means that each of them is 0.
  EXPECT_EQ(in.forward + in.back + in.use + in.fire + in.restart + in.skip, 0);
}

struct HeldCase {
  int32_t key;
  uint8_t InputState::*flag;
};

TEST_F(InputTest, HeldKeysAreSetEveryTick) {
  const HeldCase cases[] = {
      {kVkW, &InputState::forward},      {kVkUp, &InputState::forward},
      {kVkS, &InputState::back},         {kVkDown, &InputState::back},
      {kVkA, &InputState::strafeLeft},   {kVkD, &InputState::strafeRight},
      {kVkLeft, &InputState::turnLeft},  {kVkRight, &InputState::turnRight},
      {kVkShift, &InputState::run},
  };
  for (const HeldCase& c : cases) {
    // Three ticks in a row tell a held flag from an edge, which would be 0 from the second tick
    // on.
    for (int t = 0; t < 3; ++t) EXPECT_EQ(tick({c.key}).*c.flag, 1) << "key " << c.key;
    EXPECT_EQ(tick({}).*c.flag, 0) << "key " << c.key;
  }
}

// Sampling does not settle the conflict: both flags are passed on, and opposite steps cancel
// later, in the movement.
TEST_F(InputTest, OppositeKeysTogetherSetBoth) {
  const InputState& in = tick({kVkW, kVkS, kVkLeft, kVkRight, kVkA, kVkD});
  EXPECT_EQ(in.forward, 1);
  EXPECT_EQ(in.back, 1);
  EXPECT_EQ(in.turnLeft, 1);
  EXPECT_EQ(in.turnRight, 1);
  EXPECT_EQ(in.strafeLeft, 1);
  EXPECT_EQ(in.strafeRight, 1);
}

struct EdgeCase {
  int32_t key;
  uint8_t InputState::*flag;
  uint8_t InputState::*latch;
};

TEST_F(InputTest, OneEdgePerPress) {
  const EdgeCase cases[] = {
      {kVkE, &InputState::use, &InputState::useLatch},
      {kVkF12, &InputState::screenshotRequest, &InputState::screenshotLatch},
      {kVkC, &InputState::cutsceneRequest, &InputState::cutsceneLatch},
      {kVkTab, &InputState::skip, &InputState::skipLatch},
      {kVkControl, &InputState::fire, &InputState::fireLatch},
      {kVkLButton, &InputState::fire, &InputState::fireLatch},
      {kVkR, &InputState::restart, &InputState::restartLatch},
  };
  for (const EdgeCase& c : cases) {
    // Each case ends with its key down and the latch set. Without this release the left button,
    // which follows Ctrl on the same latch, would give 0 edges instead of 1.
    tick({});
    int edges = 0;
    for (int t = 0; t < 20; ++t) edges += tick({c.key}).*c.flag;
    EXPECT_EQ(edges, 1) << "key " << c.key;
    EXPECT_EQ(inputState.*c.latch, 1) << "key " << c.key;
    EXPECT_EQ(tick({}).*c.flag, 0) << "key " << c.key;
    EXPECT_EQ(inputState.*c.latch, 0) << "key " << c.key;
    EXPECT_EQ(tick({c.key}).*c.flag, 1) << "key " << c.key << ": the second press";
  }
}

TEST_F(InputTest, MinimapFlipsOncePerPress) {
  // Ten is even, so a flip in every held tick would end back at 1; the 0 rules that out.
  for (int t = 0; t < 10; ++t) tick({kVkM});
  EXPECT_EQ(inputState.minimapVisible, 0);
  tick({});
  EXPECT_EQ(inputState.minimapVisible, 0);
  tick({kVkM});
  EXPECT_EQ(inputState.minimapVisible, 1);
}

TEST_F(InputTest, SpaceIsInBothGroups) {
  const InputState& in = tick({kVkSpace});
  EXPECT_EQ(in.use, 1);
  EXPECT_EQ(in.fire, 1);

  // E held, then Space added: the use group is still latched, the fire group is not.
  tick({});
  EXPECT_EQ(tick({kVkE}).use, 1);
  const InputState& both = tick({kVkE, kVkSpace});
  EXPECT_EQ(both.use, 0);
  EXPECT_EQ(both.fire, 1);

  // Ctrl held, then Space: no second shot; Space alone after E was released gives a use.
  tick({});
  EXPECT_EQ(tick({kVkControl}).fire, 1);
  // Ctrl goes up in the same tick that Space goes down, so the fire group is never seen released
  // and its latch stays. The use latch was cleared in the Ctrl tick, when neither E nor Space was
  // down.
  const InputState& again = tick({kVkSpace});
  EXPECT_EQ(again.fire, 0);
  EXPECT_EQ(again.use, 1);
}

TEST_F(InputTest, BackgroundSetsNothingAndClearsLatches) {
  // Sets all the latches and hides the minimap first, so the zeros below come from the background
  // tick and not from the start state.
  tick({kVkE, kVkTab, kVkC, kVkR, kVkF12, kVkControl, kVkM});
  EXPECT_EQ(inputState.minimapVisible, 0);
  headlessState.foreground = false;
  const InputState& in = tick({kVkE, kVkTab, kVkC, kVkR, kVkF12, kVkControl, kVkM, kVkW,
                               kVkShift, kVkEscape});
  EXPECT_EQ(in.use + in.skip + in.cutsceneRequest + in.restart + in.screenshotRequest + in.fire, 0);
  EXPECT_EQ(in.forward + in.run, 0);
  EXPECT_EQ(in.useLatch + in.skipLatch + in.cutsceneLatch + in.restartLatch +
                in.screenshotLatch + in.fireLatch + in.minimapLatch, 0);
  EXPECT_EQ(in.minimapVisible, 0);
  EXPECT_EQ(shell.running, 1u) << "Esc is not polled in the background";

  // Still held when the window comes back: edges in the first foreground tick.
  headlessState.foreground = true;
  const InputState& back = tick({kVkE, kVkTab, kVkC, kVkR, kVkF12, kVkControl, kVkM});
  EXPECT_EQ(back.use, 1);
  EXPECT_EQ(back.skip, 1);
  EXPECT_EQ(back.cutsceneRequest, 1);
  EXPECT_EQ(back.restart, 1);
  EXPECT_EQ(back.screenshotRequest, 1);
  EXPECT_EQ(back.fire, 1);
  EXPECT_EQ(back.minimapVisible, 1);
}

TEST_F(InputTest, ForegroundMeansOurOwnWindow) {
  const uintptr_t ours = shell.windowHandle;
  // Only the handle changes here, not the foreground flag, so the 0 comes from comparing it with
  // shell.windowHandle.
  headlessState.windowHandle = ours + 1;   // some other window has the focus
  EXPECT_EQ(tick({kVkW}).forward, 0);
  headlessState.windowHandle = ours;
  EXPECT_EQ(tick({kVkW}).forward, 1);
}

// The mask hides the flags but not the latches: Space gives use 0 and fire 0, yet both latches end
// at 1. Skip stays unmasked, since Tab has to be able to end the cutscene.
TEST_F(InputTest, CutsceneMasksMovementUseAndFireButKeepsLatches) {
  cutscene.active = 1;
  const InputState& in =
      tick({kVkW, kVkS, kVkA, kVkD, kVkLeft, kVkRight, kVkShift, kVkSpace, kVkTab});
  EXPECT_EQ(in.forward + in.back + in.strafeLeft + in.strafeRight + in.turnLeft + in.turnRight, 0);
  EXPECT_EQ(in.run + in.use + in.fire, 0);
  EXPECT_EQ(in.useLatch, 1);
  EXPECT_EQ(in.fireLatch, 1);
  EXPECT_EQ(in.skip, 1);

  tick({kVkC});
  EXPECT_EQ(inputState.cutsceneRequest, 1);
  tick({kVkR});
  EXPECT_EQ(inputState.restart, 1);
  tick({kVkF12});
  EXPECT_EQ(inputState.screenshotRequest, 1);
  tick({kVkM});
  EXPECT_EQ(inputState.minimapVisible, 0);

  // Space pressed during the cutscene and still held after it: no edge until pressed again.
  tick({kVkSpace});
  // The latch set under the mask outlives the cutscene; without it, a Space still held would use
  // or fire in the first tick of regained control.
  cutscene.active = 0;
  const InputState& after = tick({kVkSpace});
  EXPECT_EQ(after.use, 0);
  EXPECT_EQ(after.fire, 0);
  tick({});
  const InputState& again = tick({kVkSpace});
  EXPECT_EQ(again.use, 1);
  EXPECT_EQ(again.fire, 1);
}

TEST_F(InputTest, EscHeldStopsTheRunEvenInACutscene) {
  tick({kVkW});
  EXPECT_EQ(shell.running, 1u);
  cutscene.active = 1;
  tick({kVkEscape});
  EXPECT_EQ(shell.running, 0u);
  tick({});
  EXPECT_EQ(shell.running, 0u) << "running is never set again";
}

TEST_F(InputTest, EscEndsTheMainLoopAfterTheCurrentFrame) {
  // Set before the call, because runMainLoop returns only once the run has stopped.
  headlessState.keyDown[kVkEscape] = true;
  const uint32_t code = runMainLoop();
  EXPECT_EQ(code, 0u);
  // A count of 0 would mean that the loop broke off right after sampling, and 2 that it ran one
  // frame too many.
  EXPECT_EQ(headlessState.presentCount, 1u) << "the frame that saw Esc is completed and shown";
}

}  // namespace
