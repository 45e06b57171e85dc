// torva-edit's saves under a locked temporary name, and the removal of a killed save's leftovers.
#include "save_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "files.h"

#ifdef _WIN32
#include <io.h>
#include <share.h>

#include <random>
#else
#include <dirent.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace torvaedit {

namespace fs = std::filesystem;

namespace {
constexpr const char* kMark = ".torva-edit-";
constexpr size_t kRandomChars = 6;   // mkstemp's XXXXXX: letters and digits

std::string folderOf(const std::string& path) {
  const fs::path parent = torvaio::toPath(path).parent_path();
  return parent.empty() ? std::string(".") : torvaio::fromPath(parent);
}
std::string prefixOf(const std::string& path) { return "." + torvaio::fromPath(torvaio::toPath(path).filename()) + kMark; }

bool isLeftoverName(const std::string& entry, const std::string& prefix) {
  if (entry.size() != prefix.size() + kRandomChars || entry.compare(0, prefix.size(), prefix) != 0) return false;
  for (size_t i = prefix.size(); i < entry.size(); ++i) {
    const char c = entry[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

}  // namespace

#ifdef _WIN32
// Windows has no advisory locks: a temporary file is opened without sharing (_SH_DENYRW), so
// while its writer has it open nobody else can, and one that opens is no longer being written.
// The file is closed before the rename (Windows renames no file open without delete sharing),
// so a leftover search at that instant may take it and the save then fails; the level stays.
namespace {
std::string randomChars() {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::mt19937 next{std::random_device{}()};
  std::string out;
  for (size_t i = 0; i < kRandomChars; ++i) out += kChars[next() % (sizeof kChars - 1)];
  return out;
}
}  // namespace

std::string beginSave(const std::string& path, SaveTemp& temp) {
  temp = SaveTemp{};
  const std::string folder = folderOf(path);
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string name = folder + "/" + prefixOf(path) + randomChars();
    int fd = -1;
    if (::_wsopen_s(&fd, torvaio::toPath(name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _SH_DENYRW,
                    _S_IREAD | _S_IWRITE) == 0) {
      temp.fd = fd;
      temp.name = name;
      return "";
    }
    if (errno != EEXIST) break;
  }
  return path + ": cannot create a file in " + folder;
}

std::string finishSave(SaveTemp& temp, const std::string& path, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  size_t left = size;
  bool ok = temp.fd >= 0;
  while (ok && left > 0) {
    const int n = ::_write(temp.fd, p, static_cast<unsigned>(left < 0x40000000u ? left : 0x40000000u));
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  ok = ok && ::_commit(temp.fd) == 0;
  if (temp.fd >= 0) ::_close(temp.fd);
  std::error_code ec;
  if (ok) fs::rename(torvaio::toPath(temp.name), torvaio::toPath(path), ec);
  if (!ok || ec) {
    if (temp.fd >= 0) fs::remove(torvaio::toPath(temp.name), ec);
    temp = SaveTemp{};
    return path + ": cannot write the file";
  }
  temp = SaveTemp{};
  return "";
}

int removeSaveLeftovers(const std::string& path) {
  const std::string prefix = prefixOf(path);
  std::error_code ec;
  int removed = 0;
  for (const auto& e : fs::directory_iterator(torvaio::toPath(folderOf(path)), ec)) {
    const std::string name = torvaio::fromPath(e.path().filename());
    if (!isLeftoverName(name, prefix) || !fs::is_regular_file(fs::symlink_status(e.path(), ec))) continue;
    int fd = -1;
    if (::_wsopen_s(&fd, e.path().c_str(), _O_RDONLY | _O_BINARY, _SH_DENYRW, 0) != 0) continue;
    ::_close(fd);
    if (fs::remove(e.path(), ec)) ++removed;
  }
  return removed;
}
#else
namespace {
// True when `fd` is the file the entry `name` names now (the entry itself, not a link).
bool isEntryOf(int fd, const std::string& name) {
  struct stat mine, entry;
  return ::fstat(fd, &mine) == 0 && ::lstat(name.c_str(), &entry) == 0 && S_ISREG(entry.st_mode) &&
         mine.st_dev == entry.st_dev && mine.st_ino == entry.st_ino;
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

#endif

std::string saveFileAtomic(const std::string& path, const void* data, size_t size) {
  std::error_code ec;
  const fs::path dest = torvaio::toPath(path);
  if (fs::exists(dest, ec) && !fs::is_regular_file(dest, ec)) {
    return path + ": exists and is not a file";
  }
  removeSaveLeftovers(path);
  SaveTemp temp;
  if (std::string err = beginSave(path, temp); !err.empty()) return err;
  return finishSave(temp, path, data, size);
}

}  // namespace torvaedit
