// The problems panel: the loader's verdict and the warnings on the level in hand; a click on one
// selects the record it is about.
#include "panels.h"

namespace torvaedit {

void ProblemsPanel::draw(EditorContext& ctx) {
  ctx.refreshProblems();
  if (firstRejection(ctx.problems) == nullptr) {
    ImGui::TextColored(ImVec4(0.5f, 1, 0.5f, 1), "The engine's loader accepts the level.");
  }
  for (size_t i = 0; i < ctx.problems.size(); ++i) {
    const Problem& p = ctx.problems[i];
    ImGui::PushID(static_cast<int>(i));
    ImGui::PushStyleColor(ImGuiCol_Text, p.fatal ? ImVec4(1, 0.45f, 0.45f, 1) : ImVec4(1, 0.85f, 0.4f, 1));
    if (ImGui::Selectable(p.message.c_str())) {
      ctx.selectRecord(p.record);
      if (p.record.kind == RecordKind::Event) ctx.selected = p.record;
    }
    ImGui::PopStyleColor();
    ImGui::PopID();
  }
  ImGui::Separator();
  ImGui::TextDisabled("%s", ctx.problems.empty()                        ? "no problems"
                            : firstRejection(ctx.problems) == nullptr ? "warnings: the game loads the level"
                                                                  : "the game would not load this level");
}

}  // namespace torvaedit
