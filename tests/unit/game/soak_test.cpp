// Soak: 200,000 ticks of seeded random keys and focus changes over two levels linked by
// portals, with enemies, pickups, keys, doors and glass, checking the invariants every tick.
// Every tick runs the real input, player, entity, weapon and transition updates; every
// kDrawEvery-th tick is a whole frame with drawing (drawing dominates the cost under ASan).
#include <unistd.h>

#include <filesystem>
#include <random>

#include "game/game_fixture.h"

namespace {

constexpr int32_t kSoakTicks = 200000;
constexpr int32_t kDrawEvery = 128;

class SoakTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    previousDir = std::filesystem::current_path();
    dir = std::filesystem::temp_directory_path() /
          ("torva-soak-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "assets");
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    std::filesystem::current_path(previousDir);
    std::filesystem::remove_all(dir);
  }

  // A maze-ish level: walls, doors, glass, a portal cell and a portal on open floor, eight
  // enemies (one fast, one with a wide radius), health, ammo and keys.
  static void buildSoakLevel(const char* otherLevel) {
    clearLevel();
    for (int32_t y = 4; y < 28; ++y) setCell(10, y, 2);
    for (int32_t x = 12; x < 30; ++x) setCell(x, 14, 3);
    setCell(10, 8, DoorClosed);
    setCell(10, 20, DoorOpen);
    setCell(20, 14, DoorClosed);
    setCell(15, 14, Glass);
    setCell(25, 14, Glass);
    // Doors and portals around the start cells (2, 2) and (3, 3), where a random walk stays.
    setCell(4, 1, DoorClosed);
    setCell(1, 4, DoorOpen);
    setCell(5, 4, DoorClosed);
    setCell(3, 6, Glass);
    setCell(6, 2, PortalCell);
    portalCount = 3;
    portals[0] = Portal{6, 2, {}, 3, 3, 0, 1, 0};
    std::snprintf(portals[0].levelName, sizeof portals[0].levelName, "%s", otherLevel);
    portals[1] = Portal{28, 28, {}, 26, 5, 256, 0, 0};
    std::snprintf(portals[1].levelName, sizeof portals[1].levelName, "%s", otherLevel);
    portals[2] = Portal{2, 6, {}, 2, 2, 100, 0, 0};   // on open floor, loads at once
    std::snprintf(portals[2].levelName, sizeof portals[2].levelName, "%s", otherLevel);
    const int32_t enemies[][2] = {{6, 10}, {15, 5}, {25, 8}, {18, 20}, {26, 25}, {4, 18},
                                  {13, 27}, {22, 3}};
    for (const auto& e : enemies) addEnemy(e[0] * 64 + 32, e[1] * 64 + 32);
    entities[1].behavior = 0x00060301;   // fast and tough enough for three-plus shots
    entities[6].behavior = 0x10000001;   // chases from 16 cells
    addEntity(3 * 64 + 10, 12 * 64 + 40, 14);
    addEntity(8 * 64 + 32, 3 * 64 + 32, 15);
    addEntity(20 * 64 + 32, 10 * 64 + 32, 15);
    addEntity(17 * 64 + 32, 24 * 64 + 32, 7, Key);
    addEntity(28 * 64 + 32, 20 * 64 + 32, 14);
    addEntity(12 * 64 + 32, 12 * 64 + 32, 9);   // scenery
    resetEntities();
  }

  std::filesystem::path previousDir;
  std::filesystem::path dir;
};

