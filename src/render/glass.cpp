// The glass overlay: an opaque frame and a half-transparent streaked interior over the first
// glass pane of every column, drawn between the two sprite passes.
#include "render/raycast.h"
#include "world/world.h"

namespace {

// The pane's interior is texture rows and columns 6..121; the rest is its opaque frame.
constexpr int32_t kFrameTexels = 6;
constexpr uint32_t kInteriorSpan = kTextureSize - 2 * kFrameTexels;   // 116 rows or columns

// Bit s is set where (column + row) AND 63 = s lies on a streak, so one shift finds a texel's.
constexpr uint64_t streakBits() {
  uint64_t bits = 0;
  for (int32_t s = 0; s < 64; ++s) {
    if (onGlassStreak(s, 0)) bits |= uint64_t{1} << s;
  }
  return bits;
}
constexpr uint64_t kStreakBits = streakBits();
constexpr Color kStreakTint = 0x203040;

// Adds the streak tint to a blend whose channels are at most 0xFE (two halved colours), each
// channel held at 0xFF instead of carrying into the next (a bright pack texture would otherwise
// turn blue into green and red into the top byte). The low seven bits of every channel and the
// tint (below 0x80 in every channel) add without a carry between channels; a channel overflows
// where its top bit and the top bit of that sum are both set.
inline Color addStreakTint(Color blend) {
  const Color low = (blend & 0x7F7F7Fu) + kStreakTint;
  const Color high = blend & 0x808080u;
  const Color overflow = high & low;
  return (low ^ high) | ((overflow >> 7) * 0xFFu);
}

}  // namespace

void drawGlass() {
  const Color* texture = textureColumns.texels[Glass];
  for (int32_t col = 0; col < kFrameWidth; ++col) {
    const int32_t depth = glassDepth[col];
    if (depth == 0) continue;
    const int32_t top = glassTop[col];
    const int32_t bottom = glassBottom[col];
    const int32_t height = glassHeight[col];
    const int32_t u = glassColumn[col] & 127;
    // Side shading then distance shading, as one mask and shift (or the flat colour), the same
    // for every texel of the column.
    const bool flat = depth >= kShadeFlatDepth;
    const int32_t halvings = glassSide[col] + (depth >= kShadeHalfDepth ? 1 : 0);
    const Color keep = halvingMask(halvings);
    const bool interiorColumn = static_cast<uint32_t>(u - kFrameTexels) < kInteriorSpan;
    const uint32_t texStep = sliceTexStep(height);
    uint32_t v = sliceTexStart(top, height, texStep);
    const Color* texels = texture + u * kTextureSize;
    Color* pixel = framebuffer + top * kFrameWidth + col;
    for (int32_t y = top; y <= bottom; ++y, pixel += kFrameWidth, v += texStep) {
      const int32_t r = static_cast<int32_t>((v >> 16) & 127);
      const Color texel = flat ? kFarColor : (texels[r] & keep) >> halvings;
      if (interiorColumn && static_cast<uint32_t>(r - kFrameTexels) < kInteriorSpan) {
        // Two halved colours: every channel at most 0xFE, so this sum never carries.
        const Color blend = halveColor(*pixel) + halveColor(texel);
        *pixel = ((kStreakBits >> ((u + r) & 63)) & 1) != 0 ? addStreakTint(blend) : blend;
      } else {
        *pixel = texel;
      }
    }
  }
}
