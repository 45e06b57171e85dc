// Editing by area: selections, shapes, the eyedropper and the clipboard.
#include "area.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cutscene/cutscene.h"
#include "gestures.h"

namespace torvaedit {

namespace {

// Edits a level through sets of cells: selecting them, copying them with the entities and portals
// standing in them, and pasting, clearing, moving or filling. A Clip stores cells, entities and
// portals relative to its own top left corner, with -1 for cells that were not selected. Paste,
// clear and move make their checks against the current level first and return a text when they
// refuse; only then do they change it inside doc.apply(). Deleting a portal renumbers those after
// it, so all three call namedPortal() before removeRecords() runs.
constexpr uint32_t kStopSound = 0xFFFFFFFFu;

std::string cellName(int x, int y) {
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// The cell an entity stands in, or -1 when its position is off the grid.
int entityCell(const LevelData& level, int index) {
  // Negative positions are refused before the division, which rounds toward zero and would put -1
  // in cell 0.
  const int32_t x = entityX(level, index), y = entityY(level, index);
  if (x < 0 || y < 0 || x >= kGridSize * kCellSize || y >= kGridSize * kCellSize) return -1;
  return cellIndex(x / kCellSize, y / kCellSize);
}

// Version 1 keeps positions as 16.16 fixed point, so 100 is stored as 6553600; other versions keep
// the plain number. The shift is done unsigned, which keeps it defined for negative values.
// Callers pass plain units in both cases.
void storeEntityPosition(const LevelData& level, Entity& e, int32_t x, int32_t y) {
  const bool fixed = level.header.version == 1;
  e.x = fixed ? static_cast<int32_t>(static_cast<uint32_t>(x) << 16) : x;
  e.y = fixed ? static_cast<int32_t>(static_cast<uint32_t>(y) << 16) : y;
}

// A coordinate inside a span of n cells taken to the far side: the cell is mirrored and so is
// the position inside it about the cell's centre, so a centred entity stays centred.
int32_t reflect(int32_t v, int n) {
  // In a span of 3 cells, cell 0 goes to cell 2. The outer modulo keeps offset 0 at 0; without it
  // the result would be kCellSize and spill into the next cell.
  const int32_t cell = v / kCellSize, offset = v % kCellSize;
  return (n - 1 - cell) * kCellSize + ((kCellSize - offset) % kCellSize);
}

// The first event that starts one of `portals` ("" when none does).
std::string namedPortal(const LevelData& level, const std::vector<int>& portals, const std::string& what) {
  // Searches in event order and reports one event only, so a user may meet the next one after
  // fixing the first. An empty portal list gives "".
  for (size_t e = 0; e < level.events.size(); ++e) {
    const ScriptEvent& ev = level.events[e];
    if (ev.opcode != TriggerPortal) continue;
    for (int p : portals) {
      if (ev.param0 == static_cast<uint32_t>(p)) {
        return what + ": it would delete portal " + std::to_string(p) + ", which event " + std::to_string(e) +
               " (TriggerPortal) names; change or delete that event first";
      }
    }
  }
  return "";
}

// Deletes the entities and portals listed (any order) with their notes; the script's portal
// numbers keep naming the same records.
void removeRecords(LevelData& l, std::vector<int> entities, std::vector<int> portals) {
  // Highest index first, so an erase does not shift the records still to be deleted. The lists are
  // taken by value because they are sorted here.
  std::sort(entities.rbegin(), entities.rend());
  for (int i : entities) {
    l.entities.erase(l.entities.begin() + i);
    // The notes list may be shorter than the record list, so its entry is erased only if it
    // exists.
    if (static_cast<size_t>(i) < l.notes.entities.size()) l.notes.entities.erase(l.notes.entities.begin() + i);
  }
  std::sort(portals.rbegin(), portals.rend());
  for (int i : portals) {
    l.portals.erase(l.portals.begin() + i);
    if (static_cast<size_t>(i) < l.notes.portals.size()) l.notes.portals.erase(l.notes.portals.begin() + i);
    for (ScriptEvent& e : l.events) {
      // Events naming a later portal step down by one per deletion. If portals 1 and 3 go, an
      // event naming 4 becomes 3, then 2. An event naming the deleted portal itself would end up
      // on its successor, which is why callers run namedPortal() first. The all-ones value is left
      // alone.
      if (e.opcode == TriggerPortal && e.param0 != kStopSound && e.param0 > static_cast<uint32_t>(i)) --e.param0;
    }
  }
}

// The records standing in `cells`, by index.
void recordsInside(const LevelData& l, const CellSet& cells, std::vector<int>& entities, std::vector<int>& portals) {
  // Indices are appended in ascending order and the lists are not cleared, so callers pass empty
  // ones.
  for (size_t i = 0; i < l.entities.size(); ++i) {
    if (entityInside(l, static_cast<int>(i), cells)) entities.push_back(static_cast<int>(i));
  }
  for (size_t i = 0; i < l.portals.size(); ++i) {
    if (portalInside(l, static_cast<int>(i), cells)) portals.push_back(static_cast<int>(i));
  }
}

std::string countLabel(const char* verb, int n) {
  return std::string(verb) + " " + std::to_string(n) + (n == 1 ? " cell" : " cells");
}

// Why the clip's contents break a rule of the level's records ("" when they keep them all).
std::string checkClip(const Clip& clip) {
  const std::string where = "paste: ";
  // The size test comes first because the lookups below index cells by width and height.
  if (!clip.whole() || clip.width > kGridSize || clip.height > kGridSize)
    return where + "the clipboard holds no whole block of cells";
  for (int y = 0; y < clip.height; ++y) {
    for (int x = 0; x < clip.width; ++x) {
      const int16_t v = clip.cells[static_cast<size_t>(x + y * clip.width)];
      // Only the upper end is tested, since a negative value marks a cell the clip does not carry.
      if (v > 15) return where + "cell " + cellName(x, y) + " of the clip holds " + std::to_string(v) + ", more than 15";
    }
  }
  auto clipCell = [&](int x, int y) -> int {
    // Outside the block and not carried both read as -1, so one test below 0 covers the two cases
    // for entities and portals.
    if (x < 0 || y < 0 || x >= clip.width || y >= clip.height) return -1;
    return clip.cells[static_cast<size_t>(x + y * clip.width)];
  };
  for (size_t i = 0; i < clip.entities.size(); ++i) {
    const Entity& e = clip.entities[i];
    const std::string what = where + "entity " + std::to_string(i) + " of the clip ";
    // The sign tests must precede the divisions, which would round a slightly negative position to
    // cell 0.
    if (e.x < 0 || e.y < 0 || clipCell(e.x / kCellSize, e.y / kCellSize) < 0)
      return what + "stands outside its cells";
    if (e.sprite > 15) return what + "has sprite " + std::to_string(e.sprite) + ", not 0..15";
    if (e.scale < 0 || e.scale > 0x100000) return what + "has scale " + std::to_string(e.scale) + ", not 0..1048576";
  }
  for (size_t i = 0; i < clip.portals.size(); ++i) {
    const Portal& p = clip.portals[i];
    const std::string what = where + "portal " + std::to_string(i) + " of the clip ";
    const int v = clipCell(p.cellX, p.cellY);
    if (v < 0) return what + "has its cell outside the clip's cells";
    if (v != Empty && v != DoorOpen && v != PortalCell)
      return what + "stands on a cell of value " + std::to_string(v) + "; a portal's cell is 0, 6 or 10";
    for (size_t j = 0; j < i; ++j) {
      // Comparing with earlier portals only is enough to find every pair, and the later one of the
      // pair is reported.
      if (clip.portals[j].cellX == p.cellX && clip.portals[j].cellY == p.cellY)
        return what + "shares its cell with portal " + std::to_string(j);
    }
    if (p.destX > 31 || p.destY > 31 || p.destAngle > 511 || p.fade > 1 || !validateLevelName(p.levelName))
      return what + "has a destination the loader refuses";
  }
  for (int y = 0; y < clip.height; ++y) {
    for (int x = 0; x < clip.width; ++x) {
      if (clipCell(x, y) != PortalCell) continue;
      bool found = false;
      // The reverse of the check above: a portal may stand on a cell of another permitted value,
      // but a portal cell must have its portal.
      for (const Portal& p : clip.portals) found = found || (p.cellX == x && p.cellY == y);
      if (!found) return where + "cell " + cellName(x, y) + " of the clip is a portal cell (10) without its portal";
    }
  }
  return "";
}

}  // namespace

// ---- cells and sets

CellRect CellRect::spanning(int a, int b) {
  // Sorts columns and rows separately, so a and b may be any two opposite corners. On a 32-wide
  // grid, cells 35 (3, 1) and 66 (2, 2) give x 2..3 and y 1..2.
  CellRect r;
  r.x0 = std::min(a % kGridSize, b % kGridSize);
  r.x1 = std::max(a % kGridSize, b % kGridSize);
  r.y0 = std::min(a / kGridSize, b / kGridSize);
  r.y1 = std::max(a / kGridSize, b / kGridSize);
  return r;
}

CellSet CellSet::all() {
  CellSet s;
  s.bits_.set();
  return s;
}

// The rectangle is cut to the grid, and one lying wholly outside gives an empty set.
CellSet CellSet::of(const CellRect& r) {
  CellSet s;
  for (int y = std::max(r.y0, 0); y <= std::min(r.y1, kGridSize - 1); ++y)
    for (int x = std::max(r.x0, 0); x <= std::min(r.x1, kGridSize - 1); ++x) s.set(cellIndex(x, y));
  return s;
}

CellRect CellSet::bounds() const {
  // Starts inside out so that the first cell found sets all four sides. With no cell, x1 stays -1
  // and a default CellRect is returned.
  CellRect r{kGridSize, kGridSize, -1, -1};
  for (int i = 0; i < kGridCells; ++i) {
    if (!bits_[static_cast<size_t>(i)]) continue;
    const int x = i % kGridSize, y = i / kGridSize;
    r.x0 = std::min(r.x0, x);
    r.x1 = std::max(r.x1, x);
    r.y0 = std::min(r.y0, y);
    r.y1 = std::max(r.y1, y);
  }
  return r.x1 < 0 ? CellRect{} : r;
}

// Cells pushed over an edge are dropped and do not wrap into the next row, so the result can hold
// fewer cells. moveCells() rules that out beforehand.
CellSet CellSet::shifted(int dx, int dy) const {
  CellSet s;
  for (int i = 0; i < kGridCells; ++i) {
    if (!bits_[static_cast<size_t>(i)]) continue;
    const int x = i % kGridSize + dx, y = i / kGridSize + dy;
    if (x >= 0 && y >= 0 && x < kGridSize && y < kGridSize) s.set(cellIndex(x, y));
  }
  return s;
}

// The indices come out in ascending order, row by row.
std::vector<int> CellSet::cells() const {
  std::vector<int> out;
  for (int i = 0; i < kGridCells; ++i)
    if (bits_[static_cast<size_t>(i)]) out.push_back(i);
  return out;
}

// Replacing with a rectangle wholly off the grid clears the selection, because CellSet::of() then
// returns an empty set.
void selectRect(CellSet& selection, const CellRect& r, SelectMode mode) {
  const CellSet cells = CellSet::of(r);
  switch (mode) {
    case SelectMode::Replace: selection = cells; break;
    case SelectMode::Add: selection |= cells; break;
    case SelectMode::Subtract: selection -= cells; break;
  }
}

// ---- shapes

std::vector<int> hollowRectCells(int a, int b) {
  std::vector<int> out;
  if (a < 0 || b < 0 || a >= kGridCells || b >= kGridCells) return out;
  const CellRect r = CellRect::spanning(a, b);
  for (int y = r.y0; y <= r.y1; ++y) {
    for (int x = r.x0; x <= r.x1; ++x) {
      // One test for all four sides lists a corner once, and a rectangle one cell wide or high
      // comes out whole. Corners (1, 1) and (3, 3) give 8 cells, without (2, 2).
      if (x == r.x0 || x == r.x1 || y == r.y0 || y == r.y1) out.push_back(cellIndex(x, y));
    }
  }
  return out;
}

// Collects the cells joined to start through shared edges, not corners, that hold the same value.
// The result is sorted and includes start; a start off the grid gives an empty list.
std::vector<int> floodCells(const LevelData& level, int start) {
  std::vector<int> out;
  if (start < 0 || start >= kGridCells) return out;
  const uint8_t value = level.grid[start];
  std::bitset<kGridCells> seen;
  std::vector<int> todo{start};
  seen[static_cast<size_t>(start)] = true;
  while (!todo.empty()) {
    const int c = todo.back();
    todo.pop_back();
    out.push_back(c);
    const int x = c % kGridSize, y = c / kGridSize;
    const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
    for (const auto& n : next) {
      if (n[0] < 0 || n[1] < 0 || n[0] >= kGridSize || n[1] >= kGridSize) continue;
      const int i = cellIndex(n[0], n[1]);
      if (seen[static_cast<size_t>(i)] || level.grid[i] != value) continue;
      // Marked when queued, not when visited; otherwise a cell with several neighbours in the
      // region could be queued and listed more than once.
      seen[static_cast<size_t>(i)] = true;
      todo.push_back(i);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Lists the cells a segment passes through, in order from its first end, with each step crossing
// one cell edge so a fast stroke leaves no gaps. Coordinates are in cells, not world units. A
// segment that misses the grid, or has a NaN or infinite end, gives an empty list.
std::vector<int> strokeCells(float x0, float y0, float x1, float y1) {
  std::vector<int> out;
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return out;
  // Clip the segment to the grid's square first, so a pointer far outside costs nothing.
  const float n = static_cast<float>(kGridSize);
  // t0..t1 is the part of the segment still inside. Each call to clip handles one side of the
  // grid: a negative p raises t0, a positive p lowers t1, and p = 0 means parallel to that side,
  // so only q decides.
  float t0 = 0.0f, t1 = 1.0f;
  const float dx = x1 - x0, dy = y1 - y0;
  auto clip = [&](float p, float q) {  // the part where p * t <= q
    if (p == 0.0f) return q >= 0.0f;
    const float t = q / p;
    if (p < 0.0f) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
    return true;
  };
  if (!clip(-dx, x0) || !clip(dx, n - x0) || !clip(-dy, y0) || !clip(dy, n - y0)) return out;
  const float ax = x0 + dx * t0, ay = y0 + dy * t0, bx = x0 + dx * t1, by = y0 + dy * t1;
  // A point exactly on the far border floors to kGridSize, one past the last cell; the clamp
  // brings it back.
  auto cellOf = [&](float v) { return std::clamp(static_cast<int>(std::floor(v)), 0, kGridSize - 1); };
  int cx = cellOf(ax), cy = cellOf(ay);
  const int ex = cellOf(bx), ey = cellOf(by);
  // Walk the grid lines the segment crosses, the nearer one first (a walk of cells by edges).
  const int sx = bx > ax ? 1 : -1, sy = by > ay ? 1 : -1;
  const float ddx = bx - ax, ddy = by - ay;
  const float stepX = ddx != 0.0f ? std::fabs(1.0f / ddx) : INFINITY;
  const float stepY = ddy != 0.0f ? std::fabs(1.0f / ddy) : INFINITY;
  // nextX and nextY are the fractions of the clipped segment at which it meets its next vertical
  // and horizontal grid line. From (0.5, 0.5) to (2.5, 1.5) they start at 0.25 and 0.5, with steps
  // of 0.5 and 1, and the walk gives (0, 0), (1, 0), (1, 1), (2, 1).
  float nextX = ddx != 0.0f ? (sx > 0 ? (static_cast<float>(cx) + 1.0f - ax) : (ax - static_cast<float>(cx))) * stepX
                            : INFINITY;
  float nextY = ddy != 0.0f ? (sy > 0 ? (static_cast<float>(cy) + 1.0f - ay) : (ay - static_cast<float>(cy))) * stepY
                            : INFINITY;
  out.push_back(cellIndex(cx, cy));
  // The number of edges to cross is fixed in advance, so rounding in nextX and nextY cannot
  // prolong the walk.
  const int steps = std::abs(ex - cx) + std::abs(ey - cy);
  for (int i = 0; i < steps; ++i) {
    const bool wantX = cx != ex, wantY = cy != ey;
    // An axis that has reached its end cell no longer moves, so the walk finishes on the end cell
    // even if the fractions are slightly off.
    if (wantX && (!wantY || nextX <= nextY)) {
      cx += sx;
      nextX += stepX;
    } else {
      cy += sy;
      nextY += stepY;
    }
    out.push_back(cellIndex(cx, cy));
  }
  return out;
}

// ---- the eyedropper

Pick pickAt(const LevelData& level, float wx, float wy) {
  // An entity wins over the cell beneath it. Off the grid with no entity there, the Pick keeps its
  // default value.
  Pick p;
  const int e = entityAt(level, wx, wy);
  if (e >= 0) {
    p.entity = true;
    p.value = level.entities[static_cast<size_t>(e)].sprite;
    return p;
  }
  // floor, not a plain cast, because a cast would turn a position just left of or above the grid
  // into cell 0.
  const int x = static_cast<int>(std::floor(wx / kCellSize)), y = static_cast<int>(std::floor(wy / kCellSize));
  if (x >= 0 && y >= 0 && x < kGridSize && y < kGridSize) p.value = level.grid[cellIndex(x, y)];
  return p;
}

// ---- the clipboard

bool entityInside(const LevelData& level, int index, const CellSet& cells) {
  return cells.has(entityCell(level, index));
}

bool portalInside(const LevelData& level, int index, const CellSet& cells) {
  const Portal& p = level.portals[static_cast<size_t>(index)];
  // The range is tested before cellIndex(), since a column past the edge would otherwise name a
  // cell in another row.
  return p.cellX < kGridSize && p.cellY < kGridSize && cells.has(cellIndex(p.cellX, p.cellY));
}

int Clip::cellCount() const {
  // Counts only the cells the clip carries, so an L-shaped selection is not counted as its full
  // bounding block.
  return static_cast<int>(std::count_if(cells.begin(), cells.end(), [](int16_t v) { return v >= 0; }));
}

// The block is the bounding rectangle of the set; unselected cells inside it stay -1, and pasting
// leaves what lies under them alone. An empty set gives an empty Clip.
Clip copyCells(const LevelData& level, const CellSet& cells) {
  Clip clip;
  const CellRect r = cells.bounds();
  if (r.empty()) return clip;
  clip.width = r.width();
  clip.height = r.height();
  clip.cells.assign(static_cast<size_t>(clip.width * clip.height), -1);
  for (int y = r.y0; y <= r.y1; ++y) {
    for (int x = r.x0; x <= r.x1; ++x) {
      if (cells.has(cellIndex(x, y)))
        clip.cells[static_cast<size_t>(x - r.x0 + (y - r.y0) * clip.width)] = level.grid[cellIndex(x, y)];
    }
  }
  for (size_t i = 0; i < level.entities.size(); ++i) {
    if (!entityInside(level, static_cast<int>(i), cells)) continue;
    Entity e = level.entities[i];
    // Positions are kept in plain units relative to the block's corner, whatever the level's
    // version; storeEntityPosition() encodes them again on paste.
    e.x = entityX(level, static_cast<int>(i)) - r.x0 * kCellSize;
    e.y = entityY(level, static_cast<int>(i)) - r.y0 * kCellSize;
    e.distSq = 0;
    clip.entities.push_back(e);
    // A note is pushed for each entity, blank if the level has none, so the two lists stay matched
    // by index.
    clip.entityNotes.push_back(i < level.notes.entities.size() ? level.notes.entities[i] : RecordNotes{});
  }
  for (size_t i = 0; i < level.portals.size(); ++i) {
    if (!portalInside(level, static_cast<int>(i), cells)) continue;
    Portal p = level.portals[i];
    p.cellX = static_cast<uint8_t>(p.cellX - r.x0);
    p.cellY = static_cast<uint8_t>(p.cellY - r.y0);
    clip.portals.push_back(p);
    clip.portalNotes.push_back(i < level.notes.portals.size() ? level.notes.portals[i] : RecordNotes{});
  }
  return clip;
}

bool Clip::whole() const {
  // The sign tests come first because a negative size cast to size_t would become huge.
  return width >= 0 && height >= 0 && cells.size() == static_cast<size_t>(width) * static_cast<size_t>(height);
}

// A clip that is not whole comes back unchanged. In a clip 3 wide and 2 high, cell (2, 0) lands at
// (1, 2) in one 2 wide and 3 high.
Clip rotated(const Clip& clip) {
  // Clockwise with y down: cell (x, y) goes to (height - 1 - y, x).
  Clip out = clip;
  if (!clip.whole()) return out;
  out.width = clip.height;
  out.height = clip.width;
  for (int y = 0; y < clip.height; ++y)
    for (int x = 0; x < clip.width; ++x)
      out.cells[static_cast<size_t>((clip.height - 1 - y) + x * out.width)] =
          clip.cells[static_cast<size_t>(x + y * clip.width)];
  for (Entity& e : out.entities) {
    // Both old coordinates are saved first, as each new one is made from the other. Only the new x
    // is reflected; the old x carries over as y.
    const int32_t x = e.x, y = e.y;
    e.x = reflect(y, clip.height);
    e.y = x;
  }
  for (Portal& p : out.portals) {
    const uint8_t x = p.cellX, y = p.cellY;
    p.cellX = static_cast<uint8_t>(clip.height - 1 - y);
    p.cellY = x;
  }
  return out;
}

// Swaps left and right; rows and the y of entities and portals stay. As in rotated(), a clip that
// is not whole is returned unchanged.
Clip mirrored(const Clip& clip) {
  Clip out = clip;
  if (!clip.whole()) return out;
  for (int y = 0; y < clip.height; ++y)
    for (int x = 0; x < clip.width; ++x)
      out.cells[static_cast<size_t>((clip.width - 1 - x) + y * clip.width)] =
          clip.cells[static_cast<size_t>(x + y * clip.width)];
  for (Entity& e : out.entities) e.x = reflect(e.x, clip.width);
  for (Portal& p : out.portals) p.cellX = static_cast<uint8_t>(clip.width - 1 - p.cellX);
  return out;
}

// The level cells a paste at (x, y) would overwrite. Cells the clip does not carry are left out,
// so records standing under them survive the paste.
CellSet clipFootprint(const Clip& clip, int x, int y) {
  CellSet s;
  if (!clip.whole()) return s;
  for (int cy = 0; cy < clip.height; ++cy) {
    for (int cx = 0; cx < clip.width; ++cx) {
      const int gx = x + cx, gy = y + cy;
      if (clip.cells[static_cast<size_t>(cx + cy * clip.width)] < 0) continue;
      if (gx >= 0 && gy >= 0 && gx < kGridSize && gy < kGridSize) s.set(cellIndex(gx, gy));
    }
  }
  return s;
}

// ---- edits by area

std::string pasteClip(Document& doc, const Clip& clip, int x, int y) {
  if (clip.empty()) return "paste: the clipboard is empty (copy cells first)";
  std::string why = checkClip(clip);
  if (!why.empty()) return why;
  if (x < 0 || y < 0 || x + clip.width > kGridSize || y + clip.height > kGridSize) {
    return "paste: the clip's " + std::to_string(clip.width) + " x " + std::to_string(clip.height) + " cells at " +
           cellName(x, y) + " reach outside the grid (cells 0..31)";
  }
  const LevelData& now = doc.level();
  const CellSet footprint = clipFootprint(clip, x, y);
  std::vector<int> goneEntities, gonePortals;
  recordsInside(now, footprint, goneEntities, gonePortals);
  // Replaced records free their places: 30 entities, less 3 replaced, plus 5 from the clip makes
  // 32, which still fits.
  const size_t entities = now.entities.size() - goneEntities.size() + clip.entities.size();
  if (entities > static_cast<size_t>(kMaxEntities)) {
    return "paste: the level would hold " + std::to_string(entities) + " entities (the clip brings " +
           std::to_string(clip.entities.size()) + ", replaces " + std::to_string(goneEntities.size()) +
           "); a level holds at most 32";
  }
  if (!clip.portals.empty() && now.header.version == 1)
    return "paste: the clip holds " + std::to_string(clip.portals.size()) +
           " portals and version 1 holds none (raise the version first)";
  const size_t portals = now.portals.size() - gonePortals.size() + clip.portals.size();
  if (portals > static_cast<size_t>(kMaxPortals)) {
    return "paste: the level would hold " + std::to_string(portals) + " portals (the clip brings " +
           std::to_string(clip.portals.size()) + ", replaces " + std::to_string(gonePortals.size()) +
           "); a level holds at most 16";
  }
  why = namedPortal(now, gonePortals, "paste");
  if (!why.empty()) return why;
  return doc.apply(countLabel("paste", clip.cellCount()), [&](LevelData& l) {
    removeRecords(l, goneEntities, gonePortals);
    for (int cy = 0; cy < clip.height; ++cy) {
      for (int cx = 0; cx < clip.width; ++cx) {
        const int16_t v = clip.cells[static_cast<size_t>(cx + cy * clip.width)];
        if (v >= 0) l.grid[cellIndex(x + cx, y + cy)] = static_cast<uint8_t>(v);
      }
    }
    // From here each push adds one record and one note, so the lists have to match in length first
    // or the new notes would land on other records.
    alignNotes(l);
    for (size_t i = 0; i < clip.entities.size(); ++i) {
      Entity e = clip.entities[i];
      storeEntityPosition(l, e, x * kCellSize + clip.entities[i].x, y * kCellSize + clip.entities[i].y);
      l.entities.push_back(e);
      l.notes.entities.push_back(i < clip.entityNotes.size() ? clip.entityNotes[i] : RecordNotes{});
    }
    for (size_t i = 0; i < clip.portals.size(); ++i) {
      Portal p = clip.portals[i];
      p.cellX = static_cast<uint8_t>(p.cellX + x);
      p.cellY = static_cast<uint8_t>(p.cellY + y);
      p.reserved = 0;
      RecordNotes note = i < clip.portalNotes.size() ? clip.portalNotes[i] : RecordNotes{};
      // A pasted copy keeps its id only while no other portal has it.
      for (const RecordNotes& other : l.notes.portals) {
        // The list already includes portals pasted earlier in this loop, so two portals of one
        // clip cannot both keep the same id.
        if (!note.id.empty() && other.id == note.id) note.id.clear();
      }
      l.portals.push_back(p);
      l.notes.portals.push_back(std::move(note));
    }
    return std::string();
  });
}

// Deletes the entities and portals in the cells as well as setting the cells to Empty. One portal
// named by an event refuses the whole clear.
std::string clearCells(Document& doc, const CellSet& cells) {
  if (cells.empty()) return "clear: no cells are selected";
  const LevelData& now = doc.level();
  std::vector<int> goneEntities, gonePortals;
  recordsInside(now, cells, goneEntities, gonePortals);
  std::string why = namedPortal(now, gonePortals, "clear");
  if (!why.empty()) return why;
  return doc.apply(countLabel("clear", cells.count()), [&](LevelData& l) {
    removeRecords(l, goneEntities, gonePortals);
    for (int c : cells.cells()) l.grid[c] = Empty;
    return std::string();
  });
}

// Entities and portals travel with their cells, and those already standing at the target are
// deleted. The records that move keep their notes. A move by (0, 0) returns "" without calling
// doc.apply().
std::string moveCells(Document& doc, const CellSet& cells, int dx, int dy) {
  if (cells.empty()) return "move: no cells are selected";
  if (dx == 0 && dy == 0) return "";
  const CellRect r = cells.bounds();
  // Checking the bounding rectangle is enough to know that every selected cell stays on the grid.
  if (r.x0 + dx < 0 || r.y0 + dy < 0 || r.x1 + dx >= kGridSize || r.y1 + dy >= kGridSize) {
    return "move: the selection would leave the grid (by " + std::to_string(dx) + ", " + std::to_string(dy) +
           " cells)";
  }
  const LevelData& now = doc.level();
  const CellSet target = cells.shifted(dx, dy);
  std::vector<int> moving, movingPortals, landed, landedPortals;
  recordsInside(now, cells, moving, movingPortals);
  recordsInside(now, target, landed, landedPortals);
  // What moves is not in the way of itself.
  auto notMoving = [](std::vector<int>& v, const std::vector<int>& m) {
    v.erase(std::remove_if(v.begin(), v.end(), [&](int i) { return std::find(m.begin(), m.end(), i) != m.end(); }),
            v.end());
  };
  // When the target overlaps the selection, records in the shared cells appear in both lists and
  // would be deleted after moving.
  notMoving(landed, moving);
  notMoving(landedPortals, movingPortals);
  std::string why = namedPortal(now, landedPortals, "move");
  if (!why.empty()) return why;
  return doc.apply(countLabel("move", cells.count()), [&](LevelData& l) {
    uint8_t values[kGridCells];
    // Values are read from a copy, and all sources are emptied before any target is written. With
    // an overlapping move, a single pass over the grid would read cells already changed or empty
    // ones just filled.
    std::memcpy(values, l.grid, sizeof values);
    for (int c : cells.cells()) l.grid[c] = Empty;
    for (int c : cells.cells()) l.grid[cellIndex(c % kGridSize + dx, c / kGridSize + dy)] = values[c];
    for (int i : moving) {
      Entity& e = l.entities[static_cast<size_t>(i)];
      storeEntityPosition(l, e, entityX(l, i) + dx * kCellSize, entityY(l, i) + dy * kCellSize);
    }
    for (int i : movingPortals) {
      Portal& p = l.portals[static_cast<size_t>(i)];
      p.cellX = static_cast<uint8_t>(p.cellX + dx);
      p.cellY = static_cast<uint8_t>(p.cellY + dy);
    }
    // Must come last: the moving lists hold indices from before the deletion, and erasing records
    // first would make them point at others.
    removeRecords(l, landed, landedPortals);
    return std::string();
  });
}

std::string fillCells(Document& doc, int cell, uint8_t value) {
  if (cell < 0 || cell >= kGridCells) return "fill: cell " + std::to_string(cell) + " is outside the grid";
  // The region is worked out in full before painting, and it holds at least the given cell.
  const std::vector<int> region = floodCells(doc.level(), cell);
  std::vector<CellPaint> paint;
  paint.reserve(region.size());
  for (int c : region) paint.push_back({c, value});
  return doc.paintCells(paint, countLabel("fill", static_cast<int>(region.size())));
}

}  // namespace torvaedit
