// The script panel: the texts, each with its caption as the game draws it, and the events with
// the fields of their opcodes.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cutscene/cutscene.h"
#include "panels.h"
#include "text.h"

namespace torvaedit {

// Has to run before the first draw(), which uploads into this texture. Its size must match the
// pixels captionBand() returns, since draw() passes only a pointer to them.
void ScriptPanel::create(EditorContext& ctx) {
  caption = ctx.platform.createTexture(kFrameWidth, kCaptionBandRows, TextureKind::Band);
}

void ScriptPanel::destroy(EditorContext& ctx) {
  ctx.platform.destroyTexture(caption);
  caption = nullptr;
}

void ScriptPanel::draw(EditorContext& ctx) {
  // A reference into the document, not a copy. Edits are applied in the middle of drawing, which
  // is why later steps fetch the level again.
  const LevelData& l = ctx.doc.level();
  if (l.header.version != 4) {
    ImGui::TextWrapped("Only version 4 levels hold a script. Set the version to 4 under Properties.");
    return;
  }
  ImGui::Separator();
  ImGui::TextUnformatted("Texts");
  if (ImGui::Button("Add text")) {
    ctx.applyEdit(ctx.doc.addText("TEXT"));
    // Counts on addText() appending. If the edit was refused, the last existing text is selected,
    // or -1 when there is none.
    ctx.selectedText = static_cast<int>(ctx.doc.level().texts.size()) - 1;
  }
  ImGui::SameLine();
  // The button comes first in the condition so that it is drawn even with no text selected; a
  // click then does nothing.
  if (ImGui::Button("Delete text") && ctx.selectedText >= 0) {
    ctx.applyEdit(ctx.doc.deleteText(ctx.selectedText));
    ctx.selectedText = -1;
  }
  for (size_t i = 0; i < l.texts.size(); ++i) {
    const std::string id = ctx.doc.recordId(RecordKind::Text, static_cast<int>(i));
    std::string label = "text " + std::to_string(i) + (id.empty() ? "" : " (" + id + ")") + ": " +
                        utf8Of(l.texts[i].text, 96);
    // A text may hold line breaks; a bar in their place keeps each list entry on one row.
    std::replace(label.begin(), label.end(), '\n', '|');
    if (ImGui::Selectable(label.c_str(), ctx.selectedText == static_cast<int>(i)))
      ctx.selectedText = static_cast<int>(i);
  }
  // The selection is an index kept across frames, so it is checked against the current count
  // before it is used.
  if (ctx.selectedText >= 0 && ctx.selectedText < static_cast<int>(l.texts.size())) {
    // A reference to the member array: typing survives from frame to frame, and sizeof still gives
    // 512, which a pointer would not.
    char (&buf)[512] = text;
    // Picking another text always reloads the buffer. A new document revision does so only while
    // no widget is active, or it would overwrite what the user is typing.
    if (textFor != ctx.selectedText || (textRevision != ctx.doc.revision() && !ImGui::IsAnyItemActive())) {
      std::snprintf(buf, sizeof buf, "%s",
                    utf8Of(l.texts[static_cast<size_t>(ctx.selectedText)].text, 96).c_str());
      textFor = ctx.selectedText;
      textRevision = ctx.doc.revision();
    }
    ImGui::InputTextMultiline("##text", buf, sizeof buf, ImVec2(-1, 54));
    std::string bytes, bad;
    // Converted every frame so that the warnings follow the typing. The limit counts Windows-1251
    // bytes, not the buffer's UTF-8: 95 Cyrillic letters take 190 bytes in the buffer and still
    // fit.
    const bool encodable = torvaio::utf8ToCp1251(buf, bytes, bad);
    if (!encodable) {
      ImGui::TextColored(ImVec4(1, 0.4f, 0.4f, 1), "the character '%s' has no Windows-1251 byte",
                         bad.c_str());
    } else if (bytes.size() > 95) {
      ImGui::TextColored(ImVec4(1, 0.4f, 0.4f, 1), "%zu bytes; a text holds at most 95", bytes.size());
    }
    if (ImGui::IsItemDeactivatedAfterEdit() ||
        (ImGui::IsItemActive() && keyPressed(Key::Return) && ImGui::GetIO().KeyCtrl)) {
      // One edit per finished entry, not per keystroke. The key "text" is the one refusalLine() is
      // given below.
      if (encodable) ctx.applyEdit(ctx.doc.setText(ctx.selectedText, bytes), "text");
    }
    refusalLine(ctx, "text");
    idField(ctx, RecordKind::Text, ctx.selectedText);
    // The caption as the game draws it, in the engine's font.
    if (captionFor != ctx.selectedText || captionRevision != ctx.doc.revision()) {
      std::vector<uint32_t> band =
          captionBand(std::string(l.texts[static_cast<size_t>(ctx.selectedText)].text,
                                  strnlen(l.texts[static_cast<size_t>(ctx.selectedText)].text, 96)),
                      captionWarning);
      // Makes each pixel opaque by filling its alpha byte: 0x00102030 becomes 0xFF102030.
      for (uint32_t& p : band) p |= 0xFF000000u;
      ctx.platform.updateTexture(caption, band.data());
      captionFor = ctx.selectedText;
      captionRevision = ctx.doc.revision();
      ctx.problemsStale();  // the caption drawing used the engine's records
    }
    ImGui::Image(caption,
                 ImVec2(kFrameWidth * 2, kCaptionBandRows * 2));
    if (!captionWarning.empty()) ImGui::TextColored(ImVec4(1, 0.85f, 0.4f, 1), "%s", captionWarning.c_str());
  }

  ImGui::Separator();
  ImGui::TextUnformatted("Events");
  // Taken before the buttons and used for the whole frame, so after a click the list still marks
  // the old index until the next frame.
  const int sel = ctx.selected.kind == RecordKind::Event ? ctx.selected.index : -1;
  if (ImGui::Button("Add event")) {
    // A new Wait goes after the selected event, or at the end; a closing End stays last, and an
    // empty script gets its End first (one step with the Wait).
    ctx.doc.beginGesture();
    if (l.events.empty()) {
      ScriptEvent end{};
      end.opcode = End;
      ctx.applyEdit(ctx.doc.addEvent(0, end));
    }
    const std::vector<ScriptEvent>& ev = ctx.doc.level().events;
    const int n = static_cast<int>(ev.size());
    // With three events ending in End, selecting index 1 gives 2. Selecting the End gives 3, which
    // the next line pulls back to 2. A script that was empty now holds one End, so 1 becomes 0.
    int at = sel >= 0 && sel < n ? sel + 1 : n;
    if (at == n && n > 0 && ev.back().opcode == End) at = n - 1;
    ScriptEvent e{};
    e.opcode = Wait;
    // Starts at its predecessor's tick, so the insertion does not step back in time; at the front
    // it is 0.
    e.tick = at > 0 ? ev[static_cast<size_t>(at - 1)].tick : 0;
    ctx.applyEdit(ctx.doc.addEvent(at, e));
    ctx.doc.endGesture();
    ctx.selected = {RecordKind::Event, at};
  }
  ImGui::SameLine();
  // deleteSelection() works on the shared selection, which may be another kind of record; sel >= 0
  // proves it is an event.
  if (ImGui::Button("Delete event") && sel >= 0) ctx.deleteSelection();
  ImGui::SameLine();
  if (ImGui::ArrowButton("up", ImGuiDir_Up) && sel > 0) {
    ctx.applyEdit(ctx.doc.moveEvent(sel, sel - 1));
    // The selection follows the moved event, so repeated clicks carry the same one along.
    ctx.selected.index = sel - 1;
  }
  ImGui::SameLine();
  if (ImGui::ArrowButton("down", ImGuiDir_Down) && sel >= 0 && sel + 1 < static_cast<int>(l.events.size())) {
    ctx.applyEdit(ctx.doc.moveEvent(sel, sel + 1));
    ctx.selected.index = sel + 1;
  }
  // What an event's record index names, shown beside the number.
  auto namedRecord = [&ctx](uint32_t index, bool portal) {
    const LevelData& lv = ctx.doc.level();
    const std::string id = ctx.doc.recordId(portal ? RecordKind::Portal : RecordKind::Text, static_cast<int>(index));
    const std::string named = id.empty() ? "" : " (" + id + ")";
    if (portal && index < lv.portals.size()) {
      ImGui::TextDisabled("  portal %u%s: to %s", index, named.c_str(), utf8Of(lv.portals[index].levelName, 32).c_str());
    } else if (!portal && index < lv.texts.size()) {
      std::string t = utf8Of(lv.texts[index].text, 96);
      std::replace(t.begin(), t.end(), '\n', '|');
      ImGui::TextDisabled("  text %u%s: %s", index, named.c_str(), t.c_str());
    } else if (!portal && index == 0xFFFFFFFFu) {
      // Reached by an index of all ones, which no table can contain. Sound references arrive here
      // too, as they are looked up among the texts.
      ImGui::TextDisabled("  stop the sound");
    } else {
      ImGui::TextColored(ImVec4(1, 0.45f, 0.45f, 1), "  no such %s", portal ? "portal" : "text");
    }
  };
  // The count and the event are fetched anew on each pass because the widgets inside can edit the
  // document.
  for (size_t i = 0; i < ctx.doc.level().events.size(); ++i) {
    const ScriptEvent& e = ctx.doc.level().events[i];
    const int idx = static_cast<int>(i);
    // Labels such as "tick" recur for each event; the index in the ID keeps their widget state
    // apart.
    ImGui::PushID(1000 + idx);
    const char* name = opcodeName(e.opcode) ? opcodeName(e.opcode) : "?";
    char head[96];
    std::snprintf(head, sizeof head, "%3d  tick %5u  %s", idx, e.tick, name);
    if (ImGui::Selectable(head, sel == idx)) ctx.selected = {RecordKind::Event, idx};
    if (sel == idx) {
      ImGui::Indent();
      intField(ctx, "tick", Field::EventTick, idx);
      int op = e.opcode;
      const char* ops[9];
      // The list position is the opcode's value, so the names must stay in order from 0 to 8.
      for (int k = 0; k < 9; ++k) ops[k] = opcodeName(static_cast<uint32_t>(k));
      ImGui::SetNextItemWidth(140);
      if (ImGui::Combo("opcode", &op, ops, 9)) ctx.applyEdit(ctx.doc.setField(Field::EventOpcode, idx, op));
      // The fields of the opcode's arguments, as the opcode schema lists them.
      const OpcodeSchema* schema = opcodeSchema(e.opcode);
      // Copied before the fields are drawn, so the record named beside a number lags one frame
      // behind an edit.
      const uint32_t params[3] = {e.param0, e.param1, e.param2};
      for (int k = 0; schema != nullptr && k < schema->argCount; ++k) {
        const EventArg& a = schema->args[k];
        // A flag has no parameter slot, so it must leave the loop pass before its slot is used as
        // an index into params.
        if (a.slot == EventSlot::Flag) {
          bool on = e.flag != 0;
          if (ImGui::Checkbox(a.label, &on)) ctx.applyEdit(ctx.doc.setField(Field::EventFlag, idx, on ? 1 : 0));
          continue;
        }
        const int slot = static_cast<int>(a.slot);
        const std::string label = a.hint != nullptr ? std::string(a.label) + " (" + a.hint + ")" : a.label;
        // Slot 1 edits EventParam0 + 1 and reads params[1]. This needs the three parameter fields
        // to be consecutive in Field, and the slots to run from 0 to 2.
        intField(ctx, label.c_str(), static_cast<Field>(static_cast<int>(Field::EventParam0) + slot), idx);
        if (a.value == ArgValue::TextRef || a.value == ArgValue::SoundRef || a.value == ArgValue::PortalRef) {
          namedRecord(params[slot], a.value == ArgValue::PortalRef);
        }
      }
      ImGui::Unindent();
    }
    ImGui::PopID();
  }
}

}  // namespace torvaedit
