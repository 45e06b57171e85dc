// The glass overlay: an opaque frame and a half-transparent streaked interior over the first
// glass pane of every column, drawn between the two sprite passes.
#include "render/raycast.h"
#include "world/world.h"

namespace {

// Adds two colours channel by channel, each channel held at 0xFF instead of carrying into the
// next (a bright pack texture would otherwise turn blue into green and red into the top byte).
inline Color addSaturated(Color a, Color b) {
  uint32_t r = ((a >> 16) & 0xFF) + ((b >> 16) & 0xFF);
  uint32_t g = ((a >> 8) & 0xFF) + ((b >> 8) & 0xFF);
  uint32_t bl = (a & 0xFF) + (b & 0xFF);
  if (r > 0xFF) r = 0xFF;
  if (g > 0xFF) g = 0xFF;
  if (bl > 0xFF) bl = 0xFF;
  return (r << 16) | (g << 8) | bl;
}

}  // namespace

void drawGlass() {
  const Color* texture = textureBank.slots[Glass];
  for (int32_t col = 0; col < kFrameWidth; ++col) {
    const int32_t depth = glassDepth[col];
    if (depth == 0) continue;
    const int32_t top = glassTop[col];
    const int32_t bottom = glassBottom[col];
    const int32_t height = glassHeight[col];
    const int32_t u = glassColumn[col] & 127;
    const int32_t side = glassSide[col];
    const bool interiorColumn = u >= 6 && u <= 121;
    const uint32_t texStep = sliceTexStep(height);
    uint32_t v = sliceTexStart(top, height, texStep);
    Color* pixel = framebuffer + top * kFrameWidth + col;
    for (int32_t y = top; y <= bottom; ++y, pixel += kFrameWidth) {
      const int32_t r = static_cast<int32_t>((v >> 16) & 127);
      Color texel = texture[r * kTextureSize + u];
      if (side == 1) texel = halveColor(texel);
      texel = distanceShade(texel, depth);
      if (interiorColumn && r >= 6 && r <= 121) {
        Color blended = addSaturated(halveColor(*pixel), halveColor(texel));
        if (onGlassStreak(u, r)) blended = addSaturated(blended, 0x203040);
        *pixel = blended;
      } else {
        *pixel = texel;
      }
      v += texStep;
    }
  }
}
