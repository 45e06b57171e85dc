// Editing by area in torva-edit: sets of cells, the shapes the tools paint (line, rectangle,
// room walls, a brush stroke, a flood fill), the eyedropper, and the clipboard of cells with the
// entities and portals inside them, which can be turned and mirrored before it is pasted.
//
// Lifetimes: a CellSet and a Clip are plain values. The editor's clipboard is a Clip that lives
// for the whole run, so what is copied from one level can be pasted into the next one opened.
// Every operation that changes a Document is one step of its history, or refused whole.
#pragma once
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "model.h"

namespace torvaedit {

// Cells are named by their index x + y * 32 throughout.
inline int cellIndex(int x, int y) {
  return x + y * kGridSize;
}

// The cell rectangle spanned by two cells, corners included.
struct CellRect {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive; empty when x0 > x1
  static CellRect spanning(int a, int b);
  bool empty() const { return x0 > x1 || y0 > y1; }
  int width() const { return empty() ? 0 : x1 - x0 + 1; }
  int height() const { return empty() ? 0 : y1 - y0 + 1; }
};

// A set of cells of the grid: the selection.
class CellSet {
 public:
  static CellSet all();
  static CellSet of(const CellRect& r);
  bool has(int cell) const { return cell >= 0 && cell < kGridCells && bits_[static_cast<size_t>(cell)]; }
  void set(int cell, bool on = true) {
    if (cell >= 0 && cell < kGridCells) bits_[static_cast<size_t>(cell)] = on;
  }
  void clear() { bits_.reset(); }
  bool empty() const { return bits_.none(); }
  int count() const { return static_cast<int>(bits_.count()); }
  CellRect bounds() const;               // the smallest rectangle holding every cell
  CellSet shifted(int dx, int dy) const; // cells moved off the grid are left out
  std::vector<int> cells() const;        // in index order
  CellSet& operator|=(const CellSet& o) {
    bits_ |= o.bits_;
    return *this;
  }
  CellSet& operator-=(const CellSet& o) {
    bits_ &= ~o.bits_;
    return *this;
  }
  bool operator==(const CellSet& o) const { return bits_ == o.bits_; }

 private:
  std::bitset<kGridCells> bits_;
};

// What a rectangle drag does to the selection: replace it, add to it (Shift), take from it (Ctrl).
enum class SelectMode { Replace, Add, Subtract };
void selectRect(CellSet& selection, const CellRect& r, SelectMode mode);

// ---- shapes (cell indices; cells outside the grid are never given)
// (a line and a filled rectangle are gestures.h's cellsOfLine and cellsOfRect)
std::vector<int> hollowRectCells(int a, int b);  // a rectangle's border only: a room's walls
// The region of cell `start`: the cells of its value reached through edge neighbours.
std::vector<int> floodCells(const LevelData& level, int start);
// Every cell the pointer crosses moving straight from (x0, y0) to (x1, y1), in cell units
// (cell (x, y) spans x..x+1): in order, each once, neighbours by an edge (where the path crosses
// a cell corner exactly, the cell beside it on the x side is taken too).
std::vector<int> strokeCells(float x0, float y0, float x1, float y1);

// ---- the eyedropper
struct Pick {
  bool entity = false;  // an entity's sprite, else the cell's value
  uint32_t value = 0;
};
// What lies at a world position: the sprite of the entity drawn there (within half a cell of
// its centre; the latest on top), else the value of the cell.
Pick pickAt(const LevelData& level, float wx, float wy);

// ---- the clipboard
// An entity or portal is inside a set of cells when its cell is: an entity's cell is the one its
// position lies in, a portal's is its trigger cell.
bool entityInside(const LevelData& level, int index, const CellSet& cells);
bool portalInside(const LevelData& level, int index, const CellSet& cells);

// Cells copied with what stands in them, relative to the top-left cell of their bounds.
struct Clip {
  int width = 0, height = 0;
  std::vector<int16_t> cells;  // width * height values, row by row; -1: not part of the clip
  std::vector<Entity> entities;  // positions in world units from the clip's top-left corner
  std::vector<Portal> portals;   // trigger cells from the clip's top-left cell
  std::vector<RecordNotes> entityNotes, portalNotes;  // the records' comments and ids
  bool empty() const { return width == 0 || height == 0; }
  int cellCount() const;
  bool whole() const;  // its cells fill width x height (every edit refuses a clip that is not)
};
Clip copyCells(const LevelData& level, const CellSet& cells);
Clip rotated(const Clip& clip);   // a quarter turn clockwise as the map shows it
Clip mirrored(const Clip& clip);  // left and right swapped
// The cells the clip covers with its top-left cell at (x, y) (those inside the grid).
CellSet clipFootprint(const Clip& clip, int x, int y);

// ---- edits by area, each one step or refused whole with the reason
// The clip with its top-left cell at (x, y): its cells replace the level's, the entities and
// portals in the cells it covers give way to the clip's. Refused when it reaches outside the
// grid, when the level cannot hold the records it brings, or when it would replace a portal
// the script names.
std::string pasteClip(Document& doc, const Clip& clip, int x, int y);
// The cells become empty floor and the entities and portals inside them are deleted.
std::string clearCells(Document& doc, const CellSet& cells);
// The cells with what stands in them move by (dx, dy) cells; the cells they leave become empty
// floor and what stood where they land gives way.
std::string moveCells(Document& doc, const CellSet& cells, int dx, int dy);
// The region of `cell` painted `value` (see floodCells).
std::string fillCells(Document& doc, int cell, uint8_t value);

}  // namespace torvaedit
