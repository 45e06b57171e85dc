// The player update with the world and cutscenes around it: portals entered by walking and by
// the use key, doors, cutscene start, step and skip, the autostart after a fade, and the
// restart back to the first level — each with what the rest of that tick may still do.
#include <unistd.h>

#include <filesystem>

#include "game/game_fixture.h"

namespace {

// The tests set the globals the engine works on (grid, portals, script events, player pose), run
// whole frames and read the same globals back. Cells are 64 units wide, so 352 is the centre of
// cell 5, and a walking step at angle 0 adds 3. To see what a tick skipped, armedEnemy runs before
// the frame and expectFrozen after it; place comes first, as the enemy stands relative to the
// player. Level files use relative paths, so SetUp moves into a scratch folder and TearDown leaves
// it before deleting it.
class FlowTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    previousDir = std::filesystem::current_path();
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir = std::filesystem::temp_directory_path() / ("torva-flow-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "assets");
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    std::filesystem::current_path(previousDir);
    std::filesystem::remove_all(dir);
  }
  static void portal(int32_t i, uint8_t x, uint8_t y, const char* level, uint8_t fade) {
    portals[i] = Portal{x, y, {}, 3, 3, 128, fade, 0};
    std::snprintf(portals[i].levelName, sizeof portals[i].levelName, "%s", level);
    if (portalCount <= i) portalCount = i + 1;
  }
  // An enemy one tick away from hitting the player, and weapon timers that would count down.
  static int32_t armedEnemy() {
    const int32_t i = addEnemy(playerPose.posX + 10, playerPose.posY + 10);
    entityRuntime.timer[i] = 34;
    playerStats.fireCooldown = 3;
    return i;
  }
  // The timer stands for the entity update, the cooldown for the weapon update and health for a
  // hit, so a tick that ran either would show here.
  static void expectFrozen(int32_t enemy, const char* what) {
    EXPECT_EQ(entityRuntime.timer[enemy], 34) << what;
    EXPECT_EQ(playerStats.health, 100) << what;
    EXPECT_EQ(playerStats.fireCooldown, 3) << what;
  }

  std::filesystem::path previousDir;
  std::filesystem::path dir;
};

TEST_F(FlowTest, WalkingOntoAPortalStartsTheTransitionInThatTick) {
  setCell(6, 5, PortalCell);
  portal(0, 6, 5, "next.dat", 1);
  // 382 is two units short of column 6, so one step of 3 ends at 385, just inside the portal cell.
  place(6 * 64 - 2, 352, 0);
  const int32_t enemy = armedEnemy();
  frame({kVkW});
  EXPECT_EQ(playerPose.posX, 6 * 64 + 1);
  EXPECT_EQ(transitionState, FadingOut);
  EXPECT_EQ(fadeStep, 2) << "the frame of the trigger already shows 14/16";
  expectFrozen(enemy, "the tick of the trigger");
  frames(3, {kVkW, kVkControl});
  EXPECT_EQ(playerPose.posX, 6 * 64 + 1) << "no control while the transition runs";
  expectFrozen(enemy, "during the fade");
}

// The use probe reaches 60 units ahead, from 352 to 412, which lies in column 6 (384 to 447). That
// cell stays empty floor, so the portal record alone is enough for a match.
TEST_F(FlowTest, UsingAPortalSkipsTheMovementOfThatTick) {
  portal(0, 6, 5, "missing.dat", 0);   // loads at once, and fails
  place(352, 352, 0);
  const int32_t enemy = armedEnemy();
  frame({kVkE, kVkW});
  EXPECT_EQ(playerPose.posX, 352);
  EXPECT_EQ(loadErrorTimer, 180);
  EXPECT_EQ(busy, 1u);
  expectFrozen(enemy, "the tick of the use");
  frame({kVkW});
  EXPECT_EQ(playerPose.posX, 355) << "the failed load leaves the player in control";
  // The timer drops from 34 to 0 in the first tick with control, so an enemy update in the tick
  // before would have been noticed.
  EXPECT_EQ(entityRuntime.timer[enemy], 0) << "and the enemy hit came";
}

// Unlike a portal, a door leaves the rest of the tick running: E opens it and W still adds 3.
TEST_F(FlowTest, UsingADoorDoesNotStopTheStep) {
  setCell(6, 5, DoorClosed);
  place(352, 352, 0);
  frame({kVkE, kVkW});
  EXPECT_EQ(cellAt(6, 5), DoorOpen);
  EXPECT_EQ(playerPose.posX, 355);
  frames(30, {kVkW});
  EXPECT_GT(playerPose.posX, 6 * 64) << "through the open door";
}

TEST_F(FlowTest, PortalsCarryTheStatsAndFireOncePerArrival) {
  // Written before the portal is set, so the file holds none and a portalCount of 0 shows that the
  // level was replaced. Its own start is cell (2, 2), x 160, which cannot be mistaken for the
  // portal's destination, x 224.
  GameTest::clearLevel();
  writeLevelFile("assets/next.dat", 2, 2, 0);
  clearLevel();
  portal(0, 6, 5, "next.dat", 0);
  place(6 * 64 - 2, 352, 0);
  playerStats.health = 40;
  playerStats.ammo = 12;
  playerStats.score = 300;
  playerStats.keys = 1;
  frame({kVkW});
  EXPECT_EQ(playerPose.posX, 3 * 64 + 32) << "loaded at once, at the portal's destination";
  EXPECT_EQ(playerPose.angle, 128);
  EXPECT_EQ(portalCount, 0);
  EXPECT_EQ(playerStats.health, 40);
  EXPECT_EQ(playerStats.ammo, 12);
  EXPECT_EQ(playerStats.score, 300);
  EXPECT_EQ(playerStats.keys, 1);
}

