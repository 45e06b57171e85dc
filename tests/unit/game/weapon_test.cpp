// The weapon over whole frames: the fire edge and cooldowns, damage and the kill reward, hit
// selection on the centre line, what stops a shot, the wall trace, and the frozen world of
// every blocked tick.
#include "game/game_fixture.h"

namespace {

// Every test starts from the fixture's fresh game with the player at a cell centre (5 * 64 + 32 =
// 352), so depths and sideways offsets can be read straight from an enemy's coordinates. The
// expected numbers share a few quantities: 50 rounds at the start, 100 hit points for a default
// enemy, 35 taken by a hit, and 10 ticks of cooldown after a shot.
class WeaponTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    place(352, 352, 0);   // centre of cell (5, 5), looking along +x
  }
  // An enemy that stays where it is put.
  static int32_t still(int32_t x, int32_t y, uint32_t behavior = 0, int32_t scale = 0) {
    // The speed is zeroed after addEntity, so an enemy that starts chasing cannot drift off the
    // line or change its depth while frames run. The returned index is valid for both entities and
    // entityRuntime.
    const int32_t i = addEntity(x, y, 13, behavior, scale);
    entityRuntime.speed[i] = 0;
    return i;
  }
  // One press followed by ten idle frames, so both conditions for the next shot hold on return:
  // the key has been up, and the cooldown is at 0.
  static void shoot() {
    frame({kVkControl});
    frames(10);   // released, and the cooldown runs out
  }
};

// Hit points go 100, 65, 30 and then 0 rather than -5, so the last hit is clamped. Ammo goes 49,
// 48, 47, and the kill adds 10 on top. The fourth shot passes over the body, which is why the
// score stays at 100.
TEST_F(WeaponTest, ThreeShotsKillAndTheKillIsRewarded) {
  const int32_t i = still(452, 352);
  frame({kVkControl});
  EXPECT_EQ(entityRuntime.hitPoints[i], 65);
  EXPECT_EQ(playerStats.ammo, 49);
  EXPECT_EQ(playerStats.fireCooldown, 10);
  EXPECT_EQ(playerStats.muzzleFlash, 5);
  frames(10);
  shoot();
  EXPECT_EQ(entityRuntime.hitPoints[i], 30);
  EXPECT_EQ(entityRuntime.aiState[i], Chasing) << "a wounded enemy keeps its state";
  frame({kVkControl});
  EXPECT_EQ(entityRuntime.hitPoints[i], 0);
  EXPECT_EQ(entityRuntime.aiState[i], AiDead);
  EXPECT_EQ(entityRuntime.timer[i], 0);
  EXPECT_EQ(playerStats.score, 100);
  EXPECT_EQ(playerStats.ammo, 47 + 10);
  frames(10);
  shoot();
  EXPECT_EQ(playerStats.score, 100) << "a body is not hit again";
}

// The shot is paid for before the reward is added: 1 - 1 + 10 = 10, so even the last round earns
// it. In the second half 95 - 1 + 10 = 104 is cut to 99.
TEST_F(WeaponTest, KillRewardCanOutgrowTheShotAndIsCapped) {
  const int32_t a = still(452, 352, 0x2301);   // 35 hit points: one shot kills
  playerStats.ammo = 1;
  frame({kVkControl});
  EXPECT_EQ(entityRuntime.aiState[a], AiDead);
  EXPECT_EQ(playerStats.ammo, 10);
  frames(10);
  still(452, 352, 0x2301);
  playerStats.ammo = 95;
  frame({kVkControl});
  EXPECT_EQ(playerStats.ammo, 99);
}

// A press during the cooldown is dropped, not queued, so ammo does not fall later when the
// cooldown ends. The last press comes on the tenth tick after a shot that set the cooldown to 10,
// so that tick's countdown has to take effect before the trigger is judged.
TEST_F(WeaponTest, OneShotPerPressAndClicksDuringTheCooldownAreLost) {
  frames(30, {kVkControl});
  EXPECT_EQ(playerStats.ammo, 49) << "held: one shot";
  frames(10);
  frame({kVkLButton});
  EXPECT_EQ(playerStats.ammo, 48);
  frames(4);
  frame({kVkLButton});   // 5 ticks after the shot
  EXPECT_EQ(playerStats.ammo, 48);
  frames(4);
  frame({kVkSpace});     // 10 ticks after the shot: the cooldown has run out
  EXPECT_EQ(playerStats.ammo, 47);
}

