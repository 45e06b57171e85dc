// The file browser's model: listings, moves between folders and the verdict on a typed name.
#include "file_browser.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "files.h"

namespace fs = std::filesystem;

namespace torvaedit {

namespace {

std::string lower(std::string s) {
  // The unsigned char parameter matters: tolower is undefined for negative char values, which
  // bytes above 127 can be.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Names that differ only in case fall back to the exact comparison, so "A.dat" and "a.dat" keep a
// fixed order.
bool lessByName(const BrowseEntry& a, const BrowseEntry& b) {
  const std::string la = lower(a.name), lb = lower(b.name);
  return la != lb ? la < lb : a.name < b.name;
}

// Normalising can leave a separator at the end ("/a/b/.." becomes "/a/"), and the parent_path() of
// "/a/" is "/a" rather than "/", which would make up() stand still. The has_relative_path() test
// keeps a root's own separator.
std::string withoutTrailingSeparator(const fs::path& p) {
  std::string s = torvaio::fromPath(p.lexically_normal());
  while (s.size() > 1 && (s.back() == '/' || s.back() == '\\') && torvaio::toPath(s).has_relative_path()) s.pop_back();
  return s;
}

}  // namespace

bool matchesKind(const std::string& name, BrowseKind kind) {
  const std::string ext = lower(torvaio::fromPath(torvaio::toPath(name).extension()));
  switch (kind) {
    case BrowseKind::Level: return ext == ".dat" || ext == ".toml";
    case BrowseKind::Pack: return ext == ".bin";
    // With this kind listFolder shows files only when `allFiles` is set.
    case BrowseKind::Folder: return false;
  }
  return false;
}

bool listFolder(const std::string& folder, BrowseKind kind, bool allFiles, std::vector<BrowseEntry>& out,
                std::string& error) {
  out.clear();
  std::error_code ec;
  if (!fs::is_directory(torvaio::toPath(folder), ec)) {
    const std::string why = torvaio::fileProblem(folder);
    error = folder + ": " + (why.empty() ? "is not a folder" : why);
    return false;
  }
  fs::directory_iterator it(torvaio::toPath(folder), ec);
  if (ec) {
    error = folder + ": cannot be listed (" + ec.message() + ")";
    return false;
  }
  std::vector<BrowseEntry> folders, files;
  // A failed increment also makes the iterator equal to `end`, so the loop stops as if finished;
  // the test of `ec` after it tells the two apart. `out` is still empty then.
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string name = torvaio::fromPath(it->path().filename());
    if (name.empty() || name[0] == '.') continue;
    // Separate from the loop's `ec`, so one entry that cannot be examined doesn't end the listing.
    std::error_code e;
    // Links count as what they point at; a link to nothing is left out.
    if (it->is_directory(e)) {
      folders.push_back({name, true, 0});
    } else if (it->is_regular_file(e)) {
      if (!allFiles && !matchesKind(name, kind)) continue;
      // On failure file_size returns the largest uintmax_t, hence the 0 stored when `e` is set.
      const uintmax_t bytes = it->file_size(e);
      files.push_back({name, false, e ? 0 : bytes});
    } else if (allFiles && it->exists(e)) {
      files.push_back({name, false, 0});  // a pipe or device: shown, and refused when chosen
    }
  }
  if (ec) {
    error = folder + ": cannot be listed (" + ec.message() + ")";
    return false;
  }
  std::sort(folders.begin(), folders.end(), lessByName);
  std::sort(files.begin(), files.end(), lessByName);
  out = std::move(folders);
  out.insert(out.end(), files.begin(), files.end());
  return true;
}

void FileBrowser::open(BrowseKind kind, BrowsePurpose purpose, const std::string& folder, const std::string& name,
                       const std::string& defaultExtension) {
  kind_ = kind;
  purpose_ = purpose;
  defaultExtension_ = defaultExtension;
  allFiles_ = false;
  message_.clear();
  overwrite_.clear();
  typed = name;
  std::error_code ec;
  // Made absolute at once, because up() and resolve() build on `folder_`.
  fs::path start = folder.empty() ? fs::current_path(ec) : fs::absolute(torvaio::toPath(folder), ec);
  if (ec || !fs::is_directory(start, ec)) start = fs::current_path(ec);
  folder_ = withoutTrailingSeparator(start);
  refresh();
}

void FileBrowser::setAllFiles(bool all) {
  if (all == allFiles_) return;
  allFiles_ = all;
  refresh();
}

void FileBrowser::refresh() {
  std::string error;
  message_.clear();
  // On failure listFolder has already emptied `entries_`, so the browser stays in the folder with
  // an empty list and the reason.
  if (!listFolder(folder_, kind_, allFiles_, entries_, error)) message_ = error;
}

bool FileBrowser::up() {
  const fs::path here = torvaio::toPath(folder_);
  const fs::path parent = here.parent_path();
  // A root is its own parent ("/" gives "/"), which ends the climb.
  if (parent.empty() || parent == here) return false;
  return enter(torvaio::fromPath(parent));
}

// Lists into a local vector first and takes over folder and entries together only on success.
// `folder` may refer to a name inside `entries_` (see pick), so it is not read once the list has
// been replaced.
bool FileBrowser::enter(const std::string& folder) {
  const std::string target = resolve(folder);
  std::vector<BrowseEntry> listed;
  std::string error;
  if (!listFolder(target, kind_, allFiles_, listed, error)) {
    message_ = error;
    return false;
  }
  folder_ = target;
  entries_ = std::move(listed);
  message_.clear();
  return true;
}

void FileBrowser::pick(const BrowseEntry& entry) {
  if (entry.folder) {
    enter(entry.name);
    return;
  }
  typed = entry.name;
  message_.clear();
}

// "~/maps" drops two characters and joins "maps" to HOME; "~" drops one and joins nothing. Without
// HOME the text is taken as an ordinary relative name. ".." is settled by the normalising: "../x"
// typed in /a/b gives /a/x.
std::string FileBrowser::resolve(const std::string& text) const {
  fs::path p = torvaio::toPath(text);
  if (text == "~" || text.rfind("~/", 0) == 0) {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != 0) p = torvaio::toPath(home) / torvaio::toPath(text.substr(text.size() > 1 ? 2 : 1));
  }
  if (p.is_relative()) p = torvaio::toPath(folder_) / p;
  return withoutTrailingSeparator(p);
}

