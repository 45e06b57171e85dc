// The signal watch: a flag and a self-pipe set by the handler, a thread that turns the pipe's
// byte into a call the loop can hear.
#include "signal_watch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace torvaedit {

namespace {

constexpr int kWatched[] = {SIGTERM, SIGHUP};

volatile std::sig_atomic_t received = 0;
int pipeFds[2] = {-1, -1};
struct sigaction previous[2];
std::thread watcher;
std::function<void()> wakeCall;

void onSignal(int sig) {
  const int saved = errno;
  if (received == 0) received = sig;
  const char byte = 1;
  // A full pipe already holds a wake-up; the result does not matter.
  [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &byte, 1);
  errno = saved;
}

void watch() {
  char byte;
  for (;;) {
    const ssize_t n = ::read(pipeFds[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || byte == 0) return;  // the pipe closed, or stopSignalWatch's 0 byte
    if (wakeCall) wakeCall();
  }
}

}  // namespace

bool startSignalWatch(std::function<void()> wake) {
  if (watcher.joinable()) return false;
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  // The handler never blocks on a full pipe.
  ::fcntl(pipeFds[1], F_SETFL, ::fcntl(pipeFds[1], F_GETFL) | O_NONBLOCK);
  wakeCall = std::move(wake);
  received = 0;
  try {
    watcher = std::thread(watch);
  } catch (...) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
    return false;
  }
  for (size_t i = 0; i < 2; ++i) {
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(kWatched[i], &sa, &previous[i]);
  }
  return true;
}

void stopSignalWatch() {
  if (!watcher.joinable()) return;
  for (size_t i = 0; i < 2; ++i) ::sigaction(kWatched[i], &previous[i], nullptr);
  const char stop = 0;
  // The pipe is non-blocking for the handler: a full pipe still has bytes the thread reads first.
  while (::write(pipeFds[1], &stop, 1) < 0 && (errno == EINTR || errno == EAGAIN)) ::usleep(1000);
  watcher.join();
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  pipeFds[0] = pipeFds[1] = -1;
  wakeCall = nullptr;
}

int pendingSignal() { return received; }

void endBySignal(int sig) {
  stopSignalWatch();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
  std::_Exit(128 + sig);
}

}  // namespace torvaedit
