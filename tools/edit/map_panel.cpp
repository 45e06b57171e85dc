// The map panel: the grid with its cells, portals, entities, the start and the 3D view's camera;
// zoom about the pointer, pan, and the tools' gestures turned into edits of the document.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "area_view.h"
#include "gestures.h"
#include "layout.h"
#include "panels.h"

namespace torvaedit {

namespace {

constexpr float kDefaultCellPixels = 20.0f;  // map zoom at start: 640 pixels for the grid
constexpr float kMinCellPixels = 6.0f;
constexpr float kMaxCellPixels = 64.0f;

// Takes a colour as 0xRRGGBB, the form the level header uses. Bits above the low 24 are masked
// off, so 0x222222 gives red, green and blue 34 each.
ImU32 rgb(uint32_t c, int alpha = 255) {
  return IM_COL32((c >> 16) & 255, (c >> 8) & 255, c & 255, alpha);
}

// The cells a drag of a shape tool from cell a to cell b paints.
std::vector<int> shapeCells(Tool tool, int a, int b) {
  // Both the outline during a drag and the painting at release call this, so what the outline
  // shows is what gets painted. Tool::Line takes the default branch; a new shape tool needs a case
  // here and a place in the two conditions in draw().
  switch (tool) {
    case Tool::Rect: return cellsOfRect(a, b);
    case Tool::Room: return hollowRectCells(a, b);
    default: return cellsOfLine(a, b);
  }
}

}  // namespace

MapPanel::MapPanel() : cellPixels(kDefaultCellPixels) {}

void MapPanel::fit() {
  // areaSize is written by draw(), so the fit works with the map area of the last frame drawn. An
  // area without width or height leaves zoom and pan alone.
  if (areaSize.x <= 0 || areaSize.y <= 0) return;
  const MapZoom z = fitMap(areaSize.x, areaSize.y, kMinCellPixels, kMaxCellPixels);
  cellPixels = z.cellPixels;
  pan = ImVec2(z.panX, z.panY);
}

void MapPanel::resetZoom() {
  if (areaSize.x <= 0 || areaSize.y <= 0) return;
  const MapZoom z = resetMapZoom({cellPixels, pan.x, pan.y}, areaSize.x, areaSize.y, kDefaultCellPixels);
  cellPixels = z.cellPixels;
  pan = ImVec2(z.panX, z.panY);
}

ImVec2 MapPanel::cellScreen(int x, int y, const ImVec2& origin) const {
  // Gives the top left corner of a cell: with the origin at (100, 50) and 20 pixels a cell, cell
  // (3, 2) lands at (160, 90). Callers pass x + 1 and y + 1 for the opposite corner, and kGridSize
  // for the grid's far edge.
  return ImVec2(origin.x + x * cellPixels, origin.y + y * cellPixels);
}
ImVec2 MapPanel::worldScreen(float wx, float wy, const ImVec2& origin) const {
  return ImVec2(origin.x + wx / kCellSize * cellPixels, origin.y + wy / kCellSize * cellPixels);
}

void MapPanel::draw(EditorContext& ctx, const PanelRect& at) {
  ImGui::SetNextWindowPos(at.pos);
  ImGui::SetNextWindowSize(at.size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::Begin("Map", nullptr,
               ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::PopStyleVar();
  const ImVec2 area = ImGui::GetCursorScreenPos();
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  // The 22 pixels kept back at the bottom hold the line of hover info. The same 22 appears in the
  // button's size and in areaEnd, and the three must change together, or clicks, clipping and
  // fit() would work with different areas.
  areaSize = ImVec2(avail.x, avail.y - 22);
  // A press that begins on this button keeps it active when the pointer leaves it, which the
  // panning below relies on. The flags name three buttons because by default ImGui's button
  // answers to the left one alone.
  ImGui::InvisibleButton("map", ImVec2(avail.x, avail.y - 22),
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                             ImGuiButtonFlags_MouseButtonMiddle);
  const bool hovered = ImGui::IsItemHovered();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 areaEnd(area.x + avail.x, area.y + avail.y - 22);
  dl->PushClipRect(area, areaEnd, true);
  dl->AddRectFilled(area, areaEnd, IM_COL32(24, 24, 28, 255));
  // Rounding the origin down puts it on a whole pixel; as the wheel keeps cellPixels whole too,
  // cell edges stay sharp and neighbours meet without a seam.
  const ImVec2 origin(std::floor(area.x + pan.x), std::floor(area.y + pan.y));
  ctx.geometry.mapX = origin.x;
  ctx.geometry.mapY = origin.y;
  ctx.geometry.cellPixels = cellPixels;
  const LevelData& l = ctx.doc.level();
  ImGuiIO& io = ImGui::GetIO();

  // Zoom about the pointer; pan with the middle button or Space and the left button.
  if (hovered && io.MouseWheel != 0) {
    const float old = cellPixels;
    // One notch up multiplies by 1.25 and one down by 0.8, rounded to whole pixels: 20 goes to 25
    // or to 16. Rounding does not stall the zoom at the small end, where 6 goes up to 8 and 8 back
    // down to 6.
    cellPixels = std::clamp(std::round(cellPixels * (io.MouseWheel > 0 ? 1.25f : 0.8f)), kMinCellPixels,
                            kMaxCellPixels);
    // Dividing the clamped size gives the true ratio, so at a limit k is 1 and the map does not
    // slide. A point 100 pixels from the origin moves to 125 when 20 becomes 25, so pan falls by
    // 25 to keep that point under the pointer.
    const float k = cellPixels / old;
    pan.x = io.MousePos.x - area.x - (io.MousePos.x - origin.x) * k;
    pan.y = io.MousePos.y - area.y - (io.MousePos.y - origin.y) * k;
  }
  // While a text field has the keyboard a space is a typed character, so it neither pans nor holds
  // the tools back.
  const bool spaceHeld = keyDown(Key::Space) && !io.WantTextInput;
  // The active test means that the drag has to start on the map, and that it goes on when the
  // pointer runs past the edge.
  if (ImGui::IsItemActive() && (ImGui::IsMouseDragging(ImGuiMouseButton_Middle) ||
                                (spaceHeld && ImGui::IsMouseDragging(ImGuiMouseButton_Left)))) {
    pan.x += io.MouseDelta.x;
    pan.y += io.MouseDelta.y;
  }

  // Cells.
  const uint32_t floorColor = l.header.floorColor & 0xFFFFFF;
  for (int y = 0; y < kGridSize; ++y) {
    for (int x = 0; x < kGridSize; ++x) {
      const uint8_t v = l.grid[x + y * kGridSize];
      const ImVec2 a = cellScreen(x, y, origin), b = cellScreen(x + 1, y + 1, origin);
      const TextureHandle tex = v <= 15 ? ctx.textures.cell(v) : nullptr;
      if (v > 15) {
        dl->AddRectFilled(a, b, IM_COL32(255, 0, 0, 255));  // a value the loader refuses
      } else if (tex != nullptr) {
        dl->AddImage(tex, a, b);
        if (v == DoorClosed) dl->AddText(ImVec2(a.x + 2, a.y), IM_COL32(255, 255, 255, 255), "D");
      } else {
        dl->AddRectFilled(a, b, rgb(floorColor));
        if (v == DoorOpen)
          dl->AddRect(ImVec2(a.x + 2, a.y + 2), ImVec2(b.x - 2, b.y - 2), IM_COL32(200, 160, 90, 255));
      }
    }
  }
  // Below 8 pixels a cell the lines would cover much of the picture. The loop includes kGridSize,
  // which draws the closing lines on the right and bottom edges.
  if (cellPixels >= 8) {
    for (int i = 0; i <= kGridSize; ++i) {
      dl->AddLine(cellScreen(i, 0, origin), cellScreen(i, kGridSize, origin), IM_COL32(0, 0, 0, 70));
      dl->AddLine(cellScreen(0, i, origin), cellScreen(kGridSize, i, origin), IM_COL32(0, 0, 0, 70));
    }
  }

  // Portals: the trigger cell, and an arrow with the destination's heading and name.
  for (size_t i = 0; i < l.portals.size(); ++i) {
    const Portal& p = l.portals[i];
    const ImVec2 a = cellScreen(p.cellX, p.cellY, origin), b = cellScreen(p.cellX + 1, p.cellY + 1, origin);
    const bool sel = ctx.selected.kind == RecordKind::Portal && ctx.selected.index == static_cast<int>(i);
    dl->AddRect(a, b, sel ? IM_COL32(255, 255, 255, 255) : IM_COL32(255, 60, 255, 255), 0, 0,
                sel ? 3.0f : 2.0f);
    const ImVec2 c((a.x + b.x) / 2, (a.y + b.y) / 2);
    // Headings count 512 to a full turn, and the mask wraps larger values. Heading 128 gives a
    // quarter turn, cosine 0 and sine 1, which points down on the screen because y grows
    // downwards.
    const float ang = static_cast<float>(p.destAngle & 511) * 3.14159265f / 256.0f;
    const ImVec2 tip(c.x + std::cos(ang) * cellPixels * 0.9f, c.y + std::sin(ang) * cellPixels * 0.9f);
    dl->AddLine(c, tip, IM_COL32(255, 60, 255, 255), 2);
    dl->AddCircleFilled(tip, 3, IM_COL32(255, 60, 255, 255));
    if (cellPixels >= 14) {
      const std::string label = std::to_string(i) + " > " + utf8Of(p.levelName, 32) + " (" +
                                std::to_string(p.destX) + ", " + std::to_string(p.destY) + ")";
      // A portal near the map's right edge gets its label on its left, where it can be read.
      const float width = ImGui::CalcTextSize(label.c_str()).x;
      const float x = b.x + 2 + width > areaEnd.x && a.x - 2 - width >= area.x ? a.x - 2 - width : b.x + 2;
      // A dark band under the label keeps it readable over walls and sprites.
      dl->AddRectFilled(ImVec2(x - 1, a.y), ImVec2(x + width + 1, a.y + ImGui::GetTextLineHeight()),
                        IM_COL32(0, 0, 0, 170));
      dl->AddText(ImVec2(x, a.y), IM_COL32(255, 160, 255, 255), label.c_str());
    }
  }

  // Entities with their sprites.
  for (size_t i = 0; i < l.entities.size(); ++i) {
    const Entity& e = l.entities[i];
    // Read through entityX and entityY because version 1 levels store 16.16 positions; the raw
    // fields would put those entities far off the map.
    const ImVec2 c = worldScreen(static_cast<float>(entityX(l, static_cast<int>(i))),
                                 static_cast<float>(entityY(l, static_cast<int>(i))), origin);
    // The scale is 16.16, with 0 standing for normal size. A stored 32768 is 0.5, so on 20 pixel
    // cells half is 5 and the sprite is 10 pixels wide. The clamp limits the drawing, not the
    // stored value.
    const float scale = e.scale == 0 ? 1.0f : std::clamp(static_cast<float>(e.scale) / 65536.0f, 0.25f, 3.0f);
    const float half = cellPixels * 0.5f * scale;
    if (e.sprite != 0 && e.sprite < 16) {
      dl->AddImage(ctx.textures.slot[e.sprite], ImVec2(c.x - half, c.y - half),
                   ImVec2(c.x + half, c.y + half));
    } else {
      dl->AddCircle(c, half * 0.6f, IM_COL32(160, 160, 160, 255));
    }
    const bool sel = ctx.selected.kind == RecordKind::Entity && ctx.selected.index == static_cast<int>(i);
    dl->AddRect(ImVec2(c.x - half, c.y - half), ImVec2(c.x + half, c.y + half),
                sel ? IM_COL32(255, 255, 255, 255) : IM_COL32(80, 220, 255, 160), 0, 0, sel ? 2.0f : 1.0f);
  }

  // The start: a handle with its heading.
  {
    // The header stores the start as a cell, unlike entities and the camera's pose, which are in
    // world units; hence cellScreen plus half a cell for the centre.
    const ImVec2 c = cellScreen(l.header.startX, l.header.startY, origin);
    const ImVec2 centre(c.x + cellPixels / 2, c.y + cellPixels / 2);
    const float ang = static_cast<float>(l.header.startAngle & 511) * 3.14159265f / 256.0f;
    const bool sel = ctx.selected.kind == RecordKind::Start;
    dl->AddCircleFilled(centre, cellPixels * 0.3f, IM_COL32(255, 220, 0, 255));
    if (sel) dl->AddCircle(centre, cellPixels * 0.4f, IM_COL32(255, 255, 255, 255), 0, 2);
    dl->AddLine(centre, ImVec2(centre.x + std::cos(ang) * cellPixels, centre.y + std::sin(ang) * cellPixels),
                IM_COL32(255, 220, 0, 255), 2);
  }
  // The camera of the 3D view when it is not at the start.
  if (ctx.camera != CameraMode::Start && ctx.link.running()) {
    const ViewPose p = ctx.currentPose();
    const ImVec2 c = worldScreen(static_cast<float>(p.x), static_cast<float>(p.y), origin);
    const float ang = static_cast<float>(p.angle & 511) * 3.14159265f / 256.0f;
    dl->AddCircle(c, 5, IM_COL32(0, 255, 120, 255), 0, 2);
    dl->AddLine(c, ImVec2(c.x + std::cos(ang) * cellPixels, c.y + std::sin(ang) * cellPixels),
                IM_COL32(0, 255, 120, 255), 2);
  }
  if (ctx.selected.kind == RecordKind::Cell && ctx.selected.index >= 0) {
    const int x = ctx.selected.index % kGridSize, y = ctx.selected.index / kGridSize;
    dl->AddRect(cellScreen(x, y, origin), cellScreen(x + 1, y + 1, origin), IM_COL32(255, 255, 255, 255), 0,
                0, 2);
  }

  // The pointer: which cell, which world position.
  ctx.hoverCell = -1;
  const float wx = (io.MousePos.x - origin.x) / cellPixels * kCellSize;
  const float wy = (io.MousePos.y - origin.y) / cellPixels * kCellSize;
  // A plain cast rounds towards zero: a pointer 5 pixels left of the grid at 20 pixels a cell is
  // at -0.25, which floor makes cell -1, off the grid, where a cast would give cell 0.
  const int cx = static_cast<int>(std::floor(wx / kCellSize)),
            cy = static_cast<int>(std::floor(wy / kCellSize));
  const bool onGrid = cx >= 0 && cy >= 0 && cx < kGridSize && cy < kGridSize;
  // hoverCell was reset to -1 above, so later tests for 0 or more also ask whether the pointer is
  // on the grid. hoverWorld keeps its last value off the grid, so read it after such a test.
  if (hovered && onGrid) {
    ctx.hoverCell = cx + cy * kGridSize;
    hoverWorld = ImVec2(wx, wy);
  }

  // The cell selection (moved along while it is dragged), a rectangle being dragged, and a paste
  // in hand under the pointer.
  AreaTools& areaTools = ctx.area;
  const MapFrame frame{origin, cellPixels};
  auto cellTexture = [&](uint8_t v) { return ctx.textures.cell(v); };
  auto spriteTexture = [&](uint32_t s) { return ctx.textures.slot[s & 15]; };
  drawSelection(dl, frame, areaTools.selection(), areaTools.moveX(), areaTools.moveY());
  drawCellRect(dl, frame, areaTools.dragRect(), IM_COL32(120, 200, 255, 255));
  // The document is unchanged until the release, so the copy is taken afresh from the level and
  // drawn at the offset. With no offset it would cover the same cells.
  if (areaTools.movingCells() && (areaTools.moveX() != 0 || areaTools.moveY() != 0)) {
    // The cells being moved, with what stands in them, where they would land.
    const CellRect from = areaTools.selection().bounds();
    drawClip(
        dl, frame, copyCells(l, areaTools.selection()), from.x0 + areaTools.moveX(), from.y0 + areaTools.moveY(),
        cellTexture, spriteTexture, rgb(floorColor));
  }
  if (areaTools.pasting() && hovered && onGrid) {
    int px = 0, py = 0;
    areaTools.pasteOrigin(ctx.hoverCell, px, py);
    drawClip(dl, frame, areaTools.paste(), px, py, cellTexture, spriteTexture, rgb(floorColor));
  }

  // Tools.
  auto paintList = [&ctx](const std::vector<int>& cells, const char* label = nullptr) {
    std::vector<CellPaint> p;
    for (int c : cells) p.push_back({c, ctx.paint});
    ctx.applyEdit(label ? ctx.doc.paintCells(p, label) : ctx.doc.paintCells(p));
  };

  const bool free = io.KeyShift;  // entity drags: Shift places freely instead of at cell centres
  const bool pasting = areaTools.pasting();
  // The paste is tested first, so a click that places it starts no gesture and does not reach the
  // current tool.
  if (pasting && hovered && !spaceHeld && ImGui::IsMouseClicked(ImGuiMouseButton_Left) && onGrid) {
    ctx.applyEdit(areaTools.place(ctx.doc, ctx.hoverCell));
  } else if (hovered && !spaceHeld && ImGui::IsMouseClicked(ImGuiMouseButton_Left) && onGrid) {
    dragging = true;
    dragAnchor = ctx.hoverCell;
    // The tool of the press is kept for the whole drag because ctx.tool can change under it: Pick
    // switches to Brush or Entity at once, and without dragTool the same press would go on to
    // paint the cells it passes over.
    dragTool = ctx.tool;
    // From here to endGesture at the release, the edits made by this press are gathered into one
    // undo step, however many frames the drag lasts.
    ctx.doc.beginGesture();
    const SelectMode mode = io.KeyShift ? SelectMode::Add : io.KeyCtrl ? SelectMode::Subtract : SelectMode::Replace;
    switch (ctx.tool) {
      case Tool::Brush: paintList(areaTools.strokeStart(wx / kCellSize, wy / kCellSize), "brush stroke"); break;
      case Tool::Fill: ctx.applyEdit(fillCells(ctx.doc, ctx.hoverCell, ctx.paint)); break;
      case Tool::Pick: {
        const Pick p = pickAt(l, wx, wy);
        if (p.entity) {
          ctx.entitySprite = p.value;
          ctx.tool = Tool::Entity;
          ctx.say("picked sprite " + std::to_string(p.value) + " for new entities");
        } else {
          ctx.paint = static_cast<uint8_t>(p.value);
          ctx.tool = Tool::Brush;
          ctx.say("picked cell value " + std::to_string(p.value) + " (" + kCellNames[p.value & 15] +
                  ") for the brush");
        }
        break;
      }
      case Tool::Select: {
        // A press is tried as entity, start, portal and then bare cell, so an entity standing on
        // the start is taken first. Choosing one of these three records drops the cell selection;
        // a bare cell becomes the selected record and also begins a cell drag.
        const int e = entityAt(l, wx, wy);
        // A modifier, a press inside the selected cells, or one on no record works on cells.
        if (mode != SelectMode::Replace || areaTools.selection().has(ctx.hoverCell)) {
          areaTools.press(ctx.hoverCell, mode);
        } else if (e >= 0) {
          areaTools.selectNone();
          ctx.selectRecord({RecordKind::Entity, e});
          // The distance from the pointer to the entity's position, added back while dragging so
          // that the entity does not jump. With the entity at x 96 and a press at 100 the grab is
          // -4, and a pointer at 130 aims for 126.
          dragGrab = ImVec2(static_cast<float>(entityX(l, e)) - wx, static_cast<float>(entityY(l, e)) - wy);
        } else if (ctx.hoverCell == l.header.startX + l.header.startY * kGridSize) {
          areaTools.selectNone();
          ctx.selectRecord({RecordKind::Start, 0});
        } else if (portalAt(l, ctx.hoverCell) >= 0) {
          areaTools.selectNone();
          ctx.selectRecord({RecordKind::Portal, portalAt(l, ctx.hoverCell)});
        } else {
          ctx.selectRecord({RecordKind::Cell, ctx.hoverCell});
          areaTools.press(ctx.hoverCell, mode);
        }
        break;
      }
      case Tool::Entity: {
        // addEntity wants plain world units, whatever the level's version. Without Shift the
        // entity goes to the middle of the cell; with Shift the pointer's position is cut to whole
        // units.
        const int32_t ex = free ? static_cast<int32_t>(wx) : cx * kCellSize + kCellSize / 2;
        const int32_t ey = free ? static_cast<int32_t>(wy) : cy * kCellSize + kCellSize / 2;
        const std::string why = ctx.doc.addEntity(Entity{ex, ey, ctx.entitySprite, 0, 0, 0});
        ctx.applyEdit(why);
        // The new entity is the last in the list if it was accepted; after a refusal the last one
        // is an older entity, and the selection must stay.
        if (why.empty())
          ctx.selectRecord({RecordKind::Entity, static_cast<int>(ctx.doc.level().entities.size()) - 1});
        break;
      }
      case Tool::Portal: {
        if (portalAt(l, ctx.hoverCell) >= 0) {
          ctx.selectRecord({RecordKind::Portal, portalAt(l, ctx.hoverCell)});
          break;
        }
        // A portal leads where the user says: its destination is asked for first.
        ctx.portalCell = ctx.hoverCell;
        ctx.askFile(FileAsk::PortalDestination);
        break;
      }
      case Tool::Start:
        ctx.applyEdit(ctx.doc.setStart(cx, cy, l.header.startAngle));
        ctx.selectRecord({RecordKind::Start, 0});
        break;
      default: break;
    }
  }
  // Panning in the middle of a stroke moves the grid under the pointer: the stroke goes on from
  // where the pointer is once the pan ends, not across the cells the pan slid past.
  if (dragging && dragTool == Tool::Brush && spaceHeld) areaTools.strokeStart(wx / kCellSize, wy / kCellSize);
  if (dragging && ImGui::IsMouseDown(ImGuiMouseButton_Left) && !spaceHeld) {
    const int cell = onGrid ? cx + cy * kGridSize : -1;
    // The brush takes every cell crossed since the last frame, however far the pointer went.
    if (dragTool == Tool::Brush) {
      // Called even when the pointer is off the map, so the stroke's last point keeps up with it;
      // just the painting waits for hovered.
      const std::vector<int> crossed = areaTools.strokeTo(wx / kCellSize, wy / kCellSize);
      if (hovered) paintList(crossed, "brush stroke");
    }
    // A drag of cells (a rectangle, a move) leaves the selected record where it is.
    const bool cellDrag = areaTools.dragging();
    if (dragTool == Tool::Select && cellDrag && cell >= 0) areaTools.drag(cell);
    // The 2 pixel threshold keeps a plain click a selection: without it the press itself would
    // already send the entity through dragTarget and could shift it.
    if (dragTool == Tool::Select && !cellDrag && ctx.selected.kind == RecordKind::Entity &&
        ImGui::IsMouseDragging(ImGuiMouseButton_Left, 2.0f)) {
      const WorldPoint to = dragTarget(wx + dragGrab.x, wy + dragGrab.y, free);
      ctx.applyEdit(ctx.doc.moveEntity(ctx.selected.index, to.x, to.y));
    }
    if (dragTool == Tool::Select && !cellDrag && ctx.selected.kind == RecordKind::Start && cell >= 0 &&
        cell != l.header.startX + l.header.startY * kGridSize) {
      ctx.applyEdit(ctx.doc.setStart(cx, cy, l.header.startAngle));
    }
    // The 4 pixel threshold lets a click place the start with its heading untouched.
    if (dragTool == Tool::Start && dragAnchor >= 0 && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 4.0f)) {
      // Dragging away from the start cell turns the start's heading towards the pointer.
      const int heading = headingTowards(l.header.startX, l.header.startY, wx, wy);
      ctx.applyEdit(ctx.doc.setStart(l.header.startX, l.header.startY, heading));
    }
    if ((dragTool == Tool::Rect || dragTool == Tool::Room || dragTool == Tool::Line) && cell >= 0 &&
        dragAnchor >= 0) {
      const std::vector<int> cells = shapeCells(dragTool, dragAnchor, cell);
      for (int c : cells) {
        dl->AddRect(cellScreen(c % kGridSize, c / kGridSize, origin),
                    cellScreen(c % kGridSize + 1, c / kGridSize + 1, origin), IM_COL32(255, 200, 0, 255), 0,
                    0, 2);
      }
    }
  }
  // The release is handled wherever the pointer is and with Space held too, since a gesture left
  // open would let later edits amend its step. A shape released off the grid is dropped, as cell
  // is then -1.
  if (dragging && ImGui::IsMouseReleased(ImGuiMouseButton_Left)) {
    const int cell = onGrid ? cx + cy * kGridSize : -1;
    if ((dragTool == Tool::Rect || dragTool == Tool::Room || dragTool == Tool::Line) && cell >= 0 &&
        dragAnchor >= 0) {
      const std::vector<int> shape = shapeCells(dragTool, dragAnchor, cell);
      if (dragTool == Tool::Room)
        paintList(shape, ("room walls: " + std::to_string(shape.size()) + " cells").c_str());
      else
        paintList(shape);
    }
    // The cell drag and the shape above are applied before endGesture, so their edits still belong
    // to the gesture.
    if (areaTools.dragging()) ctx.applyEdit(areaTools.release(ctx.doc));
    ctx.doc.endGesture();
    dragging = false;
    dragAnchor = -1;
  }
  // Right button: a menu for the cell under the pointer.
  if (hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Right) && onGrid) {
    if (pasting)
      areaTools.cancelPaste();  // the right button puts a paste in hand down
    else
      ImGui::OpenPopup("cell menu");
  }
  if (ImGui::BeginPopup("cell menu")) {
    if (ImGui::MenuItem("Play from here")) ctx.play(true);
    if (ImGui::MenuItem("Start here") && ctx.hoverCell >= 0)
      ctx.applyEdit(ctx.doc.setStart(ctx.hoverCell % 32, ctx.hoverCell / 32, l.header.startAngle));
    ImGui::EndPopup();
  }
  dl->PopClipRect();

  // Hover info under the map.
  ImGui::SetCursorScreenPos(ImVec2(area.x + 6, areaEnd.y + 3));
  if (ctx.hoverCell >= 0) {
    const int x = ctx.hoverCell % kGridSize, y = ctx.hoverCell / kGridSize;
    std::string what = kCellNames[l.grid[ctx.hoverCell] & 15];
    const int e = entityAt(l, hoverWorld.x, hoverWorld.y);
    if (e >= 0)
      what += ", entity " + std::to_string(e) + " (sprite " +
              std::to_string(l.entities[static_cast<size_t>(e)].sprite) + ")";
    if (portalAt(l, ctx.hoverCell) >= 0) what += ", portal " + std::to_string(portalAt(l, ctx.hoverCell));
    if (ctx.hoverCell == l.header.startX + l.header.startY * kGridSize) what += ", the start";
    // The world ranges are inclusive: cell (3, 2) covers 192 .. 255 across and 128 .. 191 down.
    ImGui::Text("cell (%d, %d)  world (%d, %d) .. (%d, %d)  pointer (%d, %d)  %s", x, y, x * 64, y * 64,
                x * 64 + 63, y * 64 + 63, static_cast<int>(hoverWorld.x), static_cast<int>(hoverWorld.y),
                what.c_str());
  } else {
    ImGui::TextDisabled("wheel: zoom   middle drag or Space + drag: pan   F1: shortcuts");
  }
  ImGui::End();
}

}  // namespace torvaedit
