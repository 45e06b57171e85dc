// Placeholders for the renderer operations until they are built.
#include "render/render.h"

// Defines the renderer's globals and gives its operations empty bodies, except that castWalls
// fills the first half of the framebuffer with ceilingColor and the rest with floorColor, and
// loadTexturePack returns false without reading anything.
TextureBank textureBank;
Color portalTexture[kTexels];
int32_t wallDepth[kFrameWidth];
int32_t glassDepth[kFrameWidth];
int32_t glassTop[kFrameWidth];
int32_t glassBottom[kFrameWidth];
int32_t glassHeight[kFrameWidth];
int32_t glassColumn[kFrameWidth];
int32_t glassSide[kFrameWidth];
int32_t spriteOrder[32];
uint8_t texturePackStaging[kTexturePackStagingSize];

void buildTextures() {}
void buildSpriteTextures() {}
void castWalls() {
  for (int32_t i = 0; i < kFramePixels; ++i) framebuffer[i] = i < kFramePixels / 2 ? ceilingColor : floorColor;
}
void drawSprites(int32_t) {}
void drawGlass() {}
bool loadTexturePack() { return false; }
void resetRenderState() {}
