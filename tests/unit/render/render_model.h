// A plain, unoptimised model of the renderer's drawing, for whole-frame comparisons: one
// pixel at a time in the order of the algorithm, shading by calls, the running texture row by
// additions, and 64-bit products wherever a product is shifted. It draws into frame and its own
// per-column records, from the same world, pose and textures as the renderer.
//
// What the comparison can catch: anything the renderer's fast paths do differently from the
// plain algorithm, on any pose, grid, entity and texture: the banded drawing, the per-slice
// masks and shifts that stand for the shading calls, the texture row computed from the slice's
// start instead of summed, the sprite sort and its ties, the two sprite passes around the glass,
// the clipping at every edge, the per-column records the passes hand on.
// What it cannot catch: a constant or formula that is wrong in both. The model restates the
// renderer's slice arithmetic (the projection constant 0x3BC000, the fisheye-corrected distance,
// the rounding of depth, the texture column and its mirroring, the shading thresholds, the
// sprite projection) and reads the same tables and texture bank, so a mistake made there is
// made twice and the frames still agree. Those are checked by the worked columns of
// raycast_test.cpp and sprites_test.cpp (values computed by hand) and by the golden frames.
#pragma once
#include <cstdint>

#include "render/render.h"
#include "world/world.h"

namespace model {

inline Color frame[kFramePixels];
inline int32_t wallDepth[kFrameWidth];
inline int32_t glassDepth[kFrameWidth];
inline int32_t glassTop[kFrameWidth];
inline int32_t glassBottom[kFrameWidth];
inline int32_t glassHeight[kFrameWidth];
inline int32_t glassColumn[kFrameWidth];
inline int32_t glassSide[kFrameWidth];
inline uint32_t distSq[32];
inline int32_t order[32];

inline int32_t mulShift(int32_t a, int32_t b, int32_t n) {
  return static_cast<int32_t>((static_cast<int64_t>(a) * static_cast<int64_t>(b)) >> n);
}
inline Color halve(Color c) { return (c & 0xFEFEFEu) >> 1; }
inline Color shade(Color c, int32_t depth) {
  if (depth < 350) return c;
  if (depth <= 699) return halve(c);
  return 0x111111;
}
inline int32_t cell(int32_t x, int32_t y) {
  if (x < 0 || x >= 32 || y < 0 || y >= 32) return 1;
  return mapGrid.cells[x + y * 32];
}
inline bool solid(int32_t v) { return v != 0 && v != 6; }

struct Hit {
  int32_t side, depth, lineHeight, top, bottom, texColumn;
};

inline Hit measure(int32_t i, int32_t side, int32_t rayLength, int32_t dirX, int32_t dirY) {
  Hit h{};
  h.side = side;
  int32_t perpDist = mulShift(rayLength, rayCosine[i], 16);
  if (perpDist <= 1) perpDist = 1;
  h.depth = (perpDist + 128) >> 8;
  if (h.depth < 1) h.depth = 1;
  h.lineHeight = static_cast<int32_t>(0x3BC000u / static_cast<uint32_t>(perpDist));
  if (h.lineHeight < 1) h.lineHeight = 1;
  h.top = 120 - (h.lineHeight >> 1);
  if (h.top < 0) h.top = 0;
  h.bottom = 120 + (h.lineHeight >> 1);
  if (h.bottom >= 240) h.bottom = 239;
  const uint32_t hit = side == 0
      ? static_cast<uint32_t>(mulShift(rayLength, dirY, 8)) + (static_cast<uint32_t>(playerPose.posY) << 16)
      : static_cast<uint32_t>(mulShift(rayLength, dirX, 8)) + (static_cast<uint32_t>(playerPose.posX) << 16);
  h.texColumn = static_cast<int32_t>((hit >> 15) & 127);
  if ((side == 0 && dirX > 0) || (side == 1 && dirY < 0)) h.texColumn = 127 - h.texColumn;
  return h;
}

inline void sprites(int32_t pass) {
  if (entityCount == 0) return;
  for (int32_t i = 0; i < entityCount; ++i) {
    const uint32_t dx = static_cast<uint32_t>(entities[i].x - playerPose.posX);
    const uint32_t dy = static_cast<uint32_t>(entities[i].y - playerPose.posY);
    distSq[i] = dx * dx + dy * dy;
    order[i] = i;
  }
  for (int32_t i = 1; i < entityCount; ++i) {
    for (int32_t j = i; j > 0 && distSq[order[j - 1]] < distSq[order[j]]; --j) {
      const int32_t t = order[j];
      order[j] = order[j - 1];
      order[j - 1] = t;
    }
  }
  const int32_t C = cosTable[(512 - playerPose.angle) & 511];
  const int32_t S = sinTable[(512 - playerPose.angle) & 511];
  for (int32_t n = 0; n < entityCount; ++n) {
    const Entity& e = entities[order[n]];
    if (e.sprite == 0) continue;
    const int32_t dx = e.x - playerPose.posX;
    const int32_t dy = e.y - playerPose.posY;
    const int32_t tz = mulShift(dx, C, 16) - mulShift(dy, S, 16);
    if (tz <= 8) continue;
    const int32_t tx = mulShift(dx, S, 16) + mulShift(dy, C, 16);
    const int32_t screenX = static_cast<int32_t>(static_cast<uint32_t>(tx) * 239u) / tz + 160;
    const int32_t baseHeight = static_cast<int32_t>(15296u / static_cast<uint32_t>(tz));
    int32_t spriteSize = mulShift(baseHeight, e.scale == 0 ? 0x10000 : e.scale, 16);
    if (spriteSize <= 0) spriteSize = 1;
    const int32_t left = screenX - (spriteSize >> 1);
    const int32_t bottomRow = 120 + (baseHeight >> 1);
    const int32_t topRow = bottomRow - spriteSize;
    const int32_t x0 = left < 0 ? 0 : left;
    const int32_t x1 = left + spriteSize - 1 >= 320 ? 319 : left + spriteSize - 1;
    if (x0 > x1) continue;
    const int32_t y0 = topRow < 0 ? 0 : topRow;
    const int32_t y1 = bottomRow >= 240 ? 239 : bottomRow;
    if (y0 > y1) continue;
    const Color* slot = textureBank.slots[e.sprite & 15];
    const uint32_t texStep = 0x800000u / static_cast<uint32_t>(spriteSize);
    for (int32_t col = x0; col <= x1; ++col) {
      if (pass == 1 && glassDepth[col] != 0 && tz < glassDepth[col]) continue;
      if (pass == 2 && (glassDepth[col] == 0 || tz >= glassDepth[col])) continue;
      if (tz >= wallDepth[col]) continue;
      const uint32_t u = ((static_cast<uint32_t>(col - left) * texStep) >> 16) & 127;
      uint32_t v = static_cast<uint32_t>(y0 - topRow) * texStep;
      for (int32_t y = y0; y <= y1; ++y) {
        const Color t = slot[((v >> 16) & 127) * 128 + u];
        if (t != 0xFF00FFu) frame[y * 320 + col] = shade(t, tz);
        v += texStep;
      }
    }
  }
}

// Channel by channel, held at 0xFF.
inline Color addChannels(Color a, Color b) {
  Color out = 0;
  for (int32_t shift = 0; shift <= 16; shift += 8) {
    uint32_t sum = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF);
    if (sum > 0xFF) sum = 0xFF;
    out |= sum << shift;
  }
  return out;
}

