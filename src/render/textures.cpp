// The texture bank and the portal texture, generated from formulas at start-up.
#include "render/render.h"

// Each texel function turns a row and a column into a colour with integer arithmetic, and fillSlot
// runs one over a whole bank slot. buildTextures blacks out the bank, paints the sprite images,
// fills the wall, door and glass slots, writes the portal texture and calls refreshTextureColumns
// last, so that the column-major copy matches. buildSpriteTextures on its own changes the bank but
// refreshes nothing.
TextureBank textureBank;
Color portalTexture[kTexels];

namespace {

inline int32_t square(int32_t v) { return v * v; }

Color brickTexel(int32_t r, int32_t c) {
  // Alternate 16-row courses shift by half a brick: joints fall at columns 0, 1, 32 and 33 in row
  // 2, but at 16, 17, 48 and 49 in row 18.
  const int32_t shifted = (r & 16) != 0 ? c + 16 : c;
  if ((r & 15) <= 1 || (shifted & 31) <= 1) return 0x555555;
  // Adds at most 28 to the low byte, 0x15 + 0x1C = 0x31, so nothing carries into the next channel.
  return 0x852215 + static_cast<Color>((c ^ r) & 7) * 4;
}

Color plankTexel(int32_t r, int32_t c) {
  if ((c & 31) == 0) return 0x201005;
  return 0x683A12 + static_cast<Color>(r & 3) * 8;
}

Color blockTexel(int32_t r, int32_t c) {
  if ((c & 31) == 0 || (r & 31) == 0) return 0x222222;
  return 0x555555 + static_cast<Color>((c * 3 + r) & 15) * 4;
}

Color plateTexel(int32_t r, int32_t c) {
  if (square(c - 10) + square(r - 10) <= 16 || square(c - 118) + square(r - 118) <= 16) return 0xA0B0C0;
  return 0x606570;
}

Color doorTexel(int32_t r, int32_t c) {
  if (c < 8 || c >= 120 || r < 8) return 0x333333;
  if (square(c - 100) + square(r - 64) <= 36) return 0xFFD000;
  return 0x502D15;
}

Color stripeTexel(int32_t, int32_t c) { return (c & 15) < 8 ? 0x70B0C0 : 0x408090; }

Color glassTexel(int32_t r, int32_t c) {
  if (c < 6 || c >= 122 || r < 6 || r >= 122) return 0x606060;
  if (onGlassStreak(c, r)) return 0x907050;
  return 0x403020;
}

Color stoneTexel(int32_t r, int32_t c) {
  const int32_t a = c * 7 + r * 13;
  const int32_t b = (a + (a >> 3)) & 63;
  if (b <= 2 || b == 40) return 0x555555;
  return 0xD8D0C0 + static_cast<Color>((c ^ r) & 3);
}

Color portalTexel(int32_t r, int32_t c) {
  if (c < 8 || c >= 120 || r < 8) return 0x484852;
  const int32_t d = square(c - 64) + square(r - 64);
  if (d > 2500) return 0x2A0835;
  // The low four bits of the squared distance make rings that narrow outwards. Along the centre
  // row, 0 columns off gives 0 (first colour), 2 off gives 4 (second) and 3 off gives 9
  // (background).
  const int32_t ring = d & 15;
  if (ring <= 3) return 0xD030F0;
  if (ring <= 8) return 0xE0E040;
  return 0x2A0835;
}

void fillSlot(int32_t slot, Color (*texel)(int32_t, int32_t)) {
  Color* out = textureBank.slots[slot];
  for (int32_t r = 0; r < kTextureSize; ++r) {
    for (int32_t c = 0; c < kTextureSize; ++c) out[r * kTextureSize + c] = texel(r, c);
  }
}

// Fills rows r0..r1 and columns c0..c1 (inclusive) of a slot with one colour.
void fillBox(Color* slot, int32_t c0, int32_t c1, int32_t r0, int32_t r1, Color colour) {
  for (int32_t r = r0; r <= r1; ++r) {
    for (int32_t c = c0; c <= c1; ++c) slot[r * kTextureSize + c] = colour;
  }
}

void drawLamp(Color* slot) {
  fillBox(slot, 60, 67, 40, 119, 0x404040);
  fillBox(slot, 48, 79, 16, 43, 0xFFC030);
  fillBox(slot, 52, 75, 120, 125, 0x303030);
}

void drawBarrel(Color* slot) {
  for (int32_t r = 0; r < kTextureSize; ++r) {
    for (int32_t c = 0; c < kTextureSize; ++c) {
      // An ellipse without division: 2704 is 52 squared, 1156 is 34 squared and 3125824 their
      // product, so it spans 34 columns and 52 rows each way from (64, 70).
      if (square(c - 64) * 2704 + square(r - 70) * 1156 > 3125824) continue;
      const int32_t e = r >= 70 ? r - 70 : 70 - r;
      Color colour = 0x6A401E;
      // Two hoops, at rows 35 to 41 and 99 to 105.
      if (e >= 29 && e <= 35) {
        colour = 0x555555;
      } else if (c < 53 && e < 26) {
        colour = 0x8A5A2E;
      }
      slot[r * kTextureSize + c] = colour;
    }
  }
}

void drawFigure(Color* slot) {
  fillBox(slot, 44, 83, 112, 125, 0x606060);
  for (int32_t r = 40; r <= 111; ++r) {
    for (int32_t c = 54; c <= 73; ++c) {
      // Multiplying by 0x010101 copies one value, 0x8A to 0x91, into all three channels, which
      // gives a grey.
      slot[r * kTextureSize + c] = (static_cast<Color>((c ^ r) & 7) + 0x8A) * 0x010101;
    }
  }
  for (int32_t r = 0; r < kTextureSize; ++r) {
    for (int32_t c = 0; c < kTextureSize; ++c) {
      if (square(c - 64) + square(r - 28) <= 100) slot[r * kTextureSize + c] = 0x9A9A9A;
    }
  }
}

}  // namespace

void buildSpriteTextures() {
  // What the drawings leave uncovered stays transparent, and so do the slots after 12 entirely.
  for (int32_t slot = 10; slot < kTextureSlots; ++slot) {
    for (Color& texel : textureBank.slots[slot]) texel = transparentColor;
  }
  drawLamp(textureBank.slots[10]);
  drawBarrel(textureBank.slots[11]);
  drawFigure(textureBank.slots[12]);
}

void buildTextures() {
  // Slots 0 and 6 get no image below and stay black.
  for (Color* slot : textureBank.slots) {
    for (int32_t i = 0; i < kTexels; ++i) slot[i] = 0;
  }
  buildSpriteTextures();
  fillSlot(1, brickTexel);
  fillSlot(2, plankTexel);
  fillSlot(3, blockTexel);
  fillSlot(4, plateTexel);
  fillSlot(5, doorTexel);
  fillSlot(7, stripeTexel);
  fillSlot(8, glassTexel);
  fillSlot(9, stoneTexel);
  for (int32_t r = 0; r < kTextureSize; ++r) {
    for (int32_t c = 0; c < kTextureSize; ++c) portalTexture[r * kTextureSize + c] = portalTexel(r, c);
  }
  refreshTextureColumns();
}
