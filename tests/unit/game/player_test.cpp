// The player's tick over whole frames: steps and their floored components, stopping points
// against walls, sliding, what the player may walk on, and the ticks without control.
#include "game/game_fixture.h"

namespace {

using PlayerTest = GameTest;

struct StepCase {
  int32_t angle;
  std::initializer_list<int32_t> keys;
  int32_t dx, dy;
};

TEST_F(PlayerTest, StepComponentsAreFloored) {
  const StepCase cases[] = {
      {0, {kVkW}, 3, 0},
      {0, {kVkW, kVkShift}, 6, 0},
      {192, {kVkW}, -3, 2},               // the negative component floors toward minus infinity
      {64, {kVkW}, 2, 2},
      {64, {kVkS}, -2, -2},               // back at 64 is the forward step negated ...
      {320, {kVkW}, -3, -3},              // ... not the forward step at 64 + 256
      {0, {kVkA}, 0, -3},
      {0, {kVkD}, 0, 3},
      {0, {kVkW, kVkD}, 3, 3},            // a diagonal adds up: faster than straight
      {0, {kVkW, kVkS}, 0, 0},            // opposite keys cancel
      {0, {kVkA, kVkD}, 0, 0},
      {100, {kVkUp, kVkShift}, 2, 5},
  };
  for (const StepCase& c : cases) {
    place(16 * 64 + 32, 16 * 64 + 32, c.angle);
    frame(c.keys);
    EXPECT_EQ(playerPose.posX - (16 * 64 + 32), c.dx) << "angle " << c.angle;
    EXPECT_EQ(playerPose.posY - (16 * 64 + 32), c.dy) << "angle " << c.angle;
    EXPECT_EQ(playerPose.angle, c.angle);
    frame();
  }
}

TEST_F(PlayerTest, TurningWrapsAndOppositeTurnsCancel) {
  place(160, 160, 2);
  frame({kVkLeft});
  EXPECT_EQ(playerPose.angle, 510);
  frame({kVkRight});
  frame({kVkRight});
  EXPECT_EQ(playerPose.angle, 6);
  frame({kVkLeft, kVkRight});
  EXPECT_EQ(playerPose.angle, 6);
}

TEST_F(PlayerTest, TurningComesBeforeUseAndMovement) {
  // Turning right from angle 0 to 4 moves the use probe (60 units ahead) from 382 to 384 on y,
  // into row 6, and shortens the walking step on x from 3 to 2.
  setCell(6, 5, DoorClosed);
  setCell(6, 6, DoorClosed);
  place(352, 382, 0);
  frame({kVkE, kVkRight, kVkW});
  EXPECT_EQ(cellAt(6, 6), DoorOpen) << "the door at the turned heading";
  EXPECT_EQ(cellAt(6, 5), DoorClosed);
  EXPECT_EQ(playerPose.angle, 4);
  EXPECT_EQ(playerPose.posX, 354);
  EXPECT_EQ(playerPose.posY, 382);
}

struct StopCase {
  int32_t angle;
  bool run;
  int32_t wallCell;   // a wall column (angle 0 or 256) or row (128 or 384) next to cell 5
  int32_t stop;       // the coordinate the player comes to rest at
};

TEST_F(PlayerTest, StoppingPointsAgainstWalls) {
  // From the centre of cell 5 (352): the probe 16 units ahead must stay out of the wall cell,
  // and a blocked step is dropped whole.
  const StopCase cases[] = {
      {0, false, 6, 5 * 64 + 47},   {0, true, 6, 5 * 64 + 44},
      {256, false, 4, 5 * 64 + 17}, {256, true, 4, 5 * 64 + 20},
      {128, false, 6, 5 * 64 + 47}, {128, true, 6, 5 * 64 + 44},
      {384, false, 4, 5 * 64 + 17}, {384, true, 4, 5 * 64 + 20},
  };
  for (const StopCase& c : cases) {
    clearLevel();
    const bool alongX = c.angle == 0 || c.angle == 256;
    for (int32_t i = 1; i < 31; ++i) {
      if (alongX) setCell(c.wallCell, i, 2); else setCell(i, c.wallCell, 2);
    }
    place(352, 352, c.angle);
    if (c.run) frames(40, {kVkW, kVkShift}); else frames(40, {kVkW});
    EXPECT_EQ(alongX ? playerPose.posX : playerPose.posY, c.stop)
        << "angle " << c.angle << (c.run ? " running" : " walking");
    EXPECT_EQ(alongX ? playerPose.posY : playerPose.posX, 352);
  }
}

TEST_F(PlayerTest, SlidesAlongAWall) {
  for (int32_t i = 1; i < 31; ++i) setCell(6, i, 2);
  place(352, 352, 64);
  frames(30, {kVkW});
  EXPECT_EQ(playerPose.posX, 5 * 64 + 46);
  EXPECT_EQ(playerPose.posY, 352 + 30 * 2) << "the free axis keeps moving";
}

struct CellCase {
  int32_t cell;
  bool walkable;
};

TEST_F(PlayerTest, WhatThePlayerMayWalkInto) {
  const CellCase cases[] = {{Empty, true},   {DoorOpen, true}, {PortalCell, true},
                            {DoorClosed, false}, {Glass, false}, {1, false},
                            {9, false},       {15, false}};
  for (const CellCase& c : cases) {
    clearLevel();
    setCell(6, 5, c.cell);
    place(352, 352, 0);
    frames(20, {kVkW});
    EXPECT_EQ(playerPose.posX > 6 * 64 - 16, c.walkable) << "cell " << c.cell;
  }
}

TEST_F(PlayerTest, OnlyTheLeadingEdgeIsProbed) {
  // A wall diagonally ahead is not tested: the corner passes through it.
  setCell(6, 6, 2);
  place(6 * 64 - 17, 6 * 64 - 10, 0);
  frame({kVkW});
  EXPECT_EQ(playerPose.posX, 6 * 64 - 14);
}

TEST_F(PlayerTest, TheYProbeUsesTheXJustTaken) {
  // A diagonal step from (383, 366) at angle 64 crosses into column 6 on x; the y probe at
  // 384 then looks in row 6 of the new column, not the old one.
  struct { int32_t wallX; int32_t y; } cases[] = {{6, 366}, {5, 368}};
  for (const auto& c : cases) {
    clearLevel();
    setCell(c.wallX, 6, 2);
    place(383, 366, 64);
    frame({kVkW});
    EXPECT_EQ(playerPose.posX, 385) << "wall in column " << c.wallX;
    EXPECT_EQ(playerPose.posY, c.y) << "wall in column " << c.wallX;
  }
}

TEST_F(PlayerTest, OutsideTheGridIsAWall) {
  mapGrid = MapGrid{};   // no border: the grid edge itself must stop the player
  place(20, 20, 256);
  frames(10, {kVkW, kVkShift});
  EXPECT_EQ(playerPose.posX, 20) << "a step to 14 puts the probe at -2, in cell -1";
  place(20, 20, 384);
  frames(10, {kVkW});
  EXPECT_EQ(playerPose.posY, 17);
}

TEST_F(PlayerTest, IsInputBlockedCombinesEveryBlocker) {
  EXPECT_EQ(isInputBlocked(), 0u);
  busy = 1;
  EXPECT_NE(isInputBlocked(), 0u);
  busy = 0;
  playerStats.dead = 1;
  EXPECT_NE(isInputBlocked(), 0u);
  playerStats.dead = 0;
  cutscene.active = 1;
  EXPECT_NE(isInputBlocked(), 0u);
  cutscene.active = 0;
  cutscene.autostartPending = 1;
  EXPECT_NE(isInputBlocked(), 0u);
  cutscene.autostartPending = 0;
  for (TransitionState s : {FadingOut, Loading, FadingIn}) {
    transitionState = s;
    EXPECT_NE(isInputBlocked(), 0u) << s;
  }
}

TEST_F(PlayerTest, BusyTellsWhetherThePlayerHadControl) {
  place(352, 352, 0);
  frame({kVkW});
  EXPECT_EQ(busy, 0u);
  playerStats.dead = 1;
  frame({kVkW, kVkLeft});
  EXPECT_EQ(busy, 1u);
  EXPECT_EQ(playerPose.posX, 355) << "no movement while dead";
  EXPECT_EQ(playerPose.angle, 0) << "no turning while dead";
  playerStats.dead = 0;
  transitionState = FadingIn;
  fadeStep = 5;
  updatePlayer();
  EXPECT_EQ(busy, 1u);
}

}  // namespace