// The flash loses one per tick and stops at 0 after five frames. The cooldown falls alongside it,
// from 10 to 5, so the flash is gone halfway through.
TEST_F(WeaponTest, FlashTimeline) {
  frame({kVkControl});
  EXPECT_EQ(playerStats.muzzleFlash, 5);
  for (int32_t t = 4; t >= 0; --t) {
    frame();
    EXPECT_EQ(playerStats.muzzleFlash, t);
  }
  EXPECT_EQ(playerStats.fireCooldown, 5);
}

// An empty weapon still answers the press, with a longer cooldown of 12 against 10, but without
// flash or damage, and ammo does not go below 0.
TEST_F(WeaponTest, DryFire) {
  const int32_t i = still(452, 352);
  playerStats.ammo = 0;
  frame({kVkControl});
  EXPECT_EQ(playerStats.fireCooldown, 12);
  EXPECT_EQ(playerStats.muzzleFlash, 0);
  EXPECT_EQ(playerStats.ammo, 0);
  EXPECT_EQ(entityRuntime.hitPoints[i], 100);
}

struct HitCase {
  int32_t x, y;      // the enemy
  int32_t scale;     // 16.16, 0 = 1.0
  int32_t angle;     // the player's heading
  bool hit;
};

// A hit needs a depth above 16 and a sideways offset of at most 16 times the scale: 16 hits and 17
// misses at 1.0, while 32 hits and 33 misses at 2.0. Headings count 512 to a turn, so 128 looks
// along +y and 64 along the diagonal. There (60, 100) lies 40 / 1.414 = 28 to the side and is
// missed.
TEST_F(WeaponTest, DepthAndWidthOfTheCentreLine) {
  const HitCase cases[] = {
      {352 + 17, 352, 0, 0, true},          {352 + 16, 352, 0, 0, false},
      {352 - 100, 352, 0, 0, false},        // behind the player
      {452, 352 + 16, 0, 0, true},          {452, 352 - 16, 0, 0, true},
      {452, 352 + 17, 0, 0, false},         {452, 352 - 17, 0, 0, false},
      {452, 352 + 16, 65536, 0, true},      {452, 352 + 17, 65536, 0, false},
      {452, 352 + 32, 131072, 0, true},     {452, 352 - 33, 131072, 0, false},
      {352, 452, 0, 128, true},             {352, 452, 0, 0, false},
      {252, 352, 0, 256, true},             {352, 252, 0, 384, true},
      {352 + 70, 352 + 70, 0, 64, true},    {352 + 60, 352 + 100, 0, 64, false},
  };
  for (const HitCase& c : cases) {
    clearLevel();
    place(352, 352, c.angle);
    const int32_t i = still(c.x, c.y, 0, c.scale);
    frame({kVkControl});
    EXPECT_EQ(entityRuntime.hitPoints[i] == 65, c.hit)
        << "enemy (" << c.x << ", " << c.y << ") scale " << c.scale << " angle " << c.angle;
    // Releases the trigger and runs the cooldown out; otherwise the next case's press would be no
    // new edge and would not fire.
    frames(10);
  }
}

// The far enemy is added first, so a search that simply took the first match would fail. In the
// second half both stand at depth 100, 5 units to either side, and only the index decides.
TEST_F(WeaponTest, OnlyTheNearestIsHurtAndTiesGoToTheLowerIndex) {
  const int32_t far = still(652, 352);
  const int32_t nearer = still(452, 352 + 10);
  frame({kVkControl});
  EXPECT_EQ(entityRuntime.hitPoints[far], 100);
  EXPECT_EQ(entityRuntime.hitPoints[nearer], 65);

  clearLevel();
  const int32_t first = still(452, 352 + 5);
  const int32_t second = still(452, 352 - 5);
  frames(10);
  frame({kVkControl});
  EXPECT_EQ(entityRuntime.hitPoints[first], 65);
  EXPECT_EQ(entityRuntime.hitPoints[second], 100);
}

