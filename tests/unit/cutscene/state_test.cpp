// Starting and stopping a cutscene: what a stop resets, the sound stop, the trigger cell it
// leaves behind, and a stop in the middle of a camera move through a wall.
#include "world/world_support.h"

using namespace worldtest;

namespace {

class CutsceneStop : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    LevelFile f;
    f.walls();
    f.cell(6, 3) = 2;
    f.cell(9, 3) = PortalCell;
    f.cell(11, 3) = DoorOpen;
    f.portals = {makePortal(9, 3, "b.dat", 1, 1, 0, 0)};
    f.texts = {makeText("caption")};
    f.events = {makeEvent(0, ShowCaption, 0, 0), makeEvent(5, End)};
    writeAsset("a.dat", f);
    ASSERT_TRUE(loadLevel("a.dat", -1, -1, 0)) << levelLoadError;
    LevelFile b;
    b.walls();
    writeAsset("b.dat", b);
    headlessState.sounds.clear();
  }

  static void midPlay() {
    cutscene.active = 1;
    cutscene.autostartPending = 1;
    cutscene.currentTick = 40;
    cutscene.nextEvent = 1;
    cutscene.waitTicks = 3;
    cutscene.captionIndex = 0;
    cutscene.captionEndTick = 90;
    cutscene.screenFade = 12;
    cutscene.turnDuration = 10;
    cutscene.fadeDuration = 10;
  }
};

TEST_F(CutsceneStop, StopResetsWhatThePresentationShowsAndStopsTheSound) {
  midPlay();
  playerPose = {2 * 64 + 10, 3 * 64 + 50, 99};
  stopCutscene();
  EXPECT_EQ(cutscene.active, 0u);
  EXPECT_EQ(cutscene.autostartPending, 0u);
  EXPECT_EQ(cutscene.captionIndex, -1);
  EXPECT_EQ(cutscene.captionEndTick, 0u);
  EXPECT_EQ(cutscene.screenFade, 0);
  EXPECT_EQ(cutscene.moveDuration, 0u);
  EXPECT_EQ(cutscene.turnDuration, 0u);
  EXPECT_EQ(cutscene.fadeDuration, 0u);
  EXPECT_EQ(cutscene.waitTicks, 0u);
  EXPECT_EQ(cutscene.currentTick, 40u);   // nothing reads these while idle
  EXPECT_EQ(cutscene.nextEvent, 1u);
  EXPECT_EQ(playerPose.posX, 2 * 64 + 10);   // the pose is not restored
  EXPECT_EQ(playerPose.angle, 99);
  EXPECT_EQ(lastTriggerCell, 3 * 32 + 2);
  ASSERT_EQ(headlessState.sounds.size(), 1u);
  EXPECT_EQ(headlessState.sounds[0].path, "");
  EXPECT_EQ(headlessState.sounds[0].flags, 0u);

  // A stop while idle does the same, sound stop included.
  stopCutscene();
  EXPECT_EQ(headlessState.sounds.size(), 2u);
}

TEST_F(CutsceneStop, StartNeedsEvents) {
  cutscene.autostartPending = 1;
  const int32_t events = eventCount;
  eventCount = 0;
  const LiveSnapshot before = LiveSnapshot::take();
  startCutscene();
  cutscene.autostartPending = 1;   // the one change
  EXPECT_EQ(LiveSnapshot::take().firstDifference(before), "");

  eventCount = events;
  midPlay();
  cutscene.active = 0;
  startCutscene();
  EXPECT_EQ(cutscene.active, 1u);
  EXPECT_EQ(cutscene.autostartPending, 0u);
  EXPECT_EQ(cutscene.currentTick, 0u);
  EXPECT_EQ(cutscene.nextEvent, 0u);
  EXPECT_EQ(cutscene.captionIndex, -1);   // what the earlier cutscene left is cleared
  EXPECT_EQ(cutscene.screenFade, 0);
  EXPECT_EQ(headlessState.sounds.size(), 1u);
}

TEST_F(CutsceneStop, AStopInsideAWallFinishesTheCameraMove) {
  struct Case {
    int32_t x, y;          // the camera when the stop comes
    uint32_t moveDuration;
    int32_t endX, endY;    // the pose after the stop
  };
  const int32_t targetX = 7 * 64 + 20;
  const int32_t targetY = 3 * 64 + 40;
  const Case cases[] = {
      {6 * 64 + 30, 3 * 64 + 30, 20, targetX, targetY},        // in the wall: to the target
      {5 * 64 + 30, 3 * 64 + 30, 20, 5 * 64 + 30, 3 * 64 + 30},  // open floor: kept
      {9 * 64 + 30, 3 * 64 + 30, 20, 9 * 64 + 30, 3 * 64 + 30},  // a portal cell: kept
      {11 * 64 + 1, 3 * 64 + 1, 20, 11 * 64 + 1, 3 * 64 + 1},    // an open door: kept
      {6 * 64 + 30, 3 * 64 + 30, 0, 6 * 64 + 30, 3 * 64 + 30},   // no move running: kept
  };
  for (const Case& c : cases) {
    midPlay();
    cutscene.moveStartX = 2 * 64;
    cutscene.moveStartY = 3 * 64;
    cutscene.moveTargetX = targetX;
    cutscene.moveTargetY = targetY;
    cutscene.moveDuration = c.moveDuration;
    cutscene.moveElapsed = 5;
    playerPose = {c.x, c.y, 10};
    stopCutscene();
    EXPECT_EQ(playerPose.posX, c.endX) << c.x;
    EXPECT_EQ(playerPose.posY, c.endY) << c.x;
    EXPECT_EQ(playerPose.angle, 10);
    EXPECT_EQ(lastTriggerCell, (c.endY >> 6) * 32 + (c.endX >> 6)) << c.x;
    EXPECT_EQ(cutscene.moveDuration, 0u);
  }
}

TEST_F(CutsceneStop, ACameraLeftOnAPortalDoesNotFireItUntilTheNextArrival) {
  midPlay();
  playerPose = {9 * 64 + 32, 3 * 64 + 32, 0};   // where the script moved the camera
  stopCutscene();
  checkPortalTrigger();
  EXPECT_EQ(busy, 0u);
  EXPECT_EQ(portalCount, 1);
  playerPose.posX -= 64;
  checkPortalTrigger();
  playerPose.posX += 64;
  checkPortalTrigger();
  EXPECT_EQ(busy, 1u);
  EXPECT_EQ(portalCount, 0);   // b.dat is live
}

}  // namespace
