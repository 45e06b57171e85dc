// Doors, the look prompt, portals by use and by walking in, and the transition timeline.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "world/world_support.h"
#include "render/render.h"

using namespace worldtest;

namespace {

constexpr uint32_t kColorA = 0xFFFFFF;   // ceiling of level a.dat: what a frame of it shows
constexpr uint32_t kColorB = 0x123456;   // ceiling of level b.dat

class Transition : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    LevelFile a;
    a.walls();
    a.ceilingColor = kColorA;
    a.cell(5, 2) = DoorClosed;
    a.cell(8, 6) = PortalCell;
    a.cell(10, 6) = DoorOpen;
    a.portals = {
        makePortal(4, 6, "b.dat", 3, 3, 200, 1),        // 0: empty cell, with fade
        makePortal(8, 6, "b.dat", 5, 5, 64, 0),         // 1: portal cell, at once
        makePortal(10, 6, "b.dat", 5, 5, 0, 0),         // 2: on an open door
        makePortal(12, 6, "missing.dat", 1, 1, 0, 1),   // 3: a destination that fails
        makePortal(14, 6, "missing.dat", 1, 1, 0, 0),   // 4: ... without fade
        makePortal(16, 6, "b.dat", 12, 12, 0, 0),       // 5: a wall in b.dat
    };
    writeAsset("a.dat", a);
    LevelFile b;
    b.walls();
    b.ceilingColor = kColorB;
    b.cell(3, 3) = PortalCell;
    b.cell(12, 12) = 2;
    b.startX = 1;
    b.startY = 1;
    b.portals = {makePortal(3, 3, "a.dat", 2, 2, 0, 0)};
    writeAsset("b.dat", b);
    ASSERT_TRUE(loadLevel("a.dat", -1, -1, 0)) << levelLoadError;
  }

  // The player at the centre of cell (x, y).
  static void stand(int32_t x, int32_t y, int32_t angle = 0) {
    playerPose = {x * 64 + 32, y * 64 + 32, angle};
  }
};

// Runs one frame's share of the world: the message countdown, the caller's player update,
// drawing (the frame shows the live ceiling colour), then the transition.
struct FrameRecord {
  int32_t fadeStep;
  TransitionState state;
  uint32_t pixel;
  bool messageShown;
};

template <typename PlayerUpdate>
FrameRecord runFrame(PlayerUpdate playerUpdate) {
  if (loadErrorTimer != 0) --loadErrorTimer;
  playerUpdate();
  for (Color& pixel : framebuffer) pixel = ceilingColor;
  const bool shown = loadErrorTimer != 0;
  updateTransition();
  for (const Color pixel : framebuffer) {
    if (pixel != framebuffer[0]) ADD_FAILURE() << "the frame is not darkened evenly";
  }
  return {fadeStep, transitionState, framebuffer[0], shown};
}

uint32_t darkened(uint32_t color, int32_t step) {
  if (step >= 16) return 0;
  const uint32_t k = static_cast<uint32_t>(16 - step);
  return ((((color >> 16) & 0xFF) * k >> 4) << 16) | ((((color >> 8) & 0xFF) * k >> 4) << 8) |
         ((color & 0xFF) * k >> 4);
}

TEST_F(Transition, ProbeCellIsSixtyUnitsAhead) {
  struct Probe {
    int32_t x, y, angle;
    int32_t cellX, cellY;
  };
  const Probe probes[] = {
      {160, 160, 0, 3, 2},   {160, 160, 128, 2, 3}, {160, 160, 256, 1, 2},
      {160, 160, 384, 2, 1}, {160, 160, 64, 3, 3},  {160, 160, 512 + 64, 3, 3},
      {170, 170, 320, 1, 1},   // -42.4 floors to -43: 127 is in cell 1, 128 would be cell 2
      {150, 150, -192, 1, 1},  // the angle is masked: -192 & 511 = 320
  };
  for (const Probe& p : probes) {
    for (uint8_t& c : mapGrid.cells) c = 0;
    setCell(p.cellX, p.cellY, DoorClosed);
    playerPose = {p.x, p.y, p.angle};
    EXPECT_EQ(lookTarget(), LookDoor) << p.x << "," << p.y << " angle " << p.angle;
    useAction();
    EXPECT_EQ(cellAt(p.cellX, p.cellY), DoorOpen) << p.x << "," << p.y << " angle " << p.angle;
  }
  // A probe point outside the grid meets the closed world and changes nothing.
  const MapGrid before = mapGrid;
  playerPose = {10, 100, 256};
  EXPECT_EQ(lookTarget(), LookNone);
  useAction();
  EXPECT_EQ(std::memcmp(&before, &mapGrid, sizeof before), 0);
}

