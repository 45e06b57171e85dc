// The wall ray caster's per-column trace, shared with the tests that check it value by value.
#pragma once
#include <cstdint>

#include "render/render.h"

// What one crossing into a cell gives a slice: distance, projection and texture column.
struct SliceHit {
  int32_t side;        // 0: crossed an x grid line (east/west face), 1: a y grid line
  int32_t rayLength;   // rayUnits (1/256 world unit) to the crossing
  int32_t perpDist;    // rayUnits, fisheye-corrected, at least 1
  int32_t depth;       // world units, at least 1
  int32_t lineHeight;  // unclipped projected height in pixels, at least 1
  int32_t top;         // first framebuffer row, 0..239
  int32_t bottom;      // last framebuffer row, 0..239
  int32_t texColumn;   // 0..127, mirrored as drawn
};

struct ColumnTrace {
  int32_t dirX, dirY;            // 16.16 direction of the ray
  int32_t deltaX, deltaY;        // rayUnits between successive x (y) grid lines
  int32_t stepX, stepY;          // -1 or +1
  int32_t sideDistX, sideDistY;  // rayUnits to the first x (y) grid line crossed
  int32_t mapX, mapY;            // the cell that stopped the ray
  int32_t cell;                  // its value, 0..15
  SliceHit wall;
  bool hasGlass;                 // the ray crossed a glass cell before the wall
  SliceHit glass;                // the first glass cell entered; only when hasGlass
};

// Traces the ray of screen column `column` (0..319) from the current pose through the grid.
void traceColumn(int32_t column, ColumnTrace* trace);

// 16.16 texture rows per framebuffer row: 128 rows spread over the unclipped height (at least 1).
inline uint32_t sliceTexStep(int32_t lineHeight) { return textureStep(lineHeight); }
// 16.16 texture row at the slice's first drawn row: 0 at the unclipped top, more when clipped.
inline uint32_t sliceTexStart(int32_t top, int32_t lineHeight, uint32_t texStep) {
  return static_cast<uint32_t>(top - kHorizonRow + (lineHeight >> 1)) * texStep;
}
