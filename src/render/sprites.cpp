// Sprites: the entities as upright camera-facing squares, sorted far to near and drawn nearest
// first (each pixel once), hidden column by column behind walls and split around the glass panes
// into two passes.
#include "render/sprites.h"

#include <bit>
#include <cstring>

#include "render/render.h"

namespace {

// The long 16.16 product of a wrapped 32-bit offset, read as signed, and a table value; the
// low 32 bits, to be summed with wrap-around.
inline uint32_t rotate16(uint32_t offset, int32_t t) {
  return static_cast<uint32_t>(mulLong16(static_cast<int32_t>(offset), t));
}

// Far to near by unsigned distSq; equal distances keep index order, so the higher index is
// drawn later and ends on top.
void sortSprites(int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t dx = static_cast<uint32_t>(entities[i].x) - static_cast<uint32_t>(playerPose.posX);
    const uint32_t dy = static_cast<uint32_t>(entities[i].y) - static_cast<uint32_t>(playerPose.posY);
    entities[i].distSq = dx * dx + dy * dy;
    spriteOrder[i] = i;
  }
  for (int32_t i = 1; i < count; ++i) {
    const int32_t moving = spriteOrder[i];
    const uint32_t key = entities[moving].distSq;
    int32_t j = i;
    while (j > 0 && entities[spriteOrder[j - 1]].distSq < key) {
      spriteOrder[j] = spriteOrder[j - 1];
      --j;
    }
    spriteOrder[j] = moving;
  }
}


// Rows of each column already given a sprite texel in the current pass, bit (y AND 31) of word
// y >> 5; cleared at the start of every drawSprites call and meaningless outside it.
constexpr int32_t kCoverWords = (kFrameHeight + 31) / 32;
uint32_t covered[kFrameWidth][kCoverWords];

// A run of framebuffer rows top..bottom, with the masks of its rows in the coverage words.
struct RowRun {
  int32_t firstWord, lastWord;   // covered word indices 0..7
  uint32_t firstRows;            // its rows in firstWord (and in lastWord too when they are one)
  uint32_t lastRows;             // its rows in lastWord
};

RowRun rowRun(int32_t top, int32_t bottom) {
  RowRun run;
  run.firstWord = top >> 5;
  run.lastWord = bottom >> 5;
  run.firstRows = 0xFFFFFFFFu << (top & 31);
  run.lastRows = 0xFFFFFFFFu >> (31 - (bottom & 31));
  if (run.firstWord == run.lastWord) run.firstRows &= run.lastRows;
  return run;
}

// The rows of the sprite being drawn by texture row. v runs from vStart up to at most 128 rows
// (spriteSize steps of texStep, rounded down), so the texture row before the AND 127 only grows
// down the sprite: every run of opaque rows of a texture column is one run of framebuffer rows,
// and the transparent rows between them are skipped without reading them. Only the bottom row,
// where v may reach exactly 128 rows, wraps (to texture row 0).
struct SpriteRows {
  uint32_t vStart;                          // 16.16 texture row at row y0
  uint32_t texStep;                         // 16.16 texture rows per framebuffer row
  int32_t y0, y1;                           // clipped rows 0..239
  int32_t firstReaching[kTextureSize + 1];  // by texture row r 0..128: see firstRowReaching; -1 = not yet known
  // The framebuffer row runs of texture column `runsColumn` (-1: none yet): neighbouring screen
  // columns of a magnified sprite share their texture column. At most 64 opaque runs and the
  // wrapped bottom row.
  int32_t runsColumn;
  int32_t runCount;
  RowRun runs[kTextureSize / 2 + 1];
};
SpriteRows spriteRows;

// The first texture row from `from` (0..128) that is transparent (clear true) or opaque (false)
// in a column's clearRows; 128 when there is none.
inline int32_t nextRow(const uint64_t* clearRows, int32_t from, bool clear) {
  if (from < 64) {
    const uint64_t bits = (clear ? clearRows[0] : ~clearRows[0]) & (~uint64_t{0} << from);
    if (bits != 0) return std::countr_zero(bits);
    from = 64;
  }
  if (from >= kTextureSize) return kTextureSize;
  const uint64_t bits = (clear ? clearRows[1] : ~clearRows[1]) & (~uint64_t{0} << (from - 64));
  return bits != 0 ? 64 + std::countr_zero(bits) : kTextureSize;
}

