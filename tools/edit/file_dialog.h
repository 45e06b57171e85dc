// The file browser's window: a modal dialog with the folder's entries, the parent button, a
// path box and the overwrite question, drawn with Dear ImGui over a FileBrowser.
//
// Lifetimes: a FileDialog lives as long as the editor; open() starts a new browse, and the
// dialog stays open until a path is chosen or the user cancels.
#pragma once
#include <string>

#include "file_browser.h"

namespace torvaedit {

class FileDialog {
 public:
  // Opens the dialog (at the next draw) titled `title`, with `action` on its button.
  void open(const std::string& title, const std::string& action, BrowseKind kind, BrowsePurpose purpose,
            const std::string& folder, const std::string& name = "", const std::string& defaultExtension = ".toml");
  // Draws the dialog while it is open (inside the frame, outside any window). True once with
  // `chosen` when the user chose a path (after agreeing to replace a file, for saving).
  // `shownTitle` gets the title of the modal on screen, if any ("Replace the file?" while asking).
  bool draw(std::string& chosen, std::string& shownTitle);
  bool isOpen() const { return wanted_ || shown_; }
  const FileBrowser& browser() const { return browser_; }

 private:
  void syncPath();
  bool submit(std::string& chosen);

  FileBrowser browser_;
  std::string title_, action_;
  bool wanted_ = false;   // open at the next draw
  bool shown_ = false;    // the popup is open
  bool asking_ = false;   // the overwrite question is up
  bool askWanted_ = false;
  bool focusPath_ = false;
  char path_[2048] = {};
};

}  // namespace torvaedit
