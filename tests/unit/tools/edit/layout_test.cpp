// The editor window's layout for any window size and UI scale: every pane inside the window
// and apart from the others, the minimums kept where the window holds them, dividers that move
// what they divide, the 3D view's zoom, the map's Fit and Reset zoom, and the UI scale.
#include <gtest/gtest.h>

#include <vector>

#include "layout.h"

using namespace torvaedit;

namespace {

// Only the right and bottom edges get the 0.01 tolerance, for rounding when a position and a size
// are added; a negative position or size fails outright.
bool inside(const Rect& r, float w, float h) {
  return r.x >= 0 && r.y >= 0 && r.w >= 0 && r.h >= 0 && r.right() <= w + 0.01f && r.bottom() <= h + 0.01f;
}
// Touching edges count as apart, so panes may share a border. A rectangle with no area is apart
// from everything, which lets a pane collapse to nothing in a tiny window.
bool apart(const Rect& a, const Rect& b) {
  return a.w <= 0 || a.h <= 0 || b.w <= 0 || b.h <= 0 || a.right() <= b.x + 0.01f || b.right() <= a.x + 0.01f ||
         a.bottom() <= b.y + 0.01f || b.bottom() <= a.y + 0.01f;
}

}  // namespace

TEST(Layout, PanesStayInsideTheWindowAndApart) {
  struct Case {
    float w, h, scale;
    bool sideBySide;
    float mapWidth, viewHeight, stripHeight;
  };
  const std::vector<Case> cases = {
      {1560, 1000, 1, false, 680, 0, 330},    {1560, 1000, 1, true, 680, 0, 330},
      {1000, 700, 1, false, 680, 0, 330},     {1000, 700, 1, true, 680, 0, 330},
      {3840, 2160, 2, true, 680, 0, 330},     {3840, 2160, 2, false, 5000, 9000, 330},
      {1240, 800, 1.5f, false, 100, 10, 10},  {1240, 800, 1.5f, true, 100, 10, 5000},
      {640, 480, 1, true, 680, 0, 330},       {200, 100, 3, false, 680, 0, 330},  // below the minimum
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " scale " << c.scale << (c.sideBySide ? " side" : " tabs"));
    Layout l;
    l.sideBySide = c.sideBySide;
    l.mapWidth = c.mapWidth;
    l.viewHeight = c.viewHeight;
    l.stripHeight = c.stripHeight;
    const LayoutRects r = computeLayout(l, c.w, c.h, 20, 26, c.scale);
    std::vector<Rect> panes = {r.tools, r.map, r.view, r.mapDivider};
    // With tabs only the first panel's rectangle is checked, along with the view divider; side by
    // side, every panel is on screen at once and must keep clear of the others.
    const size_t shown = c.sideBySide ? kPanelCount : 1;
    for (size_t i = 0; i < shown; ++i) panes.push_back(r.panels[i]);
    if (!c.sideBySide) panes.push_back(r.viewDivider);
    for (size_t i = 0; i < panes.size(); ++i) {
      // The panes must end above the bottom 26 pixels, the same 26 that computeLayout was given.
      EXPECT_TRUE(inside(panes[i], c.w, c.h - 26)) << "pane " << i;
      for (size_t j = i + 1; j < panes.size(); ++j) EXPECT_TRUE(apart(panes[i], panes[j])) << i << " and " << j;
    }
    EXPECT_GE(r.viewZoom, 1);
    EXPECT_LE(r.viewZoom, 4);
    // Width alone decides this. A window that is too narrow still has to pass the checks above,
    // but not the minimums below.
    if (c.w < kMinWindowWidth * c.scale) continue;
    // In a window of at least the minimum size, every pane keeps its minimum.
    EXPECT_GE(r.map.w, kMinMapWidth * c.scale - 0.01f);
    // The picture is 320 x 240 times a whole zoom and does not grow with the UI scale, while the
    // controls' height does: at zoom 2 the view needs 640 pixels of width, and 480 of height plus
    // the scaled controls.
    EXPECT_GE(r.view.w, 320 * r.viewZoom);
    EXPECT_GE(r.view.h - kViewControls * c.scale, 240 * r.viewZoom - 0.01f);
    for (size_t i = 0; i < shown; ++i) {
      EXPECT_GE(r.panels[i].h, kMinPanelHeight * c.scale - 0.01f) << "panel " << i;
      if (c.sideBySide) {
        EXPECT_GE(r.panels[i].w, kMinPanelWidth * c.scale - 0.01f) << "panel " << i;
      }
    }
  }
}

