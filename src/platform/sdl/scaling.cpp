// The Linux window's scaling of the frame: layout and nearest-neighbour drawing.
#include "platform/sdl/scaling.h"

#include <cstring>

#include "base/base.h"

namespace {
constexpr int32_t kOpeningScale = 4;   // 1280 x 960, the window of the Win32 game
}  // namespace

PresentLayout presentLayout(int32_t windowWidth, int32_t windowHeight) {
  PresentLayout layout;
  if (windowWidth <= 0 || windowHeight <= 0) return layout;
  const int32_t across = windowWidth / kFrameWidth;
  const int32_t down = windowHeight / kFrameHeight;
  layout.scale = across < down ? across : down;
  if (layout.scale > 0) {
    layout.width = kFrameWidth * layout.scale;
    layout.height = kFrameHeight * layout.scale;
  } else if (static_cast<int64_t>(windowWidth) * kFrameHeight <=
             static_cast<int64_t>(windowHeight) * kFrameWidth) {
    // Smaller than 1x: the width decides, the height keeps the frame's shape.
    layout.width = windowWidth;
    layout.height = windowWidth * kFrameHeight / kFrameWidth;
  } else {
    layout.height = windowHeight;
    layout.width = windowHeight * kFrameWidth / kFrameHeight;
  }
  if (layout.width <= 0 || layout.height <= 0) return PresentLayout{};
  layout.x = (windowWidth - layout.width) / 2;
  layout.y = (windowHeight - layout.height) / 2;
  return layout;
}

int32_t openingScale(int32_t screenWidth, int32_t screenHeight) {
  for (int32_t scale = kOpeningScale; scale > 1; --scale) {
    if (kFrameWidth * scale <= screenWidth && kFrameHeight * scale <= screenHeight) return scale;
  }
  return 1;
}

// Window row j shows frame row j * 240 / height (and column i, column i * 320 / width): the
// first window row of frame row r is therefore ceil(r * height / 240).
void layoutRows(const PresentLayout& layout, int32_t firstRow, int32_t endRow, int32_t* top,
                int32_t* bottom) {
  *top = layout.y + (firstRow * layout.height + kFrameHeight - 1) / kFrameHeight;
  *bottom = layout.y + (endRow * layout.height + kFrameHeight - 1) / kFrameHeight;
}

void drawFrameRows(const uint32_t* frame, int32_t firstRow, int32_t endRow,
                   const PresentLayout& layout, uint32_t* pixels, int32_t pitch) {
  if (layout.width <= 0 || firstRow >= endRow) return;
  int32_t top = 0;
  int32_t bottom = 0;
  layoutRows(layout, firstRow, endRow, &top, &bottom);
  auto rowAt = [&](int32_t y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) +
                                       static_cast<intptr_t>(y) * pitch) + layout.x;
  };
  const int32_t k = layout.scale;
  for (int32_t y = top; y < bottom; ++y) {
    const int32_t j = y - layout.y;
    uint32_t* dst = rowAt(y);
    if (k > 0 && j % k != 0) {   // the other rows of a block repeat its top row
      std::memcpy(dst, rowAt(y - 1), static_cast<size_t>(layout.width) * 4);
      continue;
    }
    const uint32_t* src = frame + (j * kFrameHeight / layout.height) * kFrameWidth;
    if (k > 0) {
      for (int32_t x = 0; x < kFrameWidth; ++x) {
        const uint32_t c = src[x] & 0xFFFFFFu;
        for (int32_t r = 0; r < k; ++r) *dst++ = c;
      }
    } else {
      for (int32_t i = 0; i < layout.width; ++i) {
        dst[i] = src[i * kFrameWidth / layout.width] & 0xFFFFFFu;
      }
    }
  }
}
