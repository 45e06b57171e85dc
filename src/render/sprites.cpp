// Sprites: the entities as upright camera-facing squares, sorted far to near, hidden column by
// column behind walls and split around the glass panes into two passes.
#include "render/sprites.h"

#include "render/render.h"

namespace {

// The long 16.16 product of a wrapped 32-bit offset, read as signed, and a table value; the
// low 32 bits, to be summed with wrap-around.
inline uint32_t rotate16(uint32_t offset, int32_t t) {
  return static_cast<uint32_t>(mulLong16(static_cast<int32_t>(offset), t));
}

// Far to near by unsigned distSq; equal distances keep index order, so the higher index is
// drawn later and ends on top.
void sortSprites(int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t dx = static_cast<uint32_t>(entities[i].x) - static_cast<uint32_t>(playerPose.posX);
    const uint32_t dy = static_cast<uint32_t>(entities[i].y) - static_cast<uint32_t>(playerPose.posY);
    entities[i].distSq = dx * dx + dy * dy;
    spriteOrder[i] = i;
  }
  for (int32_t i = 1; i < count; ++i) {
    const int32_t moving = spriteOrder[i];
    const uint32_t key = entities[moving].distSq;
    int32_t j = i;
    while (j > 0 && entities[spriteOrder[j - 1]].distSq < key) {
      spriteOrder[j] = spriteOrder[j - 1];
      --j;
    }
    spriteOrder[j] = moving;
  }
}

}  // namespace

bool projectSprite(const Entity& entity, int32_t c, int32_t s, SpriteProjection* out) {
  // Everything wraps in 32 bits like the products it is made of; clipping keeps every index
  // inside the frame whatever the coordinates.
  const uint32_t dx = static_cast<uint32_t>(entity.x) - static_cast<uint32_t>(playerPose.posX);
  const uint32_t dy = static_cast<uint32_t>(entity.y) - static_cast<uint32_t>(playerPose.posY);
  const int32_t tz = static_cast<int32_t>(rotate16(dx, c) - rotate16(dy, s));
  out->tz = tz;
  if (tz <= 8) return false;
  const int32_t tx = static_cast<int32_t>(rotate16(dx, s) + rotate16(dy, c));
  out->tx = tx;
  const int32_t screenX = static_cast<int32_t>(
      static_cast<uint32_t>(static_cast<int32_t>(static_cast<uint32_t>(tx) * kFocalPixels) / tz) +
      static_cast<uint32_t>(kCentreColumn));
  out->screenX = screenX;
  const int32_t baseHeight = static_cast<int32_t>(kCellProjection / static_cast<uint32_t>(tz));
  out->baseHeight = baseHeight;
  const int32_t scale = entity.scale == 0 ? 0x10000 : entity.scale;
  int32_t spriteSize = mulLong16(baseHeight, scale);
  if (spriteSize <= 0) spriteSize = 1;
  out->spriteSize = spriteSize;
  const int32_t left = static_cast<int32_t>(static_cast<uint32_t>(screenX) - static_cast<uint32_t>(spriteSize >> 1));
  const int32_t bottomRow = kHorizonRow + (baseHeight >> 1);
  const int32_t topRow = bottomRow - spriteSize;
  const int32_t right = static_cast<int32_t>(static_cast<uint32_t>(left) + static_cast<uint32_t>(spriteSize) - 1u);
  out->left = left;
  out->topRow = topRow;
  out->bottomRow = bottomRow;
  out->x0 = left < 0 ? 0 : left;
  out->x1 = right >= kFrameWidth ? kFrameWidth - 1 : right;
  out->y0 = topRow < 0 ? 0 : topRow;
  out->y1 = bottomRow >= kFrameHeight ? kFrameHeight - 1 : bottomRow;
  out->texStep = textureStep(spriteSize);
  return out->x0 <= out->x1 && out->y0 <= out->y1;
}

void drawSprites(int32_t pass) {
  if (entityCount <= 0) return;
  const int32_t count = entityCount > kMaxEntities ? kMaxEntities : entityCount;
  sortSprites(count);
  const int32_t turn = negatedAngle(playerPose.angle);
  const int32_t c = cosTable[turn];
  const int32_t s = sinTable[turn];

  for (int32_t n = 0; n < count; ++n) {
    const Entity& entity = entities[spriteOrder[n]];
    if (entity.sprite == 0) continue;
    SpriteProjection p;
    if (!projectSprite(entity, c, s, &p)) continue;

    const Color* texture = textureBank.slots[entity.sprite & 15];
    const uint32_t texStep = p.texStep;
    const uint32_t vStart = (static_cast<uint32_t>(p.y0) - static_cast<uint32_t>(p.topRow)) * texStep;
    const int32_t rows = p.y1 - p.y0 + 1;
    // Distance shading is the same for every texel of the sprite: flat, halved or as stored.
    const bool flat = p.tz >= kShadeFlatDepth;
    const int32_t halvings = p.tz >= kShadeHalfDepth ? 1 : 0;
    const Color keep = halvings != 0 ? 0xFEFEFEu : 0xFFFFFFFFu;
    for (int32_t col = p.x0; col <= p.x1; ++col) {
      const int32_t glass = glassDepth[col];
      if (pass == 1 ? (glass != 0 && p.tz < glass) : (glass == 0 || p.tz >= glass)) continue;
      if (p.tz >= wallDepth[col]) continue;
      const uint32_t u = (((static_cast<uint32_t>(col) - static_cast<uint32_t>(p.left)) * texStep) >> 16) & 127;
      const Color* texels = texture + u;
      Color* pixel = framebuffer + p.y0 * kFrameWidth + col;
      uint32_t v = vStart;
      if (flat) {
        for (int32_t y = 0; y < rows; ++y, pixel += kFrameWidth, v += texStep) {
          if (texels[(v >> 9) & (127 << 7)] != transparentColor) *pixel = kFarColor;
        }
      } else {
        for (int32_t y = 0; y < rows; ++y, pixel += kFrameWidth, v += texStep) {
          const Color texel = texels[(v >> 9) & (127 << 7)];
          if (texel != transparentColor) *pixel = (texel & keep) >> halvings;
        }
      }
    }
  }
}
