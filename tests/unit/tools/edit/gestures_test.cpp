// The map's gestures without a window: the cells a line or a rectangle covers, what lies under
// the pointer, where a dragged entity lands and which way a dragged start faces.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "gestures.h"

using namespace torvaedit;
using ::testing::ElementsAreArray;

namespace {

int cell(int x, int y) { return x + y * kGridSize; }

struct Cells {
  const char* what;
  int a, b;
  std::vector<int> want;
};

TEST(MapGestures, LineCoversTheCellsFromItsFirstEndToItsLast) {
  const Cells cases[] = {
      {"one cell", cell(4, 4), cell(4, 4), {cell(4, 4)}},
      {"along a row, leftwards", cell(5, 2), cell(2, 2), {cell(5, 2), cell(4, 2), cell(3, 2), cell(2, 2)}},
      {"down a column", cell(0, 29), cell(0, 31), {cell(0, 29), cell(0, 30), cell(0, 31)}},
      {"a diagonal", cell(1, 1), cell(4, 4), {cell(1, 1), cell(2, 2), cell(3, 3), cell(4, 4)}},
      {"shallow", cell(0, 0), cell(6, 2),
       {cell(0, 0), cell(1, 0), cell(2, 1), cell(3, 1), cell(4, 1), cell(5, 2), cell(6, 2)}},
      {"steep, up and left", cell(9, 9), cell(8, 5), {}},
      {"corner to corner of the grid", cell(31, 31), cell(0, 0), {}},
  };
  for (const Cells& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<int> got = cellsOfLine(c.a, c.b);
    if (!c.want.empty()) {
      EXPECT_THAT(got, ElementsAreArray(c.want));
    }
    // Whatever the slope: the ends in order, each cell a neighbour of the one before, none twice.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), c.a);
    EXPECT_EQ(got.back(), c.b);
    const int dx = std::abs(c.a % kGridSize - c.b % kGridSize), dy = std::abs(c.a / kGridSize - c.b / kGridSize);
    EXPECT_EQ(got.size(), static_cast<size_t>(std::max(dx, dy) + 1));
    for (size_t i = 1; i < got.size(); ++i) {
      EXPECT_LE(std::abs(got[i] % kGridSize - got[i - 1] % kGridSize), 1);
      EXPECT_LE(std::abs(got[i] / kGridSize - got[i - 1] / kGridSize), 1);
      EXPECT_NE(got[i], got[i - 1]);
    }
  }
  // A line and its reverse cover the same cells when the slope has no ties to break.
  std::vector<int> back = cellsOfLine(cell(4, 4), cell(1, 1));
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(back, cellsOfLine(cell(1, 1), cell(4, 4)));
}

TEST(MapGestures, RectangleCoversEveryCellBetweenItsCornersRowByRow) {
  const Cells cases[] = {
      {"one cell", cell(7, 7), cell(7, 7), {cell(7, 7)}},
      {"top left to bottom right", cell(1, 1), cell(2, 2), {cell(1, 1), cell(2, 1), cell(1, 2), cell(2, 2)}},
      {"bottom right to top left", cell(2, 2), cell(1, 1), {cell(1, 1), cell(2, 1), cell(1, 2), cell(2, 2)}},
      {"the other diagonal", cell(3, 0), cell(2, 1), {cell(2, 0), cell(3, 0), cell(2, 1), cell(3, 1)}},
      {"a row at the grid's edge", cell(31, 31), cell(29, 31), {cell(29, 31), cell(30, 31), cell(31, 31)}},
  };
  for (const Cells& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THAT(cellsOfRect(c.a, c.b), ElementsAreArray(c.want));
  }
  EXPECT_EQ(cellsOfRect(cell(0, 0), cell(31, 31)).size(), static_cast<size_t>(kGridCells));
}

TEST(MapGestures, PointerFindsTheEntityOnTopAndThePortalOfACell) {
  LevelData l = newLevel();
  l.entities.push_back(Entity{100, 100, 10, 0, 0, 0});
  l.entities.push_back(Entity{120, 100, 11, 0, 0, 0});  // overlaps the first, drawn above it
  Portal p{};
  p.cellX = 3;
  p.cellY = 4;
  l.portals.push_back(p);
  l.portals.push_back(p);  // a second portal on the same cell
  syncCounts(l);
  struct Hit {
    float x, y;
    int entity;
  } hits[] = {
      {100, 100, 1},   // both squares hold it: the one on top
      {70, 100, 0},    // only the first's (its square reaches 68..132)
      {68, 132, 0},    // the square's corner is inside
      {67.5f, 100, -1},
      {152, 100, 1},   // the second's right edge
      {153, 100, -1},
      {500, 500, -1},
  };
  for (const Hit& h : hits) {
    SCOPED_TRACE(testing::Message() << "(" << h.x << ", " << h.y << ")");
    EXPECT_EQ(entityAt(l, h.x, h.y), h.entity);
  }
  EXPECT_EQ(portalAt(l, cell(3, 4)), 0);
  EXPECT_EQ(portalAt(l, cell(4, 3)), -1);
  EXPECT_EQ(portalAt(newLevel(), cell(3, 4)), -1);
}

TEST(MapGestures, DraggedEntityLandsAtACellCentreOrFreelyInsideTheGrid) {
  struct Drag {
    float x, y;
    bool free;
    int32_t wantX, wantY;
  } drags[] = {
      {100, 100, false, 96, 96},   {127.9f, 64, false, 96, 96},  {128, 64, false, 160, 96},
      {100, 100, true, 100, 100},  {-5, 3000, false, 0, 2047},   {-5, 3000, true, 0, 2047},
      {2047.9f, 0, true, 2047, 0}, {2100, -70, false, 2047, 0},
  };
  for (const Drag& d : drags) {
    SCOPED_TRACE(testing::Message() << "(" << d.x << ", " << d.y << ") free " << d.free);
    const WorldPoint p = dragTarget(d.x, d.y, d.free);
    EXPECT_EQ(p.x, d.wantX);
    EXPECT_EQ(p.y, d.wantY);
  }
}

TEST(MapGestures, StartDraggedFromItsCellFacesThePointer) {
  // The start at cell (2, 2): its centre is (160, 160). Headings run 512 to a turn, clockwise on
  // the map (y grows downwards), 0 facing +x.
  struct Turn {
    float x, y;
    int heading;
  } turns[] = {
      {300, 160, 0}, {160, 300, 128}, {20, 160, 256}, {160, 20, 384}, {300, 300, 64}, {300, 159, 511},
  };
  for (const Turn& t : turns) {
    SCOPED_TRACE(testing::Message() << "(" << t.x << ", " << t.y << ")");
    EXPECT_EQ(headingTowards(2, 2, t.x, t.y), t.heading);
  }
}

}  // namespace
