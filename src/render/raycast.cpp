// The wall ray caster: background, one integer grid traversal per screen column, textured and
// shaded wall slices, the per-column depth and glass records, then the sprite and glass passes.
#include "render/raycast.h"

#include "render/fill.h"

#include "world/world.h"

namespace {

// Fills everything a slice needs from the side and ray length of the crossing into its cell.
inline __attribute__((always_inline)) void measureSlice(int32_t column, int32_t side, int32_t rayLength, int32_t dirX, int32_t dirY,
                  SliceHit* hit) {
  hit->side = side;
  hit->rayLength = rayLength;
  int32_t perpDist = mulLong16(rayLength, rayCosine[column]);
  if (perpDist <= 1) perpDist = 1;
  hit->perpDist = perpDist;
  int32_t depth = (perpDist + (1 << (kRayUnitShift - 1))) >> kRayUnitShift;   // rounded
  if (depth < 1) depth = 1;
  hit->depth = depth;
  int32_t lineHeight = static_cast<int32_t>(kCellProjectionRayUnits / static_cast<uint32_t>(perpDist));
  if (lineHeight < 1) lineHeight = 1;
  hit->lineHeight = lineHeight;
  const int32_t half = lineHeight >> 1;
  hit->top = kHorizonRow - half < 0 ? 0 : kHorizonRow - half;
  hit->bottom = kHorizonRow + half >= kFrameHeight ? kFrameHeight - 1 : kHorizonRow + half;
  // Position along the face in 16.16 world units; only its low 22 bits matter, so it wraps.
  const uint32_t along = side == 0
      ? static_cast<uint32_t>(mulShift(rayLength, dirY, 8)) + (static_cast<uint32_t>(playerPose.posY) << 16)
      : static_cast<uint32_t>(mulShift(rayLength, dirX, 8)) + (static_cast<uint32_t>(playerPose.posX) << 16);
  int32_t texColumn = static_cast<int32_t>((along >> 15) & 127);
  if ((side == 0 && dirX > 0) || (side == 1 && dirY < 0)) texColumn = 127 - texColumn;
  hit->texColumn = texColumn;
}

// The walk of one column's ray. Inline, so that castWalls, which keeps the trace in a local
// record and reads only part of it, does not store the rest.
inline __attribute__((always_inline)) void traceRay(int32_t column, ColumnTrace* trace) {
  const int32_t a = (rayAngleOffset[column] + playerPose.angle) & kAngleMask;
  const int32_t dirX = cosTable[a];
  const int32_t dirY = sinTable[a];
  int32_t mapX = cellOf(playerPose.posX);
  int32_t mapY = cellOf(playerPose.posY);
  const GridAxis x = startGridAxis(dirX, playerPose.posX, rayStepX[a]);
  const GridAxis y = startGridAxis(dirY, playerPose.posY, rayStepY[a]);
  const int32_t deltaX = x.delta;
  const int32_t deltaY = y.delta;
  const int32_t stepX = x.step;
  const int32_t stepY = y.step;
  int32_t sideDistX = x.side;
  int32_t sideDistY = y.side;
  trace->dirX = dirX;
  trace->dirY = dirY;
  trace->deltaX = deltaX;
  trace->deltaY = deltaY;
  trace->stepX = stepX;
  trace->stepY = stepY;
  trace->sideDistX = sideDistX;
  trace->sideDistY = sideDistY;
  trace->hasGlass = false;

  // Every cell beyond the grid reads as a wall, so the walk ends within 66 steps from any
  // position inside it, and at the first step from one outside.
  int32_t side;
  int32_t cell;
  for (;;) {
    if (sideDistX < sideDistY) {
      sideDistX += deltaX;
      mapX += stepX;
      side = 0;
    } else {
      sideDistY += deltaY;
      mapY += stepY;
      side = 1;
    }
    cell = cellAt(mapX, mapY);
    if (cell == Glass) {
      if (!trace->hasGlass) {
        trace->hasGlass = true;
        measureSlice(column, side, side == 0 ? sideDistX - deltaX : sideDistY - deltaY, dirX, dirY,
                     &trace->glass);
      }
      continue;
    }
    if (isSolid(cell)) break;
  }
  trace->mapX = mapX;
  trace->mapY = mapY;
  trace->cell = cell;
  measureSlice(column, side, side == 0 ? sideDistX - deltaX : sideDistY - deltaY, dirX, dirY, &trace->wall);
}

}  // namespace

