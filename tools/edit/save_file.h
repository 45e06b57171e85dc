// torva-edit's saves: a level is written whole under a temporary name of the editor's own
// beside it, ".NAME.torva-edit-XXXXXX", then renamed over it. The temporary file is held under an
// exclusive lock (flock) from its creation until it is renamed or removed, so one that nobody
// holds locked is what an editor killed in the middle of a save left behind; the next save (or
// open) of that level removes such leftovers, and nothing else.
#pragma once
#include <cstddef>
#include <string>

namespace torvaedit {

// A temporary file being written: its descriptor (locked) and its name.
struct SaveTemp {
  int fd = -1;
  std::string name;
};

// Creates and locks a new temporary file beside `path`; an error text or "".
std::string beginSave(const std::string& path, SaveTemp& temp);
// Writes the bytes to `temp`, puts them on the disk and renames the file over `path`; on any
// failure the temporary file is removed and `path` stays as it was. Closes `temp` either way.
std::string finishSave(SaveTemp& temp, const std::string& path, const void* data, size_t size);
// Both, after removing the leftovers of `path`. A name held by a device, a pipe or a folder is
// refused rather than renamed over.
std::string saveFileAtomic(const std::string& path, const void* data, size_t size);

// Removes the leftovers of earlier saves of `path`: entries beside it named ".NAME.torva-edit-"
// and six letters or digits that are regular files (not links) of this user and that nobody
// holds locked. Returns how many were removed.
int removeSaveLeftovers(const std::string& path);

}  // namespace torvaedit
