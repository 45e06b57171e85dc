// The glass overlay: an opaque frame and a half-transparent streaked interior over the first
// glass pane of every column, drawn between the two sprite passes.
#include "render/raycast.h"
#include "world/world.h"

namespace {

// The pane's interior is texture rows and columns 6..121; the rest is its opaque frame.
constexpr int32_t kFrameTexels = 6;
constexpr uint32_t kInteriorSpan = kTextureSize - 2 * kFrameTexels;   // 116 rows or columns

// The tint added on the streaks by (column + row) AND 63, 0 elsewhere.
struct StreakTints {
  Color tint[64];
};
constexpr StreakTints streakTints() {
  StreakTints t{};
  for (int32_t s = 0; s < 64; ++s) t.tint[s] = onGlassStreak(s, 0) ? 0x203040u : 0u;
  return t;
}
constexpr StreakTints kStreakTints = streakTints();

// Adds a tint (0, or the streak tint, below 0x80 in every channel) to a blend whose channels are
// at most 0xFE (two halved colours), each channel held at 0xFF instead of carrying into the next
// (a bright pack texture would otherwise turn blue into green and red into the top byte). The
// low seven bits of every channel and the tint add without a carry between channels; a channel
// overflows where its top bit and the top bit of that sum are both set. A tint of 0 gives the
// blend back unchanged, so off the streaks this needs no branch.
inline Color addTint(Color blend, Color tint) {
  const Color low = (blend & 0x7F7F7Fu) + tint;
  const Color high = blend & 0x808080u;
  const Color overflow = high & low;
  return (low ^ high) | ((overflow >> 7) * 0xFFu);
}

// Whether `tint` added to the brightest blend a pane texel can give keeps every channel within
// 0xFF: the brightest pixel behind halved (0x7F in each channel) plus `half`, the texel halved.
constexpr Color kRed = 0xFF0000u, kGreen = 0x00FF00u, kBlue = 0x0000FFu;
inline bool tintFits(Color half, Color tint) {
  const Color blend = 0x7F7F7Fu + half;   // no carry: every channel at most 0xFE
  return (blend & kRed) + (tint & kRed) <= kRed && (blend & kGreen) + (tint & kGreen) <= kGreen &&
         (blend & kBlue) + (tint & kBlue) <= kBlue;
}

// One column of the pane: its texture column, 16.16 texture row and step, and shading.
struct PaneColumn {
  const Color* texels;   // the glass texture's column u in textureColumns; row r at texels[r]
  int32_t u;             // texture column, 0..127
  uint32_t v;            // 16.16 texture row at the first row still to draw
  uint32_t texStep;      // 16.16 texture rows per framebuffer row
  Color* pixel;          // the first framebuffer pixel still to draw
};

// How many of the next `rows` rows of the column have a texture row (before the AND 127) below
// `untilRow`. Along a column the texture row only grows, from 0 at the unclipped top to at most
// 128 on the bottom row (which wraps to row 0, frame again), so the frame and the interior are
// three runs of rows: their lengths are found once, and each run is a plain counted loop.
inline int32_t rowsBelow(const PaneColumn& c, int32_t rows, uint32_t untilRow) {
  const uint32_t limit = untilRow << 16;
  if (c.v >= limit) return 0;
  // texStep is at least 2: a pane is at most 0x3BC000 rows high.
  const uint32_t below = (limit - c.v + c.texStep - 1) / c.texStep;
  return below < static_cast<uint32_t>(rows) ? static_cast<int32_t>(below) : rows;
}

// `count` rows of the frame: the shaded texel, opaque.
template <bool flat, int32_t halvings>
void drawPaneFrame(PaneColumn& c, int32_t count) {
  constexpr Color keep = halvingMask(halvings);
  for (int32_t i = 0; i < count; ++i, c.pixel += kFrameWidth, c.v += c.texStep) {
    *c.pixel = flat ? kFarColor : (c.texels[(c.v >> 16) & 127] & keep) >> halvings;
  }
}

// `count` rows of the interior (texture rows 6..121 of an interior column): half the pixel behind
// plus half the shaded texel, plus the tint on the streaks. Half a texel halved `halvings` times
// is the texel halved once more.
template <bool flat, int32_t halvings, bool saturate>
void drawPaneInterior(PaneColumn& c, int32_t count) {
  constexpr Color keep = halvingMask(halvings + 1);
#pragma GCC unroll 2
  for (int32_t i = 0; i < count; ++i, c.pixel += kFrameWidth, c.v += c.texStep) {
    const uint32_t r = c.v >> 16;
    const Color half = flat ? halveColor(kFarColor) : (c.texels[r] & keep) >> (halvings + 1);
    // Two halved colours: every channel at most 0xFE, so this sum never carries.
    const Color blend = halveColor(*c.pixel) + half;
    const Color tint = kStreakTints.tint[(static_cast<uint32_t>(c.u) + r) & 63];
    *c.pixel = saturate ? addTint(blend, tint) : blend + tint;
  }
}

template <bool flat, int32_t halvings, bool saturate>
void drawPaneColumn(PaneColumn& c, int32_t rows, bool interiorColumn) {
  if (interiorColumn) {
    const int32_t above = rowsBelow(c, rows, kFrameTexels);
    drawPaneFrame<flat, halvings>(c, above);
    rows -= above;
    const int32_t inside = rowsBelow(c, rows, kFrameTexels + kInteriorSpan);
    drawPaneInterior<flat, halvings, saturate>(c, inside);
    rows -= inside;
  }
  drawPaneFrame<flat, halvings>(c, rows);
}

template <bool saturate>
void drawPanes() {
  const Color* texture = textureColumns.texels[Glass];
  for (int32_t col = 0; col < kFrameWidth; ++col) {
    const int32_t depth = glassDepth[col];
    if (depth == 0) continue;
    const int32_t top = glassTop[col];
    const int32_t bottom = glassBottom[col];
    const int32_t height = glassHeight[col];
    PaneColumn c;
    c.u = glassColumn[col] & 127;
    c.texels = texture + c.u * kTextureSize;
    c.texStep = sliceTexStep(height);
    c.v = sliceTexStart(top, height, c.texStep);
    c.pixel = framebuffer + top * kFrameWidth + col;
    const int32_t rows = bottom + 1 - top;
    const bool interiorColumn = static_cast<uint32_t>(c.u - kFrameTexels) < kInteriorSpan;
    // Side shading then distance shading, the same for every texel of the column: one or two
    // halvings, or the flat colour.
    if (depth >= kShadeFlatDepth) {
      drawPaneColumn<true, 0, saturate>(c, rows, interiorColumn);
    } else {
      const int32_t halvings = glassSide[col] + (depth >= kShadeHalfDepth ? 1 : 0);
      if (halvings == 0) {
        drawPaneColumn<false, 0, saturate>(c, rows, interiorColumn);
      } else if (halvings == 1) {
        drawPaneColumn<false, 1, saturate>(c, rows, interiorColumn);
      } else {
        drawPaneColumn<false, 2, saturate>(c, rows, interiorColumn);
      }
    }
  }
}

}  // namespace

bool glassTintNeverCarries(const Color* columns) {
  // Only streak texels get a tint, and the texel halved once (side and distance shading halve
  // it further) is the most a blend can take from the texture.
  for (int32_t u = kFrameTexels; u < kFrameTexels + static_cast<int32_t>(kInteriorSpan); ++u) {
    for (int32_t r = kFrameTexels; r < kFrameTexels + static_cast<int32_t>(kInteriorSpan); ++r) {
      const Color tint = kStreakTints.tint[(u + r) & 63];
      if (!tintFits(halveColor(columns[u * kTextureSize + r]), tint)) return false;
    }
  }
  for (const Color tint : kStreakTints.tint) {
    if (!tintFits(halveColor(kFarColor), tint)) return false;
  }
  return true;
}

void drawGlass() {
  if (textureColumns.glassTintCarries != 0) {
    drawPanes<true>();
  } else {
    drawPanes<false>();
  }
}
