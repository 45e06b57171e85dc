// The Linux window's layout of the frame: whole multiples centred on black, the shape kept
// below 1x, the opening size for small screens, and pixels drawn exactly as enlarged.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl/scaling.h"

namespace {

TEST(WindowScaling, LayoutIsTheLargestWholeMultipleCentred) {
  struct Case {
    int32_t w, h;
    PresentLayout want;
  };
  const Case cases[] = {
      {1280, 960, {0, 0, 1280, 960, 4}},
      {800, 600, {80, 60, 640, 480, 2}},      // the narrower way decides
      {1920, 1080, {320, 60, 1280, 960, 4}},
      {1500, 1100, {110, 70, 1280, 960, 4}},
      {321, 1000, {0, 380, 320, 240, 1}},
      {1279, 959, {159, 119, 960, 720, 3}},   // one pixel short of 4x in each direction
      {200, 600, {0, 225, 200, 150, 0}},       // below 1x: the width decides, the shape is kept
      {640, 120, {240, 0, 160, 120, 0}},       // below 1x: the height decides
      {3, 2, {0, 0, 2, 2, 0}},
      {1, 1, {}},                              // too small for a single row of the frame
      {0, 500, {}},
  };
  for (const Case& c : cases) {
    const PresentLayout got = presentLayout(c.w, c.h);
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    EXPECT_EQ(got.x, c.want.x);
    EXPECT_EQ(got.y, c.want.y);
    EXPECT_EQ(got.width, c.want.width);
    EXPECT_EQ(got.height, c.want.height);
    EXPECT_EQ(got.scale, c.want.scale);
  }
}

TEST(WindowScaling, OpeningScaleFitsTheScreen) {
  EXPECT_EQ(openingScale(1600, 1200), 4);
  EXPECT_EQ(openingScale(1280, 960), 4);
  EXPECT_EQ(openingScale(1366, 740), 3);   // a laptop: 1280 x 960 is taller than its screen
  EXPECT_EQ(openingScale(1024, 700), 2);
  EXPECT_EQ(openingScale(3840, 2160), 4);  // never larger than the Win32 game's window
  EXPECT_EQ(openingScale(300, 200), 1);
}

// A frame whose every pixel differs from its neighbours, with a top byte that must not show.
std::vector<uint32_t> patternFrame() {
  std::vector<uint32_t> frame(320 * 240);
  for (int32_t y = 0; y < 240; ++y) {
    for (int32_t x = 0; x < 320; ++x) frame[y * 320 + x] = 0xAB000000u | (y << 12) | x;
  }
  return frame;
}

TEST(WindowScaling, DrawnPixelsAreTheFrameEnlargedAndNothingElseIsTouched) {
  const std::vector<uint32_t> frame = patternFrame();
  // 2x, 4x, below 1x, 1x, 3x, 5x, 9x (a 4K screen); 4x centred off the 16-byte grid.
  for (const auto& [w, h] : {std::pair{800, 600}, std::pair{1280, 960}, std::pair{200, 600},
                             std::pair{333, 251}, std::pair{1000, 740}, std::pair{1600, 1200},
                             std::pair{3840, 2160}, std::pair{1500, 1100}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    const PresentLayout layout = presentLayout(w, h);
    const int32_t pitch = w * 4 + 12;   // rows padded, as a surface's may be
    std::vector<uint32_t> pixels(static_cast<size_t>(pitch / 4) * h, 0x77777777u);
    drawFrameRows(frame.data(), 0, 240, layout, pixels.data(), pitch);
    int32_t wrong = 0;
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t got = pixels[static_cast<size_t>(y) * (pitch / 4) + x];
        const bool inside = x >= layout.x && x < layout.x + layout.width && y >= layout.y &&
                            y < layout.y + layout.height;
        const uint32_t want =
            inside ? frame[((y - layout.y) * 240 / layout.height) * 320 +
                           (x - layout.x) * 320 / layout.width] & 0xFFFFFFu
                   : 0x77777777u;
        wrong += got != want;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(WindowScaling, ABandOfRowsCoversExactlyItsWindowRows) {
  const std::vector<uint32_t> frame = patternFrame();
  for (const auto& [w, h] : {std::pair{800, 600}, std::pair{200, 600}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    const PresentLayout layout = presentLayout(w, h);
    std::vector<uint32_t> whole(static_cast<size_t>(w) * h, 0);
    drawFrameRows(frame.data(), 0, 240, layout, whole.data(), w * 4);
    // Rows 10..12 drawn alone land in the rows layoutRows names and match the whole drawing.
    std::vector<uint32_t> band(static_cast<size_t>(w) * h, 0);
    drawFrameRows(frame.data(), 10, 13, layout, band.data(), w * 4);
    int32_t top = 0;
    int32_t bottom = 0;
    layoutRows(layout, 10, 13, &top, &bottom);
    EXPECT_LT(top, bottom);
    for (int32_t y = 0; y < h; ++y) {
      const bool inBand = y >= top && y < bottom;
      for (int32_t x = layout.x; x < layout.x + layout.width; ++x) {
        const size_t i = static_cast<size_t>(y) * w + x;
        ASSERT_EQ(band[i], inBand ? whole[i] : 0u) << "row " << y << " column " << x;
      }
    }
  }
}

// A window that shows frame `before` takes frame `after` in rows 30..199 only where they differ:
// afterwards it is exactly the window a whole drawing of the new shown frame gives, and the
// shown frame is `after` in those rows and `before` elsewhere.
TEST(WindowScaling, ChangedPixelsRedrawnLeaveTheWindowAsAWholeDrawing) {
  const std::vector<uint32_t> before = patternFrame();
  std::vector<uint32_t> after = before;
  for (size_t i = 0; i < after.size(); i += 7) after[i] ^= 0x00FF00FFu;   // scattered changes
  for (int32_t x = 0; x < 320; ++x) after[100 * 320 + x] = 0x12345678u;  // a whole row
  after[150 * 320 + 319] = 0;                                             // the last pixel of a row
  for (const auto& [w, h] : {std::pair{1280, 960}, std::pair{1500, 1100}, std::pair{800, 600},
                             std::pair{1000, 740}, std::pair{1600, 1200}, std::pair{333, 251},
                             std::pair{200, 600}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    const PresentLayout layout = presentLayout(w, h);
    const int32_t pitch = w * 4 + 64;
    const size_t words = static_cast<size_t>(pitch / 4) * h;
    std::vector<uint32_t> shown = before;
    // The window on a 64-byte boundary, as a display's buffer is.
    std::vector<uint32_t> storage(words + 16, 0x77777777u);
    uint32_t* pixels = storage.data() + (16 - (reinterpret_cast<uintptr_t>(storage.data()) & 63) / 4) % 16;
    drawFrameRows(shown.data(), 0, 240, layout, pixels, pitch);
    drawChangedFrameRows(after.data(), shown.data(), 30, 200, layout, pixels, pitch);

    std::vector<uint32_t> wantShown = before;
    std::copy(after.begin() + 30 * 320, after.begin() + 200 * 320, wantShown.begin() + 30 * 320);
    EXPECT_TRUE(shown == wantShown);
    std::vector<uint32_t> want(words, 0x77777777u);
    drawFrameRows(wantShown.data(), 0, 240, layout, want.data(), pitch);
    size_t wrong = 0;
    for (size_t i = 0; i < words; ++i) wrong += pixels[i] != want[i];
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pixels) & 63, 0u);
    EXPECT_EQ(wrong, 0u);
  }
}

}  // namespace