TEST_F(Transition, DoorsToggle) {
  stand(4, 2);
  EXPECT_EQ(lookTarget(), LookDoor);
  useAction();
  EXPECT_EQ(cellAt(5, 2), DoorOpen);
  EXPECT_EQ(lookTarget(), LookDoor);
  useAction();
  EXPECT_EQ(cellAt(5, 2), DoorClosed);
  // Standing inside an open door with the probe point in the same cell shuts the player in.
  setCell(5, 2, DoorOpen);
  playerPose = {5 * 64 + 2, 2 * 64 + 32, 0};
  useAction();
  EXPECT_EQ(cellAt(5, 2), DoorClosed);
  EXPECT_EQ(transitionState, Idle);
  EXPECT_EQ(busy, 0u);
}

TEST_F(Transition, LookTargets) {
  stand(3, 6);
  EXPECT_EQ(lookTarget(), LookPortal);   // a portal record on an empty cell
  stand(7, 6);
  EXPECT_EQ(lookTarget(), LookPortal);   // a portal cell
  stand(9, 6);
  EXPECT_EQ(lookTarget(), LookDoor);     // an open door with a portal on it
  stand(2, 2);
  EXPECT_EQ(lookTarget(), LookNone);
  setCell(3, 2, PortalCell);             // a portal cell by itself (the editor may send one)
  EXPECT_EQ(lookTarget(), LookPortal);
  useAction();                           // ... but there is no record to enter
  EXPECT_EQ(transitionState, Idle);
  EXPECT_EQ(busy, 0u);
}

TEST_F(Transition, UseEntersThePortalAhead) {
  stand(3, 6);
  useAction();
  EXPECT_EQ(transitionState, FadingOut);
  EXPECT_EQ(fadeStep, 1);
  EXPECT_EQ(busy, 1u);
  EXPECT_STREQ(pendingLevelName, "b.dat");
  EXPECT_EQ(pendingX, 3);
  EXPECT_EQ(pendingY, 3);
  EXPECT_EQ(pendingAngle, 200);
  EXPECT_EQ(ceilingColor, kColorA);   // the load comes later

  // A second start while one runs changes nothing, not even busy.
  busy = 0;
  const LiveSnapshot before = LiveSnapshot::take();
  startTransition(portals[1].levelName, 9, 9, 9, 0);
  EXPECT_EQ(LiveSnapshot::take().firstDifference(before), "");
}

TEST_F(Transition, UseOnAnOpenDoorWithAPortalClosesTheDoor) {
  stand(9, 6);
  useAction();
  EXPECT_EQ(cellAt(10, 6), DoorClosed);
  EXPECT_EQ(transitionState, Idle);
  EXPECT_EQ(ceilingColor, kColorA);
  // Walking into it while it is open enters the portal, at once (no fade).
  setCell(10, 6, DoorOpen);
  checkPortalTrigger();
  stand(10, 6);
  checkPortalTrigger();
  EXPECT_EQ(busy, 1u);
  EXPECT_EQ(transitionState, Idle);   // without fade the state never leaves Idle
  EXPECT_EQ(ceilingColor, kColorB);
  EXPECT_EQ(playerPose.posX, 5 * 64 + 32);
  EXPECT_EQ(playerPose.posY, 5 * 64 + 32);
}

TEST_F(Transition, WalkingInFiresOncePerArrival) {
  stand(3, 6);
  checkPortalTrigger();
  EXPECT_EQ(lastTriggerCell, 6 * 32 + 3);
  stand(4, 6);
  checkPortalTrigger();
  EXPECT_EQ(transitionState, FadingOut);
  EXPECT_EQ(lastTriggerCell, 6 * 32 + 4);
  // While the transition runs, the trigger does not even look.
  stand(3, 6);
  checkPortalTrigger();
  EXPECT_EQ(lastTriggerCell, 6 * 32 + 4);
}

