// The dialogs: the path prompts of Open, Save As and the texture pack, "Unsaved changes", the
// question before saving a level the game rejects, and the list of shortcuts (F1).
#include <cstdio>

#include "panels.h"

namespace torvaedit {

void Dialogs::draw(EditorContext& ctx) {
  ctx.geometry.popup.clear();
  if (ctx.requests.prefill) {
    std::snprintf(pathInput, sizeof pathInput, "%s", ctx.requests.prefill->c_str());
    ctx.requests.prefill.reset();
  }
  auto pathPopup = [&](const char* id, PathDialog which, const char* prompt, const char* action) -> bool {
    bool& flag = ctx.requests.path[static_cast<int>(which)];
    if (flag) {
      ImGui::OpenPopup(id);
      flag = false;
    }
    bool accepted = false;
    if (ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
      ctx.geometry.popup = id;
      ImGui::TextUnformatted(prompt);
      if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
      ImGui::SetNextItemWidth(560);
      const bool enter =
          ImGui::InputText("##path", pathInput, sizeof pathInput, ImGuiInputTextFlags_EnterReturnsTrue);
      if (ImGui::Button(action) || enter) {
        accepted = pathInput[0] != 0;
        ImGui::CloseCurrentPopup();
      }
      ImGui::SameLine();
      if (ImGui::Button("Cancel") || keyPressed(Key::Escape)) ImGui::CloseCurrentPopup();
      ImGui::EndPopup();
    }
    return accepted;
  };
  if (pathPopup("Open a level", PathDialog::Open, "Level file (.dat) or source (.toml):", "Open"))
    ctx.openLevel(pathInput);
  if (pathPopup("Save the level as", PathDialog::SaveAs,
                "File to write (.toml: the source, anything else: the level file):", "Save")) {
    ctx.save(pathInput, false);
  }
  if (pathPopup("Texture pack", PathDialog::Pack, "Texture pack file (texturepack.bin):", "Use")) {
    ctx.packPath = pathInput;
    ctx.loadTextures();
    if (ctx.packError.empty()) ctx.say("textures: " + ctx.packPath);
  }

  if (ctx.requests.discard) {
    ImGui::OpenPopup("Unsaved changes");
    ctx.requests.discard = false;
  }
  if (ImGui::BeginPopupModal("Unsaved changes", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    ctx.geometry.popup = "Unsaved changes";
    ImGui::Text("%s has changes that are not saved.", ctx.path.empty() ? "The new level" : ctx.path.c_str());
    const bool keys = !ImGui::GetIO().KeyCtrl;
    if (ImGui::Button("Save (S)") || (keys && keyPressed(Key::S, false))) {
      ImGui::CloseCurrentPopup();
      if (ctx.path.empty()) {
        ctx.askPath(PathDialog::SaveAs, nullptr);
        ctx.pending = Pending::None;
      } else {
        ctx.save(ctx.path, false);
        if (!ctx.doc.changed()) ctx.runPending();
      }
    }
    ImGui::SameLine();
    if (ImGui::Button("Discard (D)") || (keys && keyPressed(Key::D, false))) {
      ImGui::CloseCurrentPopup();
      ctx.runPending();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel (Esc)") || keyPressed(Key::Escape)) {
      ctx.pending = Pending::None;
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }

  if (ctx.requests.reject) {
    ImGui::OpenPopup("Save a level the game rejects?");
    ctx.requests.reject = false;
  }
  if (ImGui::BeginPopupModal("Save a level the game rejects?", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    ctx.geometry.popup = "Save a level the game rejects?";
    ImGui::TextUnformatted("The engine's loader rejects this level, so the game would not load it:");
    for (const Problem& p : ctx.problems) {
      if (p.fatal) ImGui::TextColored(ImVec4(1, 0.45f, 0.45f, 1), "  %s", p.message.c_str());
    }
    ImGui::Text("Save it to %s anyway?", ctx.saveTarget.c_str());
    if (ImGui::Button("Save anyway")) {
      ImGui::CloseCurrentPopup();
      ctx.save(ctx.saveTarget, true);
      if (ctx.pending != Pending::None && !ctx.doc.changed()) ctx.runPending();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel") || keyPressed(Key::Escape)) {
      ctx.pending = Pending::None;
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }
}

void Dialogs::help() {
  if (!showHelp) return;
  ImGui::SetNextWindowPos(ImVec2(ImGui::GetIO().DisplaySize.x / 2, ImGui::GetIO().DisplaySize.y / 2),
                          ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowBgAlpha(0.92f);
  ImGui::Begin("Shortcuts (F1 closes)", &showHelp,
               ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse);
  const char* rows[][2] = {
      {"Ctrl+N / Ctrl+O / Ctrl+S", "new level / open / save"},
      {"Ctrl+Shift+S", "save as (.toml or .dat)"},
      {"Ctrl+Z", "undo"},
      {"Ctrl+Shift+Z, Ctrl+Y", "redo"},
      {"Delete", "delete the selected entity, portal, event or text"},
      {"V B R L E P T", "tools: select, brush, rectangle, line, entity, portal, start"},
      {"0 .. 9", "cell value for the brush (0 empty, 5 door, 8 glass, ...)"},
      {"wheel / middle drag / Space + drag", "zoom / pan the map"},
      {"Shift while dragging an entity", "place it freely instead of at a cell centre"},
      {"Start tool: click, then drag", "the start cell, then its heading towards the pointer"},
      {"right click on the map", "play from here, start here"},
      {"F2 / F3 / F4", "camera: start / selected entity / mouse"},
      {"W A S D, arrows, Shift (over the 3D view)", "fly the free camera"},
      {"F5 / F6", "play / play from the cell under the pointer"},
      {"Ctrl+Q", "quit (asks when there are unsaved changes)"},
      {"F1", "this list"},
  };
  if (ImGui::BeginTable("keys", 2, ImGuiTableFlags_RowBg)) {
    for (auto& r : rows) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::TextUnformatted(r[0]);
      ImGui::TableNextColumn();
      ImGui::TextUnformatted(r[1]);
    }
    ImGui::EndTable();
  }
  ImGui::End();
}

}  // namespace torvaedit
