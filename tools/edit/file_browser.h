// The editor's file browser, without a window: one folder's listing (folders first, then the
// files of the kind asked for), moving up and into folders, a typed path, and what choosing a
// name means — open it, save over it after asking, or say exactly why not.
//
// Lifetimes: a FileBrowser lives as long as its dialog is open; open() starts it afresh. The
// listing is read when the folder changes or refresh() is called, never behind the caller's back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace torvaedit {

// What the browser picks.
enum class BrowseKind {
  Level,   // a level file (.dat) or a level source (.toml)
  Pack,    // a texture pack (.bin)
  Folder,  // a folder (a game's assets folder): files are only shown, never chosen
};
// What the chosen name is for.
enum class BrowsePurpose {
  Open,  // an existing file that can be read
  Save,  // a file to write: a new name, or an existing file after the overwrite question
  Name,  // a name, whether a file has it yet or not (a portal's destination)
};

struct BrowseEntry {
  std::string name;  // the name in its folder
  bool folder = false;
  uintmax_t bytes = 0;  // a file's size
};

// True when a file named `name` is of the kind (by its extension, in any case).
bool matchesKind(const std::string& name, BrowseKind kind);

// The folder's entries: sub-folders first, then files of the kind (all files with `allFiles`),
// each group sorted by name without regard to case; names beginning with '.' are left out.
// False with "FOLDER: why" when the folder cannot be listed (`out` is then empty).
bool listFolder(const std::string& folder, BrowseKind kind, bool allFiles, std::vector<BrowseEntry>& out,
                std::string& error);

// What submitting the typed name asks the dialog to do.
struct BrowseOutcome {
  enum Action {
    Stay,          // nothing chosen; `message` says why (or nothing was typed)
    Entered,       // the name was a folder: the browser now lists it
    Choose,        // `path` is the answer
    AskOverwrite,  // saving would replace the file at `path`: ask, then confirmOverwrite()
  } action = Stay;
  std::string path;
  std::string message;
};

class FileBrowser {
 public:
  // Starts in `folder` (the current folder when it is "" or not a folder) with `name` in the
  // path box. For saving, a typed name without an extension gets `defaultExtension`.
  void open(BrowseKind kind, BrowsePurpose purpose, const std::string& folder, const std::string& name = "",
            const std::string& defaultExtension = ".toml");

  BrowseKind kind() const { return kind_; }
  BrowsePurpose purpose() const { return purpose_; }
  const std::string& folder() const { return folder_; }
  const std::vector<BrowseEntry>& entries() const { return entries_; }
  // Why the folder could not be listed, or why the last choice was refused ("" = nothing wrong).
  const std::string& message() const { return message_; }
  bool allFiles() const { return allFiles_; }
  void setAllFiles(bool all);

  // The path box: what the user typed, a name in the folder or a path (absolute, from the
  // folder, or from the home folder with "~/").
  std::string typed;

  void refresh();
  // To the parent folder; false at the root.
  bool up();
  // Into `folder` (absolute, or a name in the current folder). False with message() when it
  // cannot be listed; the browser then stays where it was.
  bool enter(const std::string& folder);
  // A click on an entry: a folder is entered, a file's name goes into the path box.
  void pick(const BrowseEntry& entry);
  // Enter in the path box or the action button: see BrowseOutcome.
  BrowseOutcome submit();
  // The answer of the overwrite question: the path it asked about.
  const std::string& overwriteTarget() const { return overwrite_; }
  // The typed path made whole: absolute, normalised, with the default extension for saving.
  std::string resolve(const std::string& text) const;

 private:
  BrowseOutcome& submitSave(const std::string& path, BrowseOutcome& out);

  BrowseKind kind_ = BrowseKind::Level;
  BrowsePurpose purpose_ = BrowsePurpose::Open;
  std::string folder_;
  std::string defaultExtension_ = ".toml";
  std::vector<BrowseEntry> entries_;
  std::string message_;
  std::string overwrite_;
  bool allFiles_ = false;
};

}  // namespace torvaedit