TEST(Layout, SideBySideThePanelsEachHaveAColumn) {
  Layout l;
  l.sideBySide = true;
  const LayoutRects r = computeLayout(l, 1560, 1000, 20, 26, 1);
  for (size_t i = 0; i + 1 < kPanelCount; ++i) {
    EXPECT_FLOAT_EQ(r.panels[i].y, r.panels[i + 1].y);
    EXPECT_FLOAT_EQ(r.panels[i].right() + kDividerWidth, r.panels[i + 1].x);
    EXPECT_NEAR(r.panels[i].w, r.panels[i + 1].w, 0.5f);  // equal shares to start with
  }
  EXPECT_NEAR(r.panels[kPanelCount - 1].right(), 1560, 0.5f);
  EXPECT_FLOAT_EQ(r.panels[0].h, 330);
}

TEST(Layout, DividersMoveWhatTheyDivide) {
  struct Case {
    bool sideBySide;
    int which;
    float delta;
  };
  // Divider 1 is dragged with tabs and dividers 2 to 4 side by side, since each is tried in the
  // mode whose panes it moves.
  const Case cases[] = {{false, 0, 100}, {false, 0, -100}, {false, 1, 60}, {true, 2, -50}, {true, 3, 40}, {true, 4, -40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.which << " by " << c.delta);
    for (float scale : {1.0f, 1.5f}) {
      Layout l;
      l.sideBySide = c.sideBySide;
      // The window grows with the scale, so both passes have the same room in unscaled units and
      // no minimum cuts a drag short in just one of them.
      const float w = 1560 * scale, h = 1000 * scale;
      const LayoutRects before = computeLayout(l, w, h, 20, 26, scale);
      // The delta is in window pixels at either scale: dragging by 100 must move the edge by 100
      // at 1.5 too, not by 150.
      dragDivider(l, before, c.which, c.delta, scale);
      const LayoutRects after = computeLayout(l, w, h, 20, 26, scale);
      switch (c.which) {
        case 0: EXPECT_NEAR(after.map.w - before.map.w, c.delta, 0.5f); break;
        case 1: EXPECT_NEAR(after.view.h - before.view.h, c.delta, 0.5f); break;
        // The strip lies below its divider, so the subtraction is reversed: a delta of -50 makes
        // the panels 50 taller.
        case 2: EXPECT_NEAR(before.panels[0].h - after.panels[0].h, c.delta, 0.5f); break;
        default: {
          // Divider 3 lies between panels 0 and 1, divider 4 between 1 and 2. What one panel gains
          // its neighbour loses, so the last panel's right edge stays put.
          const int left = c.which - 3;
          EXPECT_NEAR(after.panels[left].w - before.panels[left].w, c.delta, 0.5f);
          EXPECT_NEAR(after.panels[left + 1].w - before.panels[left + 1].w, -c.delta, 0.5f);
          EXPECT_NEAR(after.panels[kPanelCount - 1].right(), before.panels[kPanelCount - 1].right(), 0.5f);
        }
      }
    }
  }
  // A divider dragged past the end stops at the neighbour's minimum.
  Layout l;
  l.sideBySide = true;
  LayoutRects r = computeLayout(l, 1560, 1000, 20, 26, 1);
  dragDivider(l, r, 3, 5000, 1);
  r = computeLayout(l, 1560, 1000, 20, 26, 1);
  EXPECT_NEAR(r.panels[1].w, kMinPanelWidth, 0.5f);
}

