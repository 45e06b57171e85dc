// The sprite projection, shared with the tests that check it value by value.
#pragma once
#include <cstdint>

#include "world/world.h"

struct SpriteProjection {
  int32_t tz;          // world units in front of the camera; drawn only when above 8
  int32_t tx;          // world units right of the view axis
  int32_t screenX;     // column of the sprite's centre (may lie off screen)
  int32_t baseHeight;  // pixels of a 64-unit object at depth tz
  int32_t spriteSize;  // pixels across, at least 1
  int32_t left;        // first column before clipping
  int32_t topRow;      // first row before clipping
  int32_t bottomRow;   // last row before clipping: the floor line at depth tz
  int32_t x0, x1;      // clipped columns 0..319
  int32_t y0, y1;      // clipped rows 0..239
  uint32_t texStep;    // 16.16 texels per pixel, across and down
};

// Projects an entity with the camera rotation (c, s) = cos and sin of the negated view angle.
// False when it is not drawn at all: too near or behind the camera, or off the frame.
bool projectSprite(const Entity& entity, int32_t c, int32_t s, SpriteProjection* out);
