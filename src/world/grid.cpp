// The cell grid, its queries, the level colours and the level built into the code.
#include "base/base.h"
#include "world/world.h"

// Keeps the live cells in row order and lets setCell ignore coordinates outside the grid.
// buildBuiltinWorld lays walls first and then overwrites single cells with doors, so that order
// matters. It empties the record lists by their counts alone; the old records stay in their
// arrays.
MapGrid mapGrid;
Color ceilingColor = kStartCeilingColor;
Color floorColor = kStartFloorColor;

void setCell(int32_t x, int32_t y, int32_t value) {
  if (x < 0 || x >= kGridSize || y < 0 || y >= kGridSize) return;
  mapGrid.cells[x + y * kGridSize] = static_cast<uint8_t>(value);
}

void buildBuiltinWorld() {
  for (uint8_t& cell : mapGrid.cells) cell = Empty;
  for (int32_t i = 0; i < kGridSize; ++i) {
    setCell(i, 0, 1);
    setCell(i, kGridSize - 1, 1);
    setCell(0, i, 1);
    setCell(kGridSize - 1, i, 1);
  }
  for (int32_t x = 1; x <= 20; ++x) setCell(x, 8, 3);
  setCell(10, 8, DoorClosed);
  // Replaces the 3 that the row above left at (20, 8) with 2.
  for (int32_t y = 1; y <= 24; ++y) {
    if (y != 14) setCell(20, y, 2);   // (20, 14) stays open: the gap between west and east
  }
  setCell(4, 4, 7);
  setCell(7, 4, 7);
  setCell(5, 12, 4);
  setCell(15, 12, 4);
  setCell(8, 18, 7);
  setCell(12, 18, 7);
  const uint8_t shortWall[5] = {3, 3, DoorClosed, 3, 3};
  // Covers columns 5 to 9 of row 24, with the door at column 7.
  for (int32_t i = 0; i < 5; ++i) setCell(5 + i, 24, shortWall[i]);

  playerPose = PlayerPose{};
  eventCount = 0;
  textCount = 0;
  entityCount = 0;
  portalCount = 0;
  lastTriggerCell = -1;
  liveLevelName[0] = '\0';
  ceilingColor = kStartCeilingColor;
  floorColor = kStartFloorColor;
}