// The first row y0..y1 whose texture row before the AND 127 is r or more; y1 + 1 if none.
int32_t firstRowReaching(int32_t r) {
  int32_t& known = spriteRows.firstReaching[r];
  if (known >= 0) return known;
  const SpriteRows& s = spriteRows;
  const uint32_t target = static_cast<uint32_t>(r) << 16;
  int32_t y;
  if (target <= s.vStart) {
    y = s.y0;
  } else if (s.texStep == 0) {
    y = s.y1 + 1;
  } else {
    const uint32_t steps = (target - s.vStart + s.texStep - 1) / s.texStep;   // rounded up
    y = steps > static_cast<uint32_t>(s.y1 - s.y0) ? s.y1 + 1 : s.y0 + static_cast<int32_t>(steps);
  }
  known = y;
  return y;
}

// Distance shading is the same for every texel of a sprite: as stored (tz below
// kShadeHalfDepth), halved, or flat kFarColor (kShadeFlatDepth and more).
enum SpriteShade { kAsStored, kHalved, kFlat };

// One sprite's drawing of one column: what is the same for every column of the sprite, plus the
// texture column.
struct SpriteColumn {
  const Color* texels;   // the texture column in textureColumns; row r at texels[r]
  uint32_t vStart;       // 16.16 texture row at row y0
  uint32_t texStep;      // 16.16 texture rows per framebuffer row
  int32_t y0;            // first clipped row, 0..239: where v is vStart
};

template <SpriteShade shade>
inline Color shadeTexel(const Color* texels, uint32_t v) {
  if constexpr (shade == kFlat) {
    return kFarColor;
  } else if constexpr (shade == kHalved) {
    return halveColor(texels[(v >> 16) & 127]);
  } else {
    return texels[(v >> 16) & 127];
  }
}

// Draws the rows of a run in one column that no nearer sprite has covered in this pass, and
// marks them covered. Every row of a run samples an opaque texel, so no texel is tested here.
// Rows already covered cost one test per 32 rows.
template <SpriteShade shade>
inline __attribute__((always_inline)) void drawSpriteColumn(const SpriteColumn& s, int32_t col, const RowRun& run) {
  uint32_t* words = covered[col];
  Color* columnTop = framebuffer + col;
  uint32_t rows = run.firstRows;
  for (int32_t w = run.firstWord;; rows = ++w == run.lastWord ? run.lastRows : 0xFFFFFFFFu) {
    if (w > run.lastWord) break;
    uint32_t open = rows & ~words[w];
    if (open == 0) continue;
    words[w] |= open;
    if (open == rows) {
      // Nothing nearer in these rows yet: straight down with the running sum.
      const int32_t first = std::countr_zero(rows);
      const int32_t count = 32 - std::countl_zero(rows) - first;   // the rows of a run are contiguous
      const int32_t y = (w << 5) + first;
      uint32_t v = s.vStart + static_cast<uint32_t>(y - s.y0) * s.texStep;
      Color* pixel = columnTop + y * kFrameWidth;
#pragma GCC unroll 4
      for (int32_t i = 0; i < count; ++i, pixel += kFrameWidth, v += s.texStep) *pixel = shadeTexel<shade>(s.texels, v);
      continue;
    }
    while (open != 0) {
      const int32_t y = (w << 5) + std::countr_zero(open);
      open &= open - 1;
      // v after k rows is the start plus k steps, wrapping in 32 bits like the running sum.
      const uint32_t v = s.vStart + static_cast<uint32_t>(y - s.y0) * s.texStep;
      columnTop[y * kFrameWidth] = shadeTexel<shade>(s.texels, v);
    }
  }
}

// The runs of one column of the sprite, with the sprite's shading.
template <SpriteShade shade>
inline __attribute__((always_inline)) void drawSpriteRuns(const SpriteColumn& s, int32_t col, const RowRun* runs, int32_t count) {
  for (int32_t run = 0; run < count; ++run) drawSpriteColumn<shade>(s, col, runs[run]);
}

// The current runs of one column with the sprite's shading.
inline __attribute__((always_inline)) void drawSpriteRunsShaded(const SpriteColumn& column, int32_t col, SpriteShade shade) {
  if (shade == kFlat) {
    drawSpriteRuns<kFlat>(column, col, spriteRows.runs, spriteRows.runCount);
  } else if (shade == kHalved) {
    drawSpriteRuns<kHalved>(column, col, spriteRows.runs, spriteRows.runCount);
  } else {
    drawSpriteRuns<kAsStored>(column, col, spriteRows.runs, spriteRows.runCount);
  }
}

// Rows by coverage word, as a value the compiler can keep in registers.
struct WordMask {
  uint32_t words[kCoverWords];
};

