// The fields the panels edit records with: a number in its loader range, a record's id, and the
// refusal shown under a field whose last value was refused.
#include <cstdio>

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
  int64_t value = ctx.doc.field(f, index);
  const std::string key =
      std::string(label) + "#" + std::to_string(static_cast<int>(f)) + "/" + std::to_string(index);
  ImGui::SetNextItemWidth(140);
  bool changed = false;
  int64_t step = 1;
  if (ImGui::InputScalar(label, ImGuiDataType_S64, &value, &step, nullptr, "%lld")) {
    ctx.applyEdit(ctx.doc.setField(f, index, value), key);
    changed = true;
  }
  if (ImGui::IsItemHovered()) {
    ImGui::SetTooltip("%s: %lld..%lld", info.name, static_cast<long long>(info.min),
                      static_cast<long long>(info.max));
  }
  refusalLine(ctx, key);
  return changed;
}

}  // namespace torvaedit
