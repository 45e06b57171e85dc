// The end of the Windows session as the editor's termination request: a window program gets no
// SIGTERM or SIGHUP, but when the user logs off or the machine shuts down every top-level window
// is asked (WM_QUERYENDSESSION) and then told (WM_ENDSESSION). A thread of the watch's own keeps
// a hidden window for those messages, records the request, wakes the loop, and holds the
// session's end back until the loop has written its recovery copy (or a few seconds passed).
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <thread>

#include "signal_watch.h"

namespace torvaedit {

namespace {

constexpr DWORD kEndWaitMs = 4000;  // how long the session's end waits for the recovery copy
constexpr const wchar_t* kWatchClass = L"TorvaEditSessionWatch";

volatile LONG received = 0;
std::thread watcher;
DWORD watcherThreadId = 0;
HANDLE loopDone = nullptr;   // set once the loop has done its work (stopSignalWatch)
HANDLE watchReady = nullptr;
std::function<void()> wakeCall;

LRESULT CALLBACK watchProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_QUERYENDSESSION:
      if (InterlockedCompareExchange(&received, SIGTERM, 0) == 0 && wakeCall) wakeCall();
      return TRUE;  // the editor does not stand in the way; it copies unsaved work first
    case WM_ENDSESSION:
      if (wParam) WaitForSingleObject(loopDone, kEndWaitMs);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

void watch() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = watchProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kWatchClass;
  RegisterClassW(&wc);
  // A top-level window that is never shown: message-only windows miss the session's broadcasts.
  HWND hwnd = CreateWindowExW(0, kWatchClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
  watcherThreadId = GetCurrentThreadId();
  SetEvent(watchReady);
  MSG m;
  while (hwnd != nullptr && GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
  if (hwnd != nullptr) DestroyWindow(hwnd);
}

}  // namespace

bool startSignalWatch(std::function<void()> wake) {
  if (watcher.joinable()) return false;
  loopDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  watchReady = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (loopDone == nullptr || watchReady == nullptr) return false;
  wakeCall = std::move(wake);
  received = 0;
  try {
    watcher = std::thread(watch);
  } catch (...) {
    return false;
  }
  WaitForSingleObject(watchReady, INFINITE);
  return true;
}

void stopSignalWatch() {
  if (!watcher.joinable()) return;
  SetEvent(loopDone);
  PostThreadMessageW(watcherThreadId, WM_QUIT, 0, 0);
  watcher.join();
  CloseHandle(loopDone);
  CloseHandle(watchReady);
  loopDone = watchReady = nullptr;
  wakeCall = nullptr;
}

int pendingSignal() { return static_cast<int>(received); }

void endBySignal(int sig) {
  stopSignalWatch();
  std::_Exit(128 + sig);
}

}  // namespace torvaedit