void traceColumn(int32_t column, ColumnTrace* trace) { traceRay(column, trace); }

namespace {

// What the drawing of one column's wall slice needs, from its trace.
struct ColumnSlice {
  const Color* texels;   // the texture's column texColumn in textureColumns; row r at texels[r]
  uint32_t v;            // 16.16 texture row at the slice's top row
  uint32_t texStep;      // 16.16 texture rows per framebuffer row
  int32_t halvings;      // 0..2: side and distance shading, each one halving
  bool flat;             // kShadeFlatDepth or more: the whole slice is kFarColor
  int32_t top;           // first and last framebuffer rows of the slice
  int32_t bottom;
};

// `rows` pixels down from `pixel`, texel rows from the 16.16 row v stepping by texStep, each texel
// with its channels halved `halvings` times. v and its step are held shifted left by 9: the sum
// wraps in 32 bits just the same, and its top 7 bits are the texture row, (v >> 16) AND 127.
template <int32_t halvings>
void drawSliceRows(Color* pixel, int32_t rows, const Color* texels, uint32_t v, uint32_t texStep) {
  constexpr Color keep = halvingMask(halvings);
  uint32_t row = v << 9;
  const uint32_t step = texStep << 9;
#pragma GCC unroll 4
  for (int32_t i = 0; i < rows; ++i, pixel += kFrameWidth, row += step) {
    *pixel = (texels[row >> 25] & keep) >> halvings;
  }
}

void drawSlice(const ColumnSlice& slice, int32_t column) {
  Color* pixel = framebuffer + slice.top * kFrameWidth + column;
  const int32_t rows = slice.bottom + 1 - slice.top;
  if (slice.flat) {
#pragma GCC unroll 4
    for (int32_t i = 0; i < rows; ++i, pixel += kFrameWidth) *pixel = kFarColor;
  } else if (slice.halvings == 0) {
    drawSliceRows<0>(pixel, rows, slice.texels, slice.v, slice.texStep);
  } else if (slice.halvings == 1) {
    drawSliceRows<1>(pixel, rows, slice.texels, slice.v, slice.texStep);
  } else {
    drawSliceRows<2>(pixel, rows, slice.texels, slice.v, slice.texStep);
  }
}

}  // namespace

void castWalls() {
  // The background whole (the ceiling colour above the horizon row, the floor colour from it
  // down: two runs of the frame), then each column's slice over it as soon as it is traced.
  constexpr int32_t kCeilingPixels = kHorizonRow * kFrameWidth;
  fillPixels(framebuffer, kCeilingPixels, ceilingColor);
  fillPixels(framebuffer + kCeilingPixels, kFramePixels - kCeilingPixels, floorColor);
  for (int32_t column = 0; column < kFrameWidth; ++column) {
    ColumnTrace trace;
    traceRay(column, &trace);
    const SliceHit& wall = trace.wall;
    wallDepth[column] = wall.depth;

    ColumnSlice slice;
    slice.top = wall.top;
    slice.bottom = wall.bottom;
    slice.flat = wall.depth >= kShadeFlatDepth;
    slice.halvings = wall.side + (wall.depth >= kShadeHalfDepth ? 1 : 0);
    const int32_t slot = trace.cell == PortalCell ? kPortalColumnsSlot : trace.cell & 15;
    slice.texels = textureColumns.texels[slot] + wall.texColumn * kTextureSize;
    slice.texStep = sliceTexStep(wall.lineHeight);
    slice.v = sliceTexStart(wall.top, wall.lineHeight, slice.texStep);
    drawSlice(slice, column);

    if (trace.hasGlass) {
      const SliceHit& glass = trace.glass;
      glassDepth[column] = glass.depth;
      glassTop[column] = glass.top;
      glassBottom[column] = glass.bottom;
      glassHeight[column] = glass.lineHeight;
      glassColumn[column] = glass.texColumn;
      glassSide[column] = glass.side;
    } else {
      glassDepth[column] = 0;
    }
  }
  drawSprites(1);
  drawGlass();
  drawSprites(2);
}