// Decides in a fixed order: empty text, then an existing folder, then by kind and purpose. The
// earlier overwrite target is dropped first, so it can't outlive the submission that asked about
// it.
BrowseOutcome FileBrowser::submit() {
  BrowseOutcome out;
  overwrite_.clear();
  // Spaces round a typed name are slips of the keyboard, not part of a name anyone means.
  std::string text = typed;
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  size_t lead = 0;
  while (lead < text.size() && std::isspace(static_cast<unsigned char>(text[lead]))) ++lead;
  text.erase(0, lead);
  // An empty box means the folder being shown is the answer.
  if (kind_ == BrowseKind::Folder && text.empty()) {
    out.action = BrowseOutcome::Choose;
    out.path = folder_;
    return out;
  }
  if (text.empty()) {
    message_ = purpose_ == BrowsePurpose::Save ? "type a name to save under" : "choose a file";
    out.message = message_;
    return out;
  }
  std::string path = resolve(text);
  std::error_code ec;
  const fs::file_status st = fs::status(torvaio::toPath(path), ec);
  auto refuse = [&](const std::string& why) {
    message_ = path + ": " + why;
    out.action = BrowseOutcome::Stay;
    out.message = message_;
    return out;
  };
  // Comes before the purposes are told apart, so a folder's name typed while opening, saving or
  // naming moves the browser there.
  if (fs::is_directory(st)) {
    if (kind_ == BrowseKind::Folder) {
      out.action = BrowseOutcome::Choose;
      out.path = path;
      return out;
    }
    // enter() has left "PATH: why" in `message_` and refuse() adds "PATH: " again, so the path and
    // the two characters after it are cut off; min() keeps substr from throwing on a shorter
    // message.
    if (!enter(path)) return refuse(message_.substr(std::min(message_.size(), path.size() + 2)));
    // The name was used up by the move; left in the box, it would be looked up again inside the
    // new folder.
    typed.clear();
    out.action = BrowseOutcome::Entered;
    return out;
  }
  if (kind_ == BrowseKind::Folder) {
    const std::string why = torvaio::fileProblem(path);
    return refuse(why.empty() ? "is not a folder" : why);
  }
  if (purpose_ == BrowsePurpose::Open) {
    const std::string why = torvaio::fileProblem(path);
    if (!why.empty()) return refuse(why);
    out.action = BrowseOutcome::Choose;
    out.path = path;
    message_.clear();
    return out;
  }
  if (purpose_ == BrowsePurpose::Name) {
    if (torvaio::toPath(path).extension().empty()) path += defaultExtension_;
    // Looked up again because the extension may have changed the path: "cave" was tested above,
    // "cave.toml" is what would be returned. A missing file is accepted.
    const fs::file_status named = fs::status(torvaio::toPath(path), ec);
    if (fs::exists(named) && !fs::is_regular_file(named)) {
      const std::string why = torvaio::fileProblem(path);
      return refuse(why.empty() ? "is not a file" : why);
    }
    out.action = BrowseOutcome::Choose;
    out.path = path;
    message_.clear();
    return out;
  }
  // Saving: a name without an extension gets the default one, and the folder must exist.
  if (torvaio::toPath(path).extension().empty()) path += defaultExtension_;
  return submitSave(path, out);
}

// Fills in the caller's `out` and returns it. Nothing is written to disk here; the result only
// tells the dialog whether to go on, ask or stay.
BrowseOutcome& FileBrowser::submitSave(const std::string& path, BrowseOutcome& out) {
  std::error_code ec;
  const fs::path parent = torvaio::toPath(path).parent_path();
  auto refuse = [&](const std::string& why) -> BrowseOutcome& {
    message_ = why;
    out.action = BrowseOutcome::Stay;
    out.message = message_;
    return out;
  };
  if (!fs::is_directory(parent, ec)) {
    const std::string why = torvaio::fileProblem(torvaio::fromPath(parent));
    return refuse(torvaio::fromPath(parent) + ": " + (why.empty() ? "is not a folder" : why));
  }
  const fs::file_status st = fs::status(torvaio::toPath(path), ec);
  // Only a definite "not found" counts as a new name. A status that failed for another reason,
  // such as a denied permission, falls through to the refusal below.
  if (st.type() == fs::file_type::not_found) {
    out.action = BrowseOutcome::Choose;
    out.path = path;
    message_.clear();
    return out;
  }
  if (fs::is_directory(st)) return refuse(path + ": is a folder");
  if (!fs::is_regular_file(st)) {
    const std::string why = torvaio::fileProblem(path);
    return refuse(path + ": " + (why.empty() ? "is not a file" : why));
  }
  // Kept for overwriteTarget(), from which the dialog takes the path if the user agrees to replace
  // the file.
  overwrite_ = path;
  out.action = BrowseOutcome::AskOverwrite;
  out.path = path;
  message_.clear();
  return out;
}

}  // namespace torvaedit
