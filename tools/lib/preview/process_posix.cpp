// The client's shared block and child processes on Linux: POSIX shared memory, posix_spawn.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "preview_client.h"

// Backs the shared block with a POSIX shared-memory object and tracks one child process per
// ChildProcess object. create makes, sizes and maps a new object, and close unmaps it and removes
// its name. start stores the pid, running polls and reaps it, and waitExit, kill and the
// destructor build on running. ended_ is the guard between them: once it is set, the pid is no
// longer waited for or signalled.
extern char** environ;

namespace torvapreview {

uint32_t currentProcessId() { return static_cast<uint32_t>(getpid()); }

std::string selfPath(const char* argv0) {
  char path[4096];
  // readlink adds no terminator, so n gives the length; a result that fills the buffer may be cut,
  // and argv0 is used instead.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  return n > 0 && n < static_cast<ssize_t>(sizeof path) ? std::string(path, static_cast<size_t>(n)) : std::string(argv0);
}

SharedBlock::~SharedBlock() { close(); }

bool SharedBlock::create(const std::string& name, uint32_t size, std::string& error) {
  close();
  if (!checkBlockName(name, error)) return false;
  const std::string objectName = "/" + name;
  // O_EXCL makes a name that already exists an error, so a block in use elsewhere is not taken
  // over.
  const int fd = shm_open(objectName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  if (fd < 0) {
    error = "cannot create the shared block " + objectName + ": " + std::strerror(errno);
    return false;
  }
  void* view = MAP_FAILED;
  // A new object has length 0, so it must be sized before it is mapped; if sizing fails, view
  // stays MAP_FAILED and one test covers both failures.
  if (ftruncate(fd, size) == 0) view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (view == MAP_FAILED) {
    // Without this the name would remain and the next create would fail on O_EXCL.
    shm_unlink(objectName.c_str());
    error = "cannot size or map the shared block " + objectName;
    return false;
  }
  name_ = objectName;
  view_ = view;
  size_ = size;
  return true;
}

void SharedBlock::close() {
  if (view_ == nullptr) return;
  munmap(view_, size_);
  shm_unlink(name_.c_str());
  view_ = nullptr;
}

ChildProcess::~ChildProcess() {
  if (!ended_) kill();
}

bool ChildProcess::start(const std::string& program, const std::string& argument, std::string& error,
                         const std::string& workingDir) {
  std::string programCopy = program, argumentCopy = argument;
  char* argv[] = {programCopy.data(), argumentCopy.data(), nullptr};
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A program named by a relative path is found from this process's folder, before the change.
  std::string programPath = program;
  if (!workingDir.empty() && !program.empty() && program[0] != '/') {
    char here[4096];
    if (getcwd(here, sizeof here) != nullptr) programPath = std::string(here) + "/" + program;
  }
  if (!workingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
  const int rc = posix_spawn(&pid, programPath.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, so rc, not errno, goes to strerror.
  if (rc != 0) {
    error = "cannot start " + program + ": " + std::strerror(rc);
    return false;
  }
  id_ = static_cast<uint32_t>(pid);
  ended_ = false;
  return true;
}

bool ChildProcess::running() {
  if (ended_) return false;
  int status = 0;
  const pid_t r = waitpid(static_cast<pid_t>(id_), &status, WNOHANG);
  // With WNOHANG, 0 means the child still runs; its pid means it was reaped just now, so the
  // status must be stored here.
  if (r == 0) return true;
  ended_ = true;
  if (r < 0) exitCode_ = -1;
  else if (WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
  else exitCode_ = 128 + WTERMSIG(status);
  return false;
}

bool ChildProcess::waitExit(uint32_t timeoutMs) {
  // Widened before the multiplication, since 32 bits would overflow above 4294967 ms.
  const uint64_t deadline = nowMicros() + static_cast<uint64_t>(timeoutMs) * 1000;
  while (running()) {
    if (nowMicros() > deadline) return false;
    sleepMillis(1);
  }
  return true;
}

void ChildProcess::kill() {
  if (!running()) return;
  ::kill(static_cast<pid_t>(id_), SIGKILL);
  // Waiting also reaps the killed child; exitCode() then gives 128 + 9 = 137.
  waitExit(5000);
}

}  // namespace torvapreview
