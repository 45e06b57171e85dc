// The window's layout: panes placed and clamped for a window size and a UI scale.
#include "layout.h"

#include <algorithm>
#include <cmath>

namespace torvaedit {

namespace {

constexpr float kGridCells = 32;
constexpr float kFrameW = 320, kFrameH = 240;
constexpr int kMaxViewZoom = 4;
constexpr float kFitMargin = 20;  // pixels round the grid when it is fitted

// `value` within lo..hi; when the window cannot hold lo, hi wins (never past the window).
float clampTo(float value, float lo, float hi) { return std::max(std::min(value, hi), std::min(lo, hi)); }

int zoomFor(float w, float h) {
  const int z = static_cast<int>(std::floor(std::min(w / kFrameW, h / kFrameH)));
  return std::clamp(z, 1, kMaxViewZoom);
}

// Column widths for the strip: shares of `usable`, none under `minWidth` while the strip holds
// them all at that.
void columnWidths(const Layout& layout, float usable, float minWidth, float out[kPanelCount]) {
  float sum = 0;
  for (size_t i = 0; i < kPanelCount; ++i) sum += std::max(layout.columns[i], 0.0f);
  if (usable <= minWidth * kPanelCount || sum <= 0) {
    for (size_t i = 0; i < kPanelCount; ++i) out[i] = std::max(usable, 0.0f) / kPanelCount;
    return;
  }
  float total = 0;
  for (size_t i = 0; i < kPanelCount; ++i) {
    out[i] = std::max(minWidth, usable * std::max(layout.columns[i], 0.0f) / sum);
    total += out[i];
  }
  // What the minimums added is taken from the columns above them, in proportion.
  float excess = total - usable;
  float room = 0;
  for (size_t i = 0; i < kPanelCount; ++i) room += out[i] - minWidth;
  if (excess > 0 && room > 0) {
    for (size_t i = 0; i < kPanelCount; ++i) out[i] -= excess * (out[i] - minWidth) / room;
  }
}

// A rectangle cut to the area a window of w x h holds.
void clip(Rect& r, float w, float h) {
  r.x = std::min(std::max(r.x, 0.0f), w);
  r.y = std::min(std::max(r.y, 0.0f), h);
  r.w = std::max(std::min(r.w, w - r.x), 0.0f);
  r.h = std::max(std::min(r.h, h - r.y), 0.0f);
}

}  // namespace

LayoutRects computeLayout(const Layout& layout, float width, float height, float top, float statusHeight, float scale) {
  LayoutRects r;
  const float s = scale > 0 ? scale : 1;
  const float d = kDividerWidth * s;
  const float y0 = top;
  const float all = std::max(height - top - statusHeight, 0.0f);
  r.status = {0, height - statusHeight, width, statusHeight};
  const float controls = kViewControls * s;
  const float minView = kFrameH + controls;

  // The panes' height above the strip (the whole height with tabs).
  float upper = all;
  float strip = 0;
  if (layout.sideBySide) {
    strip = clampTo(layout.stripHeight, kMinPanelHeight * s, all - d - minView);
    strip = std::max(strip, 0.0f);
    upper = std::max(all - strip - d, 0.0f);
  }

  const float toolsW = std::min(kToolColumnWidth * s, width);
  r.tools = {0, y0, toolsW, upper};
  float mapW = clampTo(layout.mapWidth, kMinMapWidth * s, width - toolsW - d - kMinSideWidth * s);
  mapW = std::max(std::min(mapW, width - toolsW - d), 0.0f);
  r.map = {toolsW, y0, mapW, upper};
  r.mapDivider = {toolsW + mapW, y0, d, upper};
  const float sideX = toolsW + mapW + d;
  const float sideW = std::max(width - sideX, 0.0f);

  if (layout.sideBySide) {
    r.view = {sideX, y0, sideW, upper};
    r.stripDivider = {0, y0 + upper, width, d};
    const float stripY = y0 + upper + d;
    float widths[kPanelCount];
    columnWidths(layout, width - d * (kPanelCount - 1), kMinPanelWidth * s, widths);
    float x = 0;
    for (size_t i = 0; i < kPanelCount; ++i) {
      r.panels[i] = {x, stripY, widths[i], strip};
      x += widths[i];
      if (i + 1 < kPanelCount) {
        r.columnDividers[i] = {x, stripY, d, strip};
        x += d;
      }
    }
  } else {
    const float wanted = layout.viewHeight > 0 ? layout.viewHeight : 2 * kFrameH + controls;
    float viewH = clampTo(wanted, minView, upper - d - kMinPanelHeight * s);
    viewH = std::max(std::min(viewH, upper), 0.0f);
    r.view = {sideX, y0, sideW, viewH};
    r.viewDivider = {sideX, y0 + viewH, sideW, d};
    const float panelsY = y0 + viewH + d;
    r.panels[0] = {sideX, panelsY, sideW, std::max(y0 + upper - panelsY, 0.0f)};
  }
  // A window below its minimum size cuts the panes rather than put them outside it.
  const float bottom = std::max(height - statusHeight, 0.0f);
  for (Rect* p : {&r.tools, &r.map, &r.view, &r.mapDivider, &r.viewDivider, &r.stripDivider}) clip(*p, width, bottom);
  for (Rect& p : r.panels) clip(p, width, bottom);
  for (Rect& p : r.columnDividers) clip(p, width, bottom);
  r.viewZoom = zoomFor(r.view.w, r.view.h - controls);
  return r;
}

void dragDivider(Layout& layout, const LayoutRects& rects, int which, float delta, float scale) {
  const float s = scale > 0 ? scale : 1;
  switch (which) {
    case 0: layout.mapWidth = rects.map.w + delta; return;
    case 1: layout.viewHeight = rects.view.h + delta; return;
    case 2: layout.stripHeight = rects.panels[0].h - delta; return;
    default: break;
  }
  const int left = which - 3;
  if (left < 0 || left + 1 >= static_cast<int>(kPanelCount)) return;
  // The two columns beside the divider trade width; neither goes under the minimum.
  const float minW = kMinPanelWidth * s;
  float a = rects.panels[left].w, b = rects.panels[left + 1].w;
  const float move = std::clamp(delta, std::min(0.0f, minW - a), std::max(0.0f, b - minW));
  a += move;
  b -= move;
  for (size_t i = 0; i < kPanelCount; ++i) layout.columns[i] = rects.panels[i].w;
  layout.columns[left] = a;
  layout.columns[left + 1] = b;
}

MapZoom fitMap(float paneWidth, float paneHeight, float minCell, float maxCell) {
  const float room = std::min(paneWidth, paneHeight) - 2 * kFitMargin;
  const float cell = std::clamp(std::floor(room / kGridCells), minCell, maxCell);
  return {cell, std::floor((paneWidth - kGridCells * cell) / 2), std::floor((paneHeight - kGridCells * cell) / 2)};
}

MapZoom resetMapZoom(const MapZoom& now, float paneWidth, float paneHeight, float cellPixels) {
  const float cx = (paneWidth / 2 - now.panX) / now.cellPixels;
  const float cy = (paneHeight / 2 - now.panY) / now.cellPixels;
  return {cellPixels, std::floor(paneWidth / 2 - cx * cellPixels), std::floor(paneHeight / 2 - cy * cellPixels)};
}

float uiScaleForDpi(float dpi) {
  if (!(dpi > 0)) return 1;
  return std::clamp(std::round(dpi / 96.0f * 4) / 4, 1.0f, kMaxUiScale);
}

float stepUiScale(float scale, int steps) {
  return std::clamp(std::round(scale * 4 + static_cast<float>(steps)) / 4, kMinUiScale, kMaxUiScale);
}

}  // namespace torvaedit
