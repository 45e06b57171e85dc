// torva-edit's list of recently opened levels, $XDG_CONFIG_HOME/torva-edit/recent.txt: read
// bounded and only from a regular file (a pipe or a device there is an empty list, at once),
// written whole under a temporary name, with every name kept exactly, a line break or a
// backslash in it included.
//
// The file: a first line "torva-edit recent 1", then one name a line with "\" written "\\",
// a line feed "\n" and a carriage return "\r". A file without that first line is the older
// form, one name a line as it is.
#pragma once
#include <string>
#include <vector>

namespace torvaedit {

constexpr int kMaxRecent = 10;                      // names kept, newest first
constexpr size_t kMaxRecentFileBytes = 256 * 1024;  // far above ten names of 4096 bytes

// The names in the file, newest first, at most kMaxRecent; empty names and names holding a NUL
// are dropped. A file that is missing, not a regular file, larger than the bound or unreadable
// gives an empty list.
std::vector<std::string> readRecentList(const std::string& path);
// The names as the file holds them (the first kMaxRecent).
std::string encodeRecentList(const std::vector<std::string>& names);
std::vector<std::string> decodeRecentList(const std::string& text);
// Writes the list whole (a temporary file renamed over `path`); an error text or "".
std::string writeRecentList(const std::string& path, const std::vector<std::string>& names);

}  // namespace torvaedit
