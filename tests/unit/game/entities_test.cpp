// Entities over whole frames: the behaviour word, pickups and their reach, enemy chase, walls
// and the attack rhythm, bodies, the player's death and the restart.
#include "game/game_fixture.h"

namespace {

using EntitiesTest = GameTest;

// One row for the entity setup: a sprite slot and a behaviour word go in, and the four values
// derived from them are expected out. In the word, byte 0 is the kind, byte 1 the hit points, byte
// 2 the speed and byte 3 the range in cells of 64 units.
struct BehaviourCase {
  uint32_t sprite;
  uint32_t behavior;
  int32_t kind, hitPoints, speed, range;
};

// A zero byte stands for a default: 100 hit points, speed 2, range 384. 0x0A030201 gives kind 1, 2
// hit points, speed 3 and 10 * 64 = 640. The sprite chooses the kind only when the whole word is
// zero, so 256 on sprite 13 is no enemy.
TEST_F(EntitiesTest, BehaviourWordAndSpriteFallback) {
  const BehaviourCase cases[] = {
      {13, 0, Enemy, 100, 2, 384},
      {14, 0, HealthPickup, 100, 2, 384},
      {15, 0, AmmoPickup, 100, 2, 384},
      {12, 0, KindNone, 100, 2, 384},
      {0, 0, KindNone, 100, 2, 384},
      {13, 256, KindNone, 1, 2, 384},               // byte 1 only: scenery with 1 hit point
      {3, 0x04, Key, 100, 2, 384},
      {3, 0x0A030201, Enemy, 2, 3, 640},
      {13, 0xFF000001, Enemy, 100, 2, 16320},
      {13, 0x000000FE, 254, 100, 2, 384},           // an unknown kind behaves like None
      {14, 0x00500001, Enemy, 100, 80, 384},        // the word wins over the sprite slot
  };
  for (const BehaviourCase& c : cases) {
    clearLevel();
    addEntity(0, 0, 2);   // a neighbour, to see that each slot is derived from its own record
    const int32_t i = addEntity(100, 100, c.sprite, c.behavior);
    EXPECT_EQ(entityRuntime.kind[i], c.kind) << std::hex << c.behavior;
    EXPECT_EQ(entityRuntime.hitPoints[i], c.hitPoints) << std::hex << c.behavior;
    EXPECT_EQ(entityRuntime.speed[i], c.speed) << std::hex << c.behavior;
    EXPECT_EQ(entityRuntime.range[i], c.range) << std::hex << c.behavior;
    EXPECT_EQ(entityRuntime.aiState[i], AiIdle);
    EXPECT_EQ(entityRuntime.timer[i], 0);
  }
  // Slots past entityCount get the defaults too.
  entityRuntime.kind[20] = 7;
  // Leftovers in an unused slot must not reach an entity added there later, so the reset has to
  // cover the slots beyond the live ones.
  entityRuntime.timer[20] = 9;
  resetEntities();
  EXPECT_EQ(entityRuntime.kind[20], 0);
  EXPECT_EQ(entityRuntime.timer[20], 0);
  EXPECT_EQ(entityRuntime.hitPoints[20], 100);
}

// A pickup that would have no effect stays in place. From 90 the 25 points would reach 115 and are
// cut to 100, while the score still rises by the full 25. Taking it clears both sprite and kind,
// which is why the last frame at 50 heals nothing.
TEST_F(EntitiesTest, HealthPickup) {
  place(800, 800);
  const int32_t i = addEntity(800, 800, 14);
  frame();
  EXPECT_EQ(entities[i].sprite, 14u) << "not taken at full health";
  playerStats.health = 90;
  frame();
  EXPECT_EQ(playerStats.health, 100) << "capped at the maximum";
  EXPECT_EQ(playerStats.score, 25);
  EXPECT_EQ(entities[i].sprite, 0u);
  EXPECT_EQ(entityRuntime.kind[i], KindNone);
  playerStats.health = 50;
  frame();
  EXPECT_EQ(playerStats.health, 50) << "taken once only";
}

TEST_F(EntitiesTest, AmmoPickupIsTakenEvenAtTheMaximum) {
  place(800, 800);
  playerStats.ammo = 99;
  const int32_t i = addEntity(800, 800, 15);
  frame();
  EXPECT_EQ(entities[i].sprite, 0u);
  EXPECT_EQ(playerStats.ammo, 99);
  EXPECT_EQ(playerStats.score, 10);
  playerStats.ammo = 10;
  addEntity(800, 800, 15);
  frame();
  EXPECT_EQ(playerStats.ammo, 30);
}

// One frame handles every entity within reach, not just the first. The offsets of 10 and 30 units
// are all below the limit of 32, and the gains add up: 70 + 25 health, 50 + 20 ammo.
TEST_F(EntitiesTest, KeysAndSeveralPickupsInOneTick) {
  place(800, 800);
  playerStats.health = 70;
  addEntity(790, 810, 3, Key);
  addEntity(810, 790, 3, Key);
  addEntity(800, 800, 14);
  addEntity(830, 830, 15);
  frame();
  EXPECT_EQ(playerStats.keys, 2);
  EXPECT_EQ(playerStats.health, 95);
  EXPECT_EQ(playerStats.ammo, 70);
  EXPECT_EQ(playerStats.score, 50 + 50 + 25 + 10);
  for (int32_t i = 0; i < entityCount; ++i) EXPECT_EQ(entities[i].sprite, 0u) << i;
}

// Both axis distances must be below 32, each taken alone. The corner (31, 31) is about 44 units
// away and still counts, which a circular test of radius 32 would refuse.
TEST_F(EntitiesTest, ReachIsASquare) {
  struct { int32_t dx, dy; bool taken; } cases[] = {
      {31, 31, true}, {-31, -31, true}, {31, -31, true}, {32, 0, false}, {0, 32, false},
      {-32, 0, false}, {0, -32, false}, {32, 32, false}, {0, 0, true},
  };
  for (const auto& c : cases) {
    clearLevel();
    place(800, 800);
    addEntity(800 - c.dx, 800 - c.dy, 3, Key);
    frame();
    EXPECT_EQ(playerStats.keys, c.taken ? 1 : 0) << c.dx << "," << c.dy;
    // Each case expects a count of 0 or 1, so the next one has to start from no keys.
    playerStats.keys = 0;
  }
}

TEST_F(EntitiesTest, EnemyChasesWithinRangeAndHasADeadZone) {
  place(800, 800);
  const int32_t far = addEnemy(800 + 385, 800);   // just outside the six-cell radius
  const int32_t near = addEnemy(800 + 200, 800 - 10);
  frame();
  EXPECT_EQ(entities[far].x, 800 + 385);
  EXPECT_EQ(entityRuntime.aiState[far], AiIdle);
  EXPECT_EQ(entities[near].x, 800 + 198);
  EXPECT_EQ(entities[near].y, 790) << "within 16 on y: no step on that axis";
  EXPECT_EQ(entityRuntime.aiState[near], Chasing);

  // Inside the 33 x 33 box it stands still.
  clearLevel();
  place(800, 800);
  // Exactly 16 away on both axes, the last distance at which no step is taken. Being in range
  // still makes it Chasing, which the check after the player leaves relies on.
  const int32_t boxed = addEnemy(816, 784);
  frames(5);
  EXPECT_EQ(entities[boxed].x, 816);
  EXPECT_EQ(entities[boxed].y, 784);
  // It never goes back to Idle.
  place(1500, 1500);
  frame();
  EXPECT_EQ(entityRuntime.aiState[boxed], Chasing);
}

TEST_F(EntitiesTest, RangeDeadZoneAndReachBoundaries) {
  place(800, 800);
  const int32_t atRange = addEnemy(800, 800 + 384);   // d2 = 384 * 384: chases
  const int32_t past = addEnemy(800 + 17, 800 + 16);  // steps on x only
  const int32_t atReach = addEnemy(800 - 48, 800);    // d2 = 2304: the count starts
  // Its step brings it to 47 units in this same frame, so a distance measured after moving would
  // already start the count.
  const int32_t outside = addEnemy(800, 800 - 49);    // d2 = 2401: not yet
  frame();
  EXPECT_EQ(entities[atRange].y, 800 + 382);
  EXPECT_EQ(entityRuntime.aiState[atRange], Chasing);
  EXPECT_EQ(entities[past].x, 800 + 15);
  EXPECT_EQ(entities[past].y, 800 + 16);
  EXPECT_EQ(entityRuntime.timer[atReach], 1);
  EXPECT_EQ(entityRuntime.timer[outside], 0) << "the distance before the step counts";
  EXPECT_EQ(entityRuntime.timer[atRange], 0);
}

// At 2 units a tick the enemy needs 16 ticks from 800 to 768, the left edge of column 12. The next
// step to 766 would enter column 11, so a solid cell holds it at 768; otherwise 60 ticks take it
// to 680, past the cell.
TEST_F(EntitiesTest, EnemySolidCellsAndWideSteps) {
  struct { int32_t cell; bool passes; } cases[] = {
      {Empty, true}, {DoorOpen, true}, {DoorClosed, false}, {Glass, false},
      {PortalCell, false}, {3, false},
  };
  for (const auto& c : cases) {
    clearLevel();
    setCell(11, 12, c.cell);
    place(9 * 64 + 32, 12 * 64 + 32);
    const int32_t i = addEnemy(12 * 64 + 32, 12 * 64 + 32);
    frames(60);
    if (c.passes) {
      EXPECT_LT(entities[i].x, 11 * 64) << "cell " << c.cell;
    } else {
      EXPECT_EQ(entities[i].x, 12 * 64) << "cell " << c.cell << ": flush against it";
    }
  }
  // Faster than a cell per tick: only the destination cell is tested.
  clearLevel();
  setCell(12, 12, 3);
  place(5 * 64 + 32, 12 * 64 + 32);
  // Speed 80 and a range of ten cells: the player is 488 units away, beyond the default 384. The
  // step goes from 840 in column 13 to 760 in column 11, and column 12 is never looked at.
  const int32_t i = addEntity(13 * 64 + 8, 12 * 64 + 32, 13, 0x0A500001);
  frame();
  EXPECT_EQ(entities[i].x, 13 * 64 + 8 - 80) << "over the wall in cell 12";
}

TEST_F(EntitiesTest, TheYStepIsTestedFromTheXJustTaken) {
  // From (769, 831) the x step to 767 enters column 11; the y step to 833 is then tested in
  // row 13 of column 11, not of column 12.
  struct { int32_t wallX; int32_t y; } cases[] = {{11, 831}, {12, 833}};
  for (const auto& c : cases) {
    clearLevel();
    setCell(c.wallX, 13, 2);
    place(9 * 64 + 32, 15 * 64 + 32);
    const int32_t i = addEnemy(769, 831);
    frame();
    EXPECT_EQ(entities[i].x, 767) << "wall in column " << c.wallX;
    EXPECT_EQ(entities[i].y, c.y) << "wall in column " << c.wallX;
  }
}

TEST_F(EntitiesTest, AttackRhythm) {
  place(800, 800);
  const int32_t i = addEnemy(800 + 60, 800 + 10);
  // It walks in at 2 a tick; the first tick measured within 48 units starts the count.
  int32_t firstInReach = -1;
  int32_t firstHit = -1;
  // The distance is read before the frame runs, as the enemy itself measures it. With y fixed at
  // 10 off, x has to shrink from 60 to 46 (2116 + 100 <= 2304), so reach begins at t = 7 and the
  // hit comes at t = 41.
  for (int32_t t = 0; t < 200 && firstHit < 0; ++t) {
    const int32_t dx = entities[i].x - 800;
    const int32_t dy = entities[i].y - 800;
    if (firstInReach < 0 && dx * dx + dy * dy <= 2304) firstInReach = t;
    frame();
    if (playerStats.health < 100) firstHit = t;
  }
  ASSERT_GE(firstInReach, 0);
  EXPECT_EQ(firstHit - firstInReach, 34) << "the hit lands in the 35th tick within reach";
  EXPECT_EQ(playerStats.health, 92);
  EXPECT_EQ(playerStats.damageFlash, 5) << "set to 6, already counted down by the weapon";
  frames(34);
  EXPECT_EQ(playerStats.health, 92);
  frame();
  EXPECT_EQ(playerStats.health, 84) << "then every 35 ticks";

  // Out of reach the count is kept; back in reach it resumes.
  frames(20);
  const int32_t kept = entityRuntime.timer[i];
  EXPECT_EQ(kept, 20);
  place(1800, 800);
  frames(5);
  EXPECT_EQ(entityRuntime.timer[i], kept);
  place(entities[i].x, entities[i].y);
  // The kept 20 plus these 14 make 34, one short of the hit; a count restarted from zero would
  // need 35 frames here.
  frames(14);
  EXPECT_EQ(playerStats.health, 84);
  frame();
  EXPECT_EQ(playerStats.health, 76);
}

TEST_F(EntitiesTest, ThirteenHitsKillAndLaterEntitiesWaitThatTick) {
  place(800, 800);
  addEnemy(805, 805);
  addEnemy(795, 795);
  // With 17 already counted it first hits after 18 ticks and the other enemy after 35, so these
  // two never strike in the same frame.
  entityRuntime.timer[1] = 17;                  // the second enemy hits on its own timer
  const int32_t walker = addEnemy(1100, 800);   // chasing, far from reach
  int32_t hits = 0;
  int32_t walkerX = 0;
  for (int32_t t = 0; t < 400 && playerStats.dead == 0; ++t) {
    const int32_t before = playerStats.health;
    walkerX = entities[walker].x;
    frame();
    // Rounding up counts the last, partial hit: twelve hits of 8 leave 4 health, and (4 + 7) / 8
    // is 1.
    if (playerStats.health < before) hits += (before - playerStats.health + 7) / 8;
  }
  EXPECT_EQ(hits, 13);
  EXPECT_EQ(playerStats.health, 0);
  EXPECT_EQ(playerStats.dead, 1);
  EXPECT_EQ(entities[walker].x, walkerX) << "entities after the killing one wait that tick";
  // A hit the player survives shows 5 at the end of its frame; here the countdown is skipped from
  // the killing frame on.
  EXPECT_EQ(playerStats.damageFlash, 6) << "frozen while dead";
  frames(50);
  EXPECT_EQ(playerStats.damageFlash, 6);
  EXPECT_EQ(entities[walker].x, walkerX);
}

TEST_F(EntitiesTest, BodyIsRemovedAfter120Ticks) {
  place(800, 800);
  const int32_t i = addEnemy(1000, 1000);
  // The player is about 283 units away, within range, so a living enemy would chase; standing
  // still is due to the state alone.
  entityRuntime.aiState[i] = AiDead;
  frames(119);
  EXPECT_EQ(entities[i].sprite, 13u);
  EXPECT_EQ(entities[i].x, 1000) << "a body does not move";
  frame();
  // Only the sprite is cleared. Kind and state stay, unlike a taken pickup, whose kind is reset as
  // well.
  EXPECT_EQ(entities[i].sprite, 0u);
  EXPECT_EQ(entityRuntime.kind[i], Enemy);
  EXPECT_EQ(entityRuntime.aiState[i], AiDead);
}

TEST_F(EntitiesTest, RestartKeepsScoreAndKeys) {
  playerStats.dead = 1;
  playerStats.health = 0;
  playerStats.ammo = 3;
  playerStats.score = 1234;
  playerStats.keys = 2;
  playerStats.damageFlash = 6;
  playerStats.fireCooldown = 4;
  playerStats.muzzleFlash = 2;
  frames(5);
  EXPECT_EQ(playerStats.dead, 1) << "only R is listened to";
  frame({kVkR});
  EXPECT_EQ(playerStats.dead, 0);
  EXPECT_EQ(playerStats.health, 100);
  EXPECT_EQ(playerStats.ammo, 50);
  EXPECT_EQ(playerStats.damageFlash, 0);
  EXPECT_EQ(playerStats.score, 1234);
  EXPECT_EQ(playerStats.keys, 2);
  // These two show that the restart leaves the weapon's counters alone and that none of the six
  // frames counted them down.
  EXPECT_EQ(playerStats.muzzleFlash, 2);
  EXPECT_EQ(playerStats.fireCooldown, 4);
  // R while alive does nothing.
  playerStats.health = 40;
  // A frame without keys releases R, so the next one is a new press.
  frame();
  frame({kVkR});
  EXPECT_EQ(playerStats.health, 40);
}

}  // namespace
