// The column-major copy of the texture bank and the portal texture that the drawing reads.
#include "render/render.h"

TextureColumns textureColumns;

namespace {

void transpose(const Color* rows, int32_t slot) {
  Color* columns = textureColumns.texels[slot];
  for (int32_t c = 0; c < kTextureSize; ++c) {
    int32_t firstOpaque = kTextureSize;
    int32_t lastOpaque = -1;
    for (int32_t r = 0; r < kTextureSize; ++r) {
      const Color texel = rows[r * kTextureSize + c];
      columns[c * kTextureSize + r] = texel;
      if (texel == transparentColor) continue;
      if (firstOpaque == kTextureSize) firstOpaque = r;
      lastOpaque = r;
    }
    textureColumns.clearAbove[slot][c] = static_cast<uint8_t>(firstOpaque);
    textureColumns.clearBelow[slot][c] = static_cast<uint8_t>(lastOpaque < 0 ? kTextureSize : kTextureSize - 1 - lastOpaque);
  }
}

}  // namespace

void refreshTextureColumns() {
  for (int32_t slot = 0; slot < kTextureSlots; ++slot) transpose(textureBank.slots[slot], slot);
  transpose(portalTexture, kPortalColumnsSlot);
}
