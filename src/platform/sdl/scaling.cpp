// The Linux window's scaling of the frame: layout and nearest-neighbour drawing.
#include "platform/sdl/scaling.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// One frame row enlarged `scale` times across (scale 1..), the top byte of every pixel cleared:
// `count` frame pixels from `src` to count * scale window pixels at `dst`.
void expandRow(const uint32_t* src, int32_t count, int32_t scale, uint32_t* dst) {
  int32_t x = 0;
#if defined(__SSE2__)
  const __m128i low24 = _mm_set1_epi32(0xFFFFFF);
  if (scale == 4) {
    // Four frame pixels at a time, each spread over one 16-byte store.
    for (; x + 4 <= count; x += 4, dst += 16) {
      const __m128i p = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x)), low24);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_shuffle_epi32(p, 0x00));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4), _mm_shuffle_epi32(p, 0x55));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8), _mm_shuffle_epi32(p, 0xAA));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 12), _mm_shuffle_epi32(p, 0xFF));
    }
  } else if (scale == 2) {
    for (; x + 4 <= count; x += 4, dst += 8) {
      const __m128i p = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x)), low24);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi32(p, p));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4), _mm_unpackhi_epi32(p, p));
    }
  } else if (scale > 4) {
    // Stores of four pixels each; the last one of a block ends exactly on the block's end,
    // overlapping the one before it when scale is not a multiple of 4.
    for (; x < count; ++x, dst += scale) {
      const __m128i c = _mm_set1_epi32(static_cast<int32_t>(src[x] & 0xFFFFFFu));
      for (int32_t i = 0; i + 4 < scale; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), c);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + scale - 4), c);
    }
  }
#endif
  for (; x < count; ++x) {
    const uint32_t c = src[x] & 0xFFFFFFu;
    for (int32_t r = 0; r < scale; ++r) *dst++ = c;
  }
}

}  // namespace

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
  const size_t rowBytes = static_cast<size_t>(layout.width) * 4;
  if (k > 0) {
    // Each frame row is enlarged once, into the first window row of its block, and that row is
    // copied into the block's other rows.
    for (int32_t row = firstRow; row < endRow; ++row) {
      uint32_t* first = rowAt(layout.y + row * k);
      expandRow(frame + row * kFrameWidth, kFrameWidth, k, first);
      for (int32_t r = 1; r < k; ++r) std::memcpy(rowAt(layout.y + row * k + r), first, rowBytes);
    }
    return;
  }
  for (int32_t y = top; y < bottom; ++y) {
    const int32_t j = y - layout.y;
    const uint32_t* src = frame + (j * kFrameHeight / layout.height) * kFrameWidth;
    uint32_t* dst = rowAt(y);
    for (int32_t i = 0; i < layout.width; ++i) dst[i] = src[i * kFrameWidth / layout.width] & 0xFFFFFFu;
  }
}

void drawChangedFrameRows(const uint32_t* frame, uint32_t* shown, int32_t firstRow, int32_t endRow,
                          const PresentLayout& layout, uint32_t* pixels, int32_t pitch) {
  const int32_t k = layout.scale;
  if (k <= 0) {
    // Below 1x window pixels do not line up with groups of frame pixels: the rows whole.
    const size_t offset = static_cast<size_t>(firstRow > 0 ? firstRow : 0) * kFrameWidth;
    if (firstRow < endRow) {
      std::memcpy(shown + offset, frame + offset, (static_cast<size_t>(endRow) * kFrameWidth - offset) * 4);
    }
    drawFrameRows(shown, firstRow, endRow, layout, pixels, pitch);
    return;
  }
  auto rowAt = [&](int32_t y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) +
                                       static_cast<intptr_t>(y) * pitch) + layout.x;
  };
  constexpr int32_t kGroup = 4;   // frame pixels compared at once: 16 bytes, 64 window bytes at 4x
#if defined(__SSE2__)
  // At 4x a group is one whole 64-byte line of each of its window rows when the rows are
  // aligned: those lines are written with stores that do not first read them in. The window
  // buffer is megabytes, mostly out of the caches by the next frame, and read only by the display.
  const bool streaming = k == 4 && (reinterpret_cast<uintptr_t>(rowAt(layout.y)) & 63) == 0 && (pitch & 63) == 0;
#endif
  const size_t groupBytes = static_cast<size_t>(kGroup) * k * 4;
  for (int32_t row = firstRow; row < endRow; ++row) {
    const uint32_t* src = frame + row * kFrameWidth;
    uint32_t* old = shown + row * kFrameWidth;
    uint32_t* top = rowAt(layout.y + row * k);
    for (int32_t x = 0; x < kFrameWidth; x += kGroup) {
#if defined(__SSE2__)
      const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
      const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(old + x));
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(p, q)) == 0xFFFF) continue;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(old + x), p);
      if (k == 4) {
        const __m128i c = _mm_and_si128(p, _mm_set1_epi32(0xFFFFFF));
        const __m128i a = _mm_shuffle_epi32(c, 0x00);
        const __m128i b = _mm_shuffle_epi32(c, 0x55);
        const __m128i d = _mm_shuffle_epi32(c, 0xAA);
        const __m128i e = _mm_shuffle_epi32(c, 0xFF);
        for (int32_t r = 0; r < 4; ++r) {
          __m128i* out = reinterpret_cast<__m128i*>(rowAt(layout.y + row * 4 + r) + x * 4);
          if (streaming) {
            _mm_stream_si128(out, a);
            _mm_stream_si128(out + 1, b);
            _mm_stream_si128(out + 2, d);
            _mm_stream_si128(out + 3, e);
          } else {
            _mm_storeu_si128(out, a);
            _mm_storeu_si128(out + 1, b);
            _mm_storeu_si128(out + 2, d);
            _mm_storeu_si128(out + 3, e);
          }
        }
        continue;
      }
#else
      if (std::memcmp(src + x, old + x, kGroup * 4) == 0) continue;
      std::memcpy(old + x, src + x, kGroup * 4);
#endif
      uint32_t* first = top + x * k;
      expandRow(src + x, kGroup, k, first);
      for (int32_t r = 1; r < k; ++r) std::memcpy(rowAt(layout.y + row * k + r) + x * k, first, groupBytes);
    }
  }
#if defined(__SSE2__)
  if (streaming) _mm_sfence();
#endif
}
