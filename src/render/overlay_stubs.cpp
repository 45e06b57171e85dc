// Placeholders for the drawing primitives, the font and the heads-up display until they are built.
#include "render/render.h"

const uint8_t font[256][8] = {};

void putPixel(int32_t, int32_t, Color) {}
void fillRect(int32_t, int32_t, int32_t, int32_t, Color) {}
void drawFrame(int32_t, int32_t, int32_t, int32_t, Color) {}
void drawGlyph(int32_t, int32_t, int32_t, Color) {}
void drawText(int32_t, int32_t, const char*, Color) {}
void drawNumber(int32_t, int32_t, uint32_t, Color) {}
void drawHud() {}
void drawMinimap() {}
void drawStatusBar() {}
