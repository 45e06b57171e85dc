// The script interpreter: event timing, waits, the move, turn and fade interpolators, captions,
// sounds, the ending opcodes and portals.
#include <string>
#include <vector>

#include "cutscene/cutscene_support.h"

namespace {

using Script = CutsceneTest;

std::vector<uint32_t> soundTicks() {
  std::vector<uint32_t> ticks;
  for (const HeadlessSound& s : headlessState.sounds) ticks.push_back(s.tick);
  return ticks;
}

TEST_F(Script, EventsFireInTheCallOfTheirTickInFileOrder) {
  const int32_t a = text("a.wav"), b = text("b.wav"), c = text("c.wav");
  event(0, PlaySound, a);
  event(0, PlaySound, b);
  event(5, PlaySound, c);
  play();
  for (int i = 0; i < 8; ++i) tick();
  ASSERT_EQ(headlessState.sounds.size(), 3u);
  EXPECT_EQ(headlessState.sounds[0].path, "assets\\sounds\\a.wav");
  EXPECT_EQ(headlessState.sounds[1].path, "assets\\sounds\\b.wav");
  EXPECT_EQ(soundTicks(), (std::vector<uint32_t>{0, 0, 5}));
  // The end of the array without End leaves the cutscene playing, the tick still counting.
  EXPECT_EQ(cutscene.active, 1u);
  EXPECT_EQ(cutscene.currentTick, 8u);
}

TEST_F(Script, WaitHoldsDispatchingForItsLength) {
  const int32_t s = text("s.wav");
  event(2, Wait, 4);       // dispatched in call 2: holds calls 3..5, resumes in call 6
  event(3, PlaySound, s);
  event(4, PlaySound, s);
  event(9, Wait, 0);       // a wait of 0 does nothing
  event(9, PlaySound, s);
  play();
  for (int i = 0; i < 12; ++i) tick();
  EXPECT_EQ(soundTicks(), (std::vector<uint32_t>{6, 6, 9}));
}

TEST_F(Script, InterpolatorsAndCaptionExpiryRunDuringAWait) {
  const int32_t caption = text("hello");
  event(0, MoveCamera, 164, 160, 4);
  event(0, ShowCaption, caption, 2);
  event(0, Wait, 10);
  play();
  for (int i = 0; i < 5; ++i) tick();   // calls 0..4: the move ends in call 4
  EXPECT_EQ(playerPose.posX, 164);
  EXPECT_EQ(cutscene.moveDuration, 0u);
  EXPECT_EQ(cutscene.captionIndex, -1);
  EXPECT_EQ(cutscene.waitTicks, 6u);
}

// The value after each call, starting with the call after the one that dispatched the event.
struct Interpolation {
  const char* name;
  int32_t from;
  uint32_t to;
  uint32_t duration;
  std::vector<int32_t> values;
};

TEST_F(Script, MoveCameraIsLinearWithTruncation) {
  const Interpolation cases[] = {
      {"100 to 200 in 10", 100, 200, 10, {110, 120, 130, 140, 150, 160, 170, 180, 190, 200}},
      {"200 to 100 in 3", 200, 100, 3, {167, 134, 100, 100}},
      {"at once", 100, 300, 0, {300}},
  };
  for (const Interpolation& c : cases) {
    SetUp();
    playerPose.posX = c.from;
    playerPose.posY = c.from;
    event(0, MoveCamera, c.to, c.to, c.duration);
    play();
    tick();
    if (c.duration == 0) {
      EXPECT_EQ(playerPose.posX, c.values[0]) << c.name;
    }
    for (size_t i = 0; c.duration != 0 && i < c.values.size(); ++i) {
      tick();
      EXPECT_EQ(playerPose.posX, c.values[i]) << c.name << ", call " << i + 1;
      EXPECT_EQ(playerPose.posY, c.values[i]) << c.name << ", call " << i + 1;
    }
    EXPECT_EQ(cutscene.moveDuration, 0u) << c.name;
  }
}

TEST_F(Script, TurnCameraTakesTheShorterWay) {
  const struct {
    int32_t from;
    uint32_t to;
    int32_t delta;
  } turns[] = {{500, 10, 22}, {10, 500, -22}, {0, 256, -256}, {256, 0, -256}, {0, 255, 255}, {7, 7, 0}};
  for (const auto& t : turns) {
    SetUp();
    playerPose.angle = t.from;
    event(0, TurnCamera, t.to, 8);
    play();
    tick();
    EXPECT_EQ(cutscene.turnDelta, t.delta) << t.from << " to " << t.to;
    for (int i = 0; i < 8; ++i) tick();
    EXPECT_EQ(playerPose.angle, static_cast<int32_t>(t.to)) << t.from << " to " << t.to;
  }

  const Interpolation cases[] = {
      {"10 to 500 in 4", 10, 500, 4, {5, 511, 506, 500, 500}},
      {"500 to 10 at once", 500, 10, 0, {10}},
  };
  for (const Interpolation& c : cases) {
    SetUp();
    playerPose.angle = c.from;
    event(0, TurnCamera, c.to, c.duration);
    play();
    tick();
    if (c.duration == 0) {
      EXPECT_EQ(playerPose.angle, c.values[0]) << c.name;
    }
    for (size_t i = 0; c.duration != 0 && i < c.values.size(); ++i) {
      tick();
      EXPECT_EQ(playerPose.angle, c.values[i]) << c.name << ", call " << i + 1;
    }
  }
}

TEST_F(Script, FadeScreenIsLinearWithTruncation) {
  event(0, FadeScreen, 16, 32);
  play();
  tick();
  EXPECT_EQ(cutscene.screenFade, 0);
  for (int32_t elapsed = 1; elapsed <= 32; ++elapsed) {
    tick();
    EXPECT_EQ(cutscene.screenFade, elapsed / 2) << "elapsed " << elapsed;
  }
  EXPECT_EQ(cutscene.fadeDuration, 0u);

  SetUp();
  cutscene.screenFade = 0;
  event(0, FadeScreen, 16, 0);
  event(1, FadeScreen, 0, 3);   // a new fade starts from the value reached
  play();
  tick();
  EXPECT_EQ(cutscene.screenFade, 16);
  const int32_t fadeIn[] = {16, 11, 6, 0};
  for (int32_t v : fadeIn) {
    tick();
    EXPECT_EQ(cutscene.screenFade, v);
  }
}

// A move, turn and fade of duration D started in call T reach their end exactly in call T + D.
TEST_F(Script, AnInterpolationEndsExactlyInCallTPlusD) {
  playerPose.posX = 96;
  playerPose.posY = 96;
  playerPose.angle = 0;
  event(3, MoveCamera, 160, 224, 7);
  event(3, TurnCamera, 100, 7);
  event(3, FadeScreen, 9, 7);
  play();
  for (uint32_t call = 0; call <= 10; ++call) {
    const bool done = call == 10;
    tick();
    if (call < 3) continue;
    EXPECT_EQ(playerPose.posX == 160 && playerPose.posY == 224, done) << "call " << call;
    EXPECT_EQ(playerPose.angle == 100, done) << "call " << call;
    EXPECT_EQ(cutscene.screenFade == 9, done) << "call " << call;
    EXPECT_EQ(cutscene.moveDuration == 0 && cutscene.turnDuration == 0 &&
                  cutscene.fadeDuration == 0, done) << "call " << call;
  }
}

// Whether the caption is on screen in the frame drawn after each call.
std::vector<int32_t> captionsShown(uint32_t calls) {
  std::vector<int32_t> shown;
  for (uint32_t i = 0; i < calls; ++i) {
    updateCutscene();
    shown.push_back(cutscene.captionIndex);
  }
  return shown;
}

TEST_F(Script, CaptionsShowForTheirDurationInFrames) {
  const int32_t a = text("first"), b = text("second");
  event(1, ShowCaption, a, 3);
  play();
  EXPECT_EQ(captionsShown(6), (std::vector<int32_t>{-1, a, a, a, -1, -1}));

  SetUp();
  text("first");
  text("second");
  event(0, ShowCaption, a, 0);        // until hidden
  event(3, ShowCaption, b, 2);        // replaces it; its own duration counts
  event(7, ShowCaption, a, 0);
  event(8, HideCaption);
  play();
  EXPECT_EQ(captionsShown(10), (std::vector<int32_t>{a, a, a, b, b, -1, -1, a, -1, -1}));
}

TEST_F(Script, PlaySoundBuildsThePathAndTheFlags) {
  const int32_t once = text("door.wav"), loop = text("music\\theme.WAV");
  event(0, PlaySound, once);
  event(1, PlaySound, loop, 0, 0, 1);
  event(2, PlaySound, 0xFFFFFFFFu);
  play();
  for (int i = 0; i < 3; ++i) tick();
  ASSERT_EQ(headlessState.sounds.size(), 3u);
  EXPECT_EQ(headlessState.sounds[0].path, "assets\\sounds\\door.wav");
  EXPECT_EQ(headlessState.sounds[0].flags, 0x20003u);
  EXPECT_EQ(headlessState.sounds[1].path, "assets\\sounds\\music\\theme.WAV");
  EXPECT_EQ(headlessState.sounds[1].flags, 0x2000Bu);
  EXPECT_EQ(headlessState.sounds[2].path, "");   // stop
  EXPECT_EQ(headlessState.sounds[2].flags, 0u);
  EXPECT_STREQ(soundPath, "assets\\sounds\\music\\theme.WAV");
}

// The longest name a text record holds still ends in the path buffer.
TEST_F(Script, TheLongestTextRecordFitsTheSoundPath) {
  const std::string name(91, 'n');
  const int32_t t = text((name + ".wav").c_str());
  event(0, PlaySound, t);
  play();
  tick();
  ASSERT_EQ(headlessState.sounds.size(), 1u);
  EXPECT_EQ(headlessState.sounds[0].path, "assets\\sounds\\" + name + ".wav");
}

TEST_F(Script, EndAndUnknownOpcodesStopAtOnce) {
  for (uint8_t opcode : {uint8_t{End}, uint8_t{9}, uint8_t{255}}) {
    SetUp();
    const int32_t s = text("s.wav");
    event(0, PlaySound, s);
    event(0, opcode);
    event(0, PlaySound, s);
    play();
    tick();
    EXPECT_EQ(cutscene.nextEvent, 2u) << int(opcode);
    EXPECT_EQ(cutscene.currentTick, 0u) << int(opcode);   // the tick is not counted
    ASSERT_GE(headlessState.sounds.size(), 1u);
    EXPECT_EQ(headlessState.sounds[0].path, "assets\\sounds\\s.wav");
    for (size_t i = 1; i < headlessState.sounds.size(); ++i) {
      EXPECT_EQ(headlessState.sounds[i].path, "") << "only stops follow the end";
    }
    EXPECT_EQ(cutscene.active, 0u) << int(opcode);
  }
}

TEST_F(Script, NothingHappensWhileIdle) {
  event(0, MoveCamera, 300, 300, 0);
  cutscene.active = 0;
  updateCutscene();
  EXPECT_EQ(playerPose.posX, 160);
  EXPECT_EQ(cutscene.currentTick, 0u);
  EXPECT_EQ(cutscene.nextEvent, 0u);
}

void addPortal(uint8_t fade) {
  Portal& p = portals[portalCount++];
  p = Portal{};
  std::strcpy(p.levelName, "missing-level.dat");
  p.cellX = 5;
  p.cellY = 5;
  p.destX = 2;
  p.destY = 3;
  p.destAngle = 128;
  p.fade = fade;
}

TEST_F(Script, TriggerPortalWithFadeCarriesTheScriptsDarkness) {
  const struct {
    int32_t darkness;
    int32_t fadeStep;
  } cases[] = {{16, 16}, {5, 5}, {1, 1}, {0, 1}};   // a fade-out starts at step 1 whatever the script reached
  for (const auto& c : cases) {
    SetUp();
    addPortal(1);
    event(0, FadeScreen, static_cast<uint32_t>(c.darkness), 0);
    event(0, TriggerPortal, 0);
    event(0, HideCaption);
    play();
    tick();
    EXPECT_EQ(transitionState, FadingOut);
    EXPECT_EQ(fadeStep, c.fadeStep) << "darkness " << c.darkness;
    EXPECT_EQ(cutscene.screenFade, 0);
    EXPECT_EQ(cutscene.active, 0u);
    EXPECT_EQ(cutscene.nextEvent, 2u);
    EXPECT_STREQ(pendingLevelName, "missing-level.dat");
  }
  // From a black screen the destination is loaded at the end of the same frame: the load fails
  // here, so the error message starts counting in that frame.
  SetUp();
  addPortal(1);
  event(0, FadeScreen, 16, 0);
  event(0, TriggerPortal, 0);
  play();
  tick();
  updateTransition();
  EXPECT_EQ(loadErrorTimer, kLoadErrorFrames);
}

TEST_F(Script, TriggerPortalWithoutFadeLoadsInTheSameTick) {
  addPortal(0);
  event(0, FadeScreen, 16, 0);
  event(0, TriggerPortal, 0);
  play();
  tick();
  // The load was tried at once (it fails: no such file) and nothing darkens the frame.
  EXPECT_EQ(loadErrorTimer, kLoadErrorFrames);
  EXPECT_EQ(transitionState, Idle);
  EXPECT_EQ(cutscene.screenFade, 0);
  EXPECT_EQ(cutscene.active, 0u);
}

// The camera a script leaves on a portal cell does not fire that portal until the player has
// stepped off and back on.
TEST_F(Script, TheCameraLeftOnAPortalCellDoesNotFireIt) {
  setCell(5, 5, PortalCell);
  addPortal(0);   // at cell (5, 5)
  event(0, MoveCamera, 5 * 64 + 32, 5 * 64 + 32, 2);
  event(2, End);
  play();
  for (int i = 0; i < 3; ++i) tick();
  ASSERT_EQ(cutscene.active, 0u);
  ASSERT_EQ(playerPose.posX >> 6, 5);
  checkPortalTrigger();
  EXPECT_EQ(loadErrorTimer, 0) << "standing where the camera stopped";
  playerPose.posX -= 64;
  checkPortalTrigger();
  playerPose.posX += 64;
  checkPortalTrigger();
  EXPECT_EQ(loadErrorTimer, kLoadErrorFrames) << "stepping back on fires it (the load fails here)";
}

// An End in the middle of a move through a wall puts the camera at the move's target.
TEST_F(Script, AnEndWhileTheCameraIsInsideAWallFinishesTheMove) {
  setCell(3, 2, 1);
  playerPose.posX = 2 * 64 + 32;
  playerPose.posY = 2 * 64 + 32;
  event(0, MoveCamera, 4 * 64 + 32, 2 * 64 + 32, 4);
  event(2, End);
  play();
  for (int i = 0; i < 3; ++i) tick();
  EXPECT_EQ(cutscene.active, 0u);
  EXPECT_EQ(playerPose.posX, 4 * 64 + 32);
  EXPECT_EQ(lastTriggerCell, 2 * 32 + 4);
}

// Tab in the frame in which an autostart cutscene begins ends it before any event fires.
TEST_F(Script, TabInTheStartingFrameSkipsEveryEvent) {
  const int32_t s = text("s.wav");
  event(0, PlaySound, s);
  event(0, End);
  cutscene.autostartPending = 1;
  inputState.skip = 1;
  updatePlayer();
  EXPECT_EQ(cutscene.active, 0u);
  EXPECT_EQ(cutscene.autostartPending, 0u);
  for (const HeadlessSound& h : headlessState.sounds) EXPECT_EQ(h.path, "") << "only stops";
}

}  // namespace
