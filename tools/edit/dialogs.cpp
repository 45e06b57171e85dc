// The dialogs: the path prompts of Open, Save As and the texture pack, "Unsaved changes", the
// question before saving a level the game rejects, and the list of shortcuts (F1).
#include <cstdio>
#include <ctime>

#include "panels.h"

namespace torvaedit {

// Asks the editor's modal questions and carries out the answers. A flag in ctx.requests opens a
// popup once, and the popup is then drawn each frame until it is answered. ctx.pending holds the
// action that waits for the answer: runPending carries it out and Pending::None drops it. Call
// draw before recovery, because draw clears geometry.popup and an open dialog then writes its own
// title there. The shortcut list is an ordinary window under showHelp.
void Dialogs::draw(EditorContext& ctx) {
  ctx.geometry.popup.clear();
  std::string chosen;
  if (ctx.files.draw(chosen, ctx.geometry.popup)) ctx.fileChosen(chosen);
  // Comes after fileChosen, so the purpose of the prompt is still set while the chosen path is
  // handled. A cancelled browser ends here too.
  if (!ctx.files.isOpen()) ctx.fileAsk = FileAsk::None;

  if (ctx.requests.discard) {
    ImGui::OpenPopup("Unsaved changes");
    // Cleared at once: a flag left set would open the popup again in the frame after the user
    // closed it.
    ctx.requests.discard = false;
  }
  // ImGui finds the popup by this text, so it must match the one given to OpenPopup, at the same
  // level of the ID stack.
  if (ImGui::BeginPopupModal("Unsaved changes", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    ctx.geometry.popup = "Unsaved changes";
    ImGui::Text("%s has changes that are not saved.", ctx.path.empty() ? "The new level" : ctx.path.c_str());
    // Answered by the buttons or by keys with Alt, never by a plain letter: the user may be
    // typing a name for the dialog that comes next.
    const bool keys = ImGui::GetIO().KeyAlt && !ImGui::GetIO().KeyCtrl;
    if (ImGui::Button("Save (Alt+S)") || (keys && keyPressed(Key::S, false))) {
      ImGui::CloseCurrentPopup();
      // A level without a path needs the file browser first, so the waiting action is dropped and
      // the user asks for it again after saving.
      if (ctx.path.empty()) {
        ctx.askFile(FileAsk::SaveAs);
        ctx.pending = Pending::None;
      } else {
        ctx.save(ctx.path, false);
        // If the level still counts as changed after the save, the action stays in ctx.pending.
        // The dialog for rejected levels can then run it after "Save anyway".
        if (!ctx.doc.changed()) ctx.runPending();
      }
    }
    ImGui::SameLine();
    if (ImGui::Button("Discard (Alt+D)") || (keys && keyPressed(Key::D, false))) {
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
      // An ordinary save can lead here with nothing pending, so both conditions are tested: there
      // is an action, and the save left no changes behind.
      if (ctx.pending != Pending::None && !ctx.doc.changed()) ctx.runPending();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel") || keyPressed(Key::Escape)) {
      // Declining the save also drops the action that waited for it, so the level with its changes
      // stays open.
      ctx.pending = Pending::None;
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }
}

void Dialogs::recovery(EditorContext& ctx) {
  if (ctx.requests.recover) {
    ImGui::OpenPopup("Recover unsaved work");
    ctx.requests.recover = false;
  }
  if (!ImGui::BeginPopupModal("Recover unsaved work", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  ctx.geometry.popup = "Recover unsaved work";
  ImGui::TextUnformatted("An editor that ended without saving left these changes:");
  const bool alt = ImGui::GetIO().KeyAlt && !ImGui::GetIO().KeyCtrl;
  // The rows only note which index was clicked, with -1 for none. The list is changed after the
  // loop, because erasing inside it would shift the entries under r and i.
  int recover = -1, discard = -1;
  for (size_t i = 0; i < ctx.orphans.size(); ++i) {
    const Recovery& r = ctx.orphans[i];
    // The rows repeat the same button labels, so the index keeps their ImGui IDs apart.
    ImGui::PushID(static_cast<int>(i));
    char when[64] = "";
    const time_t t = static_cast<time_t>(r.savedAt);
    // localtime gives null for a time it cannot represent; the text then stays empty.
    if (const std::tm* local = std::localtime(&t)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", local);
    ImGui::Text("%s  (copied %s)", r.original.empty() ? "a new level" : r.original.c_str(), when);
    ImGui::SameLine();
    // The key belongs to the first row alone, since one key press cannot name a row.
    if (ImGui::Button(i == 0 ? "Recover (Alt+R)" : "Recover") || (i == 0 && alt && keyPressed(Key::R, false)))
      recover = static_cast<int>(i);
    ImGui::SameLine();
    if (ImGui::Button("Discard")) discard = static_cast<int>(i);
    ImGui::PopID();
  }
  // Leaves ctx.orphans as it is.
  if (ImGui::Button("Later (Esc)") || keyPressed(Key::Escape, false)) ImGui::CloseCurrentPopup();
  if (recover >= 0) {
    ctx.recover(static_cast<size_t>(recover));
    ImGui::CloseCurrentPopup();
  } else if (discard >= 0) {
    // The stored copy goes first, because erase destroys the entry that names it. With three
    // entries and discard 1, the old entry 2 becomes entry 1 and the dialog stays open for the
    // rest.
    RecoveryStore::remove(ctx.orphans[static_cast<size_t>(discard)]);
    ctx.orphans.erase(ctx.orphans.begin() + discard);
    if (ctx.orphans.empty()) ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

void Dialogs::help() {
  // This window is no popup, so Editor::State::shortcuts does not stop at it and the keys listed
  // work while it is open. Its close button clears showHelp through the pointer given to Begin.
  if (!showHelp) return;
  // The pivot of one half puts the window's middle, not its corner, at the display's centre,
  // whatever size the rows give it.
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
      {"Delete", "empty the selected cells; else delete the selected entity, portal, event or text"},
      {"Select: drag; Shift / Ctrl + drag", "select cells; add to / take from the selection"},
      {"Select: drag the selection", "move its cells with what stands in them"},
      {"Ctrl+A / Esc", "select all cells / none"},
      {"Ctrl+C / Ctrl+X / Ctrl+V", "copy / cut / paste the selected cells"},
      {"R / M / click / Esc (pasting)", "turn a quarter / mirror / place / put the paste down"},
      {"V B R W L F I E P T",
       "tools: select, brush, rectangle, room, line, fill, pick, entity, portal, start"},
      {"0 .. 9", "cell value for the brush (0 empty, 5 door, 8 glass, ...)"},
      {"wheel / middle drag / Space + drag", "zoom / pan the map"},
      {"Shift while dragging an entity", "place it freely instead of at a cell centre"},
      {"Start tool: click, then drag", "the start cell, then its heading towards the pointer"},
      {"right click on the map", "play from here, start here"},
      {"F2 / F3 / F4", "camera: start / selected entity / mouse"},
      {"W A S D, arrows, Shift (over the 3D view)", "fly the free camera"},
      {"F5 / F6", "play / play from the cell under the pointer"},
      {"F7", "the panels side by side, or as tabs"},
      {"Home / Shift+Home", "fit the map / reset its zoom"},
      {"Ctrl+= / Ctrl+- / Ctrl+0", "larger / smaller text and panes / as the display sets them"},
      {"Alt+S / Alt+D / Esc", "unsaved changes: save / discard / go back"},
      {"Enter / Esc / Alt+Up / Alt+R", "file browser: choose / cancel / parent folder / replace"},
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
