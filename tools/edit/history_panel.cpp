// The History panel: the document's undo steps in a list under the tools; a click goes back or
// forward to just after a step.
#include "area_view.h"
#include "panels.h"

namespace torvaedit {

void HistoryPanel::draw(EditorContext& ctx) {
  ImGui::TextUnformatted("History");
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("a click goes back (or forward) to just after that step; Ctrl+Z, Ctrl+Shift+Z step");
  ImGui::BeginChild("history", ImVec2(0, 0), true);
  const ImVec2 first = ImGui::GetCursorScreenPos();
  ctx.geometry.historyX = first.x;
  ctx.geometry.historyY = first.y;  // the list as scrolled
  ctx.geometry.historyLine = ImGui::GetTextLineHeightWithSpacing();
  const Document& doc = ctx.doc;
  // A new step or an undo brings the current step into sight.
  const bool moved = doc.historySize() != shownSize || doc.historyDone() != shownDone;
  historyList(ctx.doc, moved);
  shownSize = ctx.doc.historySize();
  shownDone = ctx.doc.historyDone();
  ImGui::EndChild();
}

}  // namespace torvaedit
