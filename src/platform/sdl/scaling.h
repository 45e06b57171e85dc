// How the Linux window shows the 320 x 240 frame: the largest whole multiple of it that fits,
// centred on black, or below 1x the largest rectangle of the same shape; nearest-neighbour
// pixels either way. Plain arithmetic on memory, so tests need no window.
#pragma once
#include <cstdint>

// Where the frame lands in a window: the rectangle it fills, in window pixels. Everything
// outside it is black.
struct PresentLayout {
  int32_t x = 0;        // left edge, 0..window width - 1
  int32_t y = 0;        // top edge
  int32_t width = 0;    // 320 * scale, or at most the window's width below 1x
  int32_t height = 0;   // 240 * scale, or at most the window's height below 1x
  int32_t scale = 0;    // whole multiple 1.., or 0 when the frame is shown smaller than 1x
};

// The layout for a window of this client size (a window of zero size gets an empty one).
PresentLayout presentLayout(int32_t windowWidth, int32_t windowHeight);
// The multiple the window opens at: 4 (1280 x 960) when the screen area holds it, else the
// largest that fits, and 1 on a screen smaller than 320 x 240.
int32_t openingScale(int32_t screenWidth, int32_t screenHeight);
// Draws the frame's rows firstRow..endRow - 1 (0x00RRGGBB, top row first) where `layout` puts
// them, into 32-bit pixels 0x00RRGGBB with `pitch` bytes per row; the area outside the
// layout is not touched. The pixel buffer covers the whole window.
void drawFrameRows(const uint32_t* frame, int32_t firstRow, int32_t endRow,
                   const PresentLayout& layout, uint32_t* pixels, int32_t pitch);
// The same for a window that shows `shown` as drawFrameRows drew it: only the groups of frame
// pixels that differ from `shown` are drawn, and `shown` takes the frame's pixels in those rows.
void drawChangedFrameRows(const uint32_t* frame, uint32_t* shown, int32_t firstRow, int32_t endRow,
                          const PresentLayout& layout, uint32_t* pixels, int32_t pitch);
// The window rows drawFrameRows writes for those frame rows: [*top, *bottom).
void layoutRows(const PresentLayout& layout, int32_t firstRow, int32_t endRow, int32_t* top,
                int32_t* bottom);