// Everything else stands on the same line and nearer than the target, so damage to the target
// proves that each of them was skipped and did not absorb the shot.
TEST_F(WeaponTest, BodiesPickupsAndSceneryAreIgnored) {
  const int32_t body = addEntity(402, 352, 13);
  const int32_t gone = addEntity(412, 352, 13);
  addEntity(422, 352, 14);            // a health pickup, not taken at full health
  addEntity(432, 352, 13, 256);       // scenery
  addEntity(442, 352, 3, 0x0A000004);   // a key, out of reach
  const int32_t target = still(552, 352);
  entityRuntime.aiState[body] = AiDead;
  entities[gone].sprite = 0;
  frame({kVkControl});
  EXPECT_EQ(entityRuntime.hitPoints[target], 65);
  EXPECT_EQ(entityRuntime.hitPoints[body], 100);
  EXPECT_EQ(entityRuntime.hitPoints[gone], 100);
}

struct BlockCase {
  int32_t cell;
  bool stops;
};

// Cell 7 covers x 448 to 511 and the enemy stands behind it at 544, so its hit points tell whether
// the shot got through the cell.
TEST_F(WeaponTest, WhatStopsAShot) {
  const BlockCase cases[] = {{Glass, true},  {DoorClosed, true}, {PortalCell, true},
                             {2, true},      {DoorOpen, false},  {Empty, false}};
  for (const BlockCase& c : cases) {
    clearLevel();
    place(352, 352, 0);
    setCell(7, 5, c.cell);
    const int32_t i = still(8 * 64 + 32, 352);
    frame({kVkControl});
    EXPECT_EQ(entityRuntime.hitPoints[i] == 100, c.stops) << "cell " << c.cell;
    frames(10);
  }
  // An enemy standing exactly at the wall face is at the wall: not hit.
  clearLevel();
  // The face of cell 7 is at 448, the same depth of 96 as the enemy. An enemy therefore has to be
  // strictly nearer than the wall to be hit.
  setCell(7, 5, 2);
  const int32_t atFace = still(7 * 64, 352);
  frame({kVkControl});
  EXPECT_EQ(entityRuntime.hitPoints[atFace], 100);
}

// The cell the player stands in follows a different rule from the cells ahead: a closed door or
// glass stops the shot at once, but a portal, which blocks from outside, lets it leave.
TEST_F(WeaponTest, ThePlayersOwnCell) {
  const BlockCase cases[] = {{DoorClosed, true}, {Glass, true}, {PortalCell, false},
                             {DoorOpen, false}};
  for (const BlockCase& c : cases) {
    clearLevel();
    place(352, 352, 0);
    setCell(5, 5, c.cell);
    const int32_t i = still(452, 352);
    frame({kVkControl});
    EXPECT_EQ(entityRuntime.hitPoints[i] == 100, c.stops) << "own cell " << c.cell;
    frames(10);
  }
}

struct TraceCase {
  int32_t x, y, angle;
  int32_t wallX, wallY;   // one extra wall cell; -1 = only the border
  uint32_t distance;      // rayUnits
};

// Distances are world units times 256, measured to the near face of the wall cell. Looking along
// +x that is the cell's left edge (8 * 64 = 512); looking along -x it is the right edge (3 * 64 =
// 192 for cell 2). With no extra wall the ray ends at the border column, 31 * 64 = 1984. On the
// diagonal, a wall in any of the three cells beyond the first corner stops the ray at that corner.
TEST_F(WeaponTest, TraceWallDistance) {
  const TraceCase cases[] = {
      {352, 352, 0, -1, -1, (1984 - 352) * 256},
      {352, 352, 0, 8, 5, (512 - 352) * 256},
      {352, 352, 256, 2, 5, (352 - 192) * 256},
      {352, 352, 128, 5, 8, (512 - 352) * 256},
      {352, 352, 384, 5, 2, (352 - 192) * 256},
      {340, 352, 0, 6, 5, (384 - 340) * 256},
      {340, 352, 256, 4, 5, (340 - 320) * 256},
      // Diagonal from a cell centre: 2^30 / 46341 = 23170 a cell, 11585 to the first corner,
      // where the cell across the x line is looked at first.
      {352, 352, 64, 6, 5, 11585},
      {352, 352, 64, 5, 6, 11585},
      {352, 352, 64, 6, 6, 11585},
      {352, 352, 64, 7, 7, 11585 + 23170},
  };
  for (const TraceCase& c : cases) {
    clearLevel();
    if (c.wallX >= 0) setCell(c.wallX, c.wallY, 3);
    place(c.x, c.y, c.angle);
    EXPECT_EQ(traceWallDistance(), c.distance)
        << "(" << c.x << ", " << c.y << ") angle " << c.angle << " wall " << c.wallX << ","
        << c.wallY;
  }
  clearLevel();
  place(352, 352, 0);
  setCell(5, 5, DoorClosed);
  EXPECT_EQ(traceWallDistance(), 0u);
  setCell(5, 5, PortalCell);
  EXPECT_EQ(traceWallDistance(), (1984u - 352u) * 256u);
}

