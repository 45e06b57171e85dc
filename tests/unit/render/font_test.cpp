// The font table: the given rows, the coverage of all 256 codes and the shape rules of every glyph.
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "render/render.h"
#include "test_support.h"

namespace {

using Rows = std::vector<uint8_t>;
Rows rows(int code) { return Rows(font[code], font[code] + 8); }
bool blank(int code) { return rows(code) == Rows(8, 0); }

TEST(Font, GivenRows) {
  EXPECT_EQ(rows('A'), (Rows{0x38, 0x44, 0x44, 0x44, 0x7C, 0x44, 0x44, 0x00}));
  EXPECT_EQ(rows('0'), (Rows{0x38, 0x44, 0x4C, 0x54, 0x64, 0x44, 0x38, 0x00}));
  EXPECT_EQ(rows('?'), (Rows{0x38, 0x44, 0x04, 0x18, 0x10, 0x00, 0x10, 0x00}));
  EXPECT_EQ(rows(0xDF), (Rows{0x3C, 0x44, 0x44, 0x3C, 0x24, 0x44, 0x44, 0x00}));
}

// The glyphs that reach row 7.
const std::set<int> kDescenders = {',', 'g', 'j', 'p', 'q', 'y', 0xA2 /* ў */, 0xC4 /* Д */,
                                   0xD6 /* Ц */, 0xD9 /* Щ */, 0xE4 /* д */, 0xF0 /* р = p */,
                                   0xF3 /* у = y */, 0xF4 /* ф */, 0xF6 /* ц */, 0xF9 /* щ */};
const std::set<int> kSigns1251 = {0xA1, 0xA2, 0xA4, 0xA8, 0xAA, 0xAF, 0xB0, 0xB7, 0xB8, 0xB9, 0xBA, 0xBF};
// Cyrillic look-alikes and the Latin bitmaps they use.
const std::map<int, char> kLookAlikes = {
    {0xC0, 'A'}, {0xC2, 'B'}, {0xC5, 'E'}, {0xCA, 'K'}, {0xCC, 'M'}, {0xCD, 'H'},
    {0xCE, 'O'}, {0xD0, 'P'}, {0xD1, 'C'}, {0xD2, 'T'}, {0xD5, 'X'}, {0xE0, 'a'},
    {0xE5, 'e'}, {0xEE, 'o'}, {0xF0, 'p'}, {0xF1, 'c'}, {0xF3, 'y'}, {0xF5, 'x'}};

TEST(Font, ShapeAndCoverageOfEveryGlyph) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    for (int row = 0; row < 8; ++row) EXPECT_EQ(font[code][row] & 0x03, 0) << "columns 6, 7, row " << row;
    EXPECT_EQ(font[code][7] != 0, kDescenders.count(code) == 1) << "row 7 is for descenders only";

    const bool isBlank = code == 0x00 || code == 0x20 || code == 0xA0;
    const bool placeholder = code >= 0x80 && code <= 0xBF && !isBlank && kSigns1251.count(code) == 0;
    EXPECT_EQ(blank(code), isBlank);
    if (placeholder) {
      EXPECT_EQ(rows(code), rows('?'));
    } else if (code != '?') {
      EXPECT_NE(rows(code), rows('?')) << "a glyph of its own, not the placeholder";
    }
    if (kLookAlikes.count(code)) {
      EXPECT_EQ(rows(code), rows(kLookAlikes.at(code)));
    }
  }
}

// Every glyph drawn for its own code differs from every other: a copy-paste slip shows here.
TEST(Font, OwnGlyphsAreDistinct) {
  std::map<Rows, int> seen;
  for (int code = 1; code < 256; ++code) {
    if (code == 0x20 || code == 0xA0 || kLookAlikes.count(code)) continue;
    if (code >= 0x80 && code <= 0xBF && kSigns1251.count(code) == 0) continue;
    const auto [it, fresh] = seen.emplace(rows(code), code);
    EXPECT_TRUE(fresh) << "code " << code << " repeats code " << it->second;
  }
}

}  // namespace
