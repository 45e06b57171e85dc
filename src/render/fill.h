// The renderer's one way of setting a run of pixels to one colour: the background of every frame
// and the rectangles of the overlay.
#pragma once
#include <cstdint>

#include "base/base.h"

// Sets `count` pixels from `out` on to `colour`. On x86 this is the processor's string store:
// on a run as long as half the frame it fills whole cache lines without reading them first,
// several times faster than a loop of stores, which must bring every line of the frame in
// before writing it. Elsewhere, the plain loop; the pixels are the same either way.
inline void fillPixels(Color* out, int32_t count, Color colour) {
#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
  void* destination = out;
  uintptr_t remaining = static_cast<uintptr_t>(count);
  asm volatile("rep stosl" : "+D"(destination), "+c"(remaining) : "a"(colour) : "memory");
#else
  for (int32_t i = 0; i < count; ++i) out[i] = colour;
#endif
}

// The same for a run a row long or shorter. The string store has a start-up cost that a row
// does not repay where 16-byte stores exist (x86-64, most other processors): there, four pixels
// a store. A 32-bit x86 build without SSE has no such stores, and the string store still beats
// a loop of single pixels from 16 pixels on. A few pixels (the minimap's 2 x 2 cells) go one
// at a time either way.
inline void fillRow(Color* out, int32_t count, Color colour) {
  constexpr int32_t kShortRun = 16;
  int32_t i = 0;
  if (count >= kShortRun) {
#if defined(__i386__) && !defined(__SSE2__)
    fillPixels(out, count, colour);
    return;
#else
    typedef Color Quad __attribute__((vector_size(16)));
    const Quad quad = {colour, colour, colour, colour};
    for (; i + 4 <= count; i += 4) __builtin_memcpy(out + i, &quad, sizeof quad);
#endif
  }
  for (; i < count; ++i) out[i] = colour;
}