inline void glass() {
  for (int32_t col = 0; col < 320; ++col) {
    if (glassDepth[col] == 0) continue;
    const int32_t top = glassTop[col], bottom = glassBottom[col], height = glassHeight[col];
    const int32_t u = glassColumn[col];
    const uint32_t texStep = 0x800000u / static_cast<uint32_t>(height);
    uint32_t v = static_cast<uint32_t>(top - 120 + (height >> 1)) * texStep;
    for (int32_t y = top; y <= bottom; ++y) {
      const int32_t r = static_cast<int32_t>((v >> 16) & 127);
      Color t = textureBank.slots[8][r * 128 + u];
      if (glassSide[col] == 1) t = halve(t);
      t = shade(t, glassDepth[col]);
      Color& f = frame[y * 320 + col];
      if (u >= 6 && u <= 121 && r >= 6 && r <= 121) {
        Color result = addChannels(halve(f), halve(t));
        const int32_t s = (u + r) & 63;
        if (s <= 3 || (s >= 24 && s <= 27)) result = addChannels(result, 0x203040);
        f = result;
      } else {
        f = t;
      }
      v += texStep;
    }
  }
}

inline void castWalls() {
  for (int32_t i = 0; i < 38400; ++i) frame[i] = ceilingColor;
  for (int32_t i = 38400; i < 76800; ++i) frame[i] = floorColor;
  const int32_t posX = playerPose.posX, posY = playerPose.posY;
  for (int32_t i = 0; i < 320; ++i) {
    const int32_t a = (rayAngleOffset[i] + playerPose.angle) & 511;
    const int32_t dirX = cosTable[a], dirY = sinTable[a];
    int32_t mapX = posX >> 6, mapY = posY >> 6;
    const int32_t deltaX = dirX == 0 ? 0x3FFFFFFF : static_cast<int32_t>(0x40000000u / static_cast<uint32_t>(dirX < 0 ? -dirX : dirX));
    const int32_t deltaY = dirY == 0 ? 0x3FFFFFFF : static_cast<int32_t>(0x40000000u / static_cast<uint32_t>(dirY < 0 ? -dirY : dirY));
    int32_t stepX = 1, stepY = 1, sideDistX = 0x3FFFFFFF, sideDistY = 0x3FFFFFFF;
    if (dirX < 0) {
      stepX = -1;
      sideDistX = mulShift(static_cast<int32_t>(static_cast<int64_t>(posX) - int64_t{mapX} * 64), deltaX, 6);
    } else if (dirX > 0) {
      sideDistX = mulShift(static_cast<int32_t>((int64_t{mapX} + 1) * 64 - posX), deltaX, 6);
    }
    if (dirY < 0) {
      stepY = -1;
      sideDistY = mulShift(static_cast<int32_t>(static_cast<int64_t>(posY) - int64_t{mapY} * 64), deltaY, 6);
    } else if (dirY > 0) {
      sideDistY = mulShift(static_cast<int32_t>((int64_t{mapY} + 1) * 64 - posY), deltaY, 6);
    }
    bool glassFlag = false;
    Hit glassHit{};
    int32_t side = 0, value = 0;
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
      value = cell(mapX, mapY);
      if (value == 8) {
        if (!glassFlag) {
          glassFlag = true;
          glassHit = measure(i, side, side == 0 ? sideDistX - deltaX : sideDistY - deltaY, dirX, dirY);
        }
        continue;
      }
      if (solid(value)) break;
    }
    const Hit w = measure(i, side, side == 0 ? sideDistX - deltaX : sideDistY - deltaY, dirX, dirY);
    wallDepth[i] = w.depth;
    const Color* texture = value == 10 ? portalTexture : textureBank.slots[value & 15];
    const uint32_t texStep = 0x800000u / static_cast<uint32_t>(w.lineHeight);
    uint32_t v = static_cast<uint32_t>(w.top - 120 + (w.lineHeight >> 1)) * texStep;
    for (int32_t y = w.top; y <= w.bottom; ++y) {
      Color t = texture[((v >> 16) & 127) * 128 + w.texColumn];
      if (w.side == 1) t = halve(t);
      t = shade(t, w.depth);
      frame[y * 320 + i] = t;
      v += texStep;
    }
    if (glassFlag) {
      glassDepth[i] = glassHit.depth;
      glassTop[i] = glassHit.top;
      glassBottom[i] = glassHit.bottom;
      glassHeight[i] = glassHit.lineHeight;
      glassColumn[i] = glassHit.texColumn;
      glassSide[i] = glassHit.side;
    } else {
      glassDepth[i] = 0;
    }
  }
  sprites(1);
  glass();
  sprites(2);
}

}  // namespace model
