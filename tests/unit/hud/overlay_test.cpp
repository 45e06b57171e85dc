// The cutscene look: bars, skip hint, the caption band and its line breaking, the screen fade.
#include <string>
#include <vector>

#include "cutscene/cutscene_support.h"
#include "render/render.h"
#include "hud/hud.h"

namespace {

using Overlay = CutsceneTest;

// The caption lines as the overlay breaks them: takeCaptionLine until the text's NUL, at most
// three lines.
std::vector<std::string> breakCaption(const std::string& text) {
  std::vector<std::string> lines;
  const char* p = text.c_str();
  // The end lies one past the NUL, so the terminator counts as part of the record and the text is
  // closed by it, not by the bound.
  const char* end = p + text.size() + 1;
  for (int k = 0; k < 3; ++k) {
    takeCaptionLine(p, end);
    // captionLine is shared and rewritten by the next call, so each line is copied out at once.
    lines.push_back(captionLine);
    // Tested after a line is taken, so an empty text still gives one empty line, while a line feed
    // just before the NUL adds none.
    if (*p == 0) break;
  }
  return lines;
}

// A break forced at 38 characters does not swallow a line feed that follows; the feed then ends an
// empty line of its own. Bytes above 0x7F count as one character each, so 50 of them split into 38
// and 12.
TEST(CaptionLines, BreakAtLineFeedsAnd38Characters) {
  const std::string a38(38, 'a'), b38(38, 'b'), c24(24, 'c');
  const std::string cyr(50, '\xC0');   // Windows-1251 capital A, a byte above 0x7F
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"short", "Hello", {"Hello"}},
      {"100 characters", a38 + b38 + c24, {a38, b38, c24}},
      {"beyond three lines", a38 + b38 + a38 + "tail", {a38, b38, a38}},
      {"more than three lines", "one\ntwo\nthree\nfour", {"one", "two", "three"}},
      {"38 then a line feed", a38 + "\nnext", {a38, "", "next"}},
      {"leading line feed", "\nsecond", {"", "second"}},
      {"trailing line feed", "only\n", {"only"}},
      {"empty", "", {""}},
      {"Cyrillic", cyr, {cyr.substr(0, 38), cyr.substr(38)}},
  };
  for (const auto& c : cases) EXPECT_EQ(breakCaption(c.text), c.lines) << c.name;
}

// With no NUL the bound alone ends the text: 38 + 38 + 20 = 96. The pointer must stop exactly at
// the end, since one step more would read past the record.
TEST(CaptionLines, ARecordWithoutItsNulEndsAtTheRecord) {
  char record[96];
  std::memset(record, 'x', sizeof record);
  const char* p = record;
  EXPECT_EQ(takeCaptionLine(p, record + 96), 38u);
  EXPECT_EQ(takeCaptionLine(p, record + 96), 38u);
  EXPECT_EQ(takeCaptionLine(p, record + 96), 20u);
  EXPECT_EQ(p, record + 96);
}

// The frame the overlay should leave over a grey view: bars, hint, band halved, and each line
// drawn centred at y 160 + 10k.
void expectedOverlay(Color* frame, bool band, const std::vector<std::string>& lines) {
  // The expected picture is drawn in the live framebuffer, so whatever the overlay drew there is
  // lost. Callers have to copy the overlay's result first.
  for (int32_t i = 0; i < kFramePixels; ++i) framebuffer[i] = 0x8090A0;
  fillRect(0, 0, 320, 52, 0);
  fillRect(0, 188, 320, 52, 0);
  drawText(232, 10, "[Tab] Skip", 0x808080);
  if (band) {
    // Half of 0x8090A0 channel by channel: 80 to 40, 90 to 48, A0 to 50. The band's last row is
    // 187, directly above the lower bar.
    for (int32_t i = 158 * 320; i < 188 * 320; ++i) framebuffer[i] = 0x404850;
  }
  for (size_t k = 0; k < lines.size(); ++k) {
    // Glyphs are 8 pixels wide, so n characters start 4n left of the middle: x 140 for 5, x 8 for
    // 38. The size is cast before it is used because unsigned arithmetic would not give a signed
    // coordinate.
    drawText(160 - 4 * static_cast<int32_t>(lines[k].size()), 160 + 10 * static_cast<int32_t>(k),
             lines[k].c_str(), 0xFFFFFF);
  }
  std::memcpy(frame, framebuffer, sizeof framebuffer);
}

// Starts from the same grey as expectedOverlay and returns a copy, which stays valid when that
// function redraws the framebuffer.
std::vector<Color> drawOverlayOnGrey() {
  for (Color& pixel : framebuffer) pixel = 0x8090A0;
  drawCutsceneOverlay();
  return std::vector<Color>(framebuffer, framebuffer + kFramePixels);
}

