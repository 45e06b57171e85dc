// Editing by area without a window: selections, the shapes the tools paint, the eyedropper, and
// copy, cut, paste, move and fill with the entities and portals inside the cells, each one undo
// step or refused whole.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>

#include "area.h"
#include "edit_support.h"
#include "area_tools.h"
#include "level_files.h"
#include "world/world_support.h"

using namespace torvaedit;
using edittest::bytesOf;
using edittest::makePortal;
using worldtest::makeEvent;

namespace {

// "" when the game loads the level, else the loader's reason.
std::string rejection(const LevelData& level) {
  const std::vector<Problem> problems = checkLevel(level);
  const Problem* p = firstRejection(problems);
  return p ? p->message : "";
}

int at(int x, int y) {
  return cellIndex(x, y);
}

// A level whose cells from (1, 1) are the rows given, one character per cell value in hex ('.'
// for 0); walls round the edge as every new level has.
Document withRows(const std::vector<std::string>& rows) {
  Document d;
  std::vector<CellPaint> paint;
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t x = 0; x < rows[y].size(); ++x) {
      const char c = rows[y][x];
      const int v = c == '.' ? 0 : (c <= '9' ? c - '0' : c - 'a' + 10);
      paint.push_back({at(static_cast<int>(x) + 1, static_cast<int>(y) + 1), static_cast<uint8_t>(v)});
    }
  }
  EXPECT_EQ(d.paintCells(paint), "");
  return d;
}

// A room at (4..8, 4..7) with a door, an enemy and a pickup inside and a portal on its floor, and
// one more entity and portal outside it.
Document roomLevel() {
  Document d;
  std::vector<CellPaint> walls;
  for (int c : hollowRectCells(at(4, 4), at(8, 7))) walls.push_back({c, 2});
  walls.push_back({at(6, 4), DoorClosed});
  EXPECT_EQ(d.paintCells(walls), "");
  EXPECT_EQ(d.addEntity(Entity{5 * 64 + 32, 5 * 64 + 32, 13, 0, 0, 0}), "");  // in (5, 5)
  EXPECT_EQ(d.addEntity(Entity{20 * 64 + 32, 20 * 64 + 32, 14, 0, 0, 0}), "");  // far away
  EXPECT_EQ(d.addEntity(Entity{7 * 64 + 10, 6 * 64 + 50, 15, 0x8000, 0, 0}), "");  // in (7, 6)
  EXPECT_EQ(d.addPortal(makePortal(6, 6, "next.dat")), "");
  EXPECT_EQ(d.addPortal(makePortal(20, 3, "back.dat")), "");
  EXPECT_EQ(d.setRecordId(RecordKind::Portal, 0, "exit"), "");
  return d;
}

CellSet roomCells() {
  return CellSet::of(CellRect::spanning(at(4, 4), at(8, 7)));
}

}  // namespace

TEST(EditArea, SelectionsAddAndSubtract) {
  CellSet s;
  selectRect(s, CellRect::spanning(at(5, 5), at(2, 3)), SelectMode::Replace);
  EXPECT_EQ(s.count(), 4 * 3);
  const CellRect b = s.bounds();
  EXPECT_EQ(b.x0, 2);
  EXPECT_EQ(b.y0, 3);
  EXPECT_EQ(b.x1, 5);
  EXPECT_EQ(b.y1, 5);
  selectRect(s, CellRect::spanning(at(10, 10), at(10, 11)), SelectMode::Add);
  EXPECT_EQ(s.count(), 14);
  EXPECT_EQ(s.bounds().x1, 10);
  selectRect(s, CellRect::spanning(at(3, 3), at(5, 5)), SelectMode::Subtract);
  EXPECT_EQ(s.count(), 3 + 2);
  EXPECT_TRUE(s.has(at(2, 4)));
  EXPECT_FALSE(s.has(at(4, 4)));
  selectRect(s, CellRect::spanning(at(0, 0), at(31, 31)), SelectMode::Subtract);
  EXPECT_TRUE(s.empty());
  EXPECT_TRUE(s.bounds().empty());
  EXPECT_EQ(CellSet::all().count(), kGridCells);
  // Moving a set keeps what stays on the grid.
  const CellSet corner = CellSet::of(CellRect::spanning(at(30, 0), at(31, 1)));
  EXPECT_EQ(corner.shifted(1, 0).count(), 2);
  EXPECT_EQ(corner.shifted(-30, 30), CellSet::of(CellRect::spanning(at(0, 30), at(1, 31))));
  EXPECT_FALSE(s.has(-1));
  EXPECT_FALSE(s.has(kGridCells));
}

