// The properties panel: the level's header, and the selected entity, portal, start or cell.
#include <cmath>
#include <cstdio>

#include "panels.h"
#include "text.h"

namespace torvaedit {

// Draws the level header's fields, then those of whichever record is selected, and sends each
// change through the document. Widgets are filled from the document on each frame, and a change
// goes to a setter of ctx.doc whose result is handed to ctx.applyEdit(), so nothing here writes to
// the level directly. The portal name is the exception to the refilling: its text lives in a
// buffer kept between frames until typing is finished. A selection whose index is past the end of
// its list matches no branch, and only the header part is drawn.
void PropertiesPanel::draw(EditorContext& ctx) {
  const LevelData& l = ctx.doc.level();
  if (ImGui::CollapsingHeader("Level", ImGuiTreeNodeFlags_DefaultOpen)) {
    intField(ctx, "version", Field::Version, 0);
    intField(ctx, "start x", Field::StartX, 0);
    intField(ctx, "start y", Field::StartY, 0);
    intField(ctx, "start heading", Field::StartAngle, 0);
    float ceil[3] = {((l.header.ceilingColor >> 16) & 255) / 255.f,
                     ((l.header.ceilingColor >> 8) & 255) / 255.f, (l.header.ceilingColor & 255) / 255.f};
    float floor[3] = {((l.header.floorColor >> 16) & 255) / 255.f, ((l.header.floorColor >> 8) & 255) / 255.f,
                      (l.header.floorColor & 255) / 255.f};
    // Rounds instead of truncating, so a channel that went through the division by 255 returns to
    // the same byte: 128 becomes about 0.502 and comes back as 128. The result has a zero top
    // byte.
    auto pack = [](const float c[3]) {
      return (static_cast<uint32_t>(std::lround(c[0] * 255)) << 16) |
             (static_cast<uint32_t>(std::lround(c[1] * 255)) << 8) |
             static_cast<uint32_t>(std::lround(c[2] * 255));
    };
    // A colour drag is one step; the header keeps the top byte a file may carry until the colour changes.
    const bool c1 = ImGui::ColorEdit3("ceiling", ceil, ImGuiColorEditFlags_DisplayHex);
    // These queries refer to the item drawn last, so they must stay directly after their own
    // ColorEdit3. The pair brackets the drag, during which the colour may change on many frames.
    if (ImGui::IsItemActivated()) ctx.doc.beginGesture();
    if (ImGui::IsItemDeactivated()) ctx.doc.endGesture();
    const bool c2 = ImGui::ColorEdit3("floor", floor, ImGuiColorEditFlags_DisplayHex);
    if (ImGui::IsItemActivated()) ctx.doc.beginGesture();
    if (ImGui::IsItemDeactivated()) ctx.doc.endGesture();
    // Only the colour that was touched is packed again. The other is passed as the header holds
    // it: when the floor changes, a ceiling of 0xFF102030 keeps its 0xFF.
    if (c1 || c2)
      ctx.applyEdit(
          ctx.doc.setColors(c1 ? pack(ceil) : l.header.ceilingColor, c2 ? pack(floor) : l.header.floorColor));
    bool autostart = (l.header.flags & 1) != 0;
    if (ImGui::Checkbox("autostart the cutscene", &autostart))
      ctx.applyEdit(ctx.doc.setField(Field::Autostart, 0, autostart ? 1 : 0), "autostart");
    refusalLine(ctx, "autostart");
    ImGui::Text("%zu entities, %zu portals, %zu events, %zu texts", l.entities.size(), l.portals.size(),
                l.events.size(), l.texts.size());
  }
  if (ctx.selected.kind == RecordKind::Entity && ctx.selected.index < static_cast<int>(l.entities.size())) {
    const int i = ctx.selected.index;
    ImGui::Separator();
    ImGui::TextUnformatted("Entity");
    ImGui::Text("entity %d", i);
    intField(ctx, "x", Field::EntityX, i);
    intField(ctx, "y", Field::EntityY, i);
    intField(ctx, "sprite", Field::EntitySprite, i);
    // Slot 0 gets no button; the row offers 1 to 15, and the one in use has a coloured background.
    for (uint32_t s = 1; s < 16; ++s) {
      // Gives each button an ID of its own, 201 to 215, so that slots showing the same texture do
      // not clash.
      ImGui::PushID(200 + static_cast<int>(s));
      if (ImGui::ImageButton(ctx.textures.slot[s], ImVec2(18, 18), ImVec2(0, 0),
                             ImVec2(1, 1), 1,
                             l.entities[static_cast<size_t>(i)].sprite == s ? ImVec4(0.9f, 0.7f, 0.1f, 1)
                                                                            : ImVec4(0, 0, 0, 0))) {
        ctx.applyEdit(ctx.doc.setField(Field::EntitySprite, i, s));
      }
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("slot %u", s);
      ImGui::PopID();
      // Breaks the row after slot 8, giving rows of eight and seven. Slot 15 still asks for the
      // same line, which the NewLine() after the loop ends.
      if (s % 8 != 0) ImGui::SameLine();
    }
    ImGui::NewLine();
    intField(ctx, "scale (16.16, 0 = 1.0)", Field::EntityScale, i);
    int kind = static_cast<int>(ctx.doc.field(Field::EntityKind, i));
    ImGui::SetNextItemWidth(140);
    if (ImGui::Combo("kind", &kind, kKindNames, 5)) ctx.applyEdit(ctx.doc.setField(Field::EntityKind, i, kind));
    intField(ctx, "hit points (0 = 100)", Field::EntityHitPoints, i);
    intField(ctx, "speed (0 = 2)", Field::EntitySpeed, i);
    intField(ctx, "range in cells (0 = 6)", Field::EntityRange, i);
    if (ImGui::Button("Delete entity")) ctx.deleteSelection();
  } else if (ctx.selected.kind == RecordKind::Portal && ctx.selected.index < static_cast<int>(l.portals.size())) {
    const int i = ctx.selected.index;
    const Portal& p = l.portals[static_cast<size_t>(i)];
    ImGui::Separator();
    ImGui::TextUnformatted("Portal");
    ImGui::Text("portal %d", i);
    intField(ctx, "cell x", Field::PortalCellX, i);
    intField(ctx, "cell y", Field::PortalCellY, i);
    // A reference to the whole array, not a pointer, so that sizeof name below is 64.
    char (&name)[64] = portalName;
    // Refills the buffer when another portal is selected, or when the document has changed and no
    // widget is active. Without the second condition's activity test, a revision made during
    // typing would overwrite the unfinished name.
    if (portalNameFor != i || (portalNameRevision != ctx.doc.revision() && !ImGui::IsAnyItemActive())) {
      std::snprintf(name, sizeof name, "%s", utf8Of(p.levelName, 32).c_str());
      portalNameFor = i;
      portalNameRevision = ctx.doc.revision();
    }
    ImGui::SetNextItemWidth(180);
    ImGui::InputText("level", name, sizeof name);
    // True once, when the field is left after a change, so a name is one edit and not one for each
    // key. It must follow the InputText directly.
    if (ImGui::IsItemDeactivatedAfterEdit()) {
      std::string bytes, bad;
      if (!torvaio::utf8ToCp1251(name, bytes, bad)) {
        // Nothing is stored in this case; the message goes to applyEdit() under the same key as a
        // refusal from setPortalLevel(), and the refusalLine() below uses that key.
        ctx.applyEdit("portal " + std::to_string(i) + ": the character '" + bad + "' has no Windows-1251 byte",
                  "portal level");
      } else {
        ctx.applyEdit(ctx.doc.setPortalLevel(i, bytes), "portal level");
      }
    }
    refusalLine(ctx, "portal level");
    idField(ctx, RecordKind::Portal, i);
    intField(ctx, "destination x", Field::PortalDestX, i);
    intField(ctx, "destination y", Field::PortalDestY, i);
    intField(ctx, "destination heading", Field::PortalDestAngle, i);
    bool fade = p.fade != 0;
    if (ImGui::Checkbox("fade", &fade)) ctx.applyEdit(ctx.doc.setField(Field::PortalFade, i, fade ? 1 : 0));
    if (ImGui::Button("Delete portal")) ctx.deleteSelection();
  } else if (ctx.selected.kind == RecordKind::Start) {
    ImGui::Separator();
    ImGui::TextUnformatted("Start");
    ImGui::TextWrapped(
        "The start: drag its handle with the Select tool, or set x, y and heading under Level.");
  } else if (ctx.selected.kind == RecordKind::Cell && ctx.selected.index >= 0 && ctx.selected.index < kGridCells) {
    ImGui::Separator();
    ImGui::TextUnformatted("Cell");
    // Cells are stored row by row, 32 to a row: index 70 is cell (6, 2). The mask holds the name
    // index within 0..15.
    ImGui::Text("cell (%d, %d): %s", ctx.selected.index % 32, ctx.selected.index / 32,
                kCellNames[l.grid[ctx.selected.index] & 15]);
  }
}

}  // namespace torvaedit
