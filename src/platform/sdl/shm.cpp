// The shared block and the editor process on Linux: a POSIX shared-memory object and a pidfd.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/platform.h"

namespace {
int blockFd = -1;          // the shared-memory object, kept open until the clean exit
// The mapped view, also read by the fault handler (hence volatile, set before it is installed).
char* volatile view = nullptr;
volatile uint32_t viewSize = 0;
int editorFd = -1;         // pidfd of the editor process
struct sigaction previousBusAction;
bool busHandlerInstalled = false;

// The editor owns the object and may shrink it under us (ftruncate): touching a page of the
// view past the new end raises SIGBUS, on any read or write of the block. A block that shrinks
// is a bad block, so the process ends as for any bad block: exit code 2 and nothing else (no
// unmapping, no closing, no change of `state`). A fault outside the view is none of ours: the
// default action is put back and the faulting access, run again, ends the process as before.
void onBusFault(int, siginfo_t* info, void*) {
  const char* at = static_cast<const char*>(info->si_addr);
  const char* begin = view;
  if (begin != nullptr && at >= begin && at < begin + viewSize) _exit(2);
  ::signal(SIGBUS, SIG_DFL);
}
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
  viewSize = size;
  view = static_cast<char*>(address);
  struct sigaction action {};
  action.sa_sigaction = onBusFault;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  busHandlerInstalled = sigaction(SIGBUS, &action, &previousBusAction) == 0;
  return address;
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
  if (busHandlerInstalled) sigaction(SIGBUS, &previousBusAction, nullptr);
  busHandlerInstalled = false;
  munmap(view, viewSize);
  close(editorFd);
  close(blockFd);
  view = nullptr;
  editorFd = -1;
  blockFd = -1;
}