inline void addRows(WordMask* mask, const RowRun& run) {
  mask->words[run.firstWord] |= run.firstRows;
  for (int32_t w = run.firstWord + 1; w < run.lastWord; ++w) mask->words[w] = 0xFFFFFFFFu;
  if (run.lastWord != run.firstWord) mask->words[run.lastWord] |= run.lastRows;
}

// The columns of one projected sprite. With skipCovered, a column none of whose rows to draw
// is still open is skipped before any of its runs is visited.
template <bool skipCovered>
void drawSpriteColumns(const SpriteProjection& p, int32_t pass, int32_t slot, SpriteColumn column,
                       SpriteShade shade, int32_t topReached, int32_t bottomWrapped) {
  const Color* texture = textureColumns.texels[slot];
  WordMask neededRows{};   // the rows of the runs of the current texture column
  for (int32_t col = p.x0; col <= p.x1; ++col) {
    const int32_t glass = glassDepth[col];
    if (pass == 1 ? (glass != 0 && p.tz < glass) : (glass == 0 || p.tz >= glass)) continue;
    if (p.tz >= wallDepth[col]) continue;
    const uint32_t u = (((static_cast<uint32_t>(col) - static_cast<uint32_t>(p.left)) * p.texStep) >> 16) & 127;
    if (static_cast<int32_t>(u) != spriteRows.runsColumn) {
      if constexpr (skipCovered) neededRows = WordMask{};
      const uint64_t* clearRows = textureColumns.clearRows[slot][u];
      int32_t runs = 0;
      for (int32_t start = nextRow(clearRows, topReached, false); start < kTextureSize;) {
        const int32_t top = firstRowReaching(start);
        if (top > p.y1) break;
        const int32_t end = nextRow(clearRows, start, true);
        const int32_t bottom = firstRowReaching(end) - 1;
        if (top <= bottom) {
          spriteRows.runs[runs] = rowRun(top, bottom);
          if constexpr (skipCovered) addRows(&neededRows, spriteRows.runs[runs]);
          ++runs;
        }
        start = nextRow(clearRows, end, false);
      }
      if (bottomWrapped >= 0 && ((clearRows[bottomWrapped >> 6] >> (bottomWrapped & 63)) & 1) == 0) {
        spriteRows.runs[runs] = rowRun(p.y1, p.y1);
        if constexpr (skipCovered) addRows(&neededRows, spriteRows.runs[runs]);
        ++runs;
      }
      spriteRows.runCount = runs;
      spriteRows.runsColumn = static_cast<int32_t>(u);
    }
    column.texels = texture + u * kTextureSize;
    if constexpr (skipCovered) {
      // This screen column and the next ones of the same texture column: a column whose every
      // row to draw is already covered by nearer sprites is skipped, all the coverage words
      // tested at once, with no branch on each (its outcome would be hard to guess).
      uint64_t need[kCoverWords / 2];
      std::memcpy(need, neededRows.words, sizeof need);
      for (;; ++col) {
        const int32_t g = glassDepth[col];
        const bool shown = (pass == 1 ? (g == 0 || p.tz >= g) : (g != 0 && p.tz < g)) && p.tz < wallDepth[col];
        if (shown) {
          uint64_t words[kCoverWords / 2];
          std::memcpy(words, covered[col], sizeof words);
          uint64_t open = 0;
#pragma GCC unroll 4
          for (int32_t w = 0; w < kCoverWords / 2; ++w) open |= need[w] & ~words[w];
          if (open != 0) drawSpriteRunsShaded(column, col, shade);
        }
        if (col == p.x1) break;
        const uint32_t next = (((static_cast<uint32_t>(col + 1) - static_cast<uint32_t>(p.left)) * p.texStep) >> 16) & 127;
        if (next != u) break;
      }
      continue;
    }
    drawSpriteRunsShaded(column, col, shade);
  }
}

}  // namespace