TEST_F(FlowTest, CutsceneStartStepAndSkip) {
  place(352, 352, 0);
  frame({kVkC, kVkW});
  EXPECT_EQ(cutscene.active, 0u) << "no script: C does nothing";
  EXPECT_EQ(playerPose.posX, 355);
  frame();   // C released

  scriptEvents[0] = ScriptEvent{0, Wait, 0, 100, 0, 0};
  scriptEvents[1] = ScriptEvent{100, End, 0, 0, 0, 0};
  eventCount = 2;
  const int32_t enemy = armedEnemy();
  frame({kVkC, kVkW});
  EXPECT_EQ(cutscene.active, 1u);
  EXPECT_EQ(cutscene.currentTick, 1u) << "stepped in the tick it started";
  EXPECT_EQ(playerPose.posX, 355);
  expectFrozen(enemy, "the tick the cutscene starts");
  frame();
  frame({kVkC});   // a second press while it plays changes nothing
  // Three frames since the start give 3; a restart by the second press would have brought the
  // count back to 1.
  EXPECT_EQ(cutscene.currentTick, 3u);
  frame({kVkTab, kVkW});
  EXPECT_EQ(cutscene.active, 0u);
  EXPECT_EQ(busy, 1u) << "the skip tick stays blocked";
  EXPECT_EQ(playerPose.posX, 355);
  expectFrozen(enemy, "the tick of the skip");
  frame({kVkW});
  EXPECT_EQ(playerPose.posX, 358);
}

TEST_F(FlowTest, TheCutsceneCameraOnAPortalCellDoesNotFireIt) {
  setCell(6, 5, PortalCell);
  portal(0, 6, 5, "missing.dat", 0);   // would load at once, and fail
  place(352, 352, 0);
  // The camera move writes playerPose itself, so by position alone it looks as if the player had
  // walked into column 6.
  scriptEvents[0] = ScriptEvent{0, MoveCamera, 0, 6 * 64 + 32, 352, 2};
  scriptEvents[1] = ScriptEvent{100, End, 0, 0, 0, 0};
  eventCount = 2;
  frame({kVkC});
  frames(5);
  // Stops here if the script has already ended, since the checks for no load would then pass
  // without proving anything.
  ASSERT_EQ(cutscene.active, 1u);
  ASSERT_EQ(playerPose.posX >> 6, 6) << "the camera stands on the portal cell";
  EXPECT_EQ(lastTriggerCell, 5 * 32 + 5) << "left by the start, not moved with the camera";
  EXPECT_EQ(loadErrorTimer, 0);
  frame({kVkTab});
  EXPECT_EQ(cutscene.active, 0u);
  EXPECT_EQ(loadErrorTimer, 0) << "nor in the tick of the skip";
  EXPECT_EQ(transitionState, Idle);
}

TEST_F(FlowTest, AutostartWaitsForTheFadeToEnd) {
  scriptEvents[0] = ScriptEvent{0, Wait, 0, 100, 0, 0};
  scriptEvents[1] = ScriptEvent{100, End, 0, 0, 0, 0};
  eventCount = 2;
  cutscene.autostartPending = 1;
  transitionState = FadingIn;
  fadeStep = 2;
  frame();
  EXPECT_EQ(cutscene.active, 0u);
  // The transition turns Idle in this frame, but too late for the script to start in it; the
  // pending start is taken up one frame later.
  frame();
  EXPECT_EQ(transitionState, Idle);
  EXPECT_EQ(cutscene.active, 0u);
  frame();
  EXPECT_EQ(cutscene.active, 1u) << "the first tick after the transition became Idle";
}

// The file is written before the pickup, the enemy and the door cell are changed by hand. Their
// return to its values shows that the restart reads the level again, while score and keys survive.
TEST_F(FlowTest, RestartGoesBackToTheFirstLevel) {
  const int32_t enemy = addEnemy(20 * 64, 20 * 64);
  addEntity(5 * 64, 5 * 64, 15);
  writeLevelFile("assets/first.dat", 4, 4, 64);
  std::snprintf(shell.commandArg, sizeof shell.commandArg, "first.dat");
  startLevel();
  ASSERT_EQ(entityCount, 2);
  entities[1].sprite = 0;                     // collected
  entityRuntime.aiState[enemy] = AiDead;      // killed
  setCell(9, 9, DoorOpen);
  place(900, 900, 300);
  playerStats.dead = 1;
  playerStats.health = 0;
  playerStats.score = 777;
  playerStats.keys = 3;
  frame({kVkR});
  EXPECT_EQ(playerStats.dead, 0);
  EXPECT_EQ(playerStats.score, 777);
  EXPECT_EQ(playerStats.keys, 3);
  EXPECT_EQ(playerPose.posX, 4 * 64 + 32);
  EXPECT_EQ(playerPose.angle, 64);
  EXPECT_EQ(entities[1].sprite, 15u);
  EXPECT_EQ(entityRuntime.aiState[enemy], AiIdle);
  EXPECT_EQ(cellAt(9, 9), Empty);
}

// Death takes away control but not the portal check, in contrast to a cutscene. lastTriggerCell
// starts at -1, so 165 comes from this frame, and the timer of 180 shows that a load was tried and
// failed.
TEST_F(FlowTest, DeadPlayerStillChecksThePortalUnderfoot) {
  portal(0, 5, 5, "missing.dat", 0);
  place(352, 352, 0);
  playerStats.dead = 1;
  playerStats.health = 0;
  frame();
  EXPECT_EQ(lastTriggerCell, 5 * 32 + 5);
  EXPECT_EQ(loadErrorTimer, 180);
}

}  // namespace