TEST(EditArea, RoomWallsAreTheRectanglesBorder) {
  struct Case {
    const char* name;
    std::vector<int> cells;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"room 3 x 3", hollowRectCells(at(1, 1), at(3, 3)),
       {at(1, 1), at(2, 1), at(3, 1), at(1, 2), at(3, 2), at(1, 3), at(2, 3), at(3, 3)}},
      {"room one cell high", hollowRectCells(at(3, 5), at(1, 5)), {at(1, 5), at(2, 5), at(3, 5)}},
      {"room of one cell", hollowRectCells(at(9, 9), at(9, 9)), {at(9, 9)}},
      {"off the grid", hollowRectCells(-1, at(3, 3)), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.cells, c.expected);
  }
  // A room 5 x 4 has 5 + 5 + 2 + 2 walls and nothing inside.
  const std::vector<int> room = hollowRectCells(at(4, 4), at(8, 7));
  EXPECT_EQ(room.size(), 14u);
  EXPECT_EQ(std::count(room.begin(), room.end(), at(6, 5)), 0);
}

TEST(EditArea, FloodFillsTheFourConnectedRegion) {
  const Document d = withRows({
      "..2..2",
      "..2..2",
      "222.22",
      "...2.2",
      "222222",
  });
  struct Case {
    const char* name;
    int start;
    size_t cells;
  };
  const Case cases[] = {
      // The wall line splits (1..2, 1..2) from (4..5, 1..2) and (4, 3); (4, 3) meets (5, 4) only
      // at a corner, which does not join them.
      {"top left", at(1, 1), 4},
      {"top right", at(4, 1), 5},
      {"wall line", at(3, 1), 5},
      {"the frame", at(6, 1), 12},
      {"bottom left", at(2, 4), 3},
      {"a corner apart", at(5, 4), 1},
      {"the floor outside", at(10, 10), 30 * 30 - 6 * 5},
      {"the edge walls", at(0, 0), 124},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int> region = floodCells(d.level(), c.start);
    EXPECT_EQ(region.size(), c.cells);
    for (int cell : region) EXPECT_EQ(d.level().grid[cell], d.level().grid[c.start]);
  }
  EXPECT_TRUE(floodCells(d.level(), -1).empty());

  // The fill is one step, named by its size, and painting a region its own value is no step.
  Document f = d;
  const size_t steps = f.historySize();
  ASSERT_EQ(fillCells(f, at(4, 1), 3), "");
  EXPECT_EQ(f.historySize(), steps + 1);
  EXPECT_EQ(f.undoLabel(), "fill 5 cells");
  EXPECT_EQ(f.level().grid[at(4, 3)], 3);
  EXPECT_EQ(f.level().grid[at(5, 4)], 0);
  EXPECT_EQ(f.level().grid[at(1, 1)], 0);
  ASSERT_EQ(fillCells(f, at(4, 1), 3), "");
  EXPECT_EQ(f.historySize(), steps + 1);
  EXPECT_THAT(fillCells(f, kGridCells, 3), ::testing::HasSubstr("outside the grid"));
  EXPECT_THAT(fillCells(f, at(1, 1), 16), ::testing::HasSubstr("more than 15"));
  EXPECT_EQ(f.historySize(), steps + 1);
  ASSERT_TRUE(f.undo());
  EXPECT_EQ(bytesOf(f), bytesOf(d));
}

