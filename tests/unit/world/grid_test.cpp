// The cell grid queries and the level built into the code.
#include <string>

#include "world/world_support.h"

using namespace worldtest;

namespace {

TEST_F(EngineTest, CellQueriesCloseTheWorld) {
  setCell(31, 31, 9);
  EXPECT_EQ(cellAt(31, 31), 9);
  EXPECT_EQ(cellAt(-1, 0), 1);
  EXPECT_EQ(cellAt(32, 5), 1);
  EXPECT_EQ(cellAt(3, 32), 1);
  EXPECT_EQ(cellAt(INT32_MIN, INT32_MAX), 1);

  // A level whose border is open still meets walls beyond it.
  EXPECT_EQ(cellAt(0, 0), 0);
  EXPECT_EQ(cellAt(0, -1), 1);

  const MapGrid before = mapGrid;
  setCell(32, 0, DoorClosed);
  setCell(0, -1, DoorClosed);
  setCell(-1, 31, DoorClosed);
  EXPECT_EQ(std::memcmp(&before, &mapGrid, sizeof mapGrid), 0);

  setCell(3, 3, 0x106);
  EXPECT_EQ(cellAt(3, 3), DoorOpen);
  EXPECT_EQ(mapGrid.cells[3 + 3 * 32], DoorOpen);
}

TEST(Grid, Solidity) {
  for (int32_t v = 0; v <= 15; ++v) {
    EXPECT_EQ(isSolid(v), v != 0 && v != 6) << v;
  }
}

TEST_F(EngineTest, BuiltinLevelMatchesTheMap) {
  const char* const rows[32] = {
      "11111111111111111111111111111111", "1...................2..........1",
      "1...................2..........1", "1...................2..........1",
      "1...7..7............2..........1", "1...................2..........1",
      "1...................2..........1", "1...................2..........1",
      "1333333333D3333333332..........1", "1...................2..........1",
      "1...................2..........1", "1...................2..........1",
      "1....4.........4....2..........1", "1...................2..........1",
      "1..............................1", "1...................2..........1",
      "1...................2..........1", "1...................2..........1",
      "1.......7...7.......2..........1", "1...................2..........1",
      "1...................2..........1", "1...................2..........1",
      "1...................2..........1", "1...................2..........1",
      "1....33D33..........2..........1", "1..............................1",
      "1..............................1", "1..............................1",
      "1..............................1", "1..............................1",
      "1..............................1", "11111111111111111111111111111111",
  };
  // Leftovers of an earlier level: the cells, the records and the state around them.
  for (uint8_t& c : mapGrid.cells) c = 12;
  entities[0].sprite = 9;
  portals[3].cellX = 7;
  entityCount = 5;
  portalCount = 3;
  eventCount = 4;
  textCount = 2;
  cutscene.autostartPending = 1;
  cutscene.active = 1;
  playerPose = {900, 901, 300};
  ceilingColor = 1;
  floorColor = 2;
  playerStats.score = 77;
  loadErrorTimer = 40;
  transitionState = FadingIn;
  fadeStep = 9;
  lastTriggerCell = 5;

  buildBuiltinLevel();
  for (int32_t y = 0; y < 32; ++y) {
    std::string row;
    for (int32_t x = 0; x < 32; ++x) {
      const int32_t v = cellAt(x, y);
      row += v == 0 ? '.' : v == DoorClosed ? 'D' : static_cast<char>('0' + v);
    }
    EXPECT_EQ(row, rows[y]) << "row " << y;
  }
  EXPECT_EQ(cellAt(20, 8), 2);
  EXPECT_EQ(cellAt(20, 14), 0);
  EXPECT_EQ(playerPose.posX, 160);
  EXPECT_EQ(playerPose.posY, 160);
  EXPECT_EQ(playerPose.angle, 0);
  EXPECT_EQ(entityCount, 0);
  EXPECT_EQ(portalCount, 0);
  EXPECT_EQ(eventCount, 0);
  EXPECT_EQ(textCount, 0);
  EXPECT_EQ(cutscene.autostartPending, 0u);
  EXPECT_EQ(cutscene.active, 0u);
  EXPECT_EQ(lastTriggerCell, -1);
  EXPECT_EQ(ceilingColor, 0x383838u);
  EXPECT_EQ(floorColor, 0x222222u);
  ASSERT_EQ(headlessState.sounds.size(), 1u);   // the cutscene stop stops any sound
  EXPECT_EQ(headlessState.sounds[0].path, "");
  // Only the counts go: the records, the stats, the message and the transition stay.
  EXPECT_EQ(entities[0].sprite, 9u);
  EXPECT_EQ(portals[3].cellX, 7);
  EXPECT_EQ(playerStats.score, 77);
  EXPECT_EQ(loadErrorTimer, 40);
  EXPECT_EQ(transitionState, FadingIn);
  EXPECT_EQ(fadeStep, 9);
}

// The walk set-up the ray caster and the weapon share, worked by hand: 65536 (1.0) crosses a
// line every 16384 rayUnits (64 world units of 256); from x = 160 (32 into its cell) the first
// line is 32 units away either way; from a grid line it is a whole cell ahead, 0 behind.
TEST(GridWalk, AxisSetUp) {
  const struct {
    int32_t dir, pos;
    GridAxis expected;
  } cases[] = {
      {65536, 160, {16384, 8192, 1}},
      {-65536, 160, {16384, 8192, -1}},
      {65536, 128, {16384, 16384, 1}},
      {-65536, 128, {16384, 0, -1}},
      {804, 170, {1335499, 459077, 1}},      // 2^30 / 804; 170 is 42 into its cell: 22 ahead
      {-804, 170, {1335499, 876421, -1}},    // and 42 behind
      {0, 170, {kNoCrossing, kNoCrossing, 1}},
  };
  for (const auto& c : cases) {
    const GridAxis a = startGridAxis(c.dir, c.pos);
    EXPECT_EQ(a.delta, c.expected.delta) << c.dir << " at " << c.pos;
    EXPECT_EQ(a.side, c.expected.side) << c.dir << " at " << c.pos;
    EXPECT_EQ(a.step, c.expected.step) << c.dir << " at " << c.pos;
  }
}

}  // namespace