TEST(Layout, TheViewTakesTheLargestZoomThatFits) {
  struct Case {
    float viewHeight;  // unscaled, 0 = the default
    int zoom;
  };
  // The third height would hold zoom 3 by itself, yet 2 is expected because the rest of the window
  // limits the view too. A height of 200 is too little even for zoom 1, which is the floor.
  const Case cases[] = {{0, 2}, {240 + kViewControls, 1}, {3 * 240 + kViewControls, 2}, {200, 1}};
  for (const Case& c : cases) {
    Layout l;
    l.viewHeight = c.viewHeight;
    EXPECT_EQ(computeLayout(l, 1560, 1000, 20, 26, 1).viewZoom, c.zoom) << c.viewHeight;
  }
  Layout tall;
  tall.viewHeight = 4 * 240 + kViewControls;
  tall.mapWidth = 400;
  EXPECT_EQ(computeLayout(tall, 2400, 1400, 20, 26, 1).viewZoom, 4);
}

TEST(Layout, FitShowsTheWholeGridAndResetKeepsTheCentre) {
  struct Case {
    float w, h;
    float cell;
  };
  // Some margin stays around the grid: cells of 21 would take 672 of 680 pixels, yet 20 is
  // expected. The last two cases hit the limits 6 and 64 passed to fitMap.
  const Case cases[] = {{680, 950, 20}, {1000, 700, 20}, {2000, 2000, 61}, {100, 100, 6}, {4000, 4000, 64}};
  for (const Case& c : cases) {
    const MapZoom z = fitMap(c.w, c.h, 6, 64);
    EXPECT_EQ(z.cellPixels, c.cell) << c.w << "x" << c.h;
    // At the smallest cell the grid takes 192 pixels and cannot fit in a pane of 100, so its
    // position is not checked there.
    if (c.cell * 32 <= std::min(c.w, c.h)) {
      EXPECT_GE(z.panX, 0);
      EXPECT_GE(z.panY, 0);
      EXPECT_LE(z.panX + 32 * z.cellPixels, c.w);
      EXPECT_LE(z.panY + 32 * z.cellPixels, c.h);
    }
  }
  const MapZoom zoomed{40, -300, -100};  // the pane's centre over cell (15.5, 12.5) of 680 x 900
  const MapZoom back = resetMapZoom(zoomed, 680, 900, 20);
  EXPECT_EQ(back.cellPixels, 20);
  // The grid position under the pane's centre must survive the reset. Across, (340 + 300) / 40 =
  // 16 cells, so at 20 pixels a cell panX has to be about 340 - 320 = 20.
  EXPECT_NEAR((340 - back.panX) / 20, (340 - zoomed.panX) / 40, 0.05f);
  EXPECT_NEAR((450 - back.panY) / 20, (450 - zoomed.panY) / 40, 0.05f);
}

TEST(Layout, TheUiScaleFollowsTheDisplayAndTheKeys) {
  struct Dpi {
    float dpi, scale;
  };
  // The scale is dpi / 96, so 120 gives 1.25. Zero, negative and low values give 1, and 600 is
  // capped at 3.
  const Dpi dpis[] = {{96, 1}, {0, 1}, {-5, 1}, {72, 1}, {120, 1.25f}, {144, 1.5f}, {192, 2}, {600, 3}};
  for (const Dpi& d : dpis) EXPECT_EQ(uiScaleForDpi(d.dpi), d.scale) << d.dpi;
  struct Step {
    float from;
    int steps;
    float to;
  };
  // A step is 0.25, within 0.75 to 3. Zero steps still snaps 1.3 to the nearest quarter, 1.25.
  // Quarters are exact in binary floating point, so EXPECT_EQ is enough.
  const Step steps[] = {{1, 1, 1.25f}, {1, -1, 0.75f}, {0.75f, -1, 0.75f}, {3, 1, 3}, {1.3f, 0, 1.25f}, {1, 8, 3}};
  for (const Step& s : steps) EXPECT_EQ(stepUiScale(s.from, s.steps), s.to) << s.from << " " << s.steps;
}
