// How the map shows the area tools, and the History panel's list.
#include "area_view.h"

#include <string>

namespace torvaedit {

namespace {

// Draws the selection, the rectangle under way and the paste in hand into an ImGui draw list, and
// shows the history as clickable rows. The drawing functions take screen positions from a MapFrame
// and leave the cells and clips unchanged; what they add later covers what they added earlier.
// historyList draws into the current window and can change the document, through a jump made after
// its last row.
constexpr float kCellUnits = static_cast<float>(kCellSize);  // world units per cell
constexpr ImU32 kSelectionLine = IM_COL32(255, 255, 255, 255);
constexpr ImU32 kSelectionVeil = IM_COL32(120, 180, 255, 60);

}  // namespace

void drawSelection(ImDrawList* dl, const MapFrame& f, const CellSet& cells, int dx, int dy) {
  if (cells.empty()) return;
  for (int c : cells.cells()) {
    const int x = c % kGridSize, y = c / kGridSize;
    // b is the top-left corner of the next cell diagonally, hence this cell's bottom-right. The
    // shift affects only where things are drawn; the neighbour tests use the unshifted cells,
    // since the whole set moves together.
    const ImVec2 a = f.cell(x + dx, y + dy), b = f.cell(x + dx + 1, y + dy + 1);
    dl->AddRectFilled(a, b, kSelectionVeil);
    // An edge is outlined where the neighbour across it is not selected.
    if (x == 0 || !cells.has(c - 1)) dl->AddLine(a, ImVec2(a.x, b.y), kSelectionLine, 2);
    // The column test is needed because indices run on from row to row: cell 31 ends row 0, and 31
    // + 1 is the first cell of row 1, not a neighbour.
    if (x == kGridSize - 1 || !cells.has(c + 1)) dl->AddLine(ImVec2(b.x, a.y), b, kSelectionLine, 2);
    if (y == 0 || !cells.has(c - kGridSize)) dl->AddLine(a, ImVec2(b.x, a.y), kSelectionLine, 2);
    if (y == kGridSize - 1 || !cells.has(c + kGridSize)) dl->AddLine(ImVec2(a.x, b.y), b, kSelectionLine, 2);
  }
}

void drawCellRect(ImDrawList* dl, const MapFrame& f, const CellRect& r, ImU32 color) {
  if (r.empty()) return;
  // The rectangle's corners are inclusive, so the far side is one cell further: x0 = x1 = 4 is
  // drawn from 4 to 5.
  dl->AddRect(f.cell(r.x0, r.y0), f.cell(r.x1 + 1, r.y1 + 1), color, 0, 0, 2);
}

void drawClip(ImDrawList* dl, const MapFrame& f, const Clip& clip, int x, int y,
              const std::function<ImTextureID(uint8_t)>& cellTexture,
              const std::function<ImTextureID(uint32_t)>& spriteTexture, ImU32 floor) {
  // The loop below indexes width * height values, so a clip whose cells don't fill that size is
  // not drawn.
  if (clip.empty() || !clip.whole()) return;
  constexpr ImU32 kSeeThrough = IM_COL32(255, 255, 255, 170);
  for (int cy = 0; cy < clip.height; ++cy) {
    for (int cx = 0; cx < clip.width; ++cx) {
      const int16_t v = clip.cells[static_cast<size_t>(cx + cy * clip.width)];
      if (v < 0) continue;
      const ImVec2 a = f.cell(x + cx, y + cy), b = f.cell(x + cx + 1, y + cy + 1);
      // Values above 15 are never passed to cellTexture. Without a texture the cell gets the floor
      // colour, its own alpha replaced by 170 to match kSeeThrough.
      const ImTextureID tex = v <= 15 ? cellTexture(static_cast<uint8_t>(v)) : nullptr;
      if (tex != nullptr)
        dl->AddImage(tex, a, b, ImVec2(0, 0), ImVec2(1, 1), kSeeThrough);
      else
        dl->AddRectFilled(a, b, (floor & ~IM_COL32_A_MASK) | IM_COL32(0, 0, 0, 170));
    }
  }
  for (const Portal& p : clip.portals) {
    dl->AddRect(f.cell(x + p.cellX, y + p.cellY), f.cell(x + p.cellX + 1, y + p.cellY + 1),
                IM_COL32(255, 60, 255, 200), 0, 0, 2);
  }
  for (const Entity& e : clip.entities) {
    const float half = f.cellPixels * 0.5f;
    // Dividing as floats keeps the position within the cell: an entity 1.5 cells into a clip at x
    // = 3, with 20 pixels per cell, is centred 90 pixels right of the origin.
    const ImVec2 c(f.origin.x + (static_cast<float>(x) + static_cast<float>(e.x) / kCellUnits) * f.cellPixels,
                   f.origin.y + (static_cast<float>(y) + static_cast<float>(e.y) / kCellUnits) * f.cellPixels);
    // Sprite 0 and those from 16 up skip the lookup and show as a grey circle, so the entity stays
    // visible.
    const ImTextureID tex = e.sprite != 0 && e.sprite < 16 ? spriteTexture(e.sprite) : nullptr;
    if (tex != nullptr)
      dl->AddImage(tex, ImVec2(c.x - half, c.y - half), ImVec2(c.x + half, c.y + half), ImVec2(0, 0),
                   ImVec2(1, 1), kSeeThrough);
    else
      dl->AddCircle(c, half * 0.6f, IM_COL32(160, 160, 160, 200));
  }
  const ImVec2 a = f.cell(x, y), b = f.cell(x + clip.width, y + clip.height);
  dl->AddRect(a, b, IM_COL32(255, 200, 0, 255), 0, 0, 2);
}

void historyList(Document& doc, bool scrollToCurrent) {
  const size_t done = doc.historyDone();
  const std::string first = doc.historyDropped() == 0
                                ? "the level as opened"
                                : "(" + std::to_string(doc.historyDropped()) + " older steps forgotten)";
  // SIZE_MAX stands for no click, as 0 is a real target: the state before the first listed step.
  // The jump waits until the loop is over, so done and the rows stay consistent while they are
  // drawn.
  size_t jump = SIZE_MAX;
  if (ImGui::Selectable(first.c_str(), done == 0)) jump = 0;
  if (scrollToCurrent && done == 0) ImGui::SetScrollHereY();
  for (size_t i = 0; i < doc.historySize(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    // With 3 of 5 steps done, rows 0 to 2 are bright, 3 and 4 dim, and row 2 is highlighted as the
    // current one.
    const bool undone = i >= done;
    if (undone) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    // Numbers count the forgotten steps too: after 10 were dropped, the first row is 11.
    const std::string line = std::to_string(i + 1 + doc.historyDropped()) + "  " + doc.historyLabel(i);
    if (ImGui::Selectable(line.c_str(), i + 1 == done)) jump = i + 1;
    if (scrollToCurrent && i + 1 == done) ImGui::SetScrollHereY();
    if (undone) ImGui::PopStyleColor();
    ImGui::PopID();
  }
  if (jump != SIZE_MAX) doc.jumpTo(jump);
}

}  // namespace torvaedit
