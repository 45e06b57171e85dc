// torva-edit's saves under a locked temporary name, and the removal of a killed save's leftovers.
#include "save_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace torvaedit {

namespace fs = std::filesystem;

namespace {
constexpr const char* kMark = ".torva-edit-";
constexpr size_t kRandomChars = 6;   // mkstemp's XXXXXX: letters and digits

std::string folderOf(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}
std::string prefixOf(const std::string& path) { return "." + fs::path(path).filename().string() + kMark; }

// True when `fd` is the file the entry `name` names now (the entry itself, not a link).
bool isEntryOf(int fd, const std::string& name) {
  struct stat mine, entry;
  return ::fstat(fd, &mine) == 0 && ::lstat(name.c_str(), &entry) == 0 && S_ISREG(entry.st_mode) &&
         mine.st_dev == entry.st_dev && mine.st_ino == entry.st_ino;
}

bool isLeftoverName(const std::string& entry, const std::string& prefix) {
  if (entry.size() != prefix.size() + kRandomChars || entry.compare(0, prefix.size(), prefix) != 0) return false;
  for (size_t i = prefix.size(); i < entry.size(); ++i) {
    const char c = entry[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

void drop(SaveTemp& temp) {
  if (temp.fd >= 0) {
    if (isEntryOf(temp.fd, temp.name)) ::unlink(temp.name.c_str());
    ::close(temp.fd);
  }
  temp = SaveTemp{};
}
}  // namespace

std::string beginSave(const std::string& path, SaveTemp& temp) {
  temp = SaveTemp{};
  const std::string folder = folderOf(path);
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::string name = folder + "/" + prefixOf(path) + "XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const int fd = ::mkstemp(buffer.data());
    if (fd < 0) return path + ": cannot create a file in " + folder;
    name = buffer.data();
    // Another editor that found the new file before the lock may have taken it for a leftover
    // and removed it: the name is ours only if it still names this file once we hold it.
    if (::flock(fd, LOCK_EX) == 0 && !isEntryOf(fd, name)) {
      ::close(fd);
      continue;
    }
    temp.fd = fd;
    temp.name = name;
    return "";
  }
  return path + ": cannot create a file in " + folder;
}

std::string finishSave(SaveTemp& temp, const std::string& path, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  size_t left = size;
  bool ok = temp.fd >= 0;
  while (ok && left > 0) {
    const ssize_t n = ::write(temp.fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // mkstemp makes the file readable by its owner only; a level gets the usual rights.
  ok = ok && ::fchmod(temp.fd, 0644) == 0 && ::fsync(temp.fd) == 0;
  // Still ours under the lock held since its creation, so the rename moves our own file.
  ok = ok && isEntryOf(temp.fd, temp.name) && ::rename(temp.name.c_str(), path.c_str()) == 0;
  if (!ok) {
    drop(temp);
    return path + ": cannot write the file";
  }
  ::close(temp.fd);
  temp = SaveTemp{};
  return "";
}

std::string saveFileAtomic(const std::string& path, const void* data, size_t size) {
  std::error_code ec;
  if (fs::exists(path, ec) && !fs::is_regular_file(path, ec)) {
    return path + ": exists and is not a file";
  }
  removeSaveLeftovers(path);
  SaveTemp temp;
  if (std::string err = beginSave(path, temp); !err.empty()) return err;
  return finishSave(temp, path, data, size);
}

int removeSaveLeftovers(const std::string& path) {
  const std::string folder = folderOf(path);
  const std::string prefix = prefixOf(path);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  std::vector<std::string> candidates;
  while (const dirent* e = ::readdir(dir)) {
    if (isLeftoverName(e->d_name, prefix)) candidates.push_back(folder + "/" + e->d_name);
  }
  ::closedir(dir);
  int removed = 0;
  for (const std::string& name : candidates) {
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    // Locked: a save in progress. Ours to remove only while we hold it and it is still the entry.
    if (isEntryOf(fd, name) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && isEntryOf(fd, name) &&
        ::unlink(name.c_str()) == 0) {
      ++removed;
    }
    ::close(fd);
  }
  return removed;
}

}  // namespace torvaedit