// However far the pointer moves between two samples, the stroke takes every cell it crossed, each
// once, each an edge neighbour of the one before.
TEST(EditArea, AStrokeTakesEveryCellThePointerCrossed) {
  struct Case {
    const char* name;
    float x0, y0, x1, y1;
    size_t cells;  // 0: only the rules below
  };
  const Case cases[] = {
      {"still", 3.5f, 3.5f, 3.5f, 3.5f, 1},
      {"along a row", 1.5f, 2.5f, 9.5f, 2.5f, 9},
      {"backwards up a column", 4.2f, 20.9f, 4.7f, 10.1f, 11},
      {"shallow diagonal", 1.1f, 1.2f, 29.8f, 7.9f, 0},
      {"steep diagonal", 20.9f, 30.8f, 17.2f, 0.3f, 0},
      {"exactly through corners", 1.5f, 1.5f, 5.5f, 5.5f, 9},
      {"from outside in", -10.0f, 5.5f, 2.5f, 5.5f, 3},
      {"wholly outside", -10.0f, -5.0f, 40.0f, -1.0f, 0},
      {"far outside to inside", -1e9f, 16.5f, 0.5f, 16.5f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int> cells = strokeCells(c.x0, c.y0, c.x1, c.y1);
    if (c.cells) {
      EXPECT_EQ(cells.size(), c.cells);
    }
    EXPECT_EQ(std::set<int>(cells.begin(), cells.end()).size(), cells.size());
    for (size_t i = 1; i < cells.size(); ++i) {
      const int dx = std::abs(cells[i] % 32 - cells[i - 1] % 32), dy = std::abs(cells[i] / 32 - cells[i - 1] / 32);
      EXPECT_EQ(dx + dy, 1) << "step " << i;
    }
    // Sampled finely, the segment never leaves the cells given.
    const std::set<int> given(cells.begin(), cells.end());
    for (int k = 0; k <= 4000; ++k) {
      const float t = static_cast<float>(k) / 4000.0f;
      const float x = c.x0 + (c.x1 - c.x0) * t, y = c.y0 + (c.y1 - c.y0) * t;
      if (x < 0 || y < 0 || x >= 32 || y >= 32) continue;
      const int cell = at(static_cast<int>(x), static_cast<int>(y));
      EXPECT_EQ(given.count(cell), 1u) << "t " << t;
    }
  }
  EXPECT_EQ(strokeCells(-10.0f, -5.0f, 40.0f, -1.0f).size(), 0u);
  EXPECT_TRUE(strokeCells(NAN, 1, 2, 2).empty());
  EXPECT_TRUE(strokeCells(1, 1, INFINITY, 2).empty());
  // A quick stroke as the window samples it: 30 pixels a frame at 16 pixels a cell.
  std::set<int> painted;
  float px = 2.0f, py = 3.0f;
  for (int i = 0; i < 16; ++i) {
    const float nx = px + 30.0f / 16.0f, ny = py + 14.0f / 16.0f;
    for (int c : strokeCells(px, py, nx, ny)) painted.insert(c);
    px = nx;
    py = ny;
  }
  for (int k = 0; k <= 1000; ++k) {
    const float t = static_cast<float>(k) / 1000.0f;
    const float x = 2.0f + 30.0f * t, y = 3.0f + 14.0f * t;
    if (x < 32.0f) {
      EXPECT_EQ(painted.count(at(static_cast<int>(x), static_cast<int>(y))), 1u);
    }
  }
}

TEST(EditArea, TheEyedropperPicksTheSpriteOnTopElseTheCell) {
  Document d = roomLevel();
  ASSERT_EQ(d.addEntity(Entity{5 * 64 + 40, 5 * 64 + 40, 11, 0, 0, 0}), "");  // over entity 0
  struct Case {
    const char* name;
    float x, y;
    bool entity;
    uint32_t value;
  };
  const Case cases[] = {
      {"the latest entity on top", 5 * 64 + 36, 5 * 64 + 36, true, 11},
      {"only the first reaches", 5 * 64 + 2, 5 * 64 + 2, true, 13},
      {"a wall", 4 * 64 + 8, 4 * 64 + 8, false, 2},
      {"the door", 6 * 64 + 1, 4 * 64 + 63, false, DoorClosed},
      {"the portal's cell", 6 * 64 + 20, 6 * 64 + 20, false, PortalCell},
      {"off the grid", -5, 100, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Pick p = pickAt(d.level(), c.x, c.y);
    EXPECT_EQ(p.entity, c.entity);
    EXPECT_EQ(p.value, c.value);
  }
}

TEST(EditArea, ACopyHoldsTheCellsAndWhatStandsInThem) {
  const Document d = roomLevel();
  const Clip clip = copyCells(d.level(), roomCells());
  EXPECT_EQ(clip.width, 5);
  EXPECT_EQ(clip.height, 4);
  EXPECT_EQ(clip.cellCount(), 20);
  EXPECT_EQ(clip.cells[2], DoorClosed);  // (6, 4)
  EXPECT_EQ(clip.cells[2 + 2 * 5], PortalCell);
  ASSERT_EQ(clip.entities.size(), 2u);
  EXPECT_EQ(clip.entities[0].x, 64 + 32);
  EXPECT_EQ(clip.entities[1].sprite, 15u);
  EXPECT_EQ(clip.entities[1].x, 3 * 64 + 10);
  EXPECT_EQ(clip.entities[1].y, 2 * 64 + 50);
  ASSERT_EQ(clip.portals.size(), 1u);
  EXPECT_EQ(clip.portals[0].cellX, 2);
  EXPECT_EQ(clip.portals[0].cellY, 2);
  ASSERT_EQ(clip.portalNotes.size(), 1u);
  EXPECT_EQ(clip.portalNotes[0].id, "exit");
  // A selection that is not a rectangle copies only its cells.
  CellSet l = CellSet::of(CellRect::spanning(at(4, 4), at(4, 7)));
  selectRect(l, CellRect::spanning(at(4, 7), at(8, 7)), SelectMode::Add);
  const Clip ell = copyCells(d.level(), l);
  EXPECT_EQ(ell.cellCount(), 8);
  EXPECT_EQ(ell.cells[1], -1);
  EXPECT_TRUE(ell.entities.empty());
  EXPECT_TRUE(copyCells(d.level(), CellSet()).empty());
}

TEST(EditArea, TurnsAndMirrorsMoveCellsEntitiesAndPortals) {
  const Clip clip = copyCells(roomLevel().level(), roomCells());  // 5 x 4, door at (2, 0)
  const Clip r = rotated(clip);
  EXPECT_EQ(r.width, 4);
  EXPECT_EQ(r.height, 5);
  EXPECT_EQ(r.cells[3 + 2 * 4], DoorClosed);  // the top edge's door is on the right edge
  EXPECT_EQ(r.portals[0].cellX, 1);           // (2, 2) -> (4 - 1 - 2, 2)
  EXPECT_EQ(r.portals[0].cellY, 2);
  EXPECT_EQ(r.entities[0].x, 2 * 64 + 32);    // centred in (1, 1) -> centred in (2, 1)
  EXPECT_EQ(r.entities[0].y, 64 + 32);
  EXPECT_EQ(r.entities[1].x, 64 + 14);        // (3*64+10, 2*64+50) -> cell (1, 3), offset (64-50, 10)
  EXPECT_EQ(r.entities[1].y, 3 * 64 + 10);
  const Clip m = mirrored(clip);
  EXPECT_EQ(m.cells[2], DoorClosed);  // the door is in the middle column
  EXPECT_EQ(m.entities[0].x, 3 * 64 + 32);
  EXPECT_EQ(m.entities[1].x, 64 + 54);
  EXPECT_EQ(m.portals[0].cellX, 2);
  // Four turns, or two mirrors, give the clip back exactly; a turn then a mirror is its own
  // inverse (a reflection).
  auto same = [](const Clip& a, const Clip& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.cells, b.cells);
    ASSERT_EQ(a.entities.size(), b.entities.size());
    for (size_t i = 0; i < a.entities.size(); ++i) {
      EXPECT_EQ(a.entities[i].x, b.entities[i].x);
      EXPECT_EQ(a.entities[i].y, b.entities[i].y);
    }
    ASSERT_EQ(a.portals.size(), b.portals.size());
    EXPECT_EQ(a.portals[0].cellX, b.portals[0].cellX);
    EXPECT_EQ(a.portals[0].cellY, b.portals[0].cellY);
  };
  same(rotated(rotated(rotated(rotated(clip)))), clip);
  same(mirrored(mirrored(clip)), clip);
  same(mirrored(rotated(mirrored(rotated(clip)))), clip);
  // Every turned or mirrored copy still pastes into a level the loader accepts.
  for (const Clip& c : {r, m, rotated(r), rotated(rotated(r))}) {
    Document d = roomLevel();
    ASSERT_EQ(clearCells(d, roomCells()), "");
    ASSERT_EQ(pasteClip(d, c, 10, 10), "");
    EXPECT_EQ(rejection(d.level()), "");
  }
}

TEST(EditArea, PasteReplacesTheCellsAndWhatStoodThere) {
  Document d = roomLevel();
  const Clip clip = copyCells(d.level(), roomCells());
  const auto before = bytesOf(d);
  const size_t steps = d.historySize();
  // Pasted over the far entity and the far portal: both give way.
  ASSERT_EQ(pasteClip(d, clip, 18, 2), "");
  EXPECT_EQ(d.historySize(), steps + 1);
  EXPECT_EQ(d.undoLabel(), "paste 20 cells");
  const LevelData& l = d.level();
  EXPECT_EQ(l.grid[at(20, 2)], DoorClosed);
  EXPECT_EQ(l.grid[at(20, 3)], Empty);  // the old portal's cell is now the room's floor
  EXPECT_EQ(l.grid[at(20, 4)], PortalCell);
  ASSERT_EQ(l.entities.size(), 5u);  // 3 + 2 copies; nothing stood in (18..22, 2..5)
  EXPECT_EQ(entityX(l, 3), 19 * 64 + 32);
  EXPECT_EQ(entityY(l, 4), 4 * 64 + 50);
  ASSERT_EQ(l.portals.size(), 2u);  // portal 1 at (20, 3) gave way to the copy
  EXPECT_EQ(l.portals[1].cellX, 20);
  EXPECT_EQ(l.portals[1].cellY, 4);
  EXPECT_EQ(d.recordId(RecordKind::Portal, 1), "");  // "exit" is portal 0's still
  EXPECT_EQ(l.header.portalCount, 2);
  EXPECT_EQ(rejection(l), "");
  ASSERT_TRUE(d.undo());
  EXPECT_EQ(bytesOf(d), before);
  ASSERT_TRUE(d.redo());

  // Over the room itself: the room's own records are replaced by their copies.
  Document e = roomLevel();
  ASSERT_EQ(pasteClip(e, mirrored(clip), 4, 4), "");
  EXPECT_EQ(e.level().entities.size(), 3u);
  EXPECT_EQ(e.level().portals.size(), 2u);
  EXPECT_EQ(e.recordId(RecordKind::Portal, 1), "exit");  // the original gave way, its id travels
  EXPECT_EQ(rejection(e.level()), "");

  // Cells outside the selection keep what they have: only the clip's own cells are replaced.
  Document f = roomLevel();
  CellSet ell = CellSet::of(CellRect::spanning(at(4, 4), at(4, 7)));
  selectRect(ell, CellRect::spanning(at(4, 7), at(8, 7)), SelectMode::Add);
  ASSERT_EQ(pasteClip(f, copyCells(f.level(), ell), 19, 1), "");
  EXPECT_EQ(f.level().grid[at(20, 3)], PortalCell);
  EXPECT_EQ(f.level().portals.size(), 2u);
  EXPECT_EQ(f.level().grid[at(19, 4)], 2);
}

// A paste that cannot fit is refused whole, with the reason, and nothing changes.
TEST(EditArea, APasteThatCannotFitChangesNothing) {
  const Clip room = copyCells(roomLevel().level(), roomCells());
  Clip bad = room;
  bad.cells[0] = 16;
  Clip portalOnWall = room;
  portalOnWall.portals[0].cellX = 0;
  Clip loneTen = room;
  loneTen.cells[1] = PortalCell;
  Clip torn = room;
  torn.cells.pop_back();
  Clip strayEntity = room;
  strayEntity.entities[0].x = 5 * 64;
  struct Case {
    const char* name;
    std::function<void(Document&)> setup;
    Clip clip;
    int x, y;
    const char* reason;
  };
  const Case cases[] = {
      {"off the right edge", nullptr, room, 28, 3, "the clip's 5 x 4 cells at (28, 3) reach outside the grid"},
      {"off the top", nullptr, room, 3, -1, "reach outside the grid"},
      {"entities full",
       [](Document& d) {
         while (d.level().entities.size() < 31) ASSERT_EQ(d.addEntity(Entity{100, 1500, 10, 0, 0, 0}), "");
       },
       room, 10, 10, "the level would hold 33 entities (the clip brings 2, replaces 0); a level holds at most 32"},
      {"portals full",
       [](Document& d) {
         for (uint8_t x = 1; d.level().portals.size() < 16; ++x) ASSERT_EQ(d.addPortal(makePortal(x, 28, "z.dat")), "");
       },
       room, 10, 10, "the level would hold 17 portals"},
      {"version 1", [](Document& d) { ASSERT_EQ(d.deletePortal(1), ""); ASSERT_EQ(d.deletePortal(0), "");
                                      ASSERT_EQ(d.setField(Field::Version, 0, 1), ""); },
       room, 10, 10, "version 1 holds none"},
      {"replaces a portal the script names",
       [](Document& d) { ASSERT_EQ(d.addEvent(0, makeEvent(0, TriggerPortal, 1)), ""); }, room, 18, 1,
       "it would delete portal 1, which event 0 (TriggerPortal) names"},
      {"a cell value over 15", nullptr, bad, 10, 10, "cell (0, 0) of the clip holds 16"},
      {"a portal on a wall", nullptr, portalOnWall, 10, 10, "a portal's cell is 0, 6 or 10"},
      {"a portal cell without its portal", nullptr, loneTen, 10, 10, "portal cell (10) without its portal"},
      {"a torn clip", nullptr, torn, 10, 10, "no whole block of cells"},
      {"an entity outside its cells", nullptr, strayEntity, 10, 10, "stands outside its cells"},
      {"nothing copied", nullptr, Clip{}, 10, 10, "the clipboard is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document d = roomLevel();
    if (c.setup) c.setup(d);
    const auto before = bytesOf(d);
    const size_t steps = d.historySize();
    const uint64_t rev = d.revision();
    EXPECT_THAT(pasteClip(d, c.clip, c.x, c.y), ::testing::HasSubstr(c.reason));
    EXPECT_EQ(bytesOf(d), before);
    EXPECT_EQ(d.historySize(), steps);
    EXPECT_EQ(d.revision(), rev);
  }
  // The same room fits where it replaces enough: over the room itself with 31 entities.
  Document d = roomLevel();
  while (d.level().entities.size() < 32) ASSERT_EQ(d.addEntity(Entity{100, 1500, 10, 0, 0, 0}), "");
  EXPECT_EQ(pasteClip(d, room, 4, 4), "");
}

// The clipboard is a value of its own: what is copied from one level pastes into the next one
// opened, whatever its version stores positions as.
TEST(EditArea, TheClipboardCarriesBetweenLevels) {
  Clip clip;
  {
    Document first = roomLevel();
    clip = copyCells(first.level(), roomCells());
  }
  Document v1;
  ASSERT_EQ(v1.setField(Field::Version, 0, 1), "");
  Clip noPortal = clip;
  noPortal.portals.clear();
  noPortal.portalNotes.clear();
  noPortal.cells[2 + 2 * 5] = Empty;
  ASSERT_EQ(pasteClip(v1, noPortal, 2, 2), "");
  EXPECT_EQ(v1.level().entities[1].x, (5 * 64 + 10) << 16);
  EXPECT_EQ(entityY(v1.level(), 1), 4 * 64 + 50);
  EXPECT_EQ(rejection(v1.level()), "");

  Document v4;
  ASSERT_EQ(pasteClip(v4, rotated(clip), 25, 25), "");
  EXPECT_EQ(v4.level().portals.size(), 1u);
  EXPECT_EQ(v4.recordId(RecordKind::Portal, 0), "exit");
  EXPECT_EQ(rejection(v4.level()), "");
}

TEST(EditArea, ClearEmptiesTheCellsAndDeletesWhatStoodThere) {
  Document d = roomLevel();
  ASSERT_EQ(d.addEvent(0, makeEvent(0, TriggerPortal, 1)), "");
  ASSERT_EQ(d.addEvent(1, makeEvent(0, End)), "");
  const auto before = bytesOf(d);
  ASSERT_EQ(clearCells(d, roomCells()), "");
  EXPECT_EQ(d.undoLabel(), "clear 20 cells");
  const LevelData& l = d.level();
  for (int c : roomCells().cells()) EXPECT_EQ(l.grid[c], Empty);
  ASSERT_EQ(l.entities.size(), 1u);
  EXPECT_EQ(l.entities[0].sprite, 14u);
  ASSERT_EQ(l.portals.size(), 1u);
  EXPECT_EQ(l.events[0].param0, 0u);  // the script still names the far portal
  EXPECT_EQ(d.recordId(RecordKind::Portal, 0), "");
  EXPECT_EQ(rejection(l), "");
  ASSERT_TRUE(d.undo());
  EXPECT_EQ(bytesOf(d), before);
  EXPECT_EQ(d.recordId(RecordKind::Portal, 0), "exit");

  EXPECT_THAT(clearCells(d, CellSet::of(CellRect::spanning(at(20, 3), at(20, 3)))),
              ::testing::HasSubstr("portal 1, which event 0 (TriggerPortal) names"));
  EXPECT_THAT(clearCells(d, CellSet()), ::testing::HasSubstr("no cells are selected"));
  EXPECT_EQ(bytesOf(d), before);
}

TEST(EditArea, MovedCellsTakeTheirRecordsAndLeaveFloor) {
  Document d = roomLevel();
  ASSERT_EQ(d.addEvent(0, makeEvent(0, TriggerPortal, 0)), "");  // names the room's portal
  ASSERT_EQ(d.addEvent(1, makeEvent(0, End)), "");
  const auto before = bytesOf(d);
  // Onto the far portal's cell (20, 3) from (6, 6): dx 14, dy -3 puts (6, 6) on (20, 3).
  ASSERT_EQ(moveCells(d, roomCells(), 14, -3), "");
  EXPECT_EQ(d.undoLabel(), "move 20 cells");
  const LevelData& l = d.level();
  for (int c : roomCells().cells()) EXPECT_EQ(l.grid[c], Empty);
  EXPECT_EQ(l.grid[at(20, 1)], DoorClosed);
  ASSERT_EQ(l.portals.size(), 1u);  // the far portal gave way; the moved one keeps its index
  EXPECT_EQ(l.portals[0].cellX, 20);
  EXPECT_EQ(l.portals[0].cellY, 3);
  EXPECT_EQ(l.events[0].param0, 0u);
  EXPECT_EQ(d.recordId(RecordKind::Portal, 0), "exit");
  EXPECT_EQ(entityX(l, 0), 19 * 64 + 32);
  EXPECT_EQ(entityY(l, 2), 3 * 64 + 50);
  EXPECT_EQ(rejection(l), "");
  ASSERT_TRUE(d.undo());
  EXPECT_EQ(bytesOf(d), before);

  // A move by a cell overlaps itself.
  ASSERT_EQ(moveCells(d, roomCells(), 1, 1), "");
  EXPECT_EQ(d.level().grid[at(4, 4)], Empty);
  EXPECT_EQ(d.level().grid[at(7, 5)], DoorClosed);
  EXPECT_EQ(d.level().grid[at(9, 8)], 2);
  EXPECT_EQ(d.level().portals[0].cellX, 7);
  EXPECT_EQ(rejection(d.level()), "");
  ASSERT_TRUE(d.undo());

  struct Case {
    const char* name;
    int dx, dy;
    const char* reason;
  };
  const Case refused[] = {
      {"off the left", -5, 0, "would leave the grid"},
      {"off the bottom", 0, 25, "would leave the grid"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_THAT(moveCells(d, roomCells(), c.dx, c.dy), ::testing::HasSubstr(c.reason));
    EXPECT_EQ(bytesOf(d), before);
  }
  ASSERT_EQ(d.setField(Field::EventParam0, 0, 1), "");
  EXPECT_THAT(moveCells(d, roomCells(), 14, -3), ::testing::HasSubstr("delete portal 1, which event 0"));
  const size_t steps = d.historySize();
  EXPECT_EQ(moveCells(d, roomCells(), 0, 0), "");
  EXPECT_EQ(d.historySize(), steps);
}

// The Select tool's drags: a rectangle replaces, adds to or takes from the selection; a drag
// that starts inside the selection moves its cells (one step), stopping at the grid's edges.
TEST(EditAreaTools, SelectDragsAndMoves) {
  Document d = roomLevel();
  AreaTools t;
  t.press(at(8, 7), SelectMode::Replace);
  t.drag(at(6, 6));
  t.drag(at(4, 4));
  EXPECT_EQ(t.dragRect().width(), 5);
  ASSERT_EQ(t.release(d), "");
  EXPECT_EQ(t.selection(), roomCells());
  EXPECT_FALSE(t.dragging());
  t.press(at(10, 10), SelectMode::Add);
  t.drag(at(11, 10));
  ASSERT_EQ(t.release(d), "");
  EXPECT_EQ(t.selection().count(), 22);
  t.press(at(8, 4), SelectMode::Subtract);  // inside the selection, but a modifier: a rectangle
  EXPECT_FALSE(t.movingCells());
  t.drag(at(11, 10));
  ASSERT_EQ(t.release(d), "");
  EXPECT_EQ(t.selection().count(), 22 - 4 - 2);  // (8, 4..7), (10, 10) and (11, 10) left it
  t.selectAll();
  EXPECT_EQ(t.selection().count(), kGridCells);

  // A move: the room's cells dragged by (+3, +2), and one far past the edge stops there.
  t.press(at(4, 4), SelectMode::Replace);
  t.drag(at(4, 4));
  t.release(d);
  t.selectNone();
  t.press(at(8, 7), SelectMode::Replace);
  t.drag(at(4, 4));
  t.release(d);
  const size_t steps = d.historySize();
  t.press(at(5, 5), SelectMode::Replace);
  EXPECT_TRUE(t.movingCells());
  t.drag(at(6, 6));
  t.drag(at(8, 7));
  EXPECT_EQ(t.moveX(), 3);
  EXPECT_EQ(t.moveY(), 2);
  ASSERT_EQ(t.release(d), "");
  EXPECT_EQ(d.historySize(), steps + 1);
  EXPECT_EQ(d.level().grid[at(9, 6)], DoorClosed);
  EXPECT_EQ(t.selection(), roomCells().shifted(3, 2));  // the selection moved with its cells
  t.press(at(9, 6), SelectMode::Replace);
  t.drag(at(31, 31));
  EXPECT_EQ(t.moveX(), 31 - 11);
  EXPECT_EQ(t.moveY(), 31 - 9);
  ASSERT_EQ(t.release(d), "");
  EXPECT_EQ(d.level().grid[at(31, 31)], 2);
  // A press and release without moving is no step.
  const size_t now = d.historySize();
  t.press(at(30, 30), SelectMode::Replace);
  ASSERT_EQ(t.release(d), "");
  EXPECT_EQ(d.historySize(), now);
}

// Copy, cut, Delete and a paste that follows the pointer: centred on it, kept on the grid,
// turned and mirrored in hand, placed as often as clicked; the clipboard outlives the level.
TEST(EditAreaTools, ClipboardAndPaste) {
  AreaTools t;
  Document d = roomLevel();
  EXPECT_FALSE(t.startPaste());
  EXPECT_THAT(t.copy(d), ::testing::HasSubstr("no cells are selected"));
  t.press(at(4, 4), SelectMode::Replace);
  t.drag(at(8, 7));
  t.release(d);
  EXPECT_EQ(t.copy(d), "");
  EXPECT_EQ(t.describeClipboard(), "20 cells, 2 entities and 1 portal");
  ASSERT_TRUE(t.startPaste());
  int x = 0, y = 0;
  t.pasteOrigin(at(15, 15), x, y);  // 5 x 4: the centre cell is (2, 2) of the clip
  EXPECT_EQ(x, 13);
  EXPECT_EQ(y, 13);
  t.pasteOrigin(at(31, 0), x, y);
  EXPECT_EQ(x, 27);
  EXPECT_EQ(y, 0);
  t.turn();
  EXPECT_EQ(t.paste().width, 4);
  t.pasteOrigin(at(31, 31), x, y);
  EXPECT_EQ(x, 28);
  EXPECT_EQ(y, 27);
  t.mirror();
  ASSERT_EQ(t.place(d, at(15, 15)), "");
  EXPECT_EQ(t.selection().count(), 20);
  EXPECT_TRUE(t.selection().has(at(13, 13)));
  EXPECT_TRUE(t.pasting());
  ASSERT_EQ(t.place(d, at(25, 25)), "");
  EXPECT_EQ(d.level().entities.size(), 3u + 2u + 2u);
  EXPECT_EQ(rejection(d.level()), "");
  t.cancelPaste();
  EXPECT_FALSE(t.pasting());
  EXPECT_EQ(t.clipboard().width, 5);  // turning the paste leaves the clipboard as copied

  // Cut empties the cells and keeps them; Delete empties without keeping.
  ASSERT_EQ(t.cut(d), "");
  EXPECT_EQ(t.describeClipboard(), "20 cells, 2 entities and 1 portal");
  EXPECT_EQ(d.level().grid[at(23, 23)], Empty);  // the last placement was selected
  EXPECT_EQ(d.level().grid[at(13, 13)], 2);
  t.selectAll();
  ASSERT_EQ(t.erase(d), "");
  EXPECT_EQ(d.level().entities.size(), 0u);
  EXPECT_EQ(t.clipboard().entities.size(), 2u);

  // Another level: the selection goes, the clipboard stays.
  t.forget();
  EXPECT_TRUE(t.selection().empty());
  Document next;
  ASSERT_TRUE(t.startPaste());
  ASSERT_EQ(t.place(next, at(5, 5)), "");
  EXPECT_EQ(next.level().entities.size(), 2u);
  EXPECT_EQ(rejection(next.level()), "");

  // A brush stroke between samples leaves no cell out.
  const std::vector<int> first = t.strokeStart(1.5f, 1.5f);
  EXPECT_EQ(first, std::vector<int>{at(1, 1)});
  EXPECT_EQ(t.strokeTo(4.5f, 1.5f).size(), 4u);
  EXPECT_EQ(t.strokeTo(4.5f, 3.5f), (std::vector<int>{at(4, 1), at(4, 2), at(4, 3)}));
}

// Clips of every shape and content, sound or not, pasted anywhere: each paste is either refused
// with nothing changed, or leaves a level whose records the loader accepts (only the start's
// cell, which a paste may cover as a brush may, is the designer's to mend).
TEST(EditArea, AnyClipAnywhereIsPastedWholeOrNotAtAll) {
  uint32_t seed = 12345;
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
  };
  const Clip room = copyCells(roomLevel().level(), roomCells());
  int accepted = 0;
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    Clip clip = next(3) == 0 ? room : Clip{};
    if (clip.empty()) {
      clip.width = next(34);
      clip.height = next(34);
      clip.cells.resize(static_cast<size_t>(clip.width * clip.height));
      for (int16_t& v : clip.cells) v = static_cast<int16_t>(next(5) == 0 ? -1 : next(6) == 0 ? 10 : next(17));
      for (int e = next(4); e > 0; --e)
        clip.entities.push_back(Entity{next(clip.width * 64 + 20) - 10, next(clip.height * 64 + 20) - 10,
                                       static_cast<uint32_t>(next(17)), next(3) ? 0 : 0x200000, 0, 0});
      for (int p = next(3); p > 0; --p)
        clip.portals.push_back(makePortal(static_cast<uint8_t>(next(clip.width + 1)),
                                          static_cast<uint8_t>(next(clip.height + 1)), next(4) ? "n.dat" : "x"));
    }
    if (next(2)) clip = rotated(clip);
    if (next(2)) clip = mirrored(clip);
    Document d = roomLevel();
    const auto before = bytesOf(d);
    const size_t steps = d.historySize();
    const std::string why = pasteClip(d, clip, next(40) - 4, next(40) - 4);
    if (!why.empty()) {
      EXPECT_EQ(bytesOf(d), before) << why;
      EXPECT_EQ(d.historySize(), steps);
      continue;
    }
    ++accepted;
    const std::string rule = rejection(d.level());
    EXPECT_TRUE(rule.empty() || rule.rfind("start:", 0) == 0) << rule;
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(bytesOf(d), before);
  }
  EXPECT_GT(accepted, 20);
}