TEST_F(Transition, ArrivalOnAPortalCellWaitsUntilThePlayerComesBack) {
  stand(7, 6);
  checkPortalTrigger();
  stand(8, 6);
  checkPortalTrigger();   // portal 1: loads b.dat at once, destination (5, 5)
  ASSERT_EQ(ceilingColor, kColorB);
  EXPECT_EQ(lastTriggerCell, 5 * 32 + 5);
  EXPECT_EQ(playerPose.angle, 64);
  // Back in a: enter b.dat with a destination on b.dat's own portal cell.
  ASSERT_TRUE(loadLevel("b.dat", 3, 3, 0));
  EXPECT_EQ(lastTriggerCell, 3 * 32 + 3);
  busy = 0;
  checkPortalTrigger();
  EXPECT_EQ(busy, 0u);
  EXPECT_EQ(ceilingColor, kColorB);
  stand(3, 4);
  checkPortalTrigger();
  stand(3, 3);
  checkPortalTrigger();
  EXPECT_EQ(ceilingColor, kColorA);
}

TEST_F(Transition, NoPortalsLeaveTheTriggerCellAlone) {
  ASSERT_TRUE(loadLevel("b.dat", -1, -1, 0));
  portalCount = 0;
  lastTriggerCell = 77;
  for (int32_t x = 1; x < 10; ++x) {
    stand(x, 3);
    checkPortalTrigger();
  }
  EXPECT_EQ(lastTriggerCell, 77);
}

TEST_F(Transition, TimelineWithFade) {
  std::vector<FrameRecord> frames;
  for (int32_t frame = 1; frame <= 32; ++frame) {
    frames.push_back(runFrame([frame] {
      if (frame == 1) {
        stand(3, 6);
        useAction();
      }
    }));
  }
  for (int32_t frame = 1; frame <= 14; ++frame) {
    const FrameRecord& r = frames[frame - 1];
    EXPECT_EQ(r.fadeStep, frame + 1) << frame;
    EXPECT_EQ(r.state, FadingOut) << frame;
    EXPECT_EQ(r.pixel, darkened(kColorA, frame + 1)) << frame;
  }
  EXPECT_EQ(frames[0].pixel, 0xDFDFDFu);   // 14/16
  EXPECT_EQ(frames[13].pixel, 0x0F0F0Fu);  // 1/16
  EXPECT_EQ(frames[14].fadeStep, 16);
  EXPECT_EQ(frames[14].state, FadingIn);
  EXPECT_EQ(frames[14].pixel, 0u);
  for (int32_t frame = 16; frame <= 30; ++frame) {
    const FrameRecord& r = frames[frame - 1];
    EXPECT_EQ(r.fadeStep, 31 - frame) << frame;
    EXPECT_EQ(r.state, FadingIn) << frame;
    EXPECT_EQ(r.pixel, darkened(kColorB, 31 - frame)) << frame;
  }
  EXPECT_EQ(frames[30].state, Idle);
  EXPECT_EQ(frames[30].fadeStep, 0);
  EXPECT_EQ(frames[30].pixel, kColorB);
  EXPECT_EQ(frames[31].pixel, kColorB);
  for (const FrameRecord& r : frames) EXPECT_FALSE(r.messageShown);
  EXPECT_EQ(playerPose.posX, 3 * 64 + 32);
  EXPECT_EQ(playerPose.angle, 200);
}

// The same timelines through the real frame routine, read off the presented frames: the
// darkening lands after everything is drawn, the load runs at the end of frame 15, and the
// message counts down at the start of each frame.
class TransitionFrames : public Transition {
 protected:
  void SetUp() override {
    Transition::SetUp();
    shell.windowHandle = platformOpenWindow(0, kWindowClassName, kWindowTitle);
  }
  // Runs frame 1 with the use key down (facing +x from (x, y)) and `count` frames in all.
  static void play(int32_t x, int32_t y, int32_t count, const std::function<void(int32_t)>& seen) {
    stand(x, y);
    for (int32_t frame = 1; frame <= count; ++frame) {
      std::memset(headlessState.keyDown, 0, sizeof headlessState.keyDown);
      headlessState.keyDown[kVkE] = frame == 1;
      frameTick();
      seen(frame);
    }
  }
  static uint32_t ceilingPixel() { return headlessState.lastFrame[1 * kFrameWidth + 300]; }
  static uint32_t helpBarPixel() { return headlessState.lastFrame[239 * kFrameWidth]; }
  // The red "Cannot load destination level", darkened or not, over the floor below it.
  static bool messageShown() {
    for (int32_t y = 164; y < 172; ++y) {
      for (int32_t x = 44; x < 300; ++x) {
        const uint32_t p = headlessState.lastFrame[y * kFrameWidth + x];
        if ((p & 0xFFFF) == 0 && (p >> 16) != 0) return true;
      }
    }
    return false;
  }
};

