// The column-major copy of the texture bank and the portal texture that the drawing reads.
#include "render/render.h"

TextureColumns textureColumns;

namespace {

void transpose(const Color* rows, int32_t slot) {
  Color* columns = textureColumns.texels[slot];
  for (int32_t c = 0; c < kTextureSize; ++c) {
    uint64_t* clear = textureColumns.clearRows[slot][c];
    for (int32_t w = 0; w < kTextureSize / 64; ++w) clear[w] = 0;
    for (int32_t r = 0; r < kTextureSize; ++r) {
      const Color texel = rows[r * kTextureSize + c];
      columns[c * kTextureSize + r] = texel;
      if (texel == transparentColor) clear[r >> 6] |= uint64_t{1} << (r & 63);
    }
  }
}

}  // namespace

void refreshTextureColumns() {
  for (int32_t slot = 0; slot < kTextureSlots; ++slot) transpose(textureBank.slots[slot], slot);
  transpose(portalTexture, kPortalColumnsSlot);
}
