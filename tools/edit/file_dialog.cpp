// The file browser's window: entries to click, a path to type, and the questions it asks.
#include "file_dialog.h"

#include <cstdio>

#include <imgui.h>

#include "platform.h"

namespace torvaedit {

namespace {

constexpr const char* kReplaceTitle = "Replace the file?";
constexpr float kListWidth = 640.0f;
constexpr float kListRows = 16.0f;


std::string sizeText(uintmax_t bytes) {
  char buf[32];
  if (bytes < 10 * 1024)
    std::snprintf(buf, sizeof buf, "%ju B", bytes);
  else if (bytes < 10 * 1024 * 1024)
    std::snprintf(buf, sizeof buf, "%ju KB", bytes / 1024);
  else
    std::snprintf(buf, sizeof buf, "%ju MB", bytes / (1024 * 1024));
  return buf;
}

}  // namespace

void FileDialog::open(const std::string& title, const std::string& action, BrowseKind kind, BrowsePurpose purpose,
                      const std::string& folder, const std::string& name, const std::string& defaultExtension) {
  title_ = title;
  action_ = action;
  browser_.open(kind, purpose, folder, name, defaultExtension);
  syncPath();
  wanted_ = true;
  asking_ = askWanted_ = false;
  focusPath_ = true;
}

void FileDialog::syncPath() { std::snprintf(path_, sizeof path_, "%s", browser_.typed.c_str()); }

bool FileDialog::submit(std::string& chosen) {
  browser_.typed = path_;
  const BrowseOutcome out = browser_.submit();
  syncPath();
  // Focusing the path box would close the question asked over it.
  focusPath_ = out.action != BrowseOutcome::AskOverwrite;
  switch (out.action) {
    case BrowseOutcome::Choose:
      chosen = out.path;
      ImGui::CloseCurrentPopup();
      shown_ = false;
      return true;
    case BrowseOutcome::AskOverwrite: askWanted_ = true; return false;
    case BrowseOutcome::Entered:
    case BrowseOutcome::Stay: return false;
  }
  return false;
}

bool FileDialog::draw(std::string& chosen, std::string& shownTitle) {
  if (wanted_) {
    ImGui::OpenPopup(title_.c_str());
    wanted_ = false;
    shown_ = true;
  }
  if (!shown_) return false;
  bool done = false;
  ImGui::SetNextWindowSize(ImVec2(kListWidth + 40, 0), ImGuiCond_Appearing);
  if (!ImGui::BeginPopupModal(title_.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    shown_ = false;
    return false;
  }
  shownTitle = title_;
  // The folder and the way up.
  if (ImGui::Button("Up") || (ImGui::GetIO().KeyAlt && keyPressed(Key::Up, false))) {
    browser_.up();
    focusPath_ = true;
  }
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("the parent folder (Alt+Up)");
  ImGui::SameLine();
  ImGui::TextUnformatted(browser_.folder().c_str());
  bool all = browser_.allFiles();
  if (browser_.kind() != BrowseKind::Folder) {
    ImGui::SameLine();
    if (ImGui::Checkbox("all files", &all)) browser_.setAllFiles(all);
  }

  // The entries: a click on a folder goes into it, on a file puts its name in the box, a
  // double click on a file chooses it.
  const float rowHeight = ImGui::GetTextLineHeightWithSpacing();
  ImGui::BeginChild("entries", ImVec2(kListWidth, rowHeight * kListRows), true);
  const std::vector<BrowseEntry>& entries = browser_.entries();
  if (entries.empty()) ImGui::TextDisabled(browser_.kind() == BrowseKind::Folder ? "(no folders)" : "(nothing of this kind)");
  // Only the rows in sight are drawn: a folder may hold many thousands of files.
  ImGuiListClipper clipper;
  clipper.Begin(static_cast<int>(entries.size()));
  bool replaced = false;
  while (!replaced && clipper.Step()) {
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      const BrowseEntry e = entries[static_cast<size_t>(i)];  // a copy: a click may replace the list
      const std::string label = e.folder ? e.name + "/" : e.name;
      const bool selected = !e.folder && e.name == path_;  // the name in the box, as it is typed
      if (e.folder) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.55f, 0.75f, 1.0f, 1.0f));
      const bool clicked = ImGui::Selectable(label.c_str(), selected, ImGuiSelectableFlags_AllowDoubleClick);
      if (e.folder) ImGui::PopStyleColor();
      if (!e.folder) {
        ImGui::SameLine(kListWidth - 90);
        ImGui::TextDisabled("%s", sizeText(e.bytes).c_str());
      }
      if (!clicked) continue;
      browser_.pick(e);
      syncPath();
      focusPath_ = true;
      if (!e.folder && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && submit(chosen)) done = true;
      if (e.folder || done) {
        replaced = true;  // the list is another folder's now
        break;
      }
    }
  }
  clipper.End();
  ImGui::EndChild();

  // The path box: a name in the folder, or a path; Enter goes.
  ImGui::TextUnformatted(browser_.kind() == BrowseKind::Folder ? "Folder:" : "Name or path:");
  ImGui::SameLine();
  if (focusPath_ && !asking_ && !askWanted_) {
    ImGui::SetKeyboardFocusHere();
    focusPath_ = false;
  }
  ImGui::SetNextItemWidth(kListWidth - 110);
  // Typing replaces what the box holds (its text is selected when it gets the focus): a name
  // typed is the name, never joined to the one that was there.
  const bool enter = ImGui::InputText("##path", path_, sizeof path_,
                                      ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
  if (!browser_.message().empty()) ImGui::TextColored(ImVec4(1, 0.45f, 0.45f, 1), "%s", browser_.message().c_str());
  if (!done && (ImGui::Button(action_.c_str()) || enter) && !asking_ && submit(chosen)) done = true;
  ImGui::SameLine();
  if (!done && !asking_ && (ImGui::Button("Cancel") || keyPressed(Key::Escape, false))) {
    ImGui::CloseCurrentPopup();
    shown_ = false;
  }

  // The overwrite question, over the browser: answered by its buttons, Alt+R or Esc, never by a
  // letter that may have been meant for the path box.
  if (askWanted_) {
    ImGui::OpenPopup(kReplaceTitle);
    askWanted_ = false;
    asking_ = true;
  }
  if (ImGui::BeginPopupModal(kReplaceTitle, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    shownTitle = kReplaceTitle;
    ImGui::Text("%s already exists.", browser_.overwriteTarget().c_str());
    ImGui::TextUnformatted("Replace it with the level in hand?");
    if (ImGui::Button("Replace (Alt+R)") || (ImGui::GetIO().KeyAlt && keyPressed(Key::R, false))) {
      chosen = browser_.overwriteTarget();
      ImGui::CloseCurrentPopup();
      asking_ = false;
      done = true;
    }
    ImGui::SameLine();
    if (!done && (ImGui::Button("Cancel (Esc)") || keyPressed(Key::Escape, false))) {
      ImGui::CloseCurrentPopup();
      asking_ = false;
      focusPath_ = true;
    }
    ImGui::EndPopup();
  } else {
    asking_ = false;
  }
  if (done) {
    ImGui::CloseCurrentPopup();
    shown_ = false;
  }
  ImGui::EndPopup();
  return done;
}

}  // namespace torvaedit
