// The column-major copy of the texture bank and the portal texture that the drawing reads.
#include "render/render.h"

TextureColumns textureColumns;

namespace {

// Texture columns moved per band: one cache line of a texture row (16 texels of 4 bytes), so
// every row line read is used whole and the band's 16 columns are written one after the other.
constexpr int32_t kBandColumns = 16;

void transpose(const Color* rows, int32_t slot) {
  Color* columns = textureColumns.texels[slot];
  uint64_t (*clear)[kTextureSize / 64] = textureColumns.clearRows[slot];
  for (int32_t c = 0; c < kTextureSize; ++c) {
    for (int32_t w = 0; w < kTextureSize / 64; ++w) clear[c][w] = 0;
  }
  for (int32_t c0 = 0; c0 < kTextureSize; c0 += kBandColumns) {
    for (int32_t r = 0; r < kTextureSize; ++r) {
      const Color* from = rows + r * kTextureSize + c0;
      Color* to = columns + c0 * kTextureSize + r;
      for (int32_t k = 0; k < kBandColumns; ++k) {
        const Color texel = from[k];
        to[k * kTextureSize] = texel;
        // Wall textures have no transparent texel and sprite images long runs of them, so
        // this branch is well predicted.
        if (texel == transparentColor) clear[c0 + k][r >> 6] |= uint64_t{1} << (r & 63);
      }
    }
  }
}

}  // namespace

void refreshTextureSlot(int32_t slot) {
  if (slot == kPortalColumnsSlot) {
    transpose(portalTexture, kPortalColumnsSlot);
  } else if (slot >= 0 && slot < kTextureSlots) {
    transpose(textureBank.slots[slot], slot);
    if (slot == Glass) textureColumns.glassTintCarries = glassTintNeverCarries(textureColumns.texels[Glass]) ? 0 : 1;
  }
}

void refreshTextureColumns() {
  for (int32_t slot = 0; slot <= kPortalColumnsSlot; ++slot) refreshTextureSlot(slot);
}
