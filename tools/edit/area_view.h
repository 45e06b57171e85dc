// How the map shows the area tools, and the History panel's list, drawn with Dear ImGui: the
// selection's outline (moved with a drag under way), the rectangle being dragged, and a paste in
// hand as a see-through copy of its cells and sprites.
#pragma once
#include <cstdint>
#include <functional>

#include <imgui.h>

#include "area.h"

namespace torvaedit {

// Where the grid is on the screen.
struct MapFrame {
  ImVec2 origin;  // the grid's top-left corner
  float cellPixels;
  ImVec2 cell(int x, int y) const { return ImVec2(origin.x + x * cellPixels, origin.y + y * cellPixels); }
};

// The selection's outline and a light veil over its cells, shifted by (dx, dy) cells.
void drawSelection(ImDrawList* dl, const MapFrame& f, const CellSet& cells, int dx, int dy);
// The outline of a rectangle of cells.
void drawCellRect(ImDrawList* dl, const MapFrame& f, const CellRect& r, ImU32 color);
// The clip with its top-left cell at (x, y), see-through: each cell with its texture (null: the
// floor colour), the entities with their sprites, the portals' cells outlined.
void drawClip(ImDrawList* dl, const MapFrame& f, const Clip& clip, int x, int y,
              const std::function<ImTextureID(uint8_t)>& cellTexture,
              const std::function<ImTextureID(uint32_t)>& spriteTexture, ImU32 floor);

// The History panel's list inside the current window: the level as opened (or how many older
// steps were forgotten), then each step, the latest at the bottom; the steps in effect are
// bright, the undone ones dim. A click goes to just after that step. scrollToCurrent brings the
// current step into sight (when the history has changed).
void historyList(Document& doc, bool scrollToCurrent);

}  // namespace torvaedit
