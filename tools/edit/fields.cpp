// The fields the panels edit records with: a number in its loader range, a record's id, and the
// refusal shown under a field whose last value was refused.
#include <cstdio>

#include "field_text.h"
#include "panels.h"

namespace torvaedit {

void refusalLine(EditorContext& ctx, const std::string& label) {
  auto it = ctx.refusals.find(label);
  if (it != ctx.refusals.end()) ImGui::TextColored(ImVec4(1, 0.4f, 0.4f, 1), "refused: %s", it->second.c_str());
}

void idField(EditorContext& ctx, RecordKind kind, int index) {
  IdEdit& e = ctx.idEdit;
  char (&buf)[kMaxIdLength + 1] = e.text;
  const RecordRef record{kind, index};
  if (!(e.record == record) || (e.revision != ctx.doc.revision() && !ImGui::IsAnyItemActive())) {
    std::snprintf(buf, sizeof buf, "%s", ctx.doc.recordId(kind, index).c_str());
    e.record = record;
    e.revision = ctx.doc.revision();
  }
  ImGui::SetNextItemWidth(180);
  ImGui::InputText(kind == RecordKind::Text ? "id##text" : "id##portal", buf, sizeof buf);
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("the name the source and its script use for this record (a-z A-Z 0-9 - _ .)");
  const char* key = kind == RecordKind::Text ? "text id" : "portal id";
  if (ImGui::IsItemDeactivatedAfterEdit()) ctx.applyEdit(ctx.doc.setRecordId(kind, index, buf), key);
  refusalLine(ctx, key);
}

bool intField(EditorContext& ctx, const char* label, Field f, int index) {
  const FieldInfo info = fieldInfo(f);
  const std::string key =
      std::string(label) + "#" + std::to_string(static_cast<int>(f)) + "/" + std::to_string(index);
  // The text typed is the field's own until Enter or a click elsewhere commits it: one edit, one
  // step; a refused value changes nothing and the field shows the value again.
  const bool editing = ctx.editingField == key;
  char shown[64];
  std::snprintf(shown, sizeof shown, "%s", editing ? ctx.editingText.c_str() : fieldText(ctx.doc, f, index).c_str());
  bool changed = false;
  ImGui::PushID(key.c_str());
  ImGui::SetNextItemWidth(104);
  ImGui::InputText("##value", shown, sizeof shown, ImGuiInputTextFlags_AutoSelectAll);
  if (ImGui::IsItemActive()) {
    ctx.editingField = key;
    ctx.editingText = shown;
    ctx.editingWhich = f;
    ctx.editingIndex = index;
  }
  if (ImGui::IsItemHovered()) {
    ImGui::SetTooltip("%s: %lld..%lld (Enter or a click elsewhere sets it)", info.name,
                      static_cast<long long>(info.min), static_cast<long long>(info.max));
  }
  if (ImGui::IsItemDeactivated() && ctx.editingField == key) {
    // Esc gives the typing up.
    if (!keyPressed(Key::Escape, false) && ctx.editingText != fieldText(ctx.doc, f, index)) {
      const uint64_t was = ctx.doc.revision();
      ctx.applyEdit(commitFieldText(ctx.doc, f, index, ctx.editingText), key);
      changed = ctx.doc.revision() != was;
    }
    ctx.editingField.clear();
  }
  // The buttons step the value by one, each click one step.
  for (int d : {-1, 1}) {
    ImGui::SameLine(0, 2);
    if (ImGui::Button(d < 0 ? "-" : "+", ImVec2(ImGui::GetFrameHeight(), 0))) {
      const uint64_t was = ctx.doc.revision();
      ctx.applyEdit(ctx.doc.setField(f, index, ctx.doc.field(f, index) + d), key);
      changed = changed || ctx.doc.revision() != was;
    }
  }
  ImGui::SameLine();
  ImGui::TextUnformatted(label);
  ImGui::PopID();
  refusalLine(ctx, key);
  return changed;
}

void commitLeftField(EditorContext& ctx) {
  if (ctx.editingField.empty() || ImGui::IsAnyItemActive()) return;
  if (ctx.editingText != fieldText(ctx.doc, ctx.editingWhich, ctx.editingIndex))
    ctx.applyEdit(commitFieldText(ctx.doc, ctx.editingWhich, ctx.editingIndex, ctx.editingText), ctx.editingField);
  ctx.editingField.clear();
}

}  // namespace torvaedit