TEST_F(SoakTest, RandomKeysKeepEveryInvariant) {
  buildSoakLevel("soak_b.dat");
  const int32_t soakEntities = entityCount;
  writeLevelFile("assets/soak_a.dat", 2, 2, 0);
  buildSoakLevel("soak_a.dat");
  for (int32_t y = 4; y < 28; ++y) setCell(10, y, Empty);   // the second level differs
  writeLevelFile("assets/soak_b.dat", 3, 3, 128);
  std::snprintf(shell.commandArg, sizeof shell.commandArg, "soak_a.dat");
  startLevel();   // the restart after a death comes back here too
  const bool levelsLoad = entityCount == soakEntities && playerPose.posX == 2 * 64 + 32;
  if (!levelsLoad) {
    // Without a level loader the soak still runs on the level built in memory.
    buildSoakLevel("soak_b.dat");
    place(2 * 64 + 32, 2 * 64 + 32, 0);
  }

  std::mt19937 random(20261220);
  const int32_t keys[] = {kVkW, kVkUp, kVkS, kVkDown, kVkA, kVkD, kVkLeft, kVkRight,
                          kVkShift, kVkE, kVkSpace, kVkControl, kVkLButton, kVkR, kVkM, kVkC,
                          kVkTab, kVkF12};
  // Per-tick chances, in 1/1000, of pressing a key that is up and of releasing one that is
  // down: movement is held long, the rest is tapped.
  const int32_t pressChance[] = {40, 10, 25, 10, 30, 30, 40, 40, 20, 15, 10, 15, 15, 10, 5,
                                 2, 6, 0};
  const int32_t releaseChance[] = {50, 50, 60, 60, 60, 60, 80, 80, 50, 300, 300, 300, 300, 300,
                                   300, 300, 300, 1000};
  std::uniform_int_distribution<int32_t> perMille(0, 999);

  int32_t deaths = 0, restarts = 0, kills = 0, shots = 0, doorChanges = 0, fades = 0;
  int32_t loads = 0;
  // The two levels differ in cell (10, 5): a wall in the first one only.
  auto loadedLevelOf = [] { return cellAt(10, 5); };
  int32_t lastLevel = loadedLevelOf();
  int32_t lastScore = playerStats.score;
  int32_t lastKeys = playerStats.keys;
  int32_t lastCell = (playerPose.posY >> 6) * 32 + (playerPose.posX >> 6);
  int32_t lastDead = 0;
  int32_t doorCells = 0;
  for (uint8_t c : mapGrid.cells) doorCells += c == DoorClosed ? 1 : 0;

  for (int32_t tick = 0; tick < kSoakTicks; ++tick) {
    for (size_t k = 0; k < std::size(keys); ++k) {
      bool& down = headlessState.keyDown[keys[k]];
      if (perMille(random) < (down ? releaseChance[k] : pressChance[k])) down = !down;
    }
    if (perMille(random) < 2) headlessState.foreground = !headlessState.foreground;

    const TransitionState transitionBefore = transitionState;
    if (tick % kDrawEvery == 0) {
      frameTick();
    } else {
      simulateTick();
      inputState.screenshotRequest = 0;
      updateTransition();
    }

    const PlayerStats& ps = playerStats;
    const int32_t cx = playerPose.posX >> 6;
    const int32_t cy = playerPose.posY >> 6;
    const int32_t cell = cellAt(cx, cy);
    ASSERT_GE(playerPose.angle, 0) << "tick " << tick;
    ASSERT_LE(playerPose.angle, 511) << "tick " << tick;
    ASSERT_TRUE(cx >= 0 && cx < 32 && cy >= 0 && cy < 32) << "tick " << tick;
    // Movement never enters a solid cell; only the use key can shut a door on the player.
    if (cell != Empty && cell != DoorOpen && cell != PortalCell) {
      ASSERT_EQ(cell, DoorClosed) << "tick " << tick << " cell " << cx << "," << cy;
      ASSERT_EQ(cy * 32 + cx, lastCell) << "tick " << tick << ": moved into a closed door";
    }
    ASSERT_GE(ps.health, 0) << "tick " << tick;
    ASSERT_LE(ps.health, 100) << "tick " << tick;
    ASSERT_EQ(ps.health == 0, ps.dead != 0) << "tick " << tick;
    ASSERT_GE(ps.ammo, 0) << "tick " << tick;
    ASSERT_LE(ps.ammo, 99) << "tick " << tick;
    ASSERT_GE(ps.score, lastScore) << "tick " << tick;
    ASSERT_GE(ps.keys, lastKeys) << "tick " << tick;
    ASSERT_TRUE(ps.fireCooldown >= 0 && ps.fireCooldown <= 12) << "tick " << tick;
    ASSERT_TRUE(ps.muzzleFlash >= 0 && ps.muzzleFlash <= 5) << "tick " << tick;
    ASSERT_TRUE(ps.damageFlash >= 0 && ps.damageFlash <= 6) << "tick " << tick;
    ASSERT_TRUE(fadeStep >= 0 && fadeStep <= 16) << "tick " << tick;
    ASSERT_TRUE(entityCount >= 0 && entityCount <= kMaxEntities);
    for (int32_t i = 0; i < entityCount; ++i) {
      ASSERT_TRUE(entities[i].x >= 0 && entities[i].x <= 2047) << "tick " << tick << " e" << i;
      ASSERT_TRUE(entities[i].y >= 0 && entities[i].y <= 2047) << "tick " << tick << " e" << i;
      const int32_t ai = entityRuntime.aiState[i];
      ASSERT_TRUE(ai == AiIdle || ai == Chasing || ai == AiDead) << "tick " << tick;
      ASSERT_GE(entityRuntime.hitPoints[i], 0) << "tick " << tick;
    }

    deaths += ps.dead != 0 && lastDead == 0;
    restarts += ps.dead == 0 && lastDead != 0;
    kills += ps.score - lastScore >= 100;
    shots += ps.muzzleFlash == 5;
    fades += transitionBefore == Idle && transitionState == FadingOut;
    const int32_t loadedLevel = loadedLevelOf();
    loads += loadedLevel != lastLevel;
    lastLevel = loadedLevel;
    int32_t nowDoors = 0;
    for (uint8_t c : mapGrid.cells) nowDoors += c == DoorClosed ? 1 : 0;
    doorChanges += nowDoors != doorCells;
    doorCells = nowDoors;
    lastScore = ps.score;
    lastKeys = ps.keys;
    lastCell = cy * 32 + cx;
    lastDead = ps.dead;
  }
  // The run must actually have exercised the game, or the invariants prove little.
  EXPECT_GT(deaths, 3);
  EXPECT_GT(restarts, 3);
  EXPECT_GT(kills, 0);
  EXPECT_GT(shots, 100);
  EXPECT_GT(playerStats.score + playerStats.keys, 0);
  if (levelsLoad) {
    EXPECT_GT(doorChanges, 3);
    EXPECT_GT(fades, 0);
    EXPECT_GT(loads, 1);
  }
  std::printf("soak: %d deaths, %d restarts, %d kills, %d shots, %d door changes, %d fades, "
              "%d level changes\n", deaths, restarts, kills, shots, doorChanges, fades, loads);
}

}  // namespace