TEST_F(Overlay, CaptionLayoutMatchesCentredLines) {
  const std::string a38(38, 'a');
  const struct {
    const char* name;
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"five characters at x 140", "Hello", {"Hello"}},
      {"38 characters at x 8", "abcdefghijklmnopqrstuvwxyz0123456789AB", {"abcdefghijklmnopqrstuvwxyz0123456789AB"}},
      {"three lines", "Where\nam\nI?", {"Where", "am", "I?"}},
      {"four lines", "one\ntwo\nthree\nfour", {"one", "two", "three"}},
      {"leading line feed", "\nsecond", {"", "second"}},
      {"Cyrillic", "\xCF\xF0\xE8\xE2\xE5\xF2", {"\xCF\xF0\xE8\xE2\xE5\xF2"}},
  };
  std::vector<Color> expected(kFramePixels);
  for (const auto& c : cases) {
    // Sets the fixture up again for each case, so that no caption state carries over from the one
    // before.
    SetUp();
    cutscene.captionIndex = text(c.text);
    const std::vector<Color> got = drawOverlayOnGrey();
    expectedOverlay(expected.data(), true, c.lines);
    EXPECT_TRUE(got == expected) << c.name;
    // The overlay leaves its last line in captionLine. With four lines of text that is "three", so
    // the fourth was not even taken.
    EXPECT_EQ(std::string(captionLine), c.lines.back()) << c.name << ": the last line drawn";
  }
}

// One text is registered, so 1 is already past the end. Negative and too large indices alike must
// leave the view between the bars untouched.
TEST_F(Overlay, NoCaptionMeansNoBand) {
  text("not shown");
  std::vector<Color> expected(kFramePixels);
  for (int32_t index : {-1, -7, 1, 32, 1000}) {
    cutscene.captionIndex = index;
    const std::vector<Color> got = drawOverlayOnGrey();
    expectedOverlay(expected.data(), false, {});
    EXPECT_TRUE(got == expected) << "index " << index;
    EXPECT_EQ(got[170 * 320 + 5], 0x8090A0u) << "index " << index;
  }
  // An empty caption text still darkens the band.
  cutscene.captionIndex = text("");
  const std::vector<Color> got = drawOverlayOnGrey();
  // The band's first and last pixel, then the row just above it, which must keep the grey.
  EXPECT_EQ(got[158 * 320], 0x404850u);
  EXPECT_EQ(got[187 * 320 + 319], 0x404850u);
  EXPECT_EQ(got[157 * 320], 0x8090A0u);
}

// The pixels: a line of n characters covers columns 160 - 4n .. 160 + 4n
// (plus the shadow column), rows 160 + 10k .. + 8.
TEST_F(Overlay, CaptionTextLandsInItsCentredBox) {
  cutscene.captionIndex = text("HHHHH\nHH");
  const std::vector<Color> got = drawOverlayOnGrey();
  const struct { int32_t left, right, top; } boxes[] = {{140, 180, 160}, {152, 168, 170}};
  for (const auto& b : boxes) {
    int32_t white = 0;
    // The scan reaches one row beyond the box on either side to catch stray ink, yet ends at row
    // 169 for the first line, before the second begins at 170.
    for (int32_t y = b.top - 1; y <= b.top + 9; ++y) {
      for (int32_t x = 0; x < 320; ++x) {
        if (got[y * 320 + x] != 0xFFFFFF) continue;
        ++white;
        EXPECT_TRUE(x >= b.left && x < b.right && y >= b.top && y < b.top + 8) << x << "," << y;
      }
    }
    // Without any white pixel the checks above would pass on a blank band.
    EXPECT_GT(white, 0);
  }
}

// Each channel becomes c * (16 - fade) / 16, rounded down: at 15, FF gives 0F and 80 gives 08.
// Fading clears the top byte, as the AB case at 8 shows, but at 0 or outside 1 to 16 the pixel is
// left whole, top byte included.
TEST_F(Overlay, ScreenFadeScalesEveryChannel) {
  const struct {
    int32_t fade;
    Color in, out;
  } cases[] = {
      {8, 0xFF8040, 0x7F4020},   {15, 0xFF8040, 0x0F0804},   {16, 0xFF8040, 0x000000},
      {1, 0xFFFFFF, 0xEFEFEF},   {8, 0xABFF8040, 0x7F4020},  {0, 0xABFF8040, 0xABFF8040},
      {-1, 0xFF8040, 0xFF8040},  {17, 0xFF8040, 0xFF8040},   {INT32_MIN, 0x123456, 0x123456},
  };
  for (const auto& c : cases) {
    for (Color& pixel : framebuffer) pixel = c.in;
    framebuffer[1] = 0x010203;
    cutscene.screenFade = c.fade;
    applyScreenFade();
    EXPECT_EQ(framebuffer[0], c.out) << "fade " << c.fade;
    // The last pixel is checked as well as the first, so a loop that stops short is noticed.
    EXPECT_EQ(framebuffer[kFramePixels - 1], c.out) << "fade " << c.fade;
  }
}

}  // namespace
