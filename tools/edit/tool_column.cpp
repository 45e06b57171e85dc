// The tool column: the tools, the palette of cell values and the entity sprites.
#include <iterator>

#include "panels.h"

namespace torvaedit {

namespace {
// Slots 10 to 15 take up two rows of three in the sprite picker below.
constexpr int kSpriteSlotFirst = 10;  // the slots the sample pack fills with sprites
}  // namespace

// Runs once for each frame drawn: the current tool, cell value and sprite are read from `ctx` to
// highlight the buttons, and a click writes the new choice straight back there.
void ToolColumn::draw(EditorContext& ctx, const PanelRect& at) {
  ImGui::SetNextWindowPos(at.pos);
  ImGui::SetNextWindowSize(at.size);
  ImGui::Begin("Tools", nullptr,
               ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
  struct ToolButton {
    Tool tool;
    const char* name;
  };
  const ToolButton tools[] = {{Tool::Select, "Select (V)"},  {Tool::Brush, "Brush (B)"},
                              {Tool::Rect, "Rectangle (R)"}, {Tool::Room, "Room (W)"},
                              {Tool::Line, "Line (L)"},      {Tool::Fill, "Fill (F)"},
                              {Tool::Pick, "Pick (I)"},      {Tool::Entity, "Entity (E)"},
                              {Tool::Portal, "Portal (P)"},  {Tool::Start, "Start (T)"}};
  // Matched to `tools` by index alone, so a tool added or moved there needs its tip at the same
  // place here. The first tip is three adjacent literals joined into one string.
  const char* const tips[] = {
      "drag: select cells (Shift adds, Ctrl takes away); drag the selection to move it;\n"
      "click an entity, portal or the start to select and drag it",
      "paints every cell the pointer passes over", "a filled rectangle", "a rectangle's border: a room's walls",
      "a straight line of cells", "the cell clicked and every cell of its value joined to it by an edge",
      "the eyedropper: a cell's value for the brush, or an entity's sprite", "a new entity at a cell centre",
      "a new portal on the cell", "the start cell, then drag for its heading"};
  for (size_t i = 0; i < std::size(tools); ++i) {
    const ToolButton& t = tools[i];
    // RadioButton also reports a click on the tool already chosen; the second test lets such a
    // click leave a paste in progress alone, while a real change of tool cancels it.
    if (ImGui::RadioButton(t.name, ctx.tool == t.tool) && ctx.tool != t.tool) {
      ctx.tool = t.tool;
      ctx.area.cancelPaste();
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tips[i]);
  }
  if (ctx.area.pasting()) {
    ImGui::TextColored(ImVec4(1, 0.8f, 0.2f, 1), "Pasting %d x %d", ctx.area.paste().width, ctx.area.paste().height);
    if (ImGui::Button("Turn (R)")) ctx.area.turn();
    ImGui::SameLine();
    if (ImGui::Button("Mirror (M)")) ctx.area.mirror();
    if (ImGui::Button("Put it down (Esc)")) ctx.area.cancelPaste();
  } else if (!ctx.area.selection().empty()) {
    ImGui::Text("%d cells selected", ctx.area.selection().count());
  }
  ImGui::Separator();
  ImGui::TextUnformatted("Cells (0..9 keys)");
  for (int v = 0; v < 16; ++v) {
    ImGui::PushID(v);
    const bool on = ctx.paint == v;
    // The colour is pushed and popped under the same stored `on`, which keeps ImGui's style stack
    // balanced.
    if (on) ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.9f, 0.7f, 0.1f, 1));
    const TextureHandle tex = ctx.textures.cell(static_cast<uint8_t>(v));
    bool clicked;
    if (tex != nullptr) {
      clicked = ImGui::ImageButton(tex, ImVec2(28, 28));
    } else {
      // A value without a texture becomes a swatch of the level's floor colour, unpacked from
      // 0xRRGGBB: 0x804020 gives about 0.50, 0.25 and 0.13. The highlight is chosen again here
      // because this inner push covers the outer one.
      const uint32_t floor = ctx.doc.level().header.floorColor;
      ImGui::PushStyleColor(
          ImGuiCol_Button,
          on ? ImVec4(0.9f, 0.7f, 0.1f, 1)
             : ImVec4(((floor >> 16) & 255) / 255.f, ((floor >> 8) & 255) / 255.f, (floor & 255) / 255.f, 1));
      clicked = ImGui::Button(v == DoorOpen ? "d" : ".", ImVec2(34, 34));
      ImGui::PopStyleColor();
    }
    if (on) ImGui::PopStyleColor();
    if (clicked) {
      ctx.paint = static_cast<uint8_t>(v);
      // Choosing a value while a tool that paints no cells is active also switches to the brush,
      // so the next click on the map uses the value.
      if (!paintsCells(ctx.tool)) ctx.tool = Tool::Brush;
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%d: %s ('%c')", v, kCellNames[v], kCellChars[v]);
    ImGui::PopID();
    // Four buttons to a row: the line breaks after 3, 7, 11 and 15.
    if (v % 4 != 3) ImGui::SameLine();
  }
  ImGui::Separator();
  ImGui::Text("Entity sprite: %u", ctx.entitySprite);
  for (uint32_t s = kSpriteSlotFirst; s < 16; ++s) {
    // IDs 110 to 115 stay apart from the palette's 0 to 15 in the same window.
    ImGui::PushID(100 + static_cast<int>(s));
    if (ImGui::ImageButton(ctx.textures.slot[s], ImVec2(22, 22), ImVec2(0, 0), ImVec2(1, 1), 2,
                           ctx.entitySprite == s ? ImVec4(0.9f, 0.7f, 0.1f, 1) : ImVec4(0, 0, 0, 0))) {
      ctx.entitySprite = s;
      ctx.tool = Tool::Entity;
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("sprite slot %u", s);
    ImGui::PopID();
    // The row breaks after slots 12 and 15, the multiples of three.
    if (s % 3 != 0) ImGui::SameLine();
  }
  ImGui::NewLine();
  ImGui::Separator();
  history.draw(ctx);
  ImGui::End();
}

}  // namespace torvaedit
