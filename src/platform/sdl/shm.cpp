// The shared block and the editor process on Linux: a POSIX shared-memory object and a pidfd.
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/platform.h"

namespace {
int blockFd = -1;          // the shared-memory object, kept open until the clean exit
void* view = nullptr;
uint32_t viewSize = 0;
int editorFd = -1;         // pidfd of the editor process
}  // namespace

void* platformOpenSharedBlock(const char* name, uint32_t size) {
  // The object name is "/" + NAME; an empty NAME or one holding "/" names no object.
  if (name == nullptr || name[0] == 0 || std::strchr(name, '/') != nullptr) return nullptr;
  const std::string objectName = std::string("/") + name;
  const int fd = shm_open(objectName.c_str(), O_RDWR, 0);
  if (fd < 0) return nullptr;
  // Touching a page past the end of a short object raises SIGBUS: refuse it before mapping.
  struct stat info;
  if (fstat(fd, &info) != 0 || info.st_size < static_cast<off_t>(size)) {
    close(fd);
    return nullptr;
  }
  void* address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (address == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  blockFd = fd;
  view = address;
  viewSize = size;
  return view;
}

bool platformOpenEditorProcess(uint32_t processId) {
  // Process 0 is nobody's; ids above the pid_t range are not process ids either.
  if (processId == 0 || processId > 0x7FFFFFFFu) return false;
  const long fd = syscall(SYS_pidfd_open, static_cast<pid_t>(processId), 0u);
  if (fd < 0) return false;
  editorFd = static_cast<int>(fd);
  return true;
}

bool platformEditorProcessEnded() {
  pollfd p = {editorFd, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

void platformCloseSharedBlock() {
  munmap(view, viewSize);
  close(editorFd);
  close(blockFd);
  view = nullptr;
  editorFd = -1;
  blockFd = -1;
}
