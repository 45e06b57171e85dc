// The map's gestures: the line and rectangle rasterisers, the pointer's hits, the drag targets.
#include "gestures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace torvaedit {

// Turns cell pairs and world positions into cells, list indices, world points and headings, with
// functions that keep no state between calls. A cell is column + row * kGridSize, so % and / take
// it apart again, which needs indices of 0 or more.
std::vector<int> cellsOfLine(int a, int b) {
  std::vector<int> out;
  int x0 = a % kGridSize, y0 = a / kGridSize;
  const int x1 = b % kGridSize, y1 = b / kGridSize;
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  // From (0, 0) to (3, 1), err starts at 2 and the cells are (0, 0), (1, 0), (2, 1), (3, 1).
  int err = dx + dy;
  while (true) {
    out.push_back(x0 + y0 * kGridSize);
    if (x0 == x1 && y0 == y1) break;
    // Taken once for both tests, so the x step cannot sway the y step; when both pass, the move is
    // diagonal.
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
  return out;
}

std::vector<int> cellsOfRect(int a, int b) {
  std::vector<int> out;
  const int x0 = std::min(a % kGridSize, b % kGridSize), x1 = std::max(a % kGridSize, b % kGridSize);
  const int y0 = std::min(a / kGridSize, b / kGridSize), y1 = std::max(a / kGridSize, b / kGridSize);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) out.push_back(x + y * kGridSize);
  return out;
}

int entityAt(const LevelData& level, float px, float py) {
  // The signed index lets an empty list start at -1 and skip the loop.
  for (int i = static_cast<int>(level.entities.size()) - 1; i >= 0; --i) {
    const float dx = static_cast<float>(entityX(level, i)) - px, dy = static_cast<float>(entityY(level, i)) - py;
    if (std::fabs(dx) <= kCellSize / 2 && std::fabs(dy) <= kCellSize / 2) return i;
  }
  return -1;
}

int portalAt(const LevelData& level, int cell) {
  for (size_t i = 0; i < level.portals.size(); ++i) {
    if (level.portals[i].cellX + level.portals[i].cellY * kGridSize == cell) return static_cast<int>(i);
  }
  return -1;
}

WorldPoint dragTarget(float wx, float wy, bool free) {
  float nx = wx, ny = wy;
  if (!free) {
    // floor, unlike a cast, also rounds negatives down: 2.7 cells gives 2.5, -0.3 gives -0.5,
    // which the clamp then raises to 0.
    nx = std::floor(nx / kCellSize) * kCellSize + kCellSize / 2;
    ny = std::floor(ny / kCellSize) * kCellSize + kCellSize / 2;
  }
  return {std::clamp(static_cast<int32_t>(nx), 0, kMaxEntityCoord),
          std::clamp(static_cast<int32_t>(ny), 0, kMaxEntityCoord)};
}

int headingTowards(int cellX, int cellY, float wx, float wy) {
  const float sx = (cellX + 0.5f) * kCellSize, sy = (cellY + 0.5f) * kCellSize;
  const float turn = std::atan2(wy - sy, wx - sx) * 256.0f / 3.14159265f;
  // atan2 gives -256..256 here; adding 512 before the mask wraps -128 to 384.
  return (static_cast<int>(std::lround(turn)) + 512) & 511;
}

}  // namespace torvaedit
