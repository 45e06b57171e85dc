// SIGTERM and SIGHUP as requests the editor's loop handles: the handler only records the signal
// and writes a byte to a pipe (both safe inside a handler); a watcher thread reads the pipe and
// calls `wake`, which wakes the loop's wait (an SDL event, say). The loop then saves a recovery
// copy, removes its preview block and ends.
//
// Lifetimes: one watch per process, from startSignalWatch() until stopSignalWatch(), which puts
// the previous handlers back.
#pragma once
#include <functional>

namespace torvaedit {

// Installs the handlers. `wake` runs on the watcher thread, once per signal. False when the
// pipe or the thread cannot be made (the handlers are then not installed).
bool startSignalWatch(std::function<void()> wake);
void stopSignalWatch();
// The first signal received since the watch started (SIGTERM or SIGHUP), or 0.
int pendingSignal();
// Ends the process as the signal would have, after the loop has done its work: the default
// handler back, the signal raised again (so a parent sees how it ended).
[[noreturn]] void endBySignal(int sig);

}  // namespace torvaedit
