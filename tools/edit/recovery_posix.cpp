// The system's part of never losing work on POSIX: whether a process runs, and the preview
// blocks in shared memory that editors which are gone left behind.
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <system_error>

#include "recovery.h"

namespace fs = std::filesystem;

namespace torvaedit {

namespace {

bool unlinkShared(const std::string& name) { return ::shm_unlink(("/" + name).c_str()) == 0; }

}  // namespace

bool processAlive(int64_t pid) {
  if (pid <= 0 || pid > INT32_MAX) return false;
  // EPERM: it exists but belongs to someone else.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::vector<std::string> removeStaleBlocks(const std::string& shmFolder, bool (*unlinkBlock)(const std::string&)) {
  std::vector<std::string> removed;
  if (unlinkBlock == nullptr) unlinkBlock = unlinkShared;
  static const std::regex name(std::string("^") + kBlockPrefix + "([0-9]{1,9})-[0-9]+$");
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(shmFolder, ec)) {
    const std::string file = entry.path().filename().string();
    std::smatch m;
    if (!std::regex_match(file, m, name)) continue;
    struct stat st;
    // lstat: a link is never ours; only a plain object of this user is.
    if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) continue;
    const int64_t pid = std::stoll(m[1]);
    if (processAlive(pid)) continue;
    if (unlinkBlock(file)) removed.push_back(file);
  }
  std::sort(removed.begin(), removed.end());
  return removed;
}

}  // namespace torvaedit