bool projectSprite(const Entity& entity, int32_t c, int32_t s, SpriteProjection* out) {
  // Everything wraps in 32 bits like the products it is made of; clipping keeps every index
  // inside the frame whatever the coordinates.
  const uint32_t dx = static_cast<uint32_t>(entity.x) - static_cast<uint32_t>(playerPose.posX);
  const uint32_t dy = static_cast<uint32_t>(entity.y) - static_cast<uint32_t>(playerPose.posY);
  const int32_t tz = static_cast<int32_t>(rotate16(dx, c) - rotate16(dy, s));
  out->tz = tz;
  if (tz <= 8) return false;
  const int32_t tx = static_cast<int32_t>(rotate16(dx, s) + rotate16(dy, c));
  out->tx = tx;
  const int32_t screenX = static_cast<int32_t>(
      static_cast<uint32_t>(static_cast<int32_t>(static_cast<uint32_t>(tx) * kFocalPixels) / tz) +
      static_cast<uint32_t>(kCentreColumn));
  out->screenX = screenX;
  const int32_t baseHeight = static_cast<int32_t>(kCellProjection / static_cast<uint32_t>(tz));
  out->baseHeight = baseHeight;
  const int32_t scale = entity.scale == 0 ? 0x10000 : entity.scale;
  int32_t spriteSize = mulLong16(baseHeight, scale);
  if (spriteSize <= 0) spriteSize = 1;
  out->spriteSize = spriteSize;
  const int32_t left = static_cast<int32_t>(static_cast<uint32_t>(screenX) - static_cast<uint32_t>(spriteSize >> 1));
  const int32_t bottomRow = kHorizonRow + (baseHeight >> 1);
  const int32_t topRow = bottomRow - spriteSize;
  const int32_t right = static_cast<int32_t>(static_cast<uint32_t>(left) + static_cast<uint32_t>(spriteSize) - 1u);
  out->left = left;
  out->topRow = topRow;
  out->bottomRow = bottomRow;
  out->x0 = left < 0 ? 0 : left;
  out->x1 = right >= kFrameWidth ? kFrameWidth - 1 : right;
  out->y0 = topRow < 0 ? 0 : topRow;
  out->y1 = bottomRow >= kFrameHeight ? kFrameHeight - 1 : bottomRow;
  out->texStep = textureStep(spriteSize);
  return out->x0 <= out->x1 && out->y0 <= out->y1;
}

void drawSprites(int32_t pass) {
  if (entityCount <= 0) return;
  const int32_t count = entityCount > kMaxEntities ? kMaxEntities : entityCount;
  sortSprites(count);
  const int32_t turn = negatedAngle(playerPose.angle);
  const int32_t c = cosTable[turn];
  const int32_t s = sinTable[turn];
  if (pass == 2) {
    // The second pass draws only in columns with glass: none, nothing to draw.
    bool anyGlass = false;
    for (int32_t col = 0; col < kFrameWidth; ++col) anyGlass |= glassDepth[col] != 0;
    if (!anyGlass) return;
  }
  std::memset(covered, 0, sizeof covered);

  // Nearest first, the exact reverse of the far-to-near order: each pixel keeps the first opaque
  // texel it receives, which is the one the far-to-near order would have drawn last.
  for (int32_t n = count - 1; n >= 0; --n) {
    const Entity& entity = entities[spriteOrder[n]];
    if (entity.sprite == 0) continue;
    SpriteProjection p;
    if (!projectSprite(entity, c, s, &p)) continue;

    const int32_t slot = static_cast<int32_t>(entity.sprite & 15);
    SpriteColumn column;
    column.texStep = p.texStep;
    column.y0 = p.y0;
    column.vStart = (static_cast<uint32_t>(p.y0) - static_cast<uint32_t>(p.topRow)) * p.texStep;
    spriteRows.vStart = column.vStart;
    spriteRows.texStep = p.texStep;
    spriteRows.y0 = p.y0;
    spriteRows.y1 = p.y1;
    for (int32_t& known : spriteRows.firstReaching) known = -1;
    spriteRows.runsColumn = -1;
    // The texture row of the bottom row when v has gone past row 127 there (a sprite whose size
    // divides 2^23 ends on row 128, that is row 0); -1 when it has not.
    const uint32_t bottomReached = (column.vStart + static_cast<uint32_t>(p.y1 - p.y0) * p.texStep) >> 16;
    const int32_t bottomWrapped = bottomReached >= kTextureSize ? static_cast<int32_t>(bottomReached & 127) : -1;
    const int32_t topReached = static_cast<int32_t>(column.vStart >> 16);   // at most 128
    const SpriteShade shade = p.tz >= kShadeFlatDepth ? kFlat : p.tz >= kShadeHalfDepth ? kHalved : kAsStored;
    // A texture column spread over several screen columns (the sprite twice as wide as its
    // texture or more) gets the coverage test of whole columns; narrower sprites, whose
    // columns almost all read a texture column of their own, would only pay for it.
    if (p.texStep <= 0x8000) {
      drawSpriteColumns<true>(p, pass, slot, column, shade, topReached, bottomWrapped);
    } else {
      drawSpriteColumns<false>(p, pass, slot, column, shade, topReached, bottomWrapped);
    }
  }
}
