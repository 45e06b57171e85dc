// The editor window's layout without a window: where the tool column, the map, the 3D view and
// the panels go for a window size, a UI scale and the sizes the user dragged the dividers to;
// the largest 3D view zoom that fits; the map's Fit and Reset zoom; the UI scale from the
// display's DPI and the keys.
//
// Lifetimes: one Layout lives for the whole run; the rectangles are worked out anew each frame
// from it and the window's size, so a resized window never leaves a pane outside it.
#pragma once
#include <cstddef>

namespace torvaedit {

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  float right() const { return x + w; }
  float bottom() const { return y + h; }
};

// The panels below or beside the map, in the order they are laid out side by side.
enum class PanelId { Properties, Script, Cutscene, Problems };
constexpr size_t kPanelCount = 4;

// What the user chose. The panes' sizes are screen pixels: the map's cells and the engine's
// frame are drawn at their own size whatever the UI scale (which scales only the minimums, the
// tool column and the text).
struct Layout {
  bool sideBySide = false;   // the panels each in a column of a strip across the window's foot
  float mapWidth = 680;      // the map pane
  float viewHeight = 0;      // the 3D view pane, its controls included (0 = a 2x view)
  float stripHeight = 330;   // the strip of panels side by side
  float columns[kPanelCount] = {1, 1, 1, 1};  // the panels' shares of the strip's width
};

// The smallest sizes at UI scale 1: below them a pane is no longer usable.
constexpr float kToolColumnWidth = 190;
constexpr float kMinMapWidth = 320;
constexpr float kMinSideWidth = 420;   // the 3D view's pane (and, with tabs, the panels)
constexpr float kMinPanelWidth = 220;  // one panel side by side
constexpr float kMinPanelHeight = 160;
constexpr float kViewControls = 80;    // the 3D view's buttons and notes above and below it
constexpr float kDividerWidth = 6;
// The window's smallest size at scale 1: the tool column, the map and the 3D view at 1x.
constexpr int kMinWindowWidth = 1000;
constexpr int kMinWindowHeight = 700;

struct LayoutRects {
  Rect tools, map, view, status;
  // With tabs, the one pane below the 3D view (panels[0]); side by side, a column each.
  Rect panels[kPanelCount];
  // The dividers a drag moves: map | right side, view / panels below it, the strip's top edge,
  // and between the strip's columns (dividers[i] is right of column i).
  Rect mapDivider, viewDivider, stripDivider;
  Rect columnDividers[kPanelCount - 1];
  int viewZoom = 1;  // the largest whole multiple of 320 x 240 that fits the view pane, 1..4
};

// The rectangles for a window of width x height (the menu bar's height `top` and the status
// bar's `statusHeight` given), at UI scale `scale`. The layout's sizes are clamped to what the
// window holds, the minimums kept as far as the window allows.
LayoutRects computeLayout(const Layout& layout, float width, float height, float top, float statusHeight, float scale);

// A divider dragged by `delta` pixels (on screen, scaled): the layout's size moves, clamped
// by computeLayout's next call. `which`: 0 map, 1 view, 2 strip, 3.. between columns 0..2.
void dragDivider(Layout& layout, const LayoutRects& rects, int which, float delta, float scale);

// The map's zoom and pan that show the whole grid (32 x 32 cells) centred in a pane of
// paneWidth x paneHeight pixels, cells between minCell and maxCell pixels.
struct MapZoom {
  float cellPixels;
  float panX, panY;  // the grid's top-left corner inside the pane
};
MapZoom fitMap(float paneWidth, float paneHeight, float minCell, float maxCell);
// Back to `cellPixels`, with the cell under the pane's centre kept there.
MapZoom resetMapZoom(const MapZoom& now, float paneWidth, float paneHeight, float cellPixels);

// The UI scale: from the display's DPI (96 = 1), in quarter steps, 1..3; the keys move it a
// quarter at a time within 0.75..3.
constexpr float kMinUiScale = 0.75f;
constexpr float kMaxUiScale = 3.0f;
float uiScaleForDpi(float dpi);
float stepUiScale(float scale, int steps);

}  // namespace torvaedit