TEST_F(TransitionFrames, WithFade) {
  play(3, 6, 32, [](int32_t frame) {
    const int32_t step = frame <= 15 ? frame + 1 : std::max(31 - frame, 0);
    const uint32_t ceiling = frame <= 15 ? kColorA : kColorB;
    EXPECT_EQ(ceilingPixel(), darkened(ceiling, step)) << "frame " << frame;
    EXPECT_EQ(helpBarPixel(), darkened(0x101010, step)) << "frame " << frame;
    EXPECT_FALSE(messageShown()) << "frame " << frame;
  });
  EXPECT_EQ(transitionState, Idle);
  EXPECT_EQ(playerPose.angle, 200);
}

TEST_F(TransitionFrames, FailedLoads) {
  std::vector<int32_t> shown;
  play(11, 6, 200, [&shown](int32_t frame) {   // portal 3: fails, with fade
    const int32_t step = frame <= 15 ? frame + 1 : std::max(31 - frame, 0);
    EXPECT_EQ(ceilingPixel(), darkened(kColorA, step)) << "frame " << frame;
    if (messageShown()) shown.push_back(frame);
  });
  ASSERT_EQ(shown.size(), 179u);
  EXPECT_EQ(shown.front(), 16);
  EXPECT_EQ(shown.back(), 194);

  shown.clear();
  play(13, 6, 200, [&shown](int32_t frame) {   // portal 4: fails at once
    EXPECT_EQ(ceilingPixel(), kColorA) << "frame " << frame;
    if (messageShown()) shown.push_back(frame);
  });
  ASSERT_EQ(shown.size(), 180u);
  EXPECT_EQ(shown.front(), 1);
  EXPECT_EQ(shown.back(), 180);
}

TEST_F(Transition, ARunningTransitionBlocksInput) {
  stand(3, 6);
  useAction();
  EXPECT_EQ(busy, 1u);
  int32_t frames = 0;
  while (transitionState != Idle && frames < 100) {
    busy = 0;   // the state alone blocks
    EXPECT_NE(isInputBlocked(), 0u) << "frame " << frames;
    updateTransition();
    ++frames;
  }
  EXPECT_EQ(frames, 31);
  busy = 0;
  EXPECT_EQ(isInputBlocked(), 0u);
}

TEST_F(Transition, FailedLoadWithFade) {
  std::vector<FrameRecord> frames;
  for (int32_t frame = 1; frame <= 200; ++frame) {
    frames.push_back(runFrame([frame] {
      if (frame == 1) {
        stand(11, 6);
        useAction();
      }
    }));
    if (frame == 15) {
      EXPECT_EQ(loadErrorTimer, 180);
    }
  }
  for (int32_t frame = 1; frame <= 14; ++frame) {
    EXPECT_EQ(frames[frame - 1].pixel, darkened(kColorA, frame + 1)) << frame;
  }
  EXPECT_EQ(frames[14].pixel, 0u);
  for (int32_t frame = 16; frame <= 30; ++frame) {   // the same level fades back in
    EXPECT_EQ(frames[frame - 1].pixel, darkened(kColorA, 31 - frame)) << frame;
  }
  EXPECT_EQ(frames[30].state, Idle);
  int32_t shown = 0;
  for (int32_t frame = 1; frame <= 200; ++frame) {
    if (frames[frame - 1].messageShown) {
      ++shown;
      EXPECT_GE(frame, 16);
      EXPECT_LE(frame, 194);
    }
  }
  EXPECT_EQ(shown, 179);
  EXPECT_EQ(ceilingColor, kColorA);
  EXPECT_EQ(playerPose.posX, 11 * 64 + 32);
}

TEST_F(Transition, FailedLoadWithoutFade) {
  std::vector<FrameRecord> frames;
  for (int32_t frame = 1; frame <= 200; ++frame) {
    frames.push_back(runFrame([frame] {
      if (frame == 1) {
        stand(13, 6);
        useAction();
        EXPECT_EQ(loadErrorTimer, 180);
        EXPECT_EQ(busy, 1u);
      }
    }));
  }
  int32_t shown = 0;
  for (int32_t frame = 1; frame <= 200; ++frame) {
    EXPECT_EQ(frames[frame - 1].state, Idle);
    EXPECT_EQ(frames[frame - 1].pixel, kColorA);
    if (frames[frame - 1].messageShown) {
      ++shown;
      EXPECT_LE(frame, 180);
    }
  }
  EXPECT_EQ(shown, 180);
}

