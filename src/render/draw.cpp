// The flat drawing primitives: pixels, rectangles, outlines, shadowed glyphs, text and numbers,
// every one clipped to the 320 x 240 frame.
#include "render/render.h"

#include "render/fill.h"

void putPixel(int32_t x, int32_t y, Color colour) {
  if (x < 0 || x >= kFrameWidth || y < 0 || y >= kFrameHeight) return;
  framebuffer[y * kFrameWidth + x] = colour;
}

void fillRect(int32_t x, int32_t y, int32_t width, int32_t height, Color colour) {
  if (width <= 0 || height <= 0) return;
  // 64-bit ends: x + width may pass the int32 range for far-off rectangles.
  const int64_t right = static_cast<int64_t>(x) + width;
  const int64_t bottom = static_cast<int64_t>(y) + height;
  const int32_t x0 = x < 0 ? 0 : x;
  const int32_t y0 = y < 0 ? 0 : y;
  const int32_t x1 = right > kFrameWidth ? kFrameWidth : static_cast<int32_t>(right);
  const int32_t y1 = bottom > kFrameHeight ? kFrameHeight : static_cast<int32_t>(bottom);
  if (x0 >= x1 || y0 >= y1) return;
  const int32_t across = x1 - x0;
  if (across == kFrameWidth) {   // whole rows: one run, as the background is filled
    fillPixels(framebuffer + y0 * kFrameWidth, (y1 - y0) * kFrameWidth, colour);
    return;
  }
  // Rows shorter than the frame: each on its own.
  for (int32_t row = y0; row < y1; ++row) fillRow(framebuffer + row * kFrameWidth + x0, across, colour);
}

void drawFrame(int32_t x, int32_t y, int32_t width, int32_t height, Color colour) {
  if (width <= 0 || height <= 0) return;
  // Ends in 64 bits, clamped to one pixel outside the frame, where putPixel drops them: the
  // loops then never run more than one pixel past an edge.
  const int64_t right = static_cast<int64_t>(x) + width - 1;
  const int64_t bottom = static_cast<int64_t>(y) + height - 1;
  const auto clampEnd = [](int64_t v, int32_t limit) -> int32_t {
    if (v < -1) return -1;
    if (v > limit) return limit;
    return static_cast<int32_t>(v);
  };
  const int32_t left = clampEnd(x, kFrameWidth);
  const int32_t top = clampEnd(y, kFrameHeight);
  const int32_t rightEdge = clampEnd(right, kFrameWidth);
  const int32_t bottomEdge = clampEnd(bottom, kFrameHeight);
  for (int32_t column = left; column <= rightEdge; ++column) {
    putPixel(column, top, colour);
    putPixel(column, bottomEdge, colour);
  }
  for (int32_t row = top; row <= bottomEdge; ++row) {
    putPixel(left, row, colour);
    putPixel(rightEdge, row, colour);
  }
}

void drawGlyph(int32_t x, int32_t y, int32_t character, Color colour) {
  const uint8_t* glyph = font[static_cast<uint32_t>(character) & 0xFFu];
  for (int32_t row = 0; row < 8; ++row) {
    const uint32_t bits = glyph[row];
    if (bits == 0) continue;
    for (int32_t column = 0; column < 8; ++column) {
      if ((bits & (0x80u >> column)) == 0) continue;
      // Saturating sums: a glyph placed near the int32 limit is off the frame anyway.
      const int64_t px = static_cast<int64_t>(x) + column;
      const int64_t py = static_cast<int64_t>(y) + row;
      if (px + 1 < 0 || px >= kFrameWidth || py + 1 < 0 || py >= kFrameHeight) continue;
      putPixel(static_cast<int32_t>(px + 1), static_cast<int32_t>(py + 1), 0x000000);
      putPixel(static_cast<int32_t>(px), static_cast<int32_t>(py), colour);
    }
  }
}

void drawText(int32_t x, int32_t y, const char* text, Color colour) {
  if (text == nullptr) return;
  int64_t penX = x;
  for (const char* p = text; *p != '\0'; ++p) {
    if (penX >= kFrameWidth) return;   // every later glyph lies further right
    if (penX >= -8) drawGlyph(static_cast<int32_t>(penX), y, static_cast<uint8_t>(*p), colour);
    penX += 8;
  }
}

void drawNumber(int32_t x, int32_t y, uint32_t value, Color colour) {
  char reversed[10];
  int32_t count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  char digits[11];
  for (int32_t i = 0; i < count; ++i) digits[i] = reversed[count - 1 - i];
  digits[count] = '\0';
  drawText(x, y, digits, colour);
}

void dimFrame(uint32_t sixteenths) {
  for (Color& pixel : framebuffer) {
    const uint32_t r = (((pixel >> 16) & 0xFFu) * sixteenths) >> 4;
    const uint32_t g = (((pixel >> 8) & 0xFFu) * sixteenths) >> 4;
    const uint32_t b = ((pixel & 0xFFu) * sixteenths) >> 4;
    pixel = (r << 16) | (g << 8) | b;
  }
}
