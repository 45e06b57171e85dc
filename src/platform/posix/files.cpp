// The file service over POSIX, with Windows-style paths accepted.
#include "platform/posix/files.h"
#include "platform/asset_redirect.h"
#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` without regard to case, or `name` itself. Of
// several such entries ("Map.dat" and "MAP.DAT") the first in byte order is taken, so the
// choice does not depend on the order the directory lists them in.
std::string matchEntry(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return name;
  std::string found;
  while (dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0 && (found.empty() || found > e->d_name)) {
      found = e->d_name;
    }
  }
  ::closedir(d);
  return found.empty() ? name : found;
}
}  // namespace

std::string posixResolvePath(const char* path) {
  std::string p = path ? path : "";
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  if (p.empty() || exists(p)) return p;
  std::string out = p[0] == '/' ? "/" : "";
  size_t i = 0;
  while (i < p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    const std::string part = p.substr(i, j - i);
    if (!part.empty()) {
      std::string candidate = out + part;
      if (part != "." && part != ".." && !exists(candidate)) candidate = out + matchEntry(out, part);
      out = candidate;
      if (j < p.size()) out += '/';
    }
    i = j + 1;
  }
  return out;
}

PlatformFile platformOpenRead(const char* path) {
  if (path == nullptr || path[0] == '\0') return kInvalidFile;
  const std::string resolved = posixResolvePath(redirectAssetPath(path).c_str());
  // Without O_NONBLOCK opening a FIFO waits for a writer that may never come; with it the open
  // returns at once and the type check below refuses the pipe.
  const int fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return kInvalidFile;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {   // a folder, a pipe or a device
    ::close(fd);
    return kInvalidFile;
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return kInvalidFile;
  }
  return fd;
}

namespace {
constexpr int kFreshNames = 15;   // "path.1" to "path.15" after the name itself
}  // namespace

namespace {
// True when `fd` is the file the directory entry `name` names now (not a link to it).
bool isEntryOf(int fd, const std::string& name) {
  struct stat mine, entry;
  return ::fstat(fd, &mine) == 0 && ::lstat(name.c_str(), &entry) == 0 && S_ISREG(entry.st_mode) &&
         mine.st_dev == entry.st_dev && mine.st_ino == entry.st_ino;
}

// A writer holds its temporary file locked from creation to publication, so a regular file at the
// name that we can lock is one nobody is writing: a leftover of a killed run. It is removed only
// while we hold its lock and it is still the entry at the name. Any doubt (cannot open, cannot
// lock, locks not supported) keeps the file.
bool removeLeftover(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  bool removed = false;
  if (isEntryOf(fd, name) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && isEntryOf(fd, name)) {
    removed = ::unlink(name.c_str()) == 0;
  }
  ::close(fd);
  return removed;
}
}  // namespace

PlatformFile platformCreateTemporary(const char* path, char* name, uint32_t capacity) {
  if (path == nullptr || path[0] == '\0' || name == nullptr || capacity == 0) return kInvalidFile;
  std::string p = path;
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  // The folders are matched without regard to case like every path; the file's own name is
  // taken as written, so an entry in another case (a link, say) is never picked up.
  const size_t slash = p.rfind('/');
  const std::string leaf = slash == std::string::npos ? p : p.substr(slash + 1);
  std::string folder = slash == std::string::npos ? "" : posixResolvePath(p.substr(0, slash + 1).c_str());
  if (!folder.empty() && folder.back() != '/') folder += '/';
  if (leaf.empty()) return kInvalidFile;
  for (int n = 0; n <= kFreshNames; ++n) {
    const std::string candidate = folder + leaf + (n == 0 ? "" : "." + std::to_string(n));
    if (candidate.size() + 1 > capacity) return kInvalidFile;
    for (int attempt = 0; attempt < 3; ++attempt) {
      const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (fd >= 0) {
        // Someone who found the new file before the lock below may have taken it for a leftover
        // and removed it: the name is ours only if it still names this file once we hold it.
        if (::flock(fd, LOCK_EX) == 0 && !isEntryOf(fd, candidate)) {
          ::close(fd);
          continue;
        }
        std::memcpy(name, candidate.c_str(), candidate.size() + 1);
        return fd;
      }
      if (errno != EEXIST) return kInvalidFile;   // no rights, no folder, no room
      if (!removeLeftover(candidate)) break;      // a live writer's file, a link, a pipe, a folder
    }
  }
  return kInvalidFile;
}