TEST_F(WeaponTest, TraceNeverRunsAwayFromAnyCell) {
  // Every position and heading inside the grid meets a wall within the crossing limit.
  mapGrid = MapGrid{};
  // Steps of 7 and 97 share no factor with 512 and 64, so the headings are mostly off the axes and
  // the positions fall at varying offsets inside their cells. The upper bound is twice the grid's
  // side, more than its diagonal of about 1.41 sides.
  for (int32_t angle = 0; angle < 512; angle += 7) {
    for (int32_t p = 5; p < 2048; p += 97) {
      place(p, 2047 - p, angle);
      const uint32_t d = traceWallDistance();
      EXPECT_GT(d, 0u);
      EXPECT_LT(d, 2048u * 2u * 256u);
    }
  }
}

struct Blocker {
  const char* name;
  void (*set)();
};

// The same setup and keys run once unblocked and once per blocker. The control case shows that the
// tick really would have changed things, without which the unchanged values below would prove
// nothing.
TEST_F(WeaponTest, TheWorldStandsStillInEveryBlockedTick) {
  const Blocker blockers[] = {
      {"nothing (the control case: everything moves)", [] {}},
      {"dead", [] { playerStats.dead = 1; }},
      {"cutscene", [] { cutscene.active = 1; }},
      {"fading out", [] { transitionState = FadingOut; fadeStep = 4; }},
      {"fading in", [] { transitionState = FadingIn; fadeStep = 9; }},
  };
  for (const Blocker& b : blockers) {
    clearLevel();
    place(352, 352, 0);
    playerStats = PlayerStats{};
    playerStats.health = 50;
    playerStats.fireCooldown = 3;
    playerStats.muzzleFlash = 2;
    playerStats.damageFlash = 4;
    const int32_t attacker = addEnemy(362, 362);
    const int32_t chaser = addEnemy(552, 352);
    addEntity(352, 352, 14);
    entityRuntime.timer[attacker] = 34;   // would hit in this tick
    b.set();
    frame({kVkW, kVkLeft, kVkControl, kVkShift});
    // The control case is recognised by the first letter of its name, so no other blocker's name
    // may start with 'n'. Its health shows two effects in one tick: the pickup adds 25 and the
    // attacker takes 8, giving 67.
    if (b.name[0] == 'n') {
      EXPECT_EQ(playerStats.health, 50 + 25 - 8);
      EXPECT_EQ(playerStats.fireCooldown, 2);
      EXPECT_NE(playerPose.angle, 0);
      EXPECT_NE(entities[chaser].x, 552);
      continue;
    }
    EXPECT_EQ(playerPose.posX, 352) << b.name;
    EXPECT_EQ(playerPose.angle, 0) << b.name;
    EXPECT_EQ(playerStats.health, 50) << b.name;
    EXPECT_EQ(playerStats.ammo, 50) << b.name;
    EXPECT_EQ(playerStats.fireCooldown, 3) << b.name;
    EXPECT_EQ(playerStats.muzzleFlash, 2) << b.name;
    EXPECT_EQ(playerStats.damageFlash, 4) << b.name;
    EXPECT_EQ(entityRuntime.timer[attacker], 34) << b.name;
    EXPECT_EQ(entities[chaser].x, 552) << b.name;
    // Index 2 is the health pickup, added third. It lies under the player, who is short of health,
    // so only the block keeps it from being taken.
    EXPECT_EQ(entities[2].sprite, 14u) << b.name;
  }
}

}  // namespace
