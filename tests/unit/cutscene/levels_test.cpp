// Scripts from real level files through the real frame: a portal the script triggers, with and
// without fade, from a black screen, and the destination's own script starting afterwards.
#include <vector>

#include "world/world_support.h"

namespace {
using namespace worldtest;

class CutsceneLevels : public WorldTest {
 protected:
  // a.dat: the script darkens the screen at once and triggers its portal to b.dat in tick 1.
  // b.dat: its own script (shown caption "B") starts by itself.
  void writeLevels(uint8_t fade) {
    LevelFile a;
    a.walls();
    a.flags = 1;
    a.ceilingColor = 0x102030;
    a.cell(9, 9) = PortalCell;
    a.portals.push_back(makePortal(9, 9, "b.dat", 5, 6, 128, fade));
    a.events = {makeEvent(0, FadeScreen, 16, 0), makeEvent(1, TriggerPortal, 0), makeEvent(2, End)};
    writeAsset("a.dat", a);

    LevelFile b;
    b.walls();
    b.flags = 1;
    b.ceilingColor = 0x607080;
    b.texts = {makeText("B")};
    b.events = {makeEvent(0, ShowCaption, 0, 0), makeEvent(600, End)};
    writeAsset("b.dat", b);
    ASSERT_TRUE(loadLevel("a.dat", -1, -1, 0)) << levelLoadError;
  }
  bool inB() const { return ceilingColor == 0x607080u; }
};

// One tick of the script as a frame runs it: the level flow enters the portal it asks for.
void scriptTick() {
  updateCutscene();
  enterRequestedPortal();
}

TEST_F(CutsceneLevels, APortalWithoutFadeLoadsInTheSameTick) {
  writeLevels(0);
  startCutscene();
  scriptTick();
  EXPECT_EQ(cutscene.screenFade, 16);
  scriptTick();
  EXPECT_TRUE(inB()) << "loaded before the frame is drawn";
  EXPECT_EQ(playerPose.posX >> 6, 5);
  EXPECT_EQ(playerPose.posY >> 6, 6);
  EXPECT_EQ(playerPose.angle, 128);
  EXPECT_EQ(cutscene.screenFade, 0);
  EXPECT_EQ(transitionState, Idle);
  EXPECT_EQ(fadeStep, 0) << "that frame is fully bright";
  EXPECT_EQ(cutscene.autostartPending, 1u);
}

TEST_F(CutsceneLevels, APortalWithFadeFromBlackLoadsAtTheEndOfTheSameFrame) {
  writeLevels(1);
  startCutscene();
  scriptTick();
  scriptTick();
  EXPECT_FALSE(inB());
  EXPECT_EQ(transitionState, FadingOut);
  EXPECT_EQ(fadeStep, 16) << "the screen stays black";
  updateTransition();   // the end of the same frame
  EXPECT_TRUE(inB());
}

// The destination's script starts in the first frame that begins with no transition running:
// the next frame after a load without fade, the frame after the fade-in with one.
struct StartFrames {
  int32_t loaded = -1;      // the frame in which b.dat was loaded
  int32_t firstIdle = -1;   // the first later frame that began with no transition
  int32_t started = -1;     // the frame in which b.dat's script started
};

StartFrames playThroughThePortal() {
  StartFrames f;
  for (int32_t frame = 0; frame < 60 && f.started < 0; ++frame) {
    const bool idleAtStart = transitionState == Idle;
    frameTick();
    const bool inB = ceilingColor == 0x607080u;
    if (f.loaded < 0 && inB) f.loaded = frame;
    if (f.loaded >= 0 && frame > f.loaded && idleAtStart && f.firstIdle < 0) f.firstIdle = frame;
    if (inB && cutscene.active != 0) f.started = frame;
  }
  return f;
}

TEST_F(CutsceneLevels, TheDestinationsScriptStartsInTheNextFrameWithoutFade) {
  writeLevels(0);
  const StartFrames f = playThroughThePortal();
  ASSERT_GE(f.loaded, 0);
  EXPECT_EQ(f.started, f.loaded + 1);
  EXPECT_EQ(f.started, f.firstIdle);
  EXPECT_EQ(cutscene.captionIndex, 0);
}

TEST_F(CutsceneLevels, TheDestinationsScriptStartsAfterTheFadeIn) {
  writeLevels(1);
  const StartFrames f = playThroughThePortal();
  ASSERT_GE(f.loaded, 0);
  EXPECT_GT(f.started, f.loaded + 1);
  EXPECT_EQ(f.started, f.firstIdle);
  EXPECT_EQ(cutscene.captionIndex, 0);
}

}  // namespace
