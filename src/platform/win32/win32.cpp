// The Win32 backend: the exact calls of the original target (KERNEL32, USER32, GDI32, WINMM).
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <mmsystem.h>

#include "base/base.h"
#include "platform/platform.h"

namespace {
// BITMAPINFO for StretchDIBits: 320 x 240, 32 bits, rows top first (negative height).
struct PresentBitmapInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colours[1];
};
// 40 is the byte size of BITMAPINFOHEADER, and a zero image size is allowed for BI_RGB. A row is
// 320 x 4 = 1280 bytes, already a multiple of four, so the framebuffer needs no row padding.
const PresentBitmapInfo presentBitmapInfo = {
    {40, kFrameWidth, -kFrameHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0}, {{0, 0, 0, 0}}};

// Windows calls this from DispatchMessageA, but also from within CreateWindowExA, ShowWindow and
// UpdateWindow, so windowProc must cope with messages that arrive before platformOpenWindow has
// returned the handle.
LRESULT CALLBACK gameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return static_cast<LRESULT>(windowProc(reinterpret_cast<uintptr_t>(window), message,
                                         static_cast<uintptr_t>(wParam),
                                         static_cast<intptr_t>(lParam)));
}
}  // namespace

// The whole line, program name included, unlike the string WinMain receives.
const char* platformCommandLine() { return GetCommandLineA(); }
void platformExit(uint32_t code) { ExitProcess(code); }

// Milliseconds that wrap to 0 after about 49.7 days; an unsigned difference of two readings stays
// right across one wrap.
uint32_t platformTicks() { return GetTickCount(); }
// The argument is ignored. How long Sleep(1) lasts depends on the timer period, so it comes near 1
// ms only between platformTimerPeriodBegin and platformTimerPeriodEnd.
void platformWait(uint32_t) { Sleep(1); }
void platformTimerPeriodBegin() { timeBeginPeriod(1); }
void platformTimerPeriodEnd() { timeEndPeriod(1); }

uintptr_t platformModuleHandle() { return reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr)); }

uintptr_t platformOpenWindow(uintptr_t module, const char* className, const char* title) {
  const HINSTANCE instance = reinterpret_cast<HINSTANCE>(module);
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof(WNDCLASSEXA);   // 48
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = gameWindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = nullptr;   // the client area is never erased by the system
  wc.lpszClassName = className;
  RegisterClassExA(&wc);
  // This is the client area wanted; AdjustWindowRect grows it by borders and caption and can make
  // left and top negative, hence the subtractions below. With 8-pixel borders, left is -8 and the
  // width grows by 16.
  RECT rect = {0, 0, kWindowWidth, kWindowHeight};
  AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
  HWND window = CreateWindowExA(0, className, title, WS_OVERLAPPEDWINDOW, 100, 50,
                                rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                                instance, nullptr);
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  return reinterpret_cast<uintptr_t>(window);
}

uintptr_t platformGetDc(uintptr_t window) {
  return reinterpret_cast<uintptr_t>(GetDC(reinterpret_cast<HWND>(window)));
}
void platformReleaseDc(uintptr_t window, uintptr_t dc) {
  ReleaseDC(reinterpret_cast<HWND>(window), reinterpret_cast<HDC>(dc));
}

// Handles all waiting messages without blocking. True means WM_QUIT was taken off the queue, so a
// later call will not report it again and the caller must act on the first true.
bool platformDrainMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) return true;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return false;
}
void platformPostQuit() { PostQuitMessage(0); }
intptr_t platformDefWindowProc(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return DefWindowProcA(reinterpret_cast<HWND>(window), message, wParam, lParam);
}
// `frame` must hold 320 x 240 = 76800 pixels; GDI stretches them to the window size.
void platformPresent(uintptr_t dc, const uint32_t* frame) {
  StretchDIBits(reinterpret_cast<HDC>(dc), 0, 0, kWindowWidth, kWindowHeight, 0, 0, kFrameWidth,
                kFrameHeight, frame, reinterpret_cast<const BITMAPINFO*>(&presentBitmapInfo),
                DIB_RGB_COLORS, SRCCOPY);
}

uintptr_t platformForegroundWindow() { return reinterpret_cast<uintptr_t>(GetForegroundWindow()); }
// Bit 15 is set while the key is down; the cast keeps the bits, so -32768 becomes 0x8000.
uint16_t platformAsyncKeyState(int32_t virtualKey) {
  return static_cast<uint16_t>(GetAsyncKeyState(virtualKey));
}

void platformPlaySound(const char* path, uint32_t flags) { PlaySoundA(path, nullptr, flags); }

// ExitProcess does not return, so engineMain's result becomes the exit code here.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { platformExit(engineMain()); }

// The Win32 game keeps exactly its calls: it tells nothing beyond what the frame shows.
void platformDiagnostic(const char*) {}
bool platformVerbose() { return false; }
