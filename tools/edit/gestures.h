// The map's gestures as plain functions of cells and world positions: which cells a line or a
// rectangle covers, what lies under the pointer, where a dragged entity lands, which way a start
// dragged from its cell faces. The map panel turns pointer input into these and these into
// edits of the document.
#pragma once
#include <cstdint>
#include <vector>

#include "model.h"

namespace torvaedit {

// The cells of a straight line from cell a to cell b (x + y * 32 each), both ends included, in
// order from a, each a step to a neighbour (sideways or diagonal) of the one before.
std::vector<int> cellsOfLine(int a, int b);
// The cells of the rectangle with corners a and b, both included, row by row from the top left.
std::vector<int> cellsOfRect(int a, int b);

// The entity whose cell-sized square round its position holds the world point (px, py); the
// last one in the list when several do (the one drawn on top); -1 for none.
int entityAt(const LevelData& level, float px, float py);
// The portal whose trigger cell is `cell`; the first in the list when several are; -1 for none.
int portalAt(const LevelData& level, int cell);

struct WorldPoint {
  int32_t x = 0, y = 0;
};
// Where an entity dragged to the world point (wx, wy) lands: at the centre of that point's cell,
// or (free) at the point itself; always inside the grid.
WorldPoint dragTarget(float wx, float wy, bool free);
// The heading (0..511) from the centre of cell (cellX, cellY) towards the world point (wx, wy).
int headingTowards(int cellX, int cellY, float wx, float wy);

}  // namespace torvaedit
