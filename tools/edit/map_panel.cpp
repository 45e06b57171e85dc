// The map panel: the grid with its cells, portals, entities, the start and the 3D view's camera;
// zoom about the pointer, pan, and the tools' gestures turned into edits of the document.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gestures.h"
#include "layout.h"
#include "panels.h"

namespace torvaedit {

namespace {

constexpr float kDefaultCellPixels = 20.0f;  // map zoom at start: 640 pixels for the grid
constexpr float kMinCellPixels = 6.0f;
constexpr float kMaxCellPixels = 64.0f;

ImU32 rgb(uint32_t c, int alpha = 255) {
  return IM_COL32((c >> 16) & 255, (c >> 8) & 255, c & 255, alpha);
}

}  // namespace

MapPanel::MapPanel() : cellPixels(kDefaultCellPixels) {}

void MapPanel::fit() {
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
  areaSize = ImVec2(avail.x, avail.y - 22);
  ImGui::InvisibleButton("map", ImVec2(avail.x, avail.y - 22),
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                             ImGuiButtonFlags_MouseButtonMiddle);
  const bool hovered = ImGui::IsItemHovered();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 areaEnd(area.x + avail.x, area.y + avail.y - 22);
  dl->PushClipRect(area, areaEnd, true);
  dl->AddRectFilled(area, areaEnd, IM_COL32(24, 24, 28, 255));
  const ImVec2 origin(std::floor(area.x + pan.x), std::floor(area.y + pan.y));
  ctx.geometry.mapX = origin.x;
  ctx.geometry.mapY = origin.y;
  ctx.geometry.cellPixels = cellPixels;
  const LevelData& l = ctx.doc.level();
  ImGuiIO& io = ImGui::GetIO();

  // Zoom about the pointer; pan with the middle button or Space and the left button.
  if (hovered && io.MouseWheel != 0) {
    const float old = cellPixels;
    cellPixels = std::clamp(std::round(cellPixels * (io.MouseWheel > 0 ? 1.25f : 0.8f)), kMinCellPixels,
                            kMaxCellPixels);
    const float k = cellPixels / old;
    pan.x = io.MousePos.x - area.x - (io.MousePos.x - origin.x) * k;
    pan.y = io.MousePos.y - area.y - (io.MousePos.y - origin.y) * k;
  }
  const bool spaceHeld = keyDown(Key::Space) && !io.WantTextInput;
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
    const ImVec2 c = worldScreen(static_cast<float>(entityX(l, static_cast<int>(i))),
                                 static_cast<float>(entityY(l, static_cast<int>(i))), origin);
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
  const int cx = static_cast<int>(std::floor(wx / kCellSize)),
            cy = static_cast<int>(std::floor(wy / kCellSize));
  const bool onGrid = cx >= 0 && cy >= 0 && cx < kGridSize && cy < kGridSize;
  if (hovered && onGrid) {
    ctx.hoverCell = cx + cy * kGridSize;
    hoverWorld = ImVec2(wx, wy);
  }

  // Tools.
  auto paintList = [&ctx](const std::vector<int>& cells) {
    std::vector<CellPaint> p;
    for (int c : cells) p.push_back({c, ctx.paint});
    ctx.applyEdit(ctx.doc.paintCells(p));
  };

  const bool free = io.KeyShift;  // entity drags: Shift places freely instead of at cell centres
  if (hovered && !spaceHeld && ImGui::IsMouseClicked(ImGuiMouseButton_Left) && onGrid) {
    dragging = true;
    dragAnchor = ctx.hoverCell;
    ctx.doc.beginGesture();
    switch (ctx.tool) {
      case Tool::Brush: paintList({ctx.hoverCell}); break;
      case Tool::Select: {
        const int e = entityAt(l, wx, wy);
        if (e >= 0) {
          ctx.selectRecord({RecordKind::Entity, e});
          dragGrab = ImVec2(static_cast<float>(entityX(l, e)) - wx, static_cast<float>(entityY(l, e)) - wy);
        } else if (ctx.hoverCell == l.header.startX + l.header.startY * kGridSize) {
          ctx.selectRecord({RecordKind::Start, 0});
        } else if (portalAt(l, ctx.hoverCell) >= 0) {
          ctx.selectRecord({RecordKind::Portal, portalAt(l, ctx.hoverCell)});
        } else {
          ctx.selectRecord({RecordKind::Cell, ctx.hoverCell});
        }
        break;
      }
      case Tool::Entity: {
        const int32_t ex = free ? static_cast<int32_t>(wx) : cx * kCellSize + kCellSize / 2;
        const int32_t ey = free ? static_cast<int32_t>(wy) : cy * kCellSize + kCellSize / 2;
        const std::string why = ctx.doc.addEntity(Entity{ex, ey, ctx.entitySprite, 0, 0, 0});
        ctx.applyEdit(why);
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
  if (dragging && ImGui::IsMouseDown(ImGuiMouseButton_Left) && !spaceHeld) {
    const int cell = onGrid ? cx + cy * kGridSize : -1;
    if (ctx.tool == Tool::Brush && cell >= 0 && hovered) paintList({cell});
    if (ctx.tool == Tool::Select && ctx.selected.kind == RecordKind::Entity &&
        ImGui::IsMouseDragging(ImGuiMouseButton_Left, 2.0f)) {
      const WorldPoint to = dragTarget(wx + dragGrab.x, wy + dragGrab.y, free);
      ctx.applyEdit(ctx.doc.moveEntity(ctx.selected.index, to.x, to.y));
    }
    if (ctx.tool == Tool::Select && ctx.selected.kind == RecordKind::Start && cell >= 0 &&
        cell != l.header.startX + l.header.startY * kGridSize) {
      ctx.applyEdit(ctx.doc.setStart(cx, cy, l.header.startAngle));
    }
    if (ctx.tool == Tool::Start && dragAnchor >= 0 && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 4.0f)) {
      // Dragging away from the start cell turns the start's heading towards the pointer.
      const int heading = headingTowards(l.header.startX, l.header.startY, wx, wy);
      ctx.applyEdit(ctx.doc.setStart(l.header.startX, l.header.startY, heading));
    }
    if ((ctx.tool == Tool::Rect || ctx.tool == Tool::Line) && cell >= 0 && dragAnchor >= 0) {
      const std::vector<int> cells =
          ctx.tool == Tool::Rect ? cellsOfRect(dragAnchor, cell) : cellsOfLine(dragAnchor, cell);
      for (int c : cells) {
        dl->AddRect(cellScreen(c % kGridSize, c / kGridSize, origin),
                    cellScreen(c % kGridSize + 1, c / kGridSize + 1, origin), IM_COL32(255, 200, 0, 255), 0,
                    0, 2);
      }
    }
  }
  if (dragging && ImGui::IsMouseReleased(ImGuiMouseButton_Left)) {
    const int cell = onGrid ? cx + cy * kGridSize : -1;
    if ((ctx.tool == Tool::Rect || ctx.tool == Tool::Line) && cell >= 0 && dragAnchor >= 0) {
      paintList(ctx.tool == Tool::Rect ? cellsOfRect(dragAnchor, cell) : cellsOfLine(dragAnchor, cell));
    }
    ctx.doc.endGesture();
    dragging = false;
    dragAnchor = -1;
  }
  // Right button: a menu for the cell under the pointer.
  if (hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Right) && onGrid) ImGui::OpenPopup("cell menu");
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
    ImGui::Text("cell (%d, %d)  world (%d, %d) .. (%d, %d)  pointer (%d, %d)  %s", x, y, x * 64, y * 64,
                x * 64 + 63, y * 64 + 63, static_cast<int>(hoverWorld.x), static_cast<int>(hoverWorld.y),
                what.c_str());
  } else {
    ImGui::TextDisabled("wheel: zoom   middle drag or Space + drag: pan   F1: shortcuts");
  }
  ImGui::End();
}

}  // namespace torvaedit
