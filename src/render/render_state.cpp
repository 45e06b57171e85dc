// The frame, the renderer's per-frame records (the per-column depth and glass arrays, the sprite order) and
// the reset of every renderer record.
#include "render/render.h"

Color framebuffer[kFramePixels];
int32_t wallDepth[kFrameWidth];
int32_t glassDepth[kFrameWidth];
int32_t glassTop[kFrameWidth];
int32_t glassBottom[kFrameWidth];
int32_t glassHeight[kFrameWidth];
int32_t glassColumn[kFrameWidth];
int32_t glassSide[kFrameWidth];
int32_t spriteOrder[kMaxEntities];

void resetRenderState() {
  for (Color& pixel : framebuffer) pixel = 0;
  for (int32_t i = 0; i < kFrameWidth; ++i) {
    wallDepth[i] = 0;
    glassDepth[i] = 0;
    glassTop[i] = 0;
    glassBottom[i] = 0;
    glassHeight[i] = 0;
    glassColumn[i] = 0;
    glassSide[i] = 0;
  }
  for (int32_t& index : spriteOrder) index = 0;
  // Empty until buildTextures and the texture pack fill them.
  for (auto& slot : textureBank.slots) {
    for (Color& texel : slot) texel = 0;
  }
  for (Color& texel : portalTexture) texel = 0;
  refreshTextureColumns();
  for (uint8_t& byte : texturePackStaging) byte = 0;
  for (char& c : texturePackError) c = '\0';
}