bool platformPublishTemporary(PlatformFile file, const char* name, const char* to, bool complete) {
  const int fd = static_cast<int>(file);
  const std::string own = name;
  // The lock held since creation keeps every other writer from removing or replacing the entry,
  // so what the check below finds is what the move publishes.
  const bool ours = isEntryOf(fd, own);
  bool published = false;
  if (ours && complete && ::fsync(fd) == 0) published = platformReplaceFile(name, to);
  if (ours && !published) ::unlink(own.c_str());
  ::close(fd);
  return published;
}

bool platformRead(PlatformFile file, void* buffer, uint32_t count, uint32_t* done) {
  uint32_t total = 0;
  auto* out = static_cast<char*>(buffer);
  while (total < count) {
    const ssize_t n = ::read(static_cast<int>(file), out + total, count - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (done) *done = total;
      return false;
    }
    if (n == 0) break;
    total += static_cast<uint32_t>(n);
  }
  if (done) *done = total;
  return true;
}

bool platformWrite(PlatformFile file, const void* buffer, uint32_t count, uint32_t* done) {
  uint32_t total = 0;
  const auto* in = static_cast<const char*>(buffer);
  while (total < count) {
    const ssize_t n = ::write(static_cast<int>(file), in + total, count - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (done) *done = total;
      return false;
    }
    total += static_cast<uint32_t>(n);
  }
  if (done) *done = total;
  return true;
}

uint32_t platformFileSize(PlatformFile file) {
  struct stat st;
  if (::fstat(static_cast<int>(file), &st) != 0) return 0xFFFFFFFFu;
  if (st.st_size >= 0xFFFFFFFFll) return 0xFFFFFFFEu;   // too large for any format of ours
  return static_cast<uint32_t>(st.st_size);
}

void platformClose(PlatformFile file) { ::close(static_cast<int>(file)); }

// As MoveFileExA does, a read-only destination (no owner write bit) is kept and the move fails;
// rename() alone would replace it, the folder's rights being all it asks for.
bool platformReplaceFile(const char* from, const char* to) {
  const std::string a = posixResolvePath(from);
  const std::string b = posixResolvePath(to);
  struct stat st;
  if (::lstat(b.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) {
    return false;
  }
  return ::rename(a.c_str(), b.c_str()) == 0;
}

void platformDeleteFile(const char* path) {
  const std::string p = posixResolvePath(path);
  ::unlink(p.c_str());
}

// Walks the resolved path from its first component, so that a missing folder is named rather
// than reported as a missing file; a relative path names the current folder it was looked in.
const char* platformFileProblem(const char* path) {
  static std::string text;
  text.clear();
  if (path == nullptr || path[0] == '\0') return text.assign("the name is empty").c_str();
  const std::string resolved = posixResolvePath(redirectAssetPath(path).c_str());
  struct stat st;
  for (size_t end = resolved.find('/', 1); end != std::string::npos;
       end = resolved.find('/', end + 1)) {
    const std::string folder = resolved.substr(0, end);
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    text = "there is no folder \"" + folder + "\"";
    if (folder[0] != '/') {
      char here[4096];
      if (::getcwd(here, sizeof here) != nullptr) text += std::string(" in ") + here;
    }
    return text.c_str();
  }
  if (::stat(resolved.c_str(), &st) != 0) {
    return text.assign(errno == ENOENT ? "the file does not exist" : std::strerror(errno)).c_str();
  }
  if (S_ISDIR(st.st_mode)) return text.assign("it is a folder, not a file").c_str();
  if (!S_ISREG(st.st_mode)) return text.assign("it is not a regular file").c_str();
  const int fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return text.assign(errno == EACCES ? "permission denied" : std::strerror(errno)).c_str();
  }
  ::close(fd);
  return text.c_str();
}