TEST_F(Transition, FailedWalkInStaysOnThePortalAndUseRetries) {
  stand(13, 6);
  checkPortalTrigger();
  stand(14, 6);
  checkPortalTrigger();
  EXPECT_EQ(loadErrorTimer, 180);
  EXPECT_EQ(lastTriggerCell, 6 * 32 + 14);
  loadErrorTimer = 5;
  checkPortalTrigger();   // still on the cell: no second attempt
  EXPECT_EQ(loadErrorTimer, 5);
  stand(13, 6);
  useAction();            // the use key retries at once
  EXPECT_EQ(loadErrorTimer, 180);
  // A destination cell that is a wall in the destination level fails too.
  loadErrorTimer = 0;
  stand(15, 6);
  useAction();
  EXPECT_EQ(loadErrorTimer, 180);
  EXPECT_EQ(ceilingColor, kColorA);
  // A later successful load clears the message at once.
  stand(7, 6);
  useAction();
  EXPECT_EQ(ceilingColor, kColorB);
  EXPECT_EQ(loadErrorTimer, 0);
}

TEST_F(Transition, FadeOutStartedFromADarkScreen) {
  // The script's portal event may raise fadeStep right after the start.
  startTransition(portals[0].levelName, 3, 3, 0, 1);
  fadeStep = 16;
  for (Color& pixel : framebuffer) pixel = kColorA;
  updateTransition();
  EXPECT_EQ(ceilingColor, kColorB);   // loaded in the very next call
  EXPECT_EQ(transitionState, FadingIn);
  EXPECT_EQ(fadeStep, 16);
  EXPECT_EQ(framebuffer[0], 0u);

  ASSERT_TRUE(loadLevel("a.dat", -1, -1, 0));
  transitionState = Idle;
  fadeStep = 0;
  startTransition(portals[0].levelName, 3, 3, 0, 1);
  fadeStep = 8;
  updateTransition();
  EXPECT_EQ(fadeStep, 9);
  EXPECT_EQ(transitionState, FadingOut);
}

TEST_F(Transition, Darkening) {
  struct Shade {
    uint32_t in;
    int32_t step;   // fadeStep after the update
    uint32_t out;
  };
  const Shade shades[] = {
      {0x123456, 8, 0x091A2B}, {0xFFFFFF, 8, 0x7F7F7F}, {0xFFFFFF, 2, 0xDFDFDF},
      {0xFF123456, 2, 0x0F2D4B}, {0xFFFFFF, 15, 0x0F0F0F}, {0xFFFFFFFF, 16, 0},
  };
  for (const Shade& s : shades) {
    for (Color& pixel : framebuffer) pixel = s.in;
    transitionState = FadingOut;
    fadeStep = s.step - 1;
    if (s.step == 16) {   // the load frame: a plain fill
      updateTransition();
    } else {
      updateTransition();
      EXPECT_EQ(transitionState, FadingOut);
    }
    EXPECT_EQ(framebuffer[0], s.out) << std::hex << s.in << " at " << s.step;
    EXPECT_EQ(framebuffer[kFramePixels - 1], s.out);
    transitionState = Idle;
  }
  // Idle leaves the frame as drawn; the Loading state loads and darkens.
  for (Color& pixel : framebuffer) pixel = 0xABCDEF;
  fadeStep = 0;
  updateTransition();
  EXPECT_EQ(framebuffer[0], 0xABCDEFu);
  std::strcpy(pendingLevelName, "b.dat");
  pendingX = pendingY = 1;
  transitionState = Loading;
  fadeStep = 16;
  updateTransition();
  EXPECT_EQ(transitionState, FadingIn);
  EXPECT_EQ(ceilingColor, kColorB);
  EXPECT_EQ(framebuffer[0], 0u);
}

TEST_F(Transition, PendingNameKeepsAtMost31Characters) {
  char name[40];
  std::memset(name, 'z', sizeof name);
  startTransition(name, 1, 2, 3, 1);
  EXPECT_EQ(std::string(pendingLevelName), std::string(31, 'z'));
  EXPECT_EQ(busy, 1u);
  EXPECT_EQ(pendingX, 1);
  EXPECT_EQ(pendingY, 2);
  EXPECT_EQ(pendingAngle, 3);
}

}  // namespace
