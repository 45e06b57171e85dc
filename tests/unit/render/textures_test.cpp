// The generated texture bank and portal texture, texel by texel where the design names values.
#include "render/render_support.h"

namespace {

struct TexelCase {
  int32_t slot;   // -1 = portalTexture
  int32_t row;
  int32_t column;
  Color expected;
};

Color lookup(const TexelCase& c) {
  return c.slot < 0 ? portalTexture[c.row * kTextureSize + c.column] : texel(c.slot, c.row, c.column);
}

// Checks what buildTextures left in the bank during SetUp. Some cases are neighbours that fix an
// edge to the texel: in slot 11, row 70, column 30 is coloured and column 29 is transparent. Sums
// show a base colour plus a step, such as 0x555555 + 4 * 4 = 0x555565, where only the blue byte
// changes.
TEST_F(RenderTest, NamedTexels) {
  const TexelCase cases[] = {
      {1, 2, 2, 0x852215}, {1, 2, 3, 0x852219}, {1, 20, 40, 0x852225},
      {9, 0, 0, 0x555555}, {9, 0, 1, 0xD8D0C1},
      {-1, 64, 64, 0xD030F0}, {-1, 64, 65, 0xD030F0}, {-1, 64, 66, 0xE0E040}, {-1, 64, 67, 0x2A0835},
      {-1, 10, 10, 0x2A0835}, {-1, 127, 64, 0x2A0835}, {-1, 0, 64, 0x484852}, {-1, 64, 120, 0x484852},
      {11, 70, 64, 0x6A401E}, {11, 70, 30, 0x8A5A2E}, {11, 70, 29, transparentColor},
      {11, 17, 64, transparentColor}, {11, 40, 64, 0x555555}, {11, 18, 64, 0x6A401E},
      {2, 5, 0, 0x201005}, {2, 7, 1, 0x683A12 + 3 * 8},
      {3, 0, 5, 0x222222}, {3, 1, 1, 0x555555 + 4 * 4},
      {4, 10, 14, 0xA0B0C0}, {4, 10, 15, 0x606570}, {4, 118, 118, 0xA0B0C0}, {4, 64, 64, 0x606570},
      {5, 127, 7, 0x333333}, {5, 7, 60, 0x333333}, {5, 127, 60, 0x502D15}, {5, 64, 100, 0xFFD000},
      {5, 64, 106, 0xFFD000}, {5, 64, 107, 0x502D15},
      {7, 0, 7, 0x70B0C0}, {7, 0, 8, 0x408090},
      {8, 5, 64, 0x606060}, {8, 64, 122, 0x606060}, {8, 6, 58, 0x907050}, {8, 6, 62, 0x403020},
      {8, 14, 10, 0x907050}, {8, 121, 121, 0x403020},
      {10, 44, 60, 0x404040}, {10, 16, 48, 0xFFC030}, {10, 43, 79, 0xFFC030}, {10, 125, 52, 0x303030},
      {10, 10, 64, transparentColor}, {10, 126, 60, transparentColor},
      {12, 112, 44, 0x606060}, {12, 40, 54, 0x8A8A8A + 6 * 0x010101}, {12, 28, 64, 0x9A9A9A},
      {12, 18, 64, 0x9A9A9A}, {12, 17, 64, transparentColor},
  };
  for (const TexelCase& c : cases) {
    EXPECT_EQ(lookup(c), c.expected) << "slot " << c.slot << " row " << c.row << " column " << c.column;
  }
}

TEST_F(RenderTest, BrickMortarLines) {
  for (int32_t c = 0; c < 128; ++c) {
    EXPECT_EQ(texel(1, 0, c), 0x555555u) << c;
    EXPECT_EQ(texel(1, 16, c), 0x555555u) << c;
  }
  for (int32_t r = 2; r <= 31; ++r) {
    // Row 16 was checked as a whole mortar line above, and 17 is left out with it, as row 1 is by
    // starting at 2.
    if (r == 16 || r == 17) continue;
    const int32_t offset = r < 16 ? 0 : 16;
    for (int32_t c = 0; c < 128; ++c) {
      // Mortar is two texels wide in every 32, shifted by 16 in the lower course: columns 0, 1, 32
      // and 33 in row 5, but 16, 17, 48 and 49 in row 20. Adding 128 keeps the left side
      // non-negative; column 0 of row 20 gives 112 & 31 = 16, a brick texel.
      const bool mortar = ((c - offset + 128) & 31) <= 1;
      EXPECT_EQ(texel(1, r, c) == 0x555555u, mortar) << r << "," << c;
    }
  }
}

TEST_F(RenderTest, EmptyAndTransparentSlotsAndTopByte) {
  for (int32_t i = 0; i < kTexels; ++i) {
    ASSERT_EQ(textureBank.slots[0][i], 0u);
    ASSERT_EQ(textureBank.slots[6][i], 0u);
    for (int32_t slot = 13; slot <= 15; ++slot) ASSERT_EQ(textureBank.slots[slot][i], transparentColor);
    for (int32_t slot = 0; slot < 16; ++slot) ASSERT_EQ(textureBank.slots[slot][i] >> 24, 0u);
    ASSERT_EQ(portalTexture[i] >> 24, 0u);
  }
}

TEST_F(RenderTest, RebuildRestoresEveryImage) {
  const std::vector<Color> bank(&textureBank.slots[0][0], &textureBank.slots[0][0] + 16 * kTexels);
  const std::vector<Color> portal(portalTexture, portalTexture + kTexels);
  // 0x12345678 has a nonzero top byte, which no generated texel has, so a texel that buildTextures
  // skipped could not match by chance. That covers slots 0 and 6 too, whose zeros must be written
  // again.
  for (int32_t slot = 0; slot < 16; ++slot) fillSlot(slot, 0x12345678);
  for (Color& t : portalTexture) t = 1;
  buildTextures();
  EXPECT_TRUE(std::equal(bank.begin(), bank.end(), &textureBank.slots[0][0]));
  EXPECT_TRUE(std::equal(portal.begin(), portal.end(), portalTexture));
}

}  // namespace
