// torva-edit's recent-file list: the file's form and its bounded, typed reading.
#include "recent_files.h"

#include <cstdint>

#include "files.h"

namespace torvaedit {

namespace {
// Converts the recent-file list between names in memory and the text on disk. Writing escapes the
// names and replaces the file in one step; reading fetches a bounded number of bytes, splits them
// into lines and undoes the escapes. Both forms of the file pass their names through keep(), so
// the same limits hold whichever was read.
constexpr const char* kFirstLine = "torva-edit recent 1";

// Once the list is full, later names are dropped, so the earliest lines win and the order of the
// file is kept.
void keep(std::vector<std::string>& names, const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos || static_cast<int>(names.size()) >= kMaxRecent) return;
  names.push_back(name);
}
}  // namespace

std::string encodeRecentList(const std::vector<std::string>& names) {
  std::string text = std::string(kFirstLine) + "\n";
  int count = 0;
  for (const std::string& name : names) {
    // The count is compared before it grows: ten names are written and the eleventh ends the loop.
    if (count++ == kMaxRecent) break;
    for (char c : name) {
      switch (c) {
        case '\\': text += "\\\\"; break;
        case '\n': text += "\\n"; break;
        case '\r': text += "\\r"; break;
        default: text += c;
      }
    }
    text += '\n';
  }
  return text;
}

std::vector<std::string> decodeRecentList(const std::string& text) {
  std::vector<std::string> names;
  std::vector<std::string> lines;
  size_t at = 0;
  // A line feed at the very end adds no empty line, and a last line without one is still taken.
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  if (lines.empty()) return names;
  std::string first = lines[0];
  if (!first.empty() && first.back() == '\r') first.pop_back();
  // Backslashes are left alone in this form, since nothing in it was escaped.
  if (first != kFirstLine) {   // the older form: each line a name as it is
    for (std::string& line : lines) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      keep(names, line);
    }
    return names;
  }
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (!line.empty() && line.back() == '\r') line.pop_back();   // a CR of ours is written "\r"
    std::string name;
    bool broken = false;
    for (size_t j = 0; j < line.size(); ++j) {
      if (line[j] != '\\') {
        name += line[j];
        continue;
      }
      // A backslash that ends the line yields NUL here, which matches no escape and so marks the
      // line broken. Taking the next character also moves j past it, so an escaped backslash
      // followed by n gives a backslash and an n, not a line feed.
      const char next = j + 1 < line.size() ? line[++j] : '\0';
      if (next == '\\') name += '\\';
      else if (next == 'n') name += '\n';
      else if (next == 'r') name += '\r';
      else broken = true;   // not written by us: the line is dropped
    }
    if (!broken) keep(names, name);
  }
  return names;
}

std::vector<std::string> readRecentList(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (path.empty() || torvaio::readFileBounded(path, kMaxRecentFileBytes, bytes) != torvaio::ReadStatus::Ok) {
    return {};
  }
  return decodeRecentList(std::string(bytes.begin(), bytes.end()));
}

std::string writeRecentList(const std::string& path, const std::vector<std::string>& names) {
  return torvaio::writeFileAtomic(path, encodeRecentList(names));
}

}  // namespace torvaedit
